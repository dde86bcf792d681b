#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class IIDItems;

// Texts by 32-bit text identifier, in insertion order. Neither sorted nor free of
// duplicates: when an identifier occurs more than once, lookups find the first entry, so
// the order in which sources are appended decides which wording wins. Filled once at
// start-up and only read afterwards (main thread).
class TJXIDWideStrings
{
public:
    // Empty, or filled with the pairs of `aItems` in their order (asked position by
    // position); a failing call of the collection raises EOleSysError, a value that does
    // not convert the Variant conversion error.
    explicit TJXIDWideStrings(IIDItems *aItems = nullptr);

    // Appends the pair; an identifier already present is not checked for.
    void AddItem(std::uint32_t dwID, std::u16string_view aString);
    // The text of the first entry with this identifier (linear search); an empty text when
    // the identifier is absent.
    WideString GetItem(std::uint32_t dwID) const;
    std::size_t Count() const noexcept { return FIDs.size(); }

private:
    std::vector<std::uint32_t> FIDs;
    std::vector<WideString> FStrings; // parallel to FIDs
};

} // namespace kelvara
