#pragma once

#include "processing/blocks/BlockMarkers.h"
#include "signals/ProcessingTestSupport.h"
#include "signals/SignalTestSupport.h"
#include "signals/TAvailableSignals.h"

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

// A spectrum block with one output and a settable window.
class TFakeFFT : public TInterfaced<signal_test::TTestMIMO, IFFT>
{
public:
    TWindowType GetWindowType() override { return Window; }
    void SetWindowType(TWindowType value) override { Window = value; }
    TWindowType Window = TWindowType::wtRectangle;

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TFakeFFT>(); }
};

// Registers TFakeFFT as the program's spectrum block class; FreeAvailableSignals undoes it.
inline void RegisterFakeFFTBlock()
{
    GetAvailableSignals().AddLocalSignal(
        {CLSID_TIOFFT,
         [] { return TComPtr<ISignal>(static_cast<TCustomSignal *>(CreateObject<TFakeFFT>())); }},
        u"Spectrum",
        SignalTypeProcessing,
        -1);
}

} // namespace kelvara::testing
