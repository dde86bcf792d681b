#pragma once

#include "common/TextTable.h"
#include "common/UnitTexts.h"
#include "support/CatalogueTexts.h"

#include <gtest/gtest.h>

namespace kelvara::test {

// English texts of the catalogue in both tables, with the unit texts filled.
class TextTablesFixture : public ::testing::Test
{
protected:
    TextTablesFixture()
    {
        test::FillTextTablesFromCatalogue();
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
