#pragma once

#include "common/TextCatalogue.h"
#include "common/TextTable.h"

#include <fstream>
#include <iterator>
#include <string>

namespace kelvara::test {

// The path of resources/texts/catalogue.txt in the source tree.
const char *CatalogueFilePath();

// The text catalogue of the source tree (resources/texts/catalogue.txt), read when asked;
// the programs' texts come from the resource file built from it, tests take them from here.
inline const std::string &CatalogueText()
{
    static const std::string text = [] {
        std::ifstream in(CatalogueFilePath(), std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }();
    return text;
}

// Appends the catalogue's English texts to `table`.
inline void AddEnglishCatalogueTexts(TJXIDWideStrings &table)
{
    AddCatalogueTexts(CatalogueText(), 1033, table);
}

// Fills both text tables with the catalogue's English texts, as the start-up load does for
// English.
inline void FillTextTablesFromCatalogue()
{
    EnglishTexts = TJXIDWideStrings();
    AddEnglishCatalogueTexts(EnglishTexts);
    UITexts = EnglishTexts;
}

} // namespace kelvara::test
