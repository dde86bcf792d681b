#include "protocols/decoders/TWorkerDetectEdges.h"

#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TArrayAlternating.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXSectionData.h"
#include "data/objects/TJXCustomData.h"
#include "platform/rtl/CheckedMath.h"
#include "platform/vector/SkipAheadSearch.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace kelvara {
namespace {

// A raw threshold in the sample type: integers held to the type's range and rounded half to
// even, single precision for Float32. False for a NaN threshold of an integer type, which no
// sample reaches.
template <class T>
bool ThresholdOf(double raw, T &threshold)
{
    if constexpr (std::is_floating_point_v<T>) {
        if (std::fabs(raw) > static_cast<double>(std::numeric_limits<T>::max()) && !std::isnan(raw)) {
            threshold = std::copysign(std::numeric_limits<T>::infinity(), static_cast<T>(raw > 0 ? 1 : -1));
        } else {
            threshold = static_cast<T>(raw);
        }
        return true;
    } else {
        if (std::isnan(raw)) {
            return false;
        }
        const double whole = std::nearbyint(raw);
        if (whole <= static_cast<double>(std::numeric_limits<T>::min())) {
            threshold = std::numeric_limits<T>::min();
        } else if (whole >= static_cast<double>(std::numeric_limits<T>::max())) {
            threshold = std::numeric_limits<T>::max();
        } else {
            threshold = RoundTo<T>(whole);
        }
        return true;
    }
}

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

// The edges of x[0 .. n - 1] (indices from nLow) between the scan states low (looking for a
// sample >= upper) and high (looking for one <= lower), starting from last. Positions go to
// positions; bFirstHigh tells whether the first edge entered state high.
template <class T, class I>
void ScanEdges(const T *x,
               std::size_t n,
               std::int64_t nLow,
               T upper,
               T lower,
               TTriState &last,
               bool &bFirstHigh,
               std::vector<I> &positions)
{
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
        positions.push_back(static_cast<I>(nLow + static_cast<std::int64_t>(i)));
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
        positions.push_back(static_cast<I>(nLow + static_cast<std::int64_t>(j)));
        bHigh = !bHigh;
        i = j + 1;
    }
    last = bHigh ? TTriState::tsTrue : TTriState::tsFalse;
}

// The kernel of one sample type and position width. Answers whether the first edge is True.
template <class T, class I>
bool DetectEdges(const void *data,
                 std::size_t n,
                 std::int64_t nLow,
                 double rawHigh,
                 double rawLow,
                 TTriState &last,
                 std::vector<I> &positions)
{
    T upper{};
    T lower{};
    if (!ThresholdOf<T>(rawHigh, upper) || !ThresholdOf<T>(rawLow, lower)) {
        return false;
    }
    const bool bInverted = lower > upper;
    if (bInverted) {
        std::swap(upper, lower);
    }
    bool bFirstHigh = false;
    ScanEdges<T, I>(static_cast<const T *>(data), n, nLow, upper, lower, last, bFirstHigh, positions);
    return bFirstHigh != bInverted;
}

template <class I>
using TEdgeKernel = bool (*)(const void *, std::size_t, std::int64_t, double, double, TTriState &, std::vector<I> &);

template <class I>
TEdgeKernel<I> KernelOf(TJXVarType type) noexcept
{
    switch (type) {
    case vtInt8:
        return &DetectEdges<std::int8_t, I>;
    case vtInt16:
        return &DetectEdges<std::int16_t, I>;
    case vtInt32:
        return &DetectEdges<std::int32_t, I>;
    case vtInt64:
        return &DetectEdges<std::int64_t, I>;
    case vtUInt8:
        return &DetectEdges<std::uint8_t, I>;
    case vtUInt16:
        return &DetectEdges<std::uint16_t, I>;
    case vtUInt32:
        return &DetectEdges<std::uint32_t, I>;
    case vtUInt64:
        return &DetectEdges<std::uint64_t, I>;
    case vtFloat32:
        return &DetectEdges<float, I>;
    case vtFloat64:
        return &DetectEdges<double, I>;
    default:
        return nullptr;
    }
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
    TComPtr<TWorkerDetectEdges> worker = NewWorker<TWorkerDetectEdges>();
    const TFreeWorkerOnExit freeWorker(worker.Get());
    worker->SetHighLevel(dHighLevel);
    worker->SetLowLevel(dLowLevel);
    TComPtr<IJXData> result;
    worker->Process(result, input);
    return result;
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
    if (n > 0 && KernelOf<std::int32_t>(type) == nullptr) {
        throw EJXDUnsupportedInputDataType(type, array->GetRecordInfo().Get());
    }

    // The positions grow with the edges found rather than being reserved for every sample.
    bool bFirstTrue = false;
    TComPtr<IArrayNew> positions;
    auto scan = [&]<class I>(TJXVarType indexType) {
        std::vector<I> found;
        if (n > 0) {
            const TComPtr<IArrayNewAccessor> access = array->GetAccessor();
            bFirstTrue = KernelOf<I>(type)(access->GetDataPointer(), n, low, rawHigh, rawLow, FCache.LastValue, found);
        }
        positions = TJXArray::CreateForOverwrite(indexType, static_cast<std::int32_t>(found.size()), FCache.nNextLow);
        if (!found.empty()) {
            const TComPtr<IArrayNewAccessor> target = positions->GetAccessor();
            std::memcpy(target->GetDataPointer(), found.data(), found.size() * sizeof(I));
        }
    };
    if (bWide) {
        scan.template operator()<std::int64_t>(vtIndex64);
    } else {
        scan.template operator()<std::int32_t>(vtIndex32);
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
