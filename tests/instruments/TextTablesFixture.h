#pragma once

#include "common/EmbeddedTexts.h"
#include "common/TextCatalogue.h"
#include "common/TextTable.h"
#include "common/UnitTexts.h"

#include <gtest/gtest.h>

namespace kelvara::test {

// English texts of the compiled catalogue in both tables, with the unit texts filled.
class TextTablesFixture : public ::testing::Test
{
protected:
    TextTablesFixture()
    {
        EnglishTexts = TJXIDWideStrings();
        AddCatalogueTexts(TextCatalogueResource(), 1033, EnglishTexts);
        UITexts = EnglishTexts;
        InitUnitTexts();
    }
    ~TextTablesFixture() override
    {
        DoneUnitTexts();
        EnglishTexts = TJXIDWideStrings();
        UITexts = TJXIDWideStrings();
    }
};

} // namespace kelvara::test
