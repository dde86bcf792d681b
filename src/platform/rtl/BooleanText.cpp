/*
 * Reads a boolean by trying the text as a number first and as one of two words second; the raising
 * form wraps the quiet one.
 */
#include "platform/rtl/BooleanText.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/NumberFormat_p.h"

namespace kelvara {

bool TryStrToBool(std::u16string_view text, bool &value) noexcept
{
    double number = 0;
    if (TryStrToFloat(text, number)) {
        value = number != 0;
        return true;
    }
    text = TrimBlanks(text);
    if (SameTextAscii(text, u"True")) {
        value = true;
        return true;
    }
    if (SameTextAscii(text, u"False")) {
        value = false;
        return true;
    }
    // The caller's value is written on success only, so it stays as it was here.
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
