/*
 * Moves the general graph switches and the cursor digit switch between the settings page and an
 * ini object supplied by the caller. Nothing is cached here, and the writers change only that
 * object without saving it to disk. An optional icon size stands for a text box that may hold no
 * usable number.
 */
#include "ui/settings/GraphPageSettings.h"

#include "platform/rtl/TMemIniFile.h"
#include "ui/settings/SettingsReaders.h"

#include <string_view>

namespace kelvara {

namespace {

constexpr std::u16string_view GeneralSection = u"GraphGeneral";
constexpr std::u16string_view CursorWindowSection = u"CursorWindow";

} // namespace

TGraphGeneralSettings ReadGraphGeneralSettings(const TMemIniFile &ini,
                                               const TGraphGeneralSettings &defaults)
{
    TGraphGeneralSettings settings;
    // The icon size in `defaults` plays no part: a missing key and a stored 4 both end at 24.
    const std::int32_t iconSize = ini.ReadInteger(GeneralSection, u"IconSize", 24);
    settings.nIconSize = IsIconSize(iconSize) ? iconSize : 24;
    settings.bIgnoreRefDataRange =
        ini.ReadBool(GeneralSection, u"IgnoreRefDataRange", defaults.bIgnoreRefDataRange);
    settings.bIgnoreRefBaseRange =
        ini.ReadBool(GeneralSection, u"IgnoreRefBaseRange", defaults.bIgnoreRefBaseRange);
    return settings;
}

void WriteGraphGeneralSettings(TMemIniFile &ini,
                               const TGraphGeneralSettings &settings,
                               std::optional<std::int32_t> iconSize)
{
    // Without a size the stored key stays as it was, so an unusable entry does not overwrite the
    // last size. The size inside `settings` is not written.
    if (iconSize) {
        ini.WriteInteger(GeneralSection, u"IconSize", *iconSize);
    }
    ini.WriteBool(GeneralSection, u"IgnoreRefDataRange", settings.bIgnoreRefDataRange);
    ini.WriteBool(GeneralSection, u"IgnoreRefBaseRange", settings.bIgnoreRefBaseRange);
}

bool GraphGeneralDiffers(const TGraphGeneralSettings &reference,
                         const TGraphGeneralSettings &shown,
                         std::optional<std::int32_t> shownIconSize)
{
    // With 24 in the reference, a shown 32 counts as a change; with no shown size only the two
    // switches decide.
    return (shownIconSize && *shownIconSize != reference.nIconSize)
           || shown.bIgnoreRefDataRange != reference.bIgnoreRefDataRange
           || shown.bIgnoreRefBaseRange != reference.bIgnoreRefBaseRange;
}

bool ReadCursorAutoDigitCount(const TMemIniFile &ini, bool fallback)
{
    return ini.ReadBool(CursorWindowSection, u"AutoDigitCount", fallback);
}

void WriteCursorAutoDigitCount(TMemIniFile &ini, bool value)
{
    ini.WriteBool(CursorWindowSection, u"AutoDigitCount", value);
}

} // namespace kelvara
