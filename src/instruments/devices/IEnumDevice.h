#pragma once

#include "platform/com/TComPtr.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kelvara {

// Enumerates the devices of one device class that can be opened, handing out enumeration
// records of the class's own layout.
class IEnumDevice : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{F0D11C0F-7143-4480-81AF-EA42BF2CA0F1}");

    // Hands out the next `celt` records, or those that are left (S_FALSE then), as one new
    // block in `rgelt` (nil for none); `pceltFetched`, when given, receives their number.
    [[nodiscard]] virtual HRESULT Next(std::uint32_t celt,
                                       std::unique_ptr<std::byte[]> &rgelt,
                                       std::uint32_t *pceltFetched) = 0;
    // Passes over `celt` records; S_FALSE, standing on the last one, when fewer are left.
    [[nodiscard]] virtual HRESULT Skip(std::uint32_t celt) = 0;
    // Back to before the first record.
    [[nodiscard]] virtual HRESULT Reset() = 0;
    // A new enumerator of the same class at the same position.
    [[nodiscard]] virtual HRESULT Clone(TComPtr<IEnumDevice> &ppenumDevice) = 0;

protected:
    ~IEnumDevice() = default;
};

} // namespace kelvara
