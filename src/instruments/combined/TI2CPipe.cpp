/*
 * Carries out transfers to one I2C address by passing them, with that address added, to the host's
 * Read and Write. The byte and word calls pack their data into a small buffer and end in the same
 * two functions, so the check for a dropped host is needed only there. Once BeforeDestruction has
 * let go of the host, a transfer answers E_ACCESSDENIED.
 */
#include "instruments/combined/TI2CPipe.h"

#include "foundation/TObjectRef.h"

#include <array>

namespace kelvara {

namespace {

// The first byte on the bus is the high one: 0x12, 0x34 gives 0x1234.
std::uint16_t BigEndian(const std::array<std::uint8_t, 2> &bytes) noexcept
{
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

} // namespace

// FHostIdentity is a plain pointer for comparing only; the count taken by the query ends with its
// temporary.
TI2CPipe::TI2CPipe(II2CHost *aI2CHost, std::uint32_t dwAddress)
    : FI2CHostRef(new TObjectRef(aI2CHost, /*keepAlive=*/true))
    , FI2CHost(aI2CHost)
    , FHostIdentity(Query<IInterface>(aI2CHost).Get())
    , FAddress(dwAddress)
{
    FI2CHostRef->OnObjectHiding = TNotifyEvent(this, &TI2CPipe::HostHiding);
}

TI2CPipe::~TI2CPipe() = default;

void TI2CPipe::BeforeDestruction() noexcept
{
    // The handler is copied and cleared before the call, so that it cannot fire twice and the
    // running call does not depend on the member.
    if (FOnDestroy) {
        const TNotifyEvent onDestroy = FOnDestroy;
        FOnDestroy = {};
        onDestroy(this);
    }
    TInterfaced::BeforeDestruction();
    FI2CHost = nullptr;
    if (FI2CHostRef) {
        FI2CHostRef->Free();
        FI2CHostRef = nullptr;
    }
}

void TI2CPipe::HostHiding(TObject *)
{
    Free();
}

std::int32_t TI2CPipe::Read(void *pBuf, std::uint32_t dwSize, bool bStop)
{
    return FI2CHost ? FI2CHost->Read(FAddress, pBuf, dwSize, bStop) : E_ACCESSDENIED;
}

std::int32_t TI2CPipe::Write(const void *pBuf, std::uint32_t dwSize, bool bStop)
{
    return FI2CHost ? FI2CHost->Write(FAddress, pBuf, dwSize, bStop) : E_ACCESSDENIED;
}

std::int32_t TI2CPipe::ReadByte(std::uint8_t &data)
{
    return Read(&data, 1, true);
}

std::int32_t TI2CPipe::ReadWord(std::uint16_t &data)
{
    // Zeroed so that the conversion below never reads unset bytes; data is overwritten even when
    // the read fails.
    std::array<std::uint8_t, 2> bytes{};
    const std::int32_t result = Read(bytes.data(), 2, true);
    data = BigEndian(bytes);
    return result;
}

std::int32_t TI2CPipe::ReadByteByte(std::uint8_t &data1, std::uint8_t &data2)
{
    std::array<std::uint8_t, 2> bytes{};
    const std::int32_t result = Read(bytes.data(), 2, true);
    data1 = bytes[0];
    data2 = bytes[1];
    return result;
}

std::int32_t TI2CPipe::WriteByte(std::uint8_t data)
{
    return Write(&data, 1, true);
}

std::int32_t TI2CPipe::WriteWord(std::uint16_t data)
{
    const std::array<std::uint8_t, 2> bytes{static_cast<std::uint8_t>(data >> 8),
                                            static_cast<std::uint8_t>(data)};
    return Write(bytes.data(), 2, true);
}

std::int32_t TI2CPipe::WriteByteByte(std::uint8_t data1, std::uint8_t data2)
{
    const std::array<std::uint8_t, 2> bytes{data1, data2};
    return Write(bytes.data(), 2, true);
}

std::int32_t TI2CPipe::WriteByteWord(std::uint8_t data1, std::uint16_t data2)
{
    const std::array<std::uint8_t, 3> bytes{
        data1, static_cast<std::uint8_t>(data2 >> 8), static_cast<std::uint8_t>(data2)};
    return Write(bytes.data(), 3, true);
}

std::int32_t TI2CPipe::WriteByteReadByte(std::uint8_t byWriteData, std::uint8_t &byReadData)
{
    // No stop is asked for here, so that the read continues the same bus transaction. When the
    // write fails, byReadData stays untouched.
    const std::int32_t written = Write(&byWriteData, 1, false);
    if (written != 0) {
        return written;
    }
    return Read(&byReadData, 1, true);
}

std::int32_t TI2CPipe::WriteByteReadWord(std::uint8_t byWriteData, std::uint16_t &wReadData)
{
    const std::int32_t written = Write(&byWriteData, 1, false);
    if (written != 0) {
        return written;
    }
    return ReadWord(wReadData);
}

} // namespace kelvara
