#pragma once

#include <cstdint>
#include <string_view>

namespace kelvara {

class TJXIDWideStrings;

// Appends the texts of `language` from a text catalogue (the format of
// resources/texts/catalogue.txt, UTF-8) to `table`, in file order. A malformed line raises
// EConvertError naming its line number.
void AddCatalogueTexts(std::string_view catalogue, std::uint16_t language, TJXIDWideStrings &table);

} // namespace kelvara
