#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kelvara {

// The text identifiers that describe each registered data-protection kind, for showing
// the protection of loaded data. Main thread only.
class TKeyCipherInfo
{
public:
    // Registers a kind's text identifiers; nothing when the kind is registered already.
    void Add(std::uint32_t dwDataProtectionKind, std::span<const std::uint32_t> dwarJXIDs);
    // The identifiers of every registered kind in the mask, from bit 0 upwards, then once
    // UnknownProtectionKindID when the mask holds a kind that is not registered.
    std::vector<std::uint32_t> GetInfoJXIDs(std::uint32_t dwDataProtectionKindMask) const;
    // The OR of all registered kinds.
    std::uint32_t KeyCipherIDsORed() const noexcept { return FKeyCipherIDsORed; }

    static constexpr std::uint32_t UnknownProtectionKindID = 0x001002D0;

private:
    std::uint32_t FKeyCipherIDsORed = 0;
    std::vector<std::uint32_t> FKeyCipherIDs;
    std::vector<std::vector<std::uint32_t>> FKeyCipherJXIDs;
};

// The one registry of the program, made at its first use.
TKeyCipherInfo &KeyCipherInfo();

} // namespace kelvara
