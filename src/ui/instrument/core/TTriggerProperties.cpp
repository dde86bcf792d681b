/*
 * Holds one trigger's editable values and turns them to and from text. Levels and hysteresis
 * widths are kept as ratios of the range and times in seconds; the two hysteresis levels are not
 * stored but worked out from a level, a width and the kind. A setter that finds a new value calls
 * OnDisplay at once, and some, such as those for kind and levels, also announce OnChanged, which
 * BeginUpdate and EndUpdate hold back. Text, ReadText and Step reach the values through Value and
 * SetValueOf.
 */
#include "ui/instrument/core/TTriggerProperties.h"

#include "common/FieldReplace.h"
#include "common/SeriesRoutines.h"
#include "common/StringConversionRoutines.h"
#include "foundation/AttributeAccess.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

double Clamp01(double value) noexcept
{
    return std::clamp(value, 0.0, 1.0);
}

WideString PercentText(double ratio)
{
    return FloatToStrFixed(ratio * 100, 15, 2) + u" %";
}

// The text without its first occurrence of `part`.
WideString Without(std::u16string_view text, std::u16string_view part)
{
    WideString result(text);
    if (!part.empty()) {
        const std::size_t at = result.find(part);
        if (at != WideString::npos) {
            result.erase(at, part.size());
        }
    }
    return result;
}

std::optional<double> ReadNumber(std::u16string_view text)
{
    double value = 0;
    if (!TryStrToFloatEx(text, value) || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

bool IsLevel(TTriggerValue which) noexcept
{
    // These four are points within the range and follow the level mode; a hysteresis is a distance
    // and stays a percentage.
    return which == TTriggerValue::Level || which == TTriggerValue::Level2
           || which == TTriggerValue::HysteresisLevel || which == TTriggerValue::HysteresisLevel2;
}

bool IsTime(TTriggerValue which) noexcept
{
    return which == TTriggerValue::ConditionTime || which == TTriggerValue::ConditionTime2;
}

} // namespace

void TTriggerProperties::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FChanged) {
        // Cleared before the call, or a bracket opened and closed inside the handler would find
        // the old change and announce it again.
        FChanged = false;
        if (OnChanged) {
            OnChanged();
        }
    }
}

void TTriggerProperties::Announce()
{
    if (FUpdateCount > 0) {
        FChanged = true;
    } else if (OnChanged) {
        OnChanged();
    }
}

void TTriggerProperties::Display() const
{
    // Not held back by a bracket: two changes in one bracket display twice and announce once.
    if (OnDisplay) {
        OnDisplay();
    }
}

void TTriggerProperties::SetShown(bool &field, bool value)
{
    if (Replace(field, value)) {
        Display();
    }
}

void TTriggerProperties::SetValue(double &field, double value)
{
    if (Replace(field, value)) {
        Display();
        Announce();
    }
}

void TTriggerProperties::SetID(std::uint32_t value)
{
    if (Replace(FID, value)) {
        Display();
    }
}

void TTriggerProperties::SetKind(TTriggerKind value)
{
    // The stored levels and widths stay, but the hysteresis levels can move, as the kind decides
    // from which level and to which side they are measured.
    if (Replace(FKind, value)) {
        Display();
        Announce();
    }
}

void TTriggerProperties::SetKinds(const TTriggerKinds &value)
{
    if (Replace(FKinds, value)) {
        Display();
    }
}

void TTriggerProperties::SetLevelMode(TTriggerLevelMode value)
{
    if (Replace(FLevelMode, value)) {
        Display();
    }
}

void TTriggerProperties::SetRange(double dMin, double dMax, std::u16string_view sUnit)
{
    if (!(FRangeMin == dMin) || !(FRangeMax == dMax) || FRangeUnit != sUnit) {
        FRangeMin = dMin;
        FRangeMax = dMax;
        FRangeUnit = WideString(sUnit);
        Display();
    }
}

void TTriggerProperties::SetLevel(double value)
{
    SetValue(FLevel, value);
}

void TTriggerProperties::SetLevel2(double value)
{
    SetValue(FLevel2, value);
}

void TTriggerProperties::SetHysteresis(double value)
{
    SetValue(FHysteresis, value);
}

void TTriggerProperties::SetHysteresis2(double value)
{
    SetValue(FHysteresis2, value);
}

void TTriggerProperties::SetConditionTime(double value)
{
    SetValue(FConditionTime, value);
}

void TTriggerProperties::SetConditionTime2(double value)
{
    SetValue(FConditionTime2, value);
}

void TTriggerProperties::SetHysteresesSymmetrical(bool value)
{
    if (Replace(FHysteresesSymmetrical, value)) {
        Display();
        Announce();
    }
}

void TTriggerProperties::SetAutoLevel(bool value)
{
    SetShown(FAutoLevel, value);
}

void TTriggerProperties::SetAutoHysteresis(bool value)
{
    SetShown(FAutoHysteresis, value);
}

void TTriggerProperties::SetCondition(TTriggerCondition value)
{
    if (Replace(FCondition, value)) {
        Display();
        Announce();
    }
}

void TTriggerProperties::SetConditions(const TTriggerConditions &value)
{
    if (Replace(FConditions, value)) {
        Display();
        Announce();
    }
}

double TTriggerProperties::HysteresisLevel() const noexcept
{
    using enum TTriggerKind;
    if (FKind == tkRuntPulsePositive) {
        return Clamp01(FLevel2 + FHysteresis);
    }
    // With FLevel 0.6 and FHysteresis 0.1 this gives 0.5 for a kind with its hysteresis below and
    // 0.7 for one with it above. A level of 0.95 with 0.1 above stops at 1.
    return Clamp01(HysteresisBelow(FKind) ? FLevel - FHysteresis : FLevel + FHysteresis);
}

double TTriggerProperties::HysteresisLevel2() const noexcept
{
    using enum TTriggerKind;
    if (FKind == tkAnyEdge) {
        // Any edge has one level for both widths: the second lies below FLevel, so 0.5 with 0.2
        // gives 0.3.
        return Clamp01(FLevel - FHysteresis2);
    }
    return Clamp01(FKind == tkEnterWindow ? FLevel2 - FHysteresis2 : FLevel2 + FHysteresis2);
}

void TTriggerProperties::SetHysteresisLevel(double value)
{
    using enum TTriggerKind;
    // The bracket makes one announcement of a change to both level and width.
    BeginUpdate();
    if (FKind == tkRuntPulsePositive) {
        if (value > FLevel2) {
            SetHysteresis(0);
            SetLevel2(value);
        } else {
            SetHysteresis(std::min(std::abs(FLevel2 - value), 1.0));
        }
    } else if (HysteresisBelow(FKind) ? value > FLevel : value < FLevel) {
        // The value crossed the level, so the level goes along and the width closes to 0. With
        // hysteresis below and FLevel 0.5, a value of 0.6 gives level 0.6 and width 0, while 0.4
        // keeps the level and gives width 0.1.
        SetHysteresis(0);
        SetLevel(value);
    } else {
        SetHysteresis(std::min(std::abs(FLevel - value), 1.0));
    }
    EndUpdate();
}

void TTriggerProperties::SetHysteresisLevel2(double value)
{
    using enum TTriggerKind;
    BeginUpdate();
    if (FKind == tkAnyEdge) {
        if (value > FLevel) {
            SetLevel(value);
            SetHysteresis2(0);
        } else {
            SetHysteresis2(std::min(FLevel - value, 1.0));
        }
    } else if (FKind == tkEnterWindow ? value > FLevel2 : value < FLevel2) {
        // Enter window has its second hysteresis below FLevel2 and the remaining kinds above, as
        // in HysteresisLevel2; the crossing test turns round with it.
        SetHysteresis2(0);
        SetLevel2(value);
    } else {
        SetHysteresis2(std::min(std::abs(FLevel2 - value), 1.0));
    }
    EndUpdate();
}

double TTriggerProperties::Value(TTriggerValue which) const noexcept
{
    switch (which) {
    case TTriggerValue::Level: return FLevel;
    case TTriggerValue::Level2: return FLevel2;
    case TTriggerValue::Hysteresis: return FHysteresis;
    case TTriggerValue::Hysteresis2: return FHysteresis2;
    case TTriggerValue::HysteresisLevel: return HysteresisLevel();
    case TTriggerValue::HysteresisLevel2: return HysteresisLevel2();
    case TTriggerValue::ConditionTime: return FConditionTime;
    case TTriggerValue::ConditionTime2: return FConditionTime2;
    }
    return 0;
}

void TTriggerProperties::SetValueOf(TTriggerValue which, double value)
{
    switch (which) {
    case TTriggerValue::Level: SetLevel(value); break;
    case TTriggerValue::Level2: SetLevel2(value); break;
    case TTriggerValue::Hysteresis: SetHysteresis(value); break;
    case TTriggerValue::Hysteresis2: SetHysteresis2(value); break;
    // The two hysteresis levels have no field of their own; their setters change a width and, when
    // the value crosses it, a level.
    case TTriggerValue::HysteresisLevel: SetHysteresisLevel(value); break;
    case TTriggerValue::HysteresisLevel2: SetHysteresisLevel2(value); break;
    case TTriggerValue::ConditionTime: SetConditionTime(value); break;
    case TTriggerValue::ConditionTime2: SetConditionTime2(value); break;
    }
}

WideString TTriggerProperties::Text(TTriggerValue which) const
{
    const double value = Value(which);
    if (!std::isfinite(value)) {
        return {};
    }
    if (IsTime(which)) {
        return FloatToStrSI(value, 6, 3, false) + u"s";
    }
    if (IsLevel(which) && FLevelMode == TTriggerLevelMode::tlmAbsolute) {
        // With a range from -5 to 5 a ratio of 0.75 is shown as 2.5. The test after it catches a
        // result made infinite or NaN by the range.
        const double shown = FRangeMin + value * (FRangeMax - FRangeMin);
        if (!std::isfinite(shown)) {
            return {};
        }
        return FloatToStrSI(shown, 6, 3, false) + FRangeUnit;
    }
    return PercentText(value);
}

std::optional<double> TTriggerProperties::ReadRatio(std::u16string_view text, bool level) const
{
    if (level && FLevelMode == TTriggerLevelMode::tlmAbsolute) {
        const double span = FRangeMax - FRangeMin;
        const std::optional<double> value = ReadNumber(Without(text, FRangeUnit));
        // A zero span would divide by zero, so such a range refuses all text. Otherwise the sum in
        // Text is reversed: 2.5 in a range from -5 to 5 is 7.5 / 10 = 0.75.
        if (!value || span == 0 || !std::isfinite(span)) {
            return std::nullopt;
        }
        const double ratio = (*value - FRangeMin) / span;
        return std::isfinite(ratio) ? std::optional<double>(ratio) : std::nullopt;
    }
    const std::optional<double> percent = ReadNumber(Without(text, u"%"));
    if (!percent) {
        return std::nullopt;
    }
    return *percent * 0.01;
}

bool TTriggerProperties::ReadText(TTriggerValue which, std::u16string_view text)
{
    const std::optional<double> value = IsTime(which) ? ReadNumber(Without(text, u"s"))
                                                      : ReadRatio(text, IsLevel(which));
    // Unreadable text leaves the value as it was, and the caller gets false.
    if (!value) {
        return false;
    }
    SetValueOf(which, *value);
    return true;
}

void TTriggerProperties::Step(TTriggerValue which, bool up)
{
    const double value = Value(which);
    if (IsTime(which)) {
        SetValueOf(which, GetNextStepValue(value, up, 1e-9));
    } else if (IsLevel(which)) {
        // The 0.025 is a ratio like the level itself: in a range from -5 to 5 it comes to 0.25.
        SetValueOf(which, NextMultipleFloat(value, 0.025, up, 1e-9));
    } else {
        // Keeps a stepped width between 0 and the whole range, 1.
        SetValueOf(which, Clamp01(GetNextStepValue(value, up, 0.01)));
    }
}

WideString TTriggerProperties::FrequencyText(bool second) const
{
    using enum TTriggerKind;
    const double t = second ? FConditionTime2 : FConditionTime;
    // Written as !(t > 0) to catch NaN as well as 0 and negative times; the last test catches a t
    // so small that 1 / t overflows. A period of 0.002 gives 500 Hz.
    if ((FKind != tkPeriodRising && FKind != tkPeriodFalling) || !(t > 0)
        || !std::isfinite(1 / t)) {
        return {};
    }
    return u"(" + FloatToStrSI(1 / t, 6, 3, false) + u"Hz)";
}

WideString TTriggerProperties::ConditionTimeCaptionSuffix(bool second) const
{
    switch (FCondition) {
    case TTriggerCondition::tcInside:
    // Inside and outside work with two times, t1 and t2; shorter and longer have one, so their
    // second caption gets no suffix.
    case TTriggerCondition::tcOutside: return second ? u" (t2)" : u" (t1)";
    case TTriggerCondition::tcShorterThan:
    case TTriggerCondition::tcLongerThan: return second ? u"" : u" (\u0394t)";
    case TTriggerCondition::tcNone: break;
    }
    return {};
}

bool TTriggerProperties::Digital() const noexcept
{
    return !FHasLevel && !FHasLevel2 && !FHasHysteresis && !FHasHysteresis2;
}

TTriggerPanels TTriggerProperties::Panels() const noexcept
{
    using enum TTriggerCondition;
    TTriggerPanels p;
    p.Level1 = FHasLevel;
    // The panel needs both: the trigger has the value, and the chosen kind shows it.
    p.Level2 = FHasLevel2 && KindShowsLevel2(FKind);
    p.Hysteresis1 = FHasHysteresis && KindShowsHysteresis1(FKind);
    p.Hysteresis2 = FHasHysteresis2 && KindShowsHysteresis2(FKind);
    p.HysteresisLevel1 = p.Hysteresis1;
    p.HysteresisLevel2 = p.Hysteresis2;
    p.Lock = p.Hysteresis1 && p.Hysteresis2;
    p.AutoLevel = FHasAutoLevel && p.Level1;
    p.AutoHysteresis = FHasAutoHysteresis && p.Hysteresis1;
    p.Condition = !FConditions.Empty();
    // The set of offered conditions decides, not the chosen one: if tcInside is offered, both
    // times show even while tcShorterThan is chosen.
    p.ConditionTime1 = FConditions.Contains(tcShorterThan) || FConditions.Contains(tcLongerThan)
                       || FConditions.Contains(tcInside) || FConditions.Contains(tcOutside);
    p.ConditionTime2 = FConditions.Contains(tcInside) || FConditions.Contains(tcOutside);
    return p;
}

TTriggerExplanation TTriggerProperties::Explanation() const
{
    // FCondition may still hold an earlier choice when no conditions are offered, so tcNone is
    // passed in its place.
    const TTriggerCondition condition = FConditions.Empty() ? TTriggerCondition::tcNone
                                                            : FCondition;
    return TriggerExplanation(FKinds, FID, FKind, condition, Digital());
}

} // namespace kelvara
