#include "protocols/decoders/TWorkerDetectEdges.h"

#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TArrayAlternating.h"
#include "data/arrays/TArrayNew.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXSectionData.h"
#include "data/objects/TJXCustomData.h"
#include "platform/rtl/CheckedMath.h"
#include "platform/vector/SkipAheadSearch.h"
#include "protocols/decoders/SampleLevel_p.h"
#include "signals/NumericElementTypes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

namespace kelvara {
namespace {

// The first sample from i on that reaches threshold (>= upward, <= downward), n when none.
// Edges of a busy line lie a few samples apart: those are found by a plain look at the next
// samples, and only a longer quiet stretch is left to the skip-ahead search.
template <bool Upward, class T>
inline std::size_t NextReaching(const T *x, std::size_t i, std::size_t n, T threshold) noexcept
{
    constexpr std::size_t Near = 16;
    const std::size_t stop = n - i > Near ? i + Near : n;
    for (; i < stop; ++i) {
        if (Upward ? x[i] >= threshold : x[i] <= threshold) {
            return i;
        }
    }
    if (i >= n) {
        return n;
    }
    return i + (Upward ? FindFirstAtLeast(x + i, n - i, threshold) : FindFirstAtMost(x + i, n - i, threshold));
}

// Found positions: a stored array's storage, grown as edges come, handed over when the scan
// is done. At least a word's worth of room is made before each word is searched, so that the
// positions are written without a test per edge. The room grows to what the block will need
// at the rate of edges so far (an eighth more), at least by half, so that a busy line's
// positions are moved once or twice rather than at every doubling.
template <class I>
struct TEdgePositions
{
    using TRecord = std::conditional_t<sizeof(I) == 4, TIndex32, TIndex64>;
    TStorage<TRecord> Storage;
    std::size_t nUsed = 0;

    void Reserve(std::size_t extra, std::size_t done, std::size_t total)
    {
        if (nUsed + extra <= Storage.size()) {
            return;
        }
        const double rate = done > 0 ? static_cast<double>(nUsed) / static_cast<double>(done) : 0.0;
        const auto expected = static_cast<std::size_t>(std::min(rate * 1.125, 1.0) * static_cast<double>(total));
        Storage.resize(std::max({expected + extra, Storage.size() + Storage.size() / 2, nUsed + extra + 1024}));
    }
    I *Next() noexcept { return reinterpret_cast<I *>(Storage.data()) + nUsed; }
    void Push(std::int64_t position, std::size_t done, std::size_t total)
    {
        Reserve(1, done, total);
        *Next() = static_cast<I>(position);
        ++nUsed;
    }
    // The storage at the size used; room of more than as much again is given back.
    TStorage<TRecord> Take()
    {
        if (Storage.size() > 2 * nUsed + 1024) {
            return TStorage<TRecord>(Storage.begin(), Storage.begin() + static_cast<std::ptrdiff_t>(nUsed));
        }
        Storage.resize(nUsed);
        return std::move(Storage);
    }
};

// A block's samples x[0 .. n - 1] (indices from nLow) and the band's thresholds.
template <class T>
struct TSamples
{
    const T *x;
    std::size_t n;
    std::int64_t nLow;
    T upper;
    T lower;
};

// The edges of a block when every sample at the single threshold is an edge or reaches
// nothing: the state machine sample run by sample run.
template <class T, class I>
void ScanEdgesEqual(const TSamples<T> &samples, TTriState &last, bool &bFirstHigh, TEdgePositions<I> &positions)
{
    const auto [x, n, nLow, upper, lower] = samples;
    std::size_t i = 0;
    bool bHigh = false;
    if (last == TTriState::tsUndefined) {
        const std::size_t up = FindFirstAtLeast(x, n, upper);
        const std::size_t down = FindFirstAtMost(x, up, lower);
        if (down < up) {
            i = down;
            bHigh = false;
        } else if (up < n) {
            i = up;
            bHigh = true;
        } else {
            return;
        }
        positions.Push(nLow + static_cast<std::int64_t>(i), i, n);
        bFirstHigh = bHigh;
        ++i;
    } else {
        bHigh = last == TTriState::tsTrue;
        bFirstHigh = !bHigh;
    }
    while (i < n) {
        const std::size_t j = bHigh ? NextReaching<false>(x, i, n, lower) : NextReaching<true>(x, i, n, upper);
        if (j >= n) {
            break;
        }
        positions.Push(nLow + static_cast<std::int64_t>(j), j, n);
        bHigh = !bHigh;
        i = j + 1;
    }
    last = bHigh ? TTriState::tsTrue : TTriState::tsFalse;
}

// One bit per lane of comparison results of 16 samples (all ones or zero per lane): the
// lanes narrowed to bytes by saturating packs, whose signs one movemask collects.
template <std::size_t Size>
inline std::uint32_t SixteenBits(const __m128i *m) noexcept
{
    if constexpr (Size == 1) {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(m[0]));
    } else if constexpr (Size == 2) {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(m[0], m[1])));
    } else if constexpr (Size == 4) {
        const __m128i low = _mm_packs_epi32(m[0], m[1]);
        const __m128i high = _mm_packs_epi32(m[2], m[3]);
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
    } else {
        // A 64-bit lane's low half says all: the halves of lane pairs side by side first.
        __m128i quads[4];
        for (std::size_t k = 0; k < 4; ++k) {
            quads[k] = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(m[2 * k]), _mm_castsi128_ps(m[2 * k + 1]),
                                                       _MM_SHUFFLE(2, 0, 2, 0)));
        }
        return SixteenBits<4>(quads);
    }
}

// Signed integers of up to 32 bits have a single greater-than compare per vector: x >= upper
// is x > upper - 1 (upper lies above lower, so above the type's least value), and x <= lower
// is the complement of x > lower.
template <class T>
inline constexpr bool CompareByGreater = std::is_integral_v<T> && std::is_signed_v<T> && sizeof(T) <= 4;

// The comparison masks of a word of samples: bit k of bitsUp is x[k] >= upper, of bitsDown
// x[k] <= lower (NaN sets neither), for upper > lower. Sixteen bytes of samples per compare.
template <class T>
inline void WordMasks(const T *x, T upper, T lower, std::uint64_t &bitsUp, std::uint64_t &bitsDown) noexcept
{
    typedef T TVector __attribute__((vector_size(16)));
    constexpr std::size_t Lanes = 16 / sizeof(T);
    constexpr std::size_t Vectors = 16 / Lanes;
    const TVector up = (CompareByGreater<T> ? static_cast<T>(upper - 1) : upper) - TVector{};
    const TVector down = lower - TVector{};
    std::uint64_t u = 0;
    std::uint64_t d = 0;
#pragma GCC unroll 4
    for (std::size_t group = 0; group < 4; ++group) {
        __m128i hitsUp[Vectors];
        __m128i hitsDown[Vectors];
        for (std::size_t v = 0; v < Vectors; ++v) {
            TVector a;
            std::memcpy(&a, x + 16 * group + v * Lanes, 16);
            if constexpr (CompareByGreater<T>) {
                const auto maskUp = a > up;
                const auto maskAbove = a > down;
                std::memcpy(&hitsUp[v], &maskUp, 16);
                std::memcpy(&hitsDown[v], &maskAbove, 16);
            } else {
                const auto maskUp = a >= up;
                const auto maskDown = a <= down;
                std::memcpy(&hitsUp[v], &maskUp, 16);
                std::memcpy(&hitsDown[v], &maskDown, 16);
            }
        }
        u |= static_cast<std::uint64_t>(SixteenBits<sizeof(T)>(hitsUp)) << (16 * group);
        d |= static_cast<std::uint64_t>(SixteenBits<sizeof(T)>(hitsDown)) << (16 * group);
    }
    bitsUp = u;
    bitsDown = CompareByGreater<T> ? ~d : d;
}

// The number of set bits, inline: the build's baseline has no instruction for it, and a
// library call per word costs as much as a sixth of the scan of a busy line.
inline std::size_t BitCount(std::uint64_t x) noexcept
{
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<std::size_t>((x * 0x0101010101010101u) >> 56);
}

// The edges of a band with upper > lower, a word of 64 samples at a time. Within a word the
// state at each sample is the side last reached; an upward edge is the first sample at or
// above upper after a sample at or below lower (or after the word's start in state low), so
// adding one just after every low sample to the mask of undecided samples carries each such
// one up to the next decided sample, and where that sample is a high one the carry marks the
// edge. Downward edges likewise. A word without an edge hands over to the skip-ahead search,
// which passes a quiet stretch at the speed of a memory scan. With BitOps the processor's
// bit-count and trailing-zero instructions are used.
template <bool BitOps, class T, class I>
[[gnu::always_inline]] inline void
ScanEdgesBandWith(const TSamples<T> &samples, TTriState &last, bool &bFirstHigh, TEdgePositions<I> &positions)
{
    const auto [x, n, nLow, upper, lower] = samples;
    // 0 low, 1 high, 2 undecided.
    unsigned state = last == TTriState::tsUndefined ? 2u : (last == TTriState::tsTrue ? 1u : 0u);
    if (state != 2) {
        bFirstHigh = state == 0;
    }
    bool bFirstFound = state != 2;
    std::size_t i = 0;
    while (i < n) {
        std::uint64_t bitsUp = 0;
        std::uint64_t bitsDown = 0;
        const std::size_t count = std::min<std::size_t>(64, n - i);
        if (count == 64) {
            WordMasks(x + i, upper, lower, bitsUp, bitsDown);
        } else {
            for (std::size_t k = 0; k < count; ++k) {
                bitsUp |= static_cast<std::uint64_t>(x[i + k] >= upper) << k;
                bitsDown |= static_cast<std::uint64_t>(x[i + k] <= lower) << k;
            }
        }
        const std::uint64_t decided = bitsUp | bitsDown;
        const std::uint64_t open = ~decided;
        const std::uint64_t rising = (open + (bitsDown << 1) + (state != 1 ? 1u : 0u)) & bitsUp;
        const std::uint64_t falling = (open + (bitsUp << 1) + (state != 0 ? 1u : 0u)) & bitsDown;
        std::uint64_t edges = rising | falling;
        if (edges != 0) {
            if (!bFirstFound) {
                bFirstHigh = (rising & edges & (~edges + 1)) != 0;
                bFirstFound = true;
            }
            positions.Reserve(64, i, n);
            I *out = positions.Next();
            const std::int64_t at = nLow + static_cast<std::int64_t>(i);
            const std::size_t m = BitOps ? static_cast<std::size_t>(std::popcount(edges)) : BitCount(edges);
            // Eight positions at a time whatever the count (the room is there), so that a word's
            // loop ends on a count that rarely changes between words.
            // Without the instruction, which answers 64 for a word run empty, the top bit
            // added to the search spares the test for it (the surplus positions lie beyond
            // the count and are overwritten later).
            constexpr std::uint64_t Top = BitOps ? 0 : std::uint64_t{1} << 63;
            std::size_t k = 0;
            do {
#pragma GCC unroll 8
                for (std::size_t e = 0; e < 8; ++e) {
                    out[k + e] = static_cast<I>(at + std::countr_zero(edges | Top));
                    edges &= edges - 1;
                }
                k += 8;
            } while (k < m);
            positions.nUsed += m;
            state = ((bitsUp >> (63 - std::countl_zero(decided))) & 1u) != 0 ? 1u : 0u;
            i += count;
            continue;
        }
        if (decided != 0) {
            state = ((bitsUp >> (63 - std::countl_zero(decided))) & 1u) != 0 ? 1u : 0u;
        }
        i += count;
        if (state == 2 || i >= n) {
            continue;
        }
        // A quiet word: search on for the next sample that reaches the other side.
        const std::size_t j = state == 1 ? i + FindFirstAtMost(x + i, n - i, lower)
                                         : i + FindFirstAtLeast(x + i, n - i, upper);
        if (j >= n) {
            break;
        }
        positions.Push(nLow + static_cast<std::int64_t>(j), j, n);
        state ^= 1u;
        i = j + 1;
    }
    if (state != 2) {
        last = state == 1 ? TTriState::tsTrue : TTriState::tsFalse;
    }
}

template <class T, class I>
__attribute__((target("popcnt,bmi"))) void
ScanEdgesBandBitOps(const TSamples<T> &samples, TTriState &last, bool &bFirstHigh, TEdgePositions<I> &positions)
{
    ScanEdgesBandWith<true>(samples, last, bFirstHigh, positions);
}

bool HasBitOps() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
}

template <class T, class I>
void ScanEdgesBand(const TSamples<T> &samples, TTriState &last, bool &bFirstHigh, TEdgePositions<I> &positions)
{
    static const bool bBitOps = HasBitOps();
    if (bBitOps) {
        ScanEdgesBandBitOps(samples, last, bFirstHigh, positions);
    } else {
        ScanEdgesBandWith<false>(samples, last, bFirstHigh, positions);
    }
}

// The kernel of one sample type and position width. Answers whether the first edge is True.
template <class T, class I>
bool DetectEdges(const void *data,
                 std::size_t n,
                 std::int64_t nLow,
                 double rawHigh,
                 double rawLow,
                 TTriState &last,
                 TEdgePositions<I> &positions)
{
    const std::optional<T> high = SampleLevelOf<T>(rawHigh);
    const std::optional<T> low = SampleLevelOf<T>(rawLow);
    // No sample reaches a NaN threshold of an integer type.
    if (!high || !low) {
        return false;
    }
    T upper = *high;
    T lower = *low;
    const bool bInverted = lower > upper;
    if (bInverted) {
        std::swap(upper, lower);
    }
    bool bFirstHigh = false;
    const TSamples<T> samples{static_cast<const T *>(data), n, nLow, upper, lower};
    if (upper > lower) {
        ScanEdgesBand<T, I>(samples, last, bFirstHigh, positions);
    } else {
        ScanEdgesEqual<T, I>(samples, last, bFirstHigh, positions);
    }
    return bFirstHigh != bInverted;
}

template <class I>
using TEdgeKernel = bool (*)(const void *, std::size_t, std::int64_t, double, double, TTriState &, TEdgePositions<I> &);

template <class I>
TEdgeKernel<I> EdgeKernelOf(TJXVarType type) noexcept
{
    TEdgeKernel<I> kernel = nullptr;
    VisitNumericType(type, [&](auto zero) { kernel = &DetectEdges<decltype(zero), I>; });
    return kernel;
}

TComPtr<IJXData> NewChainLink(TComPtr<IArrayNew> array, TComPtr<IJXData> base, std::uint32_t flags)
{
    TComPtr<TJXCustomData> data = CreateCustomData(vtUndefined, 0);
    data->SetArray(std::move(array));
    data->SetBase(std::move(base));
    data->SetFlags(flags);
    return data;
}

bool Differs(double a, double b) noexcept
{
    return std::isnan(a) || std::isnan(b) || a != b;
}

} // namespace

void TWorkerDetectEdges::SetHighLevel(double value)
{
    if (Differs(FHighLevel, value)) {
        FHighLevel = value;
        PropertyChanged("HighLevel");
    }
}

void TWorkerDetectEdges::SetLowLevel(double value)
{
    if (Differs(FLowLevel, value)) {
        FLowLevel = value;
        PropertyChanged("LowLevel");
    }
}

TComPtr<IJXData> TWorkerDetectEdges::Perform(IJXData *input, double dHighLevel, double dLowLevel)
{
    return ProcessOnce<TWorkerDetectEdges>(input, [&](TWorkerDetectEdges &worker) {
        worker.SetHighLevel(dHighLevel);
        worker.SetLowLevel(dLowLevel);
    });
}

void TWorkerDetectEdges::InvalidateCache()
{
    TJXDataWorkerSISO::InvalidateCache();
    FCache = TWorkerDetectEdgesCache{};
}

TComPtr<IJXData> TWorkerDetectEdges::GetEmptyResult()
{
    const TComPtr<IJXData> sections = CreateEmptySectionData(nullptr, DataFlagEnds, 0, 0, true);
    const TComPtr<IJXData> positions =
        NewChainLink(TJXArray::Create(vtIndex32, 0, 0), sections, DataFlagEnds);
    return NewChainLink(TJXArray::Create(vtBool16, 0, 0), positions, DataFlagEnds);
}

void TWorkerDetectEdges::DoWork()
{
    const TComPtr<IJXData> input = GetInput(0);
    TComPtr<IJXData> plain;
    double gain = 1;
    double offset = 0;
    if (!TryGetDataScaling(input.Get(), plain, gain, offset) || !IsNumericData(plain.Get())
        || !plain->GetArray()) {
        throw EJXDUnsupportedInputData();
    }
    const double rawHigh = (FHighLevel - offset) / gain;
    const double rawLow = (FLowLevel - offset) / gain;
    const TComPtr<IArrayNew> array = plain->GetArray();
    const TJXVarType type = array->GetElementType();
    const std::int64_t low = array->GetLow();
    const std::int64_t high = array->GetHigh();
    const std::size_t n = static_cast<std::size_t>(array->GetLength());
    const bool bWide = high > std::numeric_limits<std::int32_t>::max();
    if (n > 0 && EdgeKernelOf<std::int32_t>(type) == nullptr) {
        throw EJXDUnsupportedInputDataType(type, array->GetRecordInfo().Get());
    }

    // The positions grow with the edges found rather than being reserved for every sample;
    // their storage becomes the result's array.
    bool bFirstTrue = false;
    TComPtr<IArrayNew> positions;
    auto scan = [&]<class I>() {
        TEdgePositions<I> found;
        if (n > 0) {
            const TComPtr<IArrayNewAccessor> access = array->GetAccessor();
            bFirstTrue = EdgeKernelOf<I>(type)(
                access->GetDataPointer(), n, low, rawHigh, rawLow, FCache.LastValue, found);
        }
        using TRecord = typename TEdgePositions<I>::TRecord;
        positions = TArrayNew<TRecord>::Create(NewDynArray(found.Take()), FCache.nNextLow);
    };
    if (bWide) {
        scan.template operator()<std::int64_t>();
    } else {
        scan.template operator()<std::int32_t>();
    }
    const std::int32_t count = positions->GetLength();

    const std::uint32_t blockFlags = input->GetFlags() & (DataFlagContinues | DataFlagEnds);
    TIndexRange range{low, high};
    const TComPtr<IJXData> base = plain->GetBase();
    TIndexRange baseSection;
    if (base && IsSectionOfBase(base.Get(), baseSection)) {
        range = baseSection;
    }
    const TComPtr<IJXData> section =
        CreateSectionData(range.First, range.Last, base, blockFlags, 0, FCache.nNextSectionLow);
    const TComPtr<IJXData> positionData =
        NewChainLink(positions, section, blockFlags | DataFlagContinuous);
    const bool c = bFirstTrue != ((FCache.nNextLow & 1) != 0);
    const WordBool even = c ? WordBoolTrue : WordBool(0);
    const WordBool odd = c ? WordBool(0) : WordBoolTrue;
    const TComPtr<IJXData> values = NewChainLink(
        TArrayAlternating<WordBool>::Create(even, odd, count, FCache.nNextLow),
        positionData,
        blockFlags | DataFlagContinuous);

    FCache.bValid = true;
    ++FCache.nNextSectionLow;
    FCache.nNextLow += count;
    if (const PIJXData slot = GetOutput(0)) {
        *slot = values;
    }
}

} // namespace kelvara
