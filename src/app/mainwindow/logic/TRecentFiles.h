#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvara {

class TMemIniFile;

// The recently used files, newest first, at most MaxCount of them (0 to 20). In the settings
// file they are the section's keys "File1" (newest) to "FileN" beside "Count", the maximum.
class TRecentFiles
{
public:
    static constexpr std::int32_t MaxCountLimit = 20;
    static constexpr std::int32_t DefaultMaxCount = 5;

    std::int32_t MaxCount() const noexcept { return FMaxCount; }
    // Kept within 0 to 20; the oldest files beyond the new maximum go.
    void SetMaxCount(std::int32_t value);
    const std::vector<WideString> &Items() const noexcept { return FItems; }
    // Puts the file at the top, moving it there when it is listed; empty names are ignored.
    void Add(const WideString &fileName);

    // Replaces the list by the section's; empty and repeated names are skipped.
    void Read(const TMemIniFile &ini, std::u16string_view section);
    // Writes "Count" and the files, removing the keys of files no longer listed.
    void Write(TMemIniFile &ini, std::u16string_view section) const;

private:
    void Trim();

    std::int32_t FMaxCount = DefaultMaxCount;
    std::vector<WideString> FItems;
};

} // namespace kelvara
