#pragma once

#include "foundation/EventMethodTypes.h"
#include "instruments/settings/TChangedCalledSettings.h"
#include "instruments/settings/TFreeStandingSettings.h"
#include "instruments/trigger/TTriggerInputSettings.h"

namespace kelvara {

// Setting indices of a channel trigger beyond those of a trigger input (Used 2, Kind 9,
// Kinds 10).
namespace channel_trigger_index {
// The pre-trigger ratio the instrument keeps for the channel, x 2^52.
inline constexpr TSettingIndex PreTrigger = TSettingIndex::si3;
inline constexpr TSettingIndex Resolution = TSettingIndex::si4;
// Ratios 0 to 1 of the channel's range span, x 2^52.
inline constexpr TSettingIndex Level = TSettingIndex::si11;
inline constexpr TSettingIndex Hysteresis = TSettingIndex::si12;
// Seconds x 2^40.
inline constexpr TSettingIndex ConditionTime = TSettingIndex::si16;
inline constexpr TSettingIndex Level2 = TSettingIndex::si19;
inline constexpr TSettingIndex Hysteresis2 = TSettingIndex::si20;
inline constexpr TSettingIndex Condition = TSettingIndex::si21;
inline constexpr TSettingIndex Conditions = TSettingIndex::si22;
inline constexpr TSettingIndex ConditionTime2 = TSettingIndex::si23;
// One bit of TTriggerLevelMode; its list query gives the offered modes.
inline constexpr TSettingIndex LevelMode = TSettingIndex::si24;
inline constexpr TSettingIndex HysteresesSymmetrical = TSettingIndex::si25;
} // namespace channel_trigger_index

// The trigger settings of a channel with typed accessors: levels and hystereses as ratios
// kept within 0 to 1 (a NaN is written nowhere), condition times in seconds (rounded to
// picoseconds, saturating at the Int64 ends). The indexed accessors take 0 for the first
// and 1 for the second value. A failed read gives 0. Main thread only.
class TChannelTriggerSettings
    : public TSettingsInterfaces<TTriggerInputSettings, IChannelTriggerSettings>
{
public:
    KELVARA_CLASS_GUID("{F0A35D18-9C4E-4B27-86D1-2E7B5A09C3F4}")
    KELVARA_PUBLISHED_CLASS

    using TSettingsInterfaces::TSettingsInterfaces;

    bool GetUsed() override { return TTriggerInputSettings::GetUsed(); }
    void SetUsed(bool value) override { TTriggerInputSettings::SetUsed(value); }
    TTriggerKind GetKind() override { return TTriggerInputSettings::GetKind(); }
    void SetKind(TTriggerKind value) override { TTriggerInputSettings::SetKind(value); }
    TTriggerKinds GetKinds() override { return TTriggerInputSettings::GetKinds(); }

    std::int32_t GetResolution() override;
    // Empty when the list query fails.
    TTriggerLevelModes GetLevelModes() override;
    std::int32_t GetLevelMode() override;
    double GetLevel() override { return GetLevels(0); }
    double GetLevels(std::int32_t index) override;
    double GetHysteresis() override { return GetHysteresises(0); }
    double GetHysteresises(std::int32_t index) override;
    bool GetHysteresesSymmetrical() override;
    double GetConditionTime() override { return GetConditionTimes(0); }
    double GetConditionTimes(std::int32_t index) override;
    // tcNone when the read fails or no condition's bit is set.
    TTriggerCondition GetCondition() override;
    TTriggerConditions GetConditions() override;
    void SetResolution(std::int32_t value) override;
    void SetLevelMode(TTriggerLevelMode value) override;
    void SetLevel(double value) override { SetLevels(0, value); }
    void SetLevels(std::int32_t index, double value) override;
    void SetHysteresis(double value) override { SetHysteresises(0, value); }
    void SetHysteresises(std::int32_t index, double value) override;
    void SetHysteresesSymmetrical(bool value) override;
    void SetConditionTime(double value) override { SetConditionTimes(0, value); }
    void SetConditionTimes(std::int32_t index, double value) override;
    void SetCondition(TTriggerCondition value) override;

    // The second values, published as properties of their own.
    double GetLevel2() { return GetLevels(1); }
    void SetLevel2(double value) { SetLevels(1, value); }
    double GetHysteresis2() { return GetHysteresises(1); }
    void SetHysteresis2(double value) { SetHysteresises(1, value); }
    double GetConditionTime2() { return GetConditionTimes(1); }
    void SetConditionTime2(double value) { SetConditionTimes(1, value); }
};

// Channel trigger settings that tell their channel of every change at once, also while
// changes are held (OnChangedCalled). The current trigger settings of every channel.
class TChannelTriggerSettingsEx : public TChangedCalledSettings<TChannelTriggerSettings>
{
public:
    KELVARA_CLASS_GUID("{6B94E2C7-0D3A-4F81-A5E6-C17D28F3B940}")
    KELVARA_PUBLISHED_CLASS

    using TChangedCalledSettings::TChangedCalledSettings;
};

// Channel trigger settings that hold their own values.
class TChannelTriggerSettingsVirtual final : public TFreeStandingSettings<TChannelTriggerSettings>
{
public:
    KELVARA_CLASS_GUID("{93D2A6F1-5E08-4C7B-B3A9-0F64E1D7C825}")
};

} // namespace kelvara
