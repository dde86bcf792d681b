#pragma once

#include "foundation/ValueRecords.h"
#include "platform/com/TGUID.h"
#include "platform/rtl/WideString.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace kelvara {

// The device-information records, byte for byte as instruments hand them out (little-endian
// integers, ANSI texts in Windows-1252, zero-terminated when shorter than their field).
static_assert(std::endian::native == std::endian::little);

struct THardwareBase
{
    std::uint32_t dwSize = 0;    // of the whole record that begins with this header
    std::uint32_t dwVersion = 0; // 0 in every record the program makes
    std::uint32_t dwType = 0;    // 1 for an instrument
};
static_assert(sizeof(THardwareBase) == 12);

struct TDeviceBase
{
    THardwareBase Base;
    TGUID GUID;                     // the kind of device
    std::uint32_t dwKind = 0;       // product ID: 1 demonstration, 2 combined, else a model's
    std::uint32_t dwSubKind = 0;    // brand code of the product ID
    std::uint32_t dwSerialNumber = 0;
    std::uint32_t dwInterfaceType = 0;
    char sName[64] = {};
    char sNameShort[8] = {};
    char16_t wsAddress[256] = {};
    TVelmorDateTime CalDate;
    std::uint16_t wPadding = 0; // keeps the record free of unset bytes
};
static_assert(sizeof(TDeviceBase) == 640);
static_assert(offsetof(TDeviceBase, GUID) == 12);
static_assert(offsetof(TDeviceBase, dwKind) == 28);
static_assert(offsetof(TDeviceBase, dwInterfaceType) == 40);
static_assert(offsetof(TDeviceBase, sName) == 44);
static_assert(offsetof(TDeviceBase, sNameShort) == 108);
static_assert(offsetof(TDeviceBase, wsAddress) == 116);
static_assert(offsetof(TDeviceBase, CalDate) == 628);
static_assert(std::has_unique_object_representations_v<TDeviceBase>);

// Masks of the setting indices the device supports for reading and writing its current and
// next settings.
struct TNativeSupports
{
    std::uint32_t dwSupportsCurrentGet = 0;
    std::uint32_t dwSupportsCurrentSet = 0;
    std::uint32_t dwSupportsNextGet = 0;
    std::uint32_t dwSupportsNextSet = 0;
};
static_assert(sizeof(TNativeSupports) == 16);

// The record of every instrument.
struct TDeviceInstrument
{
    TDeviceBase DeviceBase;
    std::uint32_t dwChannelCount = 0;
    TNativeSupports NativeSupportsHW; // instrument settings
    TNativeSupports NativeSupportsTR; // trigger settings
};
static_assert(sizeof(TDeviceInstrument) == 676);
static_assert(offsetof(TDeviceInstrument, dwChannelCount) == 640);
static_assert(offsetof(TDeviceInstrument, NativeSupportsHW) == 644);
static_assert(offsetof(TDeviceInstrument, NativeSupportsTR) == 660);
static_assert(std::has_unique_object_representations_v<TDeviceInstrument>);

// Identifiers of the kinds of device the program makes itself.
inline constexpr TGUID BaseInstrumentDeviceGUID =
    TGUID::FromText("{97A833CD-9A43-451B-8AEF-A15DE5606AF0}");
inline constexpr TGUID DemoScopeDeviceGUID =
    TGUID::FromText("{05C48B71-1481-404A-B810-B81763652CE3}");
// A device identifier of its own, not the combined instrument's class identifier.
inline constexpr TGUID CombinedInstrumentDeviceGUID =
    TGUID::FromText("{7620E2E4-4512-4A7A-8572-BEAC1D6FA1B6}");

// Writes `text` into an ANSI field of `size` bytes: Windows-1252, cut to the field,
// zero-terminated when shorter; the rest of the field is zero.
void SetAnsiField(char *field, std::size_t size, std::u16string_view text) noexcept;

// An instrument record as the program's own instruments fill it: all zero but the header
// (676, version 0, type 1), the identity, the names and the channel count.
TDeviceInstrument MakeDeviceInstrument(const TGUID &guid,
                                       std::uint32_t kind,
                                       std::uint32_t subKind,
                                       std::uint32_t serialNumber,
                                       std::u16string_view name,
                                       std::u16string_view nameShort,
                                       std::uint32_t channelCount) noexcept;
// The record of the base instrument: names "nothing", everything else 0.
TDeviceInstrument MakeBaseInstrumentRecord() noexcept;

} // namespace kelvara
