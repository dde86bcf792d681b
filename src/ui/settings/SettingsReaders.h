#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvara {

class TMemIniFile;

// The readers through which start-up, the main window and the instrument code read the
// settings that the settings pages edit. Each reader acquires the shared application ini and
// releases it again (GetAppIni, ReleaseAppIni). Main thread.

// [ApplicationGeneral] "Multiple instances", default false.
bool ReadMultipleInstances();
// [ApplicationGeneral] "Default command line" when "Use default command line" is true,
// otherwise empty.
WideString ReadDefaultCommandLine();

// When the object tree is shown, and whether a loaded setting file may decide otherwise.
enum class TShowObjectTree : std::uint8_t {
    sotAlways,
    sotAlwaysSetFileOverrides,
    sotNeverSetFileOverrides,
    sotNever,
};
// The text stored for a value: "Always", "Always, setting file overrides", "Never, setting
// file overrides", "Never".
std::u16string_view ShowObjectTreeText(TShowObjectTree value) noexcept;
// [ApplicationGeneral] "Show object tree" of `ini`: one of the four texts exactly; else a
// Boolean text as an older version stored it (true: always, setting file overrides; false:
// never, setting file overrides); anything else, and no value, gives never, setting file
// overrides.
TShowObjectTree DecodeShowObjectTree(const TMemIniFile &ini);
TShowObjectTree ReadShowObjectTree();
// Writes the value's text into `ini`; with nil into the shared application ini, which is then
// written to disk (raises when the file cannot be written).
void WriteShowObjectTree(TShowObjectTree value, TMemIniFile *ini = nullptr);
// The value that agrees with an object tree the user has just shown or hidden: a value that
// contradicts it turns to the other side and keeps its "setting file overrides" half; one
// that agrees stays.
TShowObjectTree ShowObjectTreeFollowingPanel(TShowObjectTree stored, bool shown) noexcept;

// [ApplicationGeneral] "IconSize", the size of the window toolbars' pictures in pixels,
// default 24; a size outside 8..256 gives the default.
std::int32_t ReadIconSize(const TMemIniFile &ini);
std::int32_t ReadIconSize();
// Whether the program takes `size` as icon size.
constexpr bool IsIconSize(std::int32_t size) noexcept
{
    return size >= 8 && size <= 256;
}

// [AutoFiles] "AutoSaveDesktop" and "AutoLoadLastAutoSavedDesktop", default false.
bool ReadAutoSaveDesktop();
bool ReadAutoLoadLastAutoSavedDesktop();

// Whether [CheckForUpdates] and [UsageStatistics] hold a value "Enabled" (whatever it is).
bool IsCheckForUpdatesStored();
bool IsUsageStatisticsStored();
// Their values, default false.
bool ReadCheckForUpdates();
bool ReadUsageStatistics();
// [UsageStatistics] "Id"; when empty, a new GUID text without braces is stored there and
// the ini written to disk (a failure to write is ignored). Empty when no GUID could be made.
WideString GetUsageStatisticsId();

// Whether a device starts after a setting or desktop file was loaded.
enum class TDeviceLoadStart : std::uint8_t { dlsNever, dlsAlways, dlsKeepState, dlsLoadState };
// "never", "always", "keepstate", "loadstate".
std::u16string_view DeviceLoadStartText(TDeviceLoadStart value) noexcept;
// The value whose text equals `text` exactly; dlsNever for any other text.
TDeviceLoadStart ParseDeviceLoadStart(std::u16string_view text) noexcept;

// "Init file" of the section when "Init with file" is true, otherwise empty.
WideString ReadInitFile(std::u16string_view section);
bool ReadStartAfterOpening(std::u16string_view section, bool defaultValue);
TDeviceLoadStart ReadStartAfterLoad(std::u16string_view section, TDeviceLoadStart defaultValue);

// The oscilloscope loading settings, section "Instrument".
WideString ReadInstrumentInitFile();
bool InstrumentStartAfterOpening();
TDeviceLoadStart InstrumentStartAfterLoad();
// "Instruments in graph" (default 2) and "Channels in graph" (default 4).
std::int32_t ReadInstrumentsInGraph();
std::int32_t ReadChannelsInGraph();
// "Auto create combi instruments", default true.
bool ReadAutoCreateCombiInstruments();

// The generator loading settings, section "Generator".
WideString GeneratorInitFile();
// Default false.
bool GeneratorStartAfterOpening();
// "Start after load" as an index: never 0, always 1, keepstate 2, loadstate 3 (the default);
// an unknown text gives 0.
std::int32_t GeneratorStartAfterLoad();

// The program-wide sweep values, section "Sweep".
struct TGeneratorSweepSettings
{
    std::int32_t nSweepSamplesPerPeriodMin = 5;
    std::int32_t nSweepSamplesPerPeriodMax = 1000;
    std::int32_t nSweepDataLengthLimit = 5000000;
    bool bSweepUseDataLengthLimit = true;
};
// "SweepSamplesPerPeriodMin" (5), "SweepSamplesPerPeriodMax" (1000), "SweepDataLengthLimit"
// (5000000) and "UseSweepDataLengthLimit" (true).
TGeneratorSweepSettings ReadGeneratorSweepSettings();
TGeneratorSweepSettings ReadGeneratorSweepSettings(const TMemIniFile &ini);
// A sweep number as typed: a number expression (TryStrToIntEx, "5M" is 5000000) of at least
// 1, since the sweep divides by and allocates from these values; nothing for anything else.
std::optional<std::int32_t> ParseSweepNumber(std::u16string_view text);
// The most samples of a sweep: the stored limit while it is used, else 2147483647.
std::int32_t SweepDataLengthLimitOf(const TGeneratorSweepSettings &settings) noexcept;

// The text size of the instrument toolbars in percent, program-wide: 110 until the start-up
// read (ReadInstrumentToolbarTextSize) or the toolbar-size page sets it; kept in 25..1000.
std::int32_t GetInstrumentToolbarTextSize() noexcept;
void SetInstrumentToolbarTextSize(std::int32_t percent) noexcept;
// Start-up: [Toolbars] "Instrument toolbar text size" (default 110) becomes the size.
void ReadInstrumentToolbarTextSize();
// The same for the generator window's toolbars: 100 until the start-up read
// (ReadGeneratorToolbarTextSize, key "Generator toolbar text size", default 100) or the
// generator's toolbar-size page sets it.
std::int32_t GetGeneratorToolbarTextSize() noexcept;
void SetGeneratorToolbarTextSize(std::int32_t percent) noexcept;
void ReadGeneratorToolbarTextSize();
// [Toolbars] "InstrumentShowQuickSetup", default true.
bool ReadInstrumentShowQuickSetup();

} // namespace kelvara
