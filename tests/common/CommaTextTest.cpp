/*
 * Checks splitting comma text into fields and joining fields back, with tables of cases that the
 * second test also runs as a round trip.
 */
#include "common/CommaText.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using TFields = std::vector<WideString>;

TEST(CommaTextTest, SplitsAtCommasAndBlanksAndTakesQuotedFieldsWhole)
{
    struct TCase
    {
        std::u16string_view Text;
        TFields Fields;
    };
    // Blanks separate like a comma but merge with one beside them, while two commas enclose an
    // empty field. A doubled quote stands for one, and an unclosed quote runs to the end.
    const TCase cases[] = {
        {u"", {}},
        {u"  ", {}},
        {u"A,B", {u"A", u"B"}},
        {u" A , B ", {u"A", u"B"}},
        {u"A B", {u"A", u"B"}},
        {u"A,,B", {u"A", u"", u"B"}},
        {u"A,", {u"A", u""}},
        {u"\"A B\",C", {u"A B", u"C"}},
        {u"\"say \"\"hi\"\"\"", {u"say \"hi\""}},
        {u"\"open", {u"open"}},
        {u"\"\"", {u""}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Text));
        EXPECT_EQ(SplitCommaText(c.Text), c.Fields);
    }
}

TEST(CommaTextTest, JoiningQuotesWhatSplittingWouldBreakAndRoundTrips)
{
    struct TCase
    {
        TFields Fields;
        std::u16string_view Text;
    };
    // A lone empty field needs quotes, because "" splits into no fields at all; between others it
    // can stay bare.
    const TCase cases[] = {
        {{}, u""},
        {{u"A", u"B"}, u"A,B"},
        {{u"A B", u"C,D"}, u"\"A B\",\"C,D\""},
        {{u"say \"hi\""}, u"\"say \"\"hi\"\"\""},
        {{u""}, u"\"\""},
        {{u"A", u"", u"B"}, u"A,,B"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Text));
        EXPECT_EQ(JoinCommaText(c.Fields), c.Text);
        EXPECT_EQ(SplitCommaText(JoinCommaText(c.Fields)), c.Fields);
    }
}

} // namespace
} // namespace kelvara
