#pragma once

#include "display/graph/core/TValueCollection.h"
#include "display/meters/MeterWindowHook.h"
#include "display/meters/TCustomMeterDisplayModel.h"
#include "display/meters/TMeterSettings.h"
#include "platform/rtl/TRect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kelvara {

class TIFFStream;
class TMemoryStream;
class TObjectDrag;

// The displays of one measurement in a meter column, in the order they were added. The
// column owns the displays.
struct TDisplayMeasurement
{
    TStdMeasurement Measurment{};
    std::vector<TCustomMeterDisplayModel *> DisplayLst;
};

// One source's column of a meter: its row, an entry per measurement switched on for the
// source (in the order they were switched on) and the displays, top to bottom.
struct TMeterColumnModel
{
    std::int32_t Row = 0;
    std::vector<TDisplayMeasurement> DisplayMeasurements;
    std::vector<std::unique_ptr<TCustomMeterDisplayModel>> Displays;
};

// What the display menu of a meter shows for one display.
struct TMeterDisplayMenuState
{
    std::array<bool, StdMeasurementCount> MeasurementVisible{};
    std::array<bool, StdMeasurementCount> MeasurementChecked{};
    std::array<bool, 2> TypeChecked{};
};

// What the column menu of a meter shows for one column.
struct TMeterColumnMenuState
{
    bool AddDisplayEnabled = false;
    std::array<bool, StdMeasurementCount> AddDisplayVisible{};
};

// The meter sink: chosen standard measurements of every connected source as large
// readouts, one column per source (in source order) with one or more displays per
// measurement switched on for it; a display is a seven-segment readout (type 0) or a needle
// gauge (type 1). The value collection underneath measures; the meter keeps the columns,
// their displays' models and settings, the menus' states and commands, and saves them. The
// window (made through MeterWindowFactory when the first source connects) shows them; without
// a factory the meter works the same and shows nothing. Closing the form ends the meter;
// disconnecting its last source closes the window and keeps the meter.
//
// Made by CreateObject (registered as CLSID_TSinkMeter); listed in MeterList while alive.
// Main thread only.
class TSinkMeter : public TValueCollection
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{4AD8C86D-34A7-42FB-B57B-ABFF397F831D}")

    static constexpr std::int32_t ImageIndex = 91;
    // Containers and rows a stored meter may ask for.
    static constexpr std::int32_t MaxStoredRows = 64;

    explicit TSinkMeter(IInterface *controller = nullptr);
    ~TSinkMeter() override;

    bool AlwaysOnTop() const noexcept { return FAlwaysOnTop; }
    void SetAlwaysOnTop(bool value);
    // Own form (true) or docked panel; ignored while any source is connected.
    void UseOwnForm(bool value);
    bool OwnForm() const noexcept { return FOwnForm; }
    // Copies `settings` into the meter's, which recolours and lays the window out.
    void ApplySettings(const TMeterSettings &settings);
    TMeterSettings &Settings() noexcept { return FSettings; }

    const std::vector<std::unique_ptr<TMeterColumnModel>> &Columns() const noexcept
    {
        return FColumns;
    }
    std::int32_t RowCount() const noexcept { return FRowCount; }
    TMeterWindow *Window() const noexcept { return FWindow.get(); }
    // The column and its entry holding `display`; false when no column does.
    bool FindDisplay(const TCustomMeterDisplayModel &display,
                     std::int32_t &column,
                     std::int32_t &entry) const noexcept;

    // The commands of the menus. Column and display are the ones the menu opened on.
    void AddDisplay(std::int32_t column, TStdMeasurement measurement);
    void ShowMeasurement(TCustomMeterDisplayModel &display, TStdMeasurement measurement);
    void SetDisplayType(TCustomMeterDisplayModel &display, std::uint32_t displayType);
    void RemoveDisplay(TCustomMeterDisplayModel &display);
    void DisconnectColumn(std::int32_t column);
    void ToggleAlwaysOnTop() { SetAlwaysOnTop(!FAlwaysOnTop); }
    // The table of the meter's values onto the clipboard (MeterClipboardWriter).
    void CopyToClipboard();
    TMeterDisplayMenuState DisplayMenuState(const TCustomMeterDisplayModel &display) const;
    TMeterColumnMenuState ColumnMenuState(std::int32_t column) const;

    // Drag and drop: accepted when the payload carries sources and every one is compatible;
    // a drop connects them in order and ignores refusals.
    bool AcceptsDrag(const TObjectDrag &drag);
    void DropSources(const TObjectDrag &drag);

    // The window's notices.
    // The user closed the form: the meter ends itself.
    void FormClosed();
    // The form (a published object with the method FormToFront) joins the meter's interface
    // items while it exists.
    void RegisterFormToFront(TObject *form);
    void UnregisterFormToFront() noexcept;

    // The settings' notices.
    void ApplyBackGroundColor();
    void ApplyCaptionSettings();
    void ApplyDisplaySettings(std::uint32_t displayType);
    void LayoutRows();

    void Changed(std::uint32_t dwChanges) override;

protected:
    void CreateSubObjects() override;
    void BeforeDestruction() noexcept override;
    TCustomSignal *NewInstance() const override;

    KELVARA_JX_DATA_CHUNK_OVERRIDES;

    void SourceConnected() override;
    void SourceDisconnected() override;
    void SourceChanged(ISource *aSource, std::uint32_t dwChanges) override;

    void SourceResolutionChanged(std::int32_t nMeasurementIndex,
                                 std::int32_t nSourceIndex) override;
    void SourceValueChanged(std::int32_t nMeasurementIndex, std::int32_t nSourceIndex) override;
    void MeasurementEnabledChanged(std::int32_t nMeasurementIndex,
                                   std::int32_t nSourceIndex) override;
    void MeasurementBoundsChanged(std::int32_t nMeasurementIndex,
                                  std::int32_t nSourceIndex) override;
    void UnitChanged(std::int32_t nMeasurementIndex, std::int32_t nSourceIndex) override;
    void AddSourceColumn() override;
    void DeleteSourceColumn(std::int32_t nSourceIndex) override;
    void DeleteMeasurementRow(std::int32_t nMeasurementIndex) override;

private:
    TCustomMeterDisplayModel &CreateDisplay(std::int32_t column,
                                            std::uint32_t displayType,
                                            std::int32_t row,
                                            std::int32_t source,
                                            TCustomMeterDisplayModel *replaced = nullptr);
    // Retargets a display at row `row` of `source`.
    void TargetDisplay(TCustomMeterDisplayModel &display, std::int32_t row, std::int32_t source);
    void FreeDisplay(std::int32_t column, TCustomMeterDisplayModel &display);
    void DropUnusedStdMeasurement(TStdMeasurement measurement);
    TDisplayMeasurement *FindEntry(std::int32_t column, TStdMeasurement measurement) noexcept;
    TDisplayMeasurement *EntryOfRow(std::int32_t column, std::int32_t row) noexcept;
    std::int32_t RowOf(TStdMeasurement measurement);
    void SetEnabledSilently(std::int32_t row, std::int32_t source);
    void ColumnChanged(std::int32_t column);
    void CreateWindow();
    void CloseWindow() noexcept;
    void LoadStoredDisplays(PChunkItem container, std::int32_t source);
    // The next stored column of the loaded copy; nullptr when none is left.
    PChunkItem StoredColumn();
    void FreeStoredCopy() noexcept;
    WideString FormCaption() const;

    TMeterSettings FSettings;
    std::int32_t FCaptionHeight = 24;
    bool FOwnForm = true;
    std::unique_ptr<TMeterWindow> FWindow;
    std::int32_t FRowCount = 0;
    std::vector<std::unique_ptr<TMeterColumnModel>> FColumns;
    // The bytes of the chunk copy and the chunk stream over them.
    std::unique_ptr<TMemoryStream> FStoredData;
    TIFFStream *FIFFStream = nullptr;
    bool FAddDisplayWhenMeasurementEnables = true;
    bool FAlwaysOnTop = true;
    bool FDestroying = false;
};

// Every live meter in creation order (not owning).
const std::vector<TSinkMeter *> &MeterList();
// Copies `settings` into the current meter settings, then into every meter in list order.
void SetMeterSettingsForAll(const TMeterSettings &settings);
// The measurements new meters start with; smRMS and smMean at start.
void SetDefaultMeterStdMeasurements(TStdMeasurements value) noexcept;
TStdMeasurements GetDefaultMeterStdMeasurements() noexcept;
// Whether a display of the measurement may choose an SI prefix.
bool StdMeasurementAllowsPrefix(TStdMeasurement m) noexcept;
// Whether a display of the measurement shows it at the source's resolution.
bool StdMeasurementUsesResolution(TStdMeasurement m) noexcept;
// The five counts: their readouts show whole numbers.
bool StdMeasurementIsCount(TStdMeasurement m) noexcept;

} // namespace kelvara
