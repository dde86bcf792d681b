/*
 * Decides what the object tree offers for a click, a popup request or a hover, from the model's
 * nodes and its selection. Group nodes are recognised by comparing node pointers with the model's
 * own, other nodes in the hint by the interfaces their objects support. ClickOpensPopup passes the
 * click through ClickTarget first and applies the group test to what is left.
 */
#include "app/mainwindow/logic/ObjectTreePopup.h"

#include "app/mainwindow/logic/TObjectTreeModel.h"
#include "common/StringRoutines.h"
#include "common/TextTable.h"
#include "generator/model/IFunctionGenerator.h"
#include "signals/IMIMO.h"
#include "signals/ISink.h"
#include "signals/ISource.h"

#include <array>

namespace kelvara {

namespace {

constexpr std::uint32_t AddObjectHintID = 0x10027B;
constexpr std::uint32_t GeneratorHintID = 0x10027F;
constexpr std::uint32_t SourceHintID = 0x10027A;
constexpr std::uint32_t SinkHintID = 0x100279;

bool IsAddGroup(const TObjectTreeModel &model, const TObjectTreeNode *node)
{
    // Nil is ruled out first; otherwise it would equal a group node that the model returns as nil.
    return node != nullptr
           && (node == model.SourceNode() || node == model.MIMONode() || node == model.SinkNode());
}

WideString Lettered(std::uint32_t first, std::uint32_t second)
{
    const std::array<WideString, 2> items{UITexts.GetItem(first), UITexts.GetItem(second)};
    return LetteredList(items);
}

} // namespace

TTreePopupChoice ChooseTreePopup(const TObjectTreeModel &model, const TObjectTreeNode *clicked)
{
    const auto &selection = model.Selection();
    // The clicked node matters only here; from now on the selection alone decides.
    if (clicked == nullptr && selection.empty()) {
        return {TTreePopupKind::tpAddAll, u"Default", -1};
    }
    if (selection.size() == 1) {
        const TObjectTreeNode *node = selection.front();
        if (node == model.InstrumentNode()) {
            return {TTreePopupKind::tpInstruments, u"Instruments"};
        }
        if (node == model.GeneratorNode()) {
            return {TTreePopupKind::tpGenerators, u"Generators"};
        }
        if (node == model.SourceNode()) {
            return {TTreePopupKind::tpAddSources, u"Sources", 1};
        }
        if (node == model.MIMONode()) {
            return {TTreePopupKind::tpAddProcessing, u"IOs", 3};
        }
        if (node == model.SinkNode()) {
            return {TTreePopupKind::tpAddSinks, u"Sinks", 2};
        }
    }
    // Reached with several nodes selected, with one that is none of the groups, and with a clicked
    // node while nothing is selected.
    return {TTreePopupKind::tpObjectMenu, u""};
}

const TObjectTreeNode *ClickTarget(const TObjectTreeModel &model, const TObjectTreeNode *clicked)
{
    const auto &selection = model.Selection();
    return clicked != nullptr && selection.size() == 1 && selection.front() == clicked ? clicked
                                                                                       : nullptr;
}

bool ClickOpensPopup(const TObjectTreeModel &model, const TObjectTreeNode *clicked)
{
    return IsAddGroup(model, ClickTarget(model, clicked));
}

std::optional<WideString> ObjectTreeHint(const TObjectTreeModel &model, const TObjectTreeNode *node)
{
    if (node == nullptr || IsAddGroup(model, node)) {
        return UITexts.GetItem(AddObjectHintID);
    }
    IInterface *object = node->Object.Get();
    if (object == nullptr) {
        // An empty text replaces the hint, unlike the nullopt at the end.
        return WideString();
    }
    // The order of the tests counts: an object that is both source and sink gets the lettered
    // pair, and the plain sink hint is left for those that are sinks only.
    if (Supports<IFunctionGenerator>(object)) {
        return Lettered(GeneratorHintID, SinkHintID);
    }
    if (Supports<ISourceContainer>(object) || Supports<ISource>(object)) {
        return Lettered(SourceHintID, SinkHintID);
    }
    if (Supports<ISink>(object)) {
        return UITexts.GetItem(SinkHintID);
    }
    return std::nullopt;
}

} // namespace kelvara
