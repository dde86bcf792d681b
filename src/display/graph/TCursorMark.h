#pragma once

#include "display/graph/core/GraphGeometry.h"
#include "foundation/UIEnumerations.h"
#include "platform/gui/TSurface.h"
#include "platform/rtl/TColor.h"

#include <cstdint>

namespace kelvara {

// What a cursor object gives the graph to draw its mark: a long cursor crosses the draw
// area at ScreenPos (a column for a vertical cursor, a row for a horizontal one; negative:
// off the shown range).
struct TCursorMark
{
    bool Long = true;
    TObjectOrientation Orientation = TObjectOrientation::ooVertical;
    TPenStyle PenStyle = TPenStyle::psSolid;
    std::int32_t ScreenPos = CursorBelowRange;
    // A mark in a colour of its own (the zero line); otherwise the looks' cursor colour.
    bool OwnColor = false;
    TColor Color = 0;
};

} // namespace kelvara
