// libFuzzer target: reads arbitrary bytes (UTF-8) as an instrument description, as a saved
// setup could hand one over. The first byte picks a model whose short name goes in front,
// so the templates are merged under the text too. Any crash or sanitizer report is a
// finding, and so is
//  - a failure that is not an Exception of the description or number routines;
//  - a parsed description whose counts, lists or record lengths break what the value store
//    and the arithmetic rely on;
//  - initial settings, a sample-frequency list or a time base that leave the allowed values
//    (sample frequencies below 1, record lengths outside 1..the special maximum when the
//    time base ends by its rule, a list with repeated entries).
// Built by KELVARA_FUZZER=InstrumentDescriptionFuzzer scripts/fuzz-chunks once the sources of
// src/instruments/valid are among the script's; not part of the test run.
#include "instruments/settings/FixedPoint.h"
#include "instruments/valid/InitialSettings.h"
#include "instruments/valid/InstrumentDescription.h"
#include "instruments/valid/SampleClock.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace kelvara {
namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "description fuzzer: %s\n", what);
        std::abort();
    }
}

void CheckDescription(const TInstrumentDescription &d)
{
    const TScopeLimits &l = d.FLimits;
    Check(d.FNumChannels >= 0 && d.FNumChannels <= 64, "channel count");
    Check(d.FTriggerInputCount >= 0 && d.FNumChannels + d.FTriggerInputCount <= 254, "input count");
    Check(d.FChannelLimits.size() == static_cast<std::size_t>(d.FNumChannels), "channel limits");
    Check(!l.MeasuringModes.Empty(), "no mode");
    Check(!l.byarResolutions.empty() && l.byResolutionIndexDefault < l.byarResolutions.size(),
          "resolutions");
    Check(l.nMainSampleClockFrequency >= 1, "main clock");
    Check(l.nSampleClockDividerMin >= 1 && l.nSampleClockDividerMax >= l.nSampleClockDividerMin,
          "dividers");
    Check(d.FSpecialTimeBaseDataSizeMax >= 1 && d.FSpecialTimeBaseDataSizeMax <= 100000,
          "special record length");
    for (std::size_t i = 0; i < l.byarSampleFrequencyScalerShifts.size(); ++i) {
        Check((l.nMainSampleClockFrequency >> l.byarSampleFrequencyScalerShifts[i]) >= 1, "shift");
    }
    for (const std::size_t m : {std::size_t{0}, std::size_t{1}}) {
        if (!l.MeasuringModes.Contains(static_cast<TMeasuringMode>(m))) {
            continue;
        }
        Check(!l.narSampleFrequencyMax[m].empty() && !l.narDataSizeMax[m].empty(), "mode lists");
        for (const std::int64_t f : l.narSampleFrequencyMax[m]) {
            Check(f >= 1, "sample frequency maximum");
        }
        for (const std::int64_t n : l.narDataSizeMax[m]) {
            Check(n >= 1, "record length");
        }
        for (const auto &channels : l.byarDualRateChannels[m]) {
            for (const std::uint8_t c : channels) {
                Check(c < d.FNumChannels, "dual-rate channel");
            }
        }
    }
    for (const auto &group : l.byarSharedHardware) {
        for (const std::uint8_t c : group) {
            Check(c < d.FNumChannels, "shared channel");
        }
    }
}

void Exercise(TInstrumentDescription &d, std::uint64_t seed)
{
    TValidSettingsStore store(d.FNumChannels, d.FTriggerInputCount);
    InitializeSettings(d, store);
    const std::int64_t f =
        store.Value(0, THWTR::htHW, TSettingsGroupEx::sgNext, instrument_index::SampleFrequency);
    Check(f >= 1, "initial sample frequency");
    const std::int64_t maximum = static_cast<std::int64_t>(seed >> 1);
    const std::int32_t count = BuildSampleFrequencyList(d, store, maximum, seed & 0xF);
    Check(count >= 1, "empty sample-frequency list");
    const auto &list = store.FSampleFrequencies;
    Check(std::adjacent_find(list.begin(), list.end()) == list.end(), "repeated frequency");
    for (const std::int64_t entry : list) {
        Check(entry >= 1, "listed frequency below 1");
    }
    const double time = static_cast<double>(seed % 1000003) * 1e-6;
    std::int64_t frequency = 0;
    std::int64_t samples = 0;
    (void)TimeBaseFor(d, store, time, frequency, samples);
    Check(frequency >= 1, "time base frequency");
    for (std::int32_t c = 0; c < d.FNumChannels; ++c) {
        (void)CanEnableChannel(d, store, c, TMeasuringMode::mmBlock, frequency, 12, seed);
    }
    TFixedBaseSettings fixed = TFixedBaseSettings::FromBits(seed & 3);
    std::int64_t t = FixedFromDouble(time, FixedTimeBits).value_or(1);
    (void)ApplyFixedBase(d,
                         store,
                         TSettingsGroupEx::sgNext,
                         instrument_index::MeasurementTime,
                         fixed,
                         frequency,
                         samples,
                         t);
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    if (size == 0) {
        return 0;
    }
    const auto model = static_cast<TScopeType>(data[0] % ScopeTypeCount);
    std::uint64_t seed = 0;
    for (std::size_t i = 1; i < size && i < 9; ++i) {
        seed = seed << 8 | data[i];
    }
    const std::string_view bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    const WideString text = WideString(ScopeTypeShortName(model)) + Utf8ToWide(bytes);
    TInstrumentDescription d;
    try {
        d = ParseInstrumentDescription(text);
    } catch (const Exception &) {
        return 0;
    }
    CheckDescription(d);
    Exercise(d, seed);
    return 0;
}
