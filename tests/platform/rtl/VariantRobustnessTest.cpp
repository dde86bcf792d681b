// Randomised robustness test of the number texts and Variant conversions, comparisons and
// arrays: fixed seeds, bounded counts. The routines may raise their own exceptions; they
// must never crash, leave the run time's exception family, or give a value that a round
// trip shows wrong.
#include "platform/rtl/BooleanText.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/Variant.h"
#include "support/RobustnessRandom.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using test::kScale;
using test::Survives;
using test::TRandom;

// Mixes four sources, because uniform random bits alone would seldom hit limits, halves or plain
// integers. The result may be NaN, infinite, subnormal or negative zero, so callers must handle
// those before doing arithmetic on it.
double AnyDouble(TRandom &random)
{
    static const std::vector<double> special = {0.0,
                                                -0.0,
                                                1.0,
                                                -1.0,
                                                0.5,
                                                2.5,
                                                -2.5,
                                                DBL_MAX,
                                                -DBL_MAX,
                                                DBL_MIN,
                                                -DBL_MIN,
                                                5e-324,
                                                -5e-324,
                                                FLT_MAX,
                                                -FLT_MAX,
                                                9.2233720368547758e18,
                                                -9.2233720368547758e18,
                                                1.8446744073709552e19,
                                                2147483647.5,
                                                -2147483648.5,
                                                std::numeric_limits<double>::infinity(),
                                                -std::numeric_limits<double>::infinity(),
                                                std::numeric_limits<double>::quiet_NaN(),
                                                922337203685477.5807,
                                                2958465.99999999,
                                                -693593.99999999,
                                                1e15,
                                                1e16,
                                                0.0001,
                                                0.00001,
                                                123456789012345.0};
    switch (random.Below(4)) {
    case 0:
        return random.Pick(special);
    case 1: {
        double d = 0;
        // Any 64-bit pattern becomes a double, which also reaches NaN payloads and subnormals. The
        // copy through memcpy avoids reading an integer object through a double pointer.
        const std::uint64_t bits = random.Bits();
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    case 2:
        // The cast to signed comes before the shift, so the sign survives while the shift varies
        // the magnitude: a shift of 56 leaves a value from -128 to 127.
        return static_cast<double>(static_cast<std::int64_t>(random.Bits()) >> random.Below(64));
    default:
        // Gives fractions of moderate size: a whole number from -500000 to 499999 times a power of
        // two from -40 to 39. For example, 3 with exponent -2 is 0.75.
        return std::ldexp(static_cast<double>(random.Bits() % 1000000) - 500000.0,
                          random.Below(80) - 40);
    }
}

std::int64_t AnyInt64(TRandom &random)
{
    // The limits of each integer width, the largest whole amounts that still fit a scale of 10000,
    // and 2^53 + 1, the first positive integer that a double cannot hold.
    static const std::vector<std::int64_t> special = {0,
                                                      1,
                                                      -1,
                                                      INT8_MIN,
                                                      INT8_MAX,
                                                      UINT8_MAX,
                                                      INT16_MIN,
                                                      INT16_MAX,
                                                      UINT16_MAX,
                                                      INT32_MIN,
                                                      INT32_MAX,
                                                      UINT32_MAX,
                                                      INT64_MIN,
                                                      INT64_MAX,
                                                      INT64_MAX / 10000,
                                                      -(INT64_MAX / 10000),
                                                      9007199254740993};
    if (random.Chance(40)) {
        // Moves the picked limit by -1, 0 or 1. The sum is done unsigned because INT64_MAX + 1
        // would overflow a signed type; here it wraps to INT64_MIN, which is just another useful
        // value.
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(random.Pick(special))
                                         + static_cast<std::uint64_t>(random.Below(3) - 1));
    }
    return static_cast<std::int64_t>(random.Bits()) >> random.Below(64);
}

// Texts close to numbers, dates and Booleans, with damage in odd places.
WideString AnyText(TRandom &random)
{
    static const std::vector<WideString> pieces = {u"0",
                                                   u"1",
                                                   u"9",
                                                   u"12345678901234567890",
                                                   u"-",
                                                   u"+",
                                                   u".",
                                                   u",",
                                                   u"e",
                                                   u"E",
                                                   u"e-",
                                                   u"e+",
                                                   u"$",
                                                   u"0x",
                                                   u"0X",
                                                   u"x",
                                                   u"F",
                                                   u"f",
                                                   u" ",
                                                   u"\t",
                                                   u"True",
                                                   u"false",
                                                   u"NAN",
                                                   u"INF",
                                                   u"-INF",
                                                   u"k",
                                                   u"(",
                                                   u")",
                                                   u"*",
                                                   u"/",
                                                   u"1999-12-31",
                                                   u" 23:59:59",
                                                   u":",
                                                   u"\0",
                                                   u"\xD800",
                                                   u"\xDC00",
                                                   u"\x01",
                                                   u"\xFFFF",
                                                   u"9999999999999999999999999",
                                                   u"e99999",
                                                   u"e-99999",
                                                   u"00000"};
    WideString text = test::RandomPieces(random, pieces, 8);
    if (random.Chance(10)) {
        // Up to 699 more digits, which is past the 309 digits of the largest double and far past
        // any 64-bit integer, so the readers meet overflow and long input.
        text.append(static_cast<std::size_t>(random.Below(700)), u'7');
    }
    return text;
}

TEST(NumberTextRobustnessTest, IntegerTextsRoundTripAndJunkNeverCrashes)
{
    TRandom random(1);
    for (int i = 0; i < 4000 * kScale; ++i) {
        const std::int64_t value = AnyInt64(random);
        ASSERT_EQ(StrToInt64(IntToStr(value)), value);
        // Keeps the low 32 bits, so one 64-bit value also drives the 32-bit round trip: 4294967295
        // becomes -1.
        const auto value32 = static_cast<std::int32_t>(value);
        ASSERT_EQ(StrToInt(IntToStr(value32)), value32);
        std::uint64_t u = 0;
        // The same bits read as unsigned cover the upper half of the range, which the signed
        // readers cannot take: -1 is written as 18446744073709551615.
        ASSERT_TRUE(TryStrToUInt64(IntToStr(static_cast<std::uint64_t>(value)), u));
        ASSERT_EQ(u, static_cast<std::uint64_t>(value));

        const WideString text = AnyText(random);
        std::int32_t i32 = 0;
        std::int64_t i64 = 0;
        double d = 0;
        bool b = false;
        // Texts with $, x or X are left out, since an integer read from hexadecimal digits has no
        // decimal text to compare with the float reader.
        if (TryStrToInt64(text, i64) && !text.empty() && text.find_first_of(u"$xX") == text.npos) {
            // A decimal text that reads must be the number written back, give or take
            // blanks, signs and leading zeros.
            ASSERT_TRUE(TryStrToFloat(text, d)) << WideToUtf8(text);
            // Both sides round to the nearest double, so equality holds even where the integer
            // does not fit one: 9007199254740993 becomes 9007199254740992 on either path.
            ASSERT_EQ(d, static_cast<double>(i64)) << WideToUtf8(text);
        }
        (void)TryStrToInt(text, i32);
        (void)TryStrToUInt64(text, u);
        (void)TryStrToBool(text, b);
        // Here only readability is checked, not the value: whatever finite number came out of the
        // junk must be written as a text that the reader accepts. The precision is checked in the
        // float test that follows.
        if (TryStrToFloat(text, d) && std::isfinite(d)) {
            double again = 0;
            ASSERT_TRUE(TryStrToFloat(FloatToStr(d), again)) << WideToUtf8(text);
        }
    }
}

TEST(NumberTextRobustnessTest, FloatTextsReadBackTheirValue)
{
    TRandom random(2);
    for (int i = 0; i < 4000 * kScale; ++i) {
        const double value = AnyDouble(random);
        // This text keeps at most fifteen digits, so the value itself need not come back. The
        // checks below therefore allow a relative error of 1e-14, while rounding to fifteen digits
        // costs at most 5e-15. For zero and the smallest subnormals the allowance underflows to 0
        // and the match must be exact.
        const WideString text = FloatToStr(value);
        double back = 0;
        ASSERT_TRUE(TryStrToFloat(text, back)) << WideToUtf8(text);
        // Infinities and NaN leave the loop here, because the difference of two infinities is NaN
        // and would fail the tolerance check. NaN differs from itself, so it needs isnan; the
        // comparison of infinities also checks the sign.
        if (!std::isfinite(value)) {
            ASSERT_TRUE(std::isnan(value) ? std::isnan(back) : back == value);
            continue;
        }
        // Fifteen digits: the nearest double to the text is within half a unit of them.
        ASSERT_LE(std::fabs(back - value), std::fabs(value) * 1e-14) << WideToUtf8(text);
        // A double that has fifteen digits or fewer comes back exactly.
        ASSERT_EQ(FloatToStr(back), text);
        // A value that already went through the fifteen-digit text must be stable: a second trip
        // may not drift any further.
        double exact = 0;
        ASSERT_TRUE(TryStrToFloat(FloatToStr(back), exact));
        ASSERT_EQ(exact, back);
        // Seventeen significant digits tell any two doubles apart, so no tolerance is needed here.
        // The comparison does not see the sign of a zero, as -0.0 equals 0.0.
        const WideString full = FloatToStrGeneral(value, 17, FormatSettings);
        ASSERT_TRUE(TryStrToFloat(full, back)) << WideToUtf8(full);
        ASSERT_EQ(back, value) << WideToUtf8(full);
    }
}

TEST(NumberTextRobustnessTest, TextEncodingsRoundTripAndReplaceOnlyWhatIsBroken)
{
    TRandom random(7);
    for (int i = 0; i < 2000 * kScale; ++i) {
        WideString wide;
        bool loneSurrogate = false;
        const int count = random.Below(12);
        for (int k = 0; k < count; ++k) {
            // Mostly units at the edges where the UTF-8 length changes (0x7F to 0x80, 0x7FF to
            // 0x800) and at both ends of the two surrogate ranges. Purely random units would
            // seldom form a valid pair.
            static const std::vector<char16_t> units = {0x0000,
                                                        0x0041,
                                                        0x007F,
                                                        0x0080,
                                                        0x07FF,
                                                        0x0800,
                                                        0xD7FF,
                                                        0xD800,
                                                        0xDBFF,
                                                        0xDC00,
                                                        0xDFFF,
                                                        0xE000,
                                                        0xFFFD,
                                                        0xFFFF,
                                                        0x00E9};
            wide += random.Chance(30) ? static_cast<char16_t>(random.Bits()) : random.Pick(units);
        }
        // Finds out independently of the converters whether the text is well formed. In D800 D800
        // DC00 the first unit is alone and the other two form a pair; in DC00 D800 both are alone,
        // since the order is wrong.
        for (std::size_t k = 0; k < wide.size(); ++k) {
            const char16_t c = wide[k];
            if (c >= 0xD800 && c <= 0xDBFF && k + 1 < wide.size() && wide[k + 1] >= 0xDC00
                && wide[k + 1] <= 0xDFFF) {
                // Steps over the low half of the pair, which would otherwise be taken for a lone
                // surrogate on the next turn.
                ++k;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                loneSurrogate = true;
            }
        }
        const std::string utf8 = WideToUtf8(wide);
        const WideString back = Utf8ToWide(utf8);
        if (!loneSurrogate) {
            ASSERT_EQ(back, wide);
        } else {
            // Broken text cannot come back unchanged, but its length must: each lone surrogate is
            // replaced by one unit, and valid pairs still take two.
            ASSERT_EQ(back.size(), wide.size());
        }
        std::string bytes;
        for (int k = random.Below(16); k > 0; --k) {
            bytes += static_cast<char>(random.Bits());
        }
        // Arbitrary bytes, mostly not valid UTF-8. A decoded unit needs at least one byte, as even
        // a four-byte sequence gives only two units, so the result cannot be longer than the
        // input.
        const WideString decoded = Utf8ToWide(bytes);
        ASSERT_LE(decoded.size(), bytes.size());
        // What the decoder returns must itself be well formed, or this second trip would change
        // it.
        ASSERT_EQ(Utf8ToWide(WideToUtf8(decoded)), decoded);
        // Every byte value needs an ANSI character that maps back to it; a byte decoded to a
        // shared replacement would fail here.
        ASSERT_EQ(WideToAnsi(AnsiToWide(bytes)), bytes);
        ASSERT_EQ(WideToAnsi(wide).size() <= wide.size(), true);
    }
}

std::vector<TVarType> AllTypeCodes()
{
    std::vector<TVarType> codes;
    // Codes 0 to 22, each alone and with the array flag, give 46 targets whether or not a type
    // exists for them. The nine codes added below bring the total to 55.
    for (TVarType t = 0; t <= 0x16; ++t) {
        codes.push_back(t);
        codes.push_back(static_cast<TVarType>(VT_ARRAY | t));
    }
    for (TVarType t : {0x0024, 0x0048, 0x0100, 0x010F, 0x0FFF, 0x1000, 0x4003, 0x6003, 0xFFFF}) {
        codes.push_back(t);
    }
    return codes;
}

// Picks the variant type first and then a value for it. The casts to narrower integers keep the
// low bits on purpose: 300 becomes 44 as an unsigned byte, so small types still see their whole
// range.
Variant AnyScalar(TRandom &random)
{
    switch (random.Below(17)) {
    case 0:
        return Variant();
    case 1:
        return Variant::Null();
    case 2:
        return Variant(random.Chance(50));
    case 3:
        return Variant(static_cast<std::int8_t>(AnyInt64(random)));
    case 4:
        return Variant(static_cast<std::uint8_t>(AnyInt64(random)));
    case 5:
        return Variant(static_cast<std::int16_t>(AnyInt64(random)));
    case 6:
        return Variant(static_cast<std::uint16_t>(AnyInt64(random)));
    case 7:
        return Variant(static_cast<std::int32_t>(AnyInt64(random)));
    case 8:
        return Variant(static_cast<std::uint32_t>(AnyInt64(random)));
    case 9:
        return Variant(AnyInt64(random));
    case 10:
        return Variant(static_cast<std::uint64_t>(AnyInt64(random)));
    case 11:
        return Variant(static_cast<float>(AnyDouble(random)));
    case 12:
        return Variant(AnyDouble(random));
    case 13:
        return Variant::FromCurrency(AnyInt64(random));
    case 14:
        // Half of the dates are scaled by 2^-1000, which puts most of them extremely close to
        // zero. The others take any double, including NaN, infinities and days far outside the
        // calendar.
        return Variant::FromDate(random.Chance(50) ? AnyDouble(random)
                                                   : std::ldexp(AnyDouble(random), -1000));
    case 15:
        // An interface variant without an object, so conversions meet a null pointer.
        return Variant(TComPtr<IInterface>());
    default:
        return Variant(AnyText(random));
    }
}

// Returns a scalar in most cases and otherwise a one-dimensional array of up to two elements,
// whose lower bound may be any 32-bit number.
Variant AnyVariant(TRandom &random)
{
    if (!random.Chance(15)) {
        return AnyScalar(random);
    }
    static const std::vector<TVarType> elementTypes = {
        VT_VARIANT, VT_I4, VT_R8, VT_BSTR, VT_BOOL, VT_UI1, VT_I8, VT_CY};
    const TVarType elementType = random.Pick(elementTypes);
    const std::int32_t low = static_cast<std::int32_t>(AnyInt64(random));
    const std::int32_t count = random.Below(3);
    // Worked out in 64 bits, since low + count - 1 can leave the 32-bit range. A count of 0 gives
    // an empty array, with the high bound one below the low: low 5 gives high 4.
    const std::int64_t high = std::int64_t{low} + count - 1;
    // Such bounds cannot be passed on, so a scalar is returned instead.
    if (high > INT32_MAX || high < INT32_MIN) {
        return AnyScalar(random);
    }
    Variant array = VarArrayCreate({low, static_cast<std::int32_t>(high)}, elementType);
    // The counter is 64 bits wide because high may be INT32_MAX, where a 32-bit counter would
    // overflow on its last step. A scalar that does not convert to the element type may raise; the
    // array is used all the same.
    for (std::int64_t i = low; i <= high; ++i) {
        (void)Survives(
            [&] { VarArrayPut(array, AnyScalar(random), {static_cast<std::int32_t>(i)}); });
    }
    return array;
}

TEST(VariantRobustnessTest, EveryConversionOfRandomValuesRaisesOrAnswersTheTargetType)
{
    TRandom random(3);
    const std::vector<TVarType> codes = AllTypeCodes();
    for (int i = 0; i < 250 * kScale; ++i) {
        const Variant value = AnyVariant(random);
        for (TVarType code : codes) {
            // A new result for each code, so a conversion that raises leaves nothing behind for
            // the next check.
            Variant result;
            if (Survives([&] { result = VarAsType(value, code); })) {
                // A conversion that returns must give exactly the requested code, also for the odd
                // ones; a neighbouring type is not accepted. The source type is printed in
                // hexadecimal for the failure message.
                ASSERT_EQ(result.Type(), code) << std::hex << value.Type();
                (void)Survives([&] { (void)VarToStr(result); });
            }
        }
        (void)Survives([&] { (void)value.AsBoolean(); });
        (void)Survives([&] { (void)value.AsInteger(); });
        (void)Survives([&] { (void)value.AsInt64(); });
        (void)Survives([&] { (void)value.AsUInt64(); });
        (void)Survives([&] { (void)value.AsDouble(); });
        (void)Survives([&] { (void)value.AsCurrency(); });
        (void)Survives([&] { (void)value.AsDate(); });
        (void)Survives([&] { (void)value.AsString(); });
        (void)Survives([&] { (void)value.AsInterface(); });
    }
}

TEST(VariantRobustnessTest, NumbersComeBackFromTheirText)
{
    TRandom random(4);
    for (int i = 0; i < 5000 * kScale; ++i) {
        const Variant value = AnyScalar(random);
        const TVarType type = value.Type();
        // Other scalars, such as free text or an empty variant, have no number to bring back, so
        // those rounds are skipped.
        if (!VarIsNumeric(value) && type != VT_DATE) {
            continue;
        }
        Variant text;
        if (!Survives([&] { text = VarAsType(value, VT_BSTR); })) {
            // Only a date may refuse to become text, since the generator makes dates from any
            // double. For a number of any other type an exception here is an error.
            ASSERT_EQ(type, VT_DATE);
            continue;
        }
        Variant back;
        // The outcome is kept rather than asserted at once, so that each branch can report it
        // together with the text and type.
        const bool read = Survives([&] { back = VarAsType(text, type); });
        const std::string context = WideToUtf8(text.AsString()) + " type " + std::to_string(type);
        if (type == VT_R4 || type == VT_R8) {
            const double d = value.AsDouble();
            ASSERT_TRUE(read) << context;
            // Compared as texts, because NaN is not equal to itself and the tolerance below has no
            // meaning for infinities.
            if (!std::isfinite(d)) {
                ASSERT_EQ(FloatToStr(back.AsDouble()), FloatToStr(d)) << context;
            } else {
                // A float is known to about 1.2e-7 of its value, so 1e-6 allows a few steps of
                // error; a double gets the same 1e-14 as in the float text test.
                ASSERT_LE(std::fabs(back.AsDouble() - d),
                          std::fabs(d) * (type == VT_R4 ? 1e-6 : 1e-14))
                    << context;
            }
        } else if (type == VT_DATE) {
            ASSERT_TRUE(read) << context;
            // Seconds are the finest unit of the text: the day reads back, and the value
            // read writes a text that reads back to it.
            ASSERT_EQ(back.AsString().substr(0, 10), text.AsString().substr(0, 10)) << context;
            // Fractions of a second are lost on the first trip only, so from here on the
            // comparison can be exact.
            ASSERT_TRUE(VarAsType(VarAsType(back, VT_BSTR), VT_DATE) == back) << context;
        } else {
            ASSERT_TRUE(read) << context;
            // Integers and currency have no rounding to excuse, so the value must be equal. The
            // text is compared as well, because two variants can be equal and still be written
            // differently.
            ASSERT_TRUE(back == value) << context;
            ASSERT_EQ(back.AsString(), text.AsString()) << context;
        }
    }
}

TEST(VariantRobustnessTest, ComparisonsOfRandomPairsAreConsistent)
{
    TRandom random(5);
    for (int i = 0; i < 4000 * kScale; ++i) {
        const Variant a = AnyVariant(random);
        // A fifth of the pairs are copies, since two independent random values would rarely be
        // equal and the equality branch would hardly be tested.
        const Variant b = random.Chance(20) ? a : AnyVariant(random);
        bool eq = false;
        bool lt = false;
        bool gt = false;
        bool le = false;
        bool ge = false;
        // All five operators run in one call, so a pair that any of them refuses is dropped as a
        // whole and no half-filled set of answers is checked.
        if (!Survives([&] {
                eq = a == b;
                lt = a < b;
                gt = a > b;
                le = a <= b;
                ge = a >= b;
            })) {
            continue;
        }
        // None of the three may hold, as with NaN, but two at once would be a contradiction. In
        // the unordered case the next two checks then require <= and >= to be false too.
        ASSERT_LE(int(eq) + int(lt) + int(gt), 1);
        ASSERT_EQ(le, lt || eq);
        ASSERT_EQ(ge, gt || eq);
        bool reverse = false;
        // The pair was comparable in one order, so swapping the operands may not raise, and b > a
        // must answer the same as a < b.
        ASSERT_TRUE(Survives([&] { reverse = b > a; }));
        ASSERT_EQ(reverse, lt);
    }
}

TEST(VariantRobustnessTest, ArraysAtExtremeBoundsAndOddSizes)
{
    TRandom random(6);
    // Bounds at both ends of the 32-bit range, where a size or offset computed in 32 bits would
    // overflow, along with ordinary ones around zero.
    static const std::vector<std::int32_t> lows = {
        INT32_MIN, INT32_MIN + 1, -3, -1, 0, 1, INT32_MAX - 2, INT32_MAX - 1, INT32_MAX};
    static const std::vector<TVarType> elementTypes = {VT_VARIANT,
                                                       VT_I2,
                                                       VT_I4,
                                                       VT_R4,
                                                       VT_R8,
                                                       VT_CY,
                                                       VT_DATE,
                                                       VT_BSTR,
                                                       VT_BOOL,
                                                       VT_UNKNOWN,
                                                       VT_I1,
                                                       VT_UI8,
                                                       VT_DISPATCH};
    for (int i = 0; i < 800 * kScale; ++i) {
        const int dims = 1 + random.Below(3);
        std::vector<std::int32_t> bounds;
        for (int d = 0; d < dims; ++d) {
            const std::int32_t low = random.Pick(lows);
            // The high bound lies from two below to two above the low one, so it covers inverted,
            // empty and filled dimensions. It is clamped before use: INT32_MAX + 2 becomes
            // INT32_MAX, which leaves one element.
            const std::int64_t high = std::int64_t{low} + random.Below(5) - 2;
            bounds.push_back(low);
            bounds.push_back(
                static_cast<std::int32_t>(std::clamp<std::int64_t>(high, INT32_MIN, INT32_MAX)));
        }
        const TVarType elementType = random.Pick(elementTypes);
        Variant array;
        // Creation may refuse the bounds or the element type; the rest of the round needs an array
        // and is skipped.
        if (!Survives([&] { array = VarArrayCreate(bounds, elementType); })) {
            continue;
        }
        ASSERT_EQ(VarArrayDimCount(array), dims);
        for (int d = 1; d <= dims; ++d) {
            // Subtracted in 64 bits, as the bounds can be far apart. A difference of -1 is an
            // empty dimension; anything lower means that inverted bounds were accepted.
            ASSERT_GE(std::int64_t{VarArrayHighBound(array, d)} - VarArrayLowBound(array, d), -1);
        }
        for (int k = 0; k < 10; ++k) {
            std::vector<std::int32_t> index;
            // About one index in ten gets a random count from 0 to 3, so it may have too few or
            // too many positions for the array.
            const int indexCount = random.Chance(90) ? dims : random.Below(4);
            for (int d = 0; d < indexCount; ++d) {
                // Dimensions are numbered from 1, hence d + 1. Surplus positions have no dimension
                // to ask for a bound and start from 0.
                const std::int32_t low = d < dims ? VarArrayLowBound(array, d + 1) : 0;
                index.push_back(static_cast<std::int32_t>(std::clamp<std::int64_t>(
                    std::int64_t{low} + random.Below(6) - 2, INT32_MIN, INT32_MAX)));
            }
            const Variant value = AnyScalar(random);
            if (Survives([&] { VarArrayPut(array, value, index); })) {
                Variant got;
                // An index that was accepted for writing must be accepted for reading too.
                ASSERT_TRUE(Survives([&] { got = VarArrayGet(array, index); }));
                // Only variant elements keep the value as it was given; other element types may
                // convert it. The 32-bit integer is chosen because it compares exactly, unlike a
                // NaN.
                if (elementType == VT_VARIANT && value.Type() == VT_I4) {
                    ASSERT_TRUE(got == value);
                }
            }
        }
        const std::int32_t lastLow = VarArrayLowBound(array, dims);
        // From three below to three above the low bound of the last dimension, the one that a
        // redim changes. This covers growing, shrinking, emptying and inverted bounds.
        const std::int32_t newHigh = static_cast<std::int32_t>(std::clamp<std::int64_t>(
            std::int64_t{lastLow} + random.Below(7) - 3, INT32_MIN, INT32_MAX));
        if (Survives([&] { VarArrayRedim(array, newHigh); })) {
            ASSERT_EQ(VarArrayHighBound(array, dims), newHigh);
        }
        // Runs after the redim, so the conversions also see arrays whose size has changed. The
        // results are dropped; what counts is that nothing but the run time's own exceptions comes
        // out.
        for (TVarType code : {TVarType(VT_ARRAY | VT_VARIANT),
                              TVarType(VT_ARRAY | VT_BSTR),
                              TVarType(VT_ARRAY | VT_I4),
                              TVarType(VT_ARRAY | VT_R8)}) {
            (void)Survives([&] { (void)VarAsType(array, code); });
        }
    }
}

} // namespace
} // namespace kelvara
