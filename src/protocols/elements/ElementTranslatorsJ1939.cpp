/*
 * Shows parts of the CAN identifier as J1939 columns, each set up by a mask, a caption and a text
 * kind. Only frames with the extended identifier have such parts; others show nothing and sort
 * first.
 */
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

// The mask needs at least one set bit, or GetString would shift by its full width, and its bits
// should be adjacent, because only the zeros below them are removed.
TCustomElementTranslatorJ1939::TCustomElementTranslatorJ1939(const TColumn &column)
    : FMask(column.Mask)
    , FTextKind(column.TextKind)
{
    SetCaption(column.Caption);
}

WideString TCustomElementTranslatorJ1939::GetString(PElementInfo aElementInfo)
{
    if (!Extended(aElementInfo)) {
        return {};
    }
    // With mask 0x1C000000, identifier 0x18FEF100 leaves 0x18000000, and shifting by 26 gives 6.
    const std::uint32_t value = (Identifier(aElementInfo) & FMask) >> std::countr_zero(FMask);
    switch (FTextKind) {
    case TJ1939TextKind::tkDecimal:
        return IntToStr(value);
    case TJ1939TextKind::tkHex2:
        return u"0x" + detail::HexDigits(value, 2);
    case TJ1939TextKind::tkBit:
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
        // No shift is needed: both sides share the mask, so the order is the same.
        return detail::CompareOrder(Identifier(aElementInfo1) & FMask,
                                    Identifier(aElementInfo2) & FMask);
    }
    return static_cast<std::int32_t>(extended1) - static_cast<std::int32_t>(extended2);
}

} // namespace kelvara
