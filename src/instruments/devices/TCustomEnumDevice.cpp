/*
 * Walks a fixed number of devices and hands out their records in blocks. FIndex stands on the
 * record last handed out or passed over, and Next, Skip and SetIndex keep it below FCount.
 */
#include "instruments/devices/TCustomEnumDevice.h"

#include <new>

namespace kelvara {

TCustomEnumDevice::TCustomEnumDevice(std::int32_t count)
    : FCount(count)
{
}

HRESULT TCustomEnumDevice::Next(std::uint32_t celt,
                                std::unique_ptr<std::byte[]> &rgelt,
                                std::uint32_t *pceltFetched)
{
    rgelt.reset();
    const std::int64_t left = std::int64_t{FCount} - FIndex - 1;
    // The last record wanted lies at FIndex + celt. With 5 devices and FIndex 1, a celt of 3 ends
    // at 4 and is met in full; a celt of 4 would end at 5, so the 3 left are given with S_FALSE.
    const bool all = std::int64_t{FIndex} + celt < FCount;
    const auto n = static_cast<std::uint32_t>(all ? celt : std::max<std::int64_t>(left, 0));
    if (pceltFetched) {
        *pceltFetched = n;
    }
    if (n > 0) {
        const std::size_t size = RecordSize();
        rgelt = std::make_unique<std::byte[]>(size * n); // zeroed
        for (std::uint32_t i = 0; i < n; ++i) {
            // Advanced before filling, because FIndex still names the previous record.
            ++FIndex;
            FillRecord(rgelt.get() + size * i, FIndex);
        }
    }
    return all ? S_OK : S_FALSE;
}

HRESULT TCustomEnumDevice::Skip(std::uint32_t celt)
{
    const std::int64_t index = std::int64_t{FIndex} + celt;
    if (index < FCount) {
        FIndex = static_cast<std::int32_t>(index);
        return S_OK;
    }
    // With no devices this gives -1, the start position again.
    FIndex = FCount - 1;
    return S_FALSE;
}

HRESULT TCustomEnumDevice::Reset()
{
    FIndex = -1;
    return S_OK;
}

HRESULT TCustomEnumDevice::Clone(TComPtr<IEnumDevice> &ppenumDevice)
{
    ppenumDevice = nullptr;
    TCustomEnumDevice *clone = nullptr;
    try {
        clone = CreateSame();
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    if (!clone) {
        return E_OUTOFMEMORY;
    }
    ppenumDevice = clone;
    // CreateSame answers an enumerator at its start, so the position is carried over here.
    clone->SetIndex(FIndex);
    return S_OK;
}

void TCustomEnumDevice::SetIndex(std::int32_t value)
{
    if (value >= -1 && value < FCount) {
        FIndex = value;
    }
}

} // namespace kelvara
