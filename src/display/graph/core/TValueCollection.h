#pragma once

#include "display/graph/core/IValueCollection.h"
#include "display/graph/core/StdMeasurements.h"
#include "foundation/EventMethodTypes.h"
#include "platform/rtl/TDateTime.h"
#include "signals/TCustomSink.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kelvara {

class IValueListView;

// Appends lines of text (the clipboard's table).
using TGetTextLines = TDelegate<void(TObject *sender, std::vector<WideString> &strings)>;

// The four commands of a collection, in the order of ValueCollectionCommandKinds.
enum class TValueCollectionCommandKind : std::uint8_t {
    AddMeasurements,
    SelectMeasurements,
    CopyToClipboard,
    DBmReferenceResistance
};

// What a window shows of a command: caption, picture in MeasurementActionImages (-1: none)
// and whether it can run.
struct TValueCollectionCommand
{
    WideString Caption;
    std::int32_t ImageIndex = -1;
    bool Enabled = true;
};

// The sink that measures: every connected source is a column, every chosen standard
// measurement a row, and each cell keeps its value, unit text, value bounds and enabled
// flag. After each change of a source its column is recomputed with the standard
// measurements and the users learn of it through the events and the virtual notices;
// the owner pushes cursor range, horizontal cursors and visible axis bounds in. All
// sources share one domain (the first one's). An attached list view (not owned) mirrors
// the table. Meters derive from this class and override the notices marked "meter".
//
// Made by CreateObject; lives in ValueCollectionList until its teardown. Main thread only;
// computations run inside a source's change notification.
class TValueCollection : public TSignalInterfaced<TCustomSink, IValueCollection>
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{5405F500-A25E-438E-AA1F-BA1ABF5385F5}")

    static constexpr std::uint32_t ValueCollectionDataTypes = 0x1C0000;
    static constexpr double DefaultDBmRefResistance = 600;

    explicit TValueCollection(IInterface *controller = nullptr);
    ~TValueCollection() override;

    // IValueCollection
    void SetMinMaxVal(double rMin, double rMax) override;
    // A source that is not connected is ignored. While the stored bounds hold a NaN they are
    // replaced only when bOnlyWhenCurrentRangeValid is false.
    void SetVisisbleAxisBounds(ISource *aSource,
                               double dMin,
                               double dMax,
                               bool bOnlyWhenCurrentRangeValid) override;
    // Stored sorted.
    void SetHorizontalCursorPositions(double dPos1, double dPos2) override;
    WideString GetCaption() override { return FCaption; }
    void SetCaption(const WideString &value) override;
    TStdMeasurements GetStdMeasurements() override { return FStdMeasurements; }
    // Members not currently allowed are dropped; rows of members that leave go from the last
    // row upwards, new members are appended in ordinal order.
    void SetStdMeasurements(TStdMeasurements value) override;
    double GetSourceValueFromArray(std::int32_t nMeasurementIndex,
                                   std::int32_t nSourceIndex) override;
    void GetMeasurement(std::int32_t nMeasurementIndex, TMeasurement &result) override;
    std::int32_t GetMeasurementCount() override;
    bool GetMeasurementEnabled(std::int32_t nMeasurementIndex, std::int32_t nSourceIndex) override;
    // Enabling recomputes the cell's source; disabling sets the value to NaN at once.
    void SetMeasurementEnabled(std::int32_t nMeasurementIndex,
                               std::int32_t nSourceIndex,
                               bool value) override;
    WideString GetUnitFromArray(std::int32_t nMeasurementIndex, std::int32_t nSourceIndex) override;
    TBounds GetBoundsFromArray(std::int32_t nMeasurementIndex, std::int32_t nSourceIndex) override;
    WideString GetValueStr(std::int32_t nMeasurementIndex, std::int32_t nSourceIndex) override;
    WideString GetUnitStr(std::int32_t nMeasurementIndex, std::int32_t nSourceIndex) override;
    WideString GetValueUnitStr(std::int32_t nMeasurementIndex, std::int32_t nSourceIndex) override;
    double GetMinVal() override { return FMinVal; }
    double GetMaxVal() override { return FMaxVal; }
    bool GetUseSubRange() override { return FUseSubRange; }
    void SetUseSubRange(bool value) override;
    bool GetUseAxisBoundsRange() override { return FUseAxisBoundsRange; }
    void SetUseAxisBoundsRange(bool value) override;
    void SetAbsoluteMinMaxVal(bool value) override;
    bool GetAbsoluteMinMaxVal() override { return FAbsoluteMinMaxVal; }
    // Only the base information of printed tables reads it; nothing is recomputed.
    void SetMinMaxValUncertainty(double value) final;
    double GetMinMaxValUncertainty() override { return FMinMaxValUncertainty; }

    // Appends a row for a currently allowed member that has none.
    void Add(TStdMeasurement value);
    void Remove(TStdMeasurement value);
    // Out of range is ignored.
    void RemoveMeasurement(std::int32_t nMeasurementIndex);
    virtual bool MeasurementAllowed(std::int32_t /*nMeasurementIndex*/) { return true; }
    // The row's member; false for a row out of range or without a member.
    bool RowMember(std::int32_t nMeasurementIndex, TStdMeasurement &member) const noexcept;
    // The source's name with depth 1 (the names of its own sources follow).
    WideString GetSourceName(std::int32_t nSrcIndex);
    // The source's name alone, as printed tables head their columns.
    WideString GetSourceShortName(std::int32_t nSrcIndex);

    WideString GetName(std::int32_t nDepth, TNameFlags options) const override;
    using TCustomSink::GetName;

    IValueListView *SourceListView() const noexcept { return FSourceListView; }
    // Detaches the previous view (cleared) and fills the new one; nullptr only detaches.
    void SetSourceListView(IValueListView *value);

    TStdMeasurements AllowedStdMeasurements() const noexcept { return FAllowedStdMeasurements; }
    void SetAllowedStdMeasurements(TStdMeasurements value);
    TStdMeasurements CurrentlyAllowedStdMeasurements() const noexcept;
    // Currently allowed members without a row, in ordinal order.
    std::vector<TStdMeasurement> MissingStdMeasurements() const;
    TDomain Domain() const noexcept { return FDomain; }
    void SetDomain(TDomain value);
    double DBmRefResistance() const noexcept { return FDBmRefResistance; }
    // Only a value above 0 is taken.
    void SetDBmRefResistance(double value);
    bool AutoDigitCount() const noexcept { return FAutoDigitCount; }
    void SetAutoDigitCount(bool value);
    TMeasurementDataRange MeasurementDataRange() const noexcept { return FMeasurementDataRange; }
    void SetMeasurementDataRange(TMeasurementDataRange value);
    bool CanEnableSubRange() const noexcept { return FCanEnableSubRange; }
    void SetCanEnableSubRange(bool value);
    bool CanEnableAxisBoundsRange() const noexcept { return FCanEnableAxisBoundsRange; }
    void SetCanEnableAxisBoundsRange(bool value);
    bool Interpolate() const noexcept { return FInterpolate; }
    void SetInterpolate(bool value);
    bool ShowDateTime() const noexcept { return FShowDateTime; }
    void SetShowDateTime(bool value);
    TDateTime DateTime() const noexcept { return FDateTime; }
    bool UseDefaultName() const noexcept { return FUseDefaultName; }
    void SetUseDefaultName(bool value) noexcept { FUseDefaultName = value; }
    TBounds HorizontalCursorPositions() const noexcept { return FHorizontalCursorPositions; }
    // (0, 0) for a new source, (NaN, NaN) for an index out of range.
    TBounds VisibleAxisBounds(std::int32_t nSourceIndex) const noexcept;

    // Every connected source is measured again.
    void RecomputeAll();
    // smTop, smBottom and smTopMinBottom of the source from its visible axis bounds.
    void ComputeHorizontalCursorValues(std::int32_t nSourceIndex);

    TValueCollectionCommand Command(TValueCollectionCommandKind kind) const;

    // Fires OnReleaseContainer once.
    void ReleaseContainer();
    // The holders drop their references and every source is disconnected.
    void ContainerDestroying();

    // The table as text lines: a header line, then every row with an enabled cell; each
    // source takes a value and a unit column. Fires OnGetClipboardText at the end.
    virtual void GetClipboardText(std::vector<WideString> &strings);

    TNotifyIndex OnMeasurementAdded;
    TNotifyIndex OnMeasurementRemoving;
    TNotifyEvent OnStdMeasurementsChanged;
    TNotifyEvent OnAllowedStdMeasurementsChanged;
    TNotifyIndex OnSourceColumnChanged;
    TNotifyIndexChanges OnSourceChanged;
    TNotifyIndex OnSourceNameChanged;
    TNotify2Index OnSourceResolutionChanged;
    TNotify2Index OnSourceValueChanged;
    TNotify2Index OnMeasurementEnabledChanged;
    TNotify2Index OnMeasurementBoundsChanged;
    TNotify2Index OnUnitChanged;
    TNotifyEvent OnCaptionChanged;
    TNotifyEvent OnMinMaxValChanged;
    TNotifyEvent OnDomainChanged;
    TNotifyEvent OnUseSubRangeChanged;
    TNotifyEvent OnUseSubRangeChanged2;
    TNotifyEvent OnUseAxisBoundsRangeChanged;
    TGetTextLines OnGetClipboardText;
    TNotifyEvent OnReleaseContainer;
    // The enabled state of a command changed.
    TNotifyEvent OnCommandsChanged;

protected:
    void AfterConstruction() override;
    void CreateSubObjects() override;
    void BeforeDestruction() noexcept override;
    TCustomSignal *NewInstance() const override;

    KELVARA_JX_DATA_CHUNK_OVERRIDES;

    void SourceConnected() override;
    void SourceDisconnecting(std::int32_t nIndex) override;
    void SourceDisconnected() override;
    void SourceChanged(ISource *aSource, std::uint32_t dwChanges) override;
    // Besides the base test, a source must share the domain of the connected ones.
    bool Compatible(ISource *aSource) override;

    // The notices, each after the change it reports (MeasurementRemoving before).
    virtual void MeasurementAdded(std::int32_t nMeasurementIndex);
    virtual void MeasurementRemoving(std::int32_t nMeasurementIndex);
    virtual void SourceColumnChanged(std::int32_t nSourceIndex);
    virtual void DoSourceChanged(std::int32_t nSourceIndex, std::uint32_t dwChanges);
    virtual void SourceNameChanged(std::int32_t nSourceIndex);
    // meter
    virtual void SourceResolutionChanged(std::int32_t nMeasurementIndex, std::int32_t nSourceIndex);
    // meter: the cell's value and so its text changed.
    virtual void SourceValueChanged(std::int32_t nMeasurementIndex, std::int32_t nSourceIndex);
    // meter
    virtual void MeasurementEnabledChanged(std::int32_t nMeasurementIndex,
                                           std::int32_t nSourceIndex);
    // meter
    virtual void MeasurementBoundsChanged(std::int32_t nMeasurementIndex,
                                          std::int32_t nSourceIndex);
    // meter
    virtual void UnitChanged(std::int32_t nMeasurementIndex, std::int32_t nSourceIndex);
    virtual void MinMaxValChanged();
    virtual void DomainChanged();
    // meter: a column for the source connected last.
    virtual void AddSourceColumn();
    virtual void AddMeasurementRow();
    // meter
    virtual void DeleteSourceColumn(std::int32_t nSourceIndex);
    // meter
    virtual void DeleteMeasurementRow(std::int32_t nMeasurementIndex);

    // Measures the source's column; a change of only the name or resolution measures
    // nothing.
    void ComputeMeasurements(ISource *aSource, std::uint32_t dwChanges);
    // The cell setters run their notice only for an existing cell whose content changed
    // (two NaNs are equal).
    void SetSourceValue(std::int32_t nMeasurementIndex, std::int32_t nSourceIndex, double value);
    void SetMeasurementBounds(std::int32_t nMeasurementIndex,
                              std::int32_t nSourceIndex,
                              const TBounds &value);
    void SetMeasurementUnit(std::int32_t nMeasurementIndex,
                            std::int32_t nSourceIndex,
                            const WideString &value);
    // Stores into the member's row only when the cell exists and is enabled.
    void SetStdMeasurementValue(TStdMeasurement member, std::int32_t nSourceIndex, double value);
    // Whether new cells start switched on (meters start them off).
    void SetEnabledDefault(bool value) noexcept { FEnabledDefault = value; }

private:
    struct TCell
    {
        double Value = 12345;
        bool Enabled = true;
        WideString Unit;
        std::int32_t Decimals = 3;
        std::int32_t TenPower = 0;
        TBounds Bounds;
    };

    bool CellExists(std::int32_t row, std::int32_t source) const noexcept;
    // The cell of `row` and `source`; null when there is none.
    TCell *CellAt(std::int32_t row, std::int32_t source) noexcept;
    // Stores `value` in `field` of the cell of `row` and `source` and runs the notice
    // `changed`; no cell, or the same content, changes nothing.
    template <class T>
    void SetCellField(std::int32_t row,
                      std::int32_t source,
                      T TCell::*field,
                      const T &value,
                      void (TValueCollection::*changed)(std::int32_t, std::int32_t));
    TCell NewCell(std::int32_t row, std::int32_t source);
    TMeasurementSourceInfo SourceInfo(std::int32_t source);
    // A text of the cell of `row` and `source` made by `text` (one of the measurement text
    // routines) from its value, unit and member; empty without a cell or a standard member.
    using TCellTextRoutine = WideString (*)(double value,
                                            TStdMeasurement m,
                                            const TMeasurementSourceInfo &source,
                                            const WideString &storedUnit,
                                            bool autoDigitCount);
    WideString CellText(std::int32_t row, std::int32_t source, TCellTextRoutine text);
    void UpdateAllowedStdMeasurements();
    void SetCanEnable(bool &field, bool value);
    void UpdateAddEnabled();
    void UpdateDateTime();
    void ComputeAllHorizontalCursorValues();
    void PretendChanges(std::int32_t source, std::uint32_t changes);
    WideString ListViewText(std::int32_t row, std::int32_t source);
    // Shows the cell's text again in the list view, when there is one.
    void RefreshListViewCell(std::int32_t row, std::int32_t source);
    void FillListView();

    WideString FCaption;
    TDomain FDomain = TDomain::dmTime;
    double FDBmRefResistance = DefaultDBmRefResistance;
    std::vector<std::vector<TCell>> FCells; // [row][source]
    std::vector<TBounds> FVisibleAxisBounds;
    IValueListView *FSourceListView = nullptr;
    TStdMeasurements FAllowedStdMeasurements = StdMeasurementsFromMask(AllStdMeasurementsMask);
    TStdMeasurements FStdMeasurements;
    std::array<std::int32_t, StdMeasurementCount> FStdMeasurementIndex;
    std::vector<TMeasurement> FMeasurements;
    bool FEnabledDefault = true;
    bool FAutoDigitCount = true;
    bool FUseSubRange = false;
    TMeasurementDataRange FMeasurementDataRange = TMeasurementDataRange::mdrPostSamplesOnly;
    bool FUseAxisBoundsRange = false;
    bool FCanEnableSubRange = false;
    bool FCanEnableAxisBoundsRange = false;
    bool FUseDefaultName = true;
    double FMinVal = 0;
    double FMaxVal = 0;
    bool FAbsoluteMinMaxVal = false;
    double FMinMaxValUncertainty = 1.0;
    bool FInterpolate = false;
    TBounds FHorizontalCursorPositions;
    TDateTime FDateTime = 0;
    bool FShowDateTime = false;
    bool FAddEnabled = false;
};

// Every live collection, in creation order (not owning).
const std::vector<TValueCollection *> &ValueCollectionList();
// The AutoDigitCount of new collections; setting it also sets every live one's.
bool GetGlobalAutoDigitCount() noexcept;
void SetGlobalAutoDigitCount(bool value);
// The measurements of new cursor windows; smMaxMinMin, smRMS and smFrequency at start.
TStdMeasurements GetDefaultCursorStdMeasurements() noexcept;
void SetDefaultCursorStdMeasurements(TStdMeasurements value) noexcept;

} // namespace kelvara
