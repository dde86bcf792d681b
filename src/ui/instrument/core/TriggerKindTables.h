#pragma once

#include "instruments/trigger/TriggerTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvara {

// What the trigger properties show for one kind: its caption text, the kind a double click
// on its diagram switches to, its help context, and how many value rows its diagram needs.
struct TTriggerKindInfo
{
    std::uint32_t Caption = 0;
    TTriggerKind Opposite = TTriggerKind::tkRisingEdge;
    std::int32_t HelpContext = 0;
    std::int32_t Rows = 3;
};

const TTriggerKindInfo &TriggerKindInfo(TTriggerKind kind) noexcept;
// The offered kinds in the order the kind list shows them: the edges, the windows, the
// pulses, the runts and the periods.
std::vector<TTriggerKind> KindsInListOrder(const TTriggerKinds &kinds);
std::uint32_t TriggerConditionCaption(TTriggerCondition condition) noexcept;

// Kinds whose hysteresis level lies below the level.
bool HysteresisBelow(TTriggerKind kind) noexcept;
bool KindShowsLevel2(TTriggerKind kind) noexcept;
bool KindShowsHysteresis1(TTriggerKind kind) noexcept;
bool KindShowsHysteresis2(TTriggerKind kind) noexcept;

// The description of a trigger set-up: its text (0: none), the name suffix of its picture
// (empty: none) and its help context.
struct TTriggerExplanation
{
    std::uint32_t Text = 0;
    std::string Suffix;
    std::int32_t HelpContext = 0;

    friend bool operator==(const TTriggerExplanation &, const TTriggerExplanation &) = default;
};

// The explanation of an input: by its identifier when it offers no kinds, by kind and
// condition otherwise, with the texts of digital inputs when it has no levels and no
// hystereses.
TTriggerExplanation TriggerExplanation(const TTriggerKinds &kinds,
                                       std::uint32_t id,
                                       TTriggerKind kind,
                                       TTriggerCondition condition,
                                       bool digital);
// The suffixes that have an explanation picture.
const std::vector<std::string> &TriggerExplanationSuffixes();

} // namespace kelvara
