/*
 * Cuts a record to a section of its samples. DoWork passes input 0 to Cut and moves the result to
 * output 0 if that slot exists. Cut takes the scaling off, turns the range into sample indexes of
 * the input, cuts samples and base to the same section and finally puts the scaling back on.
 */
#include "display/graph/core/TWorkerSlice.h"

#include "data/arrays/JXDataExceptions.h"
#include "data/objects/IJXDataFactory.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXSectionData.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXCustomData.h"
#include "platform/rtl/CheckedMath.h"

#include <array>

namespace kelvara {

TComPtr<IJXData> TWorkerSlice::GetEmptyResult()
{
    return CreateEmptyData();
}

void TWorkerSlice::DoWork()
{
    TComPtr<IJXData> result = Cut(GetInput(0).Get());
    if (PIJXData slot = GetOutput(0)) {
        *slot = std::move(result);
    }
}

TComPtr<IJXData> TWorkerSlice::Cut(IJXData *input)
{
    if (!FRange) {
        return TComPtr<IJXData>(input);
    }
    TIndexRange range;
    if (!IsSectionOfBase(FRange.Get(), range)) {
        throw EJXDMissingInputRangeSection();
    }
    TComPtr<IJXDataScaled> scaled;
    TComPtr<IJXData> data = GetUnscaledData(input, scaled);
    std::int64_t first = range.First;
    std::int64_t last = range.Last;

    TComPtr<IJXData> rangeBase = FRange->GetBase();
    TComPtr<IJXDataLinear> rangeAxis;
    TComPtr<IJXDataLinear> dataAxis;
    if (rangeBase && Supports<IJXDataLinear>(rangeBase.Get(), rangeAxis)
        && SupportsInBase<IJXDataLinear>(data.Get(), dataAxis)) {
        const double step = dataAxis->GetDelta();
        // The step is the divisor below, so zero has to be refused first.
        if (step == 0) {
            throw EJXDInvalidData();
        }
        const double start = dataAxis->GetStart();
        // Carries the range over by value, not by index: if the input starts at 10 with step 0.5,
        // range values 12 and 15 become samples 4 and 10. A range without a base skips this and
        // its indexes are used directly.
        first = Round((rangeAxis->GetValue(first) - start) / step);
        last = Round((rangeAxis->GetValue(last) - start) / step);
    } else if (rangeBase) {
        throw EJXDUnsupportedInputBase();
    }

    TComPtr<IJXDataFactory> factory = CreateDataFactory(data.Get());
    TComPtr<IJXData> withArray;
    // An array without elements has its high index below the low one and takes the other branch,
    // where only the base is cut.
    if (TryGetArray(data.Get(), withArray)
        && withArray->GetArray()->GetHigh() >= withArray->GetArray()->GetLow()) {
        factory->SetArray(factory->GetArray()->SliceFromTo(first, last));
        // SubData wants a count while the slice takes both ends, hence the 1: samples 4 to 10 are
        // 7 values.
        factory->SetBase(SubData(factory->GetBase().Get(), first, last - first + 1));
    } else {
        TComPtr<IJXData> base = data ? data->GetBase() : TComPtr<IJXData>();
        TIndexRange baseSection;
        if (IsSectionOfBase(base.Get(), baseSection)) {
            const std::array<TIndexRange, 2> ranges = {MakeIndexRange(first, last), baseSection};
            const TIndexRange both = IntersectIndexRanges(range, ranges, 1);
            factory->SetBase(CreateSectionData(
                both.First, both.Last, base->GetBase(), base->GetFlags(), base->GetTimeStamp(), 0));
        } else if (base && !Supports<IJXDataLinear>(base.Get())) {
            throw EJXDUnsupportedInputData();
        } else {
            // Reached with a linear base or with none at all; in the latter case the section lies
            // over an empty base.
            factory->SetBase(
                CreateSectionData(first, last, base, DataFlagEnds, /*timeStamp=*/0, 0));
        }
    }
    return ApplyScaling(factory->Build().Get(), scaled.Get());
}

} // namespace kelvara
