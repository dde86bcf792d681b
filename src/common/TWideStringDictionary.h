#pragma once

#include "platform/rtl/WideString.h"

#include <string_view>
#include <unordered_map>

namespace kelvara {

// A two-way dictionary of texts: key to value and value back to key. Adding never fails:
// a key already present adds nothing, and a value already present keeps its first key for
// the reverse lookup while the new key still gets its forward entry. Not thread-safe.
class TWideStringDictionary
{
public:
    void Add(std::u16string_view wsKey, std::u16string_view wsValue);
    bool TryGetValue(std::u16string_view wsKey, WideString &wsValue) const;
    bool TryGetKey(std::u16string_view wsValue, WideString &wsKey) const;
    std::size_t Count() const noexcept { return FForward.size(); }
    void Clear() noexcept;

private:
    std::unordered_map<WideString, WideString> FForward;
    std::unordered_map<WideString, WideString> FReverse;
};

} // namespace kelvara
