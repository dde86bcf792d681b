/*
 * Works out in pixel numbers what a trigger kind's symbol looks like and where the value rows
 * beside it stand; nothing is painted here. The space the controls need below is found first and
 * then handed as b to both the row placement and the symbol, and both also cut 20 pixels off the
 * top and the bottom. They divide the span that is left in the same way, so a row stands level
 * with the stroke or tick it belongs to. This holds only while both get the same b and the same
 * box. No state is kept between calls.
 */
#include "ui/instrument/core/TriggerDiagram.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kelvara {

namespace {

// Also true for the kinds in WithoutSymbol: they draw no strokes but still take the band of five
// columns, 15 pixels wide.
bool IsPulse(TTriggerKind kind) noexcept
{
    using enum TTriggerKind;
    return kind == tkPulsePositive || kind == tkPulseNegative || kind == tkPulseWidthEither
           || kind == tkRuntPulsePositive || kind == tkRuntPulseNegative
           || kind == tkRuntPulseEither;
}

bool IsPeriod(TTriggerKind kind) noexcept
{
    using enum TTriggerKind;
    return kind == tkPeriodRising || kind == tkPeriodFalling;
}

bool WithoutSymbol(TTriggerKind kind) noexcept
{
    using enum TTriggerKind;
    return kind == tkPulseWidthEither || kind == tkRuntPulsePositive
           || kind == tkRuntPulseNegative || kind == tkRuntPulseEither;
}

// One step from y1 to y2 between columns 0 and 2.
TTriggerStroke Step(const std::vector<std::int32_t> &x, std::int32_t y1, std::int32_t y2)
{
    // The jump lies on the middle column, so y1 at the bottom and y2 at the top give a rising
    // edge.
    return {{{x[0], y1}, {x[1], y1}, {x[1], y2}, {x[2], y2}}, true, true};
}

} // namespace

std::int32_t TriggerSpaceBelow(const TTriggerProperties &props, const TTriggerControlSizes &sizes)
{
    using enum TTriggerKind;
    const TTriggerPanels panels = props.Panels();
    std::int32_t b = 0;
    // For both kinds TriggerRowPlaces puts Level1 at the bottom height, the end next to this
    // space.
    if (props.HasAutoLevel()
        && (props.Kind() == tkFallingEdge || props.Kind() == tkPulsePositive)) {
        b += sizes.AutoLevelHeight + 2;
    }
    // At the default sizes a condition with two times takes 39 + 23 + 23 = 85 pixels.
    if (panels.Condition) {
        b += sizes.ConditionComboHeight + 18;
    }
    if (panels.ConditionTime1) {
        b += sizes.ConditionEditHeight + 2;
    }
    if (panels.ConditionTime2) {
        b += sizes.ConditionEditHeight + 2;
    }
    return b;
}

std::int32_t TriggerMinimumSymbolHeight(const TTriggerProperties &props,
                                        const TTriggerControlSizes &sizes)
{
    const bool conditions = props.Panels().Condition;
    const std::int32_t rows = TriggerKindInfo(props.Kind()).Rows;
    // The outer row centres stand on the ends of the symbol, so there is one step fewer than there
    // are rows; the 40 is the symbol's two insets of 20. At the default sizes nine rows need 8 *
    // 23 + 40 = 224 before anything is added for conditions, while three need 86 and are raised to
    // 180.
    return std::max(TriggerSpaceBelow(props, sizes) + (rows - 1) * (sizes.LevelEditHeight + 2)
                        + (conditions ? 16 : 0) + 40,
                    180);
}

TTriggerHeights TriggerHeights(std::int32_t top, std::int32_t bottom) noexcept
{
    const std::int32_t t = top;
    const std::int32_t b = bottom;
    // Integer divisions, with y growing downwards. For 20 and 140: M is 80, the quarters are 50
    // and 110, the thirds 60 and 100, the sixths 40 and 120.
    return {t,
            b,
            (t + b) / 2,
            (3 * t + b) / 4,
            (t + 3 * b) / 4,
            (2 * t + b) / 3,
            (t + 2 * b) / 3,
            (5 * t + b) / 6,
            (t + 5 * b) / 6};
}

TTriggerRowPlaces TriggerRowPlaces(TTriggerKind kind,
                                   std::int32_t symbolTop,
                                   std::int32_t symbolBottom,
                                   std::int32_t b,
                                   const TTriggerControlSizes &sizes)
{
    using enum TTriggerKind;
    const TTriggerHeights h = TriggerHeights(symbolTop + 20, symbolBottom - b - 20);
    TTriggerRowPlaces p;
    p.ConditionTop = h.B + sizes.ConditionComboHeight / 2 + 18;
    switch (kind) {
    case tkAnyEdge:
        p.HysteresisLevel1 = h.T;
        p.Hysteresis1 = h.Q1;
        p.Level1 = h.M;
        p.Hysteresis2 = h.Q3;
        p.HysteresisLevel2 = h.B;
        // (5T + 3B) / 8 is halfway between Q1 and M, which puts the lock between the rows
        // Hysteresis1 and Level1. For heights 20 to 140 and a lock of 21 that is 65 - 10 - 2 = 53.
        p.LockTop = (5 * h.T + 3 * h.B) / 8 - sizes.LockHeight / 2 - 2;
        return p;
    case tkInWindow:
    case tkOutWindow:
    case tkPulseWidthEither:
    case tkRuntPulsePositive:
    case tkRuntPulseNegative:
        p.Level1 = h.T;
        p.Level2 = h.B;
        // The hysteresis row of a positive runt lies between the middle and Level2 at the bottom,
        // that of a negative one between Level1 at the top and the middle. The other kinds of this
        // case leave the hysteresis places empty.
        if (kind == tkRuntPulsePositive || kind == tkRuntPulseNegative) {
            p.HysteresisLevel1 = h.M;
            p.Hysteresis1 = kind == tkRuntPulsePositive ? h.Q3 : h.Q1;
        }
        return p;
    default: break;
    }
    if (HysteresisBelow(kind)) {
        p.Level1 = h.T;
        p.HysteresisLevel1 = h.B;
    } else if (kind == tkEnterWindow) {
        p.Level1 = h.E1;
    } else {
        p.Level1 = h.B;
        p.HysteresisLevel1 = h.T;
    }
    // Must come after the choice above: it replaces HysteresisLevel1 for tkExitWindow and
    // tkRuntPulseEither but keeps their Level1 at the top. S1 is the middle of T and E1, S2 that
    // of E2 and B, so each hysteresis row stands between its level and its hysteresis level.
    if (kind == tkEnterWindow || kind == tkExitWindow || kind == tkRuntPulseEither) {
        p.Hysteresis1 = h.S1;
        p.Hysteresis2 = h.S2;
        if (kind == tkEnterWindow) {
            p.HysteresisLevel1 = h.T;
            p.Level2 = h.E2;
            p.HysteresisLevel2 = h.B;
        } else {
            p.HysteresisLevel1 = h.E1;
            p.Level2 = h.B;
            p.HysteresisLevel2 = h.E2;
        }
        p.LockTop = h.M - sizes.LockHeight / 2;
    } else {
        p.Hysteresis1 = h.M;
    }
    return p;
}

TTriggerDiagram TriggerDiagram(TTriggerKind kind,
                               std::int32_t absoluteLeft,
                               std::int32_t height,
                               std::int32_t b,
                               std::int32_t penWidth,
                               bool digital)
{
    using enum TTriggerKind;
    TTriggerDiagram d;
    const std::int32_t n = IsPulse(kind) ? 5 : IsPeriod(kind) ? 7 : 3;
    d.AbsoluteLeft = absoluteLeft;
    d.Width = 3 * n;
    for (std::int32_t i = 0; i < n; ++i) {
        // Comes to 3 pixels a column: five columns stand at 0, 3, 6, 9 and 12. Rounding keeps a
        // product just under a whole number from losing a pixel in the conversion.
        d.X.push_back(absoluteLeft + penWidth / 2
                      + static_cast<std::int32_t>(std::lround(static_cast<double>(i) / n * d.Width)));
    }
    d.R = {absoluteLeft, 20, absoluteLeft + d.Width, height - b - 20};
    const TTriggerHeights h = TriggerHeights(d.R.Top, d.R.Bottom);
    const bool crossing = kind == tkEnterWindow || kind == tkExitWindow;

    if (!WithoutSymbol(kind)) {
        if (crossing) {
            d.WindowMark = TTriggerArrow{h.E1, h.E2};
        }
        std::int32_t y1 = h.T;
        std::int32_t y2 = crossing ? h.E1 : h.B;
        // Turns the symbol over for the kinds whose hysteresis level is below: tkRisingEdge then
        // runs from B up to T, and tkExitWindow from E1 up to T.
        if (HysteresisBelow(kind)) {
            std::swap(y1, y2);
        }
        const std::vector<std::int32_t> &x = d.X;
        const std::int32_t half = d.Width / 2;
        const std::int32_t p = penWidth / 2;
        switch (kind) {
        case tkInWindow:
        case tkOutWindow:
            if (kind == tkInWindow) {
                d.Triangles = {{y1, y1 + half}, {y2, y2 - half}};
            } else {
                d.Triangles = {{y1 + half, y1}, {y2 - half, y2}};
            }
            // Joins the two triangles. A thicker pen reaches further into them: with a pen of 5, p
            // is 2 and the line starts one pixel inside.
            d.Strokes.push_back({{{x[1], y1 + half - p + 1}, {x[1], y2 - half + p - 1}}});
            break;
        case tkAnyEdge:
            d.Strokes.push_back({{{x[0], y1}, {x[1], y1}, {x[1], y2}, {x[0], y2}}, true, true});
            // Begins beside the vertical line, so only its free end on the right is rounded.
            d.Strokes.push_back({{{x[1] + 1, h.M}, {x[2], h.M}}, false, true});
            break;
        case tkPulsePositive:
        case tkPulseNegative:
            // Here y2 is the resting height and y1 that of the pulse; after the swap the same
            // points draw a dip for tkPulseNegative.
            d.Strokes.push_back(
                {{{x[0], y2}, {x[1], y2}, {x[1], y1}, {x[3], y1}, {x[3], y2}, {x[4], y2}},
                 true,
                 true});
            break;
        case tkPeriodRising:
        case tkPeriodFalling:
            // The edges at x[1] and x[5] go the same way and enclose one full period.
            d.Strokes.push_back({{{x[0], y1},
                                  {x[1], y1},
                                  {x[1], y2},
                                  {x[3], y2},
                                  {x[3], y1},
                                  {x[5], y1},
                                  {x[5], y2},
                                  {x[6], y2}},
                                 true,
                                 true});
            break;
        default:
            d.Strokes.push_back(Step(x, y1, y2));
            if (crossing) {
                // The second step mirrors the first at the lower window edge: leaving goes from E2
                // down to B, entering from B up to E2.
                y1 = h.E2;
                y2 = h.B;
                if (kind == tkEnterWindow) {
                    std::swap(y1, y2);
                }
                d.Strokes.push_back(Step(x, y1, y2));
            }
            break;
        }
    }

    if (!digital) {
        std::int32_t k = 2;
        if (kind == tkAnyEdge) {
            d.Arrows = {{h.T, h.M}, {h.B, h.M}};
            k = 3;
        } else if (crossing) {
            d.Arrows = {{h.T, h.E1}, {h.B, h.E2}};
            k = 4;
        } else {
            d.Arrows = {{h.T, h.B}};
        }
        for (std::int32_t i = 0; i < k; ++i) {
            // k is at least 2, so the divisor is never zero. Multiplying first lands the ticks on
            // the heights above: 20 to 140 with k = 4 gives 20, 60, 100 and 140, which are T, E1,
            // E2 and B.
            d.Ticks.push_back(h.T + i * (h.B - h.T) / (k - 1));
        }
    }
    return d;
}

} // namespace kelvara
