/*
 * Holds the arithmetic behind the trigger windows: identifier to mask bit, time-out text and
 * steps, the state of the time-out controls, and the geometry of the input diagram. The functions
 * keep no state and touch no window, so a caller passes in what it knows and applies the result.
 * The diagram takes two steps: the layout places panels and rows from the widest name, then the
 * lines and the gate are derived from that layout. Both steps must get the same delayVisible, or
 * the delay arrow will not fit the minimum width.
 */
#include "ui/instrument/core/TriggerInputRules.h"

#include "common/StringConversionRoutines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace kelvara {

namespace {

constexpr TRect DesignTimeOut{8, 8, 118, 62};
constexpr TRect DesignForce{8, 72, 118, 126};
constexpr TRect DesignDelay{336, 72, 433, 158};
// With the column at this minimum the panels keep their designed left edges, since 90 - 82 - 8 =
// 0.
constexpr std::int32_t MinColumn = 90;
constexpr std::int32_t RowPitch = 18;
constexpr std::int32_t LabelHeight = 13;
constexpr std::int32_t KindButtonSize = 26;
constexpr std::int32_t MaxRowsForHeight = 20;
constexpr std::int32_t LineLength = 100;
// Slack for times that should be exact decades but are off by a rounding error.
constexpr double Epsilon = 1e-9;

TRect Moved(TRect r, std::int32_t dx, std::int32_t dy) noexcept
{
    return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

std::int32_t CentreY(const TRect &r) noexcept
{
    return (r.Top + r.Bottom) / 2;
}

} // namespace

std::uint64_t TriggerInputIDToFlag(std::uint32_t id) noexcept
{
    static constexpr std::array<std::pair<std::uint32_t, int>, 6> Bits{{{0x200000, 60},
                                                                        {0x200001, 58},
                                                                        {0x200002, 59},
                                                                        {0x300100, 63},
                                                                        {0x300200, 61},
                                                                        {0x300300, 57}}};
    // Only device 1 is reduced: 0x01200000 becomes 0x200000 and gives bit 60, whereas 0x02200000
    // finds no entry and gives 0.
    if ((id >> 24) == 1) {
        id &= 0xFFFFFFU;
    }
    for (const auto &[input, bit] : Bits) {
        if (input == id) {
            return std::uint64_t{1} << bit;
        }
    }
    return 0;
}

WideString TriggerSecondsText(double seconds)
{
    return FloatToStrSI(seconds, 6, 3, false) + u"s";
}

std::optional<double> ReadTriggerSeconds(std::u16string_view text)
{
    WideString number(text);
    // Taking out the unit leaves the prefix for the conversion: "100 ms" becomes "100 m". A second
    // "s" stays in the text.
    if (const std::size_t s = number.find(u's'); s != WideString::npos) {
        number.erase(s, 1);
    }
    double value = 0;
    if (!TryStrToFloatEx(number, value) || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

TTimeOutClass ClassOfTimeOut(double timeOut) noexcept
{
    if (timeOut > 0) {
        return TTimeOutClass::Positive;
    }
    // NaN fails both comparisons and so counts as Infinite.
    return timeOut == 0 ? TTimeOutClass::Zero : TTimeOutClass::Infinite;
}

double TimeOutStepDown(double timeOut) noexcept
{
    if (timeOut < 0 || timeOut > 10) {
        return 10;
    }
    if (timeOut - Epsilon > 0.01) {
        // 1 gives 0.1 and 0.1 gives 0.01. Without Epsilon a decade stored a little too low would
        // fall into the decade below and step twice.
        return std::pow(10.0, std::floor(std::log10(timeOut + Epsilon)) - 1);
    }
    return 0;
}

std::optional<double> TimeOutStepUp(double timeOut) noexcept
{
    // Written as a negated comparison so that NaN is turned away together with the negative
    // values.
    if (!(timeOut >= 0) || timeOut >= 10) {
        return std::nullopt;
    }
    if (timeOut < 0.01) {
        return 0.01;
    }
    // 0.01 gives 0.1 and 1 gives 10; here Epsilon is subtracted, so that a decade stored a little
    // too high is not rounded up to the next one.
    return std::pow(10.0, std::ceil(std::log10(timeOut - Epsilon)) + 1);
}

std::int32_t TriggerSourceItem(bool forceMultiple, const std::vector<bool> &used) noexcept
{
    const auto last = static_cast<std::int32_t>(used.size()) + 1;
    if (forceMultiple) {
        return last;
    }
    const auto count = std::count(used.begin(), used.end(), true);
    if (count == 0) {
        return 0;
    }
    if (count > 1) {
        return last;
    }
    // Items count from 1 because item 0 means no input: with four inputs, the third used alone
    // gives 3, and two used together give 5.
    return static_cast<std::int32_t>(std::find(used.begin(), used.end(), true) - used.begin()) + 1;
}

TTimeOutControls TimeOutControls(bool bound, double timeOut, bool sourceChosen)
{
    TTimeOutControls controls;
    const bool infinite = bound && timeOut < 0;
    // An infinite time-out switches off the edit and both step buttons and leaves Text empty; an
    // unbound window gets the same, with the infinite box unchecked.
    const bool editable = bound && !infinite;
    controls.EditEnabled = editable;
    controls.DownEnabled = editable && timeOut != 0;
    controls.UpEnabled = editable && timeOut + Epsilon < 10;
    controls.InfiniteEnabled = sourceChosen;
    controls.InfiniteChecked = infinite;
    if (editable && std::isfinite(timeOut)) {
        controls.Text = TriggerSecondsText(timeOut);
    }
    return controls;
}

TTriggerInputLayout TriggerInputLayout(std::int32_t widestName,
                                       std::int32_t rowCount,
                                       std::int32_t checkBoxHeight,
                                       bool delayVisible)
{
    TTriggerInputLayout layout;
    const std::int32_t a = std::max(widestName, MinColumn);
    layout.Column = a;
    // The panels move right by what the names need beyond the minimum: a widest name of 120 puts
    // this one at 38 and the delay panel at 366.
    layout.TimeOut = Moved(DesignTimeOut, a - 82 - DesignTimeOut.Left, 0);
    layout.Force = Moved(DesignForce, a - 82 - DesignForce.Left, 0);
    layout.Delay = Moved(DesignDelay, a - MinColumn, 0);
    for (std::int32_t i = 0; i < rowCount; ++i) {
        const std::int32_t t = layout.Force.Bottom + RowPitch * i + 10;
        TTriggerInputRow row;
        row.Label = {10, t, 10 + a, t + LabelHeight};
        const std::int32_t checkLeft = row.Label.Right + 5;
        row.CheckBox = {checkLeft, t - 2, checkLeft + checkBoxHeight - 4, t - 2 + checkBoxHeight};
        // Rows are 18 pixels apart but the buttons are 26 high, so odd rows shift theirs by 30 to
        // keep neighbours from overlapping.
        const std::int32_t buttonLeft = row.CheckBox.Right + 5 + (i % 2 == 1 ? 30 : 0);
        row.KindButton = {buttonLeft, t - 6, buttonLeft + KindButtonSize, t - 6 + KindButtonSize};
        layout.Rows.push_back(row);
    }
    if (!layout.Rows.empty()) {
        // Centres the delay panel on the height that TriggerInputDiagram gives the gate, so the
        // two formulas must change together.
        const std::int32_t top = (layout.TimeOut.Top + layout.Rows.back().CheckBox.Bottom + 10) / 2
                                 - DesignDelay.Height() / 2;
        layout.Delay = Moved(layout.Delay, 0, top - layout.Delay.Top);
    }
    // Rows after the twentieth are still placed but no longer raise the minimum, which stops at
    // 126 + 360 + 20 = 506.
    layout.MinHeight = layout.Force.Bottom + RowPitch * std::min(rowCount, MaxRowsForHeight) + 20;
    layout.MinWidth = delayVisible ? layout.Delay.Right + 25 : layout.Delay.Left + 5;
    return layout;
}

TTriggerInputDiagram TriggerInputDiagram(const TTriggerInputLayout &layout,
                                         double timeOut,
                                         const std::vector<bool> &checked,
                                         bool delayVisible)
{
    TTriggerInputDiagram diagram;
    // With a time-out of 0 the trigger comes at once, so neither force nor an input is drawn
    // active.
    const bool triggerable = timeOut != 0;
    const auto line = [](const TRect &panel, bool active) {
        const TPoint from{panel.Right, CentreY(panel)};
        return TTriggerInputLine{from, {from.X + LineLength, from.Y}, active, false};
    };
    diagram.TimeOut = line(layout.TimeOut, timeOut >= 0);
    diagram.Force = line(layout.Force, triggerable);
    const std::int32_t delayY = CentreY(layout.Delay);
    // Reaches 20 pixels past a visible panel, within the 25 the layout reserves there; with the
    // panel hidden it ends at the panel's left edge.
    diagram.Delay = {{layout.Delay.Left - LineLength, delayY},
                     {delayVisible ? layout.Delay.Right + 20 : layout.Delay.Left, delayY},
                     true,
                     true};
    for (std::size_t i = 0; i < layout.Rows.size(); ++i) {
        const TRect &box = layout.Rows[i].CheckBox;
        // A row without an entry in checked counts as off.
        const bool on = i < checked.size() && checked[i];
        diagram.Rows.push_back({{box.Right, CentreY(box)},
                                {box.Left + LineLength, CentreY(box)},
                                triggerable && on,
                                false});
    }
    if (!layout.Rows.empty()) {
        const TRect &first = layout.Rows.front().CheckBox;
        // The lines end inside the gate: at the minimum column it spans 185 to 285, the panel
        // lines end at 218 and the row lines at 205.
        diagram.Gate = {first.Left + 80,
                        layout.TimeOut.Top,
                        first.Left + 180,
                        layout.Rows.back().CheckBox.Bottom + 10};
    }
    return diagram;
}

} // namespace kelvara
