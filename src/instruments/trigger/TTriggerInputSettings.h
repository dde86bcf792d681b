#pragma once

#include "instruments/settings/TCachedSettings.h"
#include "instruments/settings/TSettingsInterfaces.h"
#include "instruments/trigger/TriggerInterfaces.h"

namespace kelvara {

// Setting indices of a trigger input (and of a channel trigger, which adds its own).
namespace trigger_input_index {
inline constexpr TSettingIndex Used = TSettingIndex::si2;
inline constexpr TSettingIndex Kind = TSettingIndex::si9;
inline constexpr TSettingIndex Kinds = TSettingIndex::si10;
} // namespace trigger_input_index

// The settings of a trigger input: Used (index 2, 1 or 0; any other value than 0 reads as
// used), Kind (index 9, one bit) and the offered Kinds (index 10). Saves indices 0 to 25.
// Created by the trigger input for its current and next settings. Main thread only.
class TTriggerInputSettings
    : public TSettingsInterfaces<TCachedSettings, ITriggerInputSettings, ITriggerSettings>
{
public:
    KELVARA_CLASS_GUID("{7E31C0A9-5B24-4D86-9F17-3C8A2E6D4B90}")
    KELVARA_PUBLISHED_CLASS

    using TSettingsInterfaces::TSettingsInterfaces;

    bool GetUsed() override;
    void SetUsed(bool value) override;
    // The kind of the lowest set bit; tkRisingEdge when the read fails or no kind's bit is
    // set.
    TTriggerKind GetKind() override;
    void SetKind(TTriggerKind value) override;
    TTriggerKinds GetKinds() override;

protected:
    TSettingMask SaveMask() const noexcept override;
};

// The ordinal of the lowest set bit of a stored one-bit value, when it lies below `count`.
std::int32_t StoredOrdinal(std::int64_t stored, std::int32_t count) noexcept;

} // namespace kelvara
