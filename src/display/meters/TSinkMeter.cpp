/*
 * Shows measured values of connected sources as columns of segment displays and gauges. Column i
 * belongs to source i; it owns its display models, and its entries list by raw pointer the
 * displays that show each enabled measurement. Switching a measurement on or off arrives in
 * MeasurementEnabledChanged, which makes or frees displays, while value, resolution, bounds and
 * unit notices are passed to the displays of the matching entry. The window is optional and is
 * told about changes the model has made. LoadData only keeps a copy of the stored data; the window
 * and columns are restored from it later, as sources connect.
 */
#include "display/meters/TSinkMeter.h"

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/FieldReplace.h"
#include "common/RectRoutines.h"
#include "display/meters/TMeterGaugeModel.h"
#include "display/meters/TMeterSegmentModel.h"
#include "foundation/TJxInterfaceItemListObject.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/rtl/PublishedMembers.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"
#include "signals/TObjectDrag.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelvara {

namespace {

// These tags are the stored format: changing one makes existing data under it unreadable. Shorter
// names are padded with a blank to four characters.
constexpr TFourChars RectID = TFourChars::FromText("RECT");
constexpr TFourChars AlwaysOnTopID = TFourChars::FromText("ATOP");
constexpr TFourChars ColumnID = TFourChars::FromText("COL ");
constexpr TFourChars RowID = TFourChars::FromText("ROW ");
constexpr TFourChars DisplayID = TFourChars::FromText("DISP");
constexpr TFourChars DisplayTypeID = TFourChars::FromText("DITY");
constexpr TFourChars MeasurementID = TFourChars::FromText("MSRM");
constexpr TFourChars ColorID = TFourChars::FromText("COLR");
constexpr TFourChars DigitsID = TFourChars::FromText("DSDI");
constexpr TFourChars DecimalsID = TFourChars::FromText("DSDE");
constexpr TFourChars AutoPrefixID = TFourChars::FromText("APFX");
constexpr TFourChars UserRangeID = TFourChars::FromText("VISR");
constexpr std::array<TFourChars, 2> ColumnPair{kIFFRiffID, ColumnID};
constexpr std::array<TFourChars, 2> DisplayPair{kIFFRiffID, DisplayID};
// The seven cursor measurements, which a meter never shows.
constexpr std::uint32_t CursorMeasurementsMask = 0x7F;
// Digit and decimal counts read from a file are accepted from -1 to this value; others fall back
// to the default.
constexpr std::int32_t MaxStoredDigits = 20;
constexpr std::int32_t HelpContext = 677;
// Caption of the form: the name with alias and short name.
constexpr std::uint64_t FormNameOptions = 3;

struct TMeterGlobals
{
    // Not owning. The constructor enters a meter, and BeforeDestruction or the destructor takes it
    // out.
    std::vector<TSinkMeter *> Meters;
    TStdMeasurements DefaultMeasurements{TStdMeasurement::smRMS, TStdMeasurement::smMean};
    TMeterWindowFactory Factory;
    TMeterClipboardWriter ClipboardWriter = nullptr;
};

TMeterGlobals &Globals()
{
    static TMeterGlobals globals;
    return globals;
}

struct TSinkMeterTable
{
    static constexpr TPublishedProperty Properties[] = {
        PublishedProperty<&TSinkMeter::AlwaysOnTop, &TSinkMeter::SetAlwaysOnTop>("AlwaysOnTop",
                                                                                 TypeInfoBoolean)};
    static constexpr TPublishedMethod Methods[] = {
        PublishedMethod<&TSinkMeter::CopyToClipboard>("CopyToClipboard")};
};

} // namespace

constinit const TPublishedClass TSinkMeter::Published{
    &TValueCollection::Published, TSinkMeterTable::Properties, TSinkMeterTable::Methods};

// Looked up when a meter's first source connects, so a new factory does not affect windows that
// already exist. With an empty factory meters work without a window.
void SetMeterWindowFactory(TMeterWindowFactory factory)
{
    Globals().Factory = std::move(factory);
}

const TMeterWindowFactory &MeterWindowFactory() noexcept
{
    return Globals().Factory;
}

// To be set before meters are created: CreateSubObjects registers the clipboard command only if a
// writer exists at that moment.
void SetMeterClipboardWriter(TMeterClipboardWriter writer) noexcept
{
    Globals().ClipboardWriter = writer;
}

TMeterClipboardWriter MeterClipboardWriter() noexcept
{
    return Globals().ClipboardWriter;
}

const std::vector<TSinkMeter *> &MeterList()
{
    return Globals().Meters;
}

void SetMeterSettingsForAll(const TMeterSettings &settings)
{
    // Makes sure CurrentMeterSettings is not null below.
    CreateMeterSettingsPresets();
    if (&settings != CurrentMeterSettings()) {
        CurrentMeterSettings()->Assign(settings);
    }
    // Loops over a copy, so a meter entering or leaving the global list meanwhile does not
    // invalidate the iterators.
    const std::vector<TSinkMeter *> meters = Globals().Meters;
    for (TSinkMeter *meter : meters) {
        meter->ApplySettings(settings);
    }
}

// A meter takes the defaults when it is created and again when its first source connects, so one
// still without sources picks up a later change.
void SetDefaultMeterStdMeasurements(TStdMeasurements value) noexcept
{
    Globals().DefaultMeasurements = value;
}

TStdMeasurements GetDefaultMeterStdMeasurements() noexcept
{
    return Globals().DefaultMeasurements;
}

bool StdMeasurementAllowsPrefix(TStdMeasurement m) noexcept
{
    using enum TStdMeasurement;
    switch (m) {
    case smDutyCycle:
    case smDutyCycleInverted:
    case smTHD:
    case smDBm:
    case smPeriodCount:
    case smPulseCount:
    case smPulseCountNegative:
    case smEdgeCountRising:
    case smEdgeCountFalling:
        return false;
    default:
        return true;
    }
}

// Relies on the order of the enumeration: everything up to smStdDev counts, plus smPower. A value
// inserted before smStdDev is included automatically.
bool StdMeasurementUsesResolution(TStdMeasurement m) noexcept
{
    return m <= TStdMeasurement::smStdDev || m == TStdMeasurement::smPower;
}

// The counts have to stay together at the end of the enumeration, from smPeriodCount on.
bool StdMeasurementIsCount(TStdMeasurement m) noexcept
{
    return m >= TStdMeasurement::smPeriodCount;
}

TSinkMeter::TSinkMeter(IInterface *controller)
    : TValueCollection(controller)
    , FSettings(this)
{
    Globals().Meters.push_back(this);
}

// Repeats the clean-up of BeforeDestruction for an object that is destroyed without it; done a
// second time, these steps find nothing left. The window goes before the columns because it was
// given references to their display models.
TSinkMeter::~TSinkMeter()
{
    std::erase(Globals().Meters, this);
    FWindow.reset();
    FColumns.clear();
    FreeStoredCopy();
}

TCustomSignal *TSinkMeter::NewInstance() const
{
    return CreateObject<TSinkMeter>();
}

void TSinkMeter::CreateSubObjects()
{
    TValueCollection::CreateSubObjects();
    FImageIndex = ImageIndex;
    SetNameID(0x1001B5);
    SetDescriptionID(0x1003FB);
    SetHelpContext(HelpContext);
    // The settings are bound to this meter and call back while they are copied. There is no window
    // and no column yet, so those calls have no effect.
    if (const TMeterSettings *current = CurrentMeterSettings()) {
        FSettings.Assign(*current);
    }
    SetEnabledDefault(false);
    SetUseSubRange(false);
    // Clears bits 0 to 6 and keeps the rest: a mask of 0x1FF becomes 0x180. This comes before the
    // default measurements are set.
    SetAllowedStdMeasurements(StdMeasurementsFromMask(
        StdMeasurementsToMask(AllowedStdMeasurements()) & ~CursorMeasurementsMask));
    SetStdMeasurements(GetDefaultMeterStdMeasurements());
    if (MeterClipboardWriter() != nullptr) {
        InterfaceItems().RegisterInterfaceItem(this, "CopyToClipboard", 0x1001B4, 5500);
    }
    InterfaceItems().RegisterInterfaceItem(this, "AlwaysOnTop", 0x1001B6, 5500);
    InterfaceItems().RegisterInterfaceItem(this, "MeasurementDataRange", 0x100432, 5500);
}

void TSinkMeter::BeforeDestruction() noexcept
{
    // Set first, so that ColumnChanged and the layout in DeleteSourceColumn leave the window alone
    // from here on.
    FDestroying = true;
    std::erase(Globals().Meters, this);
    CloseWindow();
    TValueCollection::BeforeDestruction();
    // The columns outlive the base class's part, because overrides such as DeleteSourceColumn
    // still index them if they are called from there.
    FColumns.clear();
    FreeStoredCopy();
}

// Properties and settings

void TSinkMeter::SetAlwaysOnTop(bool value)
{
    if (!Replace(FAlwaysOnTop, value)) {
        return;
    }
    // Without a form the value is just remembered; CreateWindow passes it to the form later.
    if (FWindow && FWindow->HasForm()) {
        FWindow->SetAlwaysOnTop(value);
    }
    InterfaceItems().Changed("AlwaysOnTop");
}

void TSinkMeter::UseOwnForm(bool value)
{
    // The choice is read when the first source creates the window, so a call made while sources
    // are connected is ignored.
    if (GetSourceCount() == 0) {
        FOwnForm = value;
    }
}

void TSinkMeter::ApplySettings(const TMeterSettings &settings)
{
    FSettings.Assign(settings);
    // Lays out the rows in any case; Assign by itself does so only when ScaleCaption changes.
    LayoutRows();
}

void TSinkMeter::ApplyBackGroundColor()
{
    if (FWindow) {
        FWindow->SetBackGroundColor(FSettings.BackGroundColor());
    }
}

void TSinkMeter::ApplyCaptionSettings()
{
    if (FWindow) {
        FWindow->CaptionSettingsChanged();
    }
}

void TSinkMeter::ApplyDisplaySettings(std::uint32_t displayType)
{
    for (const auto &column : FColumns) {
        for (const auto &display : column->Displays) {
            // Each kind of display takes its own class of settings, so the type is compared before
            // the matching set is copied over whatever the display had.
            if (display->DisplayType() != displayType) {
                continue;
            }
            if (displayType == 0) {
                display->Settings().Assign(FSettings.SegmentDisplaySettings());
            } else {
                display->Settings().Assign(FSettings.GaugeDisplaySettings());
            }
        }
    }
}

void TSinkMeter::LayoutRows()
{
    if (FWindow) {
        FWindow->LayoutRows();
    }
}

WideString TSinkMeter::FormCaption() const
{
    return GetName(0, TNameFlags::FromBits(FormNameOptions));
}

void TSinkMeter::Changed(std::uint32_t dwChanges)
{
    if ((dwChanges & ChangeName) != 0 && FWindow && FWindow->HasForm()) {
        FWindow->SetCaption(FormCaption());
    }
    TValueCollection::Changed(dwChanges);
}

// Looking up

std::int32_t TSinkMeter::RowOf(TStdMeasurement measurement)
{
    // Returns -1 when no row shows the measurement. Adding or removing measurements can renumber
    // the rows, so callers look the row up again instead of keeping it.
    for (std::int32_t row = 0; row < GetMeasurementCount(); ++row) {
        TStdMeasurement member{};
        if (RowMember(row, member) && member == measurement) {
            return row;
        }
    }
    return -1;
}

// The pointer leads into the column's entry vector and is invalid once an entry is added or
// erased. Callers therefore search again after any step that may enable or disable a measurement.
TDisplayMeasurement *TSinkMeter::FindEntry(std::int32_t column,
                                           TStdMeasurement measurement) noexcept
{
    if (column < 0 || static_cast<std::size_t>(column) >= FColumns.size()) {
        return nullptr;
    }
    for (TDisplayMeasurement &entry :
         FColumns[static_cast<std::size_t>(column)]->DisplayMeasurements) {
        if (entry.Measurment == measurement) {
            return &entry;
        }
    }
    return nullptr;
}

TDisplayMeasurement *TSinkMeter::EntryOfRow(std::int32_t column, std::int32_t row) noexcept
{
    TStdMeasurement member{};
    return RowMember(row, member) ? FindEntry(column, member) : nullptr;
}

// Compares addresses only. When the display is not found, column and entry are left untouched.
bool TSinkMeter::FindDisplay(const TCustomMeterDisplayModel &display,
                             std::int32_t &column,
                             std::int32_t &entry) const noexcept
{
    for (std::size_t c = 0; c < FColumns.size(); ++c) {
        const auto &entries = FColumns[c]->DisplayMeasurements;
        for (std::size_t e = 0; e < entries.size(); ++e) {
            const auto &list = entries[e].DisplayLst;
            if (std::find(list.begin(), list.end(), &display) != list.end()) {
                column = static_cast<std::int32_t>(c);
                entry = static_cast<std::int32_t>(e);
                return true;
            }
        }
    }
    return false;
}

// Enables the cell so that MeasurementEnabledChanged makes an entry without the usual segment
// display; the caller supplies the display. The flag gets its earlier value back even on an
// exception, otherwise later enabling would produce empty entries.
void TSinkMeter::SetEnabledSilently(std::int32_t row, std::int32_t source)
{
    const bool before = FAddDisplayWhenMeasurementEnables;
    FAddDisplayWhenMeasurementEnables = false;
    try {
        SetMeasurementEnabled(row, source, true);
    } catch (...) {
        FAddDisplayWhenMeasurementEnables = before;
        throw;
    }
    FAddDisplayWhenMeasurementEnables = before;
}

void TSinkMeter::ColumnChanged(std::int32_t column)
{
    if (FWindow && !FDestroying) {
        FWindow->ColumnChanged(column);
    }
}

// Displays

TCustomMeterDisplayModel &TSinkMeter::CreateDisplay(std::int32_t column,
                                                    std::uint32_t displayType,
                                                    std::int32_t row,
                                                    std::int32_t source,
                                                    TCustomMeterDisplayModel *replaced)
{
    // Builds a display, sets it up and puts it into the column; any type other than 1 gives a
    // segment display. The caller must add the result to the entry's DisplayLst, because without
    // that it gets no values and SaveData skips it.
    TMeterColumnModel &c = *FColumns[static_cast<std::size_t>(column)];
    std::unique_ptr<TCustomMeterDisplayModel> owned;
    if (displayType == 1) {
        owned = std::make_unique<TMeterGaugeModel>();
    } else {
        owned = std::make_unique<TMeterSegmentModel>();
    }
    // Refers to the model itself, so it stays valid when the owning pointer moves into the column
    // below.
    TCustomMeterDisplayModel &display = *owned;
    if (const TComPtr<ISource> s = GetSource(source)) {
        display.SetSourceColor(static_cast<TColor>(s->GetColor()));
    }
    // The display gets its range, value and unit before the window sees it.
    TargetDisplay(display, row, source);
    if (auto *segment = dynamic_cast<TMeterSegmentModel *>(&display)) {
        segment->Settings().Assign(FSettings.SegmentDisplaySettings());
    } else {
        display.Settings().Assign(FSettings.GaugeDisplaySettings());
    }
    // A replacement goes directly in front of the old display, which the caller removes: replacing
    // A in [A, B] by N gives [N, A, B] here and [N, B] in the end. Otherwise the display is added
    // at the bottom.
    auto place = c.Displays.end();
    if (replaced != nullptr) {
        place = std::find_if(c.Displays.begin(), c.Displays.end(), [replaced](const auto &d) {
            return d.get() == replaced;
        });
    }
    c.Displays.insert(place, std::move(owned));
    if (FWindow) {
        FWindow->AddDisplay(column, display, replaced);
    }
    return display;
}

void TSinkMeter::TargetDisplay(TCustomMeterDisplayModel &display,
                               std::int32_t row,
                               std::int32_t source)
{
    // Points a new or existing display at one row and source by setting everything that depends on
    // the measurement. ShowMeasurement uses it to reuse a display, so whatever is
    // measurement-specific has to be set here, not just in CreateDisplay.
    TStdMeasurement member{};
    (void)RowMember(row, member);
    TMeasurement record;
    GetMeasurement(row, record);
    display.SetCaption(record.Caption);
    // Stays 0 for measurements that do not use the resolution or when there is no source. For
    // smPower, a source that reports 14 gives 14.
    std::int32_t resolution = 0;
    if (StdMeasurementUsesResolution(member)) {
        if (const TComPtr<ISource> s = GetSource(source)) {
            resolution = s->GetResolution();
        }
    }
    display.SetResolution(resolution);
    // With a resolution, the prefix setting is left to the display; only without one does the kind
    // of measurement decide.
    if (resolution == 0) {
        display.SetAutoPrefix(StdMeasurementAllowsPrefix(member));
    }
    if (auto *segment = dynamic_cast<TMeterSegmentModel *>(&display)) {
        segment->SetValueIsInt(StdMeasurementIsCount(member));
    }
    const TBounds bounds = GetBoundsFromArray(row, source);
    display.SetMinMaxValue(bounds.rLow, bounds.rHigh);
    display.SetValue(GetSourceValueFromArray(row, source));
    display.SetValueUnit(GetUnitFromArray(row, source));
}

void TSinkMeter::FreeDisplay(std::int32_t column, TCustomMeterDisplayModel &display)
{
    // The window lets go of the display before the model is destroyed. The reference is dead
    // afterwards, and the caller has to take the raw pointer out of the entry itself.
    TMeterColumnModel &c = *FColumns[static_cast<std::size_t>(column)];
    if (FWindow) {
        FWindow->RemoveDisplay(column, display);
    }
    std::erase_if(c.Displays, [&display](const auto &d) { return d.get() == &display; });
}

void TSinkMeter::DropUnusedStdMeasurement(TStdMeasurement measurement)
{
    // One entry in any column keeps the measurement, even if that entry has no displays at the
    // moment.
    for (std::size_t c = 0; c < FColumns.size(); ++c) {
        if (FindEntry(static_cast<std::int32_t>(c), measurement) != nullptr) {
            return;
        }
    }
    SetStdMeasurements(GetStdMeasurements() - TStdMeasurements{measurement});
}

// Menu commands

void TSinkMeter::AddDisplay(std::int32_t column, TStdMeasurement measurement)
{
    // Adds a further display for a measurement the source may already show. Columns out of range
    // and measurements not currently allowed are ignored.
    if (column < 0 || static_cast<std::size_t>(column) >= FColumns.size()
        || !CurrentlyAllowedStdMeasurements().Contains(measurement)) {
        return;
    }
    if (!GetStdMeasurements().Contains(measurement)) {
        Add(measurement);
    }
    const std::int32_t row = RowOf(measurement);
    if (row < 0) {
        return;
    }
    // Enabling an enabled cell would bring no new display, so one is made directly. In the other
    // branch MeasurementEnabledChanged makes it, and making one here too would show the value
    // twice.
    if (GetMeasurementEnabled(row, column)) {
        TCustomMeterDisplayModel &display = CreateDisplay(column, 0, row, column);
        if (TDisplayMeasurement *entry = FindEntry(column, measurement)) {
            entry->DisplayLst.push_back(&display);
        }
    } else {
        SetMeasurementEnabled(row, column, true);
    }
    ColumnChanged(column);
}

void TSinkMeter::ShowMeasurement(TCustomMeterDisplayModel &display, TStdMeasurement measurement)
{
    // Keeps the display and moves it to another measurement. Going from smRMS to smMean, its
    // pointer leaves the RMS entry, mean is enabled if necessary, the pointer joins the mean entry
    // and TargetDisplay loads the new values. If the RMS entry is then empty, RMS is switched off
    // for this source.
    std::int32_t column = 0;
    std::int32_t e = 0;
    if (!FindDisplay(display, column, e)
        || !CurrentlyAllowedStdMeasurements().Contains(measurement)) {
        return;
    }
    auto &entries = FColumns[static_cast<std::size_t>(column)]->DisplayMeasurements;
    const TStdMeasurement old = entries[static_cast<std::size_t>(e)].Measurment;
    if (old == measurement) {
        return;
    }
    // Has to happen before the old measurement is disabled, since disabling frees every display
    // still listed in the entry.
    std::erase(entries[static_cast<std::size_t>(e)].DisplayLst, &display);
    if (FindEntry(column, measurement) == nullptr) {
        if (!GetStdMeasurements().Contains(measurement)) {
            Add(measurement);
        }
        const std::int32_t row = RowOf(measurement);
        if (row >= 0) {
            SetEnabledSilently(row, column);
        }
    }
    // Searched afresh, because enabling may have added an entry and moved the others.
    TDisplayMeasurement *target = FindEntry(column, measurement);
    if (target == nullptr) {
        // The collection refused the measurement: the display stays where it was.
        if (TDisplayMeasurement *back = FindEntry(column, old)) {
            back->DisplayLst.push_back(&display);
        }
        return;
    }
    target->DisplayLst.push_back(&display);
    TargetDisplay(display, RowOf(measurement), column);
    const TDisplayMeasurement *before = FindEntry(column, old);
    // Another display may still show the old measurement, in which case it stays enabled.
    if (before != nullptr && before->DisplayLst.empty()) {
        SetMeasurementEnabled(RowOf(old), column, false);
        DropUnusedStdMeasurement(old);
    }
    ColumnChanged(column);
}

void TSinkMeter::SetDisplayType(TCustomMeterDisplayModel &display, std::uint32_t displayType)
{
    // The type is fixed by the model's class, so a new model takes the old one's place. Only the
    // display colour is carried over; digits, decimals or a user range start from the new
    // display's own state. The reference passed in is dead when the method returns.
    std::int32_t column = 0;
    std::int32_t e = 0;
    if (display.DisplayType() == displayType || !FindDisplay(display, column, e)) {
        return;
    }
    const TStdMeasurement measurement = FColumns[static_cast<std::size_t>(column)]
                                            ->DisplayMeasurements[static_cast<std::size_t>(e)]
                                            .Measurment;
    const TColor color = display.DisplayColor();
    TCustomMeterDisplayModel &replacement =
        CreateDisplay(column, displayType, RowOf(measurement), column, &display);
    replacement.SetDisplayColor(color);
    TDisplayMeasurement &entry = FColumns[static_cast<std::size_t>(column)]
                                     ->DisplayMeasurements[static_cast<std::size_t>(e)];
    std::erase(entry.DisplayLst, &display);
    // The position in this list has no effect on the screen order, which follows the column's
    // Displays.
    entry.DisplayLst.push_back(&replacement);
    // The window let the old tile go when it placed the new one.
    std::erase_if(FColumns[static_cast<std::size_t>(column)]->Displays,
                  [&display](const auto &d) { return d.get() == &display; });
    ColumnChanged(column);
}

void TSinkMeter::RemoveDisplay(TCustomMeterDisplayModel &display)
{
    std::int32_t column = 0;
    std::int32_t e = 0;
    if (!FindDisplay(display, column, e)) {
        return;
    }
    TDisplayMeasurement &entry = FColumns[static_cast<std::size_t>(column)]
                                     ->DisplayMeasurements[static_cast<std::size_t>(e)];
    // For the last display the whole measurement is disabled. MeasurementEnabledChanged then
    // removes the entry and frees the display, so it must not be touched or freed again here.
    if (entry.DisplayLst.size() == 1) {
        SetMeasurementEnabled(RowOf(entry.Measurment), column, false);
        return;
    }
    std::erase(entry.DisplayLst, &display);
    FreeDisplay(column, display);
    ColumnChanged(column);
}

void TSinkMeter::CopyToClipboard()
{
    if (const TMeterClipboardWriter writer = MeterClipboardWriter()) {
        writer(*this);
    }
}

void TSinkMeter::DisconnectColumn(std::int32_t column)
{
    if (column < 0 || static_cast<std::size_t>(column) >= FColumns.size()) {
        return;
    }
    // The local pointer holds the source for the duration of the call, while its column is being
    // taken down.
    if (const TComPtr<ISource> source = GetSource(column)) {
        (void)DisconnectSource(source.Get());
    }
}

TMeterDisplayMenuState TSinkMeter::DisplayMenuState(const TCustomMeterDisplayModel &display) const
{
    TMeterDisplayMenuState state;
    // The type is ticked even for a display that belongs to no column; its measurement items then
    // stay at their defaults.
    state.TypeChecked[display.DisplayType() == 1 ? 1 : 0] = true;
    std::int32_t column = 0;
    std::int32_t e = 0;
    if (!FindDisplay(display, column, e)) {
        return state;
    }
    const TStdMeasurement shown = FColumns[static_cast<std::size_t>(column)]
                                      ->DisplayMeasurements[static_cast<std::size_t>(e)]
                                      .Measurment;
    const TStdMeasurements allowed = CurrentlyAllowedStdMeasurements();
    for (unsigned k = 0; k < StdMeasurementCount; ++k) {
        const auto m = static_cast<TStdMeasurement>(k);
        state.MeasurementVisible[k] = allowed.Contains(m);
        state.MeasurementChecked[k] = state.MeasurementVisible[k] && m == shown;
    }
    return state;
}

TMeterColumnMenuState TSinkMeter::ColumnMenuState(std::int32_t column) const
{
    TMeterColumnMenuState state;
    if (column < 0 || static_cast<std::size_t>(column) >= FColumns.size()) {
        return state;
    }
    state.AddDisplayEnabled = FColumns[static_cast<std::size_t>(column)]->DisplayMeasurements.size()
                              != StdMeasurementCount;
    const TStdMeasurements allowed = CurrentlyAllowedStdMeasurements();
    for (unsigned k = 0; k < StdMeasurementCount; ++k) {
        // No item is visible while adding is disabled.
        state.AddDisplayVisible[k] =
            state.AddDisplayEnabled && allowed.Contains(static_cast<TStdMeasurement>(k));
    }
    return state;
}

// Drag and drop

bool TSinkMeter::AcceptsDrag(const TObjectDrag &drag)
{
    return DragSourcesCompatible(drag, *this);
}

void TSinkMeter::DropSources(const TObjectDrag &drag)
{
    ConnectDragSources(drag, *this);
}

// The window

void TSinkMeter::FormClosed()
{
    // HideNotify may release the last outside reference; this one keeps the meter alive until the
    // method ends.
    const TComPtr<IInterface> keepAlive(Self());
    HideNotify();
}

void TSinkMeter::RegisterFormToFront(TObject *form)
{
    InterfaceItems().RegisterInterfaceItem(form, "FormToFront", 0x1002C8, 10000);
}

void TSinkMeter::UnregisterFormToFront() noexcept
{
    // An exception escaping a noexcept method would terminate the program.
    try {
        InterfaceItems().UnRegisterInterfaceItem("FormToFront");
    } catch (...) {
        // The item list reports nothing a closing window could act on.
    }
}

void TSinkMeter::CreateWindow()
{
    // Counts the first row even if no window comes about, so AddSourceColumn numbers rows the same
    // way with and without one. The count matches the AddRow call below.
    FRowCount = 1;
    const TMeterWindowFactory &factory = MeterWindowFactory();
    if (!factory) {
        return;
    }
    FWindow = factory(*this, FOwnForm);
    if (!FWindow) {
        return;
    }
    FWindow->SetBackGroundColor(FSettings.BackGroundColor());
    std::optional<TRect> stored;
    if (FWindow->HasForm()) {
        FWindow->SetCaption(FormCaption());
        if (FIFFStream != nullptr) {
            // Not null: LoadData discards a copy that has no chunks inside.
            const PChunkItem chunk = FIFFStream->Root()->pDeeper;
            TIFFHelper fields(FIFFStream, chunk);
            std::array<std::int32_t, 4> bounds{};
            // The rectangle is four 32-bit numbers, left, top, right and bottom, hence 16 bytes. A
            // shorter chunk is ignored.
            if (fields.GetSize(RectID) >= 16 && fields.Read(RectID, bounds.data(), 16)) {
                TRect r{bounds[0], bounds[1], bounds[2], bounds[3]};
                // The desktop may differ from the one the position was saved on.
                EnsureRectOnDesktop(r);
                stored = r;
                // Used once: if the window closes with the last source and a new source opens
                // another, the old position is not applied again.
                fields.Remove(RectID);
            }
            SetAlwaysOnTop(fields.ReadLongBool(AlwaysOnTopID, true));
        }
        // Needed although SetAlwaysOnTop may have run just above, because that returns early when
        // the value is unchanged and the new form would never receive it.
        FWindow->SetAlwaysOnTop(FAlwaysOnTop);
    }
    FWindow->AddRow();
    // Applied after the first row exists, so the stored size is the last one set here.
    if (stored) {
        FWindow->SetBoundsRect(*stored);
    }
}

void TSinkMeter::CloseWindow() noexcept
{
    FWindow.reset();
}

// Sources

void TSinkMeter::SourceConnected()
{
    // The count already includes the new source. The first one sets the domain, brings back the
    // default measurements and creates the window, all before the base class continues.
    if (GetSourceCount() == 1) {
        SetDomain(GetSourceDomain(GetSource(0).Get()));
        SetStdMeasurements(GetDefaultMeterStdMeasurements());
        CreateWindow();
    }
    TValueCollection::SourceConnected();
}

void TSinkMeter::SourceDisconnected()
{
    TValueCollection::SourceDisconnected();
    // Checked after the base class has finished with the source. With the row count back at 0, the
    // next source starts a new window from its first row.
    if (GetSourceCount() == 0) {
        CloseWindow();
        FRowCount = 0;
    }
}

void TSinkMeter::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    TValueCollection::SourceChanged(aSource, dwChanges);
    const std::int32_t s = IndexOfSource(aSource);
    // The source may be unknown, or its column may not exist yet.
    if (s < 0 || static_cast<std::size_t>(s) >= FColumns.size()) {
        return;
    }
    if (FWindow && (dwChanges & (ChangeName | ChangeColor)) != 0) {
        FWindow->SourceChanged(s, dwChanges);
    }
    if ((dwChanges & ChangeColor) == 0) {
        return;
    }
    const auto color = static_cast<TColor>(aSource->GetColor());
    for (const auto &display : FColumns[static_cast<std::size_t>(s)]->Displays) {
        display->SetSourceColor(color);
    }
}

PChunkItem TSinkMeter::StoredColumn()
{
    // Returns the first stored column still left, or null. AddSourceColumn removes the one it has
    // used, so the first source to connect gets the first stored column, the second source the
    // second, and so on.
    if (FIFFStream == nullptr || FIFFStream->Root()->pDeeper == nullptr) {
        return nullptr;
    }
    return FIFFStream->FindStdChunkIn(FIFFStream->Root()->pDeeper, ColumnPair, 0);
}

void TSinkMeter::AddSourceColumn()
{
    // The new source is the last one, and its column is appended to match.
    const std::int32_t source = GetSourceCount() - 1;
    PChunkItem stored = StoredColumn();
    std::int32_t row = 0;
    if (stored != nullptr) {
        TIFFHelper fields(FIFFStream, stored);
        row = fields.ReadLongInt(RowID, 0);
    }
    if (row < 0 || row >= MaxStoredRows) {
        // A damaged row number: a new row below the others rather than thousands of rows.
        row = FRowCount;
    }
    if (FRowCount == 0) {
        FRowCount = 1;
    }
    // Rows are added until the wanted one exists: with one row present and row 2 stored, rows 1
    // and 2 are created and the count becomes 3.
    while (FRowCount < row + 1) {
        ++FRowCount;
        if (FWindow) {
            FWindow->AddRow();
        }
    }
    auto column = std::make_unique<TMeterColumnModel>();
    column->Row = row;
    // Must precede the base call, because MeasurementEnabledChanged ignores a source whose column
    // does not exist.
    FColumns.push_back(std::move(column));
    if (FWindow) {
        FWindow->AddColumn(row, GetSource(source).Get());
    }
    TValueCollection::AddSourceColumn();
    // A stored column decides its own displays, so the default measurements below are not switched
    // on for it. The chunk is removed to leave the next one for the next source.
    if (stored != nullptr) {
        LoadStoredDisplays(stored, source);
        FIFFStream->RemoveChunk(stored);
        return;
    }
    const TStdMeasurements wanted = GetStdMeasurements() & CurrentlyAllowedStdMeasurements();
    for (unsigned k = 0; k < StdMeasurementCount; ++k) {
        const auto m = static_cast<TStdMeasurement>(k);
        if (wanted.Contains(m)) {
            // Enabling is enough: the notice creates the entry and a segment display.
            SetMeasurementEnabled(RowOf(m), source, true);
        }
    }
}

void TSinkMeter::LoadStoredDisplays(PChunkItem container, std::int32_t source)
{
    // These defaults must agree with those in SaveData, which leaves out a value equal to its
    // default: -1 for both while digits are automatic, otherwise 6 digits and 3 decimals.
    const bool autoDigits = FSettings.SegmentDisplaySettings().AutoDigitCount();
    const std::int32_t defaultDigits = autoDigits ? -1 : 6;
    const std::int32_t defaultDecimals = autoDigits ? -1 : 3;
    for (PChunkItem stored = FIFFStream->FindStdChunkIn(container, DisplayPair, 0);
         stored != nullptr;
         stored = FIFFStream->FindStdChunkBelow(stored, DisplayPair, 0)) {
        TIFFHelper fields(FIFFStream, stored);
        const TStdMeasurement m = StdMeasurementFromFileCode(fields.ReadLongInt(MeasurementID, 3));
        if (!GetStdMeasurements().Contains(m)) {
            SetStdMeasurements(GetStdMeasurements() | TStdMeasurements{m});
        }
        const std::int32_t row = RowOf(m);
        if (row < 0) {
            continue;
        }
        // Enabled silently, since the stored display is created below and a standard one would
        // appear beside it. A second stored display of the same measurement finds the cell enabled
        // and joins the entry.
        if (!GetMeasurementEnabled(row, source)) {
            SetEnabledSilently(row, source);
        }
        TDisplayMeasurement *entry = FindEntry(source, m);
        if (entry == nullptr) {
            continue;
        }
        const std::uint32_t type = fields.ReadDWORD(DisplayTypeID, 0);
        // An unknown type, say 7, becomes a segment display with the settings of a new one, as
        // neither branch below reads its fields.
        TCustomMeterDisplayModel &display = CreateDisplay(source, type == 1 ? 1 : 0, row, source);
        if (type == 0) {
            auto &segment = static_cast<TMeterSegmentModel &>(display);
            segment.SetDisplayColor(fields.ReadDWORD(ColorID, NoDisplayColor));
            std::int32_t digits = fields.ReadLongInt(DigitsID, defaultDigits);
            std::int32_t decimals = fields.ReadLongInt(DecimalsID, defaultDecimals);
            // A damaged count, such as 25 digits, is replaced by the default and does not reach
            // the display.
            if (digits < -1 || digits > MaxStoredDigits) {
                digits = defaultDigits;
            }
            if (decimals < -1 || decimals > MaxStoredDigits) {
                decimals = defaultDecimals;
            }
            segment.SetDigitCount(digits);
            segment.SetDecimalCount(decimals);
            // Without a resolution TargetDisplay has already chosen the prefix setting from the
            // measurement, and the stored value is not consulted.
            if (segment.Resolution() != 0 && StdMeasurementAllowsPrefix(m)) {
                segment.SetAutoPrefix(fields.ReadLongBool(AutoPrefixID, true));
            }
        } else if (type == 1) {
            auto &gauge = static_cast<TMeterGaugeModel &>(display);
            gauge.SetDisplayColor(fields.ReadDWORD(ColorID, NoDisplayColor));
            std::array<double, 2> range{};
            // The range is two doubles. It is taken only when both are finite and the lower is
            // below the upper; otherwise the gauge keeps its automatic range.
            if (fields.GetSize(UserRangeID) == 16 && fields.Read(UserRangeID, range.data(), 16)
                && std::isfinite(range[0]) && std::isfinite(range[1]) && range[0] < range[1]) {
                gauge.SetUserRangeMin(range[0]);
                gauge.SetUserRangeMax(range[1]);
                gauge.SetAutoRange(false);
            }
        }
        // The entry may have moved while the display was made.
        if (TDisplayMeasurement *target = FindEntry(source, m)) {
            target->DisplayLst.push_back(&display);
        }
        ColumnChanged(source);
    }
}

void TSinkMeter::DeleteSourceColumn(std::int32_t nSourceIndex)
{
    if (nSourceIndex >= 0 && static_cast<std::size_t>(nSourceIndex) < FColumns.size()) {
        auto &entries = FColumns[static_cast<std::size_t>(nSourceIndex)]->DisplayMeasurements;
        // Switches the measurements off one by one from the end; each notice erases an entry and
        // frees its displays. The reference to the entries stays valid meanwhile because the
        // column lives on the heap.
        while (!entries.empty()) {
            const std::size_t before = entries.size();
            const std::int32_t row = RowOf(entries.back().Measurment);
            SetMeasurementEnabled(row, nSourceIndex, false);
            if (entries.size() == before) {
                // No row behind the entry: drop it by hand, so the loop ends.
                for (TCustomMeterDisplayModel *display : entries.back().DisplayLst) {
                    FreeDisplay(nSourceIndex, *display);
                }
                entries.pop_back();
            }
        }
        // The window removes its column while the index still fits the model. Erasing then moves
        // the later columns down by one: after removing 1 of 0 to 3, the former 2 is 1.
        if (FWindow) {
            FWindow->RemoveColumn(nSourceIndex);
        }
        FColumns.erase(FColumns.begin() + nSourceIndex);
        if (FWindow && !FDestroying) {
            FWindow->LayoutRows();
        }
    }
    TValueCollection::DeleteSourceColumn(nSourceIndex);
}

void TSinkMeter::DeleteMeasurementRow(std::int32_t nMeasurementIndex)
{
    // The cells are switched off while the row still exists, because MeasurementEnabledChanged
    // needs it to find the measurement. Once the base class has deleted the row, the displays
    // could no longer be found by it.
    for (std::int32_t s = 0; s < GetSourceCount(); ++s) {
        SetMeasurementEnabled(nMeasurementIndex, s, false);
    }
    TValueCollection::DeleteMeasurementRow(nMeasurementIndex);
}

// The collection's notices

void TSinkMeter::MeasurementEnabledChanged(std::int32_t nMeasurementIndex,
                                           std::int32_t nSourceIndex)
{
    // The central place where entries and their displays follow the collection's cells. Menu
    // commands, loading and the removal of columns or rows all come through here by way of
    // SetMeasurementEnabled.
    TValueCollection::MeasurementEnabledChanged(nMeasurementIndex, nSourceIndex);
    TStdMeasurement m{};
    if (!RowMember(nMeasurementIndex, m) || nSourceIndex < 0
        || static_cast<std::size_t>(nSourceIndex) >= FColumns.size()) {
        return;
    }
    auto &entries = FColumns[static_cast<std::size_t>(nSourceIndex)]->DisplayMeasurements;
    if (GetMeasurementEnabled(nMeasurementIndex, nSourceIndex)) {
        if (FindEntry(nSourceIndex, m) == nullptr) {
            entries.push_back(TDisplayMeasurement{m, {}});
        }
        // Off during SetEnabledSilently, whose callers attach a display of their own to the empty
        // entry.
        if (FAddDisplayWhenMeasurementEnables) {
            TCustomMeterDisplayModel &display =
                CreateDisplay(nSourceIndex, 0, nMeasurementIndex, nSourceIndex);
            // Looked up after CreateDisplay rather than before, so no pointer into the vector is
            // held across that call.
            if (TDisplayMeasurement *entry = FindEntry(nSourceIndex, m)) {
                entry->DisplayLst.push_back(&display);
            }
        }
    } else {
        const auto found = std::find_if(entries.begin(), entries.end(), [m](const auto &entry) {
            return entry.Measurment == m;
        });
        if (found != entries.end()) {
            // Copied because erasing the entry destroys its list. With the entry gone first, a
            // notice that arrives while the displays are freed cannot reach one of them through
            // it.
            const std::vector<TCustomMeterDisplayModel *> displays = found->DisplayLst;
            entries.erase(found);
            for (TCustomMeterDisplayModel *display : displays) {
                FreeDisplay(nSourceIndex, *display);
            }
            // The measurement leaves the meter when this was the last column showing it.
            DropUnusedStdMeasurement(m);
        }
    }
    if (!FDestroying) {
        ColumnChanged(nSourceIndex);
    }
}

void TSinkMeter::SourceValueChanged(std::int32_t nMeasurementIndex, std::int32_t nSourceIndex)
{
    // The value is read once and given to all displays of the entry. A cell without an entry has
    // nothing to update.
    if (TDisplayMeasurement *entry = EntryOfRow(nSourceIndex, nMeasurementIndex)) {
        const double value = GetSourceValueFromArray(nMeasurementIndex, nSourceIndex);
        for (TCustomMeterDisplayModel *display : entry->DisplayLst) {
            display->SetValue(value);
        }
    }
}

void TSinkMeter::SourceResolutionChanged(std::int32_t nMeasurementIndex, std::int32_t nSourceIndex)
{
    TDisplayMeasurement *entry = EntryOfRow(nSourceIndex, nMeasurementIndex);
    if (entry == nullptr) {
        return;
    }
    // Measurements that do not use the resolution get 0, as in TargetDisplay, even when the source
    // reports one.
    std::int32_t resolution = 0;
    if (StdMeasurementUsesResolution(entry->Measurment)) {
        if (const TComPtr<ISource> s = GetSource(nSourceIndex)) {
            resolution = s->GetResolution();
        }
    }
    for (TCustomMeterDisplayModel *display : entry->DisplayLst) {
        display->SetResolution(resolution);
    }
}

void TSinkMeter::MeasurementBoundsChanged(std::int32_t nMeasurementIndex, std::int32_t nSourceIndex)
{
    TValueCollection::MeasurementBoundsChanged(nMeasurementIndex, nSourceIndex);
    if (TDisplayMeasurement *entry = EntryOfRow(nSourceIndex, nMeasurementIndex)) {
        const TBounds bounds = GetBoundsFromArray(nMeasurementIndex, nSourceIndex);
        for (TCustomMeterDisplayModel *display : entry->DisplayLst) {
            display->SetMinMaxValue(bounds.rLow, bounds.rHigh);
        }
    }
}

void TSinkMeter::UnitChanged(std::int32_t nMeasurementIndex, std::int32_t nSourceIndex)
{
    TValueCollection::UnitChanged(nMeasurementIndex, nSourceIndex);
    TDisplayMeasurement *entry = EntryOfRow(nSourceIndex, nMeasurementIndex);
    if (entry == nullptr) {
        return;
    }
    const WideString unit = GetUnitFromArray(nMeasurementIndex, nSourceIndex);
    for (TCustomMeterDisplayModel *display : entry->DisplayLst) {
        // Can turn the prefix off but never on: a display whose prefix is already off keeps it off
        // whatever the new unit is.
        display->SetAutoPrefix(display->AutoPrefix()
                               && StdMeasurementAllowsPrefix(entry->Measurment));
        display->SetValueUnit(unit);
    }
    ColumnChanged(nSourceIndex);
}

// Persistence

void TSinkMeter::FreeStoredCopy() noexcept
{
    // The stream goes first, since it reads from FStoredData and does not own it.
    if (FIFFStream != nullptr) {
        FIFFStream->Free();
        FIFFStream = nullptr;
    }
    FStoredData.reset();
}

std::uint32_t TSinkMeter::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    // No display is restored here, because columns exist only for connected sources. The chunk is
    // copied into memory instead, so the data remains available after the caller's stream is gone.
    const std::uint32_t result = TValueCollection::LoadData(aIFF, aChunk, dwOptions);
    TIFFHelper fields(aIFF, aChunk);
    SetAlwaysOnTop(fields.ReadLongBool(AlwaysOnTopID, true));
    // An earlier copy is dropped even if there is no new chunk, so sources that connect later do
    // not pick up outdated columns.
    FreeStoredCopy();
    if (aChunk == nullptr) {
        return result;
    }
    FStoredData = std::make_unique<TMemoryStream>();
    aIFF->Extract(aChunk, *FStoredData);
    // Back to the start, as the stream below reads what Extract has just written.
    FStoredData->SetPosition(0);
    FIFFStream = CreateObject<TIFFStream>(
        FStoredData.get(), /*ownsStream=*/false, /*finalizingAllowed=*/false);
    // A chunk with nothing inside has nothing to restore. Dropping it lets CreateWindow rely on a
    // first inner chunk.
    if (FIFFStream->Root()->pDeeper == nullptr) {
        FreeStoredCopy();
    }
    return result;
}

std::uint32_t TSinkMeter::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TValueCollection::SaveData(aIFF, aChunk, dwOptions);
    TIFFHelper fields(aIFF, aChunk);
    // A window without a form of its own has no position to save.
    if (FWindow && FWindow->HasForm()) {
        const TRect r = FWindow->BoundsRect();
        const std::array<std::int32_t, 4> bounds{r.Left, r.Top, r.Right, r.Bottom};
        fields.Write(RectID, bounds.data(), 16, /*replaceIfPresent=*/true);
    }
    fields.WriteLongBoolDef(AlwaysOnTopID, FAlwaysOnTop, true);
    const bool autoDigits = FSettings.SegmentDisplaySettings().AutoDigitCount();
    // Columns are written in source order, the order in which AddSourceColumn uses them up again.
    for (const auto &column : FColumns) {
        const PChunkItem stored = aIFF->AddStdChunkIn(aChunk, kIFFRiffID, ColumnID);
        TIFFHelper columnFields(aIFF, stored);
        columnFields.WriteLongIntDef(RowID, column->Row, 0);
        // Top to bottom: a load appends every stored display below the ones before it, so
        // the column comes back in the order the user sees, whatever order its
        // measurements were switched on in.
        for (const auto &owned : column->Displays) {
            const TCustomMeterDisplayModel *display = owned.get();
            const auto entry =
                std::find_if(column->DisplayMeasurements.begin(),
                             column->DisplayMeasurements.end(),
                             [display](const TDisplayMeasurement &e) {
                                 return std::find(e.DisplayLst.begin(), e.DisplayLst.end(), display)
                                        != e.DisplayLst.end();
                             });
            // A display that no entry lists has no measurement to store.
            if (entry == column->DisplayMeasurements.end()) {
                continue;
            }
            const PChunkItem disp = aIFF->AddStdChunkIn(stored, kIFFRiffID, DisplayID);
            TIFFHelper d(aIFF, disp);
            // Values equal to the given default are left out, so each default here must be the one
            // LoadStoredDisplays reads with. Changing it on one side alone would alter displays on
            // loading.
            d.WriteDWORDDef(DisplayTypeID, display->DisplayType(), 0);
            d.WriteLongIntDef(MeasurementID, StdMeasurementToFileCode(entry->Measurment), 3);
            d.WriteDWORDDef(ColorID, display->DisplayColor(), NoDisplayColor);
            if (const auto *segment = dynamic_cast<const TMeterSegmentModel *>(display)) {
                d.WriteLongIntDef(DigitsID, segment->DigitCount(), autoDigits ? -1 : 6);
                d.WriteLongIntDef(DecimalsID, segment->DecimalCount(), autoDigits ? -1 : 3);
                d.WriteLongBoolDef(AutoPrefixID, segment->AutoPrefix(), true);
            } else if (const auto *gauge = dynamic_cast<const TMeterGaugeModel *>(display)) {
                // The presence of the range is itself the setting: on loading, a valid one
                // switches the automatic range off. With an automatic range the chunk must
                // therefore be absent.
                if (!gauge->AutoRange()) {
                    const std::array<double, 2> range{gauge->UserRangeMin(), gauge->UserRangeMax()};
                    d.Write(UserRangeID, range.data(), 16, /*replaceIfPresent=*/true);
                } else {
                    d.Remove(UserRangeID);
                }
            }
        }
    }
    return result;
}

} // namespace kelvara
