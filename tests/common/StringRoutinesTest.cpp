/*
 * Checks the shared text and array helpers by calling them with short literals and comparing the
 * results. The one piece of global state these tests change is the switch for Unicode scripts, so
 * the test that turns it off runs in a fixture that turns it on again. Many cases sit at a border:
 * empty text, a separator that is missing or doubled, a length limit shorter than the ellipsis, or
 * a start position past the end.
 */
#include "common/StringRoutines.h"

#include "common/ArrayRoutines.h"

#include <gtest/gtest.h>
#include <set>

namespace kelvara {
namespace {

using Fields = std::vector<WideString>;

TEST(StringRoutines, JoinAndAppend)
{
    const Fields one{u"a"};
    const Fields three{u"a", u"", u"c"};
    EXPECT_EQ(JoinStrings(one, u", "), u"a");
    // An empty field keeps its place, so three fields give two separators in a row here.
    EXPECT_EQ(JoinStrings(three, u", "), u"a, , c");
    EXPECT_EQ(JoinStrings({}, u", "), u"");
    EXPECT_EQ(JoinTwoWide(u"", u"b", u"-"), u"b");
    EXPECT_EQ(JoinTwoWide(u"a", u"", u"-"), u"a");
    EXPECT_EQ(JoinTwoWide(u"a", u"b", u"-"), u"a-b");
    EXPECT_EQ(JoinWithBar(u"a", u""), u"a");
    // Unlike JoinTwoWide, an empty left part still gets its bar; only an empty right part leaves
    // it out.
    EXPECT_EQ(JoinWithBar(u"", u"b"), u"|b");
    WideString s;
    AppendWithSeparator(s, u"x", u";");
    // The first append met an empty string and added no separator, so the result does not begin
    // with one.
    AppendWithSeparator(s, u"y", u";");
    EXPECT_EQ(s, u"x;y");
}

TEST(StringRoutines, ReplaceHashByNumberReplacesEveryHash)
{
    EXPECT_EQ(ReplaceHashByNumber(u"##", 7), u"77");
    EXPECT_EQ(ReplaceHashByNumber(u"Ch# Level", 1), u"Ch1 Level");
    EXPECT_EQ(ReplaceHashByNumber(u"#a#", -12), u"-12a-12");
    EXPECT_EQ(ReplaceHashByNumber(u"no hash", 3), u"no hash");
}

TEST(StringRoutines, SplitStringKeepsEmptyFields)
{
    EXPECT_EQ(SplitString(u"a,,b", u','), (Fields{u"a", u"", u"b"}));
    EXPECT_EQ(SplitString(u",", u','), (Fields{u"", u""}));
    // Empty text gives no field at all, whereas a lone separator gives two empty ones.
    EXPECT_EQ(SplitString(u"", u','), Fields{});
    EXPECT_EQ(SplitString(u"abc", u','), Fields{u"abc"});
    EXPECT_EQ(CountChar(u',', u"a,,b,"), 3);
}

TEST(StringRoutines, SplitQuoted)
{
    struct Case
    {
        std::u16string_view Text;
        char16_t Separator;
        Fields Expected;
    };
    // A quoted part may hold the separator and loses its quotes. Runs of separators give no empty
    // fields, unlike in SplitString. An unterminated quote yields nothing, and text directly
    // before an opening quote is dropped: pre"q"post gives q and post.
    const Case cases[] = {
        {u"  x \"a b\" y \t", u' ', {u"x", u"a b", u"y"}},
        {u"x   y", u' ', {u"x", u"y"}},
        {u"x \"unterminated y", u' ', {u"x"}},
        {u"pre\"q\"post", u',', {u"q", u"post"}},
        {u"a,b,,c,", u',', {u"a", u"b", u"c"}},
        {u"\"C:\\Program Files\\k.exe\" -d \"my file.jxs\"",
         u' ',
         {u"C:\\Program Files\\k.exe", u"-d", u"my file.jxs"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Text));
        // The entry put in beforehand must survive, since SplitQuoted appends to the list and does
        // not clear it.
        Fields list{u"kept"};
        SplitQuoted(c.Text, list, c.Separator);
        Fields expected{u"kept"};
        expected.insert(expected.end(), c.Expected.begin(), c.Expected.end());
        EXPECT_EQ(list, expected);
    }
}

TEST(StringRoutines, SplitAtFirst)
{
    WideString left;
    WideString right;
    EXPECT_TRUE(SplitAtFirst(u"key=value=2", left, right, u"="));
    EXPECT_EQ(left, u"key");
    EXPECT_EQ(right, u"value=2");
    // The right part still holds "value=2" from the call above, so this also shows that it is
    // overwritten with empty text.
    EXPECT_TRUE(SplitAtFirst(u"key=", left, right, u"="));
    EXPECT_EQ(right, u"");
    EXPECT_FALSE(SplitAtFirst(u"plain", left, right, u"=="));
    EXPECT_EQ(left, u"plain");
    EXPECT_EQ(right, u"");
    AnsiString l8;
    AnsiString r8;
    EXPECT_TRUE(SplitAtFirstAnsi("a::b", l8, r8, "::"));
    EXPECT_EQ(l8, "a");
    EXPECT_EQ(r8, "b");
}

TEST(StringRoutines, QuoteAndTruncate)
{
    EXPECT_EQ(QuoteIfContains(u"a b", u' '), u"\"a b\"");
    EXPECT_EQ(QuoteIfContains(u"ab", u' '), u"ab");
    // The limit includes the dots: 5 leaves two letters and three dots, 2 leaves room for two dots
    // only, and 10 equals the length, so nothing is cut.
    EXPECT_EQ(TruncateWithEllipsis(u"abcdefghij", 5), u"ab...");
    EXPECT_EQ(TruncateWithEllipsis(u"abcdefghij", 2), u"..");
    EXPECT_EQ(TruncateWithEllipsis(u"abcdefghij", 0), u"");
    EXPECT_EQ(TruncateWithEllipsis(u"abcdefghij", 10), u"abcdefghij");
}

TEST(StringRoutines, WideStringReplace)
{
    EXPECT_EQ(WideStringReplace(u"aXbXc", u"X", u"--", 0), u"a--bXc");
    EXPECT_EQ(WideStringReplace(u"aXbXc", u"X", u"--", rfReplaceAll), u"a--b--c");
    EXPECT_EQ(WideStringReplace(u"aXbxc", u"x", u"_", rfReplaceAll), u"aXb_c");
    EXPECT_EQ(WideStringReplace(u"aXbxc", u"x", u"_", rfReplaceAll | rfIgnoreCase), u"a_b_c");
    // Ignoring case also has to work outside ASCII. The replacement goes in as given, so the
    // capital letter becomes a small u.
    EXPECT_EQ(WideStringReplace(u"Übel übel", u"ü", u"u", rfReplaceAll | rfIgnoreCase),
              u"ubel ubel");
    // Matches do not overlap: the first two letters become b, the search goes on behind them, and
    // one a remains.
    EXPECT_EQ(WideStringReplace(u"aaa", u"aa", u"b", rfReplaceAll), u"ba");
    EXPECT_EQ(WideStringReplace(u"abc", u"", u"x", rfReplaceAll), u"abc");
}

TEST(StringRoutines, RandomAnsiStringUsesTheAlphabet)
{
    const std::string alphabet = "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_";
    EXPECT_EQ(RandomAnsiString(0), "");
    std::set<char> seen;
    for (int i = 0; i < 200; ++i) {
        const AnsiString key = RandomAnsiString(8);
        ASSERT_EQ(key.size(), 8u);
        for (char c : key) {
            ASSERT_NE(alphabet.find(c), std::string::npos) << c;
            seen.insert(c);
        }
    }
    // 1600 draws from 63 characters: missing one has a probability far below 1e-9.
    EXPECT_EQ(seen.size(), alphabet.size());
    EXPECT_NE(RandomAnsiString(32), RandomAnsiString(32));
}

class ScriptsTest : public ::testing::Test
{
protected:
    // The switch is global, so it is restored here, where it also happens after a failed check.
    ~ScriptsTest() override { UseUnicodeScripts = true; }
};

TEST_F(ScriptsTest, SuperAndSubscripts)
{
    EXPECT_EQ(ToSuperscript(u"-1"), u"\u207B\u00B9");
    EXPECT_EQ(ToSuperscript(u"(x+2)"), u"\u207Dx\u207A\u00B2\u207E");
    EXPECT_EQ(ToSubscript(u"U0"), u"U\u2080");
    EXPECT_EQ(ToSubscript(u"max\u0259"), u"\u2098\u2090\u2093\u2094");
    EXPECT_EQ(FromSuperscript(u"m\u207B\u00B3\u2074\u2070\u207C"), u"m-340=");
    const WideString plain = u"()+-=0123456789";
    EXPECT_EQ(FromSuperscript(ToSuperscript(plain)), plain);
    for (char16_t c : ToSuperscript(plain)) {
        EXPECT_TRUE(IsSuperscriptChar(c)) << static_cast<int>(c);
    }
    EXPECT_FALSE(IsSuperscriptChar(u'2'));
    // 0x2072 lies in a gap between the superscript characters, so a plain range test would accept
    // it by mistake.
    EXPECT_FALSE(IsSuperscriptChar(0x2072));

    UseUnicodeScripts = false;
    EXPECT_EQ(ToSuperscript(u"-1"), u"^-1");
    // With the switch off, 2 and 3 still have their Latin-1 superscripts, while the minus sign
    // above falls back to a caret and plain text.
    EXPECT_EQ(ToSuperscript(u"23"), u"\u00B2\u00B3");
    EXPECT_EQ(ToSubscript(u"U0"), u"U0");
}

TEST(StringRoutines, FindClosingParenthesis)
{
    // Positions count from 1: the outer pair spans 1 to 7 and the inner one 3 to 5.
    EXPECT_EQ(FindClosingParenthesis("(a(b)c)d", 1), 7);
    EXPECT_EQ(FindClosingParenthesis("(a(b)c)d", 3), 5);
    EXPECT_EQ(FindClosingParenthesis("(a(b", 1), -1);
    EXPECT_EQ(FindClosingParenthesis("(", 1), -1);
    EXPECT_EQ(FindClosingParenthesis("()", 5), -1);
}

TEST(StringRoutines, SmallHelpers)
{
    const Fields items{u"one", u"two"};
    EXPECT_EQ(LetteredList(items), u"A. one\r\nB. two");
    EXPECT_EQ(LetteredList({}), u"");
    EXPECT_EQ(LowerCaseAsciiChar(u'Q'), u'q');
    EXPECT_EQ(LowerCaseAsciiChar(0x0141), u'a');
    EXPECT_EQ(ChannelPrefixedName(u"Volt", 3), u"Ch3_Volt");
}

TEST(ArrayRoutines, LookupIsCaseSensitive)
{
    const Fields values{u"ABC", u"abc", u"abc"};
    // With duplicates the first match counts, here index 1 of 1 and 2.
    EXPECT_EQ(StringArrayIndexOf(u"abc", values), 1);
    EXPECT_EQ(StringArrayIndexOf(u"Abc", values), -1);
    EXPECT_TRUE(StringInArray(u"ABC", values));
    EXPECT_FALSE(StringInArray(u"", values));
    const std::uint32_t raw[] = {1, 2, 3};
    EXPECT_EQ(ToCardinalDynArray(raw), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(ToStringDynArray(values), values);
}

} // namespace
} // namespace kelvara
