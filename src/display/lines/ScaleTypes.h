#pragma once

#include "foundation/TDelegate.h"
#include "platform/rtl/TColor.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class TObject;

// Types of the axis scales. TAxisType, TObjectOrientation and TObjectPosition are shared
// enumerations (foundation/UIEnumerations.h), TMinMax a shared record
// (foundation/ValueRecords.h), TDoubleArray a shared array (foundation/ArrayTypes.h).

// How a scale words its labels; the ordinals 0..6 are stored.
enum class TTextFormat : std::uint8_t {
    tfGeneral,
    tfFixed,
    tfScaledNoUnit,
    tfScaled,
    tfTime,
    tfDateTime,
    tfDegrees
};
// The part of a scale a descendant drags: start bar, middle, end bar.
enum class TScaleDragState : std::uint8_t { dsNone, dsBegin, dsMid, dsEnd };
// When a coupled scale snaps its range: never, while a bar is dragged, always.
enum class TSnapMode : std::uint8_t { snNone, snDrag, snAlways };
// The angle shown at an absolute relative position (0 = MinVal, 1 = MaxVal).
using TGetAngleAt = TDelegate<double(TObject *sender, double rPosition)>;
using TColorArray = std::vector<TColor>;

} // namespace kelvara
