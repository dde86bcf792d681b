#pragma once

// What the parts of the combined instrument share: the setting masks every part reads, the
// bit and index helpers, and the hold of the combination's own settings.

#include "foundation/CommonInterfaces.h"
#include "foundation/UIEnumerations.h"
#include "instruments/combi/CombiValues.h"

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

namespace kelvara::combi_detail {

namespace cv = combi_values;

// Readable and writable maxima of instrument (kind 0) and trigger (kind 1) settings.
inline constexpr std::array<std::uint64_t, 2> ReadMax{0x1FF02F, 0x6E1FB};
inline constexpr std::array<std::uint64_t, 2> WriteMax{0x129038, 0x26078};
inline constexpr std::uint64_t AllButStartStopEnd = 0x7FFFFFFFFFFFFFE7;

constexpr std::uint64_t Bit(std::int32_t i) noexcept
{
    return std::uint64_t{1} << i;
}

inline constexpr std::uint64_t EndBit = Bit(63);

constexpr std::int32_t Index(TSettingIndex setting) noexcept
{
    return static_cast<std::int32_t>(setting);
}

constexpr TSettingIndex Setting(std::int32_t i) noexcept
{
    return static_cast<TSettingIndex>(i);
}

constexpr TSettingsGroupEx GroupEx(std::int32_t group) noexcept
{
    return group == 0 ? TSettingsGroupEx::sgCur : TSettingsGroupEx::sgNext;
}

inline HRESULT ReadSetting(ISettings *settings, TSettingIndex setting, std::int64_t &value)
{
    value = 0;
    return settings ? settings->Get(setting, value) : E_NOTIMPL;
}

// Reads `setting` from `settings` with `value` as handed in; without a settings object
// `value` becomes 0 and the answer is `missing`.
inline HRESULT
ReadSettingOr(ISettings *settings, TSettingIndex setting, std::int64_t &value, HRESULT missing)
{
    if (!settings) {
        value = 0;
        return missing;
    }
    return settings->Get(setting, value);
}

// Holds the combination's four settings objects until it goes.
class TOwnHolds
{
public:
    TOwnHolds(std::function<void()> hold, std::function<void()> release)
        : FRelease(std::move(release))
    {
        hold();
    }
    TOwnHolds(const TOwnHolds &) = delete;
    TOwnHolds &operator=(const TOwnHolds &) = delete;
    ~TOwnHolds()
    {
        try {
            FRelease();
        } catch (...) {
            // Already unwinding or ending: the holds are released, the failure is dropped.
        }
    }

private:
    std::function<void()> FRelease;
};

} // namespace kelvara::combi_detail
