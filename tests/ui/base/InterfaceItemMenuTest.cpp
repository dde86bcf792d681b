/*
 * Checks the menus made from interface items, first as a model of TJxMenuItemEx entries and then
 * as a QMenu that TJxMenuView keeps in step with that model. A test registers properties or
 * actions of the fixture's Target, fills a menu from the list, clicks entries and looks at the
 * target, the captions and the trace lines. Changes also run the other way: a new value or an
 * ended item must reach entries that already exist. Items have to be registered before the fill,
 * as the tests read the menu straight after it.
 */
#include "ItemFixtures.h"
#include "foundation/IJxProperty.h"
#include "foundation/TJxInterfaceItemList.h"
#include "ui/base/TEditForm.h"
#include "ui/base/TJxInterfaceItemMenuItem.h"
#include "ui/base/TJxMenuView.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QMenu>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using test::TMode;
using test::TModes;

// The entries of a menu written out: "-" for a separator, the caption with "|" for U+0008,
// then " c" when checked, " *" for the default entry and " [n]" for n entries below.
std::vector<std::string> Describe(const TJxMenuItemEx &menu)
{
    std::vector<std::string> entries;
    for (std::int32_t i = 0; i < menu.Count(); ++i) {
        const TJxMenuItemEx &item = menu.Items(i);
        if (item.IsSeparator()) {
            entries.push_back("-");
            continue;
        }
        // U+0008 parts the caption from the value; it is replaced by a visible character to keep
        // the expected texts readable.
        std::string text = WideToUtf8(item.Caption());
        std::replace(text.begin(), text.end(), '\b', '|');
        text += item.Checked() ? " c" : "";
        text += item.Default() ? " *" : "";
        text += item.Count() > 0 ? " [" + std::to_string(item.Count()) + "]" : "";
        entries.push_back(text);
    }
    return entries;
}

class InterfaceItemMenuTest : public test::TItemsTest
{
protected:
    // The menu of the whole list.
    void Fill(const WideString &prefix = WideString())
    {
        FillMenuFromInterfaceItems(List, Menu, 0, prefix);
    }
    // The entry whose caption begins with `start`.
    TJxMenuItemEx &Entry(std::string_view start)
    {
        for (std::int32_t i = 0; i < Menu.Count(); ++i) {
            if (WideToUtf8(Menu.Items(i).Caption()).starts_with(start)) {
                return Menu.Items(i);
            }
        }
        // Throwing makes a missing entry fail the test at once, as there is no entry to return a
        // reference to.
        throw std::runtime_error("no entry " + std::string(start));
    }

    TJxMenuItemEx Menu;
};

TEST_F(InterfaceItemMenuTest, EntriesByDescendingCategoryWithSeparators)
{
    // Registered out of order on purpose, so the expected order can come from the categories
    // alone. 10000 and 9999 stay together, as do 5500 and 5499, with one line between the pairs;
    // the default mark falls on 10000 and not on 9999.
    Action("Force", 5499);
    Property("Flag", 9999);
    Property("Count", 10000);
    Action("Delete", 5500);
    Fill();
    EXPECT_EQ(Describe(Menu),
              (std::vector<std::string>{
                  "Count item...|(0) *", "Flag item", "-", "Delete item", "Force item"}));
}

TEST_F(InterfaceItemMenuTest, SeparatorRule)
{
    struct TCase
    {
        TUICategory First;
        TUICategory Second;
        bool Separated;
    };
    // Categories form bands of 1000 that end on the round number: 5001 above 5000 crosses a border
    // and gets a line, 5000 above 4001 lies within one band and gets none. Below an entry of
    // category -1 no line is expected, not even before 3000.
    const TCase cases[] = {
        {5001, 5000, true}, {5000, 4001, false}, {-1, 3000, false}, {-1, -2, false}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.First) + " then " + std::to_string(c.Second));
        TJxMenuItemEx menu;
        TComPtr<TJxInterfaceItemList> list(CreateObject<TJxInterfaceItemList>());
        // Listed by ascending category; the menu shows the last entry first.
        TJxInterfaceItemListObject *items = CreateObject<TJxInterfaceItemListObject>();
        TComPtr<IInterface> hold(items->Self());
        items->RegisterInterfaceItem(&Target, "Count", u"Second", c.Second);
        items->RegisterInterfaceItem(&Target, "Force", u"First", c.First);
        list->Add(items->InterfaceItemOf("Count"));
        list->Add(items->InterfaceItemOf("Force"));
        FillMenuFromInterfaceItemTree(*list, menu, 0, WideString());
        // Three entries are the two items and the line between them.
        EXPECT_EQ(menu.Count(), c.Separated ? 3 : 2);
        // The entries go before the object that registered their items, so none is still bound to
        // an item when Free runs.
        menu.Clear();
        items->Free();
    }
}

TEST_F(InterfaceItemMenuTest, GroupsBecomeSubMenus)
{
    // 0x100700 is 1050368 in decimal, the first part of the names below; the group finds its
    // caption through this number.
    UITexts.AddItem(0x100700, u"Display");
    List->RegisterInterfaceItem(&Target, "1050368.Flag", u"Flag item", 300);
    List->RegisterInterfaceItem(&Target, "1050368.Axes.Count", u"Count item", 200);
    List->RegisterInterfaceItem(&Target, "1050368.Axes.Mode", u"Mode item", 100);
    List->RegisterInterfaceItem(&Target, "1050368.Empty.Any", u"Any item", -1);

    Fill();
    ASSERT_EQ(Describe(Menu), (std::vector<std::string>{"Display [3]"}));

    TJxMenuItemEx direct;
    // Starting at path position 1 leaves out the Display level, so its three children stand at the
    // top of the menu.
    FillMenuFromInterfaceItems(List, direct, 1, u"Graph.");
    const std::vector<std::string> entries = Describe(direct);
    ASSERT_EQ(entries.size(), 3u) << "one level of a single group skipped";
    EXPECT_EQ(entries[0], "Flag item");
    EXPECT_EQ(entries[1], "Axes [2]") << "captioned from path position 1";
    EXPECT_EQ(entries[2], "Any item...") << "a group of one item is no sub-menu";
    direct.Items(0).Click();
    // Path: the Axes group, then Mode, which is second because its category 100 is below the 200
    // of Count, then the second value of the enumeration, mdXY.
    direct.Items(1).Items(1).Items(1).Click();
    EXPECT_EQ(Target.FMode, TMode::mdXY);
    EXPECT_EQ(Traces(),
              (std::vector<std::string>{"PropertyMenuItem.Click.Graph.1050368.Flag = True",
                                        "1050368.Axes.Mode = 1"}))
        << "entries inside a sub-menu get no trace prefix";
}

TEST_F(InterfaceItemMenuTest, BooleanEntryTogglesAndTraces)
{
    Property("Flag");
    Fill(u"Graph.");
    TJxMenuItemEx &flag = Entry("Flag item");
    flag.Click();
    EXPECT_TRUE(Target.FFlag);
    EXPECT_TRUE(flag.Checked());
    flag.Click();
    EXPECT_FALSE(Target.FFlag);
    EXPECT_EQ(Traces(),
              (std::vector<std::string>{"PropertyMenuItem.Click.Graph.Flag = True",
                                        "PropertyMenuItem.Click.Graph.Flag = False"}));
}

TEST_F(InterfaceItemMenuTest, SetMembersAreClearedAndSetBitwise)
{
    Property("Shown");
    // Entries 0 and 2 stand for these two members, so the middle one starts unchecked.
    Target.FShown = TModes{TMode::mdXT, TMode::mdFFT};
    Fill();
    TJxMenuItemEx &modes = Entry("Shown item");
    ASSERT_EQ(modes.Count(), 3);
    // Gives one character per entry, so a single comparison covers the whole set.
    auto checks = [&] {
        std::string marks;
        for (std::int32_t i = 0; i < modes.Count(); ++i) {
            marks += modes.Items(i).Checked() ? 'x' : '.';
        }
        return marks;
    };
    EXPECT_EQ(checks(), "x.x");
    // A click on a checked member takes out that bit and leaves the other; the next click adds a
    // bit in the same way. The two traces name the bit and not the resulting set.
    modes.Items(2).Click();
    EXPECT_EQ(Target.FShown, TModes{TMode::mdXT});
    modes.Items(1).Click();
    EXPECT_EQ(Target.FShown, (TModes{TMode::mdXT, TMode::mdXY}));
    EXPECT_EQ(checks(), "xx.") << "the change event moves the check marks";
    EXPECT_EQ(Traces(), (std::vector<std::string>{"Shown.ClearBit(2)", "Shown.SetBit(1)"}));
}

TEST_F(InterfaceItemMenuTest, EnumerationEntriesFollowTheValue)
{
    Property("Mode");
    Fill();
    TJxMenuItemEx &mode = Entry("Mode item");
    ASSERT_EQ(mode.Count(), 3);
    EXPECT_TRUE(mode.Items(0).Checked());
    mode.Items(1).Click();
    EXPECT_EQ(Target.FMode, TMode::mdXY);
    EXPECT_FALSE(mode.Items(0).Checked());
    EXPECT_TRUE(mode.Items(1).Checked());
    // Set on the target directly, not through the menu: the check mark has to follow, but no
    // second trace line may appear.
    Target.SetMode(TMode::mdFFT);
    EXPECT_FALSE(mode.Items(1).Checked());
    EXPECT_TRUE(mode.Items(2).Checked());
    EXPECT_EQ(Traces().size(), 1u);
    EXPECT_TRUE(Traces()[0].starts_with("Mode = ")) << Traces()[0];
}

TEST_F(InterfaceItemMenuTest, ValueEntryOpensTheDialogAndCaptionFollows)
{
    Property("Count");
    Target.FCount = 3;
    Fill();
    TJxMenuItemEx &count = Entry("Count item");
    EXPECT_EQ(Describe(Menu), (std::vector<std::string>{"Count item...|(3)"}));
    // Plays the user who types 8 and confirms; the handler's result is what the dialog returns.
    Dialogs.OnEditForm = [](TEditForm &form) {
        form.EditText = u"8";
        return mrOk;
    };
    count.Click();
    EXPECT_EQ(Target.FCount, 8);
    // The entry that was filled earlier shows the new value, without a second fill.
    EXPECT_EQ(Describe(Menu), (std::vector<std::string>{"Count item|(8)"}));
    EXPECT_EQ(Traces(), (std::vector<std::string>{"Count.UserDefined(8)"}));
}

TEST_F(InterfaceItemMenuTest, ActionThatEndsItsItemLeavesTheMenu)
{
    Action("Force", 2);
    Action("Delete", 1);
    Fill(u"Tree.");
    // Running the action ends its own item, so the entry leaves the menu during the click. The
    // other entry must stay usable, which the next click proves.
    Entry("Delete item").Click();
    EXPECT_EQ(Describe(Menu), (std::vector<std::string>{"Force item"}));
    Entry("Force item").Click();
    EXPECT_EQ(Target.Forced, 1);
    EXPECT_EQ(Traces(), (std::vector<std::string>{"Delete", "Force"}))
        << "an action entry takes no trace prefix";
    // Called when no click is running any more, since an entry that ends inside its own click has
    // to outlive that click.
    Menu.FreeEnded();
}

TEST_F(InterfaceItemMenuTest, QtMenuShowsTheModelAndTriggersIt)
{
    Property("Mode", 10000);
    Property("Level", 3000);
    Property("Flag", 2000);
    Target.FLevel = 2;
    Fill();
    QMenu menu;
    new TJxMenuView(&menu, Menu);
    const QList<QAction *> actions = menu.actions();
    // Categories 10000, 3000 and 2000 lie in three bands, which gives two lines: the entries are
    // at 0, 2 and 4, the separators at 1 and 3.
    ASSERT_EQ(actions.size(), 3 + 2);
    EXPECT_EQ(menu.defaultAction(), actions[0]);
    ASSERT_NE(actions[0]->menu(), nullptr);
    const QList<QAction *> modes = actions[0]->menu()->actions();
    ASSERT_EQ(modes.size(), 3);
    ASSERT_NE(modes[0]->actionGroup(), nullptr);
    EXPECT_TRUE(modes[0]->actionGroup()->isExclusive());
    EXPECT_TRUE(actions[1]->isSeparator());
    // The model's U+0008 becomes a tab, after which Qt shows the rest of the text in the shortcut
    // column.
    EXPECT_EQ(actions[2]->text(), QString("Level item...\t(2)"));

    // Triggering the Qt action must go through the model to the property, and the check mark must
    // agree with the new value afterwards.
    modes[2]->trigger();
    EXPECT_EQ(Target.FMode, TMode::mdFFT);
    EXPECT_TRUE(modes[2]->isChecked());
    actions[4]->trigger();
    EXPECT_TRUE(Target.FFlag);
    EXPECT_TRUE(actions[4]->isChecked());

    // The item ends: its entry leaves the menu.
    List->UnRegisterInterfaceItem("Level");
    ASSERT_EQ(menu.actions().size(), 4) << "its separators stay; the menu collapses them";
    for (QAction *action : menu.actions()) {
        EXPECT_FALSE(action->text().startsWith("Level"));
    }
    // Objects given to deleteLater are destroyed by the event loop, which does not run here;
    // sending the events by hand destroys them before the test's locals go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(InterfaceItemMenuTest, QtMenuOutlivesItsModel)
{
    Property("Mode");
    auto model = std::make_unique<TJxMenuItemEx>();
    FillMenuFromInterfaceItems(List, *model, 0, WideString());
    QMenu menu;
    new TJxMenuView(&menu, *model);
    ASSERT_EQ(menu.actions().size(), 1);
    // The model dies first while the Qt menu lives on; the view has to remove its actions, or they
    // would refer to destroyed entries.
    model.reset();
    EXPECT_TRUE(menu.actions().isEmpty());
    Target.SetMode(TMode::mdFFT); // no entry is left to follow it
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(InterfaceItemMenuTest, OpeningASubMenuRunsItsEntrysEventFirstAndNeverItsClick)
{
    Property("Mode");
    Fill();
    TJxMenuItemEx &mode = Entry("Mode item");
    QMenu menu;
    new TJxMenuView(&menu, Menu);
    QMenu *sub = menu.actions().at(0)->menu();
    ASSERT_NE(sub, nullptr);
    int runs = 0;
    // Replaces nothing but the event of the sub-menu's entry. It renames an entry so that the test
    // can see whether a change made while opening is already shown in that same opening.
    mode.OnClick = [&](TJxMenuItemEx &sender) {
        ++runs;
        EXPECT_EQ(&sender, &mode);
        EXPECT_FALSE(sub->isVisible()) << "the entries are not shown yet";
        sender.Items(2).SetCaption(u"Refreshed");
    };
    // Opened twice, because the event has to run at each opening and not just at the first.
    // QMenu::popup emits aboutToShow before the menu becomes visible, which leaves time for the
    // refresh.
    for (int opening = 1; opening <= 2; ++opening) {
        sub->popup(QPoint());
        EXPECT_EQ(runs, opening);
        EXPECT_EQ(sub->actions().at(2)->text(), QString("Refreshed"));
        sub->close();
    }
    EXPECT_EQ(Target.FMode, TMode::mdXT) << "the property entry's own click did not run";
    EXPECT_TRUE(Traces().empty());

    int topRuns = 0;
    Menu.OnClick = [&](TJxMenuItemEx &) { ++topRuns; };
    menu.popup(QPoint());
    EXPECT_EQ(topRuns, 1) << "a top menu runs its model's event before it shows";
    menu.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(InterfaceItemMenuTest, AColumnStartFollowsASeparatorLine)
{
    TJxMenuItemEx model;
    for (const char16_t *caption : {u"a", u"b", u"c"}) {
        auto item = std::make_unique<TJxMenuItemEx>();
        item->SetCaption(caption);
        // Entries b and c start a column, a does not; the view is expected to draw a line before
        // the first two.
        item->SetIsBreak(caption[0] != u'a');
        model.Add(std::move(item));
    }
    QMenu menu;
    new TJxMenuView(&menu, model);
    QStringList shown;
    for (QAction *action : menu.actions()) {
        shown << (action->isSeparator() ? QString("-") : action->text());
    }
    EXPECT_EQ(shown, (QStringList{"a", "-", "b", "-", "c"}))
        << "a column start at the top needs no line";
}

} // namespace
} // namespace kelvara
