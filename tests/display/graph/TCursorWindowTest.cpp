/*
 * Drives a cursor window through its buttons, actions and mouse handler and checks the effect on
 * the collection behind it, and the other way round. Commands change the collection, which in turn
 * changes the rows, the visible buttons and the window's height. Settings are saved to a chunk
 * stream in memory and loaded back. The last tests cover the shared end of life: closing the
 * window hides the collection, while hiding or releasing the collection closes the window. Since
 * the window is destroyed by a deferred delete, those tests must run the pending deletes before
 * they look at the guarded pointer.
 */
#include "display/graph/TCursorWindow.h"

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/TextTable.h"
#include "common/UnitTexts.h"
#include "display/graph/TValueCollectionActions.h"
#include "display/graph/core/TValueCollection.h"
#include "foundation/TObjectRef.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/SignalFlags.h"
#include "signals/SignalTestSupport.h"
#include "support/CatalogueTexts.h"
#include "ui/base/ListControls.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TToolbarDock.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using signal_test::TBufferSource;

// The tests run no event loop, so objects given to deleteLater would stay alive. A null receiver
// delivers the pending deletes of all objects, after which a QPointer to a closed window reads
// null.
void RunDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A window over a collection of two equal time sources (1000 samples at 1 kHz).
class TCursorWindowTest : public ::testing::Test
{
protected:
    TCursorWindowTest()
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        RegisterRangeVariantType();
        Collection = CreateObject<TValueCollection>();
        Ref = TComPtr<ISink>(static_cast<ISink *>(Collection));
        AddSource();
        AddSource();
        Window = new TCursorWindow(nullptr, Collection);
    }
    ~TCursorWindowTest() override
    {
        // A test may already have destroyed the window; the guarded pointer is null then and the
        // delete does nothing. Pending deletes run while the collection still exists, before its
        // last reference here is dropped.
        delete Window.data();
        RunDeferredDeletes();
        (void)Collection->DisconnectSources();
        Ref = nullptr;
        Sources.clear();
        DoneUnitTexts();
    }

    // The source is connected at once, and Sources holds the reference that keeps the returned
    // plain pointer valid until the fixture ends.
    TBufferSource *AddSource()
    {
        TBufferSource *source = nullptr;
        Sources.push_back(signal_test::Make<TBufferSource, ISource>(source));
        source->SetDataTypeSI(dtFloat64);
        source->SetSampleFrequency(1000);
        source->SetDataSize(1000);
        source->SetMinMaxVal(-10, 10, /*bForce=*/true);
        source->SetUnit(u"V");
        EXPECT_EQ(Collection->ConnectSource(source), ConnectDone);
        return source;
    }
    // The height a list row adds to the window: 1.25 times the text height, rounded, plus one
    // pixel. Halves round to the even number, so a text of 10 gives 12.5, then 12, and a row of
    // 13, while a text of 14 gives 17.5, then 18, and a row of 19.
    std::int32_t RowHeight() const
    {
        const int text =
            Window->ListView()->fontMetrics().boundingRect(QStringLiteral("Xg")).height();
        return static_cast<std::int32_t>(std::nearbyint(text * 1.25)) + 1;
    }
    std::vector<QAction *> VisibleItems() const
    {
        std::vector<QAction *> items;
        for (QAction *item : Window->PopupMenu()->actions()) {
            if (item->isVisible() && !item->isSeparator()) {
                items.push_back(item);
            }
        }
        // Hiding the popup after its items are collected lets the next right click start from a
        // closed menu.
        Window->PopupMenu()->hide();
        return items;
    }
    // The right click at the middle of row `row`, column `column`.
    void RightClick(int row, int column)
    {
        // The handler is called directly with a point in list coordinates. With columns 120 and 60
        // wide, column 1 is hit at 120 + 30 = 150. The sum holds while the columns stand in their
        // original order and the list is not scrolled sideways.
        QTreeWidget &list = *Window->ListView();
        const QRect cell = list.visualItemRect(list.topLevelItem(row));
        int x = 0;
        for (int c = 0; c < column; ++c) {
            x += list.header()->sectionSize(c);
        }
        Window->ListView1MouseDown(Qt::RightButton,
                                   {x + list.header()->sectionSize(column) / 2, cell.center().y()});
    }

    TValueCollection *Collection = nullptr;
    TComPtr<ISink> Ref;
    std::vector<TComPtr<ISource>> Sources;
    QPointer<TCursorWindow> Window;
};

TEST_F(TCursorWindowTest, BuildsItsToolbarsButtonsAndPopup)
{
    using enum TStdMeasurement;
    EXPECT_EQ(Window->HelpContext, 42);
    ASSERT_EQ(Window->MeasurementButtons().size(), 30u);
    const std::vector<QWidget *> bars = Window->Dock()->Toolbars();
    ASSERT_EQ(bars.size(), 3u);
    // These two bars hold 7 + 23 = 30 actions, as many as there are measurement buttons.
    EXPECT_EQ(static_cast<QToolBar *>(bars[1])->actions().size(), 7);
    EXPECT_EQ(static_cast<QToolBar *>(bars[2])->actions().size(), 23);
    const QList<QAction *> commands = Window->ActionToolbar()->actions();
    ASSERT_EQ(commands.size(), 5);
    EXPECT_EQ(commands[0], Window->CollectionActions()->SelectMeasurementsAction());
    EXPECT_EQ(commands[1], Window->CollectionActions()->CopyToClipboardAction());
    EXPECT_EQ(commands[2], Window->ShowBaseInfoAction());
    EXPECT_EQ(commands[3], &Window->AlwaysOnTopAction());
    EXPECT_EQ(commands[4], Window->CollectionActions()->DBmReferenceResistanceAction());
    EXPECT_EQ(FromQString(Window->ShowBaseInfoAction()->text()), UITexts.GetItem(0x1002DA));
    EXPECT_TRUE(Window->ShowBaseInfoAction()->isChecked());
    // Only the currently allowed members show; smMax is one, smLeft needs a sub-range.
    EXPECT_TRUE(Window->MeasurementButtons()[static_cast<int>(smMax)]->isVisible());
    EXPECT_FALSE(Window->MeasurementButtons()[static_cast<int>(smLeft)]->isVisible());
    EXPECT_EQ(Window->PopupMenu()->actions().size(), 6);
    EXPECT_EQ(Window->EnableValueItem()->text(), QStringLiteral("Enable value"));
    EXPECT_EQ(Window->DisableValueItem()->text(), QStringLiteral("Disable value"));
    EXPECT_EQ(Window->RemoveMeasurementItem()->text(), QStringLiteral("Remove measurement"));
}

TEST_F(TCursorWindowTest, MeasurementButtonsChooseRowsAndTheHeightFollows)
{
    using enum TStdMeasurement;
    const int before = Window->height();
    // The buttons are indexed by the value of the measurement, so reordering the enumeration would
    // move every lookup of this kind.
    QAction *max = Window->MeasurementButtons()[static_cast<int>(smMax)];
    max->trigger();
    EXPECT_TRUE(Collection->GetStdMeasurements().Contains(smMax));
    EXPECT_TRUE(max->isChecked());
    ASSERT_EQ(Window->ListView()->topLevelItemCount(), 1);
    // The list was empty before, so one chosen measurement adds exactly one row height.
    EXPECT_EQ(Window->height(), before + RowHeight());
    // Equal limits fix the height: it follows the rows and cannot be dragged by the user.
    EXPECT_EQ(Window->minimumHeight(), Window->maximumHeight());
    max->trigger();
    EXPECT_FALSE(Collection->GetStdMeasurements().Contains(smMax));
    EXPECT_EQ(Window->height(), before);
}

TEST_F(TCursorWindowTest, HidingTheBaseInformationTakesItsPanelOffTheHeight)
{
    const int before = Window->height();
    Window->ShowBaseInfoAction()->trigger();
    EXPECT_FALSE(Window->ShowBaseInfo());
    EXPECT_FALSE(Window->ShowBaseInfoAction()->isChecked());
    // The height drops by 48 pixels and must return to the exact former value when the panel is
    // shown again, so repeated switching does not let the window drift.
    EXPECT_EQ(Window->height(), before - 48);
    Window->SetShowBaseInfo(true);
    EXPECT_EQ(Window->height(), before);
}

TEST_F(TCursorWindowTest, TheBaseRowFollowsTheSources)
{
    QTreeWidgetItem *row = Window->CommonListView()->topLevelItem(0);
    EXPECT_EQ(FromQString(row->text(0)), UITexts.GetItem(0x1000AE));
    // Both sources last 1000 / 1000 Hz = 1 s.
    EXPECT_EQ(FromQString(row->text(3)), u"1.000 s");
    // The second source now lasts 500 / 1000 Hz = 0.5 s while the first still lasts 1 s. With no
    // common value to show, these cells keep the unit and put a dash for the number.
    static_cast<TBufferSource *>(Sources[1].Get())->SetDataSize(500);
    EXPECT_EQ(FromQString(row->text(1)), u"- s");
    EXPECT_EQ(FromQString(row->text(4)), u"- Hz");
}

TEST_F(TCursorWindowTest, RightClickOffersWhatFitsTheCell)
{
    using enum TStdMeasurement;
    Collection->SetStdMeasurements({smMax, smMin});
    ASSERT_EQ(Window->ListView()->topLevelItemCount(), 2);
    QAction *select = Window->CollectionActions()->SelectMeasurementsAction();
    QAction *copy = Window->CollectionActions()->CopyToClipboardAction();

    // Column 0 holds the measurement's caption, where removing the whole measurement makes sense
    // but switching a single value does not.
    RightClick(1, 0);
    EXPECT_EQ(VisibleItems(),
              (std::vector<QAction *>{select, Window->RemoveMeasurementItem(), copy}));

    // Sources start at list column 1, so source 1 of measurement 1 is the cell at row 1, column 2.
    Collection->SetMeasurementEnabled(1, 1, false);
    RightClick(1, 2);
    EXPECT_EQ(VisibleItems(),
              (std::vector<QAction *>{
                  Window->EnableValueItem(), Window->DisableValueItem(), select, copy}));
    // Both entries are visible on a value cell, but only the one that would change its state can
    // be used.
    EXPECT_TRUE(Window->EnableValueItem()->isEnabled());
    EXPECT_FALSE(Window->DisableValueItem()->isEnabled());
    Window->EnableValueItem()->trigger();
    EXPECT_TRUE(Collection->GetMeasurementEnabled(1, 1));

    RightClick(0, 0);
    Window->RemoveMeasurementItem()->trigger();
    EXPECT_EQ(Collection->GetMeasurementCount(), 1);
}

TEST_F(TCursorWindowTest, BaseInformationSwitchSurvivesItsChunk)
{
    Window->SetShowBaseInfo(false);
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem chunk = iff->Root();
    bool parent = true;
    EXPECT_EQ(Window->SaveToIFFStream(iff, chunk, parent, 0), 0);
    TIFFHelper fields(iff, chunk);
    // The buffer starts with ones so that zeros can only have come from the chunk; all four bytes
    // must be zero for a switch that is off.
    std::uint8_t sbif[4] = {1, 1, 1, 1};
    ASSERT_TRUE(fields.Read(TFourChars::FromText("SBIF"), sbif, 4));
    EXPECT_EQ(sbif[0] | sbif[1] | sbif[2] | sbif[3], 0);

    // The switch is set to the opposite of the stored state, so only a load that really applies
    // the chunk makes the next check pass.
    Window->SetShowBaseInfo(true);
    EXPECT_EQ(Window->LoadFromIFFStream(iff, chunk, 0), 0);
    EXPECT_FALSE(Window->ShowBaseInfo());
    // The switch is off at this point. Loading without the field must turn it on, which shows that
    // a missing field means the default and not the current state.
    fields.Remove(TFourChars::FromText("SBIF"));
    Window->LoadFromIFFStream(iff, chunk, 0);
    EXPECT_TRUE(Window->ShowBaseInfo());
    // The chunk stream is freed by hand while the memory stream it works on still exists.
    iff->Free();
}

// A window opened without stored bounds shows its row of toolbars whole, also once the
// sub-range measurements show their buttons; a width loaded from its chunk stays as stored.
TEST_F(TCursorWindowTest, TheFirstWidthFitsTheToolbarsAndAStoredWidthStays)
{
    // Both widths are read anew on each call, because the toolbars grow when more buttons show.
    const auto fits = [this] { return Window->width() >= Window->Dock()->ToolbarsWidth(); };
    EXPECT_TRUE(fits()) << Window->width() << " < " << Window->Dock()->ToolbarsWidth();
    const std::int32_t before = Window->Dock()->ToolbarsWidth();
    Collection->SetCanEnableSubRange(true);
    Collection->SetUseSubRange(true);
    ASSERT_TRUE(
        Window->MeasurementButtons()[static_cast<int>(TStdMeasurement::smLeft)]->isVisible());
    ASSERT_GT(Window->Dock()->ToolbarsWidth(), before);
    EXPECT_TRUE(fits()) << Window->width() << " < " << Window->Dock()->ToolbarsWidth();

    // 300 is saved, then the window is widened to 700, so the width checked after the load can
    // only come from the chunk.
    Window->resize(300, Window->height());
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem chunk = iff->Root();
    bool parent = true;
    EXPECT_EQ(Window->SaveToIFFStream(iff, chunk, parent, 0), 0);
    Window->resize(700, Window->height());
    EXPECT_EQ(Window->LoadFromIFFStream(iff, chunk, 0), 0);
    EXPECT_EQ(Window->width(), 300);
    // Switching the sub-range off and on shows its buttons again, the step that had to widen the
    // window before; after a load it must not.
    Collection->SetUseSubRange(false);
    Collection->SetUseSubRange(true);
    EXPECT_EQ(Window->width(), 300) << "a stored width stays as stored";
    iff->Free();
}

TEST_F(TCursorWindowTest, TheCollectionHidingClosesTheWindow)
{
    const TComPtr<IHideNotify> hide = Query<IHideNotify>(static_cast<ISink *>(Collection));
    ASSERT_TRUE(hide);
    hide->HideNotify();
    RunDeferredDeletes();
    EXPECT_TRUE(Window.isNull());
}

TEST_F(TCursorWindowTest, ClosingTheWindowTellsTheCollectionToHide)
{
    // The watcher loses its reference when the collection announces that it hides, which makes the
    // announcement visible to the test.
    TObjectRef watcher(static_cast<ISink *>(Collection));
    ASSERT_TRUE(watcher.HasRef());
    Window->close();
    RunDeferredDeletes();
    EXPECT_TRUE(Window.isNull());
    EXPECT_FALSE(watcher.HasRef());
    // The list view died with the window, so the collection must not keep a pointer to it.
    EXPECT_EQ(Collection->SourceListView(), nullptr);
}

TEST_F(TCursorWindowTest, AReleasedCollectionIsNotToldToHide)
{
    TObjectRef watcher(static_cast<ISink *>(Collection));
    // The release also closes the window, but the watcher must keep its reference: this path sends
    // no hide announcement back to the collection.
    Collection->ReleaseContainer();
    RunDeferredDeletes();
    EXPECT_TRUE(Window.isNull());
    EXPECT_TRUE(watcher.HasRef());
    // Ref keeps the collection alive beyond the window, so its event may no longer lead to the
    // destroyed object.
    EXPECT_FALSE(Collection->OnCaptionChanged);
}

} // namespace
} // namespace kelvara
