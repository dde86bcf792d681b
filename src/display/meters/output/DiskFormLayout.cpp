/*
 * Works out a form's client size and the rectangles of its two labels, button and progress bar
 * from the widths of the two texts: only the width varies, while the height and every vertical
 * position are fixed.
 */
#include "display/meters/output/DiskFormLayout.h"

#include <algorithm>

namespace kelvara {

namespace {

constexpr std::int32_t DesignWidth = 299;
constexpr std::int32_t DesignHeight = 136;
constexpr std::int32_t RowHeight = 25;
// The labels' distances from the left and right edges.
constexpr std::int32_t StatusLeft = 8;
constexpr std::int32_t StatusRight = 10;
constexpr std::int32_t FileLeft = 16;
constexpr std::int32_t FileRight = 18;
constexpr std::int32_t StopWidth = 75;
// Room beside a text for the ink that leaves its advance (anti-aliased edges, overhangs).
constexpr std::int32_t TextSlack = 4;

} // namespace

TDiskFormLayout LayOutDiskForm(std::int32_t statusTextWidth,
                               std::int32_t fileTextWidth,
                               std::int32_t minClientWidth,
                               std::int32_t maxClientWidth) noexcept
{
    // The file label has the wider margins, so a file text of up to 261 fits the design width (261
    // + 4 + 16 + 18 = 299).
    const std::int32_t needed = std::max({DesignWidth,
                                          minClientWidth,
                                          statusTextWidth + TextSlack + StatusLeft + StatusRight,
                                          fileTextWidth + TextSlack + FileLeft + FileRight});
    // The design width is applied last and so wins over a smaller maxClientWidth, while
    // minClientWidth yields to the maximum. A file text of 400 needs 438; with a maximum of 420
    // the form gets 420 and the label is narrower than its text.
    const std::int32_t width = std::max(DesignWidth, std::min(needed, maxClientWidth));
    TDiskFormLayout layout;
    layout.ClientWidth = width;
    layout.ClientHeight = DesignHeight;
    layout.Label2 = {StatusLeft, 16, width - StatusRight, 16 + RowHeight};
    layout.Label1 = {FileLeft, 40, width - FileRight, 40 + RowHeight};
    // Integer division rounds an odd remainder down; at width 299 the button spans 112 to 187.
    const std::int32_t stopLeft = (width - StopWidth) / 2;
    layout.StopButton = {stopLeft, 80, stopLeft + StopWidth, 80 + RowHeight};
    layout.ProgressBar = {0, DesignHeight - RowHeight, width, DesignHeight};
    return layout;
}

} // namespace kelvara
