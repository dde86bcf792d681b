#pragma once

#include "protocols/elements/TCustomElementFilterCAN.h"

#include <cstdint>

namespace kelvara {

// Selects the CAN frames by identifier type: IDE True the extended (29-bit), False the
// standard ones; with FullCheck only the error-free ones match. Invert selects the frames
// that do not match. One output.
class TElementFilterCANIDE : public TCustomElementFilterCAN
{
public:
    bool GetIDE() const noexcept { return FIDE; }
    void SetIDE(bool value) noexcept { FIDE = value; }
    bool GetInvert() const noexcept { return FInvert; }
    void SetInvert(bool value) noexcept { FInvert = value; }

protected:
    void FilterElements(const void *pData, const void *pBase, std::int32_t nCount) override;

private:
    bool FIDE = false;
    bool FInvert = false;
};

} // namespace kelvara
