#pragma once

#include "display/lines/kernels/LineColumns.h"
#include "foundation/UIEnumerations.h"
#include "platform/rtl/TRect.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace kelvara {

// The decisions a graph takes over the sources of its lines, free of windows and signal
// objects: which sources it can show, where new lines go, which lines a toggle removes,
// and which instrument, angle signal and grid its lines call for.

// The sample data types a line can draw.
constexpr std::uint32_t LineDataTypeMask = 0xDDC00;

// A graph of `type` (with or without lines) can show a source of `domain` and sample data
// type `dataTypeSI`: an empty time or spectrum graph takes any domain; with lines a time
// graph takes time sources and a spectrum graph time or frequency sources; an XY graph
// takes anything but frequency sources.
bool GraphCanShowSource(TGraphType type,
                        bool hasLines,
                        TDomain domain,
                        std::uint32_t dataTypeSI) noexcept;

// The side of something dropped at column `x`: left of the draw rect's middle column
// (integer division) it is left, from the middle on right.
TObjectPosition DropSide(std::int32_t x, const TRect &drawRect) noexcept;
// The side of an instrument channel: the first half of the channels left, the rest right
// (4 channels: 0 and 1 left; 3 channels: 0 and 1 left). No channels: left.
TObjectPosition ChannelSide(std::int32_t channelNr, std::int32_t channelCount);

// The duration in seconds of a data collector's record, or none when it is no finite
// positive number (no sample frequency or no data).
std::optional<double> CollectorDuration(std::int64_t dataSize, double sampleFrequency) noexcept;
// Whether a collector with that record matches the duration `seconds` within half a
// percent (both limits included). Raises EInvalidOp for a ratio that cannot be rounded.
bool CollectorDurationMatches(double seconds, std::int64_t dataSize, double sampleFrequency);

// The lines a toggle of `itemCount` sources removes, in the order they go: for each item,
// the lines from the last to the first that show only that item; each line once.
std::vector<std::int32_t>
ToggleRemovals(std::int32_t itemCount,
               std::int32_t lineCount,
               const std::function<bool(std::int32_t item, std::int32_t line)> &showsOnly);

// The sample of an angle source at relative position `x`: the last sample at 1, else x ×
// dataSize rounded and limited to the samples; none without samples or for a NaN.
std::optional<std::int64_t> AngleIndex(double x, std::int64_t dataSize) noexcept;

// The angle at relative position `x` of a record of `dataSize` samples of type `dataType`
// (integer codes standing for rangeMin..rangeMax), read as the sample at AngleIndex; 0
// without data, for a NaN position, or for a type that cannot be read.
double AngleSampleAt(const void *data,
                     std::uint32_t dataType,
                     std::int64_t dataSize,
                     double rangeMin,
                     double rangeMax,
                     double x) noexcept;

// Identity of an instrument or source in the decisions below; null for none.
using TObjectKey = const void *;

// The instrument a graph follows after a source connected to one of its lines: `current`
// is the followed instrument, `sourceInstrument` that of the connected source (null when
// it is no channel), `shown` the instruments of every channel shown (the connected one
// included). None: no change.
std::optional<TObjectKey> InstrumentAfterConnect(TObjectKey current,
                                                 TObjectKey sourceInstrument,
                                                 std::span<const TObjectKey> shown);
// The same when a source is about to go; `others` are the instruments of the channels at
// every other source position.
std::optional<TObjectKey> InstrumentAfterDisconnect(TObjectKey current,
                                                    TObjectKey sourceInstrument,
                                                    std::span<const TObjectKey> others);

// The angle source after the angle signal `source` connected, given the current one and
// whether another angle signal is shown: one angle signal is used, two are not.
TObjectKey AngleSourceAfterConnect(TObjectKey current, TObjectKey source, bool anotherShown);
// The angle source after an angle signal went: the one remaining angle signal, else none.
TObjectKey AngleSourceAfterDisconnect(std::span<const TObjectKey> remaining);

// The grid's vertical divisions: 10 while an EMI signal is shown, otherwise 8.
constexpr std::int32_t GridDivisionsForEMI(bool emiShown) noexcept
{
    return emiShown ? 10 : 8;
}

} // namespace kelvara
