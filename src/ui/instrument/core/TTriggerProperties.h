#pragma once

#include "instruments/trigger/TriggerTypes.h"
#include "platform/rtl/WideString.h"
#include "ui/instrument/core/TriggerKindTables.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>

namespace kelvara {

// The values of the trigger properties that have an edit box.
enum class TTriggerValue : std::uint8_t {
    Level,
    Level2,
    Hysteresis,
    Hysteresis2,
    HysteresisLevel,
    HysteresisLevel2,
    ConditionTime,
    ConditionTime2
};

// Which parts of the trigger properties are shown.
struct TTriggerPanels
{
    bool Level1 = false;
    bool Level2 = false;
    bool Hysteresis1 = false;
    bool Hysteresis2 = false;
    bool HysteresisLevel1 = false;
    bool HysteresisLevel2 = false;
    bool Lock = false;
    bool AutoLevel = false;
    bool AutoHysteresis = false;
    bool Condition = false;
    bool ConditionTime1 = false;
    bool ConditionTime2 = false;

    friend bool operator==(const TTriggerPanels &, const TTriggerPanels &) = default;
};

// The trigger settings of one trigger input as its properties editor holds them: kind,
// condition with its times, levels and hystereses as ratios of the input range (0 to 1),
// shown in percent or, in absolute mode, as values of the range. Knows no instrument: a
// binder fills it, says which values exist (Has...), and writes back on OnChanged. Every
// setter acts only when the value differs (a NaN always differs); the value setters
// announce a change, the others only change what is shown (OnDisplay). Changes between
// BeginUpdate and EndUpdate are announced once, at the outermost EndUpdate.
class TTriggerProperties
{
public:
    std::function<void()> OnChanged;
    // Anything shown changed: texts, visibility, the kind list, the explanation.
    std::function<void()> OnDisplay;

    void BeginUpdate() noexcept { ++FUpdateCount; }
    void EndUpdate();
    // Announces a change the user made that no setter announces (the auto check boxes).
    void AnnounceChange() { Announce(); }

    std::uint32_t ID() const noexcept { return FID; }
    void SetID(std::uint32_t value);
    TTriggerKind Kind() const noexcept { return FKind; }
    void SetKind(TTriggerKind value);
    const TTriggerKinds &Kinds() const noexcept { return FKinds; }
    void SetKinds(const TTriggerKinds &value);
    TTriggerLevelMode LevelMode() const noexcept { return FLevelMode; }
    void SetLevelMode(TTriggerLevelMode value);
    void SetRange(double dMin, double dMax, std::u16string_view sUnit);
    double RangeMin() const noexcept { return FRangeMin; }
    double RangeMax() const noexcept { return FRangeMax; }
    const WideString &RangeUnit() const noexcept { return FRangeUnit; }

    double Level() const noexcept { return FLevel; }
    void SetLevel(double value);
    double Level2() const noexcept { return FLevel2; }
    void SetLevel2(double value);
    double Hysteresis() const noexcept { return FHysteresis; }
    void SetHysteresis(double value);
    double Hysteresis2() const noexcept { return FHysteresis2; }
    void SetHysteresis2(double value);
    // The level the hysteresis reaches, 0 to 1; setting it moves the hysteresis, or the level
    // with the hysteresis 0 when it lies on the wrong side of the level.
    double HysteresisLevel() const noexcept;
    void SetHysteresisLevel(double value);
    double HysteresisLevel2() const noexcept;
    void SetHysteresisLevel2(double value);
    bool HysteresesSymmetrical() const noexcept { return FHysteresesSymmetrical; }
    void SetHysteresesSymmetrical(bool value);
    bool AutoLevel() const noexcept { return FAutoLevel; }
    void SetAutoLevel(bool value);
    bool AutoHysteresis() const noexcept { return FAutoHysteresis; }
    void SetAutoHysteresis(bool value);

    TTriggerCondition Condition() const noexcept { return FCondition; }
    void SetCondition(TTriggerCondition value);
    const TTriggerConditions &Conditions() const noexcept { return FConditions; }
    void SetConditions(const TTriggerConditions &value);
    double ConditionTime() const noexcept { return FConditionTime; }
    void SetConditionTime(double value);
    double ConditionTime2() const noexcept { return FConditionTime2; }
    void SetConditionTime2(double value);

    bool HasLevel() const noexcept { return FHasLevel; }
    void SetHasLevel(bool value) { SetShown(FHasLevel, value); }
    bool HasLevel2() const noexcept { return FHasLevel2; }
    void SetHasLevel2(bool value) { SetShown(FHasLevel2, value); }
    bool HasAutoLevel() const noexcept { return FHasAutoLevel; }
    void SetHasAutoLevel(bool value) { SetShown(FHasAutoLevel, value); }
    bool HasHysteresis() const noexcept { return FHasHysteresis; }
    void SetHasHysteresis(bool value) { SetShown(FHasHysteresis, value); }
    bool HasHysteresis2() const noexcept { return FHasHysteresis2; }
    void SetHasHysteresis2(bool value) { SetShown(FHasHysteresis2, value); }
    bool HasAutoHysteresis() const noexcept { return FHasAutoHysteresis; }
    void SetHasAutoHysteresis(bool value) { SetShown(FHasAutoHysteresis, value); }

    // The text of a value's edit box.
    WideString Text(TTriggerValue which) const;
    // Reads an edit box's text into the value; false, changing nothing, when the text is no
    // finite number (or, in absolute mode, the range has no span).
    bool ReadText(TTriggerValue which, std::u16string_view text);
    // The up and down buttons of a value.
    void Step(TTriggerValue which, bool up);
    // "(1 kHz)" beside a condition time of the period kinds; empty otherwise.
    WideString FrequencyText(bool second) const;
    // What follows the caption of a condition time: " (t1)", " (t2)", " (Δt)" or nothing.
    WideString ConditionTimeCaptionSuffix(bool second) const;
    TTriggerPanels Panels() const noexcept;
    TTriggerExplanation Explanation() const;
    // No levels and no hystereses.
    bool Digital() const noexcept;

private:
    void Announce();
    void Display() const;
    void SetShown(bool &field, bool value);
    void SetValue(double &field, double value);
    std::optional<double> ReadRatio(std::u16string_view text, bool level) const;
    double Value(TTriggerValue which) const noexcept;
    void SetValueOf(TTriggerValue which, double value);

    std::int32_t FUpdateCount = 0;
    bool FChanged = false;
    double FRangeMin = 0;
    double FRangeMax = 1;
    WideString FRangeUnit;
    std::uint32_t FID = 0;
    TTriggerKind FKind = TTriggerKind::tkRisingEdge;
    TTriggerKinds FKinds;
    double FConditionTime = 0;
    double FConditionTime2 = 0;
    double FHysteresis2 = 0;
    double FHysteresis = 0;
    TTriggerLevelMode FLevelMode = TTriggerLevelMode::tlmRelative;
    double FLevel2 = 0;
    double FLevel = 0;
    TTriggerCondition FCondition = TTriggerCondition::tcNone;
    TTriggerConditions FConditions;
    bool FHysteresesSymmetrical = false;
    bool FAutoLevel = false;
    bool FAutoHysteresis = false;
    bool FHasLevel = false;
    bool FHasLevel2 = false;
    bool FHasAutoLevel = false;
    bool FHasHysteresis = false;
    bool FHasHysteresis2 = false;
    bool FHasAutoHysteresis = false;
};

} // namespace kelvara
