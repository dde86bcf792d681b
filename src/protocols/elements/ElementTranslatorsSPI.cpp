/*
 * Formats the value of a decoded SPI word as hexadecimal, decimal, binary or ASCII text. Each
 * GetString reads the value, and where the layout depends on it the word size in bits, straight
 * from the record's bytes at the field's offset. The four classes share the caption text and the
 * comparison of their base and differ in suffix and formatting.
 */
#include "protocols/elements/ElementTranslatorsSPI.h"

#include "common/TextTable.h"
#include "data/arrays/JXRecords.h"
#include "platform/rtl/NumberFormat.h"
#include "protocols/elements/ElementFields_p.h"

namespace kelvara {
namespace {

std::uint32_t Value(PElementInfo info) noexcept
{
    return detail::ElementField<std::uint32_t>(info, offsetof(TSPIMessage, dwValue));
}

int ValueSize(PElementInfo info) noexcept
{
    return detail::ElementField<std::uint8_t>(info, offsetof(TSPIMessage, byValueSize));
}

constexpr const char16_t *ControlNames[32] = {
    u"NUL", u"SOH", u"STX", u"ETX", u"EOT", u"ENQ", u"ACK", u"BEL", u"BS",  u"TAB", u"LF",
    u"VT",  u"FF",  u"CR",  u"SO",  u"SI",  u"DLE", u"DC1", u"DC2", u"DC3", u"DC4", u"NAK",
    u"SYN", u"ETB", u"CAN", u"EM",  u"SUB", u"ESC", u"FS",  u"GS",  u"RS",  u"US",
};

} // namespace

TCustomElementTranslatorSPIValue::TCustomElementTranslatorSPIValue(const char16_t *suffix)
{
    SetCaption(UITexts.GetItem(0x10028A) + suffix);
}

std::int32_t TCustomElementTranslatorSPIValue::Compare(PElementInfo aElementInfo1,
                                                       PElementInfo aElementInfo2)
{
    return detail::CompareOrder(Value(aElementInfo1), Value(aElementInfo2));
}

TElementTranslatorSPIValueHex::TElementTranslatorSPIValueHex()
    : TCustomElementTranslatorSPIValue(u" (Hex)")
{}

WideString TElementTranslatorSPIValueHex::GetString(PElementInfo aElementInfo)
{
    // Rounds up to whole digits: 8 bits ask for (8 + 3) / 4 = 2 digits, 10 bits for 13 / 4 = 3.
    return detail::HexDigits(Value(aElementInfo), (ValueSize(aElementInfo) + 3) / 4);
}

TElementTranslatorSPIValueDec::TElementTranslatorSPIValueDec()
    : TCustomElementTranslatorSPIValue(u" (Dec)")
{}

WideString TElementTranslatorSPIValueDec::GetString(PElementInfo aElementInfo)
{
    return IntToStr(Value(aElementInfo));
}

TElementTranslatorSPIValueBin::TElementTranslatorSPIValueBin()
    : TCustomElementTranslatorSPIValue(u" (Bin)")
{}

WideString TElementTranslatorSPIValueBin::GetString(PElementInfo aElementInfo)
{
    const std::uint32_t value = Value(aElementInfo);
    WideString text;
    // Positions above bit 31 (a word size the decoder never makes) read as 0.
    for (int n = ValueSize(aElementInfo) - 1; n >= 0; --n) {
        // The range test must come first, as shifting a 32-bit value by 32 or more is undefined.
        text += n < 32 && ((value >> n) & 1) != 0 ? u'1' : u'0';
        // Spaces follow the bits at multiples of four, so a 10-bit 5 reads "00 0000 0101"; leaving
        // out bit 0 avoids a trailing space.
        if (n % 4 == 0 && n != 0) {
            text += u' ';
        }
    }
    return text;
}

TElementTranslatorSPIValueAscii::TElementTranslatorSPIValueAscii()
    : TCustomElementTranslatorSPIValue(u" (ASCII)")
{}

WideString TElementTranslatorSPIValueAscii::GetString(PElementInfo aElementInfo)
{
    const int size = ValueSize(aElementInfo);
    const std::uint32_t value = Value(aElementInfo);
    // Beyond this test the value is at most 127, so the cases below cover all that remains and the
    // last one is a single printable character.
    if ((size != 7 && size != 8) || value > 127) {
        return {};
    }
    // The limit matches the 32 entries of ControlNames, which the value indexes directly.
    if (value < 32) {
        return ControlNames[value];
    }
    if (value == 32) {
        return u"SPACE";
    }
    if (value == 127) {
        return u"DEL";
    }
    return WideString(1, static_cast<char16_t>(value));
}

} // namespace kelvara
