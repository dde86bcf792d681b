/*
 * Translates a measurement time or a time per division into settings of an instrument's Next
 * group. An instrument with a measurement time setting gets it directly; otherwise sample
 * frequency and data size are chosen together so that size divided by frequency comes close to the
 * time. Values are read back after writing, because the instrument may settle on a different one.
 * Stepping derives the present time per division and sends the neighbouring series value down the
 * same path.
 */
#include "instruments/valid/TimeBase.h"

#include "common/SeriesRoutines.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/settings/TCustomSettings.h"
#include "platform/com/HResult.h"
#include "platform/com/TComPtr.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace kelvara {

namespace {

namespace ins = instrument_index;

// Records of at most this many samples keep the screen responsive.
constexpr double PreferredDataSize = 100000;
// The record length assumed for a present record shorter than the preferred one.
constexpr std::int64_t AssumedDataSize = 5000;
constexpr double MinDataSize = 100;
constexpr double Divisions = 10;
const double FrequencyScale = FixedScale(FixedFrequencyBits);

std::optional<std::int64_t> Read(ISettings &settings, TSettingIndex index, std::int64_t preset = 0)
{
    // The preset goes into Get as the starting value. A failed read gives nullopt, which callers
    // can tell from a stored 0.
    std::int64_t value = preset;
    if (!Succeeded(settings.Get(index, value))) {
        return std::nullopt;
    }
    return value;
}

// lo when x < lo, otherwise hi when x > hi, otherwise x: lo wins when lo > hi.
double Limit(double x, double lo, double hi)
{
    if (x < lo) {
        return lo;
    }
    return x > hi ? hi : x;
}

// Round(x), saturated to the Int64 ends; NaN is not a value to write.
std::int64_t Rounded(double x)
{
    return FixedFromDouble(x, 0).value_or(0);
}

void Write(ISettings &settings, TSettingIndex index, std::int64_t value)
{
    (void)settings.Put(index, value);
}

} // namespace

// Voltage ranges are scaled by the probe gain, and fabs keeps the upper limit positive for an
// inverting gain. A range of 0.2 with gain -10 gives -2 to 2. Resistance starts at 0.
void GetChannelValueRange(IChannelSettings &settings, double &low, double &high)
{
    high = settings.GetRange();
    const auto couplingBit = std::uint32_t{1} << static_cast<unsigned>(settings.GetCoupling());
    if (CouplingToUnit(couplingBit) == TCouplingUnit::cuV) {
        TComPtr<IProbeGainWorkAround> gain;
        if (Supports(settings.GetController().Get(), gain)) {
            high = std::fabs(high * gain->GetProbeGain());
        }
    }
    low = CouplingToUnit(couplingBit) == TCouplingUnit::cuOhm ? 0.0 : -high;
}

void SetInstrumentMeasurementTime(ICurNext &instrument, double time, TSettingMask mask)
{
    SetInstrumentTimePerDiv(instrument, time / Divisions, mask);
}

void SetInstrumentTimePerDiv(ICurNext &instrument, double timePerDiv, TSettingMask mask)
{
    const TComPtr<ISettings> next = instrument.GetNext();
    // Written as a negation so that NaN is rejected along with 0 and negative times.
    if (!(timePerDiv > 0) || !next) {
        return;
    }
    ISettings &s = *next;
    const TSettingMask m = mask & s.GetSupportsSet();
    const double time = timePerDiv * Divisions;
    // The measurement time takes precedence: once it may be set, frequency and size stay
    // untouched, even if the conversion gives no value.
    if (m.Contains(ins::MeasurementTime)) {
        if (const auto value = FixedFromDouble(time, FixedTimeBits)) {
            Write(s, ins::MeasurementTime, *value);
        }
        return;
    }
    const bool setFrequency = m.Contains(ins::SampleFrequency);
    const bool setDataSize = m.Contains(ins::DataSize);
    if (!setFrequency && !setDataSize) {
        return;
    }
    const auto frequency = Read(s, ins::SampleFrequency);
    const auto dataSize = Read(s, ins::DataSize);
    if (!frequency || !dataSize) {
        return;
    }
    std::int64_t f = *frequency;
    // This matters only when the size cannot be set; otherwise n is worked out anew below.
    std::int64_t n =
        static_cast<double>(*dataSize) < PreferredDataSize ? AssumedDataSize : *dataSize;
    const double nMax =
        std::min(static_cast<double>(Read(s, ins::DataSizeMax).value_or(std::int64_t{100000})),
                 PreferredDataSize);
    // Changes are held so that size and frequency are reported together and not as a passing
    // mismatch.
    WithHeldChanges(s, [&] {
        if (setDataSize) {
            // Samples that fit into the time at the present frequency: 1 MHz for 0.01 s gives
            // 10000.
            const double x = static_cast<double>(f) / FrequencyScale * time;
            if (setFrequency) {
                n = Rounded(Limit(x, PreferredDataSize, nMax));
                n = Rounded(RoundToSeries(static_cast<double>(n), PreferredDataSize, nMax));
            } else {
                n = Rounded(Limit(x, MinDataSize, nMax));
            }
            Write(s, ins::DataSize, n);
            n = Read(s, ins::DataSize).value_or(n);
        }
        if (!setFrequency) {
            return;
        }
        const auto fMax = Read(s, ins::SampleFrequencies, 0);
        if (!fMax) {
            return;
        }
        // The frequency that spreads n samples over the time, from 1 Hz up to the highest
        // selectable: 5000 samples in 0.01 s need 500 kHz.
        f = Rounded(Limit(static_cast<double>(n) / time * FrequencyScale,
                          FrequencyScale,
                          static_cast<double>(*fMax)));
        Write(s, ins::SampleFrequency, f);
        f = Read(s, ins::SampleFrequency).value_or(f);
        if (setDataSize) {
            // Corrects the size for the frequency really obtained. If 100000 samples in 0.003 s
            // asked for 33.3 MHz and the instrument took 20 MHz, 60000 samples keep the time.
            n = Rounded(Limit(static_cast<double>(f) / FrequencyScale * time, MinDataSize, nMax));
            Write(s, ins::DataSize, n);
        }
    });
}

void StepInstrumentTimePerDiv(ICurNext &instrument, bool up)
{
    const TComPtr<ISettings> next = instrument.GetNext();
    if (!next) {
        return;
    }
    double timePerDiv = 0;
    if (const auto time = Read(*next, ins::MeasurementTime)) {
        timePerDiv = FixedToDouble(*time, FixedTimeBits) / Divisions;
    } else {
        const auto frequency = Read(*next, ins::SampleFrequency);
        const auto dataSize = Read(*next, ins::DataSize);
        // A sample frequency of 0 gives no time base to step from.
        if (!frequency || !dataSize || *frequency <= 0) {
            return;
        }
        // The scale cancels the fixed-point factor of the frequency: 5000 samples at 1 MHz last 5
        // ms, or 0.5 ms per division.
        timePerDiv = static_cast<double>(*dataSize) * FrequencyScale
                     / (static_cast<double>(*frequency) * Divisions);
    }
    // The step itself is unbounded; SetInstrumentTimePerDiv applies the limits on size and
    // frequency.
    const double infinity = std::numeric_limits<double>::infinity();
    SetInstrumentTimePerDiv(instrument,
                            NextSeriesValue(timePerDiv, up, -infinity, infinity),
                            TSettingMask::FromBits(TimeBaseSettingsMask));
}

} // namespace kelvara
