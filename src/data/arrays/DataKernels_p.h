#pragma once

// The definitions of TDataKernels, instantiated in one file per family of element types
// (DataKernels*.cpp), so that no one translation unit carries every kind.

#include "data/arrays/ArrayKernels_p.h"
#include "data/arrays/DataKernels.h"
#include "data/arrays/JXElementKind.h"
#include "data/arrays/JXRecords.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <type_traits>
#include <vector>

namespace kelvara {
namespace data_kernels_detail {

using namespace kernels;

// |a - b| without wrapping to the element width.
template <class T>
inline auto AbsDifference(T a, T b) noexcept
{
    if constexpr (IsFloat<T>) {
        return std::fabs(double(a) - double(b));
    } else {
        // Both extended to 64 bits: the true difference always fits in 64 unsigned bits.
        const auto wa = static_cast<std::uint64_t>(a);
        const auto wb = static_cast<std::uint64_t>(b);
        return a > b ? wa - wb : wb - wa;
    }
}

template <class T, class H>
inline bool BeyondHysteresis(T a, T b, H hysteresis) noexcept
{
    if constexpr (IsFloat<T>) {
        return AbsDifference(a, b) > double(hysteresis);
    } else {
        return AbsDifference(a, b) > std::uint64_t(hysteresis);
    }
}

template <class T, class I, class H>
std::int32_t
FindTurns(const T *x, std::int32_t count, I firstIndex, I *indices, bool valleys, H hysteresis)
{
    if (count < 1) {
        return 0;
    }
    const bool banded = hysteresis > H(0);
    std::int32_t found = 0;
    std::int32_t j = 1;
    T reference = x[0];
    auto turn = [&](bool report) {
        if (banded) {
            reference = x[j];
        }
        if (report) {
            indices[found++] = static_cast<I>(std::int64_t(firstIndex) + j - 1);
        }
    };
    for (;;) {
        while (
            j < count
            && !(x[j] < x[j - 1] && (!banded || BeyondHysteresis(x[j], reference, hysteresis)))) {
            ++j;
        }
        if (j >= count) {
            return found;
        }
        turn(!valleys);
        while (
            j < count
            && !(x[j] > x[j - 1] && (!banded || BeyondHysteresis(reference, x[j], hysteresis)))) {
            ++j;
        }
        if (j >= count) {
            return found;
        }
        turn(valleys);
    }
}

constexpr std::int64_t kNoCell = INT64_MIN;

// The cell of a whole fractional position: kNoCell for NaN, clamped far outside every grid
// beyond +-2^62.
inline std::int64_t Cell(double whole) noexcept
{
    constexpr double limit = 4611686018427387904.0; // 2^62
    if (std::isnan(whole)) {
        return kNoCell;
    }
    return static_cast<std::int64_t>(std::clamp(whole, -limit, limit));
}

// position - first, saturated to the 64-bit range.
inline std::int64_t GridOffset(std::int64_t position, std::int64_t first) noexcept
{
    std::int64_t offset;
    if (__builtin_sub_overflow(position, first, &offset)) {
        return position < 0 ? INT64_MIN : INT64_MAX;
    }
    return offset;
}

inline std::int64_t After(std::int64_t offset) noexcept
{
    return offset == INT64_MAX ? offset : offset + 1;
}

// The n cells of a grid in memory the caller provides.
template <class T>
struct TCellsAt
{
    T *Cells;
    std::int32_t N;

    // Writes value into cells [from, to), clipped to [0, N).
    void Fill(std::int64_t from, std::int64_t to, T value) const
    {
        from = std::max<std::int64_t>(from, 0);
        to = std::min<std::int64_t>(to, N);
        if (from < to) {
            std::fill(Cells + from, Cells + to, value);
        }
    }
    void Set(std::int64_t at, T value) const
    {
        if (at >= 0 && at < N) {
            Cells[at] = value;
        }
    }
};

// The n cells of new storage that hold no values yet, written behind a frontier: the cells
// below it hold what was written, those from it on nothing yet. A write that starts past the
// frontier first zeroes the cells it jumps over, and Finish zeroes those past the last write.
// Written in ascending order, every cell goes to memory once (zeroing the whole grid first
// would write it twice). A write that starts at the frontier goes in whole vectors, the last
// one running on over cells past the new frontier: a sample holding a few cells then costs
// one store.
template <class T>
class TFrontierCells
{
public:
    TFrontierCells(T *cells, std::int32_t n)
        : N(n)
        , FCells(cells)
        , FWideEnd(std::int64_t{n} - Lanes + 1)
    {}

    std::int32_t N;

    void Fill(std::int64_t from, std::int64_t to, T value)
    {
        // The frontier is never negative, and a run ending by FWideEnd has room for its last
        // vector.
        if (from == FFrontier && from < to && to <= FWideEnd) {
            // Stored as vectors of T rather than bytes, so that the compiler knows they leave
            // the frontier alone.
            using V [[gnu::vector_size(sizeof(T) * Lanes), gnu::aligned(alignof(T))]] = T;
            const V vector = V{} + value;
            std::int64_t at = from;
            do {
                *reinterpret_cast<V *>(FCells + at) = vector;
                at += Lanes;
            } while (at < to);
            FFrontier = to;
            return;
        }
        from = std::max<std::int64_t>(from, 0);
        to = std::min<std::int64_t>(to, N);
        if (from >= to) {
            return;
        }
        if (from > FFrontier) {
            std::fill(FCells + FFrontier, FCells + from, T(0));
        }
        std::fill(FCells + from, FCells + to, value);
        FFrontier = std::max(FFrontier, to);
    }
    void Set(std::int64_t at, T value) { Fill(at, After(at), value); }
    void Finish() const { std::fill(FCells + FFrontier, FCells + std::max(N, 0), T(0)); }

private:
    static constexpr std::int64_t Lanes = 32 / sizeof(T);

    T *FCells;
    std::int64_t FWideEnd;
    std::int64_t FFrontier = 0;
};

// Begin (the cell where a sample starts holding), end (the cell where the sample before it
// stops holding) and own cell of a position, as grid cells before subtracting first.
template <class P>
struct TPositionOf
{
    static std::int64_t Begin(const P &p) noexcept { return p.nIndex; }
    static std::int64_t End(const P &p) noexcept { return p.nIndex; }
    static std::int64_t Own(const P &p) noexcept { return p.nIndex; }
};

template <class P>
struct TFractionalPositionOf
{
    static std::int64_t Begin(const P &p) noexcept { return Cell(std::floor(double(p.rIndex))); }
    static std::int64_t End(const P &p) noexcept { return Cell(std::ceil(double(p.rIndex))); }
    static std::int64_t Own(const P &p) noexcept { return Cell(std::nearbyint(double(p.rIndex))); }
};

template <class P>
struct TSectionOf
{
    static std::int64_t Begin(const P &s) noexcept { return s.nBegin; }
    static std::int64_t Last(const P &s) noexcept { return s.nEnd; }
};

template <class P>
struct TFractionalSectionOf
{
    static std::int64_t Begin(const P &s) noexcept { return Cell(std::floor(double(s.rBegin))); }
    static std::int64_t Last(const P &s) noexcept { return Cell(std::ceil(double(s.rEnd))); }
};

// With hold every cell is written: a cell before the first sample's begin takes fill, any
// other lies in [begin of the last sample k beginning at or below it, end of sample k + 1)
// or after the last sample's begin. The cells go in and out by value, so that their state
// stays in registers while the loop runs.
template <class Of, class T, class P, class Cells>
Cells PlaceAtPositions(const T *src,
                       const P *positions,
                       std::int32_t count,
                       Cells dst,
                       std::int64_t first,
                       bool hold,
                       T fill)
{
    if (hold && count > 0) {
        std::int64_t begin = GridOffset(Of::Begin(positions[0]), first);
        dst.Fill(0, begin, fill);
        for (std::int32_t k = 0; k + 1 < count; ++k) {
            const std::int64_t next = GridOffset(Of::Begin(positions[k + 1]), first);
            dst.Fill(begin, GridOffset(Of::End(positions[k + 1]), first), src[k]);
            begin = next;
        }
        dst.Fill(begin, dst.N, src[count - 1]);
        return dst;
    }
    dst.Fill(0, dst.N, fill);
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int64_t own = Of::Own(positions[k]);
        if (own != kNoCell) {
            dst.Set(GridOffset(own, first), src[k]);
        }
    }
    return dst;
}

template <class Of, class T, class P, class Cells>
Cells PlaceInSections(
    const T *src, const P *sections, std::int32_t count, Cells dst, std::int64_t first, T fill)
{
    dst.Fill(0, dst.N, fill);
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int64_t begin = Of::Begin(sections[k]);
        const std::int64_t last = Of::Last(sections[k]);
        if (begin != kNoCell && last != kNoCell) {
            dst.Fill(GridOffset(begin, first), After(GridOffset(last, first)), src[k]);
        }
    }
    return dst;
}

// Places into `cells` (TCellsAt or TFrontierCells) at the active kernel level; answers the
// cells as the placement left them.
template <class T, class Cells>
Cells PlaceInto(const T *src,
                const void *positions,
                TJXVarType positionType,
                std::int32_t count,
                Cells cells,
                std::int64_t first,
                bool hold,
                T fill)
{
    VisitElementKind(positionType, [&](auto kind) {
        using K = decltype(kind);
        using P = typename K::Element;
        if constexpr (K::Class == TElementClass::Index) {
            using Of =
                std::conditional_t<K::HasFloatField, TFractionalPositionOf<P>, TPositionOf<P>>;
            cells = AtKernelLevel([&] {
                return PlaceAtPositions<Of>(
                    src, static_cast<const P *>(positions), count, cells, first, hold, fill);
            });
        } else if constexpr (K::Class == TElementClass::Section) {
            using Of = std::conditional_t<K::HasFloatField, TFractionalSectionOf<P>, TSectionOf<P>>;
            cells = AtKernelLevel([&] {
                return PlaceInSections<Of>(
                    src, static_cast<const P *>(positions), count, cells, first, fill);
            });
        }
    });
    return cells;
}

} // namespace data_kernels_detail

template <class T>
std::int32_t TDataKernels<T>::FindExtremes(const T *data,
                                           std::int32_t count,
                                           std::int64_t firstIndex,
                                           void *indices,
                                           TJXVarType indexType,
                                           bool valleys,
                                           THysteresis hysteresis)
{
    using namespace data_kernels_detail;
    return VisitElementKind(indexType, [&](auto kind) -> std::int32_t {
        using I = typename decltype(kind)::Element;
        if constexpr (std::is_same_v<I, std::int32_t> || std::is_same_v<I, std::int64_t>) {
            return AtKernelLevel([&] {
                return FindTurns(data,
                                 count,
                                 static_cast<I>(firstIndex),
                                 static_cast<I *>(indices),
                                 valleys,
                                 hysteresis);
            });
        } else {
            return 0;
        }
    });
}

template <class T>
void TDataKernels<T>::Place(const T *src,
                            const void *positions,
                            TJXVarType positionType,
                            std::int32_t count,
                            T *dst,
                            std::int64_t first,
                            std::int32_t n,
                            bool hold,
                            T fill)
{
    using namespace data_kernels_detail;
    PlaceInto(src, positions, positionType, count, TCellsAt<T>{dst, n}, first, hold, fill);
}

template <class T>
void TDataKernels<T>::PlaceGrid(const T *src,
                                const void *positions,
                                TJXVarType positionType,
                                std::int32_t count,
                                T *fresh,
                                std::int64_t first,
                                std::int32_t n,
                                bool hold,
                                T fill)
{
    using namespace data_kernels_detail;
    PlaceInto(src, positions, positionType, count, TFrontierCells<T>(fresh, n), first, hold, fill)
        .Finish();
}

} // namespace kelvara
