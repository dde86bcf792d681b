#pragma once

#include "platform/com/TComPtr.h"

#include <vector>

namespace kelvara {

// The selection of a tree of objects with boxes, without a window. Main thread.

using TInterfaceGroup = std::vector<TComPtr<IInterface>>;

// One node of the selection tree: a named object (Object set) or a list (Children). Checked
// is the exact "checked" state of its box.
struct TSelectTreeNode
{
    TComPtr<IInterface> Object;
    bool Checked = false;
    std::vector<TSelectTreeNode> Children;
};

// The selection of the tree as groups of objects: checked object nodes at the top form one
// group; each checked list node with at least one checked object forms a group of those.
// Unchecked nodes and their children give nothing; groups without objects are left out.
std::vector<TInterfaceGroup> SelectedGroups(const std::vector<TSelectTreeNode> &roots);

// Whether the selection can be combined: at least one group, and every group keeps at least
// two objects.
bool CombiSelectionAcceptable(const std::vector<TInterfaceGroup> &groups);

} // namespace kelvara
