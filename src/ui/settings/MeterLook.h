#pragma once

#include "platform/rtl/WideString.h"

#include <string_view>

namespace kelvara {

class TMeterSettings;

// The chosen look of meter windows: a scheme of section "MeterSchemes" chosen under
// [MeterAppearance] "SchemeUsed", default "Night". Main thread.

inline constexpr std::u16string_view MeterSchemesSection = u"MeterSchemes";
inline constexpr std::u16string_view MeterAppearanceSection = u"MeterAppearance";
inline constexpr std::u16string_view MeterSchemeUsedKey = u"SchemeUsed";
inline constexpr std::u16string_view MeterDefaultScheme = u"Night";

// Gives the program-wide meter settings the stored look: a stored scheme of the chosen name
// is read into them, else the preset of that name is copied (an unknown name changes
// nothing). Meters made from then on take it; open meters keep theirs. Needs the presets
// (CreateMeterSettingsPresets).
void LoadMeterLook();
// The chosen scheme name (with U+007F in front for the working copy).
WideString ReadMeterLookName();
// Stores the choice, writes the ini to disk (raises when it cannot be written) and loads it.
void WriteMeterLookName(std::u16string_view name);
// Copies the preset of that name into `scheme`; false, and no change, for any other name.
bool AssignMeterPreset(TMeterSettings &scheme, std::u16string_view name);

} // namespace kelvara
