/*
 * Holds the program-wide quick function settings and moves them to and from an ini. Reading and
 * setting both pass through one clamp, so the shared copy keeps its channel count in range
 * whatever the file or the caller supplies.
 */
#include "ui/settings/QuickFunctionSettings.h"

#include "common/AppIni.h"

#include <algorithm>
#include <string_view>

namespace kelvara {

namespace {

constexpr std::u16string_view QuickFunctionsSection = u"Quick functions";
constexpr std::u16string_view OnlyEnabledKey = u"Only use enabled channels";
constexpr std::u16string_view MaxChannelsKey = u"Max number of channels";

TQuickFunctionSettings GQuickFunctionSettings;

// Works on its own copy of the argument: a count of 0 becomes 1, 40 becomes 16, and 8 stays.
TQuickFunctionSettings Clamped(TQuickFunctionSettings settings) noexcept
{
    settings.MaxNumberOfChannels =
        std::clamp(settings.MaxNumberOfChannels, 1, QuickFunctionChannelsMax);
    return settings;
}

} // namespace

TQuickFunctionSettings ReadQuickFunctionSettings(const TMemIniFile &ini)
{
    // A default-constructed object supplies the fallbacks, so the defaults are written down only
    // in the struct.
    const TQuickFunctionSettings defaults;
    TQuickFunctionSettings settings;
    settings.OnlyUseEnabledChannels =
        ini.ReadBool(QuickFunctionsSection, OnlyEnabledKey, defaults.OnlyUseEnabledChannels);
    settings.MaxNumberOfChannels =
        ini.ReadInteger(QuickFunctionsSection, MaxChannelsKey, defaults.MaxNumberOfChannels);
    return Clamped(settings);
}

void WriteQuickFunctionSettings(TMemIniFile &ini, const TQuickFunctionSettings &settings)
{
    ini.WriteBool(QuickFunctionsSection, OnlyEnabledKey, settings.OnlyUseEnabledChannels);
    // The count is written as given; the range is enforced on reading. The file is not saved here.
    ini.WriteInteger(QuickFunctionsSection, MaxChannelsKey, settings.MaxNumberOfChannels);
}

const TQuickFunctionSettings &QuickFunctionSettings() noexcept
{
    return GQuickFunctionSettings;
}

void SetQuickFunctionSettings(const TQuickFunctionSettings &settings) noexcept
{
    GQuickFunctionSettings = Clamped(settings);
}

void ReadQuickFunctionSettings()
{
    // Holds the ini for the whole read; the values are copied into the program-wide object before
    // it is released.
    TAppIniUse use;
    SetQuickFunctionSettings(ReadQuickFunctionSettings(use.Ini()));
}

} // namespace kelvara
