// The value collection's rows and columns: the notices of their changes, the per-cell
// arrays, and the rows of the standard measurements.
#include "display/graph/core/IValueListView.h"
#include "display/graph/core/TValueCollection.h"
#include "display/graph/core/TValueCollection_p.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kelvara {

namespace {

constexpr std::uint32_t ChangeAll = 0xFFFFFFFF;

} // namespace

void TValueCollection::MeasurementAdded(std::int32_t nMeasurementIndex)
{
    AddMeasurementRow();
    const std::int32_t sources = GetSourceCount();
    if (FSourceListView != nullptr) {
        TStdMeasurement member{};
        const std::int32_t image = RowMember(nMeasurementIndex, member)
                                       ? StdMeasurementImageIndex[static_cast<std::size_t>(member)]
                                       : -1;
        FSourceListView->AddItem(
            FMeasurements[static_cast<std::size_t>(nMeasurementIndex)].Caption,
            image,
            std::vector<WideString>(static_cast<std::size_t>(sources), WideString(u"-")));
    }
    for (std::int32_t s = 0; s < sources; ++s) {
        if (GetMeasurementEnabled(nMeasurementIndex, s)) {
            PretendChanges(s, ChangeAll);
        }
    }
    if (OnMeasurementAdded) {
        OnMeasurementAdded(this, nMeasurementIndex);
    }
}

void TValueCollection::MeasurementRemoving(std::int32_t nMeasurementIndex)
{
    if (FSourceListView != nullptr) {
        FSourceListView->DeleteItem(nMeasurementIndex);
    }
    if (OnMeasurementRemoving) {
        OnMeasurementRemoving(this, nMeasurementIndex);
    }
}

void TValueCollection::SourceColumnChanged(std::int32_t nSourceIndex)
{
    if (OnSourceColumnChanged) {
        OnSourceColumnChanged(this, nSourceIndex);
    }
}

void TValueCollection::DoSourceChanged(std::int32_t nSourceIndex, std::uint32_t dwChanges)
{
    UpdateDateTime();
    if (OnSourceChanged) {
        OnSourceChanged(this, nSourceIndex, dwChanges);
    }
}

void TValueCollection::SourceNameChanged(std::int32_t nSourceIndex)
{
    if (FSourceListView != nullptr) {
        FSourceListView->SetColumnCaption(nSourceIndex + 1, GetSourceName(nSourceIndex));
    }
    if (OnSourceNameChanged) {
        OnSourceNameChanged(this, nSourceIndex);
    }
}

void TValueCollection::SourceResolutionChanged(std::int32_t nMeasurementIndex,
                                               std::int32_t nSourceIndex)
{
    if (OnSourceResolutionChanged) {
        OnSourceResolutionChanged(this, nMeasurementIndex, nSourceIndex);
    }
}

void TValueCollection::RefreshListViewCell(std::int32_t row, std::int32_t source)
{
    if (FSourceListView != nullptr) {
        FSourceListView->SetSubItem(row, source, ListViewText(row, source));
    }
}

void TValueCollection::SourceValueChanged(std::int32_t nMeasurementIndex, std::int32_t nSourceIndex)
{
    RefreshListViewCell(nMeasurementIndex, nSourceIndex);
    if (OnSourceValueChanged) {
        OnSourceValueChanged(this, nMeasurementIndex, nSourceIndex);
    }
}

void TValueCollection::MeasurementEnabledChanged(std::int32_t nMeasurementIndex,
                                                 std::int32_t nSourceIndex)
{
    RefreshListViewCell(nMeasurementIndex, nSourceIndex);
    if (OnMeasurementEnabledChanged) {
        OnMeasurementEnabledChanged(this, nMeasurementIndex, nSourceIndex);
    }
}

void TValueCollection::MeasurementBoundsChanged(std::int32_t nMeasurementIndex,
                                                std::int32_t nSourceIndex)
{
    if (OnMeasurementBoundsChanged) {
        OnMeasurementBoundsChanged(this, nMeasurementIndex, nSourceIndex);
    }
}

void TValueCollection::UnitChanged(std::int32_t nMeasurementIndex, std::int32_t nSourceIndex)
{
    RefreshListViewCell(nMeasurementIndex, nSourceIndex);
    if (OnUnitChanged) {
        OnUnitChanged(this, nMeasurementIndex, nSourceIndex);
    }
}

void TValueCollection::MinMaxValChanged()
{
    RecomputeAll();
    if (OnMinMaxValChanged) {
        OnMinMaxValChanged(this);
    }
}

void TValueCollection::DomainChanged()
{
    if (OnDomainChanged) {
        OnDomainChanged(this);
    }
}

// Per-cell arrays

void TValueCollection::AddSourceColumn()
{
    const std::int32_t source = GetSourceCount() - 1;
    for (std::size_t row = 0; row < FCells.size(); ++row) {
        FCells[row].push_back(NewCell(static_cast<std::int32_t>(row), source));
    }
    FVisibleAxisBounds.push_back(TBounds{0, 0});
}

void TValueCollection::AddMeasurementRow()
{
    const auto row = static_cast<std::int32_t>(FCells.size());
    std::vector<TCell> cells;
    for (std::int32_t s = 0; s < GetSourceCount(); ++s) {
        cells.push_back(NewCell(row, s));
    }
    FCells.push_back(std::move(cells));
}

void TValueCollection::DeleteSourceColumn(std::int32_t nSourceIndex)
{
    for (std::vector<TCell> &cells : FCells) {
        if (nSourceIndex >= 0 && static_cast<std::size_t>(nSourceIndex) < cells.size()) {
            cells.erase(cells.begin() + nSourceIndex);
        }
    }
    if (nSourceIndex >= 0 && static_cast<std::size_t>(nSourceIndex) < FVisibleAxisBounds.size()) {
        FVisibleAxisBounds.erase(FVisibleAxisBounds.begin() + nSourceIndex);
    }
}

void TValueCollection::DeleteMeasurementRow(std::int32_t nMeasurementIndex)
{
    if (nMeasurementIndex < 0) {
        return;
    }
    const auto row = static_cast<std::size_t>(nMeasurementIndex);
    if (row < FMeasurements.size()) {
        FMeasurements.erase(FMeasurements.begin() + nMeasurementIndex);
    }
    if (row < FCells.size()) {
        FCells.erase(FCells.begin() + nMeasurementIndex);
    }
}

// Rows

TStdMeasurements TValueCollection::CurrentlyAllowedStdMeasurements() const noexcept
{
    return kelvara::CurrentlyAllowedStdMeasurements(FAllowedStdMeasurements,
                                                    FDomain,
                                                    FUseSubRange,
                                                    FCanEnableSubRange,
                                                    FUseAxisBoundsRange,
                                                    FCanEnableAxisBoundsRange);
}

std::vector<TStdMeasurement> TValueCollection::MissingStdMeasurements() const
{
    const TStdMeasurements missing = CurrentlyAllowedStdMeasurements() - FStdMeasurements;
    std::vector<TStdMeasurement> members;
    for (unsigned i = 0; i < StdMeasurementCount; ++i) {
        if (missing.Contains(static_cast<TStdMeasurement>(i))) {
            members.push_back(static_cast<TStdMeasurement>(i));
        }
    }
    return members;
}

void TValueCollection::UpdateAddEnabled()
{
    const bool enabled = !(CurrentlyAllowedStdMeasurements() - FStdMeasurements).Empty();
    if (!Replace(FAddEnabled, enabled)) {
        return;
    }
    if (OnCommandsChanged) {
        OnCommandsChanged(this);
    }
}

void TValueCollection::Add(TStdMeasurement value)
{
    using namespace value_collection_detail;
    if (!CurrentlyAllowedStdMeasurements().Contains(value) || FStdMeasurements.Contains(value)) {
        return;
    }
    const auto row = static_cast<std::int32_t>(FMeasurements.size());
    FStdMeasurementIndex[static_cast<std::size_t>(value)] = row;
    FMeasurements.push_back(
        TMeasurement{static_cast<std::int32_t>(value), TGUID{}, StdMeasurementCaption(value)});
    FStdMeasurements.Include(value);
    UpdateAddEnabled();
    MeasurementAdded(row);
    if (std::find(HorizontalCursorMembers.begin(), HorizontalCursorMembers.end(), value)
        != HorizontalCursorMembers.end()) {
        for (std::int32_t s = 0; s < GetSourceCount(); ++s) {
            ComputeHorizontalCursorValues(s);
        }
    }
}

void TValueCollection::Remove(TStdMeasurement value)
{
    SetStdMeasurements(FStdMeasurements - TStdMeasurements{value});
}

void TValueCollection::RemoveMeasurement(std::int32_t nMeasurementIndex)
{
    if (nMeasurementIndex < 0
        || static_cast<std::size_t>(nMeasurementIndex) >= FMeasurements.size()) {
        return;
    }
    MeasurementRemoving(nMeasurementIndex);
    TStdMeasurement member{};
    if (RowMember(nMeasurementIndex, member)) {
        for (std::int32_t &index : FStdMeasurementIndex) {
            if (index > nMeasurementIndex) {
                --index;
            }
        }
        FStdMeasurementIndex[static_cast<std::size_t>(member)] = -1;
        FStdMeasurements.Exclude(member);
        UpdateAddEnabled();
    }
    DeleteMeasurementRow(nMeasurementIndex);
}

void TValueCollection::SetStdMeasurements(TStdMeasurements value)
{
    value = value & CurrentlyAllowedStdMeasurements();
    if (value == FStdMeasurements) {
        return;
    }
    for (auto row = static_cast<std::int32_t>(FMeasurements.size()) - 1; row >= 0; --row) {
        TStdMeasurement member{};
        if (RowMember(row, member) && !value.Contains(member)) {
            RemoveMeasurement(row);
        }
    }
    for (unsigned i = 0; i < StdMeasurementCount; ++i) {
        const auto member = static_cast<TStdMeasurement>(i);
        if (value.Contains(member) && !FStdMeasurements.Contains(member)) {
            Add(member);
        }
    }
    if (OnStdMeasurementsChanged) {
        OnStdMeasurementsChanged(this);
    }
}

void TValueCollection::UpdateAllowedStdMeasurements()
{
    SetStdMeasurements(FStdMeasurements & CurrentlyAllowedStdMeasurements());
    UpdateAddEnabled();
}

} // namespace kelvara
