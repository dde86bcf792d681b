#pragma once

#include "platform/rtl/TRect.h"
#include "ui/instrument/core/TTriggerProperties.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kelvara {

// Sizes of the controls the trigger properties place beside their diagram.
struct TTriggerControlSizes
{
    std::int32_t AutoLevelHeight = 17;
    std::int32_t ConditionComboHeight = 21;
    std::int32_t ConditionEditHeight = 21;
    std::int32_t LevelEditHeight = 21;
    std::int32_t LockHeight = 21;
};

// The space below the diagram for the auto-level check box and the condition controls.
std::int32_t TriggerSpaceBelow(const TTriggerProperties &props, const TTriggerControlSizes &sizes);
// The diagram's minimum height: room for the kind's value rows, at least 180.
std::int32_t TriggerMinimumSymbolHeight(const TTriggerProperties &props,
                                        const TTriggerControlSizes &sizes);

// The heights the value rows refer to: the top and bottom of the diagram, its middle, its
// quarters (Q1, Q3), thirds (E1, E2) and sixths (S1, S2).
struct TTriggerHeights
{
    std::int32_t T = 0, B = 0, M = 0, Q1 = 0, Q3 = 0, E1 = 0, E2 = 0, S1 = 0, S2 = 0;
};
TTriggerHeights TriggerHeights(std::int32_t top, std::int32_t bottom) noexcept;

// Where the value rows go: the vertical centre of each row the kind places (a row is
// shown only when the input has it), the condition row's top and the lock button's top.
struct TTriggerRowPlaces
{
    std::optional<std::int32_t> Level1, Level2, Hysteresis1, Hysteresis2, HysteresisLevel1,
        HysteresisLevel2, LockTop;
    std::int32_t ConditionTop = 0;
};
// symbolTop and symbolBottom: the diagram's edges; b: TriggerSpaceBelow.
TTriggerRowPlaces TriggerRowPlaces(TTriggerKind kind,
                                   std::int32_t symbolTop,
                                   std::int32_t symbolBottom,
                                   std::int32_t b,
                                   const TTriggerControlSizes &sizes);

// One symbol line through the points; a rounded start or end gets a shadow pixel.
struct TTriggerStroke
{
    std::vector<TPoint> Points;
    bool RoundedStart = false;
    bool RoundedEnd = false;

    friend bool operator==(const TTriggerStroke &, const TTriggerStroke &) = default;
};
struct TTriggerTriangle
{
    std::int32_t Base = 0;
    std::int32_t Tip = 0;

    friend bool operator==(const TTriggerTriangle &, const TTriggerTriangle &) = default;
};
// A vertical dimension arrow from one height to another.
struct TTriggerArrow
{
    std::int32_t From = 0;
    std::int32_t To = 0;

    friend bool operator==(const TTriggerArrow &, const TTriggerArrow &) = default;
};

// The large symbol of a kind, as data for the painter: the column band (AbsoluteLeft,
// Width, X[i]), the symbol rectangle R (painted black, enlarged by 4 pixels), the strokes,
// the triangles (arrow heads), the dotted window mark of the window-crossing kinds, and the
// dimension arrows and ticks left of R.
struct TTriggerDiagram
{
    std::int32_t AbsoluteLeft = 0;
    std::int32_t Width = 0;
    std::vector<std::int32_t> X;
    TRect R;
    std::vector<TTriggerTriangle> Triangles;
    std::vector<TTriggerStroke> Strokes;
    std::optional<TTriggerArrow> WindowMark; // dotted, at X[1]
    std::vector<TTriggerArrow> Arrows;       // at R.Left - 14
    std::vector<std::int32_t> Ticks;         // from R.Left - 19 to R.Left - 9
};
// absoluteLeft: the column band's left edge; height: the paint box's; b: the space below;
// penWidth: the symbol line's. The kinds without symbol (pulse width, runts) get the
// rectangle and the marks only; digital inputs get no marks.
TTriggerDiagram TriggerDiagram(TTriggerKind kind,
                               std::int32_t absoluteLeft,
                               std::int32_t height,
                               std::int32_t b,
                               std::int32_t penWidth,
                               bool digital);

} // namespace kelvara
