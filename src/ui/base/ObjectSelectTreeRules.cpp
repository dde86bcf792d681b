/*
 * Turns the ticked nodes of a selection tree into groups of objects and judges whether these can
 * be combined. It looks at the roots and their direct children, no deeper.
 */
#include "ui/base/ObjectSelectTreeRules.h"

#include <algorithm>

namespace kelvara {

namespace {

void AppendSelected(const TSelectTreeNode &node, TInterfaceGroup &group)
{
    if (node.Checked && node.Object) {
        group.push_back(node.Object);
    }
}

} // namespace

std::vector<TInterfaceGroup> SelectedGroups(const std::vector<TSelectTreeNode> &roots)
{
    std::vector<TInterfaceGroup> groups;
    TInterfaceGroup objects;
    for (const TSelectTreeNode &root : roots) {
        if (!root.Checked) {
            continue;
        }
        if (root.Object) {
            objects.push_back(root.Object);
            continue;
        }
        TInterfaceGroup group;
        for (const TSelectTreeNode &child : root.Children) {
            AppendSelected(child, group);
        }
        if (!group.empty()) {
            groups.push_back(std::move(group));
        }
    }
    if (!objects.empty()) {
        // In front even when the lists came first: list A, object x, object y gives {x, y}, then
        // A's group.
        groups.insert(groups.begin(), std::move(objects));
    }
    return groups;
}

bool CombiSelectionAcceptable(const std::vector<TInterfaceGroup> &groups)
{
    // all_of is true for no groups at all, so emptiness needs its own test.
    return !groups.empty() && std::ranges::all_of(groups, [](const TInterfaceGroup &group) {
        return group.size() >= 2;
    });
}

} // namespace kelvara
