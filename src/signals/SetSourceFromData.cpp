#include "signals/SetSourceFromData.h"

#include "common/SampleRoutines.h"
#include "common/TimeStringRoutines.h"
#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "data/arrays/ArrayConvert.h"
#include "data/arrays/ArrayNewInterfaces.h"
#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXRecords.h"
#include "data/objects/DataValueRange.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXDataRoutines.h"
#include "data/objects/JXNestedData.h"
#include "data/objects/JXResample.h"
#include "foundation/ISignal.h"
#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/Exception.h"
#include "signals/ChannelTrigger.h"
#include "signals/TCustomSource.h"
#include "signals/THoldSignal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace kelvara {
namespace {

bool IsSectionArray(IArrayNew *array) noexcept
{
    if (!array) {
        return false;
    }
    const TJXVarType type = array->GetElementType();
    return type == vtSection32 || type == vtSection64;
}

// Index, section and message records: elements that are no numbers of their own.
bool HasRecordElements(IArrayNew *array) noexcept
{
    if (!array) {
        return false;
    }
    const TJXVarType type = array->GetElementType();
    return (type >= vtIndex32 && type <= vtSectionFloat64) || type == vtRecord;
}

// Section k's inclusive bounds.
void SectionBounds(IArrayNew *sections, std::int64_t k, std::int64_t &begin, std::int64_t &end)
{
    if (sections->GetElementType() == vtSection32) {
        TSection32 section;
        sections->GetItemRaw(sections->GetLow() + k, &section);
        begin = section.nBegin;
        end = section.nEnd;
    } else {
        TSection64 section;
        sections->GetItemRaw(sections->GetLow() + k, &section);
        begin = section.nBegin;
        end = section.nEnd;
    }
}

// Places the source's first sample at index `first` of the axis `lin` (none: at 0): a
// trigger channel keeps its pre-samples and moves its trigger point, any other source counts
// the samples before index 0 as its pre-samples.
void DescribeFirstSample(TCustomSource *aSource,
                         IJXDataLinear *lin,
                         std::int64_t first,
                         bool trigger)
{
    if (trigger) {
        aSource->SetStartVal(lin ? lin->GetStart()
                                       + (double(first) + double(aSource->GetPreSamples()))
                                             * lin->GetDelta()
                                 : 0);
        return;
    }
    aSource->SetPreSamples(first < 0 ? -first : 0);
    aSource->SetStartVal(
        lin ? lin->GetStart() + double(std::max<std::int64_t>(first, 0)) * lin->GetDelta() : 0);
}

std::int64_t SetSourceFromSections(TCustomSource *aSource,
                                   IArrayNew *sections,
                                   IJXDataLinear *lin,
                                   bool bTrigger,
                                   bool bCopyData,
                                   std::int64_t nOffset)
{
    const std::int64_t n = sections->GetHigh() - sections->GetLow() + 1;
    std::int64_t first = 0;
    std::int64_t last = -1;
    if (n >= 1) {
        std::int64_t unused;
        SectionBounds(sections, 0, first, unused);
        SectionBounds(sections, n - 1, unused, last);
    }
    if (nOffset == 0) {
        aSource->SetUnit(WideString(UnitNone));
        aSource->SetSampleFrequency(1 / lin->GetDelta());
        // The signal's first sample is the first section's begin.
        DescribeFirstSample(aSource, lin, first, bTrigger);
    }
    aSource->SetMinMaxVal(0, 1, /*bForce=*/false);
    if (n < 1) {
        return 0;
    }
    const std::int64_t count = last - first + 1;
    if (!bCopyData || count <= 0) {
        return std::max<std::int64_t>(count, 0);
    }
    std::int64_t available = count;
    double *target = GetSourceTarget(aSource, nOffset, available);
    if (!target || available <= 0) {
        return count;
    }
    std::fill(target, target + available, 0.0);
    for (std::int64_t k = 0; k < n; ++k) {
        std::int64_t begin;
        std::int64_t end;
        SectionBounds(sections, k, begin, end);
        const std::int64_t from = std::max<std::int64_t>(begin - first, 0);
        const std::int64_t to = std::min<std::int64_t>(end - first, available - 1);
        if (from <= to) {
            std::fill(target + from, target + to + 1, 1.0);
        }
    }
    return count;
}

// What a source reads of the unscaled data behind ranged data whose array shows raw codes
// through a gain/offset view (the form measured blocks take), read off the view instead of
// built as the unscaled data object and its scaler: the raw array, the view's gain and
// offset, the unit and the resolution of the raw codes. The raw range is the data's range
// taken back through gain and offset, as the data factory takes it. False for other data.
struct TRawCodesView
{
    TComPtr<IArrayNew> Array;
    double Gain = 1;
    double Offset = 0;
    WideString Unit;
    double Resolution = 0;
};

// The resolution of raw codes of `type` over low..high, remembered for the last range of
// this thread: blocks of one measuring run read the same range block after block.
double RawCodeResolution(TJXVarType type, double low, double high)
{
    struct TMemo
    {
        TJXVarType Type;
        std::uint64_t Low;
        std::uint64_t High;
        double Resolution;
    };
    thread_local std::optional<TMemo> memo;
    const std::uint64_t lowBits = std::bit_cast<std::uint64_t>(low);
    const std::uint64_t highBits = std::bit_cast<std::uint64_t>(high);
    if (!memo || memo->Type != type || memo->Low != lowBits || memo->High != highBits) {
        const std::pair<double, double> rawRange{low, high};
        memo = TMemo{type, lowBits, highBits, CodeResolution(type, &rawRange)};
    }
    return memo->Resolution;
}

// Fills `view`, but for its array, from ranged data whose samples are the raw codes `raw`
// behind the gain/offset view `codes`; false where the data's unit is unknown.
bool TakeRawCodes(IJXDataRanged &ranged,
                  IArrayNewGainOffset &codes,
                  IArrayNew &raw,
                  TRawCodesView &view)
{
    WideString unit = ranged.GetUnit();
    if (IsUnknownUnit(unit)) {
        return false;
    }
    view.Gain = codes.GetGain();
    view.Offset = codes.GetOffset();
    view.Unit = std::move(unit);
    double low = (ranged.GetMin() - view.Offset) / view.Gain;
    double high = (ranged.GetMax() - view.Offset) / view.Gain;
    if (low > high) {
        std::swap(low, high);
    }
    view.Resolution = RawCodeResolution(raw.GetElementType(), low, high);
    return true;
}

bool ReadRawCodesView(IJXData *data, TRawCodesView &view)
{
    if (!data || Supports<IJXDataScaled>(data)) {
        return false;
    }
    const TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(data);
    const TComPtr<IArrayNewGainOffset> codes =
        ranged ? Query<IArrayNewGainOffset>(data->GetArray()) : nullptr;
    if (!codes || codes->GetGain() == 0) {
        return false;
    }
    TComPtr<IArrayNew> raw = codes->GetSource();
    if (!raw || Supports<IArrayNewGainOffset>(raw.Get())) {
        return false;
    }
    // Ranged data is numeric: its own unit is the data's unit.
    if (!TakeRawCodes(*ranged, *codes, *raw, view)) {
        return false;
    }
    view.Array = std::move(raw);
    return true;
}

// Lengths of arrays that span more than 32 bits (an unbounded axis) are not counts.
bool BoundedLength(IArrayNew *array, std::int64_t &length) noexcept
{
    const std::int64_t low = array->GetLow();
    const std::int64_t high = array->GetHigh();
    if (high < low) {
        length = 0;
        return true;
    }
    if (high - low >= std::numeric_limits<std::int32_t>::max() || high - low < 0) {
        return false;
    }
    length = high - low + 1;
    return true;
}

// What both block readers below ask of the data and its array, asked once: whether the data
// is a scaled view, the data as ranged data (only when it is no scaled view) and the array's
// gain/offset view.
struct TBlockForm
{
    bool Scaled = false;
    TComPtr<IJXDataRanged> Ranged;
    TComPtr<IArrayNewGainOffset> Codes;
};

TBlockForm ReadBlockForm(IJXData *data, IArrayNew *array)
{
    TBlockForm form;
    form.Scaled = Supports<IJXDataScaled>(data);
    if (!form.Scaled) {
        form.Ranged = Query<IJXDataRanged>(data);
    }
    if (array) {
        form.Codes = Query<IArrayNewGainOffset>(array);
    }
    return form;
}

// A measured block in the form instruments deliver it: ranged data (not a scaled view, not
// nested) whose array shows raw codes through a gain/offset view, on a linear axis of its
// own whose array is no section. Everything a source reads of it is read here once, with
// the same answers the general reading gives such data: its own nested element, already on
// a linear base, its raw codes view. False for any other data.
struct TMeasuredBlock
{
    // The block as ranged data and its raw codes (Codes.Array is not set): the caller's
    // known parts, or the form's and the reference below.
    IJXDataRanged *Ranged = nullptr;
    IArrayNew *RawCodes = nullptr;
    TComPtr<IArrayNew> RawCodesRef;
    TRawCodesView Codes;
    // The axis: the caller's known parts or the references below.
    IJXData *Base = nullptr;
    IJXDataLinear *Lin = nullptr;
    IArrayNew *BaseArray = nullptr;
    TComPtr<IJXData> BaseRef;
    TComPtr<IJXDataLinear> LinRef;
    TComPtr<IArrayNew> BaseArrayRef;
};

// form: ReadBlockForm of data and array, unless known gives the block as ranged data.
bool ReadMeasuredBlock(IJXData *data,
                       const TComPtr<IArrayNew> &array,
                       const TKnownBlockParts *known,
                       const TBlockForm *form,
                       TMeasuredBlock &block)
{
    if (!array || array->GetElementType() == vtIJXData || HasRecordElements(array.Get())) {
        return false;
    }
    IArrayNewGainOffset *codes = nullptr;
    if (known && known->Ranged) {
        block.Ranged = known->Ranged;
        codes = known->Codes;
        block.RawCodes = known->RawCodes;
    } else {
        // Ranged data that is no scaled view is numeric data of its own.
        if (form->Scaled || !form->Ranged) {
            return false;
        }
        if (!form->Codes || form->Codes->GetGain() == 0) {
            return false;
        }
        block.RawCodesRef = form->Codes->GetSource();
        if (!block.RawCodesRef || Supports<IArrayNewGainOffset>(block.RawCodesRef.Get())) {
            return false;
        }
        block.Ranged = form->Ranged.Get();
        codes = form->Codes.Get();
        block.RawCodes = block.RawCodesRef.Get();
    }
    if (codes->GetGain() == 0 || block.RawCodes->GetElementType() == vtIJXData) {
        return false;
    }
    if (known && known->Base) {
        block.Base = known->Base;
        block.Lin = known->Lin;
        block.BaseArray = known->BaseArray;
    } else {
        block.BaseRef = data->GetBase();
        block.LinRef = Query<IJXDataLinear>(block.BaseRef);
        block.BaseArrayRef = block.BaseRef ? block.BaseRef->GetArray() : nullptr;
        block.Base = block.BaseRef.Get();
        block.Lin = block.LinRef.Get();
        block.BaseArray = block.BaseArrayRef.Get();
    }
    bool is32 = false;
    if (!block.Lin || !block.BaseArray || IsIntegerSectionArray(block.BaseArray, is32)) {
        return false;
    }
    return TakeRawCodes(*block.Ranged, *codes, *block.RawCodes, block.Codes);
}

// A block of plain numbers (no scaled view, no gain/offset view, no records) on a linear
// axis of its own, the form resampling and other workers give. Everything a source reads of
// it is read here once, with the same answers the general reading gives such data: it is its
// own nested element and its own unscaled data, and it stays itself on its linear base.
struct TPlainBlock
{
    TComPtr<IJXDataNumeric> Numeric;
    TComPtr<IJXDataRanged> Ranged;
    TComPtr<IJXData> Base;
    TComPtr<IJXDataLinear> Lin;
    TComPtr<IArrayNew> BaseArray;
};

bool ReadPlainBlock(IJXData *data, IArrayNew *array, const TBlockForm &form, TPlainBlock &block)
{
    if (!array) {
        return false;
    }
    const TJXVarType type = array->GetElementType();
    if (type < vtInt8 || type > vtFloat64 || form.Codes || form.Scaled) {
        return false;
    }
    block.Numeric = Query<IJXDataNumeric>(data);
    if (!block.Numeric) {
        return false;
    }
    block.Base = data->GetBase();
    block.Lin = Query<IJXDataLinear>(block.Base);
    block.BaseArray = block.Base ? block.Base->GetArray() : nullptr;
    if (!block.Lin || !block.BaseArray) {
        return false;
    }
    block.Ranged = form.Ranged;
    return true;
}

// The value range of a plain block, as GetDataValueRange gives it: its own range when it
// has one, otherwise the extremes of its samples; false without samples or with a NaN.
bool PlainBlockValueRange(const TPlainBlock &block, IArrayNew *array, double &min, double &max)
{
    if (block.Ranged) {
        return GetRangedDataValueRange(block.Ranged.Get(), min, max, true);
    }
    if (array->GetHigh() < array->GetLow()) {
        return false;
    }
    try {
        double a = 0;
        double b = 0;
        ArrayMinMax(array, a, b);
        min = a;
        max = b;
        return true;
    } catch (const EJXData &) {
        return false;
    } catch (const EInvalidOp &) {
        return false;
    }
}

// Whether the source answers the channel-trigger interface, as the caller knows it or asked.
bool SourceIsTriggerChannel(TCustomSource *aSource, const TKnownBlockParts *known)
{
    if (known && known->Trigger) {
        return *known->Trigger;
    }
    return IsTriggerChannel(static_cast<ISource *>(aSource));
}

// What a source is described from: the data that gives the samples (its array `Array`, as
// raw codes when `Scaled`, to be read through the view's gain and offset), its axis and its
// value range. Borrowed from the caller's references.
struct TSourceParts
{
    IJXData *Plain = nullptr;
    IJXData *Base = nullptr;
    IArrayNew *BaseArray = nullptr;
    IJXDataLinear *Lin = nullptr;
    // Lin is the base itself (not a level further down).
    bool LinIsBase = false;
    IArrayNew *Array = nullptr;
    const TRawCodesView *View = nullptr;
    bool Scaled = false;
    bool Trigger = false;
    double Min = 0;
    double Max = 0;
};

std::int64_t DescribeSource(TCustomSource *aSource,
                            const TSourceParts &parts,
                            bool bCopyData,
                            std::int64_t nOffset)
{
    IArrayNew *array = parts.Array;
    IJXDataLinear *lin = parts.Lin;
    const TRawCodesView &view = *parts.View;
    const bool firstPart = nOffset == 0;
    // Sample k of the part stands at index first + k of its axis, up to the axis's end. The
    // first part begins with the data's first sample (a backward difference has none at the
    // axis's first index, a filter with delay has fewer): no sample stands before the
    // signal's first. A later part covers its whole axis, zeros up to its data's first
    // sample, so that the parts follow each other as their axes do. Data outside its axis
    // is left out.
    std::int64_t length = 0;
    (void)BoundedLength(array, length);
    std::int64_t count = length;
    const bool empty = count == 0;
    std::int64_t first = array->GetLow();
    std::int64_t baseCount = 0;
    if (parts.Base && parts.BaseArray && BoundedLength(parts.BaseArray, baseCount)) {
        const std::int64_t baseLow = parts.BaseArray->GetLow();
        first = firstPart && !empty ? std::clamp(first, baseLow, baseLow + baseCount) : baseLow;
        count = baseLow + baseCount - first;
    }
    const std::int64_t lead = array->GetLow() - first;
    if (firstPart) {
        DescribeFirstSample(aSource, lin, first, parts.Trigger);
        const double step = lin && lin->GetDelta() != 0 ? 1 / lin->GetDelta() : 1;
        // A linear axis is numeric data of its own.
        TComPtr<IJXDataNumeric> queried;
        IJXDataNumeric *baseNumeric = parts.LinIsBase ? lin : nullptr;
        if (!baseNumeric && parts.Base) {
            queried = Query<IJXDataNumeric>(parts.Base);
            baseNumeric = queried.Get();
        }
        if (baseNumeric && baseNumeric->GetUnit() == UnitFrequency) {
            aSource->SetDomain(TDomain::dmFrequency);
            aSource->SetBinsPerHz(step);
        } else {
            aSource->SetDomain(TDomain::dmTime);
            aSource->SetSampleFrequency(step);
        }
        aSource->SetDateTime(
            UnixNanosecondsToDateTime(lin ? lin->GetTimeStamp() : parts.Plain->GetTimeStamp()));
    }

    if (firstPart) {
        aSource->SetUnit(view.Unit);
        aSource->SetMinMaxVal(parts.Min, parts.Max, /*bForce=*/false);
    } else {
        aSource->SetMinMaxVal(std::min(aSource->GetMinVal(), parts.Min),
                              std::max(aSource->GetMaxVal(), parts.Max),
                              false);
    }
    aSource->SetResolution(static_cast<std::int32_t>(Round(view.Resolution)));

    if (bCopyData) {
        double gain = 1;
        double offset = 0;
        if (array->GetElementType() == vtBool16) {
            gain = 1.0 / 65535;
        } else if (parts.Scaled) {
            gain = view.Gain;
            offset = view.Offset;
        }
        std::int64_t available = count;
        double *target = GetSourceTarget(aSource, nOffset, available);
        if (target && available > 0) {
            if (empty) {
                std::fill(target, target + available, 0.0);
            } else {
                const std::int64_t zeros = std::clamp<std::int64_t>(lead, 0, available);
                std::fill(target, target + zeros, 0.0);
                const std::int64_t skipped = std::max<std::int64_t>(-lead, 0);
                const std::int64_t n = std::min(available - zeros, length - skipped);
                TComPtr<IArrayNewAccessor> access = array->GetAccessor();
                if (n > 0
                    && !ConvertValues(static_cast<const std::uint8_t *>(access->GetDataPointer())
                                          + skipped * array->GetElementSize(),
                                      target + zeros,
                                      array->GetElementType(),
                                      vtFloat64,
                                      static_cast<std::int32_t>(n),
                                      gain,
                                      offset)) {
                    throw EJXDUnsupportedDataType();
                }
            }
        }
    }
    return count;
}

// SetSourceFromPlainData for data whose array (aData's) the caller has read.
std::int64_t SetSourceFromPlainArray(TCustomSource *aSource,
                                     IJXData *aData,
                                     TComPtr<IArrayNew> array,
                                     bool bCopyData,
                                     std::int64_t nOffset,
                                     double rLastValue,
                                     const TKnownBlockParts *known)
{
    if (!aData) {
        return 0;
    }
    if (aSource->GetDataTypeSI() != dtFloat64) {
        bCopyData = false;
    }
    const bool firstPart = nOffset == 0;
    if (bCopyData && !firstPart && nOffset <= aSource->GetDataSize()) {
        if (const auto *buffer = static_cast<const double *>(aSource->GetDataPointer())) {
            rLastValue = buffer[nOffset - 1];
        }
    }

    // The form is asked only when the caller does not know the block.
    TBlockForm form;
    const bool formKnown = known && known->Ranged;
    if (!formKnown) {
        form = ReadBlockForm(aData, array.Get());
    }
    TMeasuredBlock block;
    if (ReadMeasuredBlock(aData, array, known, &form, block)) {
        TSourceParts parts;
        // A measured block is no scaled view.
        if (!GetPlainRangedDataValueRange(block.Ranged, parts.Min, parts.Max, true)) {
            parts.Min = aSource->GetMinVal();
            parts.Max = aSource->GetMaxVal();
        }
        parts.Trigger = SourceIsTriggerChannel(aSource, known);
        parts.Plain = aData;
        parts.Base = block.Base;
        parts.BaseArray = block.BaseArray;
        parts.Lin = block.Lin;
        parts.LinIsBase = true;
        parts.Array = block.RawCodes;
        parts.View = &block.Codes;
        parts.Scaled = true;
        return DescribeSource(aSource, parts, bCopyData, nOffset);
    }

    TPlainBlock plainBlock;
    if (!formKnown && ReadPlainBlock(aData, array.Get(), form, plainBlock)) {
        TSourceParts parts;
        if (!PlainBlockValueRange(plainBlock, array.Get(), parts.Min, parts.Max)) {
            parts.Min = aSource->GetMinVal();
            parts.Max = aSource->GetMaxVal();
        }
        parts.Trigger = SourceIsTriggerChannel(aSource, known);
        TRawCodesView view;
        view.Unit = plainBlock.Numeric->GetUnit();
        std::pair<double, double> range;
        if (plainBlock.Ranged) {
            range = {plainBlock.Ranged->GetMin(), plainBlock.Ranged->GetMax()};
        }
        view.Resolution =
            CodeResolution(array->GetElementType(), plainBlock.Ranged ? &range : nullptr);
        parts.Plain = aData;
        parts.Base = plainBlock.Base.Get();
        parts.BaseArray = plainBlock.BaseArray.Get();
        parts.Lin = plainBlock.Lin.Get();
        parts.LinIsBase = true;
        parts.Array = array.Get();
        parts.View = &view;
        parts.Scaled = false;
        return DescribeSource(aSource, parts, bCopyData, nOffset);
    }

    if (HasRecordElements(array.Get())) {
        TComPtr<IJXData> base = aData->GetBase();
        TComPtr<IArrayNew> sections = array;
        if (!IsSectionArray(sections.Get())) {
            sections = base ? base->GetArray() : nullptr;
        }
        TComPtr<IJXDataLinear> lin;
        if (IsSectionArray(sections.Get()) && SupportsInBase<IJXDataLinear>(aData, lin)) {
            return SetSourceFromSections(aSource,
                                         sections.Get(),
                                         lin.Get(),
                                         SourceIsTriggerChannel(aSource, known),
                                         bCopyData,
                                         nOffset);
        }
    }

    TSourceParts parts;
    if (!GetDataValueRange(aData, parts.Min, parts.Max, /*bCorrectResolution=*/true)) {
        parts.Min = aSource->GetMinVal();
        parts.Max = aSource->GetMaxVal();
    }
    TComPtr<IJXData> data(aData);
    // The base of data, read once: data already on a linear base stays itself.
    TComPtr<IJXData> dataBase = aData->GetBase();
    if (dataBase) {
        data = ResampleToLinearBase(
            aData, rLastValue, bCopyData ? TResampleOptions{roPlace} : TResampleOptions{});
        if (data.Get() != aData) {
            dataBase = data ? data->GetBase() : nullptr;
        }
    }
    parts.Trigger = SourceIsTriggerChannel(aSource, known);
    // The unscaled data: its array, unit, gain and offset (for data of another unit) and
    // resolution.
    TComPtr<IJXData> plain;
    TRawCodesView view;
    bool scaled = false;
    // A trigger channel's start reads the index of the first sample from the base, or
    // without one from the array, which differs between the view and its raw codes.
    TComPtr<IJXData> base;
    if (data && (!parts.Trigger || dataBase) && ReadRawCodesView(data.Get(), view)) {
        plain = data;
        base = std::move(dataBase);
        array = view.Array;
        scaled = true;
    } else {
        TComPtr<IJXDataScaled> scaler;
        plain = data ? GetUnscaledData(data.Get(), scaler) : nullptr;
        array = plain ? plain->GetArray() : nullptr;
        TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(plain);
        if (!array || !numeric) {
            return 0;
        }
        scaled = static_cast<bool>(scaler);
        view.Unit = scaled ? scaler->GetUnit() : numeric->GetUnit();
        if (scaled) {
            view.Gain = scaler->GetGain();
            view.Offset = scaler->GetOffset();
        }
        view.Resolution = GetDataResolution(plain.Get());
        base = plain->GetBase();
    }
    // The raw codes share the data's base, flags and time stamp.
    TComPtr<IJXDataLinear> lin;
    if (!SupportsInBaseChain<IJXDataLinear>(base.Get(), lin) && base) {
        return 0;
    }
    TComPtr<IArrayNew> baseArray = base ? base->GetArray() : nullptr;
    parts.Plain = plain.Get();
    parts.Base = base.Get();
    parts.BaseArray = baseArray.Get();
    parts.Lin = lin.Get();
    parts.Array = array.Get();
    parts.View = &view;
    parts.Scaled = scaled;
    return DescribeSource(aSource, parts, bCopyData, nOffset);
}

} // namespace

double *GetSourceTarget(TCustomSource *aSource, std::int64_t nOffset, std::int64_t &nCount)
{
    const std::int64_t size = aSource->GetDataSize();
    if (nOffset + nCount > size) {
        nCount = size - nOffset;
    }
    auto *buffer = static_cast<double *>(aSource->GetDataPointer());
    return buffer ? buffer + nOffset : nullptr;
}

namespace {

std::int64_t SetSourceFromNestedKnown(TCustomSource *aSource,
                                      IJXData *aData,
                                      bool bCopyData,
                                      std::int64_t nOffset,
                                      double rLastValue,
                                      const TKnownBlockParts *known)
{
    // Not nested unless its elements are data objects.
    TComPtr<IArrayNew> array = aData ? aData->GetArray() : nullptr;
    if (!array || array->GetElementType() != vtIJXData) {
        return SetSourceFromPlainArray(
            aSource, aData, std::move(array), bCopyData, nOffset, rLastValue, known);
    }
    // The known axis is the nested block's; its children lie on axes of their own.
    TKnownBlockParts childKnown;
    if (known) {
        childKnown.Trigger = known->Trigger;
    }
    TComPtr<IJXData> plain;
    TComPtr<IJXDataScaled> scaled;
    (void)TryGetUnscaledData(aData, plain, scaled);
    TComPtr<IArrayNew> children = plain->GetArray();
    const std::int64_t count = children->GetHigh() - children->GetLow() + 1;
    std::int64_t total = 0;
    for (std::int64_t pos = 0; pos < count; ++pos) {
        TComPtr<IJXData> child = NestedElementAt(children.Get(), pos);
        total += SetSourceFromNestedKnown(aSource,
                                          ApplyScaling(child.Get(), scaled.Get()).Get(),
                                          bCopyData,
                                          nOffset + total,
                                          rLastValue,
                                          &childKnown);
    }
    return total;
}

void SetSourceFromDataKnown(TCustomSource *aSource,
                            IJXData *aData,
                            bool bSetSize,
                            bool bCopyData,
                            double rLastValue,
                            const TKnownBlockParts *known)
{
    const THoldSignalScope held(aSource, /*bFireChanging=*/false, known && known->SourceHeld);
    try {
        if (bSetSize) {
            aSource->SetDataSize(SetSourceFromNestedKnown(aSource, aData, false, 0, 0.0, known));
        }
        if (bCopyData) {
            (void)SetSourceFromNestedKnown(aSource, aData, true, 0, rLastValue, known);
        }
    } catch (const EJXData &) {
        aSource->SetDataSize(0);
    }
}

} // namespace

void SetSourceFromData(
    TCustomSource *aSource, IJXData *aData, bool bSetSize, bool bCopyData, double rLastValue)
{
    SetSourceFromDataKnown(aSource, aData, bSetSize, bCopyData, rLastValue, nullptr);
}

void SetSourceFromData(TCustomSource *aSource,
                       IJXData *aData,
                       bool bSetSize,
                       bool bCopyData,
                       double rLastValue,
                       const TKnownBlockParts &known)
{
    SetSourceFromDataKnown(aSource, aData, bSetSize, bCopyData, rLastValue, &known);
}

std::int64_t SetSourceFromNestedData(
    TCustomSource *aSource, IJXData *aData, bool bCopyData, std::int64_t nOffset, double rLastValue)
{
    return SetSourceFromNestedKnown(aSource, aData, bCopyData, nOffset, rLastValue, nullptr);
}

std::int64_t SetSourceFromPlainData(
    TCustomSource *aSource, IJXData *aData, bool bCopyData, std::int64_t nOffset, double rLastValue)
{
    return SetSourceFromPlainArray(aSource,
                                   aData,
                                   aData ? aData->GetArray() : nullptr,
                                   bCopyData,
                                   nOffset,
                                   rLastValue,
                                   nullptr);
}

} // namespace kelvara
