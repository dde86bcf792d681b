#pragma once

#include "instruments/devices/IEnumDevice.h"
#include "platform/com/TInterfacedObject.h"

#include <cstdint>

namespace kelvara {

// Base of the device enumerators: a position (-1 before the first device) over a fixed
// number of devices; subclasses give the record size and fill each record. Positions are
// computed in 64 bits, so a huge `celt` hands out or passes over what is left. Main thread.
class TCustomEnumDevice : public TInterfacedObject<IEnumDevice>
{
public:
    explicit TCustomEnumDevice(std::int32_t count);

    HRESULT Next(std::uint32_t celt,
                 std::unique_ptr<std::byte[]> &rgelt,
                 std::uint32_t *pceltFetched) override;
    HRESULT Skip(std::uint32_t celt) override;
    HRESULT Reset() override;
    HRESULT Clone(TComPtr<IEnumDevice> &ppenumDevice) override;

    // Takes `value` when -1 <= value < the count; ignores other values.
    virtual void SetIndex(std::int32_t value);
    std::int32_t Index() const noexcept { return FIndex; }

protected:
    // A new enumerator of the same class at its start.
    virtual TCustomEnumDevice *CreateSame() const = 0;
    virtual std::size_t RecordSize() const noexcept = 0;
    // Fills the zeroed record of the device at `position`.
    virtual void FillRecord(std::byte *record, std::int32_t position) const = 0;

private:
    std::int32_t FIndex = -1;
    std::int32_t FCount;
};

} // namespace kelvara
