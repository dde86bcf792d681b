/*
 * Checks menu entries bound to an interface: how they are built, how radio groups exclude one
 * another, and what happens to them when the bound object ends. The first two tests work on loose
 * menu trees. The BoundEntries fixture then builds a sub-menu whose entries carry a hide action,
 * and the tests end the object through HideNotify or a click and count what is left. Entries that
 * have ended leave the count at once, and FreeEnded is called on the top menu afterwards.
 */
#include "ui/instrument/TIMenuItem.h"

#include "SettingMenuFakes.h"
#include "ui/base/TJxMenuView.h"
#include "ui/instrument/TMethods.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using test::TFakeBound;

TEST(TIMenuItem, NewEntryTakesItsStateAndAValidUniqueName)
{
    TJxMenuItemEx owner;
    const TComPtr<IInterface> bound(CreateObject<TFakeBound>()->Self());
    int clicks = 0;
    auto item = NewInterfaceMenuItem(
        owner,
        u"Range",
        0x4052,
        true,
        false,
        [&](TJxMenuItemEx &) { ++clicks; },
        7,
        "Range",
        bound.Get());
    EXPECT_EQ(item->Caption(), u"Range");
    EXPECT_EQ(item->ShortCut, 0x4052);
    EXPECT_TRUE(item->Checked());
    EXPECT_FALSE(item->Enabled());
    EXPECT_EQ(item->HelpContext, 7);
    EXPECT_EQ(item->Name(), "Range");
    EXPECT_EQ(item->IFace(), bound.Get());
    // The owner passed in is not made the parent; the entry stays loose until the caller adds it.
    EXPECT_EQ(item->Parent(), nullptr);
    item->Click();
    EXPECT_EQ(clicks, 1);
    // Adding the entry puts the name "Range" into the owner, which the "range" case below needs in
    // order to clash.
    owner.Add(std::move(item));

    struct TCase
    {
        const char *Name;
        const char *Expected;
    };
    // A name that cannot be used gives an empty name, not an error. "range" differs from the
    // existing "Range" in case alone and so counts as taken; "2Range" starts with a digit and
    // "Sample Frequency" holds a blank.
    for (const TCase c : {TCase{"Coupling_2", "Coupling_2"},
                          TCase{"range", ""},
                          TCase{"2Range", ""},
                          TCase{"Sample Frequency", ""},
                          TCase{"", ""}}) {
        EXPECT_EQ(
            NewInterfaceMenuItem(owner, u"", 0, false, true, nullptr, 0, c.Name, nullptr)->Name(),
            c.Expected)
            << c.Name;
    }
}

TEST(TIMenuItem, CheckingUnchecksOnlyItsOwnGroup)
{
    TJxMenuItemEx parent;
    const auto add = [&](std::int32_t group) -> TJxMenuItemEx & {
        auto item = std::make_unique<TIMenuItem>();
        item->SetRadioItem(true);
        item->SetGroupIndex(group);
        return parent.Add(std::move(item));
    };
    TJxMenuItemEx &a1 = add(4);
    TJxMenuItemEx &a2 = add(4);
    TJxMenuItemEx &b1 = add(5);
    a1.SetChecked(true);
    b1.SetChecked(true);
    // a2 shares group 4 with a1 and takes the mark from it, while b1 in group 5 keeps its own.
    a2.SetChecked(true);
    EXPECT_FALSE(a1.Checked());
    EXPECT_TRUE(a2.Checked());
    EXPECT_TRUE(b1.Checked());

    // The shown menu keeps the families apart too.
    QMenu menu;
    auto *view = new TJxMenuView(&menu, parent);
    a1.SetChecked(true);
    EXPECT_TRUE(view->ActionOf(a1)->isChecked());
    EXPECT_FALSE(view->ActionOf(a2)->isChecked());
    EXPECT_TRUE(view->ActionOf(b1)->isChecked());
    // The menu is declared after parent and is destroyed first, so the observer is cleared while
    // the view still exists.
    parent.SetObserver(nullptr);
}

// A menu with a sub-menu of bound entries, as a setting menu is built.
class BoundEntries : public ::testing::Test
{
protected:
    // The initialisers depend on the order in which the members are declared: Hold is taken from
    // Bound, and Parent refers to an entry inside Top.
    BoundEntries()
        : Bound(CreateObject<TFakeBound>())
        , Hold(Bound->Self())
        , Parent(Top.Add(std::make_unique<TJxMenuItemEx>()))
    {
        // A second top entry gives the tests a neighbour that must survive when Parent is emptied.
        Top.Add(std::make_unique<TJxMenuItemEx>());
    }
    // Without an object of its own the entry is bound to the fixture's. The returned reference is
    // good only until the entry is removed, which a hide action may do.
    TIMenuItem &AddEntry(THideAction action, IInterface *bound = nullptr)
    {
        auto item = NewInterfaceMenuItem(
            Parent, u"", 0, false, true, nullptr, 0, "", bound ? bound : Hold.Get());
        item->SetHideAction(action);
        return static_cast<TIMenuItem &>(Parent.Add(std::move(item)));
    }

    TFakeBound *Bound;
    // Keeps the fake alive for the raw pointer Bound.
    TComPtr<IInterface> Hold;
    TJxMenuItemEx Top;
    TJxMenuItemEx &Parent;
};

TEST_F(BoundEntries, ClearParentEmptiesTheParentWhenTheObjectEnds)
{
    // An entry of another object and a separator stand beside the clearing entry, to show that
    // hiClearParent removes these too and not just the entries of the object that ended.
    const TComPtr<IInterface> other(CreateObject<TFakeBound>()->Self());
    AddEntry(THideAction::hiNone, other.Get());
    AddEntry(THideAction::hiNone);
    Parent.AddSeparator();
    AddEntry(THideAction::hiClearParent);
    // The menu is shown when the object ends.
    QMenu menu;
    auto *view = new TJxMenuView(&menu, Top);
    Bound->HideNotify();
    EXPECT_EQ(Parent.Count(), 0);
    EXPECT_EQ(view->ActionOf(Parent)->menu(), nullptr);
    EXPECT_EQ(Top.Count(), 2);
    Top.FreeEnded();
    // A second end finds nothing left to act on.
    Bound->HideNotify();
    EXPECT_EQ(Parent.Count(), 0);
    Top.SetObserver(nullptr);
}

TEST_F(BoundEntries, FreeLeavesTheOtherEntries)
{
    AddEntry(THideAction::hiNone);
    TIMenuItem &closing = AddEntry(THideAction::hiFree);
    closing.OnClick = [](TJxMenuItemEx &sender) { TMethods::CloseInstrument(sender); };
    // The entry ends inside its own click, which ends the object it is bound to.
    closing.Click();
    // The closed entry is already out of the count before FreeEnded runs, and the count must stay
    // the same after it.
    EXPECT_EQ(Parent.Count(), 1);
    Top.FreeEnded();
    EXPECT_EQ(Parent.Count(), 1);
}

TEST_F(BoundEntries, NoneAndRebindingFollowTheCurrentObject)
{
    TIMenuItem &entry = AddEntry(THideAction::hiFree);
    // The action set last counts: the entry was made with hiFree, yet it now outlives the end of
    // its object.
    entry.SetHideAction(THideAction::hiNone);
    Bound->HideNotify();
    EXPECT_EQ(Parent.Count(), 1);

    auto *next = CreateObject<TFakeBound>();
    const TComPtr<IInterface> nextHold(next->Self());
    entry.SetHideAction(THideAction::hiFree);
    // Rebinding drops the tie to the old object. Its end then leaves the entry in place, and the
    // end of the new object removes it.
    entry.SetIFace(nextHold.Get());
    Bound->HideNotify();
    EXPECT_EQ(Parent.Count(), 1);
    next->HideNotify();
    EXPECT_EQ(Parent.Count(), 0);
}

} // namespace
} // namespace kelvara
