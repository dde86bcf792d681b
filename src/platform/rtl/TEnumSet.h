/*
 * Keeps a small set of enumerators in one integer, so that membership, union, intersection and
 * difference are plain bit operations usable in constant expressions. The operators and All go
 * through FromBits, which masks the result to Count bits, while Include and Exclude change the
 * word directly by the bit that Bit gives.
 */
#pragma once

#include <cstdint>
#include <initializer_list>

namespace kelvara {

// A set of the first `Count` values of enumeration E, held as the bits of TBits (at most 64
// of them): bit n is the enumerator of ordinal n.
template <class E, unsigned Count, class TBits = std::uint64_t>
class TEnumSet
{
    // Bits and Mask work in 64 bits, so a wider TBits would lose its upper part there.
    static_assert(sizeof(TBits) <= sizeof(std::uint64_t) && Count > 0
                  && Count <= 8 * sizeof(TBits));

public:
    constexpr TEnumSet() noexcept = default;
    constexpr TEnumSet(std::initializer_list<E> values) noexcept
    {
        for (E value : values) {
            Include(value);
        }
    }

    static constexpr std::uint64_t Mask() noexcept
    {
        // Shifting a 64-bit one by 64 is undefined, so the full set has its own case; Count 3
        // gives 8 - 1 = 7, bits 0 to 2.
        return Count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << Count) - 1;
    }
    // Bits beyond Count are dropped.
    static constexpr TEnumSet FromBits(std::uint64_t bits) noexcept
    {
        TEnumSet set;
        set.FBits = static_cast<TBits>(bits & Mask());
        return set;
    }
    static constexpr TEnumSet All() noexcept { return FromBits(Mask()); }

    constexpr std::uint64_t Bits() const noexcept { return FBits; }
    constexpr bool Contains(E value) const noexcept { return (FBits & Bit(value)) != 0; }
    constexpr bool Empty() const noexcept { return FBits == 0; }
    constexpr TEnumSet &Include(E value) noexcept
    {
        FBits = static_cast<TBits>(FBits | Bit(value));
        return *this;
    }
    constexpr TEnumSet &Exclude(E value) noexcept
    {
        FBits = static_cast<TBits>(FBits & ~Bit(value));
        return *this;
    }

    friend constexpr TEnumSet operator|(TEnumSet a, TEnumSet b) noexcept
    {
        return FromBits(a.FBits | b.FBits);
    }
    friend constexpr TEnumSet operator&(TEnumSet a, TEnumSet b) noexcept
    {
        return FromBits(a.FBits & b.FBits);
    }
    friend constexpr TEnumSet operator-(TEnumSet a, TEnumSet b) noexcept
    {
        return FromBits(a.FBits & ~b.FBits);
    }
    friend constexpr bool operator==(TEnumSet, TEnumSet) noexcept = default;

private:
    static constexpr std::uint64_t Bit(E value) noexcept
    {
        // The ordinal must lie below Count: no mask is applied here, and a shift by 64 or more is
        // undefined.
        return std::uint64_t{1} << static_cast<unsigned>(value);
    }

    TBits FBits = 0;
};

} // namespace kelvara
