#include "display/graph/core/TValueCollection.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/TextTable.h"
#include "common/UnitRoutines.h"
#include "display/graph/core/IValueListView.h"
#include "display/graph/core/StdMeasurementComputation.h"
#include "display/graph/core/StdMeasurementTexts.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "platform/rtl/PublishedMembers.h"
#include "signals/ISource.h"
#include "signals/SignalListRoutines.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kelvara {

namespace {

using enum TStdMeasurement;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

constexpr TFourChars DomainID = TFourChars::FromText("DOMN");
constexpr TFourChars MeasurementsID = TFourChars::FromText("DWAR");
constexpr TFourChars DBmRefResistanceID = TFourChars::FromText("DBMZ");
constexpr TFourChars DataRangeID = TFourChars::FromText("MDR ");

constexpr std::uint32_t ChangeNewData = 0x80000000;
constexpr std::uint32_t ChangeAll = 0xFFFFFFFF;
constexpr std::uint32_t ChangeConnected = 0x3FFFFFFF;
constexpr std::uint32_t ChangeNameBit = 0x10000000;
constexpr std::uint32_t ChangeResolutionBit = 0x80;
constexpr std::uint32_t ChangeUnitBit = 0x10;
// More codes than members are only repeats; a longer list is read no further.
constexpr std::uint32_t MaxLoadedCodes = 4096;

constexpr std::array<TStdMeasurement, 3> HorizontalCursorMembers{smTop, smBottom, smTopMinBottom};

constexpr TNameFlags SourceNameOptions{TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort};

struct TGlobals
{
    std::vector<TValueCollection *> Collections;
    bool AutoDigitCount = true;
    TStdMeasurements DefaultCursorMeasurements{smMaxMinMin, smRMS, smFrequency};
};

TGlobals &Globals()
{
    static TGlobals globals;
    return globals;
}

bool SameValue(double a, double b) noexcept
{
    return std::isnan(a) ? std::isnan(b) : !std::isnan(b) && a == b;
}

bool HasNaN(const TBounds &b) noexcept
{
    return std::isnan(b.rLow) || std::isnan(b.rHigh);
}

WideString SourceNameOf(ISource *source, std::int32_t depth)
{
    const TComPtr<IJXObject> named = Query<IJXObject>(source);
    return named ? named->GetName(depth, SourceNameOptions) : WideString();
}

} // namespace

const std::vector<TValueCollection *> &ValueCollectionList()
{
    return Globals().Collections;
}

bool GetGlobalAutoDigitCount() noexcept
{
    return Globals().AutoDigitCount;
}

void SetGlobalAutoDigitCount(bool value)
{
    Globals().AutoDigitCount = value;
    const std::vector<TValueCollection *> collections = Globals().Collections;
    for (TValueCollection *collection : collections) {
        collection->SetAutoDigitCount(value);
    }
}

TStdMeasurements GetDefaultCursorStdMeasurements() noexcept
{
    return Globals().DefaultCursorMeasurements;
}

void SetDefaultCursorStdMeasurements(TStdMeasurements value) noexcept
{
    Globals().DefaultCursorMeasurements = value;
}

TValueCollection::TValueCollection(IInterface *controller)
    : TSignalInterfaced(controller)
{
    Globals().Collections.push_back(this);
    FStdMeasurementIndex.fill(-1);
    FSupportedDataTypesSI = ValueCollectionDataTypes;
    FImageIndex = 9;
    FAutoDigitCount = GetGlobalAutoDigitCount();
}

TValueCollection::~TValueCollection()
{
    // Normally gone in the teardown already; a collection whose set-up failed leaves here.
    std::erase(Globals().Collections, this);
}

TCustomSignal *TValueCollection::NewInstance() const
{
    return CreateObject<TValueCollection>();
}

void TValueCollection::AfterConstruction()
{
    TSignalInterfaced::AfterConstruction();
    EventSink().SetWaitOnAll(false);
    SetMaxSourceCount(0);
}

void TValueCollection::CreateSubObjects()
{
    TSignalInterfaced::CreateSubObjects();
    SetNameID(0x100055);
    SetCaption(u"Test");
    UpdateAddEnabled();
}

void TValueCollection::BeforeDestruction() noexcept
{
    TSignalInterfaced::BeforeDestruction();
    std::erase(Globals().Collections, this);
    try {
        ReleaseContainer();
        FSourceListView = nullptr;
        for (auto row = static_cast<std::int32_t>(FMeasurements.size()) - 1; row >= 0; --row) {
            RemoveMeasurement(row);
        }
    } catch (...) {
        // The collection ends whatever a listener reports.
    }
    FCells.clear();
}

WideString TValueCollection::GetName(std::int32_t nDepth, TNameFlags options) const
{
    if (FUseDefaultName) {
        return TCustomSink::GetName(nDepth, options);
    }
    if (nDepth == 0) {
        return FCaption;
    }
    const std::int32_t depth = nDepth > 0 ? nDepth - 1 : nDepth;
    return FCaption
           + GetSourceNames(
               nullptr, depth, options - TNameFlags{TNameFlag::nfNoPrefix, TNameFlag::nfPostFix});
}

WideString TValueCollection::GetSourceName(std::int32_t nSrcIndex)
{
    return SourceNameOf(GetSource(nSrcIndex).Get(), 1);
}

WideString TValueCollection::GetSourceShortName(std::int32_t nSrcIndex)
{
    return SourceNameOf(GetSource(nSrcIndex).Get(), 0);
}

// Cells

bool TValueCollection::CellExists(std::int32_t row, std::int32_t source) const noexcept
{
    return row >= 0 && static_cast<std::size_t>(row) < FCells.size() && source >= 0
           && static_cast<std::size_t>(source) < FCells[static_cast<std::size_t>(row)].size();
}

bool TValueCollection::RowMember(std::int32_t nMeasurementIndex,
                                 TStdMeasurement &member) const noexcept
{
    if (nMeasurementIndex < 0
        || static_cast<std::size_t>(nMeasurementIndex) >= FMeasurements.size()) {
        return false;
    }
    const std::int32_t ordinal = FMeasurements[static_cast<std::size_t>(nMeasurementIndex)].nStdNum;
    if (ordinal < 0 || ordinal >= static_cast<std::int32_t>(StdMeasurementCount)) {
        return false;
    }
    member = static_cast<TStdMeasurement>(ordinal);
    return true;
}

TMeasurementSourceInfo TValueCollection::SourceInfo(std::int32_t source)
{
    TMeasurementSourceInfo info;
    const TComPtr<ISource> s = GetSource(source);
    if (!s) {
        return info;
    }
    info.Unit = s->GetUnit();
    info.Logarithmic = IsLogarithmicSource(s.Get());
    info.Resolution = s->GetResolution();
    info.MinVal = s->GetMinVal();
    info.MaxVal = s->GetMaxVal();
    info.SampleFrequency = s->GetSampleFrequency();
    info.DataSize = s->GetDataSize();
    return info;
}

TValueCollection::TCell TValueCollection::NewCell(std::int32_t row, std::int32_t source)
{
    TCell cell;
    cell.Enabled = FEnabledDefault && MeasurementAllowed(row);
    TStdMeasurement member{};
    if (RowMember(row, member)) {
        const TMeasurementSourceInfo info = SourceInfo(source);
        cell.Unit = UnitToDisplayText(MeasurementUnit(member, info));
        cell.Bounds = MeasurementValueBounds(member, info, FDBmRefResistance);
    }
    return cell;
}

double TValueCollection::GetSourceValueFromArray(std::int32_t nMeasurementIndex,
                                                 std::int32_t nSourceIndex)
{
    if (!CellExists(nMeasurementIndex, nSourceIndex)) {
        return NaN;
    }
    return FCells[static_cast<std::size_t>(nMeasurementIndex)]
                 [static_cast<std::size_t>(nSourceIndex)]
                     .Value;
}

void TValueCollection::GetMeasurement(std::int32_t nMeasurementIndex, TMeasurement &result)
{
    if (nMeasurementIndex >= 0
        && static_cast<std::size_t>(nMeasurementIndex) < FMeasurements.size()) {
        result = FMeasurements[static_cast<std::size_t>(nMeasurementIndex)];
    }
}

std::int32_t TValueCollection::GetMeasurementCount()
{
    return static_cast<std::int32_t>(FMeasurements.size());
}

bool TValueCollection::GetMeasurementEnabled(std::int32_t nMeasurementIndex,
                                             std::int32_t nSourceIndex)
{
    return CellExists(nMeasurementIndex, nSourceIndex)
           && FCells[static_cast<std::size_t>(nMeasurementIndex)]
                    [static_cast<std::size_t>(nSourceIndex)]
                        .Enabled;
}

WideString TValueCollection::GetUnitFromArray(std::int32_t nMeasurementIndex,
                                              std::int32_t nSourceIndex)
{
    if (!CellExists(nMeasurementIndex, nSourceIndex)) {
        return {};
    }
    return FCells[static_cast<std::size_t>(nMeasurementIndex)]
                 [static_cast<std::size_t>(nSourceIndex)]
                     .Unit;
}

TBounds TValueCollection::GetBoundsFromArray(std::int32_t nMeasurementIndex,
                                             std::int32_t nSourceIndex)
{
    if (!CellExists(nMeasurementIndex, nSourceIndex)) {
        return {NaN, NaN};
    }
    return FCells[static_cast<std::size_t>(nMeasurementIndex)]
                 [static_cast<std::size_t>(nSourceIndex)]
                     .Bounds;
}

WideString TValueCollection::GetValueStr(std::int32_t nMeasurementIndex, std::int32_t nSourceIndex)
{
    TStdMeasurement member{};
    if (!CellExists(nMeasurementIndex, nSourceIndex) || !RowMember(nMeasurementIndex, member)) {
        return {};
    }
    return kelvara::GetValueStr(GetSourceValueFromArray(nMeasurementIndex, nSourceIndex),
                                member,
                                SourceInfo(nSourceIndex),
                                FAutoDigitCount);
}

WideString TValueCollection::GetUnitStr(std::int32_t nMeasurementIndex, std::int32_t nSourceIndex)
{
    TStdMeasurement member{};
    if (!CellExists(nMeasurementIndex, nSourceIndex) || !RowMember(nMeasurementIndex, member)) {
        return {};
    }
    return kelvara::GetUnitStr(GetSourceValueFromArray(nMeasurementIndex, nSourceIndex),
                               member,
                               SourceInfo(nSourceIndex),
                               GetUnitFromArray(nMeasurementIndex, nSourceIndex),
                               FAutoDigitCount);
}

WideString TValueCollection::GetValueUnitStr(std::int32_t nMeasurementIndex,
                                             std::int32_t nSourceIndex)
{
    TStdMeasurement member{};
    if (!CellExists(nMeasurementIndex, nSourceIndex) || !RowMember(nMeasurementIndex, member)) {
        return {};
    }
    return kelvara::GetValueUnitStr(GetSourceValueFromArray(nMeasurementIndex, nSourceIndex),
                                    member,
                                    SourceInfo(nSourceIndex),
                                    GetUnitFromArray(nMeasurementIndex, nSourceIndex),
                                    FAutoDigitCount);
}

WideString TValueCollection::ListViewText(std::int32_t row, std::int32_t source)
{
    return GetMeasurementEnabled(row, source) ? GetValueUnitStr(row, source) : WideString(u"-");
}

void TValueCollection::SetSourceValue(std::int32_t nMeasurementIndex,
                                      std::int32_t nSourceIndex,
                                      double value)
{
    if (!CellExists(nMeasurementIndex, nSourceIndex)) {
        return;
    }
    TCell &cell =
        FCells[static_cast<std::size_t>(nMeasurementIndex)][static_cast<std::size_t>(nSourceIndex)];
    if (SameValue(cell.Value, value)) {
        return;
    }
    cell.Value = value;
    SourceValueChanged(nMeasurementIndex, nSourceIndex);
}

void TValueCollection::SetMeasurementBounds(std::int32_t nMeasurementIndex,
                                            std::int32_t nSourceIndex,
                                            const TBounds &value)
{
    if (!CellExists(nMeasurementIndex, nSourceIndex)) {
        return;
    }
    TCell &cell =
        FCells[static_cast<std::size_t>(nMeasurementIndex)][static_cast<std::size_t>(nSourceIndex)];
    if (SameValue(cell.Bounds.rLow, value.rLow) && SameValue(cell.Bounds.rHigh, value.rHigh)) {
        return;
    }
    cell.Bounds = value;
    MeasurementBoundsChanged(nMeasurementIndex, nSourceIndex);
}

void TValueCollection::SetMeasurementUnit(std::int32_t nMeasurementIndex,
                                          std::int32_t nSourceIndex,
                                          const WideString &value)
{
    if (!CellExists(nMeasurementIndex, nSourceIndex)) {
        return;
    }
    TCell &cell =
        FCells[static_cast<std::size_t>(nMeasurementIndex)][static_cast<std::size_t>(nSourceIndex)];
    if (cell.Unit == value) {
        return;
    }
    cell.Unit = value;
    UnitChanged(nMeasurementIndex, nSourceIndex);
}

void TValueCollection::SetStdMeasurementValue(TStdMeasurement member,
                                              std::int32_t nSourceIndex,
                                              double value)
{
    const std::int32_t row = FStdMeasurementIndex[static_cast<std::size_t>(member)];
    if (row >= 0 && GetMeasurementEnabled(row, nSourceIndex)) {
        SetSourceValue(row, nSourceIndex, value);
    }
}

void TValueCollection::SetMeasurementEnabled(std::int32_t nMeasurementIndex,
                                             std::int32_t nSourceIndex,
                                             bool value)
{
    if (!CellExists(nMeasurementIndex, nSourceIndex)) {
        return;
    }
    const bool enabled = value && MeasurementAllowed(nMeasurementIndex);
    TCell &cell =
        FCells[static_cast<std::size_t>(nMeasurementIndex)][static_cast<std::size_t>(nSourceIndex)];
    if (cell.Enabled == enabled) {
        return;
    }
    cell.Enabled = enabled;
    if (enabled) {
        PretendChanges(nSourceIndex, ChangeNewData);
    } else {
        cell.Value = NaN;
    }
    MeasurementEnabledChanged(nMeasurementIndex, nSourceIndex);
}

// Notices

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

void TValueCollection::SourceValueChanged(std::int32_t nMeasurementIndex, std::int32_t nSourceIndex)
{
    if (FSourceListView != nullptr) {
        FSourceListView->SetSubItem(
            nMeasurementIndex, nSourceIndex, ListViewText(nMeasurementIndex, nSourceIndex));
    }
    if (OnSourceValueChanged) {
        OnSourceValueChanged(this, nMeasurementIndex, nSourceIndex);
    }
}

void TValueCollection::MeasurementEnabledChanged(std::int32_t nMeasurementIndex,
                                                 std::int32_t nSourceIndex)
{
    if (FSourceListView != nullptr) {
        FSourceListView->SetSubItem(
            nMeasurementIndex, nSourceIndex, ListViewText(nMeasurementIndex, nSourceIndex));
    }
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
    if (FSourceListView != nullptr) {
        FSourceListView->SetSubItem(
            nMeasurementIndex, nSourceIndex, ListViewText(nMeasurementIndex, nSourceIndex));
    }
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
    if (enabled == FAddEnabled) {
        return;
    }
    FAddEnabled = enabled;
    if (OnCommandsChanged) {
        OnCommandsChanged(this);
    }
}

void TValueCollection::Add(TStdMeasurement value)
{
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

// Setters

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

// Horizontal cursors

TBounds TValueCollection::VisibleAxisBounds(std::int32_t nSourceIndex) const noexcept
{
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
    const TBounds sorted{std::min(dPos1, dPos2), std::max(dPos1, dPos2)};
    if (SameValue(sorted.rLow, FHorizontalCursorPositions.rLow)
        && SameValue(sorted.rHigh, FHorizontalCursorPositions.rHigh)) {
        return;
    }
    FHorizontalCursorPositions = sorted;
    if (FStdMeasurements.Contains(smTop) || FStdMeasurements.Contains(smBottom)
        || FStdMeasurements.Contains(smTopMinBottom)) {
        ComputeAllHorizontalCursorValues();
    }
}

void TValueCollection::ComputeHorizontalCursorValues(std::int32_t nSourceIndex)
{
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
    if (GetSourceCount() > 0 && GetSourceDomain(aSource) != FDomain) {
        return false;
    }
    return TCustomSink::Compatible(aSource);
}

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

void TValueCollection::SourceDisconnecting(std::int32_t nIndex)
{
    TCustomSink::SourceDisconnecting(nIndex);
    DeleteSourceColumn(nIndex);
    if (FSourceListView != nullptr) {
        for (std::int32_t row = 0; row < GetMeasurementCount(); ++row) {
            FSourceListView->DeleteSubItem(row, nIndex);
        }
        FSourceListView->DeleteColumn(nIndex + 1);
    }
}

void TValueCollection::SourceDisconnected()
{
    // Only now the columns and the source list agree again.
    UpdateDateTime();
    TCustomSink::SourceDisconnected();
}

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
    TDateTime common = 0;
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

void TValueCollection::ComputeMeasurements(ISource *aSource, std::uint32_t dwChanges)
{
    const std::int32_t s = IndexOfSource(aSource);
    if (s < 0 || (dwChanges & ~(ChangeNameBit | ChangeResolutionBit)) == 0 || FCells.empty()
        || static_cast<std::size_t>(s) >= FCells.front().size()) {
        return;
    }
    TStdMeasurements computed;
    for (std::int32_t row = 0; row < GetMeasurementCount(); ++row) {
        TStdMeasurement member{};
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
        SetMeasurementBounds(row, s, MeasurementValueBounds(member, info, FDBmRefResistance));
        if ((dwChanges & ChangeUnitBit) != 0) {
            SetMeasurementUnit(row, s, UnitToDisplayText(MeasurementUnit(member, info)));
        }
    }
    SourceColumnChanged(s);
}

// List view

void TValueCollection::SetSourceListView(IValueListView *value)
{
    if (value == FSourceListView) {
        return;
    }
    if (FSourceListView != nullptr) {
        FSourceListView->Clear();
        FSourceListView->SetMeasurementPictures(false);
    }
    FSourceListView = value;
    if (FSourceListView != nullptr) {
        FillListView();
    }
}

void TValueCollection::FillListView()
{
    FSourceListView->Clear();
    FSourceListView->SetMeasurementPictures(true);
    FSourceListView->AddColumn(UITexts.GetItem(0x100037), /*rightAligned=*/false);
    const std::int32_t sources = GetSourceCount();
    for (std::int32_t s = 0; s < sources; ++s) {
        FSourceListView->AddColumn(GetSourceName(s), /*rightAligned=*/true);
    }
    for (std::int32_t row = 0; row < GetMeasurementCount(); ++row) {
        std::vector<WideString> subItems;
        for (std::int32_t s = 0; s < sources; ++s) {
            subItems.push_back(ListViewText(row, s));
        }
        TStdMeasurement member{};
        const std::int32_t image = RowMember(row, member)
                                       ? StdMeasurementImageIndex[static_cast<std::size_t>(member)]
                                       : -1;
        FSourceListView->AddItem(
            FMeasurements[static_cast<std::size_t>(row)].Caption, image, subItems);
    }
    FSourceListView->AutoSizeColumns();
}

// Commands, container, clipboard

TValueCollectionCommand TValueCollection::Command(TValueCollectionCommandKind kind) const
{
    switch (kind) {
    case TValueCollectionCommandKind::AddMeasurements:
        return {UITexts.GetItem(0x10005D) + u"...", -1, FAddEnabled};
    case TValueCollectionCommandKind::SelectMeasurements:
        return {UITexts.GetItem(0x1001C7) + u"...", 2, true};
    case TValueCollectionCommandKind::CopyToClipboard:
        return {UITexts.GetItem(0x1001B4), 1, true};
    case TValueCollectionCommandKind::DBmReferenceResistance:
        return {u"Impedance...", 4, true};
    }
    return {};
}

void TValueCollection::ReleaseContainer()
{
    const TNotifyEvent handler = std::exchange(OnReleaseContainer, TNotifyEvent());
    if (handler) {
        handler(this);
    }
}

void TValueCollection::ContainerDestroying()
{
    HideNotify();
}

void TValueCollection::GetClipboardText(std::vector<WideString> &strings)
{
    const std::int32_t sources = GetSourceCount();
    WideString header = UITexts.GetItem(0x100037);
    for (std::int32_t s = 0; s < sources; ++s) {
        header += u"\t" + GetSourceName(s) + u"\t";
    }
    strings.push_back(header);
    for (std::int32_t row = 0; row < GetMeasurementCount(); ++row) {
        bool anyEnabled = false;
        for (std::int32_t s = 0; s < sources; ++s) {
            anyEnabled = anyEnabled || GetMeasurementEnabled(row, s);
        }
        if (!anyEnabled) {
            continue;
        }
        WideString line = FMeasurements[static_cast<std::size_t>(row)].Caption;
        for (std::int32_t s = 0; s < sources; ++s) {
            if (GetMeasurementEnabled(row, s)) {
                line += u"\t" + GetValueStr(row, s) + u"\t" + GetUnitStr(row, s);
            } else {
                line += u"\t-\t-";
            }
        }
        strings.push_back(line);
    }
    if (OnGetClipboardText) {
        OnGetClipboardText(this, strings);
    }
}

// Persistence

std::uint32_t
TValueCollection::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomSink::SaveData(aIFF, aChunk, dwOptions);
    TIFFHelper fields(aIFF, aChunk);
    if (FDomain != TDomain::dmTime) {
        fields.WriteLongInt(
            DomainID, static_cast<std::int32_t>(FDomain), /*replaceIfPresent=*/true);
    }
    const std::vector<unsigned char> codes = StdMeasurementFileCodeBytes(FStdMeasurements);
    // An empty list is a field of its own: it empties the set when loaded.
    fields.Remove(MeasurementsID);
    if (codes.empty()) {
        (void)aIFF->AddChunkIn(aChunk, MeasurementsID, 0);
    } else {
        fields.Write(MeasurementsID,
                     codes.data(),
                     static_cast<std::uint32_t>(codes.size()),
                     /*replaceIfPresent=*/false);
    }
    if (FDBmRefResistance != DefaultDBmRefResistance) {
        fields.WriteDouble(DBmRefResistanceID, FDBmRefResistance, /*replaceIfPresent=*/true);
    }
    fields.WriteLongInt(DataRangeID,
                        static_cast<std::int32_t>(FMeasurementDataRange),
                        /*replaceIfPresent=*/true);
    return result;
}

std::uint32_t
TValueCollection::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomSink::LoadData(aIFF, aChunk, dwOptions);
    TIFFHelper fields(aIFF, aChunk);
    // Only the two domains index the domain sets; anything else is ignored.
    const std::int32_t domain = fields.ReadLongInt(DomainID, 0);
    if (domain == 0 || domain == 1) {
        SetDomain(static_cast<TDomain>(domain));
    }
    if (fields.Contains(MeasurementsID)) {
        const std::uint32_t count = std::min(fields.GetSize(MeasurementsID) / 4, MaxLoadedCodes);
        std::vector<unsigned char> bytes(static_cast<std::size_t>(count) * 4);
        TStdMeasurements set;
        if (count == 0 || fields.Read(MeasurementsID, bytes.data(), count * 4)) {
            for (std::uint32_t i = 0; i < count; ++i) {
                std::uint32_t code = 0;
                for (int b = 0; b < 4; ++b) {
                    code |= std::uint32_t{bytes[i * 4 + static_cast<std::uint32_t>(b)]} << (8 * b);
                }
                set.Include(StdMeasurementFromFileCode(static_cast<std::int32_t>(code)));
            }
            SetStdMeasurements(set);
        }
    }
    const double resistance = fields.ReadDouble(DBmRefResistanceID, DefaultDBmRefResistance);
    if (std::isfinite(resistance) && resistance > 0) {
        SetDBmRefResistance(resistance);
    }
    const std::int32_t range = fields.ReadLongInt(
        DataRangeID, static_cast<std::int32_t>(TMeasurementDataRange::mdrPostSamplesOnly));
    if (range >= 0
        && range <= static_cast<std::int32_t>(TMeasurementDataRange::mdrPreSamplesOnly)) {
        SetMeasurementDataRange(static_cast<TMeasurementDataRange>(range));
    }
    return result;
}

constinit const TPublishedClass TValueCollection::Published{&TCustomSink::Published, {}, {}};

} // namespace kelvara
