#include "processing/workers/TCustomWorkerResamplingMethod.h"

#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXRecords.h"
#include "data/arrays/TCustomArrayNew.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataRanged.h"
#include "processing/workers/ResamplingIndex.h"
#include "processing/workers/ScaledInput.h"
#include "processing/workers/WorkerResults.h"

#include <cmath>
#include <limits>
#include <utility>

namespace kelvara {
namespace {

// The stored root index of element nIndex of an index array (vtIndex32 or vtIndex64).
std::int64_t StoredIndex(IArrayNew *indices, const void *raw, std::int64_t nIndex)
{
    const std::int64_t at = nIndex - indices->GetLow();
    return indices->GetElementType() == vtIndex32 ? static_cast<const TIndex32 *>(raw)[at].nIndex
                                                  : static_cast<const TIndex64 *>(raw)[at].nIndex;
}

// SubData(axis, nFirst, nCount) of an axis without base or scaling, built as the data factory
// builds it but without one, once per block of a stream: a new axis over the slice of the
// axis's array, with its unit and time stamp and its flags, marked as continuing unless the
// part starts the axis and as not ending unless it ends it. A part outside the axis or the
// whole axis takes the general way.
TComPtr<IJXData> PartOfPlainAxis(IJXDataLinear *axis, std::int64_t nFirst, std::int64_t nCount)
{
    const TComPtr<IArrayNew> array = axis->GetArray();
    std::int64_t nLast = 0;
    if (array && nCount >= 0 && nCount <= std::numeric_limits<std::int32_t>::max()
        && !__builtin_add_overflow(nFirst, nCount - 1, &nLast)) {
        const std::int64_t low = array->GetLow();
        const std::int64_t high = array->GetHigh();
        if (low <= nFirst && nLast <= high && (low != nFirst || nLast != high)) {
            TComPtr<TJXDataLinear> part = NewData<TJXDataLinear>(
                array->Slice(nFirst, static_cast<std::int32_t>(nCount)), /*continuous=*/false);
            part->SetUnit(axis->GetUnit());
            std::uint32_t flags = axis->GetFlags();
            if (low != nFirst) {
                flags |= DataFlagContinues;
            }
            if (nLast != high) {
                flags &= ~DataFlagEnds;
            }
            part->SetFlags(flags);
            part->SetTimeStamp(axis->GetTimeStamp());
            return part;
        }
    }
    return SubData(axis, nFirst, nCount);
}

bool AcceptableValue(double value, double current) noexcept
{
    // NaN fails the first test.
    return value > 0 && value != current;
}

} // namespace

TCustomWorkerResamplingMethod::TCustomWorkerResamplingMethod()
{
    InvalidateCache();
}

TComPtr<IJXData> TCustomWorkerResamplingMethod::RunOnce(
    TComPtr<TCustomWorkerResamplingMethod> method, IJXData *input, double ratio) noexcept
{
    struct TFreeMethod
    {
        TCustomWorkerResamplingMethod *Method;
        ~TFreeMethod() { Method->Free(); }
    } freeMethod{method.Get()};
    try {
        method->SetMode(rmRatio);
        method->SetRatio(ratio);
        TComPtr<IJXData> result;
        method->Process(result, input);
        return result;
    } catch (...) {
        return nullptr;
    }
}

void TCustomWorkerResamplingMethod::SetRatio(double value)
{
    if (AcceptableValue(value, FRatio)) {
        FRatio = value;
        InvalidateCache();
        PropertyChanged("Ratio");
    }
}

void TCustomWorkerResamplingMethod::SetOutputSampleFrequency(double value)
{
    if (AcceptableValue(value, FOutputSampleFrequency)) {
        FOutputSampleFrequency = value;
        InvalidateCache();
        PropertyChanged("OutputSampleFrequency");
    }
}

void TCustomWorkerResamplingMethod::SetMode(TResampleMode value)
{
    if (value != FMode) {
        FMode = value;
        InvalidateCache();
        PropertyChanged("Mode");
    }
}

void TCustomWorkerResamplingMethod::SetLinearBase(TComPtr<IJXDataLinear> value)
{
    if (value.Get() != FLinearBase.Get()) {
        FLinearBase = std::move(value);
        InvalidateCache();
    }
}

void TCustomWorkerResamplingMethod::InvalidateCache()
{
    TJXDataWorkerSISO::InvalidateCache();
    FCacheLinBase = nullptr;
    FLastOutputIndex = -1;
}

TComPtr<IJXData> TCustomWorkerResamplingMethod::GetEmptyResult()
{
    return CreateNumericData(vtFloat32, u"?", 0);
}

void TCustomWorkerResamplingMethod::DoWork()
{
    // 1. The input's plain data and scaling.
    const TComPtr<IJXData> input = GetInput(0);
    auto [plain, scaled, gain, offset, unit] = SplitScaling(input.Get());

    // 2. Numeric data on a linear root axis; data without base stands on the sample index.
    if (!plain || (!FIsAnyDataTypeSupported && !Query<IJXDataNumeric>(plain))) {
        throw EJXDUnsupportedInputData();
    }
    const TComPtr<IArrayNew> array = plain->GetArray();
    // The common input of a stream stands directly on its root axis, neither index nor
    // section data: that base is the root, of no index kind, and spans its array's range.
    // Taken in one look, as each block of a stream asks again.
    const TComPtr<IJXData> base = plain->GetBase();
    TComPtr<IArrayNew> rootArray;
    if (base && !base->GetBase()) {
        rootArray = base->GetArray();
        const TJXVarType type = rootArray ? rootArray->GetElementType() : vtUndefined;
        if (type >= vtIndex32 && type <= vtSectionFloat64) {
            rootArray = nullptr;
        }
    }
    TComPtr<IJXData> otherRoot;
    if (!rootArray) {
        otherRoot = GetRootBase(plain.Get(), false);
        if (!otherRoot) {
            otherRoot = DefaultLinearBase();
        }
    }
    IJXData *const root = rootArray ? base.Get() : otherRoot.Get();
    const TComPtr<IJXDataLinear> rootAxis = Query<IJXDataLinear>(root);
    if (!rootAxis || !array) {
        throw EJXDUnsupportedInputData();
    }
    const double deltaIn = rootAxis->GetDelta();

    // 3. Ratio and output sample frequency in line, through the setters.
    switch (FMode) {
    case rmRatio:
        SetOutputSampleFrequency(FRatio / deltaIn);
        SetLinearBase(nullptr);
        break;
    case rmSampleFrequency:
        SetRatio(FOutputSampleFrequency * deltaIn);
        SetLinearBase(nullptr);
        break;
    case rmLinearBase:
        // No part of the program sets the axis for this mode; without one there is no grid.
        if (!FLinearBase || !(FLinearBase->GetDelta() > 0)) {
            throw EJXDUnsupportedInputData();
        }
        SetOutputSampleFrequency(1 / FLinearBase->GetDelta());
        SetRatio(FOutputSampleFrequency * deltaIn);
        break;
    }
    const double ratio = FRatio;

    // 4. The kind of base: a regular axis or 32- or 64-bit index data.
    // The base itself unless it is a section, then the data below it.
    const bool bSectionBase = !rootArray && IsSectionOfBaseData(base.Get());
    const TComPtr<IJXData> belowSection = bSectionBase ? base->GetBase() : nullptr;
    IJXData *const kindData = bSectionBase ? belowSection.Get() : base.Get();
    const TBaseStructType kind = rootArray ? bstUnknown : GetBaseStructType(kindData);
    if (kind != bstUnknown && kind != bstIndex32 && kind != bstIndex64) {
        throw EJXDUnsupportedInputData();
    }

    // 5. Nothing to do at ratio 1 on a regular axis.
    if (kind == bstUnknown && ratio == 1) {
        TComPtr<IJXData> same = input;
        if (FMode == rmLinearBase) {
            same = DataWithBase(input.Get(), TComPtr<IJXData>(FLinearBase));
        }
        if (const PIJXData slot = GetOutput(0)) {
            *slot = same;
        }
        return;
    }

    // 6. The output's element type.
    const TJXVarType inputType = array->GetElementType();
    const TJXVarType outputType = GetOutputElementType(inputType, gain, offset);
    if (outputType == vtUndefined) {
        throw EJXDUnsupportedInputDataType(inputType, array->GetRecordInfo().Get());
    }

    // 7. The input's index range in the root's index space.
    std::int64_t nFirst = array->GetLow();
    std::int64_t nLast = array->GetHigh();
    TIndexRange range;
    TComPtr<IJXData> indexBase;
    if (rootArray) {
        range = MakeIndexRange(rootArray->GetLow(), rootArray->GetHigh());
    } else if (kind == bstUnknown) {
        if (!base || !GetBaseIndexRange(base.Get(), range, nullptr)) {
            range = MakeIndexRange(nFirst, nLast);
        }
    } else {
        indexBase = TComPtr<IJXData>(kindData);
        TIndexRange section;
        const TComPtr<IArrayNew> indices = indexBase->GetArray();
        if (IsSectionOfBase(indexBase->GetBase().Get(), section)) {
            nFirst = section.First;
            nLast = section.Last;
            range = section;
        } else if (indices && indices->GetLength() > 0
                   && (indices->GetElementType() == vtIndex32
                       || indices->GetElementType() == vtIndex64)) {
            const TComPtr<IArrayNewAccessor> access = indices->GetAccessor();
            const void *raw = access->GetDataPointer();
            const std::int64_t low = std::max(nFirst, indices->GetLow());
            const std::int64_t high = std::min(nLast, indices->GetHigh());
            if (low <= high) {
                nFirst = StoredIndex(indices.Get(), raw, low);
                nLast = StoredIndex(indices.Get(), raw, high);
            } else {
                nFirst = 0;
                nLast = -1;
            }
            range = MakeIndexRange(StoredIndex(indices.Get(), raw, indices->GetLow()),
                                   StoredIndex(indices.Get(), raw, indices->GetHigh()));
        } else {
            nFirst = 0;
            nLast = -1;
            range = MakeIndexRange(0, -1);
        }
    }

    // 8. The first output index: the stream's next one, or the first at or after the input.
    const std::int64_t nOutFirst =
        FInStream ? FLastOutputIndex + 1 : OutputIndexAtOrAfter(nFirst, ratio);

    // 9. The output object and its axis.
    TComPtr<TJXDataNumeric> output;
    const TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(plain);
    if (ranged) {
        output = NewRangedResult(ranged->GetMin(), ranged->GetMax());
    } else {
        output = NewData<TJXDataNumeric>();
    }
    // Held by the method or by `root` while it works.
    IJXData *outputAxis = nullptr;
    bool bOwnAxis = false;
    if (FMode == rmLinearBase) {
        outputAxis = FLinearBase.Get();
    } else if (ratio == 1) {
        outputAxis = root;
    } else {
        if (!FCacheLinBase) {
            TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(/*continuous=*/true);
            axis->SetTimeStamp(root->GetTimeStamp());
            axis->SetStart(rootAxis->GetStart());
            axis->SetDelta(1 / FOutputSampleFrequency);
            axis->SetUnit(rootAxis->GetUnit());
            FCacheLinBase = axis;
        }
        outputAxis = FCacheLinBase.Get();
        bOwnAxis = true;
    }
    std::uint32_t flags = (plain->GetFlags() & DataFlagEnds) | DataFlagContinuous;
    if (FInStream) {
        flags |= DataFlagContinues;
    }
    output->SetFlags(flags);
    output->SetTimeStamp(plain->GetTimeStamp());

    // 10. The array of the most elements this block can give, cut to what was written.
    const std::int64_t wanted =
        std::max<std::int64_t>(0, OutputIndexAtOrAfter(nLast + 1, ratio) - nOutFirst);
    if (wanted > std::numeric_limits<std::int32_t>::max()) {
        throw EJXDIndexOutOfBounds(nOutFirst + wanted - 1,
                                   nOutFirst,
                                   nOutFirst + std::numeric_limits<std::int32_t>::max() - 1);
    }
    TJXArray::TNewForOverwrite made = TJXArray::CreateForOverwriteWithData(
        outputType, static_cast<std::int32_t>(wanted), nOutFirst);
    TComPtr<IArrayNew> values = std::move(made.Array);
    FWrittenExtremes = {};
    const std::int64_t produced = std::clamp<std::int64_t>(
        ResampleArray(array.Get(), indexBase.Get(), values.Get(), made.Data, gain, offset),
        0,
        wanted);
    const bool bExtremes = FWrittenExtremes.bKnown && FWrittenExtremes.nCount == produced;
    TCustomArrayNew *valuesRoot = produced < wanted || bExtremes ? made.Root : nullptr;
    if (produced < wanted) {
        // The new array is a stored root: it is shortened in place. A slice would copy the
        // elements once the root it cuts is let go.
        if (valuesRoot && valuesRoot->IsRoot()) {
            valuesRoot->SetLength(static_cast<std::int32_t>(produced));
        } else {
            values = values->Slice(nOutFirst, static_cast<std::int32_t>(produced));
            valuesRoot = nullptr;
        }
    }
    if (valuesRoot && bExtremes) {
        (void)valuesRoot->RecordExtremes(FWrittenExtremes.Min, FWrittenExtremes.Max);
    }
    FLastOutputIndex = values->GetHigh();
    output->SetArray(std::move(values));

    // 11. The part of the axis the output covers: as much as the input's base spans, unless
    // that is an unbounded axis.
    constexpr std::int64_t Unbounded = std::int64_t{1} << 53;
    const bool bBounded = range.First > -Unbounded && range.Last < Unbounded;
    TComPtr<IJXData> axisPart;
    if (bBounded && (range.First < nFirst || nLast < range.Last)) {
        const std::int64_t c = OutputIndexAtOrAfter(range.First, ratio);
        const std::int64_t n = OutputIndexAtOrAfter(range.Last + 1, ratio) - c;
        axisPart = SubDataFromTo(outputAxis, c, c + n - 1);
    } else if (bOwnAxis) {
        axisPart = PartOfPlainAxis(FCacheLinBase.Get(), nOutFirst, produced);
    } else {
        axisPart = SubData(outputAxis, nOutFirst, produced);
    }
    output->SetBase(std::move(axisPart));

    // 12. The input's scaling, unless the method wrote shown values.
    TComPtr<IJXData> result;
    if (gain != 1 || offset != 0) {
        result = ScaleData(output.Get(), gain, offset, unit);
    } else {
        output->SetUnit(unit);
        if (scaled && ranged) {
            auto *withRange = static_cast<TJXDataRanged *>(output.Get());
            const double g = scaled->GetGain();
            const double o = scaled->GetOffset();
            withRange->SetMin(ranged->GetMin() * g + o);
            withRange->SetMax(ranged->GetMax() * g + o);
        }
        result = std::move(output);
    }
    if (const PIJXData slot = GetOutput(0)) {
        *slot = std::move(result);
    }
}

} // namespace kelvara
