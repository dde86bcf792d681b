#pragma once

#include <cstdint>

namespace kelvara {

class TMemIniFile;

// The general graph options of the program. Set once at start from the settings file
// (LoadGraphOptions); tests set them directly. Main thread.

// Edge length of the pictures on graph toolbars and menus, in pixels.
extern std::int32_t GraphIconSize;
// Lines invalidate the graph and are drawn on its paint instead of at once.
extern bool GraphDrawOnlyOnPaint;
// Lines drawn at once erase and draw with an XOR pen.
extern bool GraphDrawXOR;
// Reference lines leave the vertical range of their scale alone.
extern bool IgnoreRefDataRange;
// The time and frequency scales leave memory-hold blocks (and logarithm blocks fed by
// them) out of their range.
extern bool IgnoreRefBaseRange;

// Reads section "GraphGeneral" of `ini`: "IconSize", "DrawOnlyOnPaint", "DrawXOR",
// "IgnoreRefDataRange", "IgnoreRefBaseRange"; a missing key gives the default (24, on, on,
// off, off); an icon size outside 8 to 256 gives 24.
void LoadGraphOptions(const TMemIniFile &ini);
// The same from the application's settings file.
void LoadGraphOptions();

} // namespace kelvara
