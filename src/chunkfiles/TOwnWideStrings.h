#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// A list of texts by position; positions outside 0..Count-1 read as the empty text and
// change nothing. Owned by one collection; main thread only.
class TOwnWideStrings
{
public:
    // The text at `index`; the empty text outside 0..Count-1.
    WideString Get(std::int32_t index) const;
    // As Insert.
    void Put(std::int32_t index, std::u16string_view s) { Insert(index, s); }
    // Appends; answers the new position.
    std::int32_t Add(std::u16string_view s);
    // Removes the text at `index`; nothing outside 0..Count-1.
    void Delete(std::int32_t index);
    // First position whose text equals `s` with the letters A-Z compared without case
    // (other letters, such as accented ones, must match exactly); -1 when none.
    std::int32_t IndexOfIgnoreCase(std::u16string_view s) const;
    // First position of exactly `s`; -1 when none.
    std::int32_t IndexOf(std::u16string_view s) const;
    std::int32_t Count() const noexcept
    {
        return static_cast<std::int32_t>(FWideStringList.size());
    }
    void Clear() noexcept { FWideStringList.clear(); }
    // Below Count overwrites the text at `index`; at Count appends; otherwise nothing.
    void Insert(std::int32_t index, std::u16string_view s);

private:
    std::vector<WideString> FWideStringList;
};

} // namespace kelvara
