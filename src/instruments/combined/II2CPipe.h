#pragma once

#include "instruments/combined/II2CHost.h"
#include "platform/com/TComPtr.h"

#include <cstdint>

namespace kelvara {

// One chip on an I2C host: every transfer goes to the pipe's bus address and answers the
// host's result code (0 success). Words travel big-endian: high byte first. The typed
// transfers end with a stop condition; the write-then-read ones write without stop, return
// the write's result when it failed and read otherwise. Main thread.
class II2CPipe : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{BF26C031-C5AF-41C7-9D2D-3D0F6D72865C}");

    virtual TComPtr<II2CHost> GetI2CHost() = 0;
    [[nodiscard]] virtual std::int32_t Read(void *pBuf, std::uint32_t dwSize, bool bStop) = 0;
    [[nodiscard]] virtual std::int32_t
    Write(const void *pBuf, std::uint32_t dwSize, bool bStop) = 0;
    [[nodiscard]] virtual std::int32_t ReadByte(std::uint8_t &data) = 0;
    [[nodiscard]] virtual std::int32_t ReadWord(std::uint16_t &data) = 0;
    [[nodiscard]] virtual std::int32_t ReadByteByte(std::uint8_t &data1, std::uint8_t &data2) = 0;
    [[nodiscard]] virtual std::int32_t WriteByte(std::uint8_t data) = 0;
    [[nodiscard]] virtual std::int32_t WriteWord(std::uint16_t data) = 0;
    [[nodiscard]] virtual std::int32_t WriteByteByte(std::uint8_t data1, std::uint8_t data2) = 0;
    [[nodiscard]] virtual std::int32_t WriteByteWord(std::uint8_t data1, std::uint16_t data2) = 0;
    [[nodiscard]] virtual std::int32_t WriteByteReadByte(std::uint8_t byWriteData,
                                                         std::uint8_t &byReadData) = 0;
    [[nodiscard]] virtual std::int32_t WriteByteReadWord(std::uint8_t byWriteData,
                                                         std::uint16_t &wReadData) = 0;

protected:
    ~II2CPipe() = default;
};

} // namespace kelvara
