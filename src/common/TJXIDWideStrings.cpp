/*
 * Keeps identifiers and texts in two parallel vectors, filled from a collection or one pair at a
 * time and searched from the front.
 */
#include "common/TJXIDWideStrings.h"

#include "common/IItems.h"
#include "common/OleCheck.h"

#include <algorithm>

namespace kelvara {

TJXIDWideStrings::TJXIDWideStrings(IIDItems *aItems)
{
    if (!aItems) {
        return;
    }
    std::int32_t count = 0;
    OleCheck(aItems->Get_Count(count));
    for (std::int32_t i = 0; i < count; ++i) {
        Variant id;
        Variant item;
        OleCheck(aItems->Get_IDs(Variant(i), id));
        OleCheck(aItems->Get_Items(Variant(i), item));
        AddItem(static_cast<std::uint32_t>(id.AsInteger()), VarToStr(item));
    }
}

void TJXIDWideStrings::AddItem(std::uint32_t dwID, std::u16string_view aString)
{
    FIDs.push_back(dwID);
    FStrings.emplace_back(aString);
}

WideString TJXIDWideStrings::GetItem(std::uint32_t dwID) const
{
    const auto found = std::find(FIDs.begin(), FIDs.end(), dwID);
    if (found == FIDs.end()) {
        return {};
    }
    // The match's distance from the start is its position in FStrings too, so with identifiers 7,
    // 9, 7 a lookup of 9 takes FStrings[1].
    return FStrings[static_cast<std::size_t>(found - FIDs.begin())];
}

} // namespace kelvara
