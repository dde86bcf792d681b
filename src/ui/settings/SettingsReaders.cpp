/*
 * Fetches settings from the shared application ini and turns the stored texts and numbers into
 * typed values, with a default for a missing key. A reader holds a TAppIniUse while it reads;
 * overloads that take an ini work on the caller's instead. Enumerations are stored as text and
 * converted both ways through tables indexed by the enumerator's value. The two toolbar text sizes
 * are kept in variables of this unit, so their getters answer the starting size until the matching
 * start-up read or setter has run. Writing happens in two places: storing the object tree choice,
 * and creating the statistics identifier on first demand.
 */
#include "ui/settings/SettingsReaders.h"

#include "common/AppIni.h"
#include "common/StringConversionRoutines.h"
#include "platform/com/TGUID.h"
#include "platform/rtl/BooleanText.h"
#include "ui/settings/SettingsSections_p.h"

#include <algorithm>
#include <array>
#include <limits>
#include <random>

namespace kelvara {

namespace {

constexpr std::u16string_view Instrument = u"Instrument";
constexpr std::u16string_view Generator = u"Generator";
constexpr std::u16string_view Enabled = u"Enabled";

// Text sizes are percentages. The starting size serves both as the variable's first value and as
// the default for a missing key, so both cases agree.
constexpr std::int32_t InstrumentToolbarTextSizeStart = 110;
constexpr std::int32_t ToolbarTextSizeMin = 25;
constexpr std::int32_t ToolbarTextSizeMax = 1000;
std::int32_t GInstrumentToolbarTextSize = InstrumentToolbarTextSizeStart;
constexpr std::int32_t GeneratorToolbarTextSizeStart = 100;
std::int32_t GGeneratorToolbarTextSize = GeneratorToolbarTextSizeStart;

// The order must match TShowObjectTree, because an index is cast to the enumerator and back. The
// texts are what stands in the ini: after changing one, values already stored would no longer
// match.
constexpr std::array<std::u16string_view, 4> ShowObjectTreeTexts{
    u"Always",
    u"Always, setting file overrides",
    u"Never, setting file overrides",
    u"Never",
};

// Same rule as above, for TDeviceLoadStart: position is the enumerator's value, and the match is
// case-sensitive.
constexpr std::array<std::u16string_view, 4> DeviceLoadStartTexts{
    u"never",
    u"always",
    u"keepstate",
    u"loadstate",
};

bool ReadBoolKey(std::u16string_view section, std::u16string_view key, bool defaultValue)
{
    // The ini stays acquired until the function returns, so the value is read before the release.
    TAppIniUse use;
    return use.Ini().ReadBool(section, key, defaultValue);
}

std::int32_t
ReadIntegerKey(std::u16string_view section, std::u16string_view key, std::int32_t defaultValue)
{
    TAppIniUse use;
    return use.Ini().ReadInteger(section, key, defaultValue);
}

bool ValueStored(std::u16string_view section, std::u16string_view key)
{
    TAppIniUse use;
    return use.Ini().ValueExists(section, key);
}

// A random (version 4) GUID as text without braces; empty when no random bytes can be had.
WideString NewGuidText()
{
    // std::random_device may throw when it is created or when it is read; the handler below turns
    // either into an empty text.
    try {
        std::random_device device;
        TGUID guid;
        guid.D1 = device();
        const std::uint32_t second = device();
        guid.D2 = static_cast<std::uint16_t>(second);
        // The top four bits hold the version, 4, leaving 12 random bits. With second = 0xABCD1234,
        // D2 becomes 0x1234 and D3 becomes 0x4BCD.
        guid.D3 = static_cast<std::uint16_t>(((second >> 16) & 0x0FFF) | 0x4000);
        const std::uint32_t third = device();
        const std::uint32_t fourth = device();
        for (int i = 0; i < 4; ++i) {
            // Spreads each number over four bytes, lowest byte first: third = 0x11223344 gives
            // 0x44, 0x33, 0x22, 0x11.
            guid.D4[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(third >> (8 * i));
            guid.D4[static_cast<std::size_t>(i + 4)] = static_cast<std::uint8_t>(fourth >> (8 * i));
        }
        // Sets the two top bits to binary 10, the variant mark of a standard GUID, so the byte
        // lies in 0x80..0xBF; 0x44 becomes 0x84.
        guid.D4[0] = static_cast<std::uint8_t>((guid.D4[0] & 0x3F) | 0x80);
        const std::string text = guid.ToText();
        // Cuts the first and last character, the braces, by position.
        return Utf8ToWide(std::string_view(text).substr(1, text.size() - 2));
    } catch (...) {
        return {};
    }
}

} // namespace

bool ReadMultipleInstances()
{
    return ReadBoolKey(AppGeneralSection, u"Multiple instances", false);
}

WideString ReadDefaultCommandLine()
{
    TAppIniUse use;
    if (!use.Ini().ReadBool(AppGeneralSection, u"Use default command line", false)) {
        return {};
    }
    return use.Ini().ReadString(AppGeneralSection, u"Default command line", u"");
}

std::u16string_view ShowObjectTreeText(TShowObjectTree value) noexcept
{
    // Indexes without a range check, so the value must be one of the four enumerators.
    return ShowObjectTreeTexts[static_cast<std::size_t>(value)];
}

TShowObjectTree DecodeShowObjectTree(const TMemIniFile &ini)
{
    const WideString text = ini.ReadString(AppGeneralSection, u"Show object tree", u"");
    // The exact texts are tried first; only a text that matches none of them is tried as a
    // Boolean.
    for (std::size_t i = 0; i < ShowObjectTreeTexts.size(); ++i) {
        if (text == ShowObjectTreeTexts[i]) {
            return static_cast<TShowObjectTree>(i);
        }
    }
    bool value = false;
    if (!text.empty() && TryStrToBool(text, value) && value) {
        return TShowObjectTree::sotAlwaysSetFileOverrides;
    }
    return TShowObjectTree::sotNeverSetFileOverrides;
}

TShowObjectTree ReadShowObjectTree()
{
    TAppIniUse use;
    return DecodeShowObjectTree(use.Ini());
}

void WriteShowObjectTree(TShowObjectTree value, TMemIniFile *ini)
{
    if (ini) {
        // A caller's ini is only changed here; calling UpdateFile on it is left to the caller.
        ini->WriteString(AppGeneralSection, u"Show object tree", ShowObjectTreeText(value));
        return;
    }
    TAppIniUse use;
    // Calls itself once with a non-null ini, which takes the branch above, and then updates the
    // file.
    WriteShowObjectTree(value, &use.Ini());
    use.Ini().UpdateFile();
}

TShowObjectTree ShowObjectTreeFollowingPanel(TShowObjectTree stored, bool shown) noexcept
{
    using enum TShowObjectTree;
    // The values form two pairs, with and without file override, and `shown` picks the side within
    // a pair. Hiding the tree turns sotAlwaysSetFileOverrides into sotNeverSetFileOverrides;
    // showing it turns sotNever into sotAlways.
    switch (stored) {
    case sotAlways:
        return shown ? sotAlways : sotNever;
    case sotAlwaysSetFileOverrides:
        return shown ? sotAlwaysSetFileOverrides : sotNeverSetFileOverrides;
    case sotNeverSetFileOverrides:
        return shown ? sotAlwaysSetFileOverrides : sotNeverSetFileOverrides;
    case sotNever:
        return shown ? sotAlways : sotNever;
    }
    return stored;
}

std::int32_t ReadIconSize(const TMemIniFile &ini)
{
    constexpr std::int32_t DefaultSize = 24;
    const std::int32_t size = ini.ReadInteger(AppGeneralSection, u"IconSize", DefaultSize);
    // An unfit size is replaced, not moved to the nearest limit: 300 gives 24, not 256.
    return IsIconSize(size) ? size : DefaultSize;
}

std::int32_t ReadIconSize()
{
    TAppIniUse use;
    return ReadIconSize(use.Ini());
}

bool ReadAutoSaveDesktop()
{
    return ReadBoolKey(AutoFilesSection, u"AutoSaveDesktop", false);
}

bool ReadAutoLoadLastAutoSavedDesktop()
{
    return ReadBoolKey(AutoFilesSection, u"AutoLoadLastAutoSavedDesktop", false);
}

bool IsCheckForUpdatesStored()
{
    // Tells a missing value from a stored false, which ReadCheckForUpdates answers alike.
    return ValueStored(u"CheckForUpdates", Enabled);
}

bool IsUsageStatisticsStored()
{
    return ValueStored(u"UsageStatistics", Enabled);
}

bool ReadCheckForUpdates()
{
    return ReadBoolKey(u"CheckForUpdates", Enabled, false);
}

bool ReadUsageStatistics()
{
    return ReadBoolKey(u"UsageStatistics", Enabled, false);
}

WideString GetUsageStatisticsId()
{
    TAppIniUse use;
    WideString id = use.Ini().ReadString(u"UsageStatistics", u"Id", u"");
    if (!id.empty()) {
        return id;
    }
    id = NewGuidText();
    // An empty result is not stored, so the next call tries again to make an identifier.
    if (!id.empty()) {
        use.Ini().WriteString(u"UsageStatistics", u"Id", id);
        try {
            use.Ini().UpdateFile();
        } catch (...) {
            // The identifier is kept in memory; the next write of the ini stores it.
        }
    }
    return id;
}

std::u16string_view DeviceLoadStartText(TDeviceLoadStart value) noexcept
{
    return DeviceLoadStartTexts[static_cast<std::size_t>(value)];
}

TDeviceLoadStart ParseDeviceLoadStart(std::u16string_view text) noexcept
{
    for (std::size_t i = 0; i < DeviceLoadStartTexts.size(); ++i) {
        if (text == DeviceLoadStartTexts[i]) {
            return static_cast<TDeviceLoadStart>(i);
        }
    }
    return TDeviceLoadStart::dlsNever;
}

WideString ReadInitFile(std::u16string_view section)
{
    TAppIniUse use;
    // Reading leaves the file name in the ini while the switch is off, so switching it on again
    // brings the name back.
    if (!use.Ini().ReadBool(section, u"Init with file", false)) {
        return {};
    }
    return use.Ini().ReadString(section, u"Init file", u"");
}

bool ReadStartAfterOpening(std::u16string_view section, bool defaultValue)
{
    return ReadBoolKey(section, u"Start after opening", defaultValue);
}

TDeviceLoadStart ReadStartAfterLoad(std::u16string_view section, TDeviceLoadStart defaultValue)
{
    TAppIniUse use;
    // The default travels as text and is parsed back, so it applies to a missing key only. A
    // stored text that matches none, such as "Always" with a capital, gives dlsNever even where
    // the default is dlsLoadState.
    return ParseDeviceLoadStart(
        use.Ini().ReadString(section, u"Start after load", DeviceLoadStartText(defaultValue)));
}

WideString ReadInstrumentInitFile()
{
    return ReadInitFile(Instrument);
}

bool InstrumentStartAfterOpening()
{
    return ReadStartAfterOpening(Instrument, true);
}

TDeviceLoadStart InstrumentStartAfterLoad()
{
    return ReadStartAfterLoad(Instrument, TDeviceLoadStart::dlsLoadState);
}

std::int32_t ReadInstrumentsInGraph()
{
    return ReadIntegerKey(Instrument, u"Instruments in graph", 2);
}

std::int32_t ReadChannelsInGraph()
{
    return ReadIntegerKey(Instrument, u"Channels in graph", 4);
}

bool ReadAutoCreateCombiInstruments()
{
    return ReadBoolKey(Instrument, u"Auto create combi instruments", true);
}

WideString GeneratorInitFile()
{
    return ReadInitFile(Generator);
}

bool GeneratorStartAfterOpening()
{
    return ReadStartAfterOpening(Generator, false);
}

std::int32_t GeneratorStartAfterLoad()
{
    // The number is the enumerator's position, so reordering TDeviceLoadStart would change what
    // callers receive.
    return static_cast<std::int32_t>(ReadStartAfterLoad(Generator, TDeviceLoadStart::dlsLoadState));
}

TGeneratorSweepSettings ReadGeneratorSweepSettings()
{
    TAppIniUse use;
    return ReadGeneratorSweepSettings(use.Ini());
}

TGeneratorSweepSettings ReadGeneratorSweepSettings(const TMemIniFile &ini)
{
    constexpr std::u16string_view section = u"Sweep";
    // Defaults come from the member initialisers of the struct, which keeps them in one place.
    const TGeneratorSweepSettings defaults;
    TGeneratorSweepSettings settings;
    settings.nSweepSamplesPerPeriodMin =
        ini.ReadInteger(section, u"SweepSamplesPerPeriodMin", defaults.nSweepSamplesPerPeriodMin);
    settings.nSweepSamplesPerPeriodMax =
        ini.ReadInteger(section, u"SweepSamplesPerPeriodMax", defaults.nSweepSamplesPerPeriodMax);
    settings.nSweepDataLengthLimit =
        ini.ReadInteger(section, u"SweepDataLengthLimit", defaults.nSweepDataLengthLimit);
    settings.bSweepUseDataLengthLimit =
        ini.ReadBool(section, u"UseSweepDataLengthLimit", defaults.bSweepUseDataLengthLimit);
    return settings;
}

std::optional<std::int32_t> ParseSweepNumber(std::u16string_view text)
{
    std::int32_t value = 0;
    // Zero and negative numbers are refused like unreadable text: "0" gives nothing, "1" gives 1.
    if (!TryStrToIntEx(text, value) || value < 1) {
        return std::nullopt;
    }
    return value;
}

std::int32_t SweepDataLengthLimitOf(const TGeneratorSweepSettings &settings) noexcept
{
    // With the limit switched off the largest 32-bit value stands in, so callers can compare
    // against it without a special case.
    return settings.bSweepUseDataLengthLimit ? settings.nSweepDataLengthLimit
                                             : std::numeric_limits<std::int32_t>::max();
}

std::int32_t GetInstrumentToolbarTextSize() noexcept
{
    return GInstrumentToolbarTextSize;
}

void SetInstrumentToolbarTextSize(std::int32_t percent) noexcept
{
    // Moves a size outside the range to the nearer limit: 10 becomes 25, 5000 becomes 1000.
    GInstrumentToolbarTextSize = std::clamp(percent, ToolbarTextSizeMin, ToolbarTextSizeMax);
}

void ReadInstrumentToolbarTextSize()
{
    // Goes through the setter so that a stored size is limited just like one set at run time.
    SetInstrumentToolbarTextSize(ReadIntegerKey(
        ToolbarsSection, u"Instrument toolbar text size", InstrumentToolbarTextSizeStart));
}

std::int32_t GetGeneratorToolbarTextSize() noexcept
{
    return GGeneratorToolbarTextSize;
}

void SetGeneratorToolbarTextSize(std::int32_t percent) noexcept
{
    GGeneratorToolbarTextSize = std::clamp(percent, ToolbarTextSizeMin, ToolbarTextSizeMax);
}

void ReadGeneratorToolbarTextSize()
{
    SetGeneratorToolbarTextSize(ReadIntegerKey(
        ToolbarsSection, u"Generator toolbar text size", GeneratorToolbarTextSizeStart));
}

bool ReadInstrumentShowQuickSetup()
{
    return ReadBoolKey(ToolbarsSection, u"InstrumentShowQuickSetup", true);
}

} // namespace kelvara
