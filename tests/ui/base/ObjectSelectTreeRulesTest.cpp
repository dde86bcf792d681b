/*
 * Tests how ticked tree nodes become groups of instruments and when such a selection may be
 * accepted. Each case goes through SelectedGroups first, and its result through
 * CombiSelectionAcceptable.
 */
#include "ui/base/ObjectSelectTreeRules.h"

#include "foundation/TOwnInterfacedObject.h"

#include <gtest/gtest.h>
#include <iterator>

namespace kelvara {
namespace {

// Makes a new object for each call, so the instruments differ by identity.
TComPtr<IInterface> NewItem()
{
    return TComPtr<IInterface>(CreateObject<TOwnInterfacedObject>()->Self());
}

TEST(ObjectSelectTreeRulesTest, SelectionIsAcceptedWhileEveryGroupKeepsTwoInstruments)
{
    const TComPtr<IInterface> items[] = {NewItem(), NewItem(), NewItem(), NewItem()};
    // Builds a group node over two neighbouring items: first = 2 takes items 2 and 3, so groups
    // starting at 0 and 2 share none.
    const auto group = [&](bool checked, bool a, bool b, int first) {
        TSelectTreeNode node;
        node.Checked = checked;
        node.Children.push_back({items[first], a, {}});
        node.Children.push_back({items[first + 1], b, {}});
        return node;
    };
    struct Case
    {
        std::vector<TSelectTreeNode> Roots;
        std::size_t Groups;
        bool Acceptable;
    };
    // A group with one ticked instrument still counts, which is why the second row has 2 groups
    // yet is refused. With no group left the selection is refused too.
    const Case cases[] = {
        {{group(true, true, true, 0), group(true, true, true, 2)}, 2, true},
        {{group(true, true, false, 0), group(true, true, true, 2)}, 2, false},
        {{group(true, true, true, 0), group(true, false, true, 2)}, 2, false},
        // A group with nothing ticked, or itself unticked, is left out.
        {{group(true, false, false, 0), group(true, true, true, 2)}, 1, true},
        {{group(false, true, true, 0), group(true, true, true, 2)}, 1, true},
        {{group(false, true, true, 0), group(false, true, true, 2)}, 0, false},
        // One group shown directly: its instruments are the roots.
        {{{items[0], true, {}}, {items[1], true, {}}}, 1, true},
        {{{items[0], true, {}}, {items[1], false, {}}}, 1, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::vector<TInterfaceGroup> groups = SelectedGroups(cases[i].Roots);
        EXPECT_EQ(groups.size(), cases[i].Groups) << i;
        EXPECT_EQ(CombiSelectionAcceptable(groups), cases[i].Acceptable) << i;
    }
}

} // namespace
} // namespace kelvara
