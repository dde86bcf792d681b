#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvara {

class TObjectTreeModel;
struct TObjectTreeNode;

// What a context popup of the object tree shows.
enum class TTreePopupKind : std::uint8_t {
    tpAddAll,      // the full add-object popup
    tpInstruments, // the instruments' commands in the tree's popup
    tpGenerators,  // the generators' commands in the tree's popup
    tpAddSources,  // the add-object drop-down of one kind
    tpAddProcessing,
    tpAddSinks,
    tpObjectMenu, // the selected objects' menu in the tree's popup
};

struct TTreePopupChoice
{
    TTreePopupKind Kind;
    // The usage trace of the choice; empty for the object menu.
    std::u16string_view Trace;
    // The kind argument of the add-object drop-down (-1 for the full popup); 0 otherwise.
    std::int32_t AddKind = 0;
};

// The choice for a popup with `clicked` under the mouse (nil for the menu key or empty
// space) and the tree's selection: the full add-object popup without either; for exactly
// one selected group node that group's popup; the object menu otherwise.
TTreePopupChoice ChooseTreePopup(const TObjectTreeModel &model, const TObjectTreeNode *clicked);

// The node a left click acts on: `clicked`, the node under the pointer, when the click left it
// the one selected node; nil for a click on empty space, on a node that cannot be selected (a
// greyed channel) or with several nodes selected, which acts on nothing.
const TObjectTreeNode *ClickTarget(const TObjectTreeModel &model, const TObjectTreeNode *clicked);

// A click whose target (ClickTarget) is the sources, processing-block or sinks group runs the
// popup too.
bool ClickOpensPopup(const TObjectTreeModel &model, const TObjectTreeNode *clicked);

// The tree's hint for the node under the mouse (nil for none): nullopt keeps the hint as
// it is.
std::optional<WideString> ObjectTreeHint(const TObjectTreeModel &model,
                                         const TObjectTreeNode *node);

} // namespace kelvara
