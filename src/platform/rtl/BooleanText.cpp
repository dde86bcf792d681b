#include "platform/rtl/BooleanText.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"

namespace kelvara {

namespace {

bool EqualsIgnoringAsciiCase(std::u16string_view text, std::u16string_view word)
{
    if (text.size() != word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - 0x20);
        }
        char16_t w = word[i];
        if (w >= u'a' && w <= u'z') {
            w = static_cast<char16_t>(w - 0x20);
        }
        if (c != w) {
            return false;
        }
    }
    return true;
}

} // namespace

bool TryStrToBool(std::u16string_view text, bool &value) noexcept
{
    double number = 0;
    if (TryStrToFloat(text, number)) {
        value = number != 0;
        return true;
    }
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) {
        text.remove_suffix(1);
    }
    if (EqualsIgnoringAsciiCase(text, u"True")) {
        value = true;
        return true;
    }
    if (EqualsIgnoringAsciiCase(text, u"False")) {
        value = false;
        return true;
    }
    return false;
}

bool StrToBool(std::u16string_view text)
{
    bool value = false;
    if (!TryStrToBool(text, value)) {
        WideString message = u"'";
        message += text;
        message += u"' is not a valid boolean value";
        throw EConvertError(std::move(message));
    }
    return value;
}

} // namespace kelvara
