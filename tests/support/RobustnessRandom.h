#pragma once

#include "platform/rtl/Exception.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <random>
#include <vector>

namespace kelvara::test {

// Multiplies the case counts; building with -DKELVARA_FUZZ_SCALE=40 runs a longer search.
#ifndef KELVARA_FUZZ_SCALE
#define KELVARA_FUZZ_SCALE 1
#endif
inline constexpr int kScale = KELVARA_FUZZ_SCALE;

// A seeded generator for the randomised robustness tests: the same seed gives the same
// cases on every machine.
class TRandom
{
public:
    explicit TRandom(std::uint32_t seed)
        : FEngine(seed)
    {}

    std::uint64_t Bits() { return FEngine(); }
    int Below(int n) { return static_cast<int>(FEngine() % static_cast<std::uint64_t>(n)); }
    bool Chance(int percent) { return Below(100) < percent; }

    template <class T>
    const T &Pick(const std::vector<T> &items)
    {
        return items[static_cast<std::size_t>(Below(static_cast<int>(items.size())))];
    }

private:
    std::mt19937_64 FEngine;
};

// Fewer than `limit` pieces drawn at random, joined; an empty piece stands for one NUL
// (a literal cannot hold one alone).
inline WideString RandomPieces(TRandom &random, const std::vector<WideString> &pieces, int limit)
{
    WideString text;
    for (int count = random.Below(limit); count > 0; --count) {
        const WideString &piece = random.Pick(pieces);
        text += piece.empty() ? WideString(1, u'\0') : piece;
    }
    return text;
}

// Runs `action` and answers whether it finished; the run time's exceptions are the only
// ones allowed to leave it.
template <class F>
bool Survives(F &&action)
{
    try {
        action();
        return true;
    } catch (const Exception &) {
        return false;
    }
}

} // namespace kelvara::test
