#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvara {

class TJXIDWideStrings;

// A text catalogue (the format of resources/texts/catalogue.txt, UTF-8), the source from
// which the build makes the text resource file.
//
// "[language]" (decimal, 1 to 65535) starts the texts of a language; a repeated header
// continues that language. A text line is "0x" + hexadecimal identifier, "=", text; blanks
// around the text are dropped and \n, \r, \t and \\ stand for line feed, carriage return,
// tab and backslash. "[fallbacks]" starts lines "language = language, language, ...":
// the ordered languages whose texts serve the first one. Blank lines and lines starting
// with "#" are skipped.
struct TTextCatalogue
{
    struct TLanguage
    {
        std::uint16_t Language = 0;
        std::vector<std::pair<std::uint32_t, WideString>> Texts; // in file order
    };
    std::vector<TLanguage> Languages; // in order of their first header
    std::vector<std::pair<std::uint16_t, std::vector<std::uint32_t>>> Fallbacks;
};

// The whole catalogue; a malformed line, or an identifier given twice in one language (also
// across repeated headers), raises EConvertError naming its line number.
TTextCatalogue ReadTextCatalogue(std::string_view catalogue);

// Appends the texts of `language` to `table`, in file order; errors as ReadTextCatalogue.
void AddCatalogueTexts(std::string_view catalogue, std::uint16_t language, TJXIDWideStrings &table);

} // namespace kelvara
