#pragma once

#include "platform/rtl/WideString.h"

#include <string_view>

namespace kelvara {

class TGraphSettings;

// The stored choices of the graph looks: the schemes chosen for the screen, for printing
// and for images ([GraphAppearance] "DisplayUses", "PrintUses", "ImageUses"), each a
// built-in scheme or a user scheme of [GraphSchemes]. The looks themselves are the
// program-wide DisplayLooks, PrintLooks and ImageLooks. Main thread, after
// InitializeDisplayGraph.

// Copies the built-in scheme `name` into `scheme`; false and no change for any other name.
bool AssignGraphPreset(TGraphSettings &scheme, std::u16string_view name);

// Gives DisplayLooks the chosen screen scheme: a stored user scheme is read into it, a
// built-in one copied; an empty or unknown name changes nothing.
void LoadDisplayLook();
// The chosen screen scheme's name ("Display: Night" when none is stored).
WideString ReadDisplayLookName();
// Stores `name` as the screen scheme (the ini is written to disk) and loads it.
void WriteDisplayLookName(std::u16string_view name);

// What the program takes from the settings file at start: the screen look, the cursor
// readouts' automatic digits ([CursorWindow] "AutoDigitCount"), then the print look and the
// image look.
void LoadStoredGraphLooks();

} // namespace kelvara
