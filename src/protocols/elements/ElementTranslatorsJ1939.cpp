#include "protocols/elements/ElementTranslatorsJ1939.h"

#include "data/arrays/JXRecords.h"
#include "platform/rtl/NumberFormat.h"
#include "protocols/elements/ElementFields_p.h"

#include <bit>

namespace kelvara {
namespace {

bool Extended(PElementInfo info) noexcept
{
    return detail::ElementField<std::uint16_t>(info, offsetof(TCANMessage, bIDE)) != 0;
}

std::uint32_t Identifier(PElementInfo info) noexcept
{
    return detail::ElementField<std::uint32_t>(info, offsetof(TCANMessage, dwID));
}

} // namespace

TCustomElementTranslatorJ1939::TCustomElementTranslatorJ1939(const char16_t *caption,
                                                             std::uint32_t mask,
                                                             TTextKind textKind)
    : FMask(mask)
    , FTextKind(textKind)
{
    SetCaption(caption);
}

WideString TCustomElementTranslatorJ1939::GetString(PElementInfo aElementInfo)
{
    if (!Extended(aElementInfo)) {
        return {};
    }
    const std::uint32_t value = (Identifier(aElementInfo) & FMask) >> std::countr_zero(FMask);
    switch (FTextKind) {
    case TTextKind::tkDecimal:
        return IntToStr(value);
    case TTextKind::tkHex2:
        return u"0x" + detail::HexDigits(value, 2);
    case TTextKind::tkBit:
        return detail::BitText(value != 0);
    }
    return {};
}

std::int32_t TCustomElementTranslatorJ1939::Compare(PElementInfo aElementInfo1,
                                                    PElementInfo aElementInfo2)
{
    const bool extended1 = Extended(aElementInfo1);
    const bool extended2 = Extended(aElementInfo2);
    if (extended1 && extended2) {
        return detail::CompareOrder(Identifier(aElementInfo1) & FMask,
                                    Identifier(aElementInfo2) & FMask);
    }
    return static_cast<std::int32_t>(extended1) - static_cast<std::int32_t>(extended2);
}

TElementTranslatorJ1939Priority::TElementTranslatorJ1939Priority()
    : TCustomElementTranslatorJ1939(u"Priority", 0x1C000000, TTextKind::tkDecimal)
{}

TElementTranslatorJ1939PGN::TElementTranslatorJ1939PGN()
    : TCustomElementTranslatorJ1939(u"PGN", 0x03FFFF00, TTextKind::tkDecimal)
{}

TElementTranslatorJ1939SourceAddress::TElementTranslatorJ1939SourceAddress()
    : TCustomElementTranslatorJ1939(u"SourceAddress", 0x000000FF, TTextKind::tkHex2)
{}

TElementTranslatorJ1939Reserved::TElementTranslatorJ1939Reserved()
    : TCustomElementTranslatorJ1939(u"Reserved", 0x02000000, TTextKind::tkBit)
{}

TElementTranslatorJ1939DataPage::TElementTranslatorJ1939DataPage()
    : TCustomElementTranslatorJ1939(u"DataPage", 0x01000000, TTextKind::tkBit)
{}

TElementTranslatorJ1939PDUFormat::TElementTranslatorJ1939PDUFormat()
    : TCustomElementTranslatorJ1939(u"PDU Format", 0x00FF0000, TTextKind::tkHex2)
{}

TElementTranslatorJ1939PDUSpecific::TElementTranslatorJ1939PDUSpecific()
    : TCustomElementTranslatorJ1939(u"PDU Specific", 0x0000FF00, TTextKind::tkHex2)
{}

} // namespace kelvara
