#pragma once

#include "signals/SignalTestSupport.h"

#include <string>
#include <vector>

namespace kelvara::meter_test {

// A time (or frequency) source of 8 samples 0..7 volts at 1 kHz with the given name, kept
// alive in `sources`.
inline signal_test::TBufferSource *AddSource(std::vector<TComPtr<ISource>> &sources,
                                             const char *name,
                                             TDomain domain = TDomain::dmTime)
{
    signal_test::TBufferSource *source = nullptr;
    sources.push_back(signal_test::Make<signal_test::TBufferSource, ISource>(source));
    source->SetDataTypeSI(dtFloat64);
    source->SetDomain(domain);
    source->SetSampleFrequency(1000);
    source->SetDataSize(8);
    source->SetMinMaxVal(-10, 10, /*bForce=*/true);
    source->SetUnit(u"V");
    source->SetName(WideString(name, name + std::char_traits<char>::length(name)));
    for (int i = 0; i < 8; ++i) {
        source->Samples<double>()[i] = i;
    }
    return source;
}

} // namespace kelvara::meter_test
