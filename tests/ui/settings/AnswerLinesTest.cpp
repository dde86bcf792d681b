/*
 * Decodes stored answer lines, made of comma-separated text numbers, an equals sign and an answer
 * number, into the question, answer and line count of a row. The expected texts are looked up in
 * UITexts, the shared table that the fixture fills before each test and empties afterwards. A
 * second test covers how the lines and their keys are taken from an ini file.
 */
#include "ui/settings/AnswerLines.h"

#include "platform/rtl/TMemIniFile.h"
#include "support/CatalogueTexts.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

class AnswerLinesTest : public ::testing::Test
{
protected:
    AnswerLinesTest()
    {
        UITexts = TJXIDWideStrings();
        test::AddEnglishCatalogueTexts(UITexts);
    }
    ~AnswerLinesTest() override { UITexts = TJXIDWideStrings(); }
};

TEST_F(AnswerLinesTest, LinesDecodeIntoQuestionAnswerAndLineCount)
{
    // Stands in the question's place when a key holds something other than text numbers, or when
    // the value is no number.
    const WideString unshowable = UITexts.GetItem(0x100182);
    // 1048604 and 1048605 are the texts 0x10001C and 0x10001D.
    const WideString ok = UITexts.GetItem(0x10001C);
    // Each number in the key gives one text, joined by a line break, so two numbers make a
    // LineCount of 2.
    const WideString two = ok + u"\r\n" + UITexts.GetItem(0x10001D);
    struct TCase
    {
        const char16_t *Line;
        WideString Question;
        WideString Answer;
        std::int32_t Lines;
    };
    // An unreadable value spoils the question too: 1048930 is a good key, yet "=yes" gives the
    // unshowable text and an empty answer. The line is split at its first equals sign, so
    // "1048930=6=7" has the value "6=7", which is no number. Hexadecimal such as "$6" is refused,
    // and an empty key still keeps its answer.
    const TCase cases[] = {
        {u"1048604,1048605=6", two, UITexts.GetItem(0x100282), 2},
        {u"1048930,1049328=6",
         UITexts.GetItem(1048930) + u"\r\n" + UITexts.GetItem(1049328),
         UITexts.GetItem(0x100282),
         2},
        {u"1048604=7", ok, UITexts.GetItem(0x100283), 1},
        {u"1048604=14", ok, UITexts.GetItem(0x100287), 1},
        // An answer number outside the table is an unknown answer.
        {u"1048604=99", ok, UITexts.GetItem(0x100036), 1},
        // A key written by hand keeps its answer; a value that is no number has none.
        {u"1048930,abc=1", unshowable, ok, 1},
        {u"1048930=yes", unshowable, u"", 1},
        {u"1048930=$6", unshowable, u"", 1},
        {u"1048930", unshowable, u"", 1},
        {u"1048930=6=7", unshowable, u"", 1},
        {u"=6", unshowable, UITexts.GetItem(0x100282), 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Line));
        const TAnswerRow row = DecodeAnswerLine(c.Line);
        EXPECT_EQ(row.Question, c.Question);
        EXPECT_EQ(row.Answer, c.Answer);
        EXPECT_EQ(row.LineCount, c.Lines);
    }
}

TEST_F(AnswerLinesTest, SectionLinesAndTheirKeys)
{
    TMemIniFile ini;
    ini.SetText(u"[Other]\nx=1\n[Answers]\n1048930,1049328=6\n1049000=7\n");
    // Lines come back whole and in file order, from [Answers] alone; x=1 of the other section must
    // not appear.
    const std::vector<WideString> lines = ReadAnswerLines(ini);
    EXPECT_EQ(lines, (std::vector<WideString>{u"1048930,1049328=6", u"1049000=7"}));
    EXPECT_EQ(AnswerLineKey(lines[0]), u"1048930,1049328");
    // Without an equals sign the whole line is the key.
    EXPECT_EQ(AnswerLineKey(u"no separator"), u"no separator");
}

} // namespace
} // namespace kelvara
