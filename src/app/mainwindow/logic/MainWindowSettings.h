#pragma once

#include "platform/rtl/TRect.h"

#include <cstdint>
#include <string_view>

namespace kelvara {

// The window rectangle that the command-line switch MWS asks for. `value` is "FULL" (any
// letter case: the work area) or "w,h" (centred in the work area) or "x,y,w,h"; each field
// is pixels or a number followed by '%' (that share of the work area's width for x and w,
// of its height for y and h). Any other number of fields keeps `bounds`. The result is kept
// on `desktop` (all monitors): an edge moved onto it leaves at least 300 x 200 pixels. A
// malformed field leaves `bounds` as they were. All rectangles in device pixels.
TRect ApplyWindowPlacement(std::u16string_view value,
                           const TRect &bounds,
                           const TRect &workArea,
                           const TRect &desktop);
// Whether `value` is one of the forms ApplyWindowPlacement takes.
bool IsWindowPlacementValue(std::u16string_view value);

// The width of the object tree's side panel as it was left: `stored` (the width kept in the
// settings file, 0 when none is kept) within ObjectTreeMinWidth and what leaves the graph
// area ObjectTreeMinWidth of a window `windowWidth` wide; ObjectTreeDefaultWidth when
// nothing usable is kept. Pixels.
inline constexpr std::int32_t ObjectTreeDefaultWidth = 200;
// Where the settings file keeps the main window's bounds and the object tree's width.
inline constexpr std::u16string_view ApplicationGeneralSection = u"ApplicationGeneral";
inline constexpr std::u16string_view ObjectTreeWidthKey = u"Object tree width";
inline constexpr std::int32_t ObjectTreeMinWidth = 30;
std::int32_t ObjectTreePanelWidth(std::int32_t stored, std::int32_t windowWidth) noexcept;

// Whether a chunk file stamped with `fileVersion` (0 = no stamp) was made by a newer program
// than `programVersion`; the build parts (lowest 16 bits) are ignored.
bool IsNewerFileVersion(std::uint64_t fileVersion, std::uint64_t programVersion) noexcept;

// The instrument models offered as demonstration instruments: bit i for TScopeType ordinal i.
inline constexpr std::uint32_t SupportedDemoModels = 0x9C52;
// Derives the oscilloscope-type and generator-type masks of the demonstration instruments
// from SupportedDemoModels; called once at start-up.
void ComputeSupportedDemoTypes() noexcept;
// Bit t for each oscilloscope type (TScopeType) and generator type (TGeneratorType) that
// has a demonstration instrument; 0 before ComputeSupportedDemoTypes.
std::uint32_t SupportedDemoScopeTypes() noexcept;
std::uint8_t SupportedDemoGeneratorTypes() noexcept;

} // namespace kelvara
