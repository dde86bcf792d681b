/*
 * Keeps two hash maps in step so that a pair can be looked up from either side; the forward map
 * decides whether a pair is accepted at all.
 */
#include "common/TWideStringDictionary.h"

namespace kelvara {

namespace {

// On a miss `value` is left as the caller had it.
bool Lookup(const std::unordered_map<WideString, WideString> &map,
            std::u16string_view key,
            WideString &value)
{
    const auto it = map.find(WideString(key));
    if (it == map.end()) {
        return false;
    }
    value = it->second;
    return true;
}

} // namespace

void TWideStringDictionary::Add(std::u16string_view wsKey, std::u16string_view wsValue)
{
    // The return keeps a refused pair out of the reverse map: after ("a", "x"), adding ("a", "y")
    // leaves "y" without a key.
    if (!FForward.try_emplace(WideString(wsKey), wsValue).second) {
        return;
    }
    FReverse.try_emplace(WideString(wsValue), wsKey);
}

bool TWideStringDictionary::TryGetValue(std::u16string_view wsKey, WideString &wsValue) const
{
    return Lookup(FForward, wsKey, wsValue);
}

bool TWideStringDictionary::TryGetKey(std::u16string_view wsValue, WideString &wsKey) const
{
    return Lookup(FReverse, wsValue, wsKey);
}

void TWideStringDictionary::Clear() noexcept
{
    FForward.clear();
    FReverse.clear();
}

} // namespace kelvara
