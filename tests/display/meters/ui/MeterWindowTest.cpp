/*
 * Drives a meter together with its window, from connecting sources through menus, drags and the
 * clipboard to closing and docking. Connecting a source makes the window appear with a column, and
 * the tests reach the widgets through Window(). The fixture holds the meter by a counted reference
 * and also enters it among the active signals, which lets tests tell a closed window from an ended
 * meter. Teardown has a fixed order, because widgets are deleted later than the sources that
 * opened them.
 */
#include "common/RangeVariant.h"
#include "common/UnitTexts.h"
#include "display/graph/core/StdMeasurements.h"
#include "display/meters/MeterTestSupport.h"
#include "display/meters/TSinkMeter.h"
#include "display/meters/ui/TCustomMeterDisplay.h"
#include "display/meters/ui/TMeterCaption.h"
#include "display/meters/ui/TMeterColumn.h"
#include "display/meters/ui/TMeterWindowForm.h"
#include "processing/workers/ProcessingWorkersRegistration.h"
#include "signals/TActiveSignals.h"
#include "support/CatalogueTexts.h"
#include "ui/base/TObjectDragObject.h"
#include "ui/base/TOwnForm.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QScreen>
#include <QStringList>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using signal_test::TBufferSource;

class MeterWindowTest : public ::testing::Test
{
protected:
    MeterWindowTest()
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        RegisterRangeVariantType();
        RegisterMeterWindows();
        Meter = CreateObject<TSinkMeter>();
        // This reference keeps the object alive for the whole test, even after it has left the
        // active signals; Meter is only a plain pointer to the same object.
        Ref = TComPtr<ISink>(static_cast<ISink *>(Meter));
        GetActiveSignals().Add(static_cast<ISink *>(Meter));
    }
    // The sources are disconnected while the meter still exists, and only then are the references
    // given up. Deferred widget deletions follow, and they must run before the window
    // registration, the variant type and the unit texts are withdrawn.
    ~MeterWindowTest() override
    {
        if (Ref) {
            (void)Ref->DisconnectSources();
        }
        Ref = nullptr;
        FreeActiveSignals();
        Sources.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UnregisterMeterWindows();
        UnregisterRangeVariantType();
        DoneUnitTexts();
    }

    // The plain pointer returned is for use within the test; Sources is cleared only in the
    // destructor.
    TBufferSource *AddSource(const char *name, TDomain domain = TDomain::dmTime)
    {
        return meter_test::AddSource(Sources, name, domain);
    }
    // Looks the window up anew on each call, since it comes and goes with the sources; null while
    // there is none.
    TMeterWindowForm *Window() const { return MeterWindowForm(*Meter); }

    TSinkMeter *Meter = nullptr;
    TComPtr<ISink> Ref;
    std::vector<TComPtr<ISource>> Sources;
};

TEST_F(MeterWindowTest, ASourceOpensAFormWithTwoTilesUnderItsCaption)
{
    TBufferSource *a = AddSource("Channel 1");
    ASSERT_EQ(Meter->ConnectSource(a), 0);
    TMeterWindowForm *window = Window();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->Form(), nullptr);
    EXPECT_TRUE(window->Form()->isVisible());
    EXPECT_TRUE(window->Form()->AlwaysOnTop());
    EXPECT_GE(window->Form()->minimumWidth(), 200);
    ASSERT_EQ(window->ColumnWidgets().size(), 1u);
    const TMeterColumn &column = *window->ColumnWidgets()[0];
    // The source's name with its number.
    EXPECT_EQ(column.Caption().Caption(), u"Channel 1_1");
    ASSERT_EQ(column.Tiles().size(), 2u);
    // The caption stands above the tiles, which stand inside the column one below the other.
    EXPECT_LE(column.Caption().geometry().bottom(), column.Tiles()[0]->geometry().top());
    EXPECT_LE(column.Tiles()[0]->geometry().bottom(), column.Tiles()[1]->geometry().top());
    EXPECT_LE(column.Tiles()[1]->geometry().bottom(), column.height());
    EXPECT_GE(column.Tiles()[0]->height(), column.Tiles()[0]->minimumHeight());

    // The column follows a later change of name. "Channel 1" was shown with an underscore before
    // the number, whereas "Renamed" takes the number directly.
    a->SetName(u"Renamed");
    EXPECT_EQ(column.Caption().Caption(), u"Renamed1");
}

TEST_F(MeterWindowTest, DragsAreRefusedWithAnIncompatibleSourceAndAddAColumnOtherwise)
{
    ASSERT_EQ(Meter->ConnectSource(AddSource("A")), 0);
    TMeterRow &row = *Window()->Rows()[0];
    // One time source that would suit the meter and one frequency source: a single misfit is
    // enough to refuse the whole drag, on entering as well as on moving.
    TObjectDragObject mixed;
    mixed.Drag().AddObject(static_cast<ISource *>(AddSource("B")));
    mixed.Drag().AddObject(static_cast<ISource *>(AddSource("F", TDomain::dmFrequency)));
    EXPECT_FALSE(row.DragOver(row, &mixed, {1, 1}, TDragState::dsDragEnter));
    EXPECT_FALSE(row.DragOver(row, &mixed, {2, 2}, TDragState::dsDragMove));
    TObjectDragObject one;
    one.Drag().AddObject(static_cast<ISource *>(AddSource("C")));
    // An accepted DragOver comes before the drop, as in a real drag, and the test stops here if it
    // is refused.
    ASSERT_TRUE(row.DragOver(row, &one, {1, 1}, TDragState::dsDragEnter));
    row.DragDrop(row, &one, {1, 1});
    EXPECT_EQ(Window()->ColumnWidgets().size(), 2u);
    EXPECT_EQ(Meter->GetSourceCount(), 2);
}

TEST_F(MeterWindowTest, MenusRunTheMetersCommands)
{
    ASSERT_EQ(Meter->ConnectSource(AddSource("A")), 0);
    TMeterWindowForm &window = *Window();
    QMenu columnMenu;
    window.FillColumnMenu(columnMenu, 0);
    QMenu *add = columnMenu.actions()[0]->menu();
    ASSERT_NE(add, nullptr);
    // The first entry of the sub-menu adds a display, so the two tiles become three.
    add->actions()[0]->trigger();
    EXPECT_EQ(window.ColumnWidgets()[0]->Tiles().size(), 3u);

    TCustomMeterDisplay &tile = *window.ColumnWidgets()[0]->Tiles()[0];
    QMenu displayMenu;
    window.FillDisplayMenu(displayMenu, tile);
    QMenu *types = displayMenu.actions()[2]->menu();
    ASSERT_NE(types, nullptr);
    types->actions()[1]->trigger();
    // The tile is fetched again by its place instead of through `tile`, so the check does not
    // depend on the old widget outliving the change of type.
    EXPECT_EQ(window.ColumnWidgets()[0]->Tiles()[0]->DisplayType(), 1u);
    EXPECT_EQ(window.ColumnWidgets()[0]->Tiles().size(), 3u);
}

// The sub-menu of `menu` whose title begins with `title`; nil when there is none.
QMenu *SubMenu(const QMenu &menu, const QString &title)
{
    // Only entries that carry a sub-menu count, and the title needs to match just at its
    // beginning. Callers that dereference the result must be sure the entry exists.
    for (QAction *action : menu.actions()) {
        if (action->menu() != nullptr && action->text().startsWith(title)) {
            return action->menu();
        }
    }
    return nullptr;
}

// The texts of the menu's entries, the checked one marked with "*".
QStringList EntryTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions()) {
        // An entry "All samples" that is checked becomes "All samples*", so one list comparison
        // covers texts, order and the check mark.
        texts << action->text() + (action->isChecked() ? "*" : "");
    }
    return texts;
}

TEST_F(MeterWindowTest, BothMenusOfferTheSamplesTheMeterMeasures)
{
    RegisterProcessingWorkers();
    ASSERT_EQ(Meter->ConnectSource(AddSource("A")), 0);
    TMeterWindowForm &window = *Window();
    QMenu columnMenu;
    window.FillColumnMenu(columnMenu, 0);
    QMenu displayMenu;
    window.FillDisplayMenu(displayMenu, *window.ColumnWidgets()[0]->Tiles()[0]);
    for (QMenu *menu : {&columnMenu, &displayMenu}) {
        QMenu *samples = SubMenu(*menu, "Samples used");
        // On failure the entries actually found are printed, which shows whether the title or the
        // whole sub-menu is wrong.
        ASSERT_NE(samples, nullptr) << EntryTexts(*menu).join(" | ").toStdString();
        EXPECT_EQ(
            EntryTexts(*samples),
            (QStringList{"All samples", "Post-trigger samples only*", "Pre-trigger samples only"}));
    }

    // Triggered in the column menu only. The display menu was filled before this and is not filled
    // again, so its check mark has to move by itself.
    SubMenu(columnMenu, "Samples used")->actions()[0]->trigger();
    EXPECT_EQ(Meter->MeasurementDataRange(), TMeasurementDataRange::mdrAllSamples);
    // The other menu follows the meter.
    EXPECT_EQ(
        EntryTexts(*SubMenu(displayMenu, "Samples used")),
        (QStringList{"All samples*", "Post-trigger samples only", "Pre-trigger samples only"}));
}

TEST_F(MeterWindowTest, ClosingTheFormEndsTheMeterAndTheLastSourceOnlyClosesTheWindow)
{
    TBufferSource *a = AddSource("A");
    ASSERT_EQ(Meter->ConnectSource(a), 0);
    (void)Meter->DisconnectSource(a);
    EXPECT_EQ(Window(), nullptr);
    // The meter is still among the active signals without its window, which is why the same source
    // can be connected again below.
    EXPECT_EQ(GetActiveSignals().GetCount(), 1);

    ASSERT_EQ(Meter->ConnectSource(a), 0);
    ASSERT_NE(Window(), nullptr);
    // Closing the form by hand goes further than losing the last source: after the deferred
    // deletions have run, the meter has left the active signals and dropped its source.
    Window()->Form()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GetActiveSignals().GetCount(), 0);
    // Calling the meter is still possible here because Ref holds it.
    EXPECT_EQ(Meter->GetSourceCount(), 0);
}

TEST_F(MeterWindowTest, TheCopyCommandPutsTheTableOnTheClipboard)
{
    ASSERT_EQ(Meter->ConnectSource(AddSource("A")), 0);
    // Emptied first, so that text left by something else cannot satisfy the check.
    QGuiApplication::clipboard()->clear();
    Meter->CopyToClipboard();
    const QString text = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(text.contains(QString::fromStdU16String(StdMeasurementCaption(TStdMeasurement::smRMS))))
        << text.toStdString();
}

TEST_F(MeterWindowTest, AWindowThatGrowsStaysOnItsScreen)
{
    ASSERT_EQ(Meter->ConnectSource(AddSource("A")), 0);
    TOwnForm &form = *Window()->Form();
    const QRect screen = form.screen()->availableGeometry();
    // Puts the frame flush with the screen's right edge. QRect::right() is the last column inside,
    // hence the + 1: on a screen from 0 to 1919 a frame 300 wide goes to x = 1620 and covers 1620
    // to 1919.
    form.move(screen.right() + 1 - form.frameGeometry().width(), screen.top() + 40);
    const int width = form.width();
    // A second column widens the window past the screen's right edge.
    ASSERT_EQ(Meter->ConnectSource(AddSource("B")), 0);
    EXPECT_GT(form.width(), width);
    // The whole frame must fit, not just the client area, so growing has to shift the window to
    // the left.
    EXPECT_TRUE(screen.contains(form.frameGeometry()))
        << form.frameGeometry().x() << ", " << form.frameGeometry().width();
    EXPECT_EQ(Window()->Panel().width(), form.width()) << "the rows fill the window";
}

TEST_F(MeterWindowTest, ADockedMeterShowsItsPanel)
{
    // Chosen before the first source is connected, so that the window is created without a form of
    // its own.
    Meter->UseOwnForm(false);
    ASSERT_EQ(Meter->ConnectSource(AddSource("A")), 0);
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->Form(), nullptr);
    EXPECT_FALSE(Window()->HasForm());
    EXPECT_EQ(Window()->ColumnWidgets().size(), 1u);
    // With no form, the panel itself has to take the background colour of the settings.
    Meter->ApplySettings(*MeterSettingsPreset(u"Arctic"));
    EXPECT_EQ(Window()->Panel().palette().color(QPalette::Window), QColor(Qt::white));
}

} // namespace
} // namespace kelvara
