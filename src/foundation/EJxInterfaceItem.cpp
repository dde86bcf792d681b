/*
 * Builds the message for a rejected value: the table text and the escaped cause form one pattern,
 * which is then filled with the value.
 */
#include "foundation/EJxInterfaceItem.h"

#include "common/StringRoutines.h"
#include "common/TextTable.h"
#include "platform/rtl/TextFormat.h"

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_InvalidValue = 0x100379;

WideString EscapePercent(std::u16string_view text)
{
    WideString result;
    for (char16_t c : text) {
        result += c;
        if (c == u'%') {
            result += u'%';
        }
    }
    return result;
}

} // namespace

EJXUIPropertyInvalidValue EJXUIPropertyInvalidValue::CreateVal(const Variant &value,
                                                               std::u16string_view extra)
{
    // Only `extra` is escaped, as the table text must keep its live "%s"; "at 50%" becomes "at
    // 50%%", which WideFormat turns back into one sign.
    const WideString pattern =
        JoinTwoWide(UITexts.GetItem(JXID_InvalidValue), EscapePercent(extra), u" ");
    return EJXUIPropertyInvalidValue(WideFormat(pattern, {Variant(VarToStr(value))}));
}

} // namespace kelvara
