#pragma once

#include "instruments/valid/InstrumentDescription.h"
#include "instruments/valid/TValidSettingsStore.h"

#include <cstdint>

namespace kelvara {

// Gives one position of a new validated instrument (0 the instrument, 1..ChannelCount the
// channels, then the trigger inputs) its initial values of the current and next groups, the
// native masks of what its description allows, the effective can-read and can-write masks,
// a channel's remembered trigger records, and the pending changes that make the first start
// hand every supported setting to the device. The device group starts at 123 everywhere.
// The instrument comes first: channels take its sample frequency. Also keeps a channel's
// range list per group in the description.
void InitializePosition(TInstrumentDescription &d,
                        TValidSettingsStore &store,
                        std::int32_t position);
// All positions in order.
void InitializeSettings(TInstrumentDescription &d, TValidSettingsStore &store);

// The first values of a remembered trigger record, by its group of kinds. Levels are
// ratios of the range unless the channel's coupling is not ohm: then they are absolute,
// (r - 0.5) x 2 x `range`. Marks the record initialised.
void InitializeTriggerRecord(TValidSettingsStore::TChannelTriggerSettings &record,
                             bool couplingIsOhm,
                             double range);

} // namespace kelvara
