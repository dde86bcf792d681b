#include "protocols/decoders/TWorkerDetectLevels.h"

#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXRecords.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXCustomData.h"
#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/Exception.h"
#include "platform/vector/SkipAheadSearch.h"
#include "protocols/decoders/SampleLevel_p.h"
#include "signals/NumericElementTypes.h"

#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

namespace kelvara {
namespace {

// Which skip-ahead search finds a begin or an end.
enum class TLevelTest : std::uint8_t { AtLeast, AtMost, Below, Above };

template <TLevelTest Test, class T>
inline std::size_t FindFirst(const T *p, std::size_t count, T threshold) noexcept
{
    if constexpr (Test == TLevelTest::AtLeast) {
        return FindFirstAtLeast(p, count, threshold);
    } else if constexpr (Test == TLevelTest::AtMost) {
        return FindFirstAtMost(p, count, threshold);
    } else if constexpr (Test == TLevelTest::Below) {
        return FindFirstBelow(p, count, threshold);
    } else {
        return FindFirstAbove(p, count, threshold);
    }
}

// The runs of x[0 .. n - 1] (indices from nLow) that begin where Begin meets begin and end
// before the next sample where End meets end; an open run carried in cache continues from the
// first sample. Closed runs go to sections; a run open at the end goes back into the cache.
template <TLevelTest Begin, TLevelTest End, class T, class S>
void FindRuns(const T *x,
              std::size_t n,
              std::int64_t nLow,
              T begin,
              T end,
              std::vector<S> &sections,
              TCacheDetectLevels &cache)
{
    using I = decltype(S::nBegin);
    std::size_t i = 0;
    std::int64_t runBegin = 0;
    bool inside = false;
    if (cache.bValid) {
        cache.bValid = false;
        runBegin = cache.nLastBegin;
        inside = true;
    }
    for (;;) {
        if (!inside) {
            const std::size_t j = i + FindFirst<Begin>(x + i, n - i, begin);
            if (j >= n) {
                return;
            }
            runBegin = nLow + static_cast<std::int64_t>(j);
            // The sample that began a run is not examined as its end.
            i = j + 1;
            inside = true;
        }
        const std::size_t j = i + FindFirst<End>(x + i, n - i, end);
        if (j >= n) {
            cache.bValid = true;
            cache.nLastBegin = runBegin;
            return;
        }
        sections.push_back(S{static_cast<I>(runBegin), static_cast<I>(nLow + static_cast<std::int64_t>(j) - 1)});
        // The sample that ended a run is not examined as a begin.
        i = j + 1;
        inside = false;
    }
}

// A level in the element type; NaN (from a view that scales by 0) has no integer level.
template <class T>
T LevelOf(double level)
{
    if (const std::optional<T> value = SampleLevelOf<T>(level)) {
        return *value;
    }
    throw EJXDInvalidSettings();
}

// The kernel of one element type and section width: picks the searches for the mode (low
// runs active when inverted) and for a view that turns the values round (negative gain).
template <class T, class S>
void DetectRuns(const void *data,
                std::size_t n,
                std::int64_t nLow,
                double active,
                double inactive,
                bool bInverted,
                bool bMirrored,
                std::vector<S> &sections,
                TCacheDetectLevels &cache)
{
    const auto *x = static_cast<const T *>(data);
    const T a = LevelOf<T>(active);
    const T e = LevelOf<T>(inactive);
    if (!bInverted && !bMirrored) {
        FindRuns<TLevelTest::AtLeast, TLevelTest::Below>(x, n, nLow, a, e, sections, cache);
    } else if (bInverted && !bMirrored) {
        FindRuns<TLevelTest::Below, TLevelTest::AtLeast>(x, n, nLow, a, e, sections, cache);
    } else if (!bInverted) {
        FindRuns<TLevelTest::AtMost, TLevelTest::Above>(x, n, nLow, a, e, sections, cache);
    } else {
        FindRuns<TLevelTest::Above, TLevelTest::AtMost>(x, n, nLow, a, e, sections, cache);
    }
}

template <class S>
using TRunKernel = void (*)(const void *,
                            std::size_t,
                            std::int64_t,
                            double,
                            double,
                            bool,
                            bool,
                            std::vector<S> &,
                            TCacheDetectLevels &);

template <class S>
TRunKernel<S> RunKernelOf(TJXVarType type) noexcept
{
    TRunKernel<S> kernel = nullptr;
    VisitNumericType</*bUInt64=*/false>(
        type, [&](auto zero) { kernel = &DetectRuns<decltype(zero), S>; });
    return kernel;
}

void CheckLevel(double value)
{
    if (!std::isfinite(value)) {
        throw Exception(std::string_view("Invalid property value!"));
    }
}

} // namespace

void TWorkerDetectLevels::SetActiveLevel(double value)
{
    CheckLevel(value);
    ChangeProperty(FActiveLevel, value, "ActiveLevel");
}

void TWorkerDetectLevels::SetInactiveLevel(double value)
{
    CheckLevel(value);
    ChangeProperty(FInactiveLevel, value, "InactiveLevel");
}

TComPtr<IJXData> TWorkerDetectLevels::Perform(IJXData *analogData,
                                              double rActiveLevel,
                                              double rInactiveLevel)
{
    return ProcessOnce<TWorkerDetectLevels>(analogData, [&](TWorkerDetectLevels &worker) {
        worker.SetActiveLevel(rActiveLevel);
        worker.SetInactiveLevel(std::isnan(rInactiveLevel) ? rActiveLevel : rInactiveLevel);
    });
}

void TWorkerDetectLevels::InvalidateCache()
{
    TJXDataWorkerSISO::InvalidateCache();
    FCache.bValid = false;
}

TComPtr<IJXData> TWorkerDetectLevels::GetEmptyResult()
{
    return CreateCustomData(vtSection32, 0);
}

void TWorkerDetectLevels::DoWork()
{
    const TComPtr<IJXData> input = GetInput(0);
    TComPtr<IJXDataScaled> scaled;
    double gain = 1;
    double offset = 0;
    const TComPtr<IJXData> plain = GetDataScaling(input.Get(), scaled, gain, offset);
    double active = FActiveLevel;
    double inactive = FInactiveLevel;
    const bool bInverted = inactive > active;
    bool bMirrored = false;
    if (scaled) {
        if (gain == 0 || !std::isfinite(gain)) {
            throw EJXDUnsupportedInputData();
        }
        active = (active - offset) / gain;
        inactive = (inactive - offset) / gain;
        // A view with a negative gain shows the raw values turned round.
        bMirrored = gain < 0;
    }
    const TComPtr<IArrayNew> array =
        Query<IJXDataNumeric>(plain) ? plain->GetArray() : TComPtr<IArrayNew>();
    if (!array) {
        throw EJXDUnsupportedInputData();
    }
    const TJXVarType type = array->GetElementType();
    const std::int64_t low = array->GetLow();
    const std::int64_t high = array->GetHigh();
    const bool bWide = high > std::numeric_limits<std::int32_t>::max();
    if (!(bWide ? RunKernelOf<TSection64>(type) != nullptr
                : RunKernelOf<TSection32>(type) != nullptr)) {
        throw EJXDUnsupportedInputDataType(type, array->GetRecordInfo().Get());
    }

    const std::uint32_t inputFlags = input->GetFlags();
    if ((inputFlags & DataFlagContinues) == 0) {
        FCache.nLastHigh = -1;
        FCache.nLastSingleSectionHigh = -1;
        FCache.bValid = false;
        FCache.bStreamFlag = false;
    }
    const std::uint32_t flags =
        inputFlags & ((FCache.bValid && !FCache.bStreamFlag) ? 5u : 7u);
    std::int64_t first = FCache.bValid ? FCache.nLastBegin : low;
    std::int64_t last = high;

    const std::size_t n = static_cast<std::size_t>(array->GetLength());
    TComPtr<IArrayNew> sections;
    const TComPtr<IArrayNewAccessor> access = array->GetAccessor();
    const void *samples = access->GetDataPointer();
    auto collect = [&]<class S>() {
        std::vector<S> found;
        found.reserve(n / 64 + 1);
        RunKernelOf<S>(type)(
            samples, n, low, active, inactive, bInverted, bMirrored, found, FCache);
        if (FCache.bValid && (inputFlags & DataFlagEnds) != 0) {
            using I = decltype(S::nBegin);
            found.push_back(S{static_cast<I>(FCache.nLastBegin), static_cast<I>(high)});
        }
        return TJXArray::CreateOfRaw(bWide ? vtSection64 : vtSection32,
                                     found.data(),
                                     static_cast<std::int32_t>(found.size()),
                                     FCache.nLastHigh + 1);
    };
    sections = bWide ? collect.template operator()<TSection64>()
                     : collect.template operator()<TSection32>();

    if (FCache.bValid) {
        FCache.bStreamFlag = true;
        if ((inputFlags & DataFlagEnds) != 0) {
            // Closed above at the block's last sample.
        } else if (FCache.nLastBegin > low) {
            last = FCache.nLastBegin - 1;
        } else {
            // The whole block lies inside the open section.
            FCache.bStreamFlag = (flags & DataFlagContinues) != 0;
            return;
        }
    }

    TComPtr<IJXData> base = plain->GetBase();
    if (base && base->GetArray() && last >= first) {
        // A base that does not reach back to a carried begin is cut where it starts.
        const TComPtr<IArrayNew> axis = base->GetArray();
        first = std::max(first, axis->GetLow());
        last = std::min(last, axis->GetHigh());
        if (last >= first) {
            base = SubDataFromTo(base.Get(), first, last);
        }
    }
    TComPtr<TJXCustomData> result = CreateCustomData(vtUndefined, 0);
    result->SetArray(sections);
    result->SetBase(base);
    result->SetFlags(flags);
    result->SetTimeStamp(plain->GetTimeStamp() != 0 ? plain->GetTimeStamp() : input->GetTimeStamp());
    FCache.nLastHigh = sections->GetHigh();
    ++FCache.nLastSingleSectionHigh;
    if (const PIJXData slot = GetOutput(0)) {
        *slot = result;
    }
}

} // namespace kelvara
