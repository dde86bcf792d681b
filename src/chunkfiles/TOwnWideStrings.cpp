/*
 * Wraps a vector of texts with position checks, so that a bad position never reaches the vector.
 * Searches are linear from the front and turn the iterator found into a position.
 */
#include "chunkfiles/TOwnWideStrings.h"

#include <algorithm>

namespace kelvara {

WideString TOwnWideStrings::Get(std::int32_t index) const
{
    if (index < 0 || index >= Count()) {
        return {};
    }
    return FWideStringList[static_cast<std::size_t>(index)];
}

std::int32_t TOwnWideStrings::Add(std::u16string_view s)
{
    FWideStringList.emplace_back(s);
    return Count() - 1;
}

void TOwnWideStrings::Delete(std::int32_t index)
{
    if (index >= 0 && index < Count()) {
        // Later texts move up by one, so positions held by callers shift.
        FWideStringList.erase(FWideStringList.begin() + index);
    }
}

std::int32_t TOwnWideStrings::IndexOfIgnoreCase(std::u16string_view s) const
{
    const auto found = std::find_if(FWideStringList.begin(),
                                    FWideStringList.end(),
                                    [s](const WideString &text) { return SameTextAscii(text, s); });
    return found == FWideStringList.end()
               ? -1
               : static_cast<std::int32_t>(found - FWideStringList.begin());
}

std::int32_t TOwnWideStrings::IndexOf(std::u16string_view s) const
{
    const auto found = std::find(FWideStringList.begin(), FWideStringList.end(), s);
    return found == FWideStringList.end()
               ? -1
               : static_cast<std::int32_t>(found - FWideStringList.begin());
}

void TOwnWideStrings::Insert(std::int32_t index, std::u16string_view s)
{
    // Count itself is allowed here, unlike in Get and Delete, because it means appending.
    if (index < 0 || index > Count()) {
        return;
    }
    if (index == Count()) {
        Add(s);
    } else {
        // Replaces without shifting anything. In a list of three, position 1 is overwritten, 3
        // adds a fourth text and 4 does nothing.
        FWideStringList[static_cast<std::size_t>(index)] = s;
    }
}

} // namespace kelvara
