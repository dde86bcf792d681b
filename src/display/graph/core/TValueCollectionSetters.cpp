// The value collection's settings.
#include "display/graph/core/StdMeasurementComputation.h"
#include "display/graph/core/TValueCollection.h"
#include "display/graph/core/TValueCollection_p.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "signals/ISource.h"
#include "signals/SignalListRoutines.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kelvara {

using namespace value_collection_detail;

void TValueCollection::SetCaption(const WideString &value)
{
    if (value == FCaption) {
        return;
    }
    FCaption = value;
    SetName(value);
    if (OnCaptionChanged) {
        OnCaptionChanged(this);
    }
}

void TValueCollection::SetAllowedStdMeasurements(TStdMeasurements value)
{
    if (value == FAllowedStdMeasurements) {
        return;
    }
    FAllowedStdMeasurements = value;
    SetStdMeasurements(FStdMeasurements & value);
    UpdateAddEnabled();
    if (OnAllowedStdMeasurementsChanged) {
        OnAllowedStdMeasurementsChanged(this);
    }
}

void TValueCollection::SetDomain(TDomain value)
{
    if (value == FDomain) {
        return;
    }
    FDomain = value;
    UpdateAllowedStdMeasurements();
    DomainChanged();
}

void TValueCollection::SetUseSubRange(bool value)
{
    if (value == FUseSubRange) {
        return;
    }
    FUseSubRange = value;
    // The cursor-range rows stay when the sub-range goes off.
    UpdateAddEnabled();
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
    if (value == FUseAxisBoundsRange) {
        return;
    }
    FUseAxisBoundsRange = value;
    UpdateAddEnabled();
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

void TValueCollection::SetCanEnable(bool &field, bool value)
{
    if (value == field) {
        return;
    }
    field = value;
    UpdateAllowedStdMeasurements();
    if (OnAllowedStdMeasurementsChanged) {
        OnAllowedStdMeasurementsChanged(this);
    }
}

void TValueCollection::SetMeasurementDataRange(TMeasurementDataRange value)
{
    if (value == FMeasurementDataRange) {
        return;
    }
    FMeasurementDataRange = value;
    RecomputeAll();
}

void TValueCollection::SetInterpolate(bool value)
{
    if (value == FInterpolate) {
        return;
    }
    FInterpolate = value;
    RecomputeAll();
}

void TValueCollection::SetAbsoluteMinMaxVal(bool value)
{
    if (value == FAbsoluteMinMaxVal) {
        return;
    }
    FAbsoluteMinMaxVal = value;
    RecomputeAll();
}

void TValueCollection::SetDBmRefResistance(double value)
{
    if (!(value > 0) || value == FDBmRefResistance) {
        return;
    }
    FDBmRefResistance = value;
    RecomputeAll();
}

void TValueCollection::SetAutoDigitCount(bool value)
{
    if (value == FAutoDigitCount) {
        return;
    }
    FAutoDigitCount = value;
    for (std::int32_t s = 0; s < GetSourceCount(); ++s) {
        for (std::int32_t row = 0; row < GetMeasurementCount(); ++row) {
            SourceValueChanged(row, s);
        }
    }
}

void TValueCollection::SetShowDateTime(bool value)
{
    if (value == FShowDateTime) {
        return;
    }
    FShowDateTime = value;
    MinMaxValChanged();
}

void TValueCollection::SetMinMaxValUncertainty(double value)
{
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
    if (SameValue(rMin, FMinVal) && SameValue(rMax, FMaxVal)) {
        return;
    }
    FMinVal = std::min(rMin, rMax);
    FMaxVal = std::max(rMin, rMax);
    MinMaxValChanged();
}

void TValueCollection::PretendChanges(std::int32_t source, std::uint32_t changes)
{
    const TComPtr<ISource> s = GetSource(source);
    if (s) {
        EventSink().PretendChanges(s.Get(), changes);
    }
}

void TValueCollection::RecomputeAll()
{
    for (std::int32_t s = 0; s < GetSourceCount(); ++s) {
        PretendChanges(s, ChangeNewData);
    }
}

} // namespace kelvara
