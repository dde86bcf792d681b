// The value collection's horizontal cursors and its sources: connecting, changes, and the
// measurements computed from them.
#include "common/UnitRoutines.h"
#include "display/graph/core/IValueListView.h"
#include "display/graph/core/StdMeasurementComputation.h"
#include "display/graph/core/TValueCollection.h"
#include "display/graph/core/TValueCollection_p.h"
#include "signals/ISource.h"
#include "signals/SignalListRoutines.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kelvara {

namespace {

// Includes the name, resolution and unit bits below, so one pretended change fills in everything a
// new source needs. It does not contain ChangeNewData.
constexpr std::uint32_t ChangeConnected = 0x3FFFFFFF;
constexpr std::uint32_t ChangeNameBit = 0x10000000;
constexpr std::uint32_t ChangeResolutionBit = 0x80;
constexpr std::uint32_t ChangeUnitBit = 0x10;

bool HasNaN(const TBounds &b) noexcept
{
    return std::isnan(b.rLow) || std::isnan(b.rHigh);
}

} // namespace

// Horizontal cursors

TBounds TValueCollection::VisibleAxisBounds(std::int32_t nSourceIndex) const noexcept
{
    using namespace value_collection_detail;
    // An index without stored bounds yields NaN for both ends, so ComputeHorizontalCursorValues
    // can pass the result on without checking the index itself.
    if (nSourceIndex < 0 || static_cast<std::size_t>(nSourceIndex) >= FVisibleAxisBounds.size()) {
        return {NaN, NaN};
    }
    return FVisibleAxisBounds[static_cast<std::size_t>(nSourceIndex)];
}

void TValueCollection::SetVisisbleAxisBounds(ISource *aSource,
                                             double dMin,
                                             double dMax,
                                             bool bOnlyWhenCurrentRangeValid)
{
    const std::int32_t s = IndexOfSource(aSource);
    if (s < 0 || static_cast<std::size_t>(s) >= FVisibleAxisBounds.size()) {
        return;
    }
    TBounds &stored = FVisibleAxisBounds[static_cast<std::size_t>(s)];
    // With bOnlyWhenCurrentRangeValid set, bounds that are still NaN stay that way; only a range
    // that was already complete is replaced. Over a complete range, equal ends change nothing,
    // while a NaN end is stored and makes the range unset again.
    if (HasNaN(stored)) {
        if (bOnlyWhenCurrentRangeValid) {
            return;
        }
    } else if (!std::isnan(dMin) && !std::isnan(dMax) && stored.rLow == dMin
               && stored.rHigh == dMax) {
        return;
    }
    stored = TBounds{dMin, dMax};
    ComputeHorizontalCursorValues(s);
}

void TValueCollection::SetHorizontalCursorPositions(double dPos1, double dPos2)
{
    using enum TStdMeasurement;
    using namespace value_collection_detail;
    // Sorting comes before the comparison, so passing the same two positions in swapped order
    // counts as no change.
    const TBounds sorted{std::min(dPos1, dPos2), std::max(dPos1, dPos2)};
    if (SameValue(sorted.rLow, FHorizontalCursorPositions.rLow)
        && SameValue(sorted.rHigh, FHorizontalCursorPositions.rHigh)) {
        return;
    }
    FHorizontalCursorPositions = sorted;
    // The positions are kept even if none of the three dependent measurements is selected; only
    // the computation is saved in that case.
    if (FStdMeasurements.Contains(smTop) || FStdMeasurements.Contains(smBottom)
        || FStdMeasurements.Contains(smTopMinBottom)) {
        ComputeAllHorizontalCursorValues();
    }
}

// Writes the three cursor measurements of one source from the stored axis bounds and cursor
// positions alone, without reading the source's record. ComputeMeasurements leaves these members
// out, so this is the method that has to run when either input changes.
void TValueCollection::ComputeHorizontalCursorValues(std::int32_t nSourceIndex)
{
    using namespace value_collection_detail;
    const TBounds axis = VisibleAxisBounds(nSourceIndex);
    for (const TStdMeasurement member : HorizontalCursorMembers) {
        SetStdMeasurementValue(member,
                               nSourceIndex,
                               ComputeHorizontalCursorValue(member,
                                                            FUseAxisBoundsRange,
                                                            axis.rLow,
                                                            axis.rHigh,
                                                            FHorizontalCursorPositions.rLow,
                                                            FHorizontalCursorPositions.rHigh));
    }
}

void TValueCollection::ComputeAllHorizontalCursorValues()
{
    for (std::int32_t s = 0; s < GetSourceCount(); ++s) {
        ComputeHorizontalCursorValues(s);
    }
}

// Sources

bool TValueCollection::Compatible(ISource *aSource)
{
    if (aSource == nullptr) {
        return false;
    }
    // The first source may have any domain, because SourceConnected then adopts it for the
    // collection. Later sources must match it.
    if (GetSourceCount() > 0 && GetSourceDomain(aSource) != FDomain) {
        return false;
    }
    return TCustomSink::Compatible(aSource);
}

// Runs when the source is already the last in the list. The domain is settled first and the cell
// column added next, since ComputeMeasurements gives up on a source whose index lies beyond the
// cells. The cursor values need their own call because the pretended change does not cover them.
void TValueCollection::SourceConnected()
{
    const std::int32_t s = GetSourceCount() - 1;
    const TComPtr<ISource> source = GetSource(s);
    if (GetSourceCount() == 1) {
        SetDomain(GetSourceDomain(source.Get()));
    }
    AddSourceColumn();
    if (FSourceListView != nullptr) {
        FSourceListView->AddColumn(GetSourceName(s), /*rightAligned=*/true);
        for (std::int32_t row = 0; row < GetMeasurementCount(); ++row) {
            FSourceListView->AddSubItem(row, u"-");
        }
        FSourceListView->AutoSizeColumns();
    }
    PretendChanges(s, ChangeConnected);
    ComputeHorizontalCursorValues(s);
    UpdateDateTime();
    TCustomSink::SourceConnected();
}

// The cells and list columns go while the source is still being disconnected, so the common date,
// which is taken from all listed sources, has to wait for SourceDisconnected.
void TValueCollection::SourceDisconnecting(std::int32_t nIndex)
{
    TCustomSink::SourceDisconnecting(nIndex);
    DeleteSourceColumn(nIndex);
    if (FSourceListView != nullptr) {
        for (std::int32_t row = 0; row < GetMeasurementCount(); ++row) {
            FSourceListView->DeleteSubItem(row, nIndex);
        }
        // Sub-items are counted from the first source, but columns have one more in front: source
        // 2 is sub-item 2 and column 3.
        FSourceListView->DeleteColumn(nIndex + 1);
    }
}

void TValueCollection::SourceDisconnected()
{
    // Only now the columns and the source list agree again.
    UpdateDateTime();
    TCustomSink::SourceDisconnected();
}

// Handles name and resolution first, then the values, and calls DoSourceChanged last, so that step
// finds the cells already updated. A source that is not in the list gets no further than the base
// class.
void TValueCollection::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    TCustomSink::SourceChanged(aSource, dwChanges);
    const std::int32_t s = IndexOfSource(aSource);
    if (s < 0) {
        return;
    }
    if ((dwChanges & ChangeNameBit) != 0) {
        SourceNameChanged(s);
    }
    if ((dwChanges & ChangeResolutionBit) != 0) {
        for (std::int32_t row = 0; row < GetMeasurementCount(); ++row) {
            if (GetMeasurementEnabled(row, s)) {
                SourceResolutionChanged(row, s);
            }
        }
    }
    ComputeMeasurements(aSource, dwChanges);
    DoSourceChanged(s, dwChanges);
}

void TValueCollection::UpdateDateTime()
{
    using namespace value_collection_detail;
    TDateTime common = 0;
    // A flag is needed because 0 is itself a possible date: testing common for 0 would let a
    // second source at 45000 replace a first one at 0.
    bool first = true;
    for (std::int32_t s = 0; s < GetSourceCount(); ++s) {
        const TDateTime t = GetSource(s)->GetDateTime();
        if (first) {
            common = t;
            first = false;
        } else if (!SameValue(t, common)) {
            common = 0;
            break;
        }
    }
    if (SameValue(common, FDateTime)) {
        return;
    }
    FDateTime = common;
    MinMaxValChanged();
}

// Computes one source's values with the collection's settings and spreads them over the cells:
// values first, then bounds and units per row, and a single column notification at the end.
void TValueCollection::ComputeMeasurements(ISource *aSource, std::uint32_t dwChanges)
{
    using namespace value_collection_detail;
    const std::int32_t s = IndexOfSource(aSource);
    // Name and resolution changes alone do not alter values: 0x10000080 leaves nothing after
    // masking and returns, 0x10000090 leaves 0x10 and goes on. The empty test must precede
    // front(), which is undefined on an empty container.
    if (s < 0 || (dwChanges & ~(ChangeNameBit | ChangeResolutionBit)) == 0 || FCells.empty()
        || static_cast<std::size_t>(s) >= FCells.front().size()) {
        return;
    }
    TStdMeasurements computed;
    for (std::int32_t row = 0; row < GetMeasurementCount(); ++row) {
        TStdMeasurement member{};
        // Only rows that stand for a standard measurement and are enabled for this source enter
        // the set from which the work mask is made, which limits the computation to what is shown.
        if (RowMember(row, member) && GetMeasurementEnabled(row, s)) {
            computed.Include(member);
        }
    }
    TMeasurementParams params;
    params.UseSubRange = FUseSubRange;
    params.MinVal = FMinVal;
    params.MaxVal = FMaxVal;
    params.Interpolate = FInterpolate;
    params.Domain = FDomain;
    params.MeasurementDataRange = FMeasurementDataRange;
    params.DBmRefResistance = FDBmRefResistance;
    const TStdMeasurementResults results = ComputeStdMeasurementValues(
        MeasurementRecordOf(aSource), params, StdMeasurementsWorkMask(computed));
    for (unsigned i = 0; i < StdMeasurementCount; ++i) {
        const auto member = static_cast<TStdMeasurement>(i);
        // The cursor members are skipped because their values come from
        // ComputeHorizontalCursorValues; writing them here would overwrite those with results
        // computed without axis bounds.
        if (std::find(HorizontalCursorMembers.begin(), HorizontalCursorMembers.end(), member)
            == HorizontalCursorMembers.end()) {
            SetStdMeasurementValue(member, s, results.Value(member));
        }
    }
    const TMeasurementSourceInfo info = SourceInfo(s);
    for (std::int32_t row = 0; row < GetMeasurementCount(); ++row) {
        TStdMeasurement member{};
        if (!RowMember(row, member)) {
            continue;
        }
        // Bounds are renewed on each pass and for disabled cells too, whereas the unit text is
        // only rebuilt when the unit bit is set, as it is on connecting.
        SetMeasurementBounds(row, s, MeasurementValueBounds(member, info, FDBmRefResistance));
        if ((dwChanges & ChangeUnitBit) != 0) {
            SetMeasurementUnit(row, s, UnitToDisplayText(MeasurementUnit(member, info)));
        }
    }
    SourceColumnChanged(s);
}

} // namespace kelvara
