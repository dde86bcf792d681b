#include "common/TJXIDWideStrings.h"

#include <algorithm>

namespace kelvara {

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
    return FStrings[static_cast<std::size_t>(found - FIDs.begin())];
}

} // namespace kelvara
