// Randomised robustness test of the text parsers: number expressions, versions, number
// lists, the string routines, the text catalogue, the new texts and the component state.
// Fixed seeds and bounded counts. The parsers may raise the run time's exceptions; they
// must never crash, raise anything else, or give a value that can be checked wrong.
#include "common/ComponentRoutines.h"
#include "common/StringConversionRoutines.h"
#include "common/StringRoutines.h"
#include "common/TJXIDWideStrings.h"
#include "common/TextCatalogue.h"
#include "common/TextTable.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/PublishedMembers.h"
#include "support/RobustnessRandom.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using test::kScale;
using test::Survives;
using test::TRandom;

// Pieces of number expressions and damage in odd places.
WideString ExpressionText(TRandom &random)
{
    // The long numbers sit on both sides of the signed 32-bit and 64-bit limits, so a text can hit
    // the last value that fits and the first that does not. The lone surrogates are not valid
    // UTF-16.
    static const std::vector<WideString> pieces = {u"0",
                                                   u"1",
                                                   u"7",
                                                   u"2147483647",
                                                   u"2147483648",
                                                   u"9223372036854775807",
                                                   u"9223372036854775808",
                                                   u"+",
                                                   u"-",
                                                   u"*",
                                                   u"/",
                                                   u"(",
                                                   u")",
                                                   u".",
                                                   u",",
                                                   u"e",
                                                   u"E",
                                                   u"e-",
                                                   u"e+",
                                                   u"k",
                                                   u"M",
                                                   u"G",
                                                   u"T",
                                                   u"P",
                                                   u"m",
                                                   u"u",
                                                   u"\u00B5",
                                                   u"n",
                                                   u"p",
                                                   u"f",
                                                   u"$",
                                                   u"0x",
                                                   u"x",
                                                   u"F",
                                                   u" ",
                                                   u"\t",
                                                   u"\0",
                                                   u"\xD800",
                                                   u"\xDFFF",
                                                   u"\x01",
                                                   u"1e308",
                                                   u"1e-400",
                                                   u"e99999",
                                                   u"00000"};
    return test::RandomPieces(random, pieces, 12);
}

// The right value of a random text is not known, so the parsers are checked against one another:
// the raising and the Try form must agree on verdict and value, and a text that fits 32 bits must
// fit 64.
TEST(ExpressionRobustnessTest, RandomTextsRaiseOnlyTheirOwnErrors)
{
    TRandom random(11);
    for (int i = 0; i < 1500 * kScale; ++i) {
        const WideString text = ExpressionText(random);
        double d = 0;
        std::int32_t i32 = 0;
        const bool isFloat = Survives([&] { d = StrToFloatEx(text); });
        const bool isInt = Survives([&] { i32 = StrToIntEx(text); });
        std::int64_t i64 = 0;
        const bool isInt64 = Survives([&] { i64 = StrToInt64Ex(text); });
        double tryD = -1;
        std::int32_t tryI = -1;
        ASSERT_EQ(TryStrToFloatEx(text, tryD), isFloat);
        ASSERT_EQ(TryStrToIntEx(text, tryI), isInt);
        if (isInt) {
            ASSERT_TRUE(isInt64) << WideToUtf8(text);
            // Hexadecimal texts fill the width of their type, so only decimal ones agree.
            if (text.find_first_of(u"$xX") == text.npos) {
                // Eight F digits after "$" show the difference: as a 32-bit pattern they are -1,
                // in 64 bits 4294967295.
                ASSERT_EQ(i64, i32) << WideToUtf8(text);
            }
            ASSERT_EQ(tryI, i32);
            // An integer text needs a digit somewhere; no prefix letter alone is a number.
            ASSERT_NE(text.find_first_of(u"0123456789$"), text.npos) << WideToUtf8(text);
        }
        if (isFloat) {
            ASSERT_TRUE(std::isnan(d) ? std::isnan(tryD) : tryD == d);
        }
    }
}

// The value of a + b * c - d / e with the usual precedence, or why it has none.
enum class TOutcome { Value, Overflow, DivByZero };

// The test writes five integers into one expression, works out the answer in 128 bits, where no
// step can overflow, and demands that value or the matching exception from the 64-bit parser. For
// 7, -3, 4, -9, 2 the text is "7+-3*4--9/2": the product is 3 * 4 = 12, the quotient 9 / 2 = 4,
// and the result 7 - 12 + 4 = -1.
TEST(ExpressionRobustnessTest, IntegerArithmeticMatchesWideArithmetic)
{
    TRandom random(12);
    // 3037000499 squared is 9223372030926249001 and still fits in 64 bits; 3037000500 squared is
    // 9223372037000250000 and does not.
    const std::vector<std::int64_t> specials = {
        0, 1, -1, 2, INT32_MAX, INT32_MIN, INT64_MAX, INT64_MIN, 3037000499, 3037000500, 10};
    for (int i = 0; i < 2000 * kScale; ++i) {
        std::int64_t v[5];
        for (std::int64_t &x : v) {
            // Shifting by 0 to 63 keeps the sign and spreads the magnitudes from full width down
            // to 0 or -1. With unshifted random bits almost every product would overflow.
            x = random.Chance(50) ? random.Pick(specials)
                                  : static_cast<std::int64_t>(random.Bits()) >> random.Below(64);
        }
        // After "+" or "-" the sign run is the operator, so the operand would be 2^63,
        // which no 64-bit literal holds.
        if (v[1] == INT64_MIN) {
            v[1] = INT64_MAX;
        }
        if (v[3] == INT64_MIN) {
            v[3] = INT64_MAX;
        }
        WideString text;
        for (int k = 0; k < 5; ++k) {
            if (k > 0) {
                text += u"+*-/"[k - 1];
            }
            // A negative operand after an operator is a sign there.
            text += IntToStr(v[k]);
        }
        // A sign run after "+" or "-" is part of the operator: "a+-b*c" is a - (b * c).
        __extension__ typedef __int128 W;
        // The sign has to move to the operator before the range checks, or the verdict would
        // differ at the limits. With v[0] = -1, v[1] = -1 and v[2] = INT64_MIN the product is 1 *
        // INT64_MIN, which fits, and -1 minus it is INT64_MAX. Multiplying -1 by INT64_MIN would
        // give 2^63 and predict an overflow.
        const bool subtractProduct = v[1] < 0;
        const bool addQuotient = v[3] < 0;
        TOutcome expected = TOutcome::Value;
        const W product = (subtractProduct ? -W{v[1]} : W{v[1]}) * v[2];
        W quotient = 0;
        // A zero divisor is caught here because dividing by it in C++ is undefined. The product is
        // not range-checked on this path, so DivByZero can also stand for an expression that
        // overflows first.
        if (v[4] == 0) {
            expected = TOutcome::DivByZero;
        } else {
            quotient = (addQuotient ? -W{v[3]} : W{v[3]}) / v[4];
        }
        const auto fits = [](W x) { return x >= INT64_MIN && x <= INT64_MAX; };
        W result = 0;
        if (expected == TOutcome::Value) {
            if (!fits(product) || !fits(quotient)) {
                expected = TOutcome::Overflow;
            } else {
                const W sum = subtractProduct ? W{v[0]} - product : W{v[0]} + product;
                result = addQuotient ? sum + quotient : sum - quotient;
                // The sum is checked as well as the result because the parser has to hold it in 64
                // bits on the way. With v = {INT64_MAX, 1, 1, 1, 1} the sum is 2^63, an overflow,
                // although subtracting the quotient 1 would bring it back into range.
                if (!fits(sum) || !fits(result)) {
                    expected = TOutcome::Overflow;
                }
            }
        }
        SCOPED_TRACE(WideToUtf8(text));
        switch (expected) {
        case TOutcome::Value:
            ASSERT_EQ(StrToInt64Ex(text), static_cast<std::int64_t>(result));
            break;
        case TOutcome::Overflow:
            ASSERT_THROW(StrToInt64Ex(text), EIntOverflow);
            break;
        case TOutcome::DivByZero:
            // The division comes last; an earlier overflow wins.
            ASSERT_ANY_THROW(StrToInt64Ex(text));
            break;
        }
    }
}

TEST(ExpressionRobustnessTest, DeepNestingLongRunsAndManySigns)
{
    // Parentheses may nest 64 deep. 63, 64 and 65 straddle that limit, and 5000 shows that a text
    // far beyond it is refused with false instead of exhausting the stack.
    for (int depth : {1, 30, 63, 64, 65, 200, 5000}) {
        SCOPED_TRACE(depth);
        const WideString nested = WideString(static_cast<std::size_t>(depth), u'(') + u"12"
                                  + WideString(static_cast<std::size_t>(depth), u')');
        const WideString signed_ = WideString(static_cast<std::size_t>(depth), u'-') + u"(3)";
        double d = 0;
        std::int32_t n = 0;
        const bool floatOk = TryStrToFloatEx(nested, d);
        const bool intOk = TryStrToIntEx(nested, n);
        EXPECT_EQ(floatOk, depth <= 64);
        EXPECT_EQ(intOk, depth <= 64);
        if (floatOk) {
            EXPECT_EQ(d, 12);
            EXPECT_EQ(n, 12);
        }
        (void)TryStrToFloatEx(signed_, d);
        (void)TryStrToIntEx(signed_, n);
    }
    double d = 0;
    // 20000 is even, so the signs cancel and the value is 5, not -5. The limit on parentheses does
    // not apply to a run of signs.
    EXPECT_TRUE(TryStrToFloatEx(WideString(20000, u'-') + u"5", d));
    EXPECT_EQ(d, 5);
    EXPECT_FALSE(TryStrToFloatEx(WideString(20000, u'9'), d));
    // The 1 stands at decimal place 401, so the value is 1e-401 times 1e400, which is 0.1. It is
    // in range although neither factor fits a double.
    EXPECT_TRUE(TryStrToFloatEx(u"0." + WideString(400, u'0') + u"1e400", d));
    std::int32_t n = 0;
    EXPECT_FALSE(TryStrToIntEx(WideString(20000, u'9'), n));
    EXPECT_TRUE(TryStrToIntEx(WideString(20000, u'0') + u"7", n));
    EXPECT_EQ(n, 7);
}

TEST(VersionAndListRobustnessTest, VersionsRoundTripAndJunkGivesZero)
{
    TRandom random(13);
    for (int i = 0; i < 5000 * kScale; ++i) {
        const std::uint64_t version = random.Bits();
        ASSERT_EQ(StrToVersion(VersionToStr(version)), version);
        const WideString text = ExpressionText(random);
        const std::uint64_t read = StrToVersion(text);
        // Zero is the answer for junk and proves nothing, so it is passed over. Another value must
        // survive being written and read again. StrToVersion runs outside Survives here, so an
        // exception fails the test.
        if (read != 0) {
            ASSERT_EQ(StrToVersion(VersionToStr(read)), read);
        }
    }
}

TEST(VersionAndListRobustnessTest, ListsOfRandomFields)
{
    TRandom random(14);
    for (int i = 0; i < 600 * kScale; ++i) {
        WideString text = ExpressionText(random);
        // One to four fields are joined by ";" or ",", but the list functions are told to split at
        // ";", so a comma ends up as damage inside a field. The numeric arguments stray as well:
        // one runs from -4 to 65, another from -2 to 2. The values read are dropped.
        const int fields = random.Below(4);
        for (int k = 0; k < fields; ++k) {
            text += random.Chance(50) ? u';' : u',';
            text += ExpressionText(random);
        }
        (void)Survives([&] { (void)StrToDoubleArray(text, u';'); });
        (void)Survives([&] { (void)StrToFixedPointArray(text, u';', random.Below(70) - 4); });
        (void)Survives([&] { (void)StrToFixedPointArray2D(text, u';', 24); });
        (void)Survives([&] { (void)StrToByteArray(text, u';', random.Below(5) - 2); });
        (void)Survives([&] { (void)StrToByteArray2D(text, u';', -1); });
        (void)Survives([&] { (void)StrToBoolArray(text, u';'); });
    }
}

TEST(StringRoutinesRobustnessTest, SplittingJoiningAndReplacingRandomTexts)
{
    TRandom random(15);
    for (int i = 0; i < 2000 * kScale; ++i) {
        const WideString text = ExpressionText(random);
        const char16_t separator =
            random.Pick(std::vector<char16_t>{u',', u' ', u'"', u'\0', u'('});
        const std::vector<WideString> fields = SplitString(text, separator);
        // A text with n separators has n + 1 fields, so "1,,2" split at the comma gives three, the
        // middle one empty. The empty text is the exception: it has no field, and joining none
        // gives it back.
        ASSERT_EQ(fields.size(), text.empty() ? 0 : CountChar(separator, text) + 1u);
        ASSERT_EQ(JoinStrings(fields, WideString(1, separator)), text);
        std::vector<WideString> quoted;
        SplitQuoted(text, quoted, separator);
        // maxLen runs from -5 to 14. A negative one must act like 0 and give an empty text. The
        // ellipsis counts toward the limit: at 7, a longer text comes back exactly 7 long.
        const int maxLen = random.Below(20) - 5;
        const auto limit = static_cast<std::size_t>(std::max(maxLen, 0));
        ASSERT_EQ(TruncateWithEllipsis(text, maxLen).size(), std::min(text.size(), limit));
        const WideString pattern = ExpressionText(random);
        ASSERT_EQ(WideStringReplace(text, pattern, pattern, rfReplaceAll), text);
        (void)WideStringReplace(text, pattern, u"<>", rfReplaceAll | rfIgnoreCase);
        const std::string ascii = WideToUtf8(text);
        // The start index runs from -1 to one more than the size, so it oversteps both ends. The
        // result counts from 1, hence the subtraction before indexing, and -1 means no match.
        const int closing =
            FindClosingParenthesis(ascii, random.Below(static_cast<int>(ascii.size()) + 3) - 1);
        ASSERT_TRUE(closing == -1 || ascii[static_cast<std::size_t>(closing - 1)] == ')');
    }
}

TEST(TextTableRobustnessTest, CatalogueAndNewTextLinesFromRandomPieces)
{
    TRandom random(16);
    // The pieces include an id one above the 32-bit limit, an unknown escape and bytes that are
    // not valid UTF-8 on their own. The NUL needs std::string(1, '\0'), because the literal "\0"
    // would convert to an empty string.
    const std::vector<std::string> catalogue = {"[1033]",
                                                "[",
                                                "]",
                                                "[0]",
                                                "[65536]",
                                                "[-1]",
                                                "[$409]",
                                                "0x",
                                                "0x1",
                                                "0xFFFFFFFF",
                                                "0x100000000",
                                                "=",
                                                " = ",
                                                "text",
                                                "\\",
                                                "\\n",
                                                "\\q",
                                                "#",
                                                "\r",
                                                "\n",
                                                "\n",
                                                "\xff",
                                                "\xc3",
                                                "\xa9",
                                                "\xed\xa0\x80",
                                                std::string(1, '\0')};
    const std::vector<WideString> newTexts = {u"JXID_X",
                                              u" = ",
                                              u"$",
                                              u"$00180002",
                                              u"$FFFFFFFF",
                                              u"$",
                                              u";",
                                              u"'",
                                              u"''",
                                              u"text",
                                              u"//",
                                              u"\r",
                                              u"\n",
                                              u"\r\n",
                                              u"\0",
                                              u"\xD800"};
    for (int i = 0; i < 1000 * kScale; ++i) {
        std::string lines;
        WideString wide;
        const int count = random.Below(14);
        for (int k = 0; k < count; ++k) {
            lines += random.Pick(catalogue);
            const WideString &piece = random.Pick(newTexts);
            // Converting the literal u"\0" stops at its terminator and gives an empty piece, so an
            // empty piece is turned into a real NUL here.
            wide += piece.empty() ? WideString(1, u'\0') : piece;
        }
        TJXIDWideStrings table;
        (void)Survives([&] { AddCatalogueTexts(lines, 1033, table); });
        TJXIDWideStrings ui;
        TJXIDWideStrings english;
        // This call is outside Survives, so it may not raise on any input. A line it accepts adds
        // one entry to both tables, and as both start empty, their counts must stay equal.
        LoadNewTextsFrom(wide, ui, english);
        ASSERT_EQ(ui.Count(), english.Count());
    }
}

// A small component with a field of each kind under test: integer, float, text, variant and
// dynamic array. The property table below ties them to their published names and types.
class TStateHolder : public TPublishedObject
{
public:
    KELVARA_PUBLISHED_CLASS

    std::int32_t FLevel = 0;
    double FRatio = 0;
    WideString FName;
    Variant FAny;
    std::vector<std::int32_t> FList;
};

inline constexpr TTypeInfo TypeInfoIntegerArray =
    DynArrayTypeInfo("TIntegerArray", TypeInfoInteger);

using H = TStateHolder;
constexpr TPublishedProperty StateHolderProperties[] = {
    PublishedProperty<&H::FLevel, &H::FLevel>("Level", TypeInfoInteger),
    PublishedProperty<&H::FRatio, &H::FRatio>("Ratio", TypeInfoDouble),
    PublishedProperty<&H::FName, &H::FName>("Name", TypeInfoWideString),
    PublishedProperty<&H::FAny, &H::FAny>("Any", TypeInfoVariant),
    PublishedProperty<&H::FList, &H::FList>("List", TypeInfoIntegerArray),
};
// constinit makes the compiler refuse anything but constant initialisation, so this object is
// ready before any dynamic initialiser runs. The base record and the table it points to must live
// as long as it does.
constinit const TPublishedClass TStateHolder::Published{&TPublishedObject::Published,
                                                        StateHolderProperties};

// One good state is saved as hexadecimal text; each round damages a fresh copy and reads it into a
// new component. What a damaged state yields is not checked, but the untouched text must still
// read correctly at the end.
TEST(ComponentStateRobustnessTest, DamagedStatesReadWithoutHarm)
{
    TRandom random(17);
    TStateHolder source;
    source.FLevel = -5;
    source.FRatio = 0.25;
    source.FName = u"abc";
    // The bounds are pairs of low and high: INT32_MAX - 1 to INT32_MAX, and -1 to 0, four cells in
    // all. Code that steps past the upper bound in 32 bits would overflow.
    Variant grid = VarArrayCreate({INT32_MAX - 1, INT32_MAX, -1, 0}, VT_VARIANT);
    VarArrayPut(grid, Variant(std::int32_t{7}), {INT32_MAX, 0});
    source.FAny = grid;
    source.FList = {1, 2, 3};
    const WideString good = ComponentToHex(source);
    for (int i = 0; i < 600 * kScale; ++i) {
        WideString hex = good;
        const int changes = 1 + random.Below(4);
        for (int k = 0; k < changes; ++k) {
            // The bound given to random.Below must be positive, so the text may not run empty. At
            // most three erasures of two characters come before a pick, so a state longer than six
            // characters is enough.
            const std::size_t at =
                static_cast<std::size_t>(random.Below(static_cast<int>(hex.size())));
            switch (random.Below(3)) {
            case 0:
                hex[at] = u"0123456789ABCDEF"[random.Below(16)];
                break;
            case 1:
                // At an odd position this joins halves of two different bytes: erasing at 1 turns
                // "ABCDEF" into "ADEF". At the last character just one goes, which leaves an odd
                // number of digits.
                hex.erase(at, 2);
                break;
            default:
                hex.insert(at, random.Chance(50) ? u"FF" : u"00");
                break;
            }
        }
        TStateHolder target;
        (void)Survives([&] { HexToComponent(hex, target); });
    }
    TStateHolder copy;
    HexToComponent(good, copy);
    EXPECT_EQ(copy.FLevel, -5);
    EXPECT_EQ(copy.FList, source.FList);
    EXPECT_EQ(VarArrayGet(copy.FAny, {INT32_MAX, 0}).AsInteger(), 7);
}

} // namespace
} // namespace kelvara
