#pragma once

#include "foundation/TObject.h"

namespace kelvara {

class IControlSettings;

// The program-wide default of the control settings: the highest frame rate (frames per
// second) at which instruments measure. One object is made by RegisterInstruments; the
// settings page edits it and keeps it in the application settings. Main thread only.
class TControlDefaultSettings : public TObject
{
public:
    KELVARA_PUBLISHED_CLASS

    double GetMaxFrameRate() const noexcept { return FMaxFrameRate; }
    void SetMaxFrameRate(double value) noexcept { FMaxFrameRate = value; }

private:
    double FMaxFrameRate = 30.0;
};

// Sets the interval of `controlSettings` to 1000 / MaxFrameRate ms, rounded (halves to
// even), with its changes held and released once. A frame rate that is not a positive
// number, or gives an interval beyond 32 bits, leaves the interval as it is.
void ApplyControlDefaults(IControlSettings *controlSettings,
                          const TControlDefaultSettings &defaults);

} // namespace kelvara
