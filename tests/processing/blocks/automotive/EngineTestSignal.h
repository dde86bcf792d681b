#pragma once

#include "common/SampleRoutines.h"
#include "signals/SignalTestSupport.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace kelvara::test {

// An engine signal sampled at 1 kHz for `seconds`, kept in `sources`: one raised-cosine swing
// of 0.25 s per cylinder, cylinder k of every heights.size() swinging heights[k]. Samples of
// other types than 64-bit float stay zero.
inline signal_test::TBufferSource *EngineSource(std::vector<TComPtr<ISource>> &sources,
                                                double seconds,
                                                const std::vector<double> &heights,
                                                std::uint32_t type = dtFloat64,
                                                TDomain domain = TDomain::dmTime)
{
    signal_test::TBufferSource *source = nullptr;
    sources.push_back(signal_test::Make<signal_test::TBufferSource, ISource>(source));
    source->SetDataTypeSI(type);
    source->SetDomain(domain);
    source->SetSampleFrequency(1000);
    const auto n = static_cast<std::int64_t>(std::lround(seconds * 1000));
    source->SetDataSize(n);
    source->SetMinMaxVal(-10, 10, true);
    source->SetUnit(u"V");
    if (type == dtFloat64) {
        for (std::int64_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / 1000;
            const auto swing = static_cast<std::size_t>(t / 0.25);
            const double height = heights[swing % heights.size()];
            source->Samples<double>()[i] =
                height * 0.5 * (1 - std::cos(2 * std::numbers::pi * t / 0.25));
        }
    }
    return source;
}

} // namespace kelvara::test
