#pragma once

#include "data/objects/JXDataInterfaces.h"
#include "platform/com/IInterface.h"

#include <cstdint>

namespace kelvara {

// A generator's arbitrary waveform as a data object: the waveform as the user gave it, and
// the checks of an arbitrary length and a sample frequency against the generator's rules
// (both answer 0, or 1 with the value adjusted, or a failure code).
class IAWG : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{5AB9B764-5832-4E75-A129-61E0A1EB4EB8}");

    virtual void GetDataArbitrary(TComPtr<IJXData> &data) = 0;
    virtual void SetDataArbitrary(IJXData *data) = 0;
    [[nodiscard]] virtual HRESULT CheckDataSizeArbitrary(std::int64_t &nDataSizeArbitrary) = 0;
    [[nodiscard]] virtual HRESULT VerifySampleFrequencyArbitrary(double &dSampleFrequency) = 0;

protected:
    ~IAWG() = default;
};

} // namespace kelvara
