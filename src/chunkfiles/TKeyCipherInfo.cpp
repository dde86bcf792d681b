/*
 * Keeps two parallel lists, kinds and their text identifiers, matched by index, plus the OR of the
 * kinds. Add extends all three together, and GetInfoJXIDs walks a mask against them.
 */
#include "chunkfiles/TKeyCipherInfo.h"

#include <algorithm>

namespace kelvara {

void TKeyCipherInfo::Add(std::uint32_t dwDataProtectionKind,
                         std::span<const std::uint32_t> dwarJXIDs)
{
    if (std::find(FKeyCipherIDs.begin(), FKeyCipherIDs.end(), dwDataProtectionKind)
        != FKeyCipherIDs.end()) {
        return;
    }
    FKeyCipherIDs.push_back(dwDataProtectionKind);
    FKeyCipherJXIDs.emplace_back(dwarJXIDs.begin(), dwarJXIDs.end());
    FKeyCipherIDsORed |= dwDataProtectionKind;
}

std::vector<std::uint32_t>
TKeyCipherInfo::GetInfoJXIDs(std::uint32_t dwDataProtectionKindMask) const
{
    std::vector<std::uint32_t> ids;
    for (int bit = 0; bit < 32; ++bit) {
        // Kinds are compared as whole values with one bit at a time, so an entry is found only if
        // its kind is a single bit.
        const std::uint32_t kind = std::uint32_t(1) << bit;
        const auto found = std::find(FKeyCipherIDs.begin(), FKeyCipherIDs.end(), kind);
        if ((dwDataProtectionKindMask & kind) && found != FKeyCipherIDs.end()) {
            const auto &kindIDs = FKeyCipherJXIDs[std::size_t(found - FKeyCipherIDs.begin())];
            ids.insert(ids.end(), kindIDs.begin(), kindIDs.end());
        }
    }
    // With kinds 1 and 4 registered, the OR is 5. Mask 6 yields the identifiers of kind 4, then 6
    // & ~5 = 2 adds the unknown identifier.
    if (dwDataProtectionKindMask & ~FKeyCipherIDsORed) {
        ids.push_back(UnknownProtectionKindID);
    }
    return ids;
}

TKeyCipherInfo &KeyCipherInfo()
{
    static TKeyCipherInfo info;
    return info;
}

} // namespace kelvara
