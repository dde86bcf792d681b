#include "foundation/EJxInterfaceItem.h"

#include "common/StringRoutines.h"
#include "common/TextTable.h"
#include "platform/rtl/Variant.h"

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

WideString FormatWithText(std::u16string_view pattern, std::u16string_view argument)
{
    WideString result;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size()) {
            if (pattern[i + 1] == u's') {
                result += argument;
                ++i;
                continue;
            }
            if (pattern[i + 1] == u'%') {
                result += u'%';
                ++i;
                continue;
            }
        }
        result += pattern[i];
    }
    return result;
}

EJXUIPropertyInvalidValue EJXUIPropertyInvalidValue::CreateVal(const Variant &value,
                                                               std::u16string_view extra)
{
    const WideString pattern =
        JoinTwoWide(UITexts.GetItem(JXID_InvalidValue), EscapePercent(extra), u" ");
    return EJXUIPropertyInvalidValue(FormatWithText(pattern, VarToStr(value)));
}

} // namespace kelvara
