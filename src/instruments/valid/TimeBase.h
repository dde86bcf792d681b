#pragma once

#include "foundation/CommonInterfaces.h"
#include "instruments/settings/HWInterfaces.h"

namespace kelvara {

// The value range of a channel and the time base of an instrument, shared by the instrument
// menus, the scope toolbar and actions and the trigger windows. The time base is written
// to the instrument's next settings only; its validation adjusts whatever it cannot take,
// so the results of the writes are not checked. The screen is ten divisions wide:
// measurement time = 10 x time per division.

// The mask of MeasurementTime, SampleFrequency and DataSize with which the menus and the
// stepping set the time base.
inline constexpr std::uint64_t TimeBaseSettingsMask = 0x2009000;

// The value range of the channel whose settings these are, in the unit of their coupling:
// symmetric around 0 but from 0 for ohm; voltage ranges are scaled by the magnitude of the
// channel's probe gain.
void GetChannelValueRange(IChannelSettings &settings, double &low, double &high);

// SetInstrumentTimePerDiv with a tenth of `time` (seconds).
void SetInstrumentMeasurementTime(ICurNext &instrument, double time, TSettingMask mask);
// Sets the time base from a time per division (seconds) through those of MeasurementTime,
// SampleFrequency and DataSize that `mask` selects and the next settings can write: the
// measurement time when it can be written; otherwise an instrument that can change both
// keeps about 100000 samples (or its maximum) and fits the sample frequency to the time,
// then the record length to the sample frequency it accepted, and one that can change
// only one of them adjusts that one. A time that is not above 0 changes nothing, as does
// a failed read of the values the computation starts from.
void SetInstrumentTimePerDiv(ICurNext &instrument, double timePerDiv, TSettingMask mask);
// Moves the time per division of the next settings one step up or down the 1-2-5 series;
// nothing when it cannot be read.
void StepInstrumentTimePerDiv(ICurNext &instrument, bool up);

} // namespace kelvara
