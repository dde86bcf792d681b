/*
 * Keeps a running histogram of a stream of numeric blocks. DoWork settles the bin width and range,
 * derives a window of bin numbers, carries the earlier counts into an array of that window and
 * adds the new values in place. The count array, the base and the value total persist between
 * blocks and are valid only for one bin width and one unit. InvalidateCache therefore drops them
 * together, and SetBinWidth calls it on a change, even in the middle of DoWork.
 */
#include "protocols/elements/TWorkerHistogram.h"

#include "common/FieldReplace.h"
#include "common/UnitRoutines.h"
#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"
#include "platform/rtl/PublishedMembers.h"
#include "protocols/elements/TWorkerHistogram_p.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

constexpr TPublishedProperty WorkerHistogramProperties[] = {
    PublishedProperty<&TWorkerHistogram::GetAutoBinWidth, &TWorkerHistogram::SetAutoBinWidth>(
        "AutoBinWidth", TypeInfoBoolean),
    PublishedProperty<&TWorkerHistogram::GetAutoDataSize, &TWorkerHistogram::SetAutoDataSize>(
        "AutoDataSize", TypeInfoBoolean),
    PublishedProperty<&TWorkerHistogram::GetAutoRangeMin, &TWorkerHistogram::SetAutoRangeMin>(
        "AutoRangeMin", TypeInfoBoolean),
    PublishedProperty<&TWorkerHistogram::GetAutoRangeMax, &TWorkerHistogram::SetAutoRangeMax>(
        "AutoRangeMax", TypeInfoBoolean),
    PublishedProperty<&TWorkerHistogram::GetDataSize, &TWorkerHistogram::SetDataSize>(
        "DataSize", TypeInfoInteger),
    PublishedProperty<&TWorkerHistogram::GetBinWidth, &TWorkerHistogram::SetBinWidth>(
        "BinWidth", TypeInfoDouble),
    PublishedProperty<&TWorkerHistogram::GetNormalize, &TWorkerHistogram::SetNormalize>(
        "Normalize", TypeInfoBoolean),
    PublishedProperty<&TWorkerHistogram::GetRangeMin, &TWorkerHistogram::SetRangeMin>(
        "RangeMin", TypeInfoDouble),
    PublishedProperty<&TWorkerHistogram::GetRangeMax, &TWorkerHistogram::SetRangeMax>(
        "RangeMax", TypeInfoDouble),
};
constinit const TPublishedClass TWorkerHistogram::Published{
    &TJXDataWorkerSISO::Published, WorkerHistogramProperties, {}};

namespace {

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
// The counting kernel rounds the same way, so window ends and bin numbers agree.
double RoundEven(double value) noexcept
{
    return std::nearbyint(value);
}

TJXVarType CountTypeFor(std::int64_t largestCount) noexcept
{
    if (largestCount <= 0xFF) {
        return vtUInt8;
    }
    if (largestCount <= 0xFFFF) {
        return vtUInt16;
    }
    if (largestCount <= 0xFFFFFFFFLL) {
        return vtUInt32;
    }
    return vtInt64;
}

// A bin number as an integer; EJXDInvalidSettings for one that no window can hold.
std::int64_t BinIndex(double bin)
{
    // The limit lies below 2^53, so whole numbers up to it are exact in a double and the cast
    // cannot overflow. The negated test also rejects NaN.
    constexpr double Limit = 4.0e15;
    if (!(bin >= -Limit && bin <= Limit)) {
        throw EJXDInvalidSettings();
    }
    return static_cast<std::int64_t>(bin);
}

} // namespace

TWorkerHistogram::TWorkerHistogram() = default;

void TWorkerHistogram::SetDataSize(std::int32_t value)
{
    if (value >= 1 && value <= MaxDataSize) {
        ChangeProperty(FDataSize, value, "DataSize");
    }
}

void TWorkerHistogram::SetBinWidth(double value)
{
    // NaN fails the comparison with 0 and is refused like zero, negative and infinite widths.
    if (!(value > 0 && std::isfinite(value)) || !Replace(FBinWidth, value)) {
        return;
    }
    InvalidateCache();
    PropertyChanged("BinWidth");
}

void TWorkerHistogram::InvalidateCache()
{
    // The axis has the width and unit built in, the array's positions depend on that width, and
    // FCount is the divisor for these very counts, so none may outlive the others.
    TJXDataWorkerSISO::InvalidateCache();
    FLastArray = nullptr;
    FLastBase = nullptr;
    FBaseInfinite = nullptr;
    FCount = 0;
}

TComPtr<IJXData> TWorkerHistogram::GetEmptyResult()
{
    const TComPtr<TJXDataNumeric> result = CreateNumericData(vtUInt32, NoUnitText, 0);
    const TComPtr<TJXDataLinear> base = NewData<TJXDataLinear>(/*continuous=*/true);
    base->SetStart(0);
    base->SetDelta(FBinWidth);
    result->SetBase(base);
    return result;
}

void TWorkerHistogram::DoWork()
{
    const TComPtr<IJXData> input = GetInput(0);
    TComPtr<IJXDataScaled> scaled;
    double gain = 1;
    double offset = 0;
    // The values stay in their raw form. Gain and offset are applied while counting, so no scaled
    // copy of the array is needed.
    const TComPtr<IJXData> plain = GetDataScaling(input.Get(), scaled, gain, offset);
    TComPtr<IJXDataNumeric> numeric;
    const TComPtr<IArrayNew> values = plain ? plain->GetArray() : TComPtr<IArrayNew>();
    if (!Supports<IJXDataNumeric>(plain.Get(), numeric) || !values) {
        throw EJXDUnsupportedInputData();
    }
    const TJXVarType valueType = values->GetElementType();
    if (!histogram::IsCountableType(valueType)) {
        throw EJXDUnsupportedInputDataType();
    }
    if (!(FAutoDataSize != FAutoBinWidth)) {
        throw EJXDInvalidSettings();
    }
    const WideString unit = scaled ? scaled->GetUnit() : numeric->GetUnit();
    // The cached axis takes its unit only when it is created, so a new unit must drop it. This
    // comes before the count type is chosen, which looks at the array still kept.
    if (FLastBase ? FLastBase->GetUnit() != unit : unit != NoUnitText) {
        InvalidateCache();
    }
    const std::int32_t n = values->GetLength();
    const TComPtr<IArrayNewAccessor> valueAccess = values->GetAccessor();
    const histogram::TRawValues raw{valueType, valueAccess->GetDataPointer(), n};

    // Assumes the worst case, that the whole block falls into the fullest bin: a largest count of
    // 200 and a block of 100 values need room for 300, hence vtUInt16.
    const TJXVarType countType = CountTypeFor(
        n + (FLastArray ? std::max<std::int64_t>(ArrayMaxInteger(FLastArray.Get()), 0) : 0));
    double rawMin = 0;
    double rawMax = 0;
    TComPtr<IJXDataRanged> ranged;
    if (Supports<IJXDataRanged>(plain.Get(), ranged)) {
        rawMin = ranged->GetMin();
        rawMax = ranged->GetMax();
    } else {
        // Without a finite value both raw ends stay 0.
        histogram::FiniteMinMaxOf(raw, rawMin, rawMax);
    }
    // A negative gain turns the raw ends round.
    const double min = std::min(rawMin * gain + offset, rawMax * gain + offset);
    const double max = std::max(rawMin * gain + offset, rawMax * gain + offset);
    // The size is checked as a double because casting one outside the integer's range is
    // undefined. A size that does not fit leaves DataSize as it was.
    const auto setDataSize = [this](double size) {
        if (size >= 1 && size <= MaxDataSize) {
            SetDataSize(static_cast<std::int32_t>(size));
        }
    };
    if (FAutoDataSize) {
        const double w = FBinWidth;
        if (FAutoRangeMin) {
            SetRangeMin(RoundEven(min / w) * w);
        }
        if (FAutoRangeMax) {
            SetRangeMax((RoundEven(max / w) - 1) * w);
        }
        setDataSize(RoundEven(FRangeMax / w) - RoundEven(FRangeMin / w));
    } else {
        if (FAutoRangeMin) {
            SetRangeMin(min);
        }
        if (FAutoRangeMax) {
            SetRangeMax(max);
        }
        // A range of 0 to 512 with 256 bins gives width 2 and the window 0 to 255. A range of zero
        // length gives width 0, which SetBinWidth refuses, so the previous width stays. A changed
        // width clears the counts here, before the window is widened to cover them.
        SetBinWidth((FRangeMax - FRangeMin) / FDataSize);
    }

    std::int64_t first = BinIndex(RoundEven(FRangeMin / FBinWidth));
    std::int64_t last = BinIndex(RoundEven(FRangeMax / FBinWidth)) - 1;
    if (FLastArray) {
        first = std::min(first, FLastArray->GetLow());
        last = std::max(last, FLastArray->GetHigh());
    }
    // A reversed range becomes an empty window: first 5 and last 2 give last 4 and length 0.
    last = std::max(last, first - 1);
    if (last - first + 1 > MaxDataSize) {
        throw EJXDInvalidSettings();
    }
    const auto length = static_cast<std::int32_t>(last - first + 1);
    if (!FLastArray) {
        FLastArray = TJXArray::Create(countType, length, first);
    } else if (FLastArray->GetLow() == first && FLastArray->GetHigh() == last) {
        // The previous result holds the old array and counting writes in place, so each block
        // counts in a new one, which also takes the count type needed now.
        FLastArray = CopyArrayAs(FLastArray.Get(), countType, 1, 0, 0);
    } else {
        const TComPtr<IArrayNew> old = CopyArrayAs(FLastArray.Get(), countType, 1, 0, 0);
        FLastArray = TJXArray::Create(countType, length, first);
        // The window only grows, so the target position is never negative: old bins 3 to 7 in a
        // window of 1 to 9 start at index 2.
        CopyArrayElements(old.Get(),
                          0,
                          FLastArray.Get(),
                          static_cast<std::int32_t>(old->GetLow() - first),
                          old->GetLength());
    }

    // The axis puts bin k at k x BinWidth and has no ends of its own. Clearing FLastBase makes the
    // code below cut a new slice from it.
    if (!FBaseInfinite) {
        const TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(/*continuous=*/true);
        axis->SetStart(0);
        axis->SetDelta(FBinWidth);
        axis->SetUnit(unit);
        FBaseInfinite = axis;
        FLastBase = nullptr;
    }
    const TComPtr<IArrayNew> baseArray = FLastBase ? FLastBase->GetArray() : TComPtr<IArrayNew>();
    // The slice is cut again only when the window has moved, so results over an unchanged window
    // share one base.
    if (!baseArray || baseArray->GetLow() != first || baseArray->GetHigh() != last) {
        const TComPtr<IJXData> slice = SubDataFromTo(FBaseInfinite.Get(), first, last);
        Supports<IJXDataNumeric>(slice.Get(), FLastBase);
    }

    const TComPtr<TJXDataNumeric> result = CreateNumericData(NoUnitText);
    result->SetArray(FLastArray);
    result->SetBase(FLastBase);
    result->SetFlags(DataFlagContinuous | DataFlagEnds);
    *GetOutput(0) = result;
    // The result already holds this array, so the counts added now appear in it. Factor and shift
    // combine scaling and binning: gain 0.5, offset 10 and width 2 take raw 8 to 8 x 0.25 + 5 =
    // bin 7.
    if (n > 0 && length > 0) {
        const TComPtr<IArrayNewAccessor> countAccess = FLastArray->GetAccessor();
        histogram::CountBinsOf(raw,
                               {gain / FBinWidth, offset / FBinWidth, first, last},
                               countType,
                               countAccess->GetDataPointer());
    }
    FCount += n;
    // Only the delivered data is scaled. FLastArray keeps whole counts, so the next block can add
    // to them and Normalize can change in mid-stream.
    if (FNormalize && FCount > 0) {
        *GetOutput(0) = ScaleData(result.Get(), 1.0 / static_cast<double>(FCount), 0, u"?");
    }
}

} // namespace kelvara
