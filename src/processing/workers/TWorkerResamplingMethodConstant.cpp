#include "processing/workers/TWorkerResamplingMethodConstant.h"

#include "data/arrays/ArrayRoutines.h"
#include "data/arrays/JXElementKind.h"
#include "data/arrays/JXRecords.h"
#include "data/arrays/JXVarTypeRoutines.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "platform/com/IRecordInfo.h"
#include "processing/workers/ResamplingIndex.h"
#include "processing/workers/TWorkerMinMax.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kelvara {
namespace {

bool IsIntegerNumber(TJXVarType t) noexcept
{
    return t >= vtInt8 && t <= vtUInt64;
}

bool IsFloatNumber(TJXVarType t) noexcept
{
    return t == vtFloat32 || t == vtFloat64;
}

bool HoldsReferences(TJXVarType t) noexcept
{
    return t == vtIJXData || t == vtIJXArray || t == vtIUnknown || t == vtRecord;
}

// The number held in bytes of a number type.
double ReadNumber(TJXVarType type, const std::vector<std::byte> &bytes) noexcept
{
    return VisitElementKind(type, [&](auto kind) -> double {
        using K = decltype(kind);
        if constexpr (K::Class == TElementClass::Number) {
            typename K::Element value{};
            std::memcpy(&value, bytes.data(), std::min(sizeof(value), bytes.size()));
            return static_cast<double>(value);
        } else {
            return 0;
        }
    });
}

// value, which the type holds, as the bytes of a number type.
std::vector<std::byte> NumberBytes(TJXVarType type, double value)
{
    std::vector<std::byte> bytes(static_cast<std::size_t>(JXVarTypeSize(type)));
    VisitElementKind(type, [&](auto kind) {
        using K = decltype(kind);
        if constexpr (K::Class == TElementClass::Number) {
            const auto element = static_cast<typename K::Element>(value);
            std::memcpy(bytes.data(), &element, sizeof(element));
        }
    });
    return bytes;
}

// The carried value in the integer type aType under gain and offset, when it is a whole
// number there that the type holds: the first rule of an integer block.
bool WholeIn(double v, TJXVarType aType) noexcept
{
    return std::isfinite(v) && v == std::nearbyint(v) && v >= TypeMin(aType) && v <= TypeMax(aType);
}

// Fills the runs of sample-and-hold over stored root indices. Sample i holds from output
// position Ceil(idx[i] * R) - nOutLow up to the next sample's, the last one up to count;
// the positions before the first sample take the carried value (sample -1) when there is
// one, else the first sample. fill(from, to, sample) writes positions [from, to).
template <class IndexT, class Fill>
void HoldRuns(const IndexT *idx,
              std::int64_t nCount,
              bool bCarried,
              double ratio,
              std::int64_t nOutLow,
              std::int64_t count,
              Fill &&fill)
{
    if (nCount == 0) {
        fill(0, count, -1);
        return;
    }
    auto start = [&](std::int64_t i) {
        return std::clamp<std::int64_t>(
            OutputIndexAtOrAfter(idx[i].nIndex, ratio) - nOutLow, 0, count);
    };
    std::int64_t begin = start(0);
    fill(0, begin, bCarried ? -1 : 0);
    for (std::int64_t i = 0; i < nCount; ++i) {
        const std::int64_t end = i + 1 < nCount ? std::max(begin, start(i + 1)) : count;
        fill(begin, end, i);
        begin = end;
    }
}

// Outputs of at most this many bytes stay in the core's own cache while they are written.
constexpr std::int64_t CacheSizedOutputBytes = std::int64_t{1} << 20;
// How far ahead of the doubling loop the input is fetched.
constexpr std::int64_t DoublingFetchAheadBytes = 4096;

// to[2p] = to[2p + 1] = from[p] for p < pairs; input and output are distinct arrays. Into an
// output that stays in cache (the blocks of a stream) the input, read once, is the only
// stream from memory, and the hardware alone fetches it too late: it is fetched ahead here,
// one line per line of input, past the caches that hold the output. Into a larger output
// the writes keep the memory busy and fetching ahead only slows the loop.
template <class E>
void DoublePairs(const E *__restrict from,
                 E *__restrict to,
                 std::int64_t pairs,
                 std::int64_t outBytes)
{
    std::int64_t p = 0;
    if (outBytes <= CacheSizedOutputBytes) {
        constexpr auto Line = static_cast<std::int64_t>(64 / sizeof(E));
        for (; p + Line <= pairs; p += Line) {
            // As an address: a fetch past the end of the input is harmless (it never
            // faults), but a pointer past it is not to be formed.
            __builtin_prefetch(
                reinterpret_cast<const void *>(reinterpret_cast<std::uintptr_t>(from + p)
                                               + DoublingFetchAheadBytes),
                /*rw=*/0,
                /*locality=*/0);
            for (std::int64_t q = p; q < p + Line; ++q) {
                to[2 * q] = from[q];
                to[2 * q + 1] = from[q];
            }
        }
    }
    for (; p < pairs; ++p) {
        to[2 * p] = from[p];
        to[2 * p + 1] = from[p];
    }
}

// to[p] = from[p * k] for p below n. Small whole factors step by a constant, which the
// compiler turns into vector loads and shuffles; the others step by k.
template <class E>
void GatherEvery(const E *__restrict from, E *__restrict to, std::int64_t n, std::int64_t k)
{
    const auto every = [&]<std::int64_t K>(std::integral_constant<std::int64_t, K>) {
        for (std::int64_t p = 0; p < n; ++p) {
            to[p] = from[p * K];
        }
    };
    switch (k) {
    case 2:
        every(std::integral_constant<std::int64_t, 2>{});
        return;
    case 4:
        every(std::integral_constant<std::int64_t, 4>{});
        return;
    case 8:
        every(std::integral_constant<std::int64_t, 8>{});
        return;
    default:
        for (std::int64_t p = 0; p < n; ++p) {
            to[p] = from[p * k];
        }
    }
}

// Sample-and-hold on a regular axis for elements of type E: output position i (index
// nOutLow + i) takes input Floor((nOutLow + i) / R) - nInLow, held within the block.
template <class E>
void HoldRegular(const E *in,
                 std::int64_t nInLow,
                 std::int64_t nCount,
                 E *out,
                 std::int64_t nOutLow,
                 std::int64_t count,
                 double ratio)
{
    if (nCount <= 0 || count <= 0) {
        return;
    }
    const std::int64_t lastIn = nCount - 1;
    // Positions before the block's first sample (a stream that restarted lower) hold it.
    std::int64_t i =
        std::clamp<std::int64_t>(OutputIndexAtOrAfter(nInLow, ratio) - nOutLow, 0, count);
    std::fill(out, out + i, in[0]);
    std::int64_t k = 0;
    if (ratio >= 1) {
        // Runs of equal values, one per input sample.
        std::int64_t j = std::min(InputIndexAtOrBefore(nOutLow + i, ratio) - nInLow, lastIn);
        const bool bWhole = IsWholeRatio(ratio, k);
        if (bWhole && k == 2 && i < count) {
            // The common doubling: align to a pair, then whole pairs.
            if ((nOutLow + i) % 2 != 0) {
                out[i++] = in[j++];
            }
            const std::int64_t pairs =
                std::max<std::int64_t>(0, std::min((count - i) / 2, nCount - j));
            DoublePairs(in + j, out + i, pairs, count * static_cast<std::int64_t>(sizeof(E)));
            i += 2 * pairs;
            j = std::min(j + pairs, lastIn);
        }
        while (i < count) {
            const std::int64_t next = nInLow + j + 1;
            const std::int64_t end =
                j >= lastIn ? count
                            : std::clamp<std::int64_t>(
                                (bWhole ? next * k : OutputIndexAtOrAfter(next, ratio)) - nOutLow,
                                i,
                                count);
            std::fill(out + i, out + end, in[j]);
            i = end;
            ++j;
        }
        return;
    }
    if (IsWholeRatio(1 / ratio, k)) {
        // Down-sampling by a whole factor steps through the input.
        const std::int64_t j = (nOutLow + i) * k - nInLow;
        const std::int64_t inRange = j > lastIn ? i : std::min(count, i + (lastIn - j) / k + 1);
        if (inRange > i) {
            // Input and output are distinct arrays.
            const E *__restrict from = in + j;
            E *__restrict to = out + i;
            GatherEvery(from, to, inRange - i, k);
        }
        std::fill(out + inRange, out + count, in[lastIn]);
        return;
    }
    for (; i < count; ++i) {
        out[i] = in[std::min(InputIndexAtOrBefore(nOutLow + i, ratio) - nInLow, lastIn)];
    }
}

// The same for elements of size bytes that no number type fits.
void HoldRegularBytes(const std::byte *in,
                      std::int64_t nInLow,
                      std::int64_t nCount,
                      std::byte *out,
                      std::int64_t nOutLow,
                      std::int64_t count,
                      double ratio,
                      std::size_t size)
{
    for (std::int64_t i = 0; i < count && nCount > 0; ++i) {
        const std::int64_t j = std::clamp<std::int64_t>(
            InputIndexAtOrBefore(nOutLow + i, ratio) - nInLow, 0, nCount - 1);
        std::memcpy(out + i * static_cast<std::int64_t>(size),
                    in + j * static_cast<std::int64_t>(size),
                    size);
    }
}

template <class E>
bool HoldRegularAs(std::size_t size,
                   const void *in,
                   std::int64_t nInLow,
                   std::int64_t nCount,
                   void *out,
                   std::int64_t nOutLow,
                   std::int64_t count,
                   double ratio)
{
    if (size != sizeof(E)) {
        return false;
    }
    HoldRegular(
        static_cast<const E *>(in), nInLow, nCount, static_cast<E *>(out), nOutLow, count, ratio);
    return true;
}

} // namespace

TWorkerResamplingMethodConstant::~TWorkerResamplingMethodConstant()
{
    InvalidateCache();
}

void TWorkerResamplingMethodConstant::InvalidateCache()
{
    TCustomWorkerResamplingMethod::InvalidateCache();
    FCache.bValid = false;
    FCache.LastValue.clear();
    FCache.LastElementOwner = nullptr;
}

TJXVarType TWorkerResamplingMethodConstant::GetOutputElementType(TJXVarType aType,
                                                                 double aGain,
                                                                 double aOffset)
{
    TWorkerResamplingMethodConstantCache &c = FCache;
    // 1, 2. Nothing carried, or carried in this very representation.
    if (!c.bValid || c.LastElementType == vtUndefined
        || (aType == c.LastElementType && aGain == c.dLastGain && aOffset == c.dLastOffset)) {
        return aType;
    }
    const TJXVarType last = c.LastElementType;
    // 6. Other elements than numbers cannot be re-expressed.
    if (!IsIntegerNumber(aType) && !IsFloatNumber(aType)) {
        return vtUndefined;
    }
    if (!IsIntegerNumber(last) && !IsFloatNumber(last)) {
        return vtUndefined;
    }
    // 3. The carried value as a number: raw when integer, shown when floating point.
    const double raw = ReadNumber(last, c.LastValue);
    const double shown = IsFloatNumber(last) ? raw : raw * c.dLastGain + c.dLastOffset;
    TJXVarType result = vtUndefined;
    double value = shown;
    double gain = 1;
    double offset = 0;
    if (IsFloatNumber(aType)) {
        // 4. Floating-point input takes the carried value as a shown value.
        const TJXVarType lastFloat = IsFloatNumber(last) ? last : FloatJXVarTypeFor(last);
        result = aType == vtFloat32 && lastFloat == vtFloat32 ? vtFloat32 : vtFloat64;
    } else {
        // 5. Integer input keeps an integer type when the value is whole in its scaling.
        const double v = (shown - aOffset) / aGain;
        if (IsFloatNumber(last)) {
            if (WholeIn(v, aType)) {
                result = aType;
            }
        } else if (std::isfinite(v) && v == std::nearbyint(v) && std::abs(v) < 0x1p63) {
            const auto n = static_cast<std::int64_t>(v);
            result = JXVarTypeForRange(
                std::min(static_cast<std::int64_t>(TypeMin(aType)), n),
                std::max(static_cast<std::int64_t>(std::min(TypeMax(aType), 0x1p62)), n));
            if (aType == vtUInt64 && n >= 0) {
                result = vtUInt64;
            }
        }
        if (result != vtUndefined) {
            value = v;
            gain = aGain;
            offset = aOffset;
        } else {
            result = FloatJXVarTypeFor(aType) == vtFloat32 && FloatJXVarTypeFor(last) == vtFloat32
                         ? vtFloat32
                         : vtFloat64;
        }
    }
    // 7. The carried value held in the result's representation.
    c.LastValue = NumberBytes(result, value);
    c.LastElementType = result;
    c.dLastGain = gain;
    c.dLastOffset = offset;
    return result;
}

std::int64_t TWorkerResamplingMethodConstant::ResampleArray(IArrayNew *aInput,
                                                            IJXData *aIndexBase,
                                                            IArrayNew *aOutput,
                                                            void *aOutputData,
                                                            double &aGain,
                                                            double &aOffset)
{
    if (aIndexBase) {
        return ResampleIndexed(aInput, aIndexBase, aOutput, aGain, aOffset);
    }
    std::int64_t written = 0;
    {
        const std::int64_t count = aOutput->GetLength();
        const std::int64_t nCount = aInput->GetLength();
        if (count > 0 && nCount > 0) {
            const TComPtr<IArrayNewAccessor> source = aInput->GetAccessor();
            TComPtr<IArrayNewAccessor> target;
            void *out = aOutputData;
            if (!out) {
                target = aOutput->GetAccessor();
                out = target->GetDataPointer();
            }
            const void *in = source->GetDataPointer();
            const auto size = static_cast<std::size_t>(aInput->GetElementSize());
            const std::int64_t nInLow = aInput->GetLow();
            const std::int64_t nOutLow = aOutput->GetLow();
            const double ratio = GetRatio();
            if (!HoldRegularAs<std::uint8_t>(size, in, nInLow, nCount, out, nOutLow, count, ratio)
                && !HoldRegularAs<std::uint16_t>(
                    size, in, nInLow, nCount, out, nOutLow, count, ratio)
                && !HoldRegularAs<std::uint32_t>(
                    size, in, nInLow, nCount, out, nOutLow, count, ratio)
                && !HoldRegularAs<std::uint64_t>(
                    size, in, nInLow, nCount, out, nOutLow, count, ratio)) {
                HoldRegularBytes(static_cast<const std::byte *>(in),
                                 nInLow,
                                 nCount,
                                 static_cast<std::byte *>(out),
                                 nOutLow,
                                 count,
                                 ratio,
                                 size);
            }
            written = count;
        }
    }
    if (written > 0 && HoldsReferences(aOutput->GetElementType())) {
        AddRefArrayElements(aOutput, 0, -1);
    }
    return written;
}

std::int64_t TWorkerResamplingMethodConstant::ResampleIndexed(
    IArrayNew *aInput, IJXData *aIndexBase, IArrayNew *aOutput, double &aGain, double &aOffset)
{
    TWorkerResamplingMethodConstantCache &c = FCache;
    const TComPtr<IArrayNew> indices = aIndexBase->GetArray();
    const TJXVarType indexType = indices ? indices->GetElementType() : vtUndefined;
    if (indexType != vtIndex32 && indexType != vtIndex64) {
        return 0;
    }
    const TJXVarType inType = aInput->GetElementType();
    const TJXVarType outType = aOutput->GetElementType();
    const bool bConvert = inType != outType;
    if (bConvert
        && !((IsIntegerNumber(inType) || IsFloatNumber(inType))
             && (IsIntegerNumber(outType) || IsFloatNumber(outType)))) {
        return 0;
    }
    const bool bFloatOut = IsFloatNumber(outType);
    // Floating-point output holds shown values; integers keep the block's scaling.
    const double gain = aGain;
    const double offset = aOffset;
    if (bFloatOut) {
        aGain = 1;
        aOffset = 0;
    }

    // The samples of the block and their stored indices, aligned to the input.
    const std::int64_t first = std::max(aInput->GetLow(), indices->GetLow());
    const std::int64_t last = std::min(aInput->GetHigh(), indices->GetHigh());
    const std::int64_t nCount = std::max<std::int64_t>(0, last - first + 1);
    TIndexRange section;
    const bool bSection = IsSectionOfBase(aIndexBase->GetBase().Get(), section);
    const TComPtr<IArrayNewAccessor> indexAccess = indices->GetAccessor();
    const TComPtr<IArrayNewAccessor> source = aInput->GetAccessor();
    const TComPtr<IArrayNewAccessor> target = aOutput->GetAccessor();
    const auto *indexRaw = static_cast<const std::byte *>(indexAccess->GetDataPointer());
    const auto *in = static_cast<const std::byte *>(source->GetDataPointer());
    auto *out = static_cast<std::byte *>(target->GetDataPointer());
    const std::int64_t indexSize = indexType == vtIndex32 ? 4 : 8;
    const std::byte *idx =
        nCount > 0 ? indexRaw + (first - indices->GetLow()) * indexSize : nullptr;
    const std::byte *samples =
        nCount > 0 ? in + (first - aInput->GetLow()) * aInput->GetElementSize() : nullptr;
    auto storedAt = [&](std::int64_t i) -> std::int64_t {
        return indexType == vtIndex32 ? reinterpret_cast<const TIndex32 *>(idx)[i].nIndex
                                      : reinterpret_cast<const TIndex64 *>(idx)[i].nIndex;
    };
    if (nCount == 0 && !bSection) {
        return 0;
    }
    const std::int64_t nEnd = bSection ? section.Last : storedAt(nCount - 1);
    const bool bCarried = c.bValid && !c.LastValue.empty();
    if (nCount == 0 && !bCarried) {
        return 0;
    }
    const std::int64_t nOutLow = aOutput->GetLow();
    const std::int64_t count = std::clamp<std::int64_t>(
        OutputIndexAtOrAfter(nEnd + 1, GetRatio()) - nOutLow, 0, aOutput->GetLength());

    const auto outSize = static_cast<std::size_t>(aOutput->GetElementSize());
    // The output element for sample i of the block.
    std::vector<std::byte> element(outSize);
    auto sampleBytes = [&](std::int64_t i) -> const std::byte * {
        const std::byte *at = samples + i * aInput->GetElementSize();
        if (!bConvert && !bFloatOut) {
            return at;
        }
        // Floating-point output: the shown value; wider integers: the same raw value.
        double value = 0;
        VisitElementKind(inType, [&](auto kind) {
            using K = decltype(kind);
            if constexpr (K::Class == TElementClass::Number) {
                typename K::Element v{};
                std::memcpy(&v, at, sizeof(v));
                value = static_cast<double>(v);
            }
        });
        if (bFloatOut) {
            value = value * gain + offset;
        }
        element = NumberBytes(outType, value);
        return element.data();
    };
    auto fill = [&](std::int64_t from, std::int64_t to, std::int64_t sample) {
        if (from >= to) {
            return;
        }
        const std::byte *value = sample < 0 ? c.LastValue.data() : sampleBytes(sample);
        for (std::int64_t p = from; p < to; ++p) {
            std::memcpy(out + p * static_cast<std::int64_t>(outSize), value, outSize);
        }
    };
    const auto holdRuns = [&](const auto *entries) {
        HoldRuns(entries, nCount, bCarried, GetRatio(), nOutLow, count, fill);
    };
    if (indexType == vtIndex32) {
        holdRuns(reinterpret_cast<const TIndex32 *>(idx));
    } else {
        holdRuns(reinterpret_cast<const TIndex64 *>(idx));
    }

    // The raw copies get owners of their own before the carried value may be replaced.
    if (count > 0 && HoldsReferences(outType)) {
        AddRefArrayElements(aOutput, 0, -1);
    }
    // The block's last sample is carried into the next block.
    if (nCount > 0) {
        const std::byte *lastSample = sampleBytes(nCount - 1);
        c.LastValue.assign(lastSample, lastSample + outSize);
        c.bValid = true;
        c.LastElementType = outType;
        c.dLastGain = aGain;
        c.dLastOffset = aOffset;
        c.LastElementOwner = nullptr;
        if (HoldsReferences(outType)) {
            // An array of its own holds the references of the carried element.
            TComPtr<IArrayNew> owner =
                TJXArray::CreateEx(outType, aInput->GetRecordInfo().Get(), 1, 0);
            {
                const TComPtr<IArrayNewAccessor> access = owner->GetAccessor();
                std::memcpy(access->GetDataPointer(), lastSample, outSize);
            }
            AddRefArrayElements(owner.Get(), 0, 1);
            c.LastElementOwner = owner;
        }
    }
    return count;
}

} // namespace kelvara
