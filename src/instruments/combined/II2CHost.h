#pragma once

#include "platform/com/IInterface.h"

#include <cstdint>

namespace kelvara {

// The I2C bus on an instrument's extension connector, offered by the instrument's driver:
// raw transfers of dwSize bytes to or from the chip at dwAddress. bStop ends the transfer
// with a stop condition; otherwise the next transfer begins with a repeated start. Both
// answer 0 on success and a driver's non-zero result code otherwise. Main thread.
class II2CHost : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{77C846A8-6A29-464F-8ED8-6539B4E0979A}");

    [[nodiscard]] virtual std::int32_t
    Read(std::uint32_t dwAddress, void *pBuf, std::uint32_t dwSize, bool bStop) = 0;
    [[nodiscard]] virtual std::int32_t
    Write(std::uint32_t dwAddress, const void *pBuf, std::uint32_t dwSize, bool bStop) = 0;

protected:
    ~II2CHost() = default;
};

} // namespace kelvara
