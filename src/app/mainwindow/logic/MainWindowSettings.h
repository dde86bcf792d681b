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
