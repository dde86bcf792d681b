/*
 * Turns the fields of a CAN message record into column texts and sort orders. Two base classes,
 * one for unsigned numbers and one for 16-bit Booleans, keep a field's offset and do the reading,
 * formatting and comparing; most columns only hand them a caption and a field. The data bytes and
 * the error flags need texts of their own and read the record directly. No translator stores
 * anything from a record, so each call reads afresh from the element it is given.
 */
#include "protocols/elements/ElementTranslatorsCAN.h"

#include "data/arrays/JXRecords.h"
#include "platform/rtl/NumberFormat.h"
#include "protocols/elements/ElementFields_p.h"

#include <algorithm>

namespace kelvara {

using detail::CompareOrder;
using detail::ElementField;

namespace {

// Makes the offset mandatory, unlike ElementField. Nothing checks T against the member at that
// offset, so the caller must choose a type of the same width.
template <class T>
T Field(PElementInfo info, std::size_t offset) noexcept
{
    return ElementField<T>(info, offset);
}

// T also decides the order: with an unsigned type 0xFFFF sorts after 1, with a signed one it would
// sort before.
template <class T>
std::int32_t CompareField(PElementInfo info1, PElementInfo info2, std::size_t offset) noexcept
{
    return CompareOrder(Field<T>(info1, offset), Field<T>(info2, offset));
}

// The eight data bytes as one unsigned little-endian number.
std::uint64_t DataNumber(PElementInfo info) noexcept
{
    std::uint64_t value = 0;
    // Starts at byte 7 so that it ends up in the highest position. The bytes 01 02 followed by
    // zeros give 0x0201, whatever the byte order of the machine.
    for (int i = 7; i >= 0; --i) {
        value = value << 8
                | Field<std::uint8_t>(
                    info, offsetof(TCANMessage, byarData) + static_cast<std::size_t>(i));
    }
    return value;
}

struct TFlagName
{
    std::uint32_t Bit;
    const char16_t *Name;
};

// The order here is the order of the names in the text. A set bit without an entry adds no name
// but still counts when sorting.
constexpr TFlagName FlagNames[] = {
    {CAN_ERR_START, u"START"},
    {CAN_ERR_ID, u"ID"},
    {CAN_ERR_RTR, u"RTR"},
    {CAN_ERR_SRR, u"SRR"},
    {CAN_ERR_R1, u"R1"},
    {CAN_ERR_R0, u"R0"},
    {CAN_ERR_DLC, u"DLC"},
    {CAN_ERR_CRC, u"CRC"},
    {CAN_ERR_CRCDELIM, u"CRCDELIM"},
    {CAN_ERR_ACK, u"ACK"},
    {CAN_ERR_SIZE, u"SIZE"},
    {CAN_ERR_INVALID, u"INVALID"},
};

} // namespace

TCustomElementTranslatorCANNumber::TCustomElementTranslatorCANNumber(const char16_t *caption,
                                                                     std::size_t fieldOffset,
                                                                     std::size_t fieldSize,
                                                                     int hexDigits)
    : FFieldOffset(fieldOffset)
    , FFieldSize(fieldSize)
    , FHexDigits(hexDigits)
{
    SetCaption(caption);
}

// Each size other than 2 is read as four bytes, so a narrower field would take in its neighbours.
// Two-byte values are widened without sign.
std::uint32_t TCustomElementTranslatorCANNumber::Value(PElementInfo aElementInfo) const noexcept
{
    return FFieldSize == sizeof(std::uint16_t) ? Field<std::uint16_t>(aElementInfo, FFieldOffset)
                                               : Field<std::uint32_t>(aElementInfo, FFieldOffset);
}

// The digit count is a minimum, not a limit, since HexDigits pads but does not cut: 0x7A with four
// digits gives "0x007A".
WideString TCustomElementTranslatorCANNumber::GetString(PElementInfo aElementInfo)
{
    const std::uint32_t value = Value(aElementInfo);
    return FHexDigits > 0 ? u"0x" + detail::HexDigits(value, FHexDigits) : IntToStr(value);
}

// Compares the numbers rather than their texts, so a decimal 10 sorts after 9.
std::int32_t TCustomElementTranslatorCANNumber::Compare(PElementInfo aElementInfo1,
                                                        PElementInfo aElementInfo2)
{
    return CompareOrder(Value(aElementInfo1), Value(aElementInfo2));
}

// Eight digits cover all 32 bits, so short and long identifiers line up: 0x123 shows as
// "0x00000123".
TElementTranslatorCANID::TElementTranslatorCANID()
    : TCustomElementTranslatorCANNumber(
        u"ID", offsetof(TCANMessage, dwID), sizeof(TCANMessage::dwID), /*hexDigits=*/8)
{}

TCustomElementTranslatorCANBool::TCustomElementTranslatorCANBool(const char16_t *caption,
                                                                 std::size_t fieldOffset)
    : FFieldOffset(fieldOffset)
{
    SetCaption(caption);
}

// Any pattern other than zero shows as "1", so the text does not tell 1 from 0xFFFF.
WideString TCustomElementTranslatorCANBool::GetString(PElementInfo aElementInfo)
{
    return detail::BitText(Field<std::uint16_t>(aElementInfo, FFieldOffset) != 0);
}

// Works on the stored patterns, not on the texts: 1 sorts before 0xFFFF although both show as "1".
std::int32_t TCustomElementTranslatorCANBool::Compare(PElementInfo aElementInfo1,
                                                      PElementInfo aElementInfo2)
{
    return CompareField<std::uint16_t>(aElementInfo1, aElementInfo2, FFieldOffset);
}

// The base class reads exactly two bytes at the offset, so this member and those of the Boolean
// columns below must stay 16 bits wide.
TElementTranslatorCANRTR::TElementTranslatorCANRTR()
    : TCustomElementTranslatorCANBool(u"RTR", offsetof(TCANMessage, bRTR))
{}

TElementTranslatorCANIDE::TElementTranslatorCANIDE()
    : TCustomElementTranslatorCANBool(u"IDE", offsetof(TCANMessage, bIDE))
{}

TElementTranslatorCANR0::TElementTranslatorCANR0()
    : TCustomElementTranslatorCANBool(u"R0", offsetof(TCANMessage, bR0))
{}

TElementTranslatorCANR1::TElementTranslatorCANR1()
    : TCustomElementTranslatorCANBool(u"R1", offsetof(TCANMessage, bR1))
{}

TElementTranslatorCANCRCDelimiter::TElementTranslatorCANCRCDelimiter()
    : TCustomElementTranslatorCANBool(u"CRCDelimiter", offsetof(TCANMessage, bCRCDelimiter))
{}

TElementTranslatorCANAck::TElementTranslatorCANAck()
    : TCustomElementTranslatorCANBool(u"Ack", offsetof(TCANMessage, bAcknowledged))
{}

TElementTranslatorCANDLC::TElementTranslatorCANDLC()
    : TCustomElementTranslatorCANNumber(
        u"DLC", offsetof(TCANMessage, wDLC), sizeof(TCANMessage::wDLC), /*hexDigits=*/0)
{}

TElementTranslatorCANData::TElementTranslatorCANData()
{
    SetCaption(u"Data");
}

// A wDLC of 3 with the bytes 01 A0 FF gives "01 A0 FF". The flag and the remote bit are tested
// before the length is used, and a length of 0 gives an empty text.
WideString TElementTranslatorCANData::GetString(PElementInfo aElementInfo)
{
    // A remote frame carries no data bytes, whatever its DLC asks for.
    if ((Field<std::uint32_t>(aElementInfo, offsetof(TCANMessage, dwFlags)) & CAN_ERR_DLC) != 0
        || Field<std::uint16_t>(aElementInfo, offsetof(TCANMessage, bRTR)) != 0) {
        return {};
    }
    // A record from elsewhere may hold a DLC above 8 without the flag: the array ends at 8.
    const std::size_t count =
        std::min<std::size_t>(Field<std::uint16_t>(aElementInfo, offsetof(TCANMessage, wDLC)),
                              sizeof(TCANMessage::byarData));
    WideString text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            text += u' ';
        }
        text += detail::HexDigits(
            Field<std::uint8_t>(aElementInfo, offsetof(TCANMessage, byarData) + i), 2);
    }
    return text;
}

// Uses all eight bytes whatever wDLC says. Data 01 00 counts as 1 and 00 01 as 256 when the other
// bytes are zero, so the first sorts before the second.
std::int32_t TElementTranslatorCANData::Compare(PElementInfo aElementInfo1,
                                                PElementInfo aElementInfo2)
{
    return CompareOrder(DataNumber(aElementInfo1), DataNumber(aElementInfo2));
}

// Four digits cover the 16-bit field, so 0x1A2 shows as "0x01A2".
TElementTranslatorCANCRC::TElementTranslatorCANCRC()
    : TCustomElementTranslatorCANNumber(
        u"CRC", offsetof(TCANMessage, wCRC), sizeof(TCANMessage::wCRC), /*hexDigits=*/4)
{}

TElementTranslatorCANFlags::TElementTranslatorCANFlags()
{
    SetCaption(u"Flags");
}

// Gives an empty text when no listed bit is set; with the CRC and ACK bits set it gives "CRC ACK".
WideString TElementTranslatorCANFlags::GetString(PElementInfo aElementInfo)
{
    const std::uint32_t flags = Field<std::uint32_t>(aElementInfo, offsetof(TCANMessage, dwFlags));
    WideString text;
    for (const TFlagName &flag : FlagNames) {
        if ((flags & flag.Bit) != 0) {
            if (!text.empty()) {
                text += u' ';
            }
            text += flag.Name;
        }
    }
    return text;
}

// Compares the flags as one number, so records without flags come first and the highest set bit
// weighs most.
std::int32_t TElementTranslatorCANFlags::Compare(PElementInfo aElementInfo1,
                                                 PElementInfo aElementInfo2)
{
    return CompareField<std::uint32_t>(
        aElementInfo1, aElementInfo2, offsetof(TCANMessage, dwFlags));
}

} // namespace kelvara
