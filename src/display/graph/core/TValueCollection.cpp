/*
 * Holds a table of measurements, one row per measurement and one cell per source, and renders it
 * as cell texts, list view rows and clipboard lines. Cell values, units and bounds are written
 * through SetCellField, which notifies only when the content differs. RowMember ties a row to its
 * standard measurement, and SourceInfo supplies the source data from which units, bounds and texts
 * are worked out. The collections register themselves in a shared list, through which the global
 * digit setting reaches them. Saving and loading here concern the measurement set and the
 * settings, not the cell values.
 */
#include "display/graph/core/TValueCollection.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/TextTable.h"
#include "common/UnitRoutines.h"
#include "display/graph/core/GraphChunkIDs_p.h"
#include "display/graph/core/GraphCore_p.h"
#include "display/graph/core/IValueListView.h"
#include "display/graph/core/StdMeasurementComputation.h"
#include "display/graph/core/StdMeasurementTexts.h"
#include "display/graph/core/TValueCollection_p.h"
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

using graph_chunks::DomainID;
using graph_chunks::MaxLoadedCodes;
using graph_chunks::MeasurementsID;
using graph_core::SourceNameOf;

constexpr TFourChars DBmRefResistanceID = TFourChars::FromText("DBMZ");
// A chunk ID has four characters, so this one is filled up with a space.
constexpr TFourChars DataRangeID = TFourChars::FromText("MDR ");

struct TGlobals
{
    using enum TStdMeasurement;
    std::vector<TValueCollection *> Collections;
    bool AutoDigitCount = true;
    TStdMeasurements DefaultCursorMeasurements{smMaxMinMin, smRMS, smFrequency};
};

// The local static is made on the first call, so the globals are ready even for a collection built
// during static initialisation elsewhere.
TGlobals &Globals()
{
    static TGlobals globals;
    return globals;
}

// Whether a cell's content stays the same (two NaNs are equal).
bool SameCellContent(double a, double b) noexcept
{
    using namespace value_collection_detail;
    return SameValue(a, b);
}

// Both ends must match, with NaN equal to NaN, so setting {NaN, NaN} again counts as no change.
bool SameCellContent(const TBounds &a, const TBounds &b) noexcept
{
    using namespace value_collection_detail;
    return SameValue(a.rLow, b.rLow) && SameValue(a.rHigh, b.rHigh);
}

bool SameCellContent(const WideString &a, const WideString &b) noexcept
{
    return a == b;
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
    // The setting is stored before the loop so that a collection created meanwhile takes it over
    // in its constructor. Looping over a copy of the list keeps the iterators valid if the shared
    // list grows or shrinks during the calls.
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
    // -1 marks a standard measurement that has no row; SetStdMeasurementValue tests for it.
    FStdMeasurementIndex.fill(-1);
    FSupportedDataTypesSI = ValueCollectionDataTypes;
    FImageIndex = 9;
    FAutoDigitCount = GetGlobalAutoDigitCount();
}

// Erasing a pointer that is no longer in the list changes nothing, so this can follow
// BeforeDestruction.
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
    // Leaving the list before the steps below means that a global digit change made by a listener
    // no longer reaches a collection being torn down.
    std::erase(Globals().Collections, this);
    // The method is noexcept, so an exception that got out of it would end the program.
    try {
        ReleaseContainer();
        // The pointer is dropped directly, not through SetSourceListView, so the view gets no
        // further calls from there.
        FSourceListView = nullptr;
        // Going from the last row to the first keeps the indices of the rows still to be removed
        // unchanged.
        for (auto row = static_cast<std::int32_t>(FMeasurements.size()) - 1; row >= 0; --row) {
            RemoveMeasurement(row);
        }
    } catch (...) {
        // The collection ends whatever a listener reports.
    }
    // Stands after the try block so that the cells go even when a handler threw before all rows
    // were removed.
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
    // The caption uses up one level of a positive depth: depth 2 asks for the source names with
    // depth 1. A negative depth is passed on unchanged.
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
    // The row is checked before FCells is indexed with it, and the source against that row's own
    // length, so the test does not rely on rows of equal length or on FCells matching
    // FMeasurements.
    return row >= 0 && static_cast<std::size_t>(row) < FCells.size() && source >= 0
           && static_cast<std::size_t>(source) < FCells[static_cast<std::size_t>(row)].size();
}

TValueCollection::TCell *TValueCollection::CellAt(std::int32_t row, std::int32_t source) noexcept
{
    if (!CellExists(row, source)) {
        return nullptr;
    }
    // Points into the nested vectors, so adding or removing rows or sources can invalidate it; use
    // it at once and do not keep it.
    return &FCells[static_cast<std::size_t>(row)][static_cast<std::size_t>(source)];
}

bool TValueCollection::RowMember(std::int32_t nMeasurementIndex,
                                 TStdMeasurement &member) const noexcept
{
    if (nMeasurementIndex < 0
        || static_cast<std::size_t>(nMeasurementIndex) >= FMeasurements.size()) {
        return false;
    }
    // An nStdNum outside the enumeration means that the row is no standard measurement. `member`
    // is then left untouched, so callers must test the result before using it.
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
    // The smart pointer holds a reference to the source through the calls below. Without a source
    // the caller gets the default-made info instead of an error.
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

// Builds the cell for a row and source. Rows without a standard measurement keep the default unit
// and bounds of TCell, and the value is left at its default in either case. MeasurementAllowed can
// keep a cell disabled although FEnabledDefault is set.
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
    using namespace value_collection_detail;
    const TCell *cell = CellAt(nMeasurementIndex, nSourceIndex);
    return cell != nullptr ? cell->Value : NaN;
}

void TValueCollection::GetMeasurement(std::int32_t nMeasurementIndex, TMeasurement &result)
{
    // An index outside the list leaves `result` as the caller passed it, so a caller that must
    // notice this has to check the index itself.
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
    const TCell *cell = CellAt(nMeasurementIndex, nSourceIndex);
    // A missing cell counts as disabled, which lets the list view and clipboard code show a dash
    // without range checks of their own.
    return cell != nullptr && cell->Enabled;
}

WideString TValueCollection::GetUnitFromArray(std::int32_t nMeasurementIndex,
                                              std::int32_t nSourceIndex)
{
    const TCell *cell = CellAt(nMeasurementIndex, nSourceIndex);
    return cell != nullptr ? cell->Unit : WideString();
}

TBounds TValueCollection::GetBoundsFromArray(std::int32_t nMeasurementIndex,
                                             std::int32_t nSourceIndex)
{
    using namespace value_collection_detail;
    const TCell *cell = CellAt(nMeasurementIndex, nSourceIndex);
    return cell != nullptr ? cell->Bounds : TBounds{NaN, NaN};
}

// Common path of the value, unit and combined texts, which differ only in the routine passed in.
// The source info is asked for afresh on each call, while value and unit come from the cell. A
// missing cell or a row without a standard measurement gives an empty text, since the routines
// need a member.
WideString TValueCollection::CellText(std::int32_t row, std::int32_t source, TCellTextRoutine text)
{
    TStdMeasurement member{};
    if (!CellExists(row, source) || !RowMember(row, member)) {
        return {};
    }
    return text(GetSourceValueFromArray(row, source),
                member,
                SourceInfo(source),
                GetUnitFromArray(row, source),
                FAutoDigitCount);
}

WideString TValueCollection::GetValueStr(std::int32_t nMeasurementIndex, std::int32_t nSourceIndex)
{
    // The value text needs no stored unit.
    return CellText(
        nMeasurementIndex,
        nSourceIndex,
        [](double value,
           TStdMeasurement m,
           const TMeasurementSourceInfo &source,
           const WideString & /*storedUnit*/,
           bool autoDigitCount) { return kelvara::GetValueStr(value, m, source, autoDigitCount); });
}

WideString TValueCollection::GetUnitStr(std::int32_t nMeasurementIndex, std::int32_t nSourceIndex)
{
    return CellText(nMeasurementIndex, nSourceIndex, &kelvara::GetUnitStr);
}

WideString TValueCollection::GetValueUnitStr(std::int32_t nMeasurementIndex,
                                             std::int32_t nSourceIndex)
{
    return CellText(nMeasurementIndex, nSourceIndex, &kelvara::GetValueUnitStr);
}

WideString TValueCollection::ListViewText(std::int32_t row, std::int32_t source)
{
    return GetMeasurementEnabled(row, source) ? GetValueUnitStr(row, source) : WideString(u"-");
}

// Common path of the cell setters: one member pointer picks the field, the other the method to
// call after a change. A missing cell is ignored, and equal content, including NaN over NaN,
// causes no call. The field is written before the call, so the handler already reads the new
// content.
template <class T>
void TValueCollection::SetCellField(std::int32_t row,
                                    std::int32_t source,
                                    T TCell::*field,
                                    const T &value,
                                    void (TValueCollection::*changed)(std::int32_t, std::int32_t))
{
    TCell *cell = CellAt(row, source);
    if (cell == nullptr || SameCellContent(cell->*field, value)) {
        return;
    }
    cell->*field = value;
    (this->*changed)(row, source);
}

void TValueCollection::SetSourceValue(std::int32_t nMeasurementIndex,
                                      std::int32_t nSourceIndex,
                                      double value)
{
    SetCellField(nMeasurementIndex,
                 nSourceIndex,
                 &TCell::Value,
                 value,
                 &TValueCollection::SourceValueChanged);
}

void TValueCollection::SetMeasurementBounds(std::int32_t nMeasurementIndex,
                                            std::int32_t nSourceIndex,
                                            const TBounds &value)
{
    SetCellField(nMeasurementIndex,
                 nSourceIndex,
                 &TCell::Bounds,
                 value,
                 &TValueCollection::MeasurementBoundsChanged);
}

void TValueCollection::SetMeasurementUnit(std::int32_t nMeasurementIndex,
                                          std::int32_t nSourceIndex,
                                          const WideString &value)
{
    SetCellField(
        nMeasurementIndex, nSourceIndex, &TCell::Unit, value, &TValueCollection::UnitChanged);
}

void TValueCollection::SetStdMeasurementValue(TStdMeasurement member,
                                              std::int32_t nSourceIndex,
                                              double value)
{
    const std::int32_t row = FStdMeasurementIndex[static_cast<std::size_t>(member)];
    // A value for a measurement without a row, or for a disabled cell, is dropped; otherwise a
    // late result would overwrite the NaN that disabling put there.
    if (row >= 0 && GetMeasurementEnabled(row, nSourceIndex)) {
        SetSourceValue(row, nSourceIndex, value);
    }
}

void TValueCollection::SetMeasurementEnabled(std::int32_t nMeasurementIndex,
                                             std::int32_t nSourceIndex,
                                             bool value)
{
    using namespace value_collection_detail;
    TCell *cell = CellAt(nMeasurementIndex, nSourceIndex);
    if (cell == nullptr) {
        return;
    }
    // A request to enable that MeasurementAllowed refuses is treated as a request to disable, so
    // it can also switch off a cell that is on.
    const bool enabled = value && MeasurementAllowed(nMeasurementIndex);
    if (cell->Enabled == enabled) {
        return;
    }
    cell->Enabled = enabled;
    // Enabling raises a new-data change for the source. Disabling writes NaN straight into the
    // cell, without the SourceValueChanged call that SetSourceValue would make;
    // MeasurementEnabledChanged follows in both cases.
    if (enabled) {
        PretendChanges(nSourceIndex, ChangeNewData);
    } else {
        cell->Value = NaN;
    }
    MeasurementEnabledChanged(nMeasurementIndex, nSourceIndex);
}

// List view

void TValueCollection::SetSourceListView(IValueListView *value)
{
    // Setting the same view again does not refill it. A view being replaced is emptied and loses
    // its pictures first, and null only detaches.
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
    // Column 0 holds the measurement captions and source s goes into column s + 1, so the
    // sub-items below must be pushed in the same source order.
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
    // Sizing comes last because the widths depend on the texts just added.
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
    // Reached only for a kind that none of the cases covers.
    return {};
}

void TValueCollection::ReleaseContainer()
{
    // The handler is taken out before it is called, so it runs once even if it leads back here,
    // and a handler set during the call is kept for the next release.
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
        // Each source takes two columns, its name above the values and an empty heading above the
        // units. Two sources A and B give the caption, A, empty, B, empty: five columns, as in the
        // rows below.
        header += u"\t" + GetSourceName(s) + u"\t";
    }
    strings.push_back(header);
    for (std::int32_t row = 0; row < GetMeasurementCount(); ++row) {
        bool anyEnabled = false;
        for (std::int32_t s = 0; s < sources; ++s) {
            anyEnabled = anyEnabled || GetMeasurementEnabled(row, s);
        }
        // A row disabled for all sources is left out; with no sources at all only the header is
        // written.
        if (!anyEnabled) {
            continue;
        }
        WideString line = FMeasurements[static_cast<std::size_t>(row)].Caption;
        for (std::int32_t s = 0; s < sources; ++s) {
            if (GetMeasurementEnabled(row, s)) {
                line += u"\t" + GetValueStr(row, s) + u"\t" + GetUnitStr(row, s);
            } else {
                // Two dashes, for value and unit, keep the following sources in their columns.
                line += u"\t-\t-";
            }
        }
        strings.push_back(line);
    }
    // Called last and with the list by reference, so the handler sees the finished lines and can
    // add to them or change them.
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
    // The time domain is expressed by leaving the field out; LoadData reads a missing field as 0.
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
        // The old field has been removed above, so there is nothing left to replace.
        fields.Write(MeasurementsID,
                     codes.data(),
                     static_cast<std::uint32_t>(codes.size()),
                     /*replaceIfPresent=*/false);
    }
    // The default is not written, and LoadData puts the same constant in for a missing field.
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
    // Only the two domains index the domain sets; anything else, like a measurement code or
    // range this collection does not know, is left out, and the load names it as damaged.
    const std::int32_t domain = fields.ReadLongInt(DomainID, 0);
    if (StoredInRange(aIFF, domain, 0, 1)) {
        SetDomain(static_cast<TDomain>(domain));
    }
    // Without this field the current set stays as it is, whereas a field of length 0 gives count 0
    // and applies an empty set.
    if (fields.Contains(MeasurementsID)) {
        // The size is in bytes and a code takes four, so 10 bytes give 2 codes and the incomplete
        // rest is dropped. The upper limit keeps a damaged size from causing a huge allocation.
        const std::uint32_t count = std::min(fields.GetSize(MeasurementsID) / 4, MaxLoadedCodes);
        std::vector<unsigned char> bytes(static_cast<std::size_t>(count) * 4);
        TStdMeasurements set;
        // When the read fails, the current measurements are kept instead of being replaced by a
        // partly filled set.
        if (count == 0 || fields.Read(MeasurementsID, bytes.data(), count * 4)) {
            for (std::uint32_t i = 0; i < count; ++i) {
                std::uint32_t code = 0;
                for (int b = 0; b < 4; ++b) {
                    // Lowest byte first: the bytes 2C 01 00 00 give 0x12C, which is 300.
                    code |= std::uint32_t{bytes[i * 4 + static_cast<std::uint32_t>(b)]} << (8 * b);
                }
                const TStdMeasurement member =
                    StdMeasurementFromFileCode(static_cast<std::int32_t>(code));
                // The member is converted back to its code and taken only if that gives the stored
                // code, so an unknown code that maps to some other member does not slip into the
                // set.
                if (NoteUnlessTaken(aIFF,
                                    StdMeasurementToFileCode(member)
                                        == static_cast<std::int32_t>(code))) {
                    set.Include(member);
                }
            }
            SetStdMeasurements(set);
        }
    }
    const double resistance = fields.ReadDouble(DBmRefResistanceID, DefaultDBmRefResistance);
    // NaN, infinity, zero and negative values are passed over, and the resistance already set
    // stays in force for the value bounds.
    if (std::isfinite(resistance) && resistance > 0) {
        SetDBmRefResistance(resistance);
    }
    const std::int32_t range = fields.ReadLongInt(
        DataRangeID, static_cast<std::int32_t>(TMeasurementDataRange::mdrPostSamplesOnly));
    // A missing field counts as mdrPostSamplesOnly; a stored number outside the range leaves the
    // current setting alone.
    if (StoredInRange(
            aIFF, range, 0, static_cast<std::int32_t>(TMeasurementDataRange::mdrPreSamplesOnly))) {
        SetMeasurementDataRange(static_cast<TMeasurementDataRange>(range));
    }
    return result;
}

namespace {

// Binds the property name to its getter and setter at compile time; being constexpr, the table can
// be used in the constant initialiser below.
constexpr TPublishedProperty ValueCollectionProperties[] = {
    PublishedProperty<&TValueCollection::MeasurementDataRange,
                      &TValueCollection::SetMeasurementDataRange>("MeasurementDataRange",
                                                                  TypeInfoMeasurementDataRange)};

} // namespace

// constinit makes the compiler insist on constant initialisation, so the table is ready before any
// dynamic initialisation runs. Only the address of the base class's table is taken, so the order
// of the two definitions does not matter.
constinit const TPublishedClass TValueCollection::Published{
    &TCustomSink::Published, ValueCollectionProperties, {}};

} // namespace kelvara
