#pragma once

#include "instruments/trigger/TriggerTypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelvara {

class IChannelTriggerSettings;

// What the trigger-level marker beside a coupled scale computes, free of windows: the
// mapping of the channel's range onto the scale's pixels, the marker's bounds, the strokes
// of its symbol, the hit test, and the settings changes of a drag, a kind switch and an Esc.
// Levels and hystereses are ratios 0 to 1 of the channel's range; the settings keep them as
// ratio x 2^52 (indexes 11, 12, 19, 20 by value position 0 .. 3).

// The next channel-trigger settings the marker shows. Hysteresis and Hysteresis2 are as
// stored (not negative).
struct TMarkerValues
{
    TTriggerKind Kind = TTriggerKind::tkRisingEdge;
    double Level = 0;
    double Level2 = 0;
    double Hysteresis = 0;
    double Hysteresis2 = 0;

    static TMarkerValues Read(IChannelTriggerSettings &settings);
    // The first band lies below the level for the kinds of BandBelowFirst: H1 negative.
    double H1() const noexcept;
    double H2() const noexcept;
};

// The first hysteresis band lies below the level.
bool BandBelowFirst(TTriggerKind kind) noexcept;
// The second hysteresis band lies below the second level.
bool BandBelowSecond(TTriggerKind kind) noexcept;
// A second edge at the second level is drawn and hovered.
bool HasSecondEdge(TTriggerKind kind) noexcept;
// A dotted line joins the two band centres.
bool HasWindowMarks(TTriggerKind kind) noexcept;
// Columns of the symbol (3 pixels each on screen).
std::int32_t MarkerColumnCount(TTriggerKind kind) noexcept;
// The kind that Ctrl- and Shift-clicks switch to.
TTriggerKind OppositeKind(TTriggerKind kind) noexcept;

// Where the channel's range low (B) and high (E) lie along the scale.
struct TRangePixels
{
    double B = 0;
    double E = 0;
};
// The source's own range when the trigger is a data source.
struct TSourceRange
{
    double Min = 0;
    double Max = 1;
};
// From the pixels of the scale's shown minimum and maximum (exchanged for an inverted
// channel) to the pixels of the channel's range, using the scale's shown values smin, smax.
// A scale that spans no value keeps the bar positions.
TRangePixels ChannelRangePixels(double minBarPos,
                                double maxBarPos,
                                bool inverted,
                                const std::optional<TSourceRange> &source,
                                double smin,
                                double smax) noexcept;

// A pointer position as a ratio of the channel's range and the tolerance of two and a half
// pixels as a ratio. `c` is the coordinate along the scale in the marker's client
// coordinates and `markerOrigin` the marker's Top (Left when horizontal) in the scale's.
// With no pixel span: ratio 1, tolerance 0.
struct TRatioHit
{
    double Ratio = 1;
    double Tolerance = 0;
};
TRatioHit PixelToRatio(double c, const TRangePixels &range, std::int32_t markerOrigin) noexcept;

// The ratios the marker covers: lo <= hi for the usual kinds.
struct TMarkerSpan
{
    double Lo = 0;
    double Hi = 0;
};
TMarkerSpan MarkerSpan(const TMarkerValues &values) noexcept;

// The marker's bounds in the scale's client coordinates. `keep` is the coordinate that does
// not change (Left for a vertical marker, Top for a horizontal one). Ratios that do not give
// finite pixels raise EInvalidOp through the checked rounding.
struct TMarkerBounds
{
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    friend bool operator==(const TMarkerBounds &, const TMarkerBounds &) = default;
};
inline constexpr std::int32_t MarkerOffset = 3;
TMarkerBounds MarkerBoundsFor(const TMarkerValues &values,
                              const TRangePixels &range,
                              bool vertical,
                              bool inverted,
                              std::int32_t keep);

// One drawing step of the symbol, in the painter's own (unexchanged) coordinates.
enum class TSymbolOpKind : std::uint8_t {
    Move3d,          // MoveTo3d(X, Y, Rounded)
    Line3d,          // LineTo3d(X, Y, Rounded)
    MoveEx,          // plain line start
    LineEx,          // plain line to
    Triangle,        // Triangle(base X, tip Y)
    DottedPen,       // window marks: (on screen) the pen takes the centre colour; dotted
    SolidPen,        // solid again
    SolidBrush,      // brush style solid for the triangles
    AlternateColors, // the second edge overlapping the first band: alternate shadow colours
    DefaultColors    // the default shadow colours again
};
struct TSymbolOp
{
    TSymbolOpKind Kind = TSymbolOpKind::Move3d;
    std::int32_t X = 0;
    std::int32_t Y = 0;
    bool Rounded = false;

    friend bool operator==(const TSymbolOp &, const TSymbolOp &) = default;
};
// The steps of the symbol for a painter column band (absoluteLeft, width) and pen width; a
// ratio r lies at Round(p0 + r x d) along the scale.
std::vector<TSymbolOp> SymbolOps(const TMarkerValues &values,
                                 std::int32_t absoluteLeft,
                                 std::int32_t width,
                                 std::int32_t penWidth,
                                 double p0,
                                 double d,
                                 bool onScreen);

// The values a hovering pointer may split (the split cursor when one is within tolerance).
std::vector<double> HoverValues(const TMarkerValues &values);
bool HoverHitsValue(const TMarkerValues &values, const TRatioHit &hit);

// The weights of value positions 0 .. 3 with which a press at `hit` lets them follow the
// pointer.
std::vector<double> DragWeights(const TMarkerValues &values, const TRatioHit &hit);

// The printing painter's layout for a bounding rectangle (inclusive extents along and across
// the scale): the column band and the pen width, at least 1.
struct TPrintLayout
{
    std::int32_t AbsoluteLeft = 0;
    std::int32_t Width = 0;
    std::int32_t PenWidth = 1;
};
// `left` and `extent` are the rectangle's left (top) and inclusive width (height) across the
// scale; the band is shrunk by 5 % on each side and made odd.
TPrintLayout PrintLayoutFor(std::int32_t left, std::int32_t extent, std::int32_t columns);
// The shrink of one side of a printed rectangle with inclusive extent `extent`.
std::int32_t PrintShrink(std::int32_t extent);

// The other channels a trigger can move to: numbers from 0 whose bit is set in `sources`,
// leaving out `own`; empty for a single-channel instrument.
std::vector<std::int32_t>
OtherSourceChannels(std::int32_t channelCount, std::int32_t own, std::int64_t sources);

// What a release without movement does.
enum class TMarkerClick : std::uint8_t { FlipKeepBand, FlipKeepLevel, ToggleWindow };
TMarkerClick ClickKind(bool ctrl, bool shift, bool alt) noexcept;

// The drag of one marker on the next channel-trigger settings: press, throttled updates, the
// final update at release, Esc restore and the click switches. Every write is held and
// released together so that listeners hear one change. Main thread.
class TTriggerMarkerDrag
{
public:
    static constexpr double UpdateInterval = 0.2;
    static constexpr double MinimumBand = 0.001;

    // Starts a drag at `hit` on the settings' present values (the settings stay referenced
    // by the caller while the drag runs).
    void Press(IChannelTriggerSettings &settings, const TRatioHit &hit);
    bool Dragging() const noexcept { return !FWeights.empty(); }
    // The press has not moved: its release is a click.
    bool IsClick() const noexcept { return FClick; }
    TTriggerKind PressKind() const noexcept { return FDownKind; }
    void SetPressKind(TTriggerKind kind) noexcept { FDownKind = kind; }
    const std::vector<double> &Weights() const noexcept { return FWeights; }

    // The pointer moved to ratio `ratio` at `now` seconds; writes at most every 0.2 s. True
    // when it wrote.
    bool Update(IChannelTriggerSettings &settings, double ratio, double now);
    // The button was let go at `ratio`: a drag writes that position once more without the
    // throttle; the drag ends.
    void Release(IChannelTriggerSettings &settings, double ratio);
    // Esc while dragging: the drag ends and kind and values of the press return; false when
    // no drag ran.
    bool Escape(IChannelTriggerSettings &settings);
    // Ends any drag without writing.
    void Cancel() noexcept;

    // The click switches: the opposite kind, keeping the band (moving the level to its far
    // edge) or keeping the level.
    static void FlipKind(IChannelTriggerSettings &settings, TTriggerKind pressKind, bool keepBand);

private:
    void Write(IChannelTriggerSettings &settings, double delta);
    void WriteHeld(IChannelTriggerSettings &settings, double delta);

    bool FClick = false;
    double FPressOffset = 0;
    double FLastUpdate = 0;
    TTriggerKind FDownKind = TTriggerKind::tkRisingEdge;
    std::vector<double> FWeights;
    std::vector<double> FDownValues;
    std::vector<double> FModifiedValues;
};

} // namespace kelvara
