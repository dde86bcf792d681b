#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/TAssignablePersistent.h"
#include "platform/rtl/TColor.h"

#include <cstdint>

namespace kelvara {

class TCustomMeterDisplayModel;

// The colours every meter display has: the background of its tile and face, and the colour
// used when neither the display nor its source has one. Owned by a display and bound to it
// (a change redraws it), or free inside the meter's settings, from where they are assigned
// into every display. Main thread.
class TCustomMeterDisplaySettings : public TAssignablePersistent
{
public:
    KELVARA_PUBLISHED_CLASS

    explicit TCustomMeterDisplaySettings(TCustomMeterDisplayModel *display = nullptr) noexcept
        : FDisplay(display)
    {}

    TColor BackGroundColor() const noexcept { return FBackgroundColor; }
    void SetBackGroundColor(TColor value);
    TColor DefaultColor() const noexcept { return FDefaultColor; }
    // A bound display whose own colour is the old default follows to the new one.
    virtual void SetDefaultColor(TColor value);

    TNotifyEvent OnChange;

protected:
    TCustomMeterDisplayModel *Display() const noexcept { return FDisplay; }
    void Changed();

private:
    TCustomMeterDisplayModel *FDisplay;
    TColor FBackgroundColor = clBlack;
    TColor FDefaultColor = clWhite;

    friend struct TCustomMeterDisplaySettingsTable;
};

// The settings of seven-segment displays: whether new displays choose their digits and
// decimals themselves.
class TMeterDisplaySegmentSettings : public TCustomMeterDisplaySettings
{
public:
    KELVARA_PUBLISHED_CLASS

    using TCustomMeterDisplaySettings::TCustomMeterDisplaySettings;

    bool AutoDigitCount() const noexcept { return FAutoDigitCount; }
    // Switching on makes a bound display at 6 digits and 3 decimals automatic, switching off
    // turns an automatic one into 6 and 3; a display set otherwise stays.
    void SetAutoDigitCount(bool value);

private:
    bool FAutoDigitCount = true;

    friend struct TMeterDisplaySegmentSettingsTable;
};

// The settings of needle gauges: the common colours alone.
class TMeterDisplayGaugeSettings : public TCustomMeterDisplaySettings
{
public:
    KELVARA_PUBLISHED_CLASS

    using TCustomMeterDisplaySettings::TCustomMeterDisplaySettings;
};

} // namespace kelvara
