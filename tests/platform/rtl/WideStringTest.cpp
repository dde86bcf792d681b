/*
 * Checks the conversions between UTF-8, UTF-16 and the Windows-1252 code page against literal
 * results. A table drives the decoder, single expectations cover how surrogates are joined or
 * replaced on the way back, and a round trip over the Unicode range ties both directions together.
 * Input with no counterpart in the target gives a replacement character in the result: U+FFFD for
 * Unicode, '?' for the code page.
 */
#include "platform/rtl/WideString.h"

#include <gtest/gtest.h>
#include <string>

namespace kelvara {
namespace {

struct Utf8Case
{
    std::string utf8;
    WideString wide;
};

TEST(WideStringTest, Utf8ToWideDecodesAndReplacesInvalidInput)
{
    // The case with an embedded NUL passes its length, because a plain literal converted to a
    // string would end at the NUL.
    const Utf8Case cases[] = {
        {"abc", u"abc"},
        {std::string("a\0b", 3), WideString(u"a\0b", 3)},
        {"\xC3\xA9", u"\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
        // A stray continuation byte and bytes that never start a sequence.
        {"a\x80z", u"a\uFFFDz"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},
        {"\xF5\xFF", u"\uFFFD\uFFFD"},
        // Truncated sequences: one replacement, then the next character.
        {"\xE2\x82", u"\uFFFD"},
        {"\xE2\x82"
         "A",
         u"\uFFFDA"},
        {"\xF0\x9F\x98\xE2\x82\xAC", u"\uFFFD\u20AC"},
        // Overlong forms, encoded surrogates and values beyond U+10FFFF.
        {"\xE0\x80\x80", u"\uFFFD"},
        {"\xED\xA0\x80", u"\uFFFD"},
        {"\xF4\x90\x80\x80", u"\uFFFD"},
    };
    for (const Utf8Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.utf8));
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
    }
}

TEST(WideStringTest, WideToUtf8JoinsPairsAndReplacesLoneSurrogates)
{
    EXPECT_EQ(WideToUtf8(u"\u00E9\u20AC"), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(WideToUtf8(u"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(WideToUtf8(WideString(1, char16_t(0xD83D))), replacement);
    EXPECT_EQ(WideToUtf8(WideString{char16_t(0xDE00), u'A'}), replacement + "A");
    // The unit after an unpaired high surrogate is examined on its own, so the 'A' is kept.
    EXPECT_EQ(WideToUtf8(WideString{char16_t(0xD83D), u'A'}), replacement + "A");
    // The first high surrogate is alone because another high one follows; the second still joins
    // the low one.
    EXPECT_EQ(WideToUtf8(WideString{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}),
              replacement + "\xF0\x9F\x98\x80");
}

TEST(WideStringTest, EveryScalarValueSurvivesTheUtf8RoundTrip)
{
    WideString all;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // Surrogates are not scalar values; a lone one would come back as U+FFFD and break the
        // comparison.
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            continue;
        }
        if (cp < 0x10000) {
            all.push_back(static_cast<char16_t>(cp));
        } else {
            // For U+1F600 the offset is 0xF600: its upper bits 0x3D give 0xD83D, its lower ten
            // bits 0x200 give 0xDE00.
            all.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            all.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }
    // Comparing inside EXPECT_TRUE keeps a failure from printing both strings of over two million
    // units.
    EXPECT_TRUE(Utf8ToWide(WideToUtf8(all)) == all);
}

TEST(WideStringTest, AnsiConversionUsesWindows1252)
{
    EXPECT_EQ(AnsiToWide("\x80\x9F\xE9\x81\x41"), u"\u20AC\u0178\u00E9\u0081A");
    EXPECT_EQ(WideToAnsi(u"\u20AC\u0178\u00E9\u0081A"), "\x80\x9F\xE9\x81\x41");

    std::string allBytes;
    for (int b = 0; b < 256; ++b) {
        allBytes.push_back(static_cast<char>(b));
    }
    // This holds only if no two bytes decode to the same character, including bytes such as 0x81
    // that pass through by value.
    EXPECT_EQ(WideToAnsi(AnsiToWide(allBytes)), allBytes);
}

TEST(WideStringTest, WideToAnsiWritesQuestionMarkForWhatTheCodePageLacks)
{
    // U+0080 is no character of the code page (its byte 0x80 is the euro sign); a
    // surrogate pair is one character and gives one '?'.
    EXPECT_EQ(WideToAnsi(u"\u0080"), "?");
    EXPECT_EQ(WideToAnsi(u"a\u0100\u4E2D"), "a??");
    EXPECT_EQ(WideToAnsi(u"\xD83D\xDE00!"), "?!");
    EXPECT_EQ(WideToAnsi(WideString{char16_t(0xDE00), char16_t(0xD83D)}), "??");
}

} // namespace
} // namespace kelvara
