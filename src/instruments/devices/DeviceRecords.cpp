/*
 * Fills the fixed-layout instrument records. MakeDeviceInstrument starts from a zeroed record and
 * sets the header, identity and channel count, while SetAnsiField converts the names.
 */
#include "instruments/devices/DeviceRecords.h"

#include <algorithm>
#include <cstring>

namespace kelvara {

void SetAnsiField(char *field, std::size_t size, std::u16string_view text) noexcept
{
    // Clearing first provides the terminator and the zero rest for short texts, and leaves an
    // empty field when the conversion throws.
    std::memset(field, 0, size);
    AnsiString ansi;
    try {
        ansi = WideToAnsi(text);
    } catch (...) {
        return;
    }
    // A text of 70 bytes in the 64-byte sName keeps its first 64 and has no terminator, so readers
    // must stop at the field size.
    std::memcpy(field, ansi.data(), std::min(size, ansi.size()));
}

TDeviceInstrument MakeDeviceInstrument(const TGUID &guid,
                                       std::uint32_t kind,
                                       std::uint32_t subKind,
                                       std::uint32_t serialNumber,
                                       std::u16string_view name,
                                       std::u16string_view nameShort,
                                       std::uint32_t channelCount) noexcept
{
    TDeviceInstrument record;
    TDeviceBase &base = record.DeviceBase;
    // The size of the whole instrument record, not of the TDeviceBase that holds the header.
    base.Base.dwSize = sizeof(TDeviceInstrument);
    base.Base.dwType = 1;
    base.GUID = guid;
    base.dwKind = kind;
    base.dwSubKind = subKind;
    base.dwSerialNumber = serialNumber;
    SetAnsiField(base.sName, sizeof base.sName, name);
    SetAnsiField(base.sNameShort, sizeof base.sNameShort, nameShort);
    record.dwChannelCount = channelCount;
    return record;
}

TDeviceInstrument MakeBaseInstrumentRecord() noexcept
{
    return MakeDeviceInstrument(BaseInstrumentDeviceGUID, 0, 0, 0, u"nothing", u"nothing", 0);
}

} // namespace kelvara
