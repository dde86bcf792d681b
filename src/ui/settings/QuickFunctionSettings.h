#pragma once

#include <cstdint>

namespace kelvara {

class TMemIniFile;

// Which channels the quick functions of the main window use, section "Quick functions":
// only the enabled ones ("Only use enabled channels", default true) and at most
// `MaxNumberOfChannels` of them ("Max number of channels", default 8, kept in 1..16).
struct TQuickFunctionSettings
{
    bool OnlyUseEnabledChannels = true;
    std::int32_t MaxNumberOfChannels = 8;

    bool operator==(const TQuickFunctionSettings &) const = default;
};

inline constexpr std::int32_t QuickFunctionChannelsMax = 16;

// The stored values, the count clamped to 1..16.
TQuickFunctionSettings ReadQuickFunctionSettings(const TMemIniFile &ini);
void WriteQuickFunctionSettings(TMemIniFile &ini, const TQuickFunctionSettings &settings);

// The program-wide values: the defaults until start-up reads the stored ones
// (ReadQuickFunctionSettings without ini) or the settings page saves new ones; the count
// is kept in 1..16. Main thread.
const TQuickFunctionSettings &QuickFunctionSettings() noexcept;
void SetQuickFunctionSettings(const TQuickFunctionSettings &settings) noexcept;
// Start-up: the application ini's values become the program-wide ones.
void ReadQuickFunctionSettings();

} // namespace kelvara
