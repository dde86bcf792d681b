/*
 * Builds the fixed entries of the popup menu that a graph's scales share and remembers the scale
 * it was last prepared for. The menu is itself the root item, and each entry is handed to its
 * parent on creation, so the entry fields are plain pointers into that tree. Removing a fixed
 * entry from the tree would leave its field dangling.
 */
#include "display/lines/TScalePopupMenu.h"

#include "common/TextTable.h"
#include "display/lines/TCustomScale.h"

#include <memory>
#include <utility>

namespace kelvara {

namespace {

TScalePopupItem &
AddItem(TJxMenuItemEx &parent, std::string name, const WideString &caption, std::int32_t tag = 0)
{
    auto item = std::make_unique<TScalePopupItem>(std::move(name), tag);
    item->SetCaption(caption);
    // The downcast holds because the item handed over was created as a TScalePopupItem just above.
    return static_cast<TScalePopupItem &>(parent.Add(std::move(item)));
}

} // namespace

TScalePopupItem::TScalePopupItem(std::string name, std::int32_t tag)
    : Tag(tag)
    , FName(std::move(name))
{}

TScalePopupMenu::TScalePopupMenu()
{
    const auto text = [](std::uint32_t id) { return UITexts.GetItem(id); };
    FLineVisible = &AddItem(*this, "LineVisible", text(JXID_LineVisible));
    FLineVisible->SetChecked(true);
    FArrangement = &AddItem(*this, "Arrange", text(JXID_Arrangement));
    const WideString arrangements[] = {u"1:1",
                                       u"1:2 (" + text(JXID_ArrangeFirst) + u")",
                                       u"1:2 (" + text(JXID_ArrangeSecond) + u")",
                                       u"1:4"};
    // The tag is the index into the captions, so 1:1 carries 0 and 1:4 carries 3. These entries
    // have no name, which leaves the tag to tell them apart; the array and the loop bound must
    // change together.
    for (std::int32_t tag = 0; tag < 4; ++tag) {
        AddItem(*FArrangement, {}, arrangements[tag], tag);
    }
    FExtractLine = &AddItem(*this, "ExtractLine", text(JXID_ExtractLine));
    FExtractLine->SetEnabled(false);
    FDeleteLine = &AddItem(*this, "DeleteLine", text(JXID_DeleteLine));
    FDeleteLine->SetEnabled(false);
    FRefLine = &AddItem(*this, "ReferenceLine", text(JXID_ReferenceLine));
    FDelete = &AddItem(*this, "DeleteAxis", text(JXID_DeleteAxis));
    FAxisType = &AddItem(*this, "AxisType", text(JXID_AxisType));
    const std::uint32_t axisTypes[] = {JXID_AxisLinear, JXID_AxisLog};
    for (std::int32_t tag = 0; tag < 2; ++tag) {
        TScalePopupItem &item = AddItem(*FAxisType, {}, text(axisTypes[tag]), tag);
        item.SetRadioItem(true);
        item.GroupIndex = 1;
    }
    FAxisType->Items(0).SetChecked(true);
}

TCustomScale *TScalePopupMenu::LastPopupComponent() const noexcept
{
    return FLastPopupComponent.data();
}

void TScalePopupMenu::SetLastPopupComponent(TCustomScale *value)
{
    FLastPopupComponent = value;
}

} // namespace kelvara
