#pragma once

#include "instruments/devices/TCustomEnumDevice.h"

namespace kelvara {

// The enumerator of the demonstration oscilloscope: one device, 376-byte records (class
// identifier, product ID 1, brand code 2, the record size, the position, the English name
// and short name, the address "empty"; unlisted bytes zero).
class TEnumDeviceDemo final : public TCustomEnumDevice
{
public:
    static constexpr std::size_t RecordBytes = 376;

    TEnumDeviceDemo();

protected:
    TCustomEnumDevice *CreateSame() const override { return new TEnumDeviceDemo(); }
    std::size_t RecordSize() const noexcept override { return RecordBytes; }
    void FillRecord(std::byte *record, std::int32_t position) const override;
};

// The enumerator of the demonstration generator: one device, 256-byte records holding the
// address "empty".
class TEnumDeviceDemoFG final : public TCustomEnumDevice
{
public:
    static constexpr std::size_t RecordBytes = 256;

    TEnumDeviceDemoFG();

protected:
    TCustomEnumDevice *CreateSame() const override { return new TEnumDeviceDemoFG(); }
    std::size_t RecordSize() const noexcept override { return RecordBytes; }
    void FillRecord(std::byte *record, std::int32_t position) const override;
};

} // namespace kelvara
