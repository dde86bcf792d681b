/*
 * Loads the chosen meter look into the current meter settings, from a stored scheme text if there
 * is one and otherwise from a preset. Storing a new name runs the same loading path.
 */
#include "ui/settings/MeterLook.h"

#include "display/meters/TMeterSettings.h"
#include "ui/settings/SchemeStorage.h"
#include "ui/settings/TComponentSchemeKind.h"

namespace kelvara {

void LoadMeterLook()
{
    TMeterSettings *current = CurrentMeterSettings();
    if (!current) {
        return;
    }
    // A stored text goes straight into the current settings and the name comes back empty;
    // otherwise the name comes back for the preset copy below.
    const WideString name = ReadSchemeChoice(
        [current](std::u16string_view text) { ReadComponentText(text, *current); },
        MeterAppearanceSection,
        MeterSchemesSection,
        MeterSchemeUsedKey,
        MeterDefaultScheme);
    (void)AssignMeterPreset(*current, name);
}

WideString ReadMeterLookName()
{
    // Without a reader the stored text is not looked up, so the name itself is returned.
    return ReadSchemeChoice(nullptr,
                            MeterAppearanceSection,
                            MeterSchemesSection,
                            MeterSchemeUsedKey,
                            MeterDefaultScheme);
}

void WriteMeterLookName(std::u16string_view name)
{
    // Must come first, because LoadMeterLook reads the choice back from the ini.
    WriteSchemeChoice(MeterAppearanceSection, MeterSchemeUsedKey, name);
    LoadMeterLook();
}

bool AssignMeterPreset(TMeterSettings &scheme, std::u16string_view name)
{
    const TMeterSettings *preset = MeterSettingsPreset(name);
    if (!preset) {
        return false;
    }
    scheme.Assign(*preset);
    return true;
}

} // namespace kelvara
