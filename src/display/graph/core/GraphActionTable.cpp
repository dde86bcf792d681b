/*
 * Lists the commands of a graph as plain rows and computes, without a window, what several of them
 * do. MakeRows fills the list through Row and ScrollKey, and GraphActionRows hands out the one
 * copy built on first use. Tags link rows to the functions below: an axis layout's tag is the kind
 * that AxisLayoutName, AxisLayoutCaption and AxisLayoutWindows take, and a scroll-bar key's tag is
 * the command that ScrollBarKeyCommand takes. Apart from that list nothing is kept between calls,
 * so the other functions depend on their arguments alone.
 */
#include "display/graph/core/GraphActionTable.h"

#include "common/ShortCutRoutines.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

using K = TGraphTraceKind;

// Indexed by layout kind like AxisLayoutNames, so both arrays must keep the same order. The
// identifiers do not rise with the kind: kind 5 has 0x100320 and kind 6 has 0x10031F, so a caption
// cannot be computed from its neighbour.
constexpr std::uint32_t AxisLayoutCaptions[AxisLayoutCount] = {
    0x10031B, 0x100274, 0x10031C, 0x10031D, 0x10031E, 0x100320, 0x10031F};
constexpr std::u16string_view AxisLayoutNames[AxisLayoutCount] = {u"OneToOne",
                                                                  u"Automatic",
                                                                  u"AutomaticOverlap",
                                                                  u"OneToN",
                                                                  u"OneToNOverlap",
                                                                  u"OneToM",
                                                                  u"OneToMOverlap"};

// Arguments go by position, and the two neighbouring bools (enabled, checked) can be swapped
// without a compiler error. CaptionLiteral, CaptionSuffix and DisableIfNoHandler have no parameter
// and keep their defaults; a row that needs another value is changed before it is copied into the
// list.
TGraphActionRow Row(std::string_view name,
                    std::uint32_t caption,
                    std::u16string_view category,
                    std::int32_t tag,
                    TShortCut shortCut,
                    std::int32_t image,
                    bool enabled,
                    bool checked,
                    TGraphTraceKind traceKind,
                    std::u16string_view trace)
{
    TGraphActionRow row;
    row.Name = name;
    row.Caption = caption;
    row.Category = category;
    row.Tag = tag;
    row.ShortCut = shortCut;
    row.ImageIndex = image;
    row.Enabled = enabled;
    row.Checked = checked;
    row.TraceKind = traceKind;
    row.Trace = trace;
    return row;
}

// A scroll-bar key action: no field, no caption, no trace.
TGraphActionRow ScrollKey(std::int32_t tag, TShortCut shortCut)
{
    // Caption 0 refers to CaptionLiteral, which stays empty unless the caller fills it in, as the
    // row with tag 6 does.
    return Row({}, 0, u"ScrollBar", tag, shortCut, -1, true, false, K::None, {});
}

// The order of the push_back calls is the order of the finished list, so a new command goes where
// it is to be created. Names, categories and traces are views of string literals, which last as
// long as the program; text built at run time would dangle here.
std::vector<TGraphActionRow> MakeRows()
{
    constexpr std::u16string_view window = u"Window";
    constexpr std::u16string_view mode = u"Yt/XY-Mode";
    constexpr std::u16string_view zoom = u"Zoom";
    constexpr std::u16string_view draw = u"Draw";
    constexpr std::u16string_view cursor = u"Cursor";
    std::vector<TGraphActionRow> rows;
    rows.push_back(Row(
        "acOwnWindow", 0x1000C5, window, 0, 0, 21, true, false, K::Plain, u"Graph.MoveToOwnForm"));
    rows.push_back(
        Row("acNewGraph", 0x1000C6, window, 0, 0, -1, true, false, K::Plain, u"Graph.New"));
    TGraphActionRow layout = Row("acAxisLayout", 0x10031A, {}, 0, 0, 0, false, false, K::None, {});
    layout.DisableIfNoHandler = false;
    rows.push_back(layout);
    // The seven rows share one name and one trace, so only the tag tells them apart; a search by
    // name finds just the first.
    for (std::int32_t i = 0; i < AxisLayoutCount; ++i) {
        rows.push_back(Row("acAxisLayouts",
                           AxisLayoutCaptions[i],
                           {},
                           i,
                           0,
                           -1,
                           true,
                           false,
                           K::Value,
                           u"Graph.AxisLayout"));
    }
    rows.push_back(Row("acDelete",
                       0x1000D2,
                       {},
                       0,
                       ShortCutOf(vkDelete, scShift),
                       23,
                       true,
                       false,
                       K::Plain,
                       u"Graph.Delete"));
    rows.push_back(Row("acClear",
                       0x1000D7,
                       {},
                       0,
                       ShortCutOf(vkDelete, scCtrl),
                       12,
                       false,
                       false,
                       K::Plain,
                       u"Graph.Clear"));
    // The tags 1, 2 and 3 of the mode commands are not graph types: for GraphModeName time is 0
    // and XY is 2. Of the three only this row starts checked, matching a graph that begins in time
    // mode.
    rows.push_back(Row(
        "acYt", 0x1000D4, mode, 1, TextToShortCut(u"Y"), -1, true, true, K::Value, u"Graph.Mode"));
    rows.push_back(Row(
        "acXY", 0x1000D3, mode, 2, TextToShortCut(u"X"), -1, true, false, K::Value, u"Graph.Mode"));
    rows.push_back(
        Row("acToggleXY", 0x1000D3, mode, 3, 0, 20, true, false, K::Value, u"Graph.Mode"));
    // For the zoom steps the trace holds just the last part of the name, so "In" is reported as
    // "Graph.Zoom.In". All three start disabled.
    rows.push_back(Row("acZoom", 0x1000CE, zoom, 1, 0, 4, false, false, K::ZoomStep, u"In"));
    rows.push_back(Row(
        "acUnZoom", 0x1000CF, zoom, 2, ShortCutOf('U', 0), 5, false, false, K::ZoomStep, u"Out"));
    rows.push_back(Row("FAcResetZoom",
                       0x10040F,
                       zoom,
                       3,
                       TextToShortCut(u"Shift+U"),
                       6,
                       false,
                       false,
                       K::ZoomStep,
                       u"Reset"));
    // Image 17 is what DrawStyleImage gives for no interpolation; the two must change together.
    rows.push_back(Row("acDrawStyle",
                       0x1000CB,
                       draw,
                       0,
                       ShortCutOf('L', 0),
                       17,
                       true,
                       false,
                       K::Value,
                       u"Graph.DrawStyle"));
    // Tags in the cursor category run from 0 to 4 here, but "acShowZeroH" further down has tag 0
    // in the same category, so category and tag together do not identify a command.
    rows.push_back(Row("acShowValueWindow",
                       0x100272,
                       cursor,
                       0,
                       0,
                       3,
                       true,
                       false,
                       K::Value,
                       u"Graph.ShowValueWindow"));
    rows.push_back(Row("acShowHCursors",
                       0x100383,
                       cursor,
                       1,
                       0,
                       9,
                       true,
                       false,
                       K::Value,
                       u"Graph.Cursors.ShowH"));
    rows.push_back(Row("acShowVCursors",
                       0x100382,
                       cursor,
                       2,
                       0,
                       11,
                       true,
                       false,
                       K::Value,
                       u"Graph.Cursors.ShowV"));
    rows.push_back(Row("acSnapVCursors",
                       0x100316,
                       cursor,
                       3,
                       0,
                       11,
                       true,
                       false,
                       K::Value,
                       u"Graph.Cursors.SnapV"));
    rows.push_back(Row("FAcResetCursors",
                       0x10041E,
                       cursor,
                       4,
                       0,
                       10,
                       false,
                       false,
                       K::Plain,
                       u"Graph.Cursors.Reset"));
    // The suffix is joined to a caption taken from the text tables, so the dots need no text of
    // their own there.
    TGraphActionRow save =
        Row("acSaveDataBetweenVCursors", 0x1001C9, {}, 0, 0, -1, true, false, K::None, {});
    save.CaptionSuffix = u"...";
    rows.push_back(save);
    rows.push_back(
        Row("acShowZeroH", 0x100199, cursor, 0, 0, 22, true, false, K::Value, u"Graph.ShowZeroH"));
    // Image 1 is the unchecked image of BaseAxisTypeLogImage, in line with the unchecked start.
    rows.push_back(Row("FAcBaseAxisTypeLog",
                       0x10043D,
                       {},
                       0,
                       0,
                       1,
                       true,
                       false,
                       K::Value,
                       u"Graph.BaseAxisTypeLog"));
    rows.push_back(Row(
        "acSmoothDrawing", 0x1000DA, draw, 0, 0, 17, true, true, K::Value, u"Graph.SmoothDrawing"));
    rows.push_back(Row(
        "acShowControls", 0x1000D8, window, 0, 0, -1, true, true, K::Value, u"Graph.ShowControls"));
    rows.push_back(
        Row("acShowLegend", 0x1001BF, draw, 0, 0, 18, true, false, K::Value, u"Graph.ShowLegend"));
    rows.push_back(Row(
        "acShowMarkers", 0x100214, draw, 0, 0, -1, true, false, K::Value, u"Graph.ShowMarkers"));
    rows.push_back(Row("acCopyImage",
                       0x1001A5,
                       u"ClipBoard",
                       0,
                       0,
                       -1,
                       true,
                       false,
                       K::Plain,
                       u"Graph.CopyImageToClipboard"));
    rows.push_back(Row("acAddComment",
                       0x100157,
                       u"Comments",
                       0,
                       0,
                       7,
                       true,
                       false,
                       K::Plain,
                       u"Graph.Comments.Add"));
    rows.push_back(Row("acRemoveAllComments",
                       0x1001C6,
                       u"Comments",
                       0,
                       0,
                       8,
                       false,
                       false,
                       K::Value,
                       u"Graph.Comments.RemoveAll"));
    // The tags must match the cases of ScrollBarKeyCommand. Plain Left and Right press the bar
    // beside the slider, with Ctrl they move the left edge; Up and Down move the right edge inward
    // and outward; Home and End press the end buttons, with Ctrl as Ctrl presses.
    rows.push_back(ScrollKey(0, ShortCutOf(vkLeft, 0)));
    rows.push_back(ScrollKey(1, ShortCutOf(vkRight, 0)));
    rows.push_back(ScrollKey(2, ShortCutOf(vkLeft, scCtrl)));
    rows.push_back(ScrollKey(3, ShortCutOf(vkRight, scCtrl)));
    rows.push_back(ScrollKey(4, ShortCutOf(vkUp, 0)));
    rows.push_back(ScrollKey(5, ShortCutOf(vkDown, 0)));
    // The one scroll-bar key row with a name and a caption; the caption is literal because
    // ScrollKey sets the identifier to 0.
    TGraphActionRow full = ScrollKey(6, TextToShortCut(u"t"));
    full.Name = "acFullHorizontalView";
    full.CaptionLiteral = u"Full horizontal view";
    rows.push_back(full);
    rows.push_back(ScrollKey(7, ShortCutOf(vkHome, 0)));
    rows.push_back(ScrollKey(8, ShortCutOf(vkEnd, 0)));
    rows.push_back(ScrollKey(9, ShortCutOf(vkHome, scCtrl)));
    rows.push_back(ScrollKey(10, ShortCutOf(vkEnd, scCtrl)));
    // Image 14 is the shown image of ReferencesVisibleImage, in line with the checked start.
    rows.push_back(Row("acReferencesVisible",
                       0x10026D,
                       u"References",
                       0,
                       0,
                       14,
                       false,
                       true,
                       K::Value,
                       u"Graph.ReferencesVisible"));
    return rows;
}

} // namespace

const std::vector<TGraphActionRow> &GraphActionRows()
{
    // Built on the first call, and the language makes that initialisation thread-safe. The list is
    // const afterwards, so references to its rows stay valid until the program ends.
    static const std::vector<TGraphActionRow> rows = MakeRows();
    return rows;
}

std::u16string_view AxisLayoutName(std::int32_t kind) noexcept
{
    return kind >= 0 && kind < AxisLayoutCount ? AxisLayoutNames[kind] : std::u16string_view();
}

std::uint32_t AxisLayoutCaption(std::int32_t kind) noexcept
{
    return kind >= 0 && kind < AxisLayoutCount ? AxisLayoutCaptions[kind] : 0;
}

// A window of span d shows the scale's own range 0 to 1 as a band of 1/d of the height, so larger
// windows mean smaller bands. The first scale gets the highest band. Layout 3 with three scales
// gives (-2, 1), (-1, 2), (0, 3): three equal thirds from high to low.
std::vector<TBounds> AxisLayoutWindows(std::int32_t kind, std::int32_t count)
{
    std::vector<TBounds> windows;
    if (kind < 1 || kind >= AxisLayoutCount || count <= 0) {
        return windows;
    }
    // Kept as a double so that (n + 1) / 2 below is not cut: four overlapping scales need 2.5
    // bands, not 2.
    const double n = count;
    // Overlapping bands advance by half a band, so n of them cover (n + 1) / 2 band heights.
    const bool overlap = kind == 2 || kind == 4 || kind == 6;
    double d = overlap ? (n + 1) / 2 : n;
    // Layouts 3 and 4 divide the height by exactly what is needed; the others round up to a power
    // of two. Five scales in layout 5 get d = 8, which leaves three eighths of the height empty.
    if (kind != 3 && kind != 4) {
        d = std::exp2(std::ceil(std::log2(d)));
    }
    std::int32_t lead = 0;
    std::int32_t pre = 0;
    if (kind == 1) {
        // Layout 1 fills the spare bands by doubling the first d - n scales. Three scales give d =
        // 4 and lead = 1: (-1, 1) is the upper half, then (-1, 3) and (0, 4) are a quarter each.
        lead = static_cast<std::int32_t>(d - n);
    } else if (kind == 2) {
        // The overlapping counterpart. Four scales give d = 4 and lead = 2, hence (-1, 1), (-0.5,
        // 1.5), (-0.5, 3.5) and (0, 4).
        lead = std::max(0, static_cast<std::int32_t>(2 * d - n - 2));
        if (lead == 0) {
            // With n = 2d - 2 a single half step is left over, too little for a double band. The
            // first two scales then stand a whole step apart: two scales get (-1, 1) and (0, 2),
            // halves that do not overlap.
            pre = count % 4 == 2 ? 2 : 0;
        }
    }
    const double step = overlap ? 0.5 : 1;
    windows.resize(static_cast<std::size_t>(count));
    // Only the lowest-numbered scales get the leading bands; never more than exist.
    pre = std::min(pre, count);
    lead = std::min(lead, count);
    for (std::int32_t i = 0; i < pre; ++i) {
        windows[static_cast<std::size_t>(i)] = {i + 1 - d, i + 1.0};
    }
    for (std::int32_t i = 0; i < lead; ++i) {
        windows[static_cast<std::size_t>(i)] = {step * i - d / 2 + 1, step * i + 1};
    }
    // Counts the steps the leading bands use beyond one per scale, so that the last window starts
    // at 0. With four scales in layout 2 it is 0 + 2 + 1 = 3, and scale 3 ends up at 0.5 x 6 - 4 +
    // 1 = 0.
    const std::int32_t base = pre / 2 + lead + (lead > 0 && overlap ? 1 : 0);
    for (std::int32_t i = std::max(pre, lead); i < count; ++i) {
        windows[static_cast<std::size_t>(i)] = {step * (base + i) - d + 1, step * (base + i) + 1};
    }
    return windows;
}

// Dots are left by this step but not reached by it, so repeated steps alternate between the other
// two styles.
TDrawStyle NextDrawStyle(TDrawStyle style) noexcept
{
    return style == dsNoInterpolation ? dsLinearInterpolation : dsNoInterpolation;
}

std::u16string_view DrawStyleName(TDrawStyle style) noexcept
{
    switch (style) {
    case dsNoInterpolation:
        return u"NoInterpolation";
    case dsLinearInterpolation:
        return u"LinearInterpolation";
    case dsDot:
        return u"Dot";
    }
    // Reached only by a value outside the three styles; the trace then has an empty value.
    return {};
}

std::int32_t DrawStyleImage(TDrawStyle style) noexcept
{
    switch (style) {
    case dsNoInterpolation:
        return 17;
    case dsLinearInterpolation:
        return 16;
    case dsDot:
        return 15;
    }
    // A value outside the three styles shows the image of no interpolation.
    return 17;
}

std::u16string_view GraphModeName(std::int32_t graphType) noexcept
{
    switch (graphType) {
    case 0:
        return u"Yt";
    case 1:
        return u"Frequency";
    case 2:
        return u"XY";
    default:
        return {};
    }
}

// Toggling twice from the frequency mode ends in time mode, because the earlier type is not
// remembered.
std::int32_t ToggledGraphType(std::int32_t graphType) noexcept
{
    return graphType == 2 ? 0 : 2;
}

TScrollBarKeyCommand
ScrollBarKeyCommand(std::int32_t command, const TBounds &bounds, double absMin, double absMax)
{
    using Kind = TScrollBarKeyCommand::TKind;
    const double width = bounds.rHigh - bounds.rLow;
    // A quarter outward undoes a fifth inward: showing 2 to 6, command 3 moves the left edge by
    // 0.8 to 2.8, and command 2 then moves it by 3.2 / 4 = 0.8 back to 2. The lower limit lets a
    // bar of zero width open again, by 1e-13 when the larger range limit is 100. The step is not
    // limited to the range here.
    const double outward =
        std::max(width / 4, 1e-15 * std::max(std::fabs(absMin), std::fabs(absMax)));
    const auto press = [](TWhichButton element, bool ctrl = false, bool twice = false) {
        return TScrollBarKeyCommand{Kind::Press, element, ctrl, twice, 0};
    };
    const auto edge = [](Kind kind, double step) {
        return TScrollBarKeyCommand{kind, TWhichButton::wbNone, false, false, step};
    };
    switch (command) {
    case 0:
        return press(TWhichButton::wbLeftBar);
    case 1:
        return press(TWhichButton::wbRightBar);
    case 2:
        return edge(Kind::LeftEdge, -outward);
    case 3:
        return edge(Kind::LeftEdge, 0.2 * width);
    case 4:
        return edge(Kind::RightEdge, -0.2 * width);
    case 5:
        return edge(Kind::RightEdge, outward);
    case 6:
        return press(TWhichButton::wbSliderMidSection, false, true);
    case 7:
        return press(TWhichButton::wbLeftEndBtn);
    case 8:
        return press(TWhichButton::wbRightEndBtn);
    case 9:
        return press(TWhichButton::wbLeftEndBtn, true);
    case 10:
        return press(TWhichButton::wbRightEndBtn, true);
    default:
        // An unknown command gives the kind None with no element and a step of 0.
        return {};
    }
}

} // namespace kelvara
