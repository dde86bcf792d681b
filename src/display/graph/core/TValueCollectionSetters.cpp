// The value collection's settings.
#include "display/graph/core/StdMeasurementComputation.h"
#include "display/graph/core/TValueCollection.h"
#include "display/graph/core/TValueCollection_p.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "signals/ISource.h"
#include "signals/SignalListRoutines.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kelvara {

// Stores the caption and then takes it over as the name too, before the handler runs, so a
// listener finds both already updated.
void TValueCollection::SetCaption(const WideString &value)
{
    if (!Replace(FCaption, value)) {
        return;
    }
    SetName(value);
    if (OnCaptionChanged) {
        OnCaptionChanged(this);
    }
}

// The new limit is stored first, then the current selection is cut down to it: with A, B selected
// and B, C newly allowed, only B stays selected. C becomes available but is not selected by this
// step.
void TValueCollection::SetAllowedStdMeasurements(TStdMeasurements value)
{
    if (!Replace(FAllowedStdMeasurements, value)) {
        return;
    }
    SetStdMeasurements(FStdMeasurements & value);
    UpdateAddEnabled();
    if (OnAllowedStdMeasurementsChanged) {
        OnAllowedStdMeasurementsChanged(this);
    }
}

void TValueCollection::SetDomain(TDomain value)
{
    if (!Replace(FDomain, value)) {
        return;
    }
    // The allowed set follows the domain before DomainChanged runs, so that step already works
    // with the measurements of the new domain.
    UpdateAllowedStdMeasurements();
    DomainChanged();
}

void TValueCollection::SetUseSubRange(bool value)
{
    if (!Replace(FUseSubRange, value)) {
        return;
    }
    // The cursor-range rows stay when the sub-range goes off.
    UpdateAddEnabled();
    // The sub-range flag is one of the parameters ComputeMeasurements passes on, so the values of
    // each source have to be worked out again.
    RecomputeAll();
    if (OnUseSubRangeChanged) {
        OnUseSubRangeChanged(this);
    }
    if (OnUseSubRangeChanged2) {
        OnUseSubRangeChanged2(this);
    }
}

void TValueCollection::SetUseAxisBoundsRange(bool value)
{
    if (!Replace(FUseAxisBoundsRange, value)) {
        return;
    }
    UpdateAddEnabled();
    // ComputeMeasurements does not use this flag; it only enters the top, bottom and difference
    // values, so a full recompute is not needed.
    ComputeAllHorizontalCursorValues();
    if (OnUseAxisBoundsRangeChanged) {
        OnUseAxisBoundsRangeChanged(this);
    }
    if (OnAllowedStdMeasurementsChanged) {
        OnAllowedStdMeasurementsChanged(this);
    }
}

void TValueCollection::SetCanEnableSubRange(bool value)
{
    SetCanEnable(FCanEnableSubRange, value);
}

void TValueCollection::SetCanEnableAxisBoundsRange(bool value)
{
    SetCanEnable(FCanEnableAxisBoundsRange, value);
}

// Shared by both enabling flags, which is why the field comes in by reference. The handler fires
// whenever the flag flips, even if the allowed set comes out the same.
void TValueCollection::SetCanEnable(bool &field, bool value)
{
    if (!Replace(field, value)) {
        return;
    }
    UpdateAllowedStdMeasurements();
    if (OnAllowedStdMeasurementsChanged) {
        OnAllowedStdMeasurementsChanged(this);
    }
}

void TValueCollection::SetMeasurementDataRange(TMeasurementDataRange value)
{
    if (Replace(FMeasurementDataRange, value)) {
        RecomputeAll();
        InterfaceItems().Changed("MeasurementDataRange");
    }
}

void TValueCollection::SetInterpolate(bool value)
{
    if (Replace(FInterpolate, value)) {
        RecomputeAll();
    }
}

void TValueCollection::SetAbsoluteMinMaxVal(bool value)
{
    if (Replace(FAbsoluteMinMaxVal, value)) {
        RecomputeAll();
    }
}

void TValueCollection::SetDBmRefResistance(double value)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values:
    // NaN > 0 is false, whereas a test for value <= 0 would let NaN through.
    if (!(value > 0) || value == FDBmRefResistance) {
        return;
    }
    FDBmRefResistance = value;
    RecomputeAll();
}

void TValueCollection::SetAutoDigitCount(bool value)
{
    if (!Replace(FAutoDigitCount, value)) {
        return;
    }
    // The measured numbers stay as they are; each cell is merely reported as changed, for every
    // pair of source and row.
    for (std::int32_t s = 0; s < GetSourceCount(); ++s) {
        for (std::int32_t row = 0; row < GetMeasurementCount(); ++row) {
            SourceValueChanged(row, s);
        }
    }
}

void TValueCollection::SetShowDateTime(bool value)
{
    if (Replace(FShowDateTime, value)) {
        MinMaxValChanged();
    }
}

void TValueCollection::SetMinMaxValUncertainty(double value)
{
    using namespace value_collection_detail;
    // SameValue treats two NaNs as equal, so setting an unknown uncertainty again does not notify
    // anyone.
    if (SameValue(value, FMinMaxValUncertainty)) {
        return;
    }
    FMinMaxValUncertainty = value;
    if (OnMinMaxValChanged) {
        OnMinMaxValChanged(this);
    }
}

void TValueCollection::SetMinMaxVal(double rMin, double rMax)
{
    using namespace value_collection_detail;
    if (SameValue(rMin, FMinVal) && SameValue(rMax, FMaxVal)) {
        return;
    }
    // The ends may come in either order; a call with 5 and 2 is stored as 2 and 5.
    FMinVal = std::min(rMin, rMax);
    FMaxVal = std::max(rMin, rMax);
    MinMaxValChanged();
}

void TValueCollection::PretendChanges(std::int32_t source, std::uint32_t changes)
{
    // Holding the pointer keeps the source alive during the call; an index without a source is
    // ignored.
    const TComPtr<ISource> s = GetSource(source);
    if (s) {
        EventSink().PretendChanges(s.Get(), changes);
    }
}

// Forces a new computation by announcing new data for each source in turn. The bit used lies
// outside the name and resolution bits that ComputeMeasurements ignores, and it does not include
// the unit bit, so units are not rewritten.
void TValueCollection::RecomputeAll()
{
    using namespace value_collection_detail;
    for (std::int32_t s = 0; s < GetSourceCount(); ++s) {
        PretendChanges(s, ChangeNewData);
    }
}

} // namespace kelvara
