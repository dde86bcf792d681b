#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/TInterfacedHideObject.h"
#include "instruments/combined/II2CPipe.h"

#include <cstdint>

namespace kelvara {

class TObjectRef;

// A pipe to one bus address of an I2C host. It holds the host (counted) and watches it:
// when the host begins to hide, the pipe ends (Free), so its holders are told through its
// own hide notification. OnDestroy fires first when the pipe ends, whichever way; the pipe
// manager hands pipes out and forgets them there. Main thread.
class TI2CPipe : public TInterfaced<TInterfacedHideObject, II2CPipe>
{
public:
    TI2CPipe(II2CHost *aI2CHost, std::uint32_t dwAddress);
    ~TI2CPipe() override;

    std::uint32_t Address() const noexcept { return FAddress; }
    // The host's identity, also after the pipe dropped it; not counted.
    IInterface *HostIdentity() const noexcept { return FHostIdentity; }

    TComPtr<II2CHost> GetI2CHost() override { return FI2CHost; }
    std::int32_t Read(void *pBuf, std::uint32_t dwSize, bool bStop) override;
    std::int32_t Write(const void *pBuf, std::uint32_t dwSize, bool bStop) override;
    std::int32_t ReadByte(std::uint8_t &data) override;
    std::int32_t ReadWord(std::uint16_t &data) override;
    std::int32_t ReadByteByte(std::uint8_t &data1, std::uint8_t &data2) override;
    std::int32_t WriteByte(std::uint8_t data) override;
    std::int32_t WriteWord(std::uint16_t data) override;
    std::int32_t WriteByteByte(std::uint8_t data1, std::uint8_t data2) override;
    std::int32_t WriteByteWord(std::uint8_t data1, std::uint16_t data2) override;
    std::int32_t WriteByteReadByte(std::uint8_t byWriteData, std::uint8_t &byReadData) override;
    std::int32_t WriteByteReadWord(std::uint8_t byWriteData, std::uint16_t &wReadData) override;

    TNotifyEvent FOnDestroy;

protected:
    void BeforeDestruction() noexcept override;

private:
    void HostHiding(TObject *sender);

    TObjectRef *FI2CHostRef;
    TComPtr<II2CHost> FI2CHost;
    IInterface *FHostIdentity;
    std::uint32_t FAddress;
};

} // namespace kelvara
