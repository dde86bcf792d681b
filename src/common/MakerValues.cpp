/*
 * Turns the build's address constants into wide strings once and hands out the same read-only
 * record to each caller.
 */
#include "common/MakerValues.h"

#include <string_view>

namespace kelvara {

namespace {

// Splits at "|" and keeps empty lines in between: "a||b" gives "a", "" and "b". A trailing bar
// adds no line, and an empty text gives none.
std::vector<WideString> SplitLines(std::string_view text)
{
    std::vector<WideString> lines;
    while (!text.empty()) {
        const std::size_t bar = text.find('|');
        lines.push_back(Utf8ToWide(text.substr(0, bar)));
        if (bar == std::string_view::npos) {
            break;
        }
        text.remove_prefix(bar + 1);
    }
    return lines;
}

TMakerValues BuildValues()
{
    TMakerValues values;
    values.WebAddress = Utf8ToWide(KELVARA_MAKER_WEB);
    values.EmailAddress = Utf8ToWide(KELVARA_MAKER_EMAIL);
    values.PostalLines = SplitLines(KELVARA_MAKER_POSTAL);
    values.LogoURL = Utf8ToWide(KELVARA_MAKER_LOGO_URL);
    values.PrivacyURL = Utf8ToWide(KELVARA_MAKER_PRIVACY_URL);
    values.UpdateServer = Utf8ToWide(KELVARA_MAKER_UPDATE_SERVER);
    return values;
}

} // namespace

const TMakerValues &MakerValues()
{
    // Built on the first call, with thread-safe initialisation; the reference stays valid until
    // the program's static objects are destroyed.
    static const TMakerValues values = BuildValues();
    return values;
}

} // namespace kelvara
