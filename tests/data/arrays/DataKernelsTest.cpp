/*
 * Checks the typed kernels that search a sample series for alternating peaks and valleys and that
 * spread samples over a grid of cells by index or section records. Turns come back as indices
 * counted from a first index the caller gives, and are compared with tables worked out by hand.
 * Placing is tested in two stages: Place is compared with written-out cells, then serves as the
 * reference for PlaceGrid, which has to reach the same cells from storage full of garbage. Random
 * walks with a fixed seed extend that comparison to thousands of cells.
 */
#include "data/arrays/DataKernels.h"

#include "data/arrays/JXRecords.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kelvara {
namespace {

// The element type of a table of position records.
template <class P, std::size_t N>
constexpr TJXVarType TypeOf(const P (&)[N])
{
    // The kernels learn the record type of the positions from a run-time tag, so taking it from
    // the array's own element type keeps tag and data in step.
    return JXVarTypeOf<P>;
}

struct Turns
{
    // Indices as the kernel answers them, with the first index already added: a peak at sample 1
    // with first 100 is held as 101.
    std::vector<std::int32_t> Peaks, Valleys;
};

// Searches the same samples twice, for peaks and then for valleys, and checks in both runs that
// the kernel stays within the room it was given.
Turns FindInt16(const std::vector<std::int16_t> &x, std::int32_t first, std::uint16_t hysteresis)
{
    const auto count = static_cast<std::int32_t>(x.size());
    Turns turns;
    for (bool valleys : {false, true}) {
        // Turns of one kind need a sample of the other kind between them, so count / 2 bounds
        // them; the extra cell is a guard. For 0, 5, 3, 8, 2 that is 5 / 2 + 1 = 3 cells, peaks 1
        // and 3 fill two, and the third must still hold -999.
        std::vector<std::int32_t> indices(count / 2 + 1, -999);
        std::int32_t found = TDataKernels<std::int16_t>::FindExtremes(
            x.data(), count, first, indices.data(), vtInt32, valleys, hysteresis);
        EXPECT_LE(found, count / 2);
        EXPECT_EQ(indices[found], -999); // nothing written past the count answered
        (valleys ? turns.Valleys : turns.Peaks).assign(indices.begin(), indices.begin() + found);
    }
    return turns;
}

// The table fixes the rules for turns. The first sample can be one (5, 3, 4 has its peak at 0),
// but the last is not reported. A plateau answers its last index, 3 in 1, 3, 3, 3, 1. A steady
// rise, a single sample and an empty series have no turns.
TEST(DataKernelsTest, FindsAlternatingTurns)
{
    using V = std::vector<std::int32_t>;
    struct Case
    {
        std::vector<std::int16_t> X;
        std::int32_t First;
        // Unsigned, since the widest int16 difference, 32767 - (-32768) = 65535, does not fit in
        // int16. A turn has to exceed the hysteresis: that drop counts at 65534 but not at 65535.
        std::uint16_t Hysteresis;
        V Peaks, Valleys;
    } cases[] = {
        {{0, 5, 3, 8, 2}, 0, 0, {1, 3}, {2}},
        {{0, 5, 3, 8, 2}, 100, 0, {101, 103}, {102}},
        {{5, 3, 4}, 0, 0, {0}, {1}},
        {{1, 2, 3}, 0, 0, {}, {}},
        {{1, 3, 3, 3, 1}, 0, 0, {3}, {}},
        {{0, 1, 0, 5, 4, 6, 3}, 0, 2, {3}, {}},
        {{0, 1, 0, 5, 4, 6, 3}, 0, 0, {1, 3, 5}, {2, 4}},
        {{32767, 32767, -32768}, 0, 65535, {}, {}},
        {{32767, 32767, -32768}, 0, 65534, {1}, {}},
        {{7}, 0, 0, {}, {}},
        {{}, 0, 0, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "case of " << c.X.size() << " first " << c.First
                                        << " hysteresis " << c.Hysteresis);
        Turns turns = FindInt16(c.X, c.First, c.Hysteresis);
        EXPECT_EQ(turns.Peaks, c.Peaks);
        EXPECT_EQ(turns.Valleys, c.Valleys);
    }
}

// Differences have to be taken in a type wider than the samples, or unsigned, or the hysteresis
// test goes wrong near the ends of the range.
TEST(DataKernelsTest, HysteresisUsesTrueDifferencesPerKind)
{
    std::int32_t indices[4];
    const std::int8_t small[] = {0, 5, -3};
    // The rise of 5 and the fall of 8 both stay below the hysteresis of 10, so there is no peak.
    // In the next series 50 and 30 both exceed it.
    EXPECT_EQ(TDataKernels<std::int8_t>::FindExtremes(small, 3, 0, indices, vtInt32, false, 10), 0);
    const std::int8_t wide[] = {0, 50, 20};
    ASSERT_EQ(TDataKernels<std::int8_t>::FindExtremes(wide, 3, 0, indices, vtInt32, false, 10), 1);
    EXPECT_EQ(indices[0], 1);
    // A wrapped difference would read 127 - (-128) as -1.
    const std::int8_t extreme[] = {127, 127, -128};
    EXPECT_EQ(TDataKernels<std::int8_t>::FindExtremes(extreme, 3, 0, indices, vtInt32, false, 200),
              1);

    // The rise from INT64_MIN to INT64_MAX is 2^64 - 1, more than a signed 64-bit difference can
    // hold. The first index 2^40 also proves that vtInt64 results are not cut to 32 bits.
    const std::int64_t big[] = {INT64_MIN, INT64_MAX, 0};
    std::int64_t indices64[2];
    ASSERT_EQ(TDataKernels<std::int64_t>::FindExtremes(
                  big, 3, 1ll << 40, indices64, vtInt64, false, INT64_MAX),
              1);
    EXPECT_EQ(indices64[0], (1ll << 40) + 1);
    EXPECT_EQ(TDataKernels<std::int64_t>::FindExtremes(big, 3, 0, indices64, vtInt64, false, -5),
              1); // off when <= 0

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double withNaN[] = {0, 2, nan, 1, 3, 0};
    // NaN ends no phase: the rise runs on through it and the fall after it, up to the peak 3.
    ASSERT_EQ(TDataKernels<double>::FindExtremes(withNaN, 6, 0, indices, vtInt32, false, 0.0), 1);
    EXPECT_EQ(indices[0], 4);
    const float floats[] = {0.0f, 1.0f, 0.5f, 3.0f, 1.0f};
    // The bump at index 1 falls by just 0.5, less than the hysteresis of 0.75, and is not
    // reported. The one at index 3 rises by 2.5 and falls by 2.
    ASSERT_EQ(TDataKernels<float>::FindExtremes(floats, 5, 0, indices, vtInt32, false, 0.75f), 1);
    EXPECT_EQ(indices[0], 3);
}

constexpr char F = 'F';

TEST(DataKernelsTest, PlacesByIndex)
{
    const char src[] = {'a', 'b', 'c'};
    const std::int8_t *s = reinterpret_cast<const std::int8_t *>(src);
    auto text = [](const std::vector<std::int8_t> &cells) {
        return std::string(cells.begin(), cells.end());
    };
    const TIndex32 positions[] = {{2}, {5}, {6}};
    std::vector<std::int8_t> dst(8, 0);
    // With hold a sample is repeated up to the next position: a fills cells 2 to 4, b cell 5, c
    // cells 6 and 7. Cells before the first position get the fill value. The next call, without
    // hold, gives the cells between positions the fill value too.
    TDataKernels<std::int8_t>::Place(s, positions, TypeOf(positions), 3, dst.data(), 0, 8, true, F);
    EXPECT_EQ(text(dst), "FFaaabcc");
    TDataKernels<std::int8_t>::Place(
        s, positions, TypeOf(positions), 3, dst.data(), 0, 8, false, F);
    EXPECT_EQ(text(dst), "FFaFFbcF");

    const TIndex64 shifted[] = {{102}, {105}, {106}};
    // The first index 100 is subtracted, so 102 lands in cell 2 and the result equals that of the
    // unshifted positions.
    TDataKernels<std::int8_t>::Place(s, shifted, TypeOf(shifted), 3, dst.data(), 100, 8, true, F);
    EXPECT_EQ(text(dst), "FFaaabcc");

    std::vector<std::int8_t> five(5, 0);
    const TIndexFloat64 fractional[] = {{1.5}, {3.25}};
    // Here double positions go to the cell below them: 1.5 to cell 1 and 3.25 to cell 3.
    TDataKernels<std::int8_t>::Place(
        s, fractional, TypeOf(fractional), 2, five.data(), 0, 5, true, F);
    EXPECT_EQ(text(five), "Faabb");
    const TIndexFloat32 rounded[] = {{0.5f}, {2.5f}, {3.5f}};
    // Here float positions go to the nearest cell, and halves to the even one: 0.5 to 0, 2.5 to 2,
    // 3.5 to 4.
    TDataKernels<std::int8_t>::Place(s, rounded, TypeOf(rounded), 3, five.data(), 0, 5, false, F);
    EXPECT_EQ(text(five), "aFbFc");

    // Positions off the grid are not written.
    const TIndex32 outside[] = {{-4}, {3}, {9}};
    TDataKernels<std::int8_t>::Place(s, outside, TypeOf(outside), 3, five.data(), 0, 5, false, F);
    EXPECT_EQ(text(five), "FFFbF");
    const TIndexFloat64 bad[] = {{std::numeric_limits<double>::quiet_NaN()}, {1e300}};
    // Neither NaN nor 1e300 has a 64-bit integer value, so converting them unchecked would be
    // undefined. They count as off the grid and the cells get the fill value.
    TDataKernels<std::int8_t>::Place(s, bad, TypeOf(bad), 2, five.data(), 0, 5, false, F);
    EXPECT_EQ(text(five), "FFFFF");
}

// PlaceGrid into storage of n cells that holds garbage, as new storage may.
template <class T>
std::vector<T> PlacedIntoFresh(const T *src,
                               const void *positions,
                               TJXVarType positionType,
                               std::int32_t count,
                               std::int64_t first,
                               std::int32_t n,
                               bool hold,
                               T fill)
{
    // The vector starts zeroed, which would hide a cell that PlaceGrid forgets; the garbage
    // written next makes such a cell differ from the reference.
    std::vector<T> cells(static_cast<std::size_t>(n));
    std::memset(cells.data(), 0x5A, cells.size() * sizeof(T));
    TDataKernels<T>::PlaceGrid(
        src, positions, positionType, count, cells.data(), first, n, hold, fill);
    return cells;
}

// A grid made by placing into new storage holds what placing into a zeroed grid leaves, also
// when the positions do not ascend, lie off the grid or are NaN (cells the positions skip are
// written later).
TEST(DataKernelsTest, PlacedGridEqualsPlacingIntoAZeroedGrid)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::int16_t src[] = {1, 2, 3, 4, 5};
    struct Case
    {
        const char *Name;
        std::vector<TIndexFloat64> Positions;
    };
    // With first index 1 the ten cells stand for 1 to 10, so the 11 in the unsorted case lies one
    // past the end.
    const Case cases[] = {
        {"ascending", {{2}, {3}, {7}, {8}, {9}}},
        {"descending", {{9}, {7}, {4}, {3}, {1}}},
        {"unsorted with NaN", {{6}, {nan}, {2.5}, {11}, {4.5}}},
        {"off the grid", {{-30}, {-20}, {40}, {1e300}, {-1e300}}},
        {"fractional, sharing cells", {{0.5}, {1.2}, {1.8}, {2.1}, {9.9}}},
    };
    for (const Case &c : cases) {
        for (std::int32_t count : {0, 1, 5}) {
            for (bool hold : {false, true}) {
                SCOPED_TRACE(std::string(c.Name) + ", " + std::to_string(count)
                             + (hold ? " with hold" : ""));
                std::vector<std::int16_t> zeroed(10, 0);
                TDataKernels<std::int16_t>::Place(
                    src, c.Positions.data(), vtIndexFloat64, count, zeroed.data(), 1, 10, hold, -1);
                EXPECT_EQ(PlacedIntoFresh<std::int16_t>(
                              src, c.Positions.data(), vtIndexFloat64, count, 1, 10, hold, -1),
                          zeroed);
            }
        }
    }
    // Section bounds are inclusive and clipped to the grid: {8, 12} takes 8 to 10, {-2, 3} takes 1
    // to 3, {5, 5} a single cell. The sections do not ascend, so cells skipped at first are
    // written later.
    const TSection64 sections[] = {{8, 12}, {-2, 3}, {5, 5}};
    std::vector<std::int16_t> zeroed(10, 0);
    TDataKernels<std::int16_t>::Place(
        src, sections, vtSection64, 3, zeroed.data(), 1, 10, false, -1);
    EXPECT_EQ(PlacedIntoFresh<std::int16_t>(src, sections, vtSection64, 3, 1, 10, false, -1),
              zeroed);
    // The storage has to be cleared even then: the answer is zeros, neither the garbage nor the
    // fill value -1.
    EXPECT_EQ(PlacedIntoFresh<std::int16_t>(src, sections, vtInt32, 3, 1, 4, false, -1),
              (std::vector<std::int16_t>{0, 0, 0, 0}))
        << "positions of an unknown type place nothing";
}

// Placing samples k + 1 at `positions` into new storage of n cells equals placing them into
// a zeroed grid.
template <class T>
void ExpectPlacedGridMatches(const std::vector<TIndex64> &positions, std::int32_t n, bool hold)
{
    const auto count = static_cast<std::int32_t>(positions.size());
    std::vector<T> src(positions.size());
    for (std::size_t k = 0; k < src.size(); ++k) {
        // Counting from 1 keeps the samples apart from a cleared cell (0) and from the fill value
        // (-1), so a lost sample shows.
        src[k] = static_cast<T>(k + 1);
    }
    std::vector<T> zeroed(static_cast<std::size_t>(n), T(0));
    TDataKernels<T>::Place(
        src.data(), positions.data(), vtIndex64, count, zeroed.data(), 3, n, hold, T(-1));
    EXPECT_EQ(PlacedIntoFresh<T>(src.data(), positions.data(), vtIndex64, count, 3, n, hold, T(-1)),
              zeroed);
}

// The same over many zeroing steps of the new storage, with runs as short and as long as its
// wide stores, ascending (some repeated), with jumps back and gaps, and anywhere, for cells
// of two widths.
TEST(DataKernelsTest, PlacedGridOfManyCellsEqualsPlacingIntoAZeroedGrid)
{
    constexpr std::int32_t n = 5000;
    // A fixed seed repeats the same walks on each run, so a failure can be reproduced.
    std::mt19937 random(11);
    auto step = [&](std::uint32_t below) { return std::int64_t(random() % below); };
    // Each function gives the next position from the last one. Some walks leave the grid on
    // purpose: steps of 0 to 39 average 19.5, which takes 900 positions far beyond the 5000 cells,
    // and the last walk draws from -20 to n + 19.
    const std::pair<const char *, std::function<std::int64_t(std::int64_t)>> walks[] = {
        {"short runs", [&](std::int64_t at) { return at + step(5); }},
        {"runs about a wide store", [&](std::int64_t at) { return at + step(40); }},
        {"jumps back", [&](std::int64_t at) { return at + (step(6) == 0 ? -step(40) : step(12)); }},
        {"gaps", [&](std::int64_t at) { return at + (step(6) == 0 ? 30 + step(60) : step(3)); }},
        {"anywhere", [&](std::int64_t) { return step(n + 40) - 20; }},
    };
    for (const auto &[name, next] : walks) {
        std::vector<TIndex64> positions(900);
        std::int64_t at = 0;
        for (TIndex64 &position : positions) {
            position.nIndex = at = next(at);
        }
        for (bool hold : {false, true}) {
            SCOPED_TRACE(std::string(name) + (hold ? " with hold" : ""));
            ExpectPlacedGridMatches<std::int16_t>(positions, n, hold);
            ExpectPlacedGridMatches<double>(positions, n, hold);
        }
    }
}

TEST(DataKernelsTest, PlacesBySection)
{
    const double src[] = {1.0, 2.0, 3.0};
    std::vector<double> dst(6, -1);
    const TSection32 sections[] = {{-3, 1}, {3, 10}};
    // {-3, 1} is clipped to cells 0 and 1, {3, 10} to cells 3 to 5, and cell 2, which no section
    // covers, gets the fill value.
    TDataKernels<double>::Place(src, sections, TypeOf(sections), 2, dst.data(), 0, 6, false, 0.5);
    EXPECT_EQ(dst, (std::vector<double>{1, 1, 0.5, 2, 2, 2}));

    const TSectionFloat32 fractional[] = {{0.5f, 1.2f}, {1.9f, 2.1f}, {40.0f, 50.0f}};
    // Hold applies to index records only.
    TDataKernels<double>::Place(
        src, fractional, TypeOf(fractional), 3, dst.data(), 0, 6, true, 0.5);
    // Fractional bounds widen outwards: 1.9 to 2.1 takes cells 1 to 3. A later section overwrites
    // an earlier one, so the first keeps just cell 0. The third lies off the grid.
    EXPECT_EQ(dst, (std::vector<double>{1, 2, 2, 2, 0.5, 0.5}));

    // INT64_MIN minus the first index 998 does not fit in 64 bits, so the bounds cannot simply be
    // shifted before they are clipped. The second section starts at cell 1000 - 998 = 2 and fills
    // the rest.
    const TSection64 shifted[] = {{INT64_MIN, INT64_MIN + 10}, {1000, INT64_MAX}};
    TDataKernels<double>::Place(src, shifted, TypeOf(shifted), 2, dst.data(), 998, 6, false, 0.5);
    EXPECT_EQ(dst, (std::vector<double>{0.5, 0.5, 2, 2, 2, 2}));
}

} // namespace
} // namespace kelvara
