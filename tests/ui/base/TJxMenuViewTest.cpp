/*
 * Shows a tree of menu items in a QMenu through a view and checks that the two stay in step, even
 * when other code interferes. Changes to the model reach the menu through the view, which observes
 * the model. Other code may clear the menu, delete entries or sub-menus, or delete the view
 * itself, and later changes to the model must not touch what is gone. Part of the cleaning up goes
 * through Qt's deferred deletion, so tests send those events before they count what is left.
 */
#include "ui/base/TJxMenuView.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace kelvara {
namespace {

// The item is set up completely before Add, which takes ownership; the returned reference lasts as
// long as the parent keeps the item. Radio entries all get group 1, so those in one menu exclude
// each other, and plain entries get group 0.
TJxMenuItemEx &AddViewEntry(TJxMenuItemEx &parent, const WideString &caption, bool radio = false)
{
    auto item = std::make_unique<TJxMenuItemEx>();
    item->SetCaption(caption);
    item->SetRadioItem(radio);
    item->SetGroupIndex(radio ? 1 : 0);
    return parent.Add(std::move(item));
}

// The texts of a menu's entries, separators left out.
QStringList ShownTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions()) {
        if (!action->isSeparator()) {
            texts << action->text();
        }
    }
    return texts;
}

// Every change an entry can have: "!" added to its caption, checked, disabled.
void ChangeEveryEntry(TJxMenuItemEx &parent)
{
    // Walks the tree depth first; an entry without children has a count of zero and ends the
    // recursion. Since "!" is appended, a caption also tells how many rounds it went through: one
    // round turns "a" into "a!".
    for (std::int32_t i = 0; i < parent.Count(); ++i) {
        TJxMenuItemEx &item = parent.Items(i);
        item.SetCaption(item.Caption() + u"!");
        item.SetChecked(true);
        // Switched off and on again, so the view sees both changes and the entry ends up enabled.
        item.SetEnabled(false);
        item.SetEnabled(true);
        ChangeEveryEntry(item);
    }
}

// Whether every sub-menu below `menu` is shown by an entry of its parent menu: none is left
// behind hidden.
bool NoSubMenuLeftBehind(const QMenu &menu)
{
    // findChildren searches all levels, so a sub-menu of a sub-menu is checked against its own
    // parent and not against the top menu.
    for (const QMenu *sub : menu.findChildren<QMenu *>()) {
        const auto *parent = qobject_cast<const QMenu *>(sub->parent());
        // A menu that is still a child but no longer listed among its parent's actions is a
        // leftover: invisible to the user, yet alive until the parent dies.
        if (parent == nullptr || !parent->actions().contains(sub->menuAction())) {
            return false;
        }
    }
    return true;
}

// A model of a plain entry, two radio entries and a sub-menu of two, shown in a menu.
struct TShownModel
{
    TShownModel()
    {
        A = &AddViewEntry(Model, u"a");
        AddViewEntry(Model, u"r1", /*radio=*/true);
        AddViewEntry(Model, u"r2", /*radio=*/true);
        Sub = &AddViewEntry(Model, u"sub");
        S1 = &AddViewEntry(*Sub, u"s1");
        AddViewEntry(*Sub, u"s2");
        // Created last, so the first filling already sees the whole model. The QPointer turns null
        // when anything deletes the view, which several tests rely on.
        View = new TJxMenuView(&Menu, Model);
    }
    // Runs before the members are destroyed, so pending deletions are handled while the menu and
    // the model still exist.
    ~TShownModel() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // The sub-menu shown now; nil when there is none.
    QMenu *SubMenu() const
    {
        // Two things can be gone: the view itself, or the action for the sub-menu entry. Both give
        // null, so callers have to check or compare the result.
        QAction *action = View ? View->ActionOf(*Sub) : nullptr;
        return action ? action->menu() : nullptr;
    }

    // Declared before Menu and therefore destroyed after it, so the menu never outlives the items
    // it shows.
    TJxMenuItemEx Model;
    TJxMenuItemEx *A = nullptr;
    TJxMenuItemEx *Sub = nullptr;
    TJxMenuItemEx *S1 = nullptr;
    QMenu Menu;
    QPointer<TJxMenuView> View;
};

TEST(TJxMenuViewTest, EntriesOtherCodeDeletesAreNeverTouchedAndTheViewNoticesIt)
{
    struct TCase
    {
        const char *Name;
        std::function<void(QMenu &menu, QMenu &sub)> Delete;
        // The three flags are checked straight after the deletion. The two text lists describe the
        // menus later, when the model has been changed and has grown by s3 and b.
        bool TopCleared;
        bool TopEntryGone;
        bool SubEntryGone;
        QStringList Top;
        QStringList Sub;
    };
    // TopCleared decides whether b appears. Where the top menu lost something it is not filled
    // again, so b stays out and the remaining entries just change their captions. Clearing the
    // sub-menu alone leaves the top menu intact, so b is added, and s3 brings all of the
    // sub-menu's entries back. Deleting the sub-menu takes its entry out of the top menu too,
    // which counts as a loss there.
    const TCase cases[] = {
        {"QMenu::clear of the menu",
         [](QMenu &menu, QMenu &) { menu.clear(); },
         true,
         true,
         true,
         {},
         {}},
        {"QMenu::clear of the sub-menu",
         [](QMenu &, QMenu &sub) { sub.clear(); },
         false,
         false,
         true,
         {"a!", "r1!", "r2!", "sub!", "b"},
         {"s1!", "s2!", "s3"}},
        {"an entry deleted",
         [](QMenu &menu, QMenu &) { delete menu.actions().front(); },
         true,
         true,
         false,
         {"r1!", "r2!", "sub!"},
         {"s1!", "s2!", "s3"}},
        {"the sub-menu deleted",
         [](QMenu &, QMenu &sub) { delete &sub; },
         true,
         false,
         true,
         {"a!", "r1!", "r2!"},
         {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TShownModel shown;
        // Guards the dereference in the next line.
        ASSERT_NE(shown.SubMenu(), nullptr);
        c.Delete(shown.Menu, *shown.SubMenu());
        EXPECT_EQ(shown.View->Cleared(), c.TopCleared);
        EXPECT_EQ(shown.View->ActionOf(*shown.A) == nullptr, c.TopEntryGone);
        EXPECT_EQ(shown.View->ActionOf(*shown.S1) == nullptr, c.SubEntryGone);

        // The entries change and get entries: what is gone stays untouched.
        ChangeEveryEntry(shown.Model);
        AddViewEntry(*shown.Sub, u"s3");
        AddViewEntry(shown.Model, u"b");
        // Closing has to work as well when the entries or the whole sub-menu no longer exist.
        shown.Model.RequestClose();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_EQ(ShownTexts(shown.Menu), c.Top) << "a menu another emptied is not filled again";
        // Asked for again because a refill may have put another menu in place of the first one.
        QMenu *sub = shown.SubMenu();
        // A missing sub-menu counts as an empty list, which is what the first and last case
        // expect.
        EXPECT_EQ(sub ? ShownTexts(*sub) : QStringList(), c.Sub);
        EXPECT_TRUE(NoSubMenuLeftBehind(shown.Menu));
        EXPECT_NE(shown.Model.Observer(), nullptr) << "the view still follows its model";
    }
}

TEST(TJxMenuViewTest, DeletingTheViewTakesItsEntriesAndSubMenusAlong)
{
    TShownModel shown;
    // Put in front of the view's entries, so the view has to find its own by identity; removing by
    // position would hit this one.
    shown.Menu.insertAction(shown.Menu.actions().front(),
                            new QAction(QStringLiteral("mine"), &shown.Menu));
    ASSERT_EQ(ShownTexts(shown.Menu), (QStringList{"mine", "a", "r1", "r2", "sub"}));
    delete shown.View.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ShownTexts(shown.Menu), QStringList{"mine"});
    EXPECT_TRUE(shown.Menu.findChildren<QMenu *>().isEmpty());
    EXPECT_TRUE(shown.Menu.findChildren<QActionGroup *>().isEmpty());
    // The view has to sign off from its model when it ends, or the changes below would call into a
    // deleted observer.
    EXPECT_EQ(shown.Model.Observer(), nullptr);
    ChangeEveryEntry(shown.Model);
    AddViewEntry(shown.Model, u"b");
    EXPECT_EQ(ShownTexts(shown.Menu), QStringList{"mine"});
}

TEST(TJxMenuViewTest, ClearingAMenuWithItsViewsLeavesNothingBehind)
{
    TShownModel shown;
    // Neither this sub-menu nor the plain action belongs to the view. Here, unlike when the view
    // is deleted, they have to go as well.
    QMenu *other = shown.Menu.addMenu(QStringLiteral("other"));
    other->addAction(QStringLiteral("o1"));
    shown.Menu.addAction(QStringLiteral("plain"));
    ClearMenuAndViews(shown.Menu);
    // The view is gone as soon as the call returns; the sub-menus are checked after the deferred
    // deletions.
    EXPECT_EQ(shown.View, nullptr);
    EXPECT_EQ(shown.Model.Observer(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.Menu.actions().isEmpty());
    EXPECT_TRUE(shown.Menu.findChildren<QMenu *>().isEmpty());
    ChangeEveryEntry(shown.Model);
    AddViewEntry(shown.Model, u"b");
    EXPECT_TRUE(shown.Menu.actions().isEmpty());
}

TEST(TJxMenuViewTest, TheViewFollowsItsModelWhereNothingWasTakenAway)
{
    TShownModel shown;
    ChangeEveryEntry(shown.Model);
    // Added after the round of changes, so s3 carries no "!".
    AddViewEntry(*shown.Sub, u"s3");
    EXPECT_EQ(ShownTexts(shown.Menu), (QStringList{"a!", "r1!", "r2!", "sub!"}));
    EXPECT_EQ(ShownTexts(*shown.SubMenu()), (QStringList{"s1!", "s2!", "s3"}));
    // A view's own refill is not someone else's emptying.
    AddViewEntry(shown.Model, u"b");
    // Adding b made the view remove and rebuild its own entries; it must not take that for a
    // clearing by other code.
    EXPECT_FALSE(shown.View->Cleared());
    EXPECT_EQ(ShownTexts(shown.Menu), (QStringList{"a!", "r1!", "r2!", "sub!", "b"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(NoSubMenuLeftBehind(shown.Menu));
}

// A click handler may delete the view or empty its menu from inside the trigger; nothing of
// the view is touched afterwards (the sanitizer build reports any access).
TEST(TJxMenuViewTest, AClickHandlerMayDeleteTheViewOrEmptyItsMenu)
{
    struct TCase
    {
        const char *Name;
        std::function<void(TShownModel &shown)> Handler;
        bool ViewLives;
    };
    const TCase cases[] = {
        {"the view deleted", [](TShownModel &shown) { delete shown.View.data(); }, false},
        {"the menu cleared with its views",
         [](TShownModel &shown) { ClearMenuAndViews(shown.Menu); },
         false},
        {"the menu cleared", [](TShownModel &shown) { shown.Menu.clear(); }, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TShownModel shown;
        bool clicked = false;
        // Runs inside action->trigger(), so the view and the clicked action may be destroyed while
        // their code is still on the stack.
        shown.A->OnClick = [&](TJxMenuItemEx &) {
            clicked = true;
            c.Handler(shown);
        };
        // Fetched before the trigger and not used after it, since the handler may have deleted it.
        QAction *action = shown.View->ActionOf(*shown.A);
        ASSERT_NE(action, nullptr);
        action->trigger();
        // Sending all posted events leaves deferred deletions queued when no event loop runs, so
        // those are asked for by type in the next call.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(clicked);
        // Clearing the menu alone costs the view its entries but not its life; the other two
        // handlers delete it.
        EXPECT_EQ(shown.View != nullptr, c.ViewLives);
        EXPECT_TRUE(shown.Menu.actions().isEmpty());
    }
}

// The view makes and frees its own radio groups only: a group other code keeps in the menu
// outlives the view's refills and the view's end.
TEST(TJxMenuViewTest, TheViewFreesOnlyItsOwnActionGroups)
{
    TShownModel shown;
    // A child of the same menu, so a view that freed every group it found there would delete this
    // one too.
    auto *theirs = new QActionGroup(&shown.Menu);
    const QPointer<QActionGroup> kept(theirs);
    auto *mine = new QAction(QStringLiteral("mine"), theirs);
    mine->setCheckable(true);
    theirs->addAction(mine);
    shown.Menu.addAction(mine);
    // Handles pending deletions first, so a group already given up is not counted, then counts the
    // groups other than the foreign one.
    const auto ownGroups = [&shown, &kept] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qsizetype count = 0;
        for (QActionGroup *group : shown.Menu.findChildren<QActionGroup *>()) {
            count += group != kept.data() ? 1 : 0;
        }
        return count;
    };
    ASSERT_EQ(ownGroups(), 1) << "one group for the two radio entries";
    // A new entry makes the view fill the menu again, and the group for r1 and r2 is then a new
    // one. The count would be 2 if the old group stayed.
    AddViewEntry(shown.Model, u"b");
    EXPECT_EQ(ownGroups(), 1) << "the refill keeps no group of the last filling";
    EXPECT_FALSE(kept.isNull()) << "a refill deleted a group of other code";
    delete shown.View.data();
    EXPECT_EQ(ownGroups(), 0);
    ASSERT_FALSE(kept.isNull()) << "the view's end deleted a group of other code";
    // The foreign group has to keep its member too, not merely survive empty.
    EXPECT_EQ(kept->actions(), QList<QAction *>{mine});
}

} // namespace
} // namespace kelvara
