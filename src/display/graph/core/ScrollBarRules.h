#pragma once

#include "foundation/ValueRecords.h"
#include "platform/rtl/TRect.h"

#include <cstdint>
#include <optional>

namespace kelvara {

// The rules of the scroll bar under a graph, without the control. The bar shows the visible
// part Min..Max (fractions 0..1 of the record) as a slider on a track between two arrow
// buttons (B pixels wide, B = client height) and, optionally, two end buttons (E = B div 2
// wide). All positions are client pixels along the bar.

// The element of the bar under a point; the ordinals 0..10 are those of the bar's events.
enum class TWhichButton : std::uint8_t {
    wbNone,
    wbLeftBtn,
    wbRightBtn,
    wbLeftBar,
    wbRightBar,
    wbSliderLeftEdge,
    wbSliderRightEdge,
    wbSliderMidSection,
    wbPreTrigger,
    wbLeftEndBtn,
    wbRightEndBtn
};

// The slider is never drawn narrower than this.
constexpr std::int32_t MinSliderWidth = 7;

// The layout of a bar `Width` × `Height` (client pixels).
struct TScrollBarGeometry
{
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t B = 0;
    std::int32_t E = 0;

    static TScrollBarGeometry Of(std::int32_t width, std::int32_t height, bool endButtons) noexcept;
    std::int32_t TrackLeft() const noexcept { return E + B; }
    std::int32_t TrackRight() const noexcept { return Width - B - E; }
    std::int32_t TrackLength() const noexcept { return Width - 2 * (B + E); }
};

// The slider's left and right pixel for the visible part `bounds` of `limits`: at
// least MinSliderWidth wide, centred on the part and kept on the track when it is narrower.
struct TSliderSpan
{
    std::int32_t Left = 0;
    std::int32_t Right = 0;
    friend constexpr bool operator==(const TSliderSpan &, const TSliderSpan &) noexcept = default;
};
TSliderSpan SliderSpan(const TScrollBarGeometry &g, const TBounds &bounds, const TBounds &limits);

// What lies under (x, y); `marker` is the trigger-position marker's rectangle when there is
// one (edges count as inside). The slider spans the full client height.
TWhichButton ScrollBarElementAt(const TScrollBarGeometry &g,
                                const TSliderSpan &slider,
                                const std::optional<TRect> &marker,
                                bool extendedSliderMidSection,
                                std::int32_t x,
                                std::int32_t y) noexcept;

// A new visible part and whether the repeat stops because an end was reached.
struct TScrollStep
{
    TBounds Bounds;
    bool StopRepeat = false;
};
// Scrolls by `step` keeping the width; at an end the part stops there and the repeat ends.
TScrollStep ScrollMove(const TBounds &bounds, double step, const TBounds &limits) noexcept;
// Moves one edge by `step`, never past the other.
TBounds ScrollMoveLeftEdge(const TBounds &bounds, double step) noexcept;
TBounds ScrollMoveRightEdge(const TBounds &bounds, double step) noexcept;

// What pressing (or holding) an element does to the visible part: the arrows scroll by
// `fineStep`, the track areas by `courseStep` (both in widths of the part); a double click
// on the slider shows everything; the end buttons jump to their end and, once there, zoom
// by `zoomFactor` (out with Ctrl). Nothing for other elements.
struct TScrollBarSteps
{
    double FineStep = 0.05;
    double CourseStep = 0.5;
    double EndButtonZoomFactor = 0.5;
};
std::optional<TScrollStep> ScrollBarPress(TWhichButton element,
                                          bool doubleClick,
                                          bool ctrl,
                                          const TBounds &bounds,
                                          const TScrollBarSteps &steps,
                                          const TBounds &limits) noexcept;

// The auto-repeat of a held element steps again from the sixth tick of 100 ms on.
constexpr std::int32_t ScrollRepeatIntervalMs = 100;
constexpr bool ScrollRepeatsAt(std::int32_t tickCount) noexcept
{
    return tickCount > 5;
}

// The step of a wheel turn by `delta` (120 per notch): (delta div 15) / (L - 1) widths of the
// part; nothing while the track is too short to divide by.
std::optional<double>
ScrollWheelStep(std::int32_t delta, std::int32_t trackLength, const TBounds &bounds) noexcept;

// The value at a slider pixel.
double
ScrollValueAt(const TScrollBarGeometry &g, std::int32_t pixel, const TBounds &limits) noexcept;
// Dragging the left edge to `x`: the new slider left (kept on the track and MinSliderWidth
// before the right edge) and its value; the right edge likewise.
struct TEdgeDrag
{
    std::int32_t Pixel = 0;
    double Value = 0;
};
TEdgeDrag DragLeftEdge(const TScrollBarGeometry &g,
                       const TSliderSpan &slider,
                       std::int32_t x,
                       const TBounds &limits) noexcept;
TEdgeDrag DragRightEdge(const TScrollBarGeometry &g,
                        const TSliderSpan &slider,
                        std::int32_t x,
                        const TBounds &limits) noexcept;
// Dragging the slider so that its left lies at `left` (the press offset already taken off):
// the slider kept on the track and the new visible part; with `keepWidth` the part keeps
// its width exactly.
struct TSliderDrag
{
    TSliderSpan Slider;
    TBounds Bounds;
};
TSliderDrag DragSlider(const TScrollBarGeometry &g,
                       const TSliderSpan &slider,
                       std::int32_t left,
                       const TBounds &bounds,
                       bool keepWidth,
                       const TBounds &limits) noexcept;

// The x of a cursor mark at position `p` (0..1); nothing for a position that is no number.
std::optional<std::int32_t> CursorMarkX(const TScrollBarGeometry &g, double p) noexcept;

// The trigger-position marker: the centre pixel for a pre-samples ratio (nothing for a
// ratio that is no number) and the ratio for a centre pixel.
std::optional<std::int32_t> MarkerCenterForRatio(const TScrollBarGeometry &g,
                                                 double ratio) noexcept;
double MarkerRatioAt(const TScrollBarGeometry &g, std::int32_t centerX) noexcept;

// Lets a dragged marker write the pre-samples ratio at most once per `interval` seconds of
// the program clock; a write at the release always passes (Reset first).
class TMarkerWriteThrottle
{
public:
    static constexpr double Interval = 0.2;

    void Reset() noexcept { FLastWrite.reset(); }
    // True when a write may go now; it is then counted as done.
    bool TryWrite(double now) noexcept;

private:
    // None since the drag began or ended.
    std::optional<double> FLastWrite;
};

} // namespace kelvara
