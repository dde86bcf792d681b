#pragma once

#include "signals/SignalTestSupport.h"

#include <cstdint>

namespace kelvara::testing {

// A buffer source of 100 samples at 1 kHz within −1 … 1, of the given domain and type.
inline TComPtr<signal_test::TBufferSource> NewSource(TDomain domain = TDomain::dmTime,
                                                     std::uint32_t type = dtFloat64)
{
    TComPtr<signal_test::TBufferSource> source(CreateObject<signal_test::TBufferSource>());
    source->SetDataTypeSI(type);
    source->SetDomain(domain);
    source->SetSampleFrequency(1000);
    source->SetDataSize(100);
    source->SetMinMaxVal(-1, 1, /*bForce=*/true);
    return source;
}

} // namespace kelvara::testing
