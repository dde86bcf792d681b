/*
 * Checks how the special functions of an instrument, or of a plain special object, become a flat
 * list of tree rows. Each test fills a fake with offered functions and the settings kinds for
 * them, then compares the picture count and the whole row list for a given current function. Row
 * texts come from the global UITexts, so the fixture has to fill it before a tree is built.
 */
#include "instruments/SpecialFunctionTree.h"

#include "support/CatalogueTexts.h"
#include "support/SpecialFunctionFakes.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using test::TFakeSpecialHW;
using test::TFakeSpecialInstrument;
using TNodes = std::vector<TSpecialFunctionNode>;

class SpecialFunctionTreeTest : public ::testing::Test
{
protected:
    SpecialFunctionTreeTest()
    {
        UITexts = TJXIDWideStrings();
        test::AddEnglishCatalogueTexts(UITexts);
    }
    // UITexts outlives the test, so it is emptied again to keep these texts from reaching later
    // tests.
    ~SpecialFunctionTreeTest() override { UITexts = TJXIDWideStrings(); }
};

TEST_F(SpecialFunctionTreeTest, AnInstrumentListsItsOwnAndItsChannelsSettingsPerFunction)
{
    TComPtr<TFakeSpecialInstrument> instrument(CreateObject<TFakeSpecialInstrument>());
    instrument->Settings->Offered = {5, 7};
    instrument->Settings->Kinds = {{5, {1, 2, 9}}};
    instrument->AddChannel(/*special=*/true, {{5, {2}}, {7, {1}}});
    instrument->AddChannel(/*special=*/false);
    instrument->AddChannel(/*special=*/true, {{7, {}}});
    instrument->AddChannel(/*special=*/true, {{7, {3}}});

    ISpecialHW &special = *instrument;
    // Channel 2 counts although it is not special: pictures are indexed by channel position, so
    // channel 4 needs spfChannel0 + 3.
    EXPECT_EQ(SpecialFunctionPictureCount(special), 3 + 4);
    // Rows stand in display order, and the leading depth alone ties a row to its parent. Only
    // function rows carry a number other than 0. Kinds 1 and 2 show a name, 9 and 3 just their
    // number.
    const TNodes expected = {
        {0, u"Standard function (2 )", 2, spfFunction, false},
        {0, u"F5 (5 )", 5, spfFunction, true},
        {1, u"Instrument", 0, spfInstrument, false},
        {2, u"Segment count", 0, spfSetting, false},
        {2, u"Segment size", 0, spfSetting, false},
        {2, u"9", 0, spfSetting, false},
        {1, u"Ch1", 0, spfChannel0, false},
        {2, u"Segment size", 0, spfSetting, false},
        // Function 7 has no setting of the instrument itself; channel 2 offers nothing, and
        // channel 3 has no setting for it: only channels 1 and 4 show.
        {0, u"F7 (7 )", 7, spfFunction, false},
        {1, u"Ch1", 0, spfChannel0, false},
        {2, u"Segment count", 0, spfSetting, false},
        {1, u"Ch4", 0, spfChannel0 + 3, false},
        {2, u"3", 0, spfSetting, false},
    };
    EXPECT_EQ(BuildSpecialFunctionTree(special, 5), expected);
}

TEST_F(SpecialFunctionTreeTest, ASpecialObjectThatIsNoInstrumentListsSettingsUnderTheFunction)
{
    TComPtr<TFakeSpecialHW> special(CreateObject<TFakeSpecialHW>());
    special->Settings->Offered = {3};
    special->Settings->Kinds = {{3, {2}}};
    // With no instrument or channel rows, only the function and setting pictures remain, and
    // settings move up to depth 1.
    EXPECT_EQ(SpecialFunctionPictureCount(*special), 2);
    const TNodes expected = {
        {0, u"Standard function (2 )", 2, spfFunction, true},
        {0, u"F3 (3 )", 3, spfFunction, false},
        {1, u"Segment size", 0, spfSetting, false},
    };
    // Function 2 heads the list and can be selected even though Offered holds only 3.
    EXPECT_EQ(BuildSpecialFunctionTree(*special, 2), expected);

    // A current function that is neither offered nor 2 selects nothing.
    for (const TSpecialFunctionNode &node : BuildSpecialFunctionTree(*special, 9)) {
        EXPECT_FALSE(node.Selected);
    }
}

} // namespace
} // namespace kelvara
