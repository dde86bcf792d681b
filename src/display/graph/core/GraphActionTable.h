#pragma once

#include "display/graph/core/ScrollBarRules.h"
#include "display/lines/kernels/LineColumns.h"
#include "foundation/ValueRecords.h"
#include "platform/rtl/TShortCut.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvara {

// How a graph command reports itself to the usage statistics: not at all, as a plain
// trace, as "name = value", or as the last part of a name under the prefix "Graph.Zoom.".
enum class TGraphTraceKind : std::uint8_t { None, Plain, Value, ZoomStep };

// One of the graph's commands as it is created: its field name (empty for the scroll-bar
// key actions, which the action manager alone owns), caption text identifier (0: the
// literal caption), caption suffix, category, tag, short cut, image (-1: none), initial
// enabled and checked states and its trace. A command whose handler does not exist is
// created disabled by the action's no-handler rule; the row gives the state it asks for.
struct TGraphActionRow
{
    std::string_view Name;
    std::uint32_t Caption = 0;
    std::u16string_view CaptionLiteral;
    std::u16string_view CaptionSuffix;
    std::u16string_view Category;
    std::int32_t Tag = 0;
    TShortCut ShortCut = 0;
    std::int32_t ImageIndex = -1;
    bool Enabled = true;
    bool Checked = false;
    // False only for the parent item of the axis layouts, which stays as set although it
    // has no handler.
    bool DisableIfNoHandler = true;
    TGraphTraceKind TraceKind = TGraphTraceKind::None;
    std::u16string_view Trace;
};

// Every graph command in creation order; the seven axis layouts follow "acAxisLayout"
// as "acAxisLayouts" with tags 0..6.
const std::vector<TGraphActionRow> &GraphActionRows();

constexpr std::int32_t AxisLayoutCount = 7;
// The trace value of axis layout 0..6 ("OneToOne", "Automatic", ...); empty otherwise.
std::u16string_view AxisLayoutName(std::int32_t kind) noexcept;
// The caption text identifier of axis layout 0..6; 0 otherwise.
std::uint32_t AxisLayoutCaption(std::int32_t kind) noexcept;

// The windows (low, high; in units of each scale's full range) that axis layout 1..6
// gives `count` stacked scales, numbered over the left container's scales and then the
// right one's. Empty for no scales and for layout 0, which sets (0, 1) on every line's
// scale instead.
std::vector<TBounds> AxisLayoutWindows(std::int32_t kind, std::int32_t count);

// The draw-style command's step: no interpolation becomes linear interpolation; linear
// interpolation and dots become no interpolation.
TDrawStyle NextDrawStyle(TDrawStyle style) noexcept;
// "NoInterpolation", "LinearInterpolation", "Dot".
std::u16string_view DrawStyleName(TDrawStyle style) noexcept;
// The draw-style command's image: 17, 16, 15 in that order.
std::int32_t DrawStyleImage(TDrawStyle style) noexcept;

// The graph's modes as the mode trace names them: 0 time "Yt", 1 frequency "Frequency",
// 2 XY "XY".
std::u16string_view GraphModeName(std::int32_t graphType) noexcept;
// The toggle command's target: XY becomes time, any other type XY.
std::int32_t ToggledGraphType(std::int32_t graphType) noexcept;

// The image of the logarithmic base-axis command: 2 checked, 1 not.
constexpr std::int32_t BaseAxisTypeLogImage(bool checked) noexcept
{
    return checked ? 2 : 1;
}
// The image of the smooth-drawing command: 16 on, 17 off.
constexpr std::int32_t SmoothDrawingImage(bool on) noexcept
{
    return on ? 16 : 17;
}
// The image of the references-visible command: 14 shown, 13 hidden.
constexpr std::int32_t ReferencesVisibleImage(bool visible) noexcept
{
    return visible ? 14 : 13;
}

// What scroll-bar key command 0..10 does to the bar showing `bounds` of [absMin, absMax]:
// press an element (with Ctrl, or as the second press of a double click), or move one edge
// by Step. The outward edge moves take a quarter of the shown part, at least 1e-15 of the
// larger range limit; the inward ones a fifth. Command 6 (the double click on the slider)
// shows everything.
struct TScrollBarKeyCommand
{
    enum class TKind : std::uint8_t { Press, LeftEdge, RightEdge, None };
    TKind Kind = TKind::None;
    TWhichButton Element = TWhichButton::wbNone;
    bool Ctrl = false;
    bool DoubleClick = false;
    double Step = 0;
};
TScrollBarKeyCommand
ScrollBarKeyCommand(std::int32_t command, const TBounds &bounds, double absMin, double absMax);

} // namespace kelvara
