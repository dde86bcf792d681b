/*
 * Checks the main form's instrument docks: how each open instrument gets a dock of toolbars, and
 * how clicks, keys, layouts, schemes, templates and size settings reach them. The fixture
 * registers item classes, action classes and layouts in global tables, then Start makes the form
 * on a manually pumped message loop with a demonstration scope open. Tests look the docks up by
 * index, take their toolbars in Tag order and send mouse or key events to them directly. TearDown
 * destroys the form first and the global tables after it. The last few InstrumentToolbarsTest
 * cases need no form and exercise the toolbar classes alone.
 */
#include "app/mainwindow/MainFormTestFolders.h"
#include "app/mainwindow/MainFormTestSupport.h"
#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/TMainActions.h"
#include "app/mainwindow/TMainMenuBar.h"
#include "app/mainwindow/logic/InstrumentDockRules.h"
#include "app/startup/TParamStrings.h"
#include "common/AppIni.h"
#include "common/RangeVariant.h"
#include "common/TAppFolders.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/TGraphSettings.h"
#include "display/lines/TSinkLine.h"
#include "foundation/TCustomObjectAttachment.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/demo/TDemoHW.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/settings/HWInterfaces.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "signals/ISource.h"
#include "support/NoKeepAwake.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"
#include "ui/base/AppUIItems.h"
#include "ui/base/InstrumentToolbars.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TOwnActionManager.h"
#include "ui/base/TTBOwnMenuItem.h"
#include "ui/base/TToolbarDock.h"
#include "ui/base/TToolbarItemStore.h"
#include "ui/instrument/ScopeActionClasses.h"
#include "ui/instrument/ScopeItemClasses.h"
#include "ui/instrument/TCustomActionScope.h"
#include "ui/instrument/TCustomActionTrigger.h"
#include "ui/instrument/TCustomItemScope.h"
#include "ui/instrument/TEMFImageListChannels.h"
#include "ui/instrument/TSpinButton.h"
#include "ui/instrument/TriggerActionClasses.h"
#include "ui/instrument/TriggerPropertiesForms.h"
#include "ui/instrument/TriggerToolbarItems.h"
#include "ui/instrument/core/TTriggerTimeOutMemory.h"
#include "ui/instrument/core/TriggerToolbarRules.h"
#include "ui/schemes/ToolbarLayouts.h"
#include "ui/settings/ui/TToolbarFrame.h"
#include "ui/settings/ui/TToolbarSizeFrame.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace kelvara {
namespace {

// Stand-ins for the dock-bar items and actions: only their families and names matter here.
class TFakeItem final : public TCustomItemScope
{
public:
    using TCustomItemScope::TCustomItemScope;
};
// Registered for the instrument toolbar's label name, so a click test can cast the toolbar's
// action back to it and change its scope or object name.
class TFakeLabel final : public TCustomLabelItemScope
{
public:
    using TCustomLabelItemScope::TCustomLabelItemScope;
};
// A type of its own, so that a dynamic_cast can tell the coupling toggle from the coupling list
// item.
class TFakeAction final : public TCustomActionScope
{
public:
    using TCustomActionScope::TCustomActionScope;
};

// Adds no behaviour: it republishes members of the form as public, so that the tests can call the
// dock commands straight away instead of going through menus.
class TDockBarsForm final : public TKLVMainForm
{
public:
    using TKLVMainForm::BuildInstrumentToolbars;
    using TKLVMainForm::ClearInstrumentToolbars;
    using TKLVMainForm::InstrumentDock;
    using TKLVMainForm::InstrumentDockPopup;
    using TKLVMainForm::InstrumentToolbarPopupMenu;
    using TKLVMainForm::InstrumentActionList;
    using TKLVMainForm::InstrumentUserItems;
    using TKLVMainForm::ApplyInstrumentToolbarLayout;
    using TKLVMainForm::ApplyChannelToolbarLayout;
    using TKLVMainForm::ApplyInstrumentToolbarSize;
    using TKLVMainForm::TKLVMainForm;
};

// Everything registered here is global to the process, so whatever SetUp adds has to be taken down
// again in TearDown or it would reach the next test.
class TKLVMainFormDockBarsTest : public ::testing::Test
{
protected:
    // Runs before any form exists. The form builds its toolbars while it starts, so classes and
    // layouts have to be in place by then; tests that need more register it before they call
    // Start.
    void SetUp() override
    {
        RegisterRangeVariantType();
        SetCurrentMessageLoop(&FLoop);
        RegisterInstruments(std::make_unique<testing::TNoKeepAwake>());
        RegisterInstrumentsDemo();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        CreateAppUIItems();
        CreateUsageStatistics(u"test");
        // Instrument items and channel items go into separate lists. A channel item appears once
        // per channel, with its name prefixed by the channel index from 0, as in
        // Ch0_TItemScopeName.
        ScopeItemClasses().push_back(ScopeItemClassOf<TFakeLabel>("TItemScopeLabelName"));
        ChannelItemClasses().push_back(ScopeItemClassOf<TFakeItem>("TItemScopeName"));
        ChannelItemClasses().push_back(ScopeItemClassOf<TFakeItem>("TItemScopeCouplings"));
        ChannelActionClasses().push_back(
            ScopeActionClassOf<TFakeAction>("TActionScopeCouplingDCACToggle"));
        RegisterToolbarLayout(u"Instrument", u"Default", u"TItemScopeLabelName");
        // ScopeCoupling is not among the class names registered above. It is settled per channel,
        // to the toggle action or to the couplings item, which is why both of those are
        // registered.
        RegisterToolbarLayout(u"Channel", u"Default", u"TItemScopeName,ScopeCoupling");
        // The two optional environments are handed over here and again to EndProgramServices in
        // TearDown.
        testing::UseTestFolders(FFolder, FHome, FDataHome);
        FreeAppParamStrings();
        SetProcessArguments({u"kelvara"});
    }
    void TearDown() override
    {
        // The form goes first, while the device list, layouts, classes and shared UI items that it
        // works with still exist.
        FForm.reset();
        FreeAppParamStrings();
        FreeDeviceList();
        FreeToolbarLayouts();
        FreeScopeItemClasses();
        FreeScopeActionClasses();
        FreeUsageStatistics();
        FreeAppUIItems();
        testing::EndProgramServices(FHome, FDataHome);
    }

    // Makes the window and runs its start-up, which opens the demonstration instruments.
    TDockBarsForm &Start()
    {
        // emplace would destroy a form still held here. A test that starts twice resets the form
        // and frees the device list itself, so that the second start does not meet the first one's
        // instruments.
        FForm.emplace(FLoop);
        FForm->show();
        // The loop is a manual one, so posted work waits until it is asked for. Tests make the
        // same call after CreateDemoDeviceExecute before they look at the new docks.
        FLoop.ProcessMessages();
        return *FForm;
    }

    // Members are destroyed in reverse order, so the loop outlives the form that was given a
    // reference to it, and the folder goes last.
    testing::TTemporaryFolder FFolder;
    TManualMessageLoop FLoop;
    // Optional, so that Start can make the form late and a test can destroy it at a chosen moment,
    // ahead of things it depends on.
    std::optional<TDockBarsForm> FForm;
    std::optional<testing::TScopedEnvironment> FHome;
    std::optional<testing::TScopedEnvironment> FDataHome;
};

// The dock's toolbars ordered by Tag.
std::vector<QToolBar *> ToolbarsByTag(const TToolbarDock &dock)
{
    std::vector<QToolBar *> bars;
    for (QWidget *bar : dock.Toolbars()) {
        // The cast gives null for a widget that is no QToolBar, and the sort below reads through
        // the pointer, so the dock must hold toolbars only.
        bars.push_back(qobject_cast<QToolBar *>(bar));
    }
    // Channel c, counted from 0, has Tag c + 1. The instrument toolbar sorts before the channels
    // and the quick-setup toolbar before that one. With two channels the result is instrument,
    // channel, channel, and a quick-setup toolbar moves each of them up by one index.
    std::sort(bars.begin(), bars.end(), [](const QToolBar *a, const QToolBar *b) {
        return a->property("Tag").toInt() < b->property("Tag").toInt();
    });
    return bars;
}

// Gives the names in the order the items stand on the toolbar, so comparing with a list checks
// order as well as content.
std::vector<QString> ItemNames(const QToolBar &bar)
{
    std::vector<QString> names;
    for (const QAction *item : bar.actions()) {
        names.push_back(item->objectName());
    }
    return names;
}

using testing::OpenScopes;

IInstrument &ScopeAt(std::size_t index)
{
    // at() throws when fewer instruments are open. The returned reference keeps nothing alive, so
    // it may be used only while the instrument stays open.
    return *Query<IInstrument>(OpenScopes().at(index).Get());
}

TDockToolbarPlace PlaceOf(const TToolbarDock &dock, const QToolBar &bar)
{
    // Row first, then position in the row, the order in which the expected places are written.
    return {dock.ToolbarRow(bar), dock.ToolbarPosition(bar)};
}

// The lines of the graph that show the channel.
std::int32_t LinesOf(TDXGraph &graph, IChannel &channel)
{
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < graph.LineCount(); ++i) {
        // One object can be reached through different interface pointers, so identities are
        // compared and not the pointers. A line counts by its source 0 alone.
        if (Identity(graph.GetLine(i)->GetSource(0).Get()).Get() == Identity(&channel).Get()) {
            ++count;
        }
    }
    return count;
}

void SendMouseButton(QWidget &widget, QEvent::Type type, Qt::MouseButton button, QPoint local)
{
    // On a release the button that went up no longer belongs to the held buttons, hence NoButton
    // there. The global position is derived from the local one, so handlers reading either see the
    // same point.
    QMouseEvent event(type,
                      QPointF(local),
                      QPointF(widget.mapToGlobal(local)),
                      button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                      Qt::NoModifier);
    // sendEvent delivers before it returns, so the effect can be checked on the next line without
    // running the message loop.
    QApplication::sendEvent(&widget, &event);
}

TEST_F(TKLVMainFormDockBarsTest, TheDemonstrationScopeGetsADockOfItsToolbarsThatGoesWithIt)
{
    TDockBarsForm &form = Start();
    ASSERT_EQ(OpenScopes().size(), 1U);
    IInstrument &scope = ScopeAt(0);
    ASSERT_EQ(scope.GetChannelCount(), 2);
    // A QPointer turns null when its object is destroyed. The last check relies on this to tell a
    // deleted dock from one that is merely hidden.
    QPointer<TToolbarDock> dock = form.InstrumentDock(0);
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(form.InstrumentDock(1), nullptr);

    // Below the main dock's panel, above the hook dock.
    auto *layout = qobject_cast<QBoxLayout *>(dock->parentWidget()->layout());
    ASSERT_NE(layout, nullptr);
    const int at = layout->indexOf(dock);
    // indexOf gives -1 for a widget outside the layout, so a result above 0 shows both that the
    // dock is in it and that something stands before it.
    EXPECT_GT(at, 0);
    EXPECT_EQ(layout->indexOf(&form.HookDockControl()), at + 1);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_GT(dock->height(), 0);

    // The instrument toolbar and one toolbar per channel, each with its scheme's items.
    const std::vector<QToolBar *> bars = ToolbarsByTag(*dock);
    ASSERT_EQ(bars.size(), 3U);
    // The instrument toolbar must not be of the draggable kind; the channel toolbars below must
    // be.
    EXPECT_EQ(dynamic_cast<TDragToolBar *>(bars[0]), nullptr);
    ASSERT_NE(dynamic_cast<TJxSpTBXToolbar *>(bars[0]), nullptr);
    EXPECT_TRUE(dynamic_cast<TJxSpTBXToolbar *>(bars[0])->AlwaysLeftClick());
    EXPECT_EQ(ItemNames(*bars[0]), (std::vector<QString>{QStringLiteral("TItemScopeLabelName")}));
    EXPECT_EQ(PlaceOf(*dock, *bars[0]), (TDockToolbarPlace{0, 0}));
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        // Index 0 is the instrument toolbar, so channel 0 is found at 1 and channel 1 at 2.
        QToolBar &bar = *bars[static_cast<std::size_t>(c) + 1];
        EXPECT_EQ(bar.property("Tag").toInt(), c + 1);
        EXPECT_NE(dynamic_cast<TDragToolBar *>(&bar), nullptr);
        EXPECT_EQ(ItemNames(bar),
                  (std::vector<QString>{QStringLiteral("Ch%1_TItemScopeName").arg(c),
                                        QStringLiteral("Ch%1_ScopeCoupling").arg(c)}));
        // Two channels share row 1, the second at its right end.
        EXPECT_EQ(PlaceOf(*dock, bar), (TDockToolbarPlace{1, c == 0 ? 0 : DockRowEndPosition}));
        // The text at 110 %.
        EXPECT_EQ(bar.font().pointSize(), 9);
    }

    // The instrument goes: its dock goes with it.
    for (std::int32_t i = 0; i < GetDeviceList().Count(); ++i) {
        TCustomDeviceListItem *item = GetDeviceList().Items(i);
        // The instrument is found by identity, as the list holds it through another interface. The
        // loop ends right after Close, because closing may change the list being walked.
        if (Identity(item->GetDevice()).Get() == Identity(&scope).Get()) {
            item->Close();
            break;
        }
    }
    EXPECT_TRUE(OpenScopes().empty());
    EXPECT_EQ(form.InstrumentDock(0), nullptr);
    // Null here means the dock has already been destroyed, not just queued for deletion.
    EXPECT_EQ(dock, nullptr);
}

TEST_F(TKLVMainFormDockBarsTest, ScopeCouplingIsTheToggleForPlainDCAndACAndTheListOtherwise)
{
    TDockBarsForm &form = Start();
    // A demonstration model whose channel offers DC volts only.
    form.CreateDemoDeviceExecute(11);
    FLoop.ProcessMessages();
    ASSERT_EQ(OpenScopes().size(), 2U);
    struct TCase
    {
        // Docks are numbered like the open scopes: 0 is the scope opened at start-up, 1 the model
        // created above.
        std::size_t Dock;
        bool Toggle;
    };
    for (const TCase c : {TCase{0, true}, TCase{1, false}}) {
        SCOPED_TRACE(c.Dock);
        const std::vector<QToolBar *> bars = ToolbarsByTag(*form.InstrumentDock(c.Dock));
        ASSERT_GE(bars.size(), 2U);
        // The layout reads name, then coupling, so the coupling is item 1. value() gives null for
        // a missing index, which the assertion then reports.
        QAction *shown = bars[1]->actions().value(1);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->objectName(), QStringLiteral("Ch0_ScopeCoupling"));
        // An action reaches a toolbar wrapped in a TActionToolbarItem, while an item is placed as
        // itself. The outcome of this cast therefore tells which of the two was chosen.
        const auto *toggle = dynamic_cast<TActionToolbarItem *>(shown);
        EXPECT_EQ(toggle != nullptr, c.Toggle);
        if (toggle != nullptr) {
            EXPECT_NE(dynamic_cast<TFakeAction *>(toggle->Action()), nullptr);
        } else {
            // The couplings item shows under the name Ch0_ScopeCoupling in place of its registered
            // one, so only its type still identifies it.
            EXPECT_NE(dynamic_cast<TFakeItem *>(shown), nullptr);
            // The toggle keeps its own name in the holder.
            EXPECT_NE(form.InstrumentUserItems(c.Dock)->FindItem(
                          QStringLiteral("Ch0_TActionScopeCouplingDCACToggle")),
                      nullptr);
        }
    }
}

TEST_F(TKLVMainFormDockBarsTest, RebuildingAnInstrumentsToolbarsKeepsItsDockInPlace)
{
    TDockBarsForm &form = Start();
    form.CreateDemoDeviceExecute(11);
    FLoop.ProcessMessages();
    ASSERT_EQ(OpenScopes().size(), 2U);
    TToolbarDock *first = form.InstrumentDock(0);
    TToolbarDock *second = form.InstrumentDock(1);
    ASSERT_NE(second, nullptr);
    // Counted before the clearing, so that the rebuild can be shown neither to lose items nor to
    // add them twice.
    const qsizetype items = form.InstrumentUserItems(0)->actions().size();
    IInstrument &scope = ScopeAt(0);

    // Clearing empties both the toolbars and the item holder but leaves the dock itself, which
    // lets the rebuild fill the same dock again.
    form.ClearInstrumentToolbars(&scope);
    EXPECT_TRUE(first->Toolbars().empty());
    EXPECT_TRUE(form.InstrumentUserItems(0)->actions().empty());
    form.BuildInstrumentToolbars(&scope, -1);

    EXPECT_EQ(form.InstrumentDock(0), first);
    EXPECT_EQ(form.InstrumentDock(1), second);
    auto *layout = qobject_cast<QBoxLayout *>(first->parentWidget()->layout());
    // The first dock must still stand directly before the second. A rebuild that put a new dock at
    // the end would turn the two round.
    EXPECT_EQ(layout->indexOf(second), layout->indexOf(first) + 1);
    EXPECT_EQ(ToolbarsByTag(*first).size(), 3U);
    EXPECT_EQ(form.InstrumentUserItems(0)->actions().size(), items);
}

TEST_F(TKLVMainFormDockBarsTest, KeptPlacesReachLaterInstrumentsOfTheSameChannelCount)
{
    TDockBarsForm &form = Start();
    form.CreateDemoDeviceExecute(4);
    FLoop.ProcessMessages();
    ASSERT_EQ(ScopeAt(1).GetChannelCount(), 4);
    TToolbarDock &dock = *form.InstrumentDock(1);
    std::vector<QToolBar *> bars = ToolbarsByTag(dock);
    // One instrument toolbar and four channel toolbars.
    ASSERT_EQ(bars.size(), 5U);
    // Channels 1 and 2 a column at the left, 3 and 4 one at the right.
    EXPECT_EQ(PlaceOf(dock, *bars[1]), (TDockToolbarPlace{1, 0}));
    // The position sets the order from left to right, counted from the right end once
    // DockRowEndPosition is added. Channel 2 has position 1 in row 2, and channel 4 has the same 1
    // plus that offset.
    EXPECT_EQ(PlaceOf(dock, *bars[2]), (TDockToolbarPlace{2, 1}));
    EXPECT_EQ(PlaceOf(dock, *bars[3]), (TDockToolbarPlace{1, DockRowEndPosition}));
    EXPECT_EQ(PlaceOf(dock, *bars[4]), (TDockToolbarPlace{2, 1 + DockRowEndPosition}));

    // The user moves the first channel's toolbar up and keeps the places.
    dock.SetToolbarPlace(*bars[1], 0, 50);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), QPoint(2, 2));
    // The context-menu event opens the dock's popup. It is hidden again before its first action,
    // the one that keeps the places, is triggered directly.
    QApplication::sendEvent(&dock, &event);
    form.InstrumentDockPopup().hide();
    form.InstrumentDockPopup().actions()[0]->trigger();

    // Another four-channel model takes them, a two-channel one does not.
    form.CreateDemoDeviceExecute(6);
    // Both models are created before the loop runs once, and they take docks 2 and 3 in that
    // order.
    form.CreateDemoDeviceExecute(1);
    FLoop.ProcessMessages();
    ASSERT_EQ(ScopeAt(2).GetChannelCount(), 4);
    ASSERT_EQ(ScopeAt(3).GetChannelCount(), 2);
    const TToolbarDock &four = *form.InstrumentDock(2);
    const TToolbarDock &two = *form.InstrumentDock(3);
    EXPECT_EQ(PlaceOf(four, *ToolbarsByTag(four)[1]), (TDockToolbarPlace{0, 50}));
    // The third channel was not moved, so its kept place equals the default one.
    EXPECT_EQ(PlaceOf(four, *ToolbarsByTag(four)[3]), (TDockToolbarPlace{1, DockRowEndPosition}));
    EXPECT_EQ(PlaceOf(two, *ToolbarsByTag(two)[1]), (TDockToolbarPlace{1, 0}));
}

TEST_F(TKLVMainFormDockBarsTest, AClickOnTheChannelNameTogglesTheChannelInTheSelectedGraph)
{
    TDockBarsForm &form = Start();
    IInstrument &scope = ScopeAt(0);
    TComPtr<IChannel> channel = scope.GetChannel(0);
    TDXGraph *graph = form.View()->SelectedGraph();
    ASSERT_NE(graph, nullptr);
    QToolBar &bar = *ToolbarsByTag(*form.InstrumentDock(0))[1];
    QAction *name = bar.actions().value(0);
    ASSERT_NE(name, nullptr);
    QWidget *button = bar.widgetForAction(name);
    ASSERT_NE(button, nullptr);
    const QPoint centre = button->rect().center();
    // Taken as the starting point, so that the test does not depend on whether the graph shows the
    // channel at first.
    const std::int32_t shown = LinesOf(*graph, *channel);

    // A disabled name item takes no click, neither right nor left.
    name->setEnabled(false);
    for (Qt::MouseButton mouse : {Qt::RightButton, Qt::LeftButton}) {
        SendMouseButton(*button, QEvent::MouseButtonPress, mouse, centre);
        // The press goes to the button but the release to the toolbar, with the point mapped to
        // the toolbar's coordinates so that both fall on the same spot.
        SendMouseButton(bar, QEvent::MouseButtonRelease, mouse, button->mapTo(&bar, centre));
    }
    EXPECT_FALSE(form.InstrumentToolbarPopupMenu().isVisible());
    EXPECT_EQ(LinesOf(*graph, *channel), shown);

    // The right button on an enabled one opens the channel's object menu.
    name->setEnabled(true);
    SendMouseButton(*button, QEvent::MouseButtonPress, Qt::RightButton, centre);
    // The menu is open after the press alone; no release is sent for the right button.
    EXPECT_TRUE(form.InstrumentToolbarPopupMenu().isVisible());
    EXPECT_FALSE(form.InstrumentToolbarPopupMenu().actions().isEmpty());
    form.InstrumentToolbarPopupMenu().hide();
    EXPECT_EQ(LinesOf(*graph, *channel), shown);

    // Pressed and released where it was pressed: the channel goes in or out.
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        SendMouseButton(*button, QEvent::MouseButtonPress, Qt::LeftButton, centre);
        SendMouseButton(
            bar, QEvent::MouseButtonRelease, Qt::LeftButton, button->mapTo(&bar, centre));
        // With the channel shown at first, click 1 expects no line (true != true) and click 2
        // expects lines again (true != false). With it absent at first the two results swap.
        EXPECT_EQ(LinesOf(*graph, *channel) > 0, (shown > 0) != (click == 1));
    }
}

TEST_F(TKLVMainFormDockBarsTest, TheNameLabelOpensTheObjectMenuWhileItsInstrumentIsThere)
{
    TDockBarsForm &form = Start();
    QToolBar &bar = *ToolbarsByTag(*form.InstrumentDock(0))[0];
    auto *label = dynamic_cast<TFakeLabel *>(bar.actions().value(0));
    ASSERT_NE(label, nullptr);
    QWidget *shown = bar.widgetForAction(label);
    ASSERT_NE(shown, nullptr);
    QMenu &menu = form.InstrumentToolbarPopupMenu();
    // Here the press and the release both go to the label's own widget, unlike the channel name,
    // whose release goes to the toolbar.
    const auto click = [&] {
        SendMouseButton(*shown, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(1, 1));
        SendMouseButton(*shown, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(1, 1));
    };

    click();
    EXPECT_TRUE(menu.isVisible());
    EXPECT_FALSE(menu.actions().isEmpty());
    // Hidden so that the check after the second click cannot pass or fail on a menu left open by
    // the first.
    menu.hide();

    // A label whose object has gone opens nothing.
    label->SetScopeHW(nullptr);
    click();
    EXPECT_FALSE(menu.isVisible());
}

TEST_F(TKLVMainFormDockBarsTest, ASettingLabelOpensItsSettingMenuWithTheValueInForceChecked)
{
    TDockBarsForm &form = Start();
    QToolBar &bar = *ToolbarsByTag(*form.InstrumentDock(0))[0];
    auto *label = dynamic_cast<TFakeLabel *>(bar.actions().value(0));
    ASSERT_NE(label, nullptr);
    // The same label taken for the sample-frequency label.
    label->setObjectName(QStringLiteral("TItemScopeLabelSampleFrequency"));
    QWidget *shown = bar.widgetForAction(label);
    ASSERT_NE(shown, nullptr);
    SendMouseButton(*shown, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(1, 1));
    SendMouseButton(*shown, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(1, 1));
    QMenu &menu = form.InstrumentToolbarPopupMenu();
    ASSERT_TRUE(menu.isVisible());
    int checked = 0;
    for (const QAction *entry : menu.actions()) {
        checked += entry->isChecked() ? 1 : 0;
    }
    EXPECT_GT(menu.actions().size(), 3);
    // Exactly one entry may be checked, the value in force. None or several would mean the menu
    // does not match the setting.
    EXPECT_EQ(checked, 1);
    menu.hide();
}

using testing::PressKey;

std::int64_t NextValue(ISettings &settings, TSettingIndex index)
{
    std::int64_t value = 0;
    // A negative result is a failure. It marks the test as failed but does not stop it, and the
    // value returned is then 0 unless Get wrote something.
    EXPECT_GE(settings.Get(index, value), 0);
    return value;
}

TEST_F(TKLVMainFormDockBarsTest, TheTriggerCommandsAndItemsWorkFromTheDockBars)
{
    RegisterTriggerActionClasses();
    RegisterTriggerItemClasses();
    // Registering Default once more replaces the fixture's layout, as the item names checked below
    // show. It has to happen before Start, which builds the toolbars.
    RegisterToolbarLayout(u"Instrument",
                          u"Default",
                          u"TItemScopeLabelName,TItemTriggerPanelTimeOutSrc,"
                          u"TItemTriggerPreSamplesKnob,TActionTriggerProperties");
    RegisterToolbarLayout(
        u"Channel", u"Default", u"TItemScopeName,ScopeCoupling,TActionTriggerLevelUp");
    // The filter sees the key events of the whole application. It is declared outside the inner
    // block, so it outlasts the references taken there and is removed explicitly afterwards.
    TOwnActionManagersKeyFilter keys;
    qApp->installEventFilter(&keys);
    {
        TDockBarsForm &form = Start();
        keys.SetMainWindow(&form);
        IInstrument &scope = ScopeAt(0);
        // The level is read from the channel's own settings, the pre-trigger and the time-out from
        // the instrument's. Both pointers live in the inner block, so they are released before the
        // form is destroyed.
        const TComPtr<ISettings> system = Query<ITrigger>(&scope)->GetNext();
        const TComPtr<ISettings> channel =
            Query<ITrigger>(scope.GetChannel(0).Get())->GetNext();
        ASSERT_TRUE(system && channel);
        QToolBar &bar = *ToolbarsByTag(*form.InstrumentDock(0))[0];
        EXPECT_EQ(ItemNames(bar),
                  (std::vector<QString>{QStringLiteral("TItemScopeLabelName"),
                                        QStringLiteral("TItemTriggerPanelTimeOutSrc"),
                                        QStringLiteral("TItemTriggerPreSamplesKnob"),
                                        QStringLiteral("TActionTriggerProperties")}));
        EXPECT_EQ(ItemNames(*ToolbarsByTag(*form.InstrumentDock(0))[1]).back(),
                  QStringLiteral("Ch0_TActionTriggerLevelUp"));

        // F8: channel 1's trigger level one step up.
        const std::int64_t level = NextValue(*channel, TSettingIndex::si11);
        PressKey(form, Qt::Key_F8, Qt::NoModifier);
        EXPECT_EQ(NextValue(*channel, TSettingIndex::si11),
                  PercentageStep(level, LevelStep, true));

        // Shift+Right: the pre-trigger 5 % on, and the knob follows.
        const std::int64_t pre = NextValue(*system, TSettingIndex::si3);
        PressKey(form, Qt::Key_Right, Qt::ShiftModifier);
        const std::int64_t moved = NextValue(*system, TSettingIndex::si3);
        EXPECT_EQ(moved, PercentageStep(pre, PreSamplesStep, true));
        // The knob is looked up below the item holder, not the toolbar: items remain the holder's
        // children while a toolbar shows them.
        auto *knob = form.InstrumentUserItems(0)->findChild<TItemTriggerPreSamplesKnob *>(
            QStringLiteral("TItemTriggerPreSamplesKnob"));
        ASSERT_NE(knob, nullptr);
        // The setting is a whole number out of FullRatio and the knob shows the fraction, so the
        // two are compared with a small tolerance for the division.
        EXPECT_NEAR(knob->Knob().Value(), static_cast<double>(moved) / FullRatio, 1e-9);

        // W: waiting for ever, shown on the panel.
        PressKey(form, Qt::Key_W, Qt::NoModifier);
        // A negative time-out stands for waiting without end.
        EXPECT_LT(NextValue(*system, TSettingIndex::si5), 0);
        auto *panel = form.InstrumentUserItems(0)->findChild<TItemTriggerPanelTimeOutSrc *>(
            QStringLiteral("TItemTriggerPanelTimeOutSrc"));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->Label(0).text(),
                  ToQString(UITexts.GetItem(0x100073) + u": " + UITexts.GetItem(0x100074)));

        // The trigger-window button opens the window and stays pressed while it is open.
        auto *button = qobject_cast<QToolButton *>(bar.widgetForAction(bar.actions().back()));
        ASSERT_NE(button, nullptr);
        button->click();
        QWidget *window = FindTriggerPropertiesForm(&scope);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(button->isChecked());
        EXPECT_TRUE(CloseTriggerPropertiesForm(&scope));
        // Closing leaves the window's deletion pending. Delivering the deferred delete here
        // completes it, and the button comes up. The window pointer must not be used after this
        // line.
        QCoreApplication::sendPostedEvents(window, QEvent::DeferredDelete);
        EXPECT_FALSE(button->isChecked());

        // The knob's click opens the pre-trigger menu.
        knob->OnPopup(*knob);
        QMenu &menu = form.InstrumentToolbarPopupMenu();
        EXPECT_TRUE(menu.isVisible());
        EXPECT_FALSE(menu.actions().isEmpty());
        menu.hide();

        // The panel's sources open the source menu, its trigger inputs in a sub menu.
        panel->OnLabelClick(*panel, 1);
        ASSERT_TRUE(menu.isVisible());
        ASSERT_FALSE(menu.actions().isEmpty());
        // The sub menu is expected only from an instrument that has trigger inputs, and then as
        // the last entry.
        if (Supports<ITriggerInputs>(&scope)) {
            EXPECT_NE(menu.actions().back()->menu(), nullptr);
        }
        menu.hide();
    }
    qApp->removeEventFilter(&keys);
    // The form still uses the trigger items and actions, so it goes before their classes are
    // freed. The reset in TearDown then finds nothing left to do.
    FForm.reset();
    FreeTriggerActionClasses();
    FreeTriggerItemClasses();
    FreeTriggerValueMemories();
}

TEST_F(TKLVMainFormDockBarsTest, ATemplateViewHidesTheDocksUntilItIsUndone)
{
    TDockBarsForm &form = Start();
    form.CreateDemoDeviceExecute(11);
    FLoop.ProcessMessages();
    const auto docksShown = [&form] {
        // isHidden tells whether the dock itself was hidden, whatever the state of its parents, so
        // the result does not hang on the window being on screen.
        return !form.InstrumentDock(0)->isHidden() && !form.InstrumentDock(1)->isHidden();
    };
    // Not simply the opposite of docksShown: with one dock hidden and one shown both are false, so
    // a template that reached a single dock would be noticed.
    const auto docksHidden = [&form] {
        return form.InstrumentDock(0)->isHidden() && form.InstrumentDock(1)->isHidden();
    };
    ASSERT_TRUE(docksShown());
    form.ApplyTemplateView("[InstrumentDock]\r\nVisible=0\r\n");
    EXPECT_TRUE(docksHidden());
    form.RestoreTemplateView();
    EXPECT_TRUE(docksShown());
}

TEST_F(TKLVMainFormDockBarsTest, TheQuickSetupToolbarOffersTheTemplatesWhenThereAreAny)
{
    {
        // Without a templates folder the command is hidden and there is no quick-setup toolbar.
        TDockBarsForm &form = Start();
        ASSERT_NE(form.Actions().Find("FAcLoadMeasurementTemplate"), nullptr);
        EXPECT_FALSE(form.Actions().Find("FAcLoadMeasurementTemplate")->isVisible());
        EXPECT_EQ(ToolbarsByTag(*form.InstrumentDock(0)).size(), 3U);
        // The form and then its devices go, so that the passes below each begin with a single
        // scope at index 0.
        FForm.reset();
        FreeDeviceList();
    }
    for (bool show : {true, false}) {
        SCOPED_TRACE(show);
        // A templates folder of the test's own.
        const std::filesystem::path templates = FFolder / "templates";
        std::filesystem::create_directories(templates);
        // The ini in use is closed before the file is written and named anew, so that the next
        // form reads this text and no earlier settings.
        FinalizeAppIni();
        // In the first pass the file says nothing about the quick-setup toolbar, which then shows
        // by default; the second pass switches it off.
        testing::TTemporaryFolder::WriteFile(
            FFolder / "Kelvara.ini",
            "[Paths]\nMeasurementTemplates=" + templates.string() + "\n"
                + (show ? "" : "[Toolbars]\nInstrumentShowQuickSetup=0\n"));
        SetAppIniFileName(Utf8ToWide((FFolder / "Kelvara.ini").string()));
        FreeAppFolders();
        TDockBarsForm &form = Start();
        IInstrument &scope = ScopeAt(0);
        TToolbarDock &dock = *form.InstrumentDock(0);
        TJXAction &command = *form.Actions().Find("FAcLoadMeasurementTemplate");
        ASSERT_TRUE(command.isVisible());
        int runs = 0;
        // Replaces what the command does with a counter, so that triggering it opens nothing.
        command.SetOnExecute([&runs](TJXAction &) { ++runs; });
        form.ClearInstrumentToolbars(&scope);
        form.BuildInstrumentToolbars(&scope, -1);
        const std::vector<QToolBar *> bars = ToolbarsByTag(dock);
        ASSERT_EQ(bars.size(), 4U);
        QToolBar &quick = *bars[0];
        EXPECT_EQ(quick.property("Tag").toInt(), QuickSetupToolbarTag);
        EXPECT_EQ(dock.ToolbarRow(quick), 1);
        // The setting decides visibility only. The toolbar is built in both passes and keeps its
        // place and its item.
        EXPECT_EQ(dock.ToolbarVisible(quick), show);
        ASSERT_EQ(quick.actions().size(), 1);
        EXPECT_EQ(quick.actions()[0]->text(), command.text());
        // The toolbar's item must lead to the same command, and once per trigger. Triggering the
        // action works on a hidden toolbar too.
        quick.actions()[0]->trigger();
        EXPECT_EQ(runs, 1);
        FForm.reset();
        FreeDeviceList();
    }
}

// The toolbar rows of the Tools menu's instrument toolbar schemes: checked (per scheme).
std::vector<bool> ToolbarSchemeChecks(TDockBarsForm &form)
{
    QMenu &menu = *form.MainMenu().Item("tbiInstrumentToolbarSchemes")->SubItems();
    // The checks are brought up to date when the menu is about to show, so the signal is sent by
    // hand instead of opening the menu.
    emit menu.aboutToShow();
    std::vector<bool> checks;
    for (const std::int32_t index : form.Actions().Indices("FAcInstrumentToolbarSchemes")) {
        checks.push_back(form.Actions().Find("FAcInstrumentToolbarSchemes", index)->isChecked());
    }
    return checks;
}

TEST_F(TKLVMainFormDockBarsTest, AToolbarSchemeRebuildsTheInstrumentAndChannelToolbars)
{
    ScopeItemClasses().push_back(ScopeItemClassOf<TFakeLabel>("TItemScopeLabelDataSize"));
    // Classic swaps the order as well as the items, here and for the channels, so a rebuild that
    // kept the old order would not pass.
    RegisterToolbarLayout(u"Instrument", u"Classic", u"TItemScopeLabelDataSize,TItemScopeLabelName");
    RegisterToolbarLayout(u"Channel", u"Classic", u"TItemScopeCouplings,TItemScopeName");
    // With templates offered, so that the quick-setup toolbar is there.
    const std::filesystem::path templates = FFolder / "templates";
    std::filesystem::create_directories(templates);
    FinalizeAppIni();
    testing::TTemporaryFolder::WriteFile(FFolder / "Kelvara.ini",
                                         "[Paths]\nMeasurementTemplates=" + templates.string()
                                             + "\n");
    SetAppIniFileName(Utf8ToWide((FFolder / "Kelvara.ini").string()));
    FreeAppFolders();
    TDockBarsForm &form = Start();
    IInstrument &scope = ScopeAt(0);
    TToolbarDock &dock = *form.InstrumentDock(0);
    // With the templates command and its folder the quick-setup toolbar shows.
    ASSERT_NE(form.Actions().Find("FAcLoadMeasurementTemplate"), nullptr);
    form.ClearInstrumentToolbars(&scope);
    form.BuildInstrumentToolbars(&scope, -1);
    ASSERT_EQ(ToolbarsByTag(dock).size(), 4U);
    QToolBar &quick = *ToolbarsByTag(dock)[0];
    ASSERT_EQ(quick.property("Tag").toInt(), QuickSetupToolbarTag);
    // Remembered because a change of scheme has to leave the quick-setup toolbar's items as they
    // were.
    const std::vector<QString> quickItems = ItemNames(quick);

    ASSERT_EQ(form.Actions().Indices("FAcInstrumentToolbarSchemes"),
              (std::vector<std::int32_t>{0, 1}));
    TJXAction &classic = *form.Actions().Find("FAcInstrumentToolbarSchemes", 1);
    EXPECT_EQ(classic.text(), "Classic");
    EXPECT_TRUE(classic.isEnabled());
    EXPECT_EQ(ToolbarSchemeChecks(form), (std::vector<bool>{true, false}));

    classic.trigger();
    const std::vector<WideString> &traces = GlobalUsageStatistics().Traces();
    EXPECT_TRUE(std::any_of(traces.begin(), traces.end(), [](const WideString &line) {
        // Only the end of the line is compared, so whatever the trace puts before the text does
        // not matter.
        return line.ends_with(u"MainMenu.Tools.InstrumentToolbarScheme(Classic)");
    }));
    // Read from disk right after the trigger: the command must have written its choice to the file
    // already, once for each of the two toolbars.
    const std::string text = testing::TTemporaryFolder::ReadFile(FFolder / "Kelvara.ini");
    EXPECT_NE(text.find("Instrument=Classic"), std::string::npos) << text;
    EXPECT_NE(text.find("Channel=Classic"), std::string::npos) << text;
    const auto expectClassic = [&] {
        // Fetched anew at each call, since pointers taken before a rebuild may no longer be valid.
        const std::vector<QToolBar *> bars = ToolbarsByTag(dock);
        ASSERT_EQ(bars.size(), 4U);
        EXPECT_EQ(ItemNames(*bars[0]), quickItems);
        EXPECT_EQ(ItemNames(*bars[1]),
                  (std::vector<QString>{QStringLiteral("TItemScopeLabelDataSize"),
                                        QStringLiteral("TItemScopeLabelName")}));
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(ItemNames(*bars[static_cast<std::size_t>(c) + 2]),
                      (std::vector<QString>{QStringLiteral("Ch%1_TItemScopeCouplings").arg(c),
                                            QStringLiteral("Ch%1_TItemScopeName").arg(c)}));
        }
    };
    expectClassic();
    EXPECT_EQ(ToolbarSchemeChecks(form), (std::vector<bool>{false, true}));

    // Different schemes on the two toolbars check none.
    {
        TAppIniUse use;
        // Only the channel entry goes back to Default while the instrument entry stays Classic, so
        // neither scheme fits both. The inner block ends the use of the ini before the checks are
        // read again.
        WriteToolbarScheme(use.Ini(), u"Channel", u"Default");
        use.Ini().UpdateFile();
    }
    EXPECT_EQ(ToolbarSchemeChecks(form), (std::vector<bool>{false, false}));

    // Without the instrument's toolbars the command only stores the choice; toolbars built
    // afterwards follow it.
    form.Actions().Find("FAcInstrumentToolbarSchemes", 0)->trigger();
    form.ClearInstrumentToolbars(&scope);
    classic.trigger();
    form.BuildInstrumentToolbars(&scope, -1);
    expectClassic();
}

TEST(InstrumentToolbarsTest, ARightClickActsAsALeftOneOnlyWithAlwaysLeftClick)
{
    for (bool alwaysLeft : {false, true}) {
        SCOPED_TRACE(alwaysLeft);
        TJxSpTBXToolbar bar;
        bar.SetAlwaysLeftClick(alwaysLeft);
        QAction *item = bar.addAction(QStringLiteral("Item"));
        int runs = 0;
        QObject::connect(item, &QAction::triggered, [&runs] { ++runs; });
        // Shown before the button is measured, so that the layout has given it its real size and
        // the centre lies on it.
        bar.show();
        QWidget &button = *bar.widgetForAction(item);
        const QPoint centre = button.rect().center();
        SendMouseButton(button, QEvent::MouseButtonPress, Qt::RightButton, centre);
        SendMouseButton(button, QEvent::MouseButtonRelease, Qt::RightButton, centre);
        // A tool button does not react to the right button by itself, so the one run can come only
        // from AlwaysLeftClick.
        EXPECT_EQ(runs, alwaysLeft ? 1 : 0);
    }
}

TEST(InstrumentToolbarsTest, APressTheHandlerTakesNeverReachesTheButton)
{
    for (bool take : {false, true}) {
        SCOPED_TRACE(take);
        TDragToolBar bar;
        QAction *item = bar.addAction(QStringLiteral("Item"));
        int runs = 0;
        QObject::connect(item, &QAction::triggered, [&runs] { ++runs; });
        // Lies outside the toolbar, so a handler that was never called cannot pass for one that
        // heard the click.
        QPoint heard(-1, -1);
        bar.OnMouseDownEx = [&](TDragToolBar &, Qt::MouseButton, Qt::KeyboardModifiers,
                                QPoint local, bool &handled) {
            heard = local;
            handled = take;
        };
        bar.show();
        QWidget &button = *bar.widgetForAction(item);
        const QPoint centre = button.rect().center();
        SendMouseButton(button, QEvent::MouseButtonPress, Qt::LeftButton, centre);
        SendMouseButton(button, QEvent::MouseButtonRelease, Qt::LeftButton, centre);
        // The press is sent to the button, but the handler gets the point in the toolbar's
        // coordinates.
        EXPECT_EQ(heard, button.mapTo(&bar, centre));
        // Handled set to true stops the press before the button sees it, so the release that
        // follows triggers nothing. With false the click runs as usual.
        EXPECT_EQ(runs, take ? 0 : 1);
    }
}

TEST(InstrumentToolbarsTest, AnActionsToolbarItemShowsTheActionAndRunsIt)
{
    QAction action(QStringLiteral("Run"));
    action.setObjectName(QStringLiteral("Ch1_Run"));
    int runs = 0;
    QObject::connect(&action, &QAction::triggered, [&runs] { ++runs; });
    QToolBar bar;
    // The item belongs to the toolbar and refers to the action. The action is declared first and
    // so outlives both.
    auto *item = new TActionToolbarItem(action, &bar);
    EXPECT_EQ(item->objectName(), QStringLiteral("Ch1_Run"));
    bar.addAction(item);
    bar.show();
    auto *button = qobject_cast<QToolButton *>(bar.widgetForAction(item));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Run"));
    button->click();
    EXPECT_EQ(runs, 1);
    // Changed after the item was made, to show that the item follows the action's state and does
    // not just copy it once.
    action.setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(TKLVMainFormDockBarsTest, TheLayoutPagesReachTheirToolbarsOfEveryDock)
{
    TDockBarsForm &form = Start();
    TToolbarDock *dock = form.InstrumentDock(0);
    ASSERT_NE(dock, nullptr);
    // A quick-setup toolbar with its one item.
    auto *quick = new QToolBar;
    // Made by hand, because without a templates folder the form builds no quick-setup toolbar. The
    // Tag is what marks it as one and makes it sort first.
    quick->setProperty("Tag", QuickSetupToolbarTag);
    auto *quickItem = new QAction(quick);
    quickItem->setObjectName(QStringLiteral("QuickSetup"));
    quick->addAction(quickItem);
    dock->AddToolbar(*quick, 1, 0);
    dock->SetToolbarVisible(*quick, true);

    TToolbarFrameChannel channelPage;
    // Names the coupling alone, so each channel toolbar has to give up its name item.
    channelPage.SetCurrentSelection(u"ScopeCoupling");
    form.ApplyChannelToolbarLayout(channelPage);
    const std::vector<QToolBar *> bars = ToolbarsByTag(*dock);
    ASSERT_EQ(bars.size(), 4U);
    EXPECT_EQ(bars[0], quick);
    EXPECT_EQ(ItemNames(*quick), (std::vector<QString>{QStringLiteral("QuickSetup")}));
    EXPECT_FALSE(quick->isHidden());
    EXPECT_EQ(ItemNames(*bars[1]), (std::vector<QString>{QStringLiteral("TItemScopeLabelName")}));
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(ItemNames(*bars[static_cast<std::size_t>(c) + 2]),
                  (std::vector<QString>{QStringLiteral("Ch%1_ScopeCoupling").arg(c)}));
    }
    TToolbarItemStore &holder = *form.InstrumentUserItems(0);
    // An item dropped from a layout is not deleted; the holder still has it, so that a later
    // layout can place it again.
    EXPECT_NE(holder.FindItem(QStringLiteral("Ch1_TItemScopeName")), nullptr);

    // An empty instrument layout hides the instrument toolbar; its item goes back.
    TToolbarFrameInstrument instrumentPage;
    instrumentPage.SetCurrentSelection(u"");
    form.ApplyInstrumentToolbarLayout(instrumentPage);
    // The pointers taken before this second layout still serve: applying a page refills the
    // existing toolbars and does not replace them.
    EXPECT_TRUE(bars[1]->actions().isEmpty());
    EXPECT_TRUE(bars[1]->isHidden());
    EXPECT_NE(holder.FindItem(QStringLiteral("TItemScopeLabelName")), nullptr);
    // The instrument page must leave the channel toolbars as the channel page set them.
    EXPECT_EQ(ItemNames(*bars[2]), (std::vector<QString>{QStringLiteral("Ch0_ScopeCoupling")}));
}

TEST_F(TKLVMainFormDockBarsTest, TheSizePageGivesTheDocksPicturesTextAndTheQuickSetupToolbar)
{
    TDockBarsForm &form = Start();
    TToolbarDock *dock = form.InstrumentDock(0);
    ASSERT_NE(dock, nullptr);
    auto *quick = new QToolBar;
    quick->setProperty("Tag", QuickSetupToolbarTag);
    dock->AddToolbar(*quick, 1, 0);
    dock->SetToolbarVisible(*quick, true);

    TToolbarSizeInstrumentFrame page;
    page.Load(nullptr);
    page.cbIconSize->setEditText(QStringLiteral("32"));
    page.seTextSize->setValue(150);
    page.chkShowQuickSetup->setChecked(false);
    // The controls are edited after Load and applied to the settings first; only then is the page
    // handed to the form.
    page.Apply();
    form.ApplyInstrumentToolbarSize(page);
    for (QToolBar *bar : ToolbarsByTag(*dock)) {
        if (bar == quick) {
            EXPECT_FALSE(dock->ToolbarVisible(*bar));
            continue;
        }
        EXPECT_EQ(bar->iconSize(), QSize(32, 32));
        // 150 % gives 12 points where 110 % gave 9 in the first test. Both fit a base of 8 points:
        // 8 x 1.5 = 12, and 8 x 1.1 = 8.8, rounded to 9.
        EXPECT_EQ(bar->font().pointSize(), 12);
    }
    EXPECT_EQ(InstrumentToolbarImageLists().Width(), 32);
    // The channel name items' connector pictures are of the group.
    const auto *pictures = dynamic_cast<const TEMFImageListChannels *>(
        dock->findChild<QObject *>(QStringLiteral("ChannelPictures"), Qt::FindDirectChildrenOnly));
    ASSERT_NE(pictures, nullptr);
    EXPECT_EQ(pictures->Count(), 2);
    EXPECT_EQ(pictures->Width(), 32);
    // The image lists are shared beyond this form, so the icon size is set back to 16 for the
    // tests that follow.
    SetInstrumentToolbarIconSize(16);
}

} // namespace
} // namespace kelvara
