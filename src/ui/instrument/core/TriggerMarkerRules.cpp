/*
 * Turns a channel's trigger levels and hysteresis bands into marker geometry, drawing steps and
 * drag behaviour, all working on ratios of the channel's range. The drawing path goes from a
 * snapshot of the settings through the pixel range to bounds and a list of symbol steps. The
 * pointer path converts a pixel to a ratio with a tolerance, picks one weight per stored value,
 * and then lets the drag object apply those weights to the pointer's movement. A drag has to be
 * pressed before it is updated, released or escaped, and a non-empty weight list is what marks it
 * as running.
 */
#include "ui/instrument/core/TriggerMarkerRules.h"

#include "common/JxMath.h"
#include "instruments/settings/TCustomSettings.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "platform/com/HResult.h"
#include "platform/rtl/CheckedMath.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

constexpr double Fine = 4503599627370496.0; // 2^52: ratios as stored in the settings
// Ordered by value position: level, first hysteresis, second level, second hysteresis. The drag
// code relies on odd positions being hystereses and on the level of a band standing just before
// it, so this order and the weight lists must change together.
constexpr TSettingIndex PositionSettings[] = {
    TSettingIndex::si11, TSettingIndex::si12, TSettingIndex::si19, TSettingIndex::si20};

std::int32_t Pixel(double value)
{
    return static_cast<std::int32_t>(Round(value));
}

// A failed read counts as 0, so a drag can still start, with that value taken as its press value.
double ReadPosition(IChannelTriggerSettings &settings, std::size_t position)
{
    std::int64_t value = 0;
    if (Failed(settings.Get(PositionSettings[position], value))) {
        return 0;
    }
    return static_cast<double>(value) / Fine;
}

void WritePosition(IChannelTriggerSettings &settings, std::size_t position, double ratio)
{
    // The settings object keeps values within what the instrument allows.
    (void)settings.Put(PositionSettings[position], Round(ratio * Fine));
}

double Sign(bool negative) noexcept
{
    return negative ? -1.0 : 1.0;
}

} // namespace

TMarkerValues TMarkerValues::Read(IChannelTriggerSettings &settings)
{
    TMarkerValues values;
    values.Kind = settings.GetKind();
    values.Level = settings.GetLevel();
    values.Level2 = settings.GetLevels(1);
    values.Hysteresis = settings.GetHysteresis();
    values.Hysteresis2 = settings.GetHysteresises(1);
    return values;
}

// Gives the offset from the level to the far band edge. A rising edge with level 0.5 and
// hysteresis 0.1 gives -0.1, so the band runs from 0.4 to 0.5; a falling edge gives +0.1 and a
// band from 0.5 to 0.6.
double TMarkerValues::H1() const noexcept
{
    return BandBelowFirst(Kind) ? -Hysteresis : Hysteresis;
}

double TMarkerValues::H2() const noexcept
{
    return BandBelowSecond(Kind) ? -Hysteresis2 : Hysteresis2;
}

// Kinds not listed get a band above the level. For tkAnyEdge this makes H1 the upper part, while
// the code using that kind subtracts Hysteresis2 for the lower part.
bool BandBelowFirst(TTriggerKind kind) noexcept
{
    using enum TTriggerKind;
    switch (kind) {
    case tkRisingEdge:
    case tkExitWindow:
    case tkPulseNegative:
    case tkRuntPulseNegative:
    case tkRuntPulseEither:
    case tkPeriodRising:
        return true;
    default:
        return false;
    }
}

bool BandBelowSecond(TTriggerKind kind) noexcept
{
    using enum TTriggerKind;
    return kind == tkEnterWindow;
}

bool HasSecondEdge(TTriggerKind kind) noexcept
{
    using enum TTriggerKind;
    return kind == tkEnterWindow || kind == tkExitWindow || kind == tkRuntPulseEither;
}

bool HasWindowMarks(TTriggerKind kind) noexcept
{
    using enum TTriggerKind;
    return kind == tkEnterWindow || kind == tkExitWindow;
}

// SymbolOps indexes its column positions by these counts: the pulse shape reaches x[4], the period
// shape x[6] and the rest x[2]. A smaller count here would make it read past the end.
std::int32_t MarkerColumnCount(TTriggerKind kind) noexcept
{
    using enum TTriggerKind;
    switch (kind) {
    case tkPulsePositive:
    case tkPulseNegative:
        return 5;
    case tkPeriodRising:
    case tkPeriodFalling:
        return 7;
    default:
        return 3;
    }
}

// The pairs are symmetric, so applying this twice gives the first kind back. A kind without a
// partner, such as tkAnyEdge, returns itself.
TTriggerKind OppositeKind(TTriggerKind kind) noexcept
{
    using enum TTriggerKind;
    switch (kind) {
    case tkRisingEdge:
        return tkFallingEdge;
    case tkFallingEdge:
        return tkRisingEdge;
    case tkInWindow:
        return tkOutWindow;
    case tkOutWindow:
        return tkInWindow;
    case tkEnterWindow:
        return tkExitWindow;
    case tkExitWindow:
        return tkEnterWindow;
    case tkPulsePositive:
        return tkPulseNegative;
    case tkPulseNegative:
        return tkPulsePositive;
    case tkRuntPulsePositive:
        return tkRuntPulseNegative;
    case tkRuntPulseNegative:
        return tkRuntPulsePositive;
    case tkPeriodRising:
        return tkPeriodFalling;
    case tkPeriodFalling:
        return tkPeriodRising;
    default:
        return kind;
    }
}

TRangePixels ChannelRangePixels(double minBarPos,
                                double maxBarPos,
                                bool inverted,
                                const std::optional<TSourceRange> &source,
                                double smin,
                                double smax) noexcept
{
    TRangePixels range{minBarPos, maxBarPos};
    if (inverted) {
        std::swap(range.B, range.E);
    }
    // Maps the source's limits linearly through the shown scale. With bars at 100 and 300, a scale
    // of 0 to 10 and a source of 2 to 6, a unit takes 20 pixels, so B becomes 140 and E becomes
    // 220.
    const double span = smax - smin;
    // A scale that spans no value keeps its bars.
    if (source && span != 0 && std::isfinite(span)) {
        const double b = range.B;
        const double step = (range.E - range.B) / span;
        range.E = b + (source->Max - smin) * step;
        range.B = b + (source->Min - smin) * step;
    }
    return range;
}

TRatioHit PixelToRatio(double c, const TRangePixels &range, std::int32_t markerOrigin) noexcept
{
    const double d = range.E - range.B;
    if (d == 0 || !std::isfinite(d)) {
        return {1, 0};
    }
    // Moves the range start into the marker's own coordinates before dividing. With B 300, E 100,
    // origin 190 and c 10 the ratio is (10 - 110) / -200 = 0.5. The tolerance takes the absolute
    // value because d is negative when the range runs towards smaller pixels.
    return {(c - (range.B - markerOrigin)) / d, std::abs(2.5 / d)};
}

TMarkerSpan MarkerSpan(const TMarkerValues &values) noexcept
{
    using enum TTriggerKind;
    const double l1 = values.Level;
    const double h1 = values.H1();
    switch (values.Kind) {
    case tkInWindow:
    case tkOutWindow:
        return {std::min(l1, values.Level2), std::max(l1, values.Level2)};
    // This kind has a band on both sides of its level. H1 is not negated for it, so with stored
    // hystereses that are not negative the order is already low to high.
    case tkAnyEdge:
        return {l1 - values.Hysteresis2, l1 + h1};
    case tkEnterWindow:
    case tkExitWindow: {
        const double all[] = {l1, l1 + h1, values.Level2, values.Level2 + values.H2()};
        return {*std::min_element(std::begin(all), std::end(all)),
                *std::max_element(std::begin(all), std::end(all))};
    }
    default:
        return {std::min(l1, l1 + h1), std::max(l1, l1 + h1)};
    }
}

// Along a vertical scale the high ratio is expected at the smaller pixel. With B 300, E 100 and a
// span of 0.4 to 0.5, pLo is 220 and pHi 200, giving Top 197 and Height 28. An inverted channel
// has B and E exchanged, so the two ends are swapped to keep the extent positive.
TMarkerBounds MarkerBoundsFor(const TMarkerValues &values,
                              const TRangePixels &range,
                              bool vertical,
                              bool inverted,
                              std::int32_t keep)
{
    const TMarkerSpan span = MarkerSpan(values);
    const double d = range.E - range.B;
    std::int32_t pLo = Pixel(range.B + span.Lo * d);
    std::int32_t pHi = Pixel(range.B + span.Hi * d);
    if (inverted) {
        std::swap(pLo, pHi);
    }
    const std::int32_t across = 3 * MarkerColumnCount(values.Kind);
    if (vertical) {
        return {keep, pHi - MarkerOffset, across, pLo - pHi + 2 * MarkerOffset + 2};
    }
    return {pLo - MarkerOffset, keep, pHi - pLo + 2 * MarkerOffset + 1, across};
}

std::vector<TSymbolOp> SymbolOps(const TMarkerValues &values,
                                 std::int32_t absoluteLeft,
                                 std::int32_t width,
                                 std::int32_t penWidth,
                                 double p0,
                                 double d,
                                 bool onScreen)
{
    using enum TTriggerKind;
    using enum TSymbolOpKind;
    const auto y = [p0, d](double r) { return Pixel(p0 + r * d); };
    const std::int32_t n = MarkerColumnCount(values.Kind);
    std::vector<std::int32_t> x(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        // Columns start at equal fractions of the width, shifted by half the pen so that strokes
        // are centred in them. Width 9, three columns and pen 3 give offsets 1, 4 and 7 from
        // absoluteLeft.
        x[static_cast<std::size_t>(i)] =
            absoluteLeft + penWidth / 2 + Pixel(static_cast<double>(i) / n * width);
    }
    const double l1 = values.Level;
    const double h1 = values.H1();
    const double l2 = values.Level2;
    const double h2 = values.H2();
    std::vector<TSymbolOp> ops;
    const auto add = [&ops](TSymbolOpKind kind, std::int32_t px, std::int32_t py, bool rounded) {
        ops.push_back({kind, px, py, rounded});
    };
    // A symbol line through points: rounded at its start and end.
    const auto polyline = [&add](std::initializer_list<std::pair<std::int32_t, std::int32_t>> pts) {
        std::size_t i = 0;
        for (const auto &[px, py] : pts) {
            const bool last = i + 1 == pts.size();
            add(i == 0 ? Move3d : Line3d, px, py, i == 0 || last);
            ++i;
        }
    };
    // Draws one step: the far band edge on the left, a vertical stroke in the middle column, the
    // level on the right. The sign of the band decides whether it steps up or down.
    const auto edge = [&](double level, double band) {
        polyline(
            {{x[0], y(level + band)}, {x[1], y(level + band)}, {x[1], y(level)}, {x[2], y(level)}});
    };

    // The dotted line comes first so that the edges are drawn over it, and the pen is set back to
    // solid before any of them.
    if (HasWindowMarks(values.Kind)) {
        add(DottedPen, 0, 0, false);
        add(MoveEx, x[1], y(l1 + h1 / 2), false);
        add(LineEx, x[1], y(l2 + h2 / 2), false);
        add(SolidPen, 0, 0, false);
    }
    switch (values.Kind) {
    case tkInWindow:
    case tkOutWindow: {
        std::int32_t ya = y(l1);
        std::int32_t yb = y(l2);
        // The levels may be stored in either order, and an inverted scale turns them round too, so
        // the pixels are sorted before the triangles are placed.
        if (ya > yb) {
            std::swap(ya, yb);
        }
        const std::int32_t h = width / 2;
        add(SolidBrush, 0, 0, false);
        // Triangle takes its base first and its tip second. Inside the window the tips point at
        // each other from the two levels; outside it they rest on the levels and point away.
        if (values.Kind == tkInWindow) {
            add(Triangle, ya, ya + h, false);
            add(Triangle, yb, yb - h, false);
        } else {
            add(Triangle, ya + h, ya, false);
            add(Triangle, yb - h, yb, false);
        }
        const std::int32_t inset = h - penWidth / 2;
        add(Move3d, x[1], ya + inset + 1, false);
        add(Line3d, x[1], yb - inset - 1, false);
        break;
    }
    case tkAnyEdge: {
        // Forms a bracket around both bands, open to the left, with a short stroke to the right at
        // the level itself.
        const std::int32_t top = y(l1 + h1);
        const std::int32_t bottom = y(l1 - values.Hysteresis2);
        polyline({{x[0], top}, {x[1], top}, {x[1], bottom}, {x[0], bottom}});
        add(Move3d, x[1] + 1, y(l1), false);
        add(Line3d, x[2], y(l1), true);
        break;
    }
    case tkPulsePositive:
    case tkPulseNegative:
        // The pulse leaves the level at x[1] and returns at x[3]. For tkPulseNegative h1 is
        // negative, so the same points draw a dip.
        polyline({{x[0], y(l1)},
                  {x[1], y(l1)},
                  {x[1], y(l1 + h1)},
                  {x[3], y(l1 + h1)},
                  {x[3], y(l1)},
                  {x[4], y(l1)}});
        break;
    case tkPeriodRising:
    case tkPeriodFalling:
        // Crosses the band at x[1], x[3] and x[5]; the first and last crossings go the same way
        // and so mark one period.
        polyline({{x[0], y(l1 + h1)},
                  {x[1], y(l1 + h1)},
                  {x[1], y(l1)},
                  {x[3], y(l1)},
                  {x[3], y(l1 + h1)},
                  {x[5], y(l1 + h1)},
                  {x[5], y(l1)},
                  {x[6], y(l1)}});
        break;
    default:
        edge(l1, h1);
        break;
    }
    if (HasSecondEdge(values.Kind)) {
        // Where the two bands overlap the second edge is set apart by other colours, on screen
        // only. The default colours are restored afterwards so that later steps are not affected.
        const bool alternate = onScreen && RangesOverlap(l1, l1 + h1, l2, l2 + h2);
        if (alternate) {
            add(AlternateColors, 0, 0, false);
        }
        edge(l2, h2);
        if (alternate) {
            add(DefaultColors, 0, 0, false);
        }
    }
    return ops;
}

std::vector<double> HoverValues(const TMarkerValues &values)
{
    using enum TTriggerKind;
    const double l1 = values.Level;
    const double h1 = values.H1();
    switch (values.Kind) {
    case tkInWindow:
    case tkOutWindow:
        return {l1, values.Level2};
    case tkEnterWindow:
    case tkExitWindow:
    case tkRuntPulseEither:
        return {l1, l1 + h1, values.Level2, values.Level2 + values.H2()};
    // The level is left out because only the outer band edges can be dragged apart here; a press
    // elsewhere moves the level with both bands.
    case tkAnyEdge:
        return {l1 + h1, l1 - values.Hysteresis2};
    default:
        return {l1, l1 + h1};
    }
}

bool HoverHitsValue(const TMarkerValues &values, const TRatioHit &hit)
{
    const std::vector<double> list = HoverValues(values);
    return IndexOfValueWithin(hit.Ratio, list, hit.Tolerance) >= 0;
}

// Each weight is the change of one stored value per unit of pointer movement, and missing trailing
// weights count as 0. For a rising edge, pressing the far band edge gives {0, -1}: moving up by
// 0.02 narrows the hysteresis by 0.02. Pressing the level gives {1, 1}: level and hysteresis grow
// together, so the far edge stays put. The case numbers below follow the order of the values
// passed to hitOf.
std::vector<double> DragWeights(const TMarkerValues &values, const TRatioHit &hit)
{
    using enum TTriggerKind;
    const double l1 = values.Level;
    const double h1 = values.H1();
    const double l2 = values.Level2;
    const double h2 = values.H2();
    const double s1 = Sign(BandBelowFirst(values.Kind));
    const double s2 = Sign(BandBelowSecond(values.Kind));
    const auto hitOf = [&hit](std::initializer_list<double> list) {
        return IndexOfValueWithin(
            hit.Ratio, std::span<const double>(list.begin(), list.size()), hit.Tolerance);
    };
    switch (values.Kind) {
    case tkInWindow:
    case tkOutWindow:
        switch (hitOf({l1, l2})) {
        case 0:
            return {1};
        case 1:
            return {0, 0, 1};
        default:
            return {1, 0, 1};
        }
    case tkAnyEdge:
        switch (hitOf({l1 + h1, l1 - values.Hysteresis2})) {
        case 0:
            return {0, 1};
        case 1:
            // The second hysteresis is measured downwards from the level, so moving the lower edge
            // up has to reduce it.
            return {0, 0, 0, -1};
        default:
            return {1};
        }
    case tkEnterWindow:
    case tkExitWindow:
        switch (hitOf({l1 + h1, l1, l2 + h2, l2})) {
        case 0:
            return {0, s1};
        case 1:
            return {1, -s1};
        case 2:
            return {0, 0, 0, s2};
        case 3:
            return {0, 0, 1, -s2};
        default:
            // A press that hits no edge but lies inside a band moves that band as a whole; a press
            // anywhere else moves both levels and keeps their distance.
            if (IsBetween(hit.Ratio, l1, l1 + h1)) {
                return {1};
            }
            if (IsBetween(hit.Ratio, l2, l2 + h2)) {
                return {0, 0, 1};
            }
            return {1, 0, 1};
        }
    default:
        switch (hitOf({l1 + h1, l1})) {
        case 0:
            return {0, s1};
        case 1:
            return {1, -s1};
        default:
            return {1};
        }
    }
}

std::int32_t PrintShrink(std::int32_t extent)
{
    return Pixel(0.05 * extent);
}

// Odd sizes have a middle pixel to centre on, so even results lose one. Extent 100 with 5 columns
// gives shrink 5, width 90 made 89, and a pen of 16 made 15.
TPrintLayout PrintLayoutFor(std::int32_t left, std::int32_t extent, std::int32_t columns)
{
    const std::int32_t shrink = PrintShrink(extent);
    TPrintLayout layout;
    layout.AbsoluteLeft = left + shrink;
    layout.Width = extent - 2 * shrink;
    if (layout.Width % 2 == 0) {
        --layout.Width;
    }
    layout.Width = std::max(layout.Width, 1);
    std::int32_t pen = Pixel(layout.Width * 0.9 / std::max(columns, 1));
    if (pen % 2 == 0) {
        --pen;
    }
    // A rectangle too small for the rule still prints a hairline.
    layout.PenWidth = std::max(pen, 1);
    return layout;
}

std::vector<std::int32_t>
OtherSourceChannels(std::int32_t channelCount, std::int32_t own, std::int64_t sources)
{
    std::vector<std::int32_t> channels;
    if (channelCount <= 1) {
        return channels;
    }
    // The mask holds 64 bits, so higher channel numbers cannot be tested and the shift stays in
    // range. With 4 channels, own 1 and bits 0, 1 and 3 set, the result is 0 and 3.
    for (std::int32_t i = 0; i < std::min(channelCount, 64); ++i) {
        if (i != own && ((static_cast<std::uint64_t>(sources) >> i) & 1U) != 0) {
            channels.push_back(i);
        }
    }
    return channels;
}

TMarkerClick ClickKind(bool ctrl, bool shift, bool alt) noexcept
{
    if (ctrl && !shift && !alt) {
        return TMarkerClick::FlipKeepBand;
    }
    if (shift && !ctrl && !alt) {
        return TMarkerClick::FlipKeepLevel;
    }
    // Reached by a plain click as well as by Alt or by Ctrl and Shift together.
    return TMarkerClick::ToggleWindow;
}

void TTriggerMarkerDrag::Press(IChannelTriggerSettings &settings, const TRatioHit &hit)
{
    const TMarkerValues values = TMarkerValues::Read(settings);
    FDownKind = values.Kind;
    FClick = true;
    FLastUpdate = 0;
    FWeights = DragWeights(values, hit);
    FDownValues.clear();
    // Only as many values are kept as there are weights. That is enough for Escape, because a
    // level pushed by a band has a lower position than the band.
    for (std::size_t i = 0; i < FWeights.size(); ++i) {
        FDownValues.push_back(ReadPosition(settings, i));
    }
    FModifiedValues = FDownValues;
    FPressOffset = hit.Ratio;
}

bool TTriggerMarkerDrag::Update(IChannelTriggerSettings &settings, double ratio, double now)
{
    if (!Dragging()) {
        return false;
    }
    const double delta = ratio - FPressOffset;
    // Tested before the throttle, so that a movement too soon to be written still turns the click
    // into a drag. Moving back to the start does not make it a click again.
    if (std::abs(delta) > 1e-6) {
        FClick = false;
    }
    if (!(now - FLastUpdate > UpdateInterval)) {
        return false;
    }
    FLastUpdate = now;
    Write(settings, delta);
    return true;
}

void TTriggerMarkerDrag::Write(IChannelTriggerSettings &settings, double delta)
{
    if (!std::isfinite(delta)) {
        return;
    }
    WithHeldChanges(settings, [this, &settings, delta] { WriteHeld(settings, delta); });
}

void TTriggerMarkerDrag::WriteHeld(IChannelTriggerSettings &settings, double delta)
{
    using enum TTriggerKind;
    // There are four stored positions, so further weights would index past the table.
    const std::size_t count = std::min<std::size_t>(FWeights.size(), 4);
    for (std::size_t i = 0; i < count; ++i) {
        const double w = FWeights[i];
        if (w == 0) {
            continue;
        }
        // FModifiedValues equals the press value until a band reaches its least width; from then
        // on it is the base shifted by the push, so that moving back widens the band from the
        // pushed level.
        const double v = FModifiedValues[i] + w * delta;
        const double s = FDownValues[i] < 0 ? -1.0 : 1.0;
        if (i % 2 == 1 && s * v < MinimumBand) {
            // The band would shrink below its least width or turn over: it stays that wide
            // and pushes its level along, so that the dragged edge keeps under the pointer.
            const double excess = delta + w * s * (std::abs(FDownValues[i]) - MinimumBand);
            // A level with its own weight already follows the pointer and must not be pushed as
            // well. Both bands of tkAnyEdge belong to the single level at position 0.
            if (FWeights[i - 1] == 0) {
                const std::size_t level = FDownKind == tkAnyEdge ? 0 : i - 1;
                WritePosition(settings, level, FDownValues[level] + excess);
            }
            FModifiedValues[i] = FDownValues[i] - w * excess;
            WritePosition(settings, i, s * MinimumBand);
        } else {
            WritePosition(settings, i, v);
        }
    }
}

void TTriggerMarkerDrag::Release(IChannelTriggerSettings &settings, double ratio)
{
    // A click writes nothing here, and FClick is left as it is, so IsClick still answers after the
    // release.
    if (!FClick && Dragging()) {
        FLastUpdate = 0;
        Write(settings, ratio - FPressOffset);
    }
    FWeights.clear();
}

bool TTriggerMarkerDrag::Escape(IChannelTriggerSettings &settings)
{
    if (!Dragging()) {
        return false;
    }
    // The count is taken before the weights are cleared, and they are cleared before the writes,
    // so Dragging is already false while the old values go back.
    const std::size_t count = std::min<std::size_t>(FWeights.size(), 4);
    FWeights.clear();
    FClick = false;
    WithHeldChanges(settings, [this, &settings, count] {
        settings.SetKind(FDownKind);
        for (std::size_t i = 0; i < count; ++i) {
            WritePosition(settings, i, FDownValues[i]);
        }
    });
    return true;
}

// Values already written during the drag stay in the settings, unlike with Escape.
void TTriggerMarkerDrag::Cancel() noexcept
{
    FWeights.clear();
    FClick = false;
}

void TTriggerMarkerDrag::FlipKind(IChannelTriggerSettings &settings,
                                  TTriggerKind pressKind,
                                  bool keepBand)
{
    const TTriggerKind opposite = OppositeKind(pressKind);
    WithHeldChanges(settings, [&settings, pressKind, opposite, keepBand] {
        // A rising edge at 0.5 with hysteresis 0.1 covers 0.4 to 0.5. Moving the level to 0.4 lets
        // the falling edge, whose band lies above, cover the same range. Without keepBand the
        // level stays at 0.5 and the band turns over to 0.5 to 0.6.
        if (keepBand && BandBelowFirst(pressKind) != BandBelowFirst(opposite)) {
            settings.SetLevel(settings.GetLevel()
                              + Sign(BandBelowFirst(pressKind)) * settings.GetHysteresis());
        }
        // Among the kinds with a second edge only the enter and exit windows differ from their
        // opposite here; tkRuntPulseEither is its own opposite and keeps its second level.
        if (keepBand && HasSecondEdge(pressKind)
            && BandBelowSecond(pressKind) != BandBelowSecond(opposite)) {
            settings.SetLevels(1,
                               settings.GetLevels(1)
                                   + Sign(BandBelowSecond(pressKind))
                                         * settings.GetHysteresises(1));
        }
        settings.SetKind(opposite);
    });
}

} // namespace kelvara
