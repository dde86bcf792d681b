/*
 * Publishes the frame-rate limit as a named property and turns it into the interval of an
 * instrument's control settings.
 */
#include "instruments/settings/TControlDefaultSettings.h"

#include "instruments/settings/ControlInterface.h"
#include "instruments/settings/TCustomSettings.h"
#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/PublishedMembers.h"
#include "platform/rtl/TypeInfo.h"

#include <cmath>
#include <limits>

namespace kelvara {

constexpr TPublishedProperty ControlDefaultSettingsProperties[] = {
    PublishedProperty<&TControlDefaultSettings::GetMaxFrameRate,
                      &TControlDefaultSettings::SetMaxFrameRate>("MaxFrameRate",
                                                                 TypeInfoDouble),
};
constinit const TPublishedClass TControlDefaultSettings::Published{
    &TObject::Published, ControlDefaultSettingsProperties, {}};

void ApplyControlDefaults(IControlSettings *controlSettings,
                          const TControlDefaultSettings &defaults)
{
    // The test below is written as not greater than 0 so that a NaN, which fails every comparison,
    // is refused too.
    const double rate = defaults.GetMaxFrameRate();
    // A rate that is not a positive number has no interval; one too small for 32 bits of
    // milliseconds neither.
    if (!(rate > 0) || !std::isfinite(1000.0 / rate)
        || std::nearbyint(1000.0 / rate) > std::numeric_limits<std::uint32_t>::max()) {
        return;
    }
    // A rate of 30 gives 33.33, set as 33 ms; 400 gives 2.5, which rounds to 2. From 2000 upwards
    // the interval becomes 0.
    WithHeldChanges(*controlSettings, [&] {
        controlSettings->SetInterval(RoundTo<std::uint32_t>(1000.0 / rate));
    });
}

} // namespace kelvara
