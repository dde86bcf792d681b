#pragma once

#include "platform/rtl/TColor.h"

namespace kelvara {

// Each of red, green and blue multiplied by `factor` and rounded (halves to even), for
// blinking and dimmed colours. Callers pass 0..1; a channel that leaves 0..255 raises
// ERangeError, a NaN or infinite factor EInvalidOp.
TColor ScaleColor(TColor color, double factor);
// ScaleColor with every channel raised to at least that of `minColor`.
TColor ScaleColorAtLeast(TColor color, double factor, TColor minColor);

} // namespace kelvara
