/*
 * Turns short texts into booleans and checks the stored value and the error message. Words are
 * read in either case with blanks around them, and numbers such as -1 and 0.5 count as true.
 */
#include "platform/rtl/BooleanText.h"

#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(BooleanText, NumbersAndWords)
{
    const std::pair<std::u16string_view, bool> cases[] = {{u"True", true},
                                                          {u" false ", false},
                                                          {u"TRUE", true},
                                                          {u"0", false},
                                                          {u"-1", true},
                                                          {u"0.5", true}};
    for (const auto &[text, expected] : cases) {
        // Starting from the opposite of the expected result exposes a call that returns true
        // without storing anything.
        bool value = !expected;
        EXPECT_TRUE(TryStrToBool(text, value)) << WideToUtf8(text);
        EXPECT_EQ(value, expected) << WideToUtf8(text);
    }
    bool value = true;
    EXPECT_FALSE(TryStrToBool(u"yes", value));
    EXPECT_FALSE(TryStrToBool(u"", value));
    // Neither refused text may touch the variable, so it still holds its starting value.
    EXPECT_TRUE(value);
    try {
        StrToBool(u"maybe");
        ADD_FAILURE() << "no error";
    } catch (const EConvertError &error) {
        EXPECT_STREQ(error.what(), "'maybe' is not a valid boolean value");
    }
}

} // namespace
} // namespace kelvara
