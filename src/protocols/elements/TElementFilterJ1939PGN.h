#pragma once

#include "protocols/elements/TCustomElementFilterCAN.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// Splits CAN frames by J1939 parameter group: output j receives the frames whose parameter
// group number equals FPGNs[j], the first matching entry winning. The number is bits 8 to
// 25 of the identifier, the PDU-specific byte included whatever the PDU format. With
// FullCheck only error-free frames with an extended identifier are looked at. Owned by the
// J1939 worker, which keeps FPGNs in step with its groups.
class TElementFilterJ1939PGN : public TCustomElementFilterCAN
{
public:
    TElementFilterJ1939PGN();

    static constexpr std::uint32_t PGNOf(std::uint32_t dwID) noexcept
    {
        return (dwID & 0x3FFFF00) >> 8;
    }

    std::vector<std::uint32_t> FPGNs;

protected:
    void FilterElements(const void *pData, const void *pBase, std::int32_t nCount) override;
};

} // namespace kelvara
