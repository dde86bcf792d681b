/*
 * Reads and writes toolbar sizes in one ini section, where each family has its own size keys,
 * while the quick-setup switch has a single key for all families.
 */
#include "ui/settings/ToolbarSizeSettings.h"

#include "platform/rtl/TMemIniFile.h"
#include "platform/rtl/WideString.h"
#include "ui/settings/SettingsReaders.h"
#include "ui/settings/SettingsSections_p.h"

namespace kelvara {

namespace {

constexpr std::u16string_view ShowQuickSetupKey = u"InstrumentShowQuickSetup";

// The family is the start of the key: "Generator" gives "Generator toolbar icon size". Readers and
// writers share this function, so their keys cannot drift apart.
WideString IconSizeKey(std::u16string_view family)
{
    return WideString(family) + u" toolbar icon size";
}

WideString TextSizeKey(std::u16string_view family)
{
    return WideString(family) + u" toolbar text size";
}

} // namespace

TToolbarSizeSettings ReadToolbarSizeSettings(const TMemIniFile &ini, std::u16string_view family)
{
    // A fresh struct supplies the fallbacks, which keeps the default values in one place, the
    // struct's declaration.
    const TToolbarSizeSettings defaults;
    TToolbarSizeSettings settings;
    // Handed on as stored, without the range test that ReadToolbarIconSize makes.
    settings.nIconSize = ini.ReadInteger(ToolbarsSection, IconSizeKey(family), defaults.nIconSize);
    settings.nTextSize = ini.ReadInteger(ToolbarsSection, TextSizeKey(family), defaults.nTextSize);
    settings.bShowQuickSetup =
        ini.ReadBool(ToolbarsSection, ShowQuickSetupKey, defaults.bShowQuickSetup);
    return settings;
}

void WriteToolbarSizeSettings(TMemIniFile &ini,
                              std::u16string_view family,
                              std::optional<std::int32_t> iconSize,
                              std::int32_t textSize)
{
    // Without an icon size the key is not touched, so an earlier stored size stays in force.
    if (iconSize) {
        ini.WriteInteger(ToolbarsSection, IconSizeKey(family), *iconSize);
    }
    ini.WriteInteger(ToolbarsSection, TextSizeKey(family), textSize);
}

void WriteShowQuickSetup(TMemIniFile &ini, bool show)
{
    ini.WriteBool(ToolbarsSection, ShowQuickSetupKey, show);
}

std::int32_t ReadToolbarIconSize(const TMemIniFile &ini, std::u16string_view family)
{
    const std::int32_t size =
        ini.ReadInteger(ToolbarsSection, IconSizeKey(family), TToolbarSizeSettings{}.nIconSize);
    // A stored 300 lies above the limit of 256 and yields 24, while 48 is returned as it is.
    return IsIconSize(size) ? size : TToolbarSizeSettings{}.nIconSize;
}

} // namespace kelvara
