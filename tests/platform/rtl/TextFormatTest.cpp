/*
 * Runs WideFormat over tables of pattern, arguments and expected text, and compares the outcome
 * exactly. One table holds patterns that must produce text, the other holds calls that must raise
 * EConvertError with a given message. Both loop over the same row type and put the pattern into
 * the test trace, so a failure names its row. A separate check passes its own separators instead
 * of relying on the default ones.
 */
#include "platform/rtl/TextFormat.h"

#include "platform/rtl/Exception.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace kelvara {
namespace {

struct TCase
{
    // The pattern doubles as the trace label of its row.
    const char16_t *Pattern;
    std::vector<Variant> Args;
    // Either the formatted text or the exception message, depending on the table that holds the
    // row.
    const char16_t *Expected;
};

TEST(TextFormat, SpecifiersWriteTheirArguments)
{
    // An index moves the argument position and later specifiers go on from there: "%1:s %0:s %s"
    // takes arguments 1, 0 and then 1 again. A star takes its width or precision from the list
    // before the value, and a width of -3 pads on the right to three columns. Precision counts
    // digits without the sign for %d (-5 gives -005) and significant digits for %e (-0.000123
    // gives -1.23E-004).
    const TCase cases[] = {
        {u"It has %d lines.", {Variant(42)}, u"It has 42 lines."},
        {u"%d|%5d|%-5d|%.3d|%.3d",
         {Variant(-7), Variant(12), Variant(12), Variant(5), Variant(-5)},
         u"-7|   12|12   |005|-005"},
        {u"%d %d",
         {Variant(std::int64_t{-9000000000}), Variant(~std::uint64_t{0})},
         u"-9000000000 18446744073709551615"},
        {u"%u %u", {Variant(-1), Variant(std::int64_t{-1})}, u"4294967295 18446744073709551615"},
        {u"%x %X %.4x %x",
         {Variant(255), Variant(48879), Variant(std::uint8_t{10}), Variant(-1)},
         u"FF BEEF 000A FFFFFFFF"},
        {u"%5.2f|%f|%.0f|%f",
         {Variant(3.14159), Variant(2), Variant(2.75), Variant(-0.0)},
         u" 3.14|2.00|3|0.00"},
        {u"%e|%.3e|%.1e",
         {Variant(1234.5), Variant(-0.000123), Variant(0.0)},
         u"1.23450000000000E+003|-1.23E-004|0E+000"},
        {u"%g|%g|%.3g", {Variant(0.1), Variant(1e20), Variant(2.0 / 3)}, u"0.1|1E20|0.667"},
        {u"%n|%.0n|%n",
         {Variant(1234567.891), Variant(-999.6), Variant(12.0)},
         u"1,234,567.89|-1,000|12.00"},
        {u"%m", {Variant::FromCurrency(12345678)}, u"1,234.57"},
        {u"%f %g %e",
         {Variant(std::nan("")),
          Variant(std::numeric_limits<double>::infinity()),
          Variant(-std::numeric_limits<double>::infinity())},
         u"NAN INF -INF"},
        {u"[%s] [%6s] [%-6s] [%.2s]",
         {Variant(u"abc"), Variant(u"abc"), Variant(u"abc"), Variant(u"abc")},
         u"[abc] [   abc] [abc   ] [ab]"},
        {u"%1:s %0:s %s", {Variant(u"a"), Variant(u"b")}, u"b a b"},
        {u"%*d|%-*d|%*d|%.*f",
         {Variant(4),
          Variant(7),
          Variant(3),
          Variant(7),
          Variant(-3),
          Variant(7),
          Variant(1),
          Variant(2.26)},
         u"   7|7  |7  |2.3"},
        {u"100%% of %s%%", {Variant(u"it")}, u"100% of it%"},
        {u"no arguments", {}, u"no arguments"},
        {u"%s", {Variant(u"%d stays")}, u"%d stays"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Pattern));
        EXPECT_EQ(WideFormat(c.Pattern, c.Args), c.Expected);
    }
}

TEST(TextFormat, NumbersUseTheGivenSeparators)
{
    // The decimal separator comes first, then the thousands separator; only %n groups its digits.
    const TFormatSettings german{u',', u'.'};
    const Variant args[] = {Variant(1234.5), Variant(1234.5), Variant(0.5), Variant(1234.5)};
    EXPECT_EQ(WideFormat(u"%n %.1f %g %.2e", args, german), u"1.234,50 1234,5 0,5 1,2E+003");
}

TEST(TextFormat, MissingAndWrongArgumentsRaise)
{
    // Indexes start at 0, so %2:s is past the end of two arguments. In "%*d" with one argument the
    // star uses it up and leaves no value. Arguments are not converted to fit: the text "12" is
    // refused by %d.
    const TCase cases[] = {
        {u"%d and %d", {Variant(1)}, u"No argument for format '%d and %d'"},
        {u"%2:s", {Variant(u"a"), Variant(u"b")}, u"No argument for format '%2:s'"},
        {u"%*d", {Variant(5)}, u"No argument for format '%*d'"},
        {u"%d", {Variant(u"12")}, u"Format '%d' invalid or incompatible with argument"},
        {u"%d", {Variant(1.5)}, u"Format '%d' invalid or incompatible with argument"},
        {u"%x", {Variant(true)}, u"Format '%x' invalid or incompatible with argument"},
        {u"%f", {Variant(u"1.5")}, u"Format '%f' invalid or incompatible with argument"},
        {u"%s", {Variant(3)}, u"Format '%s' invalid or incompatible with argument"},
        {u"%s", {Unassigned}, u"Format '%s' invalid or incompatible with argument"},
        {u"%*d", {Variant(1.0), Variant(2)}, u"Format '%*d' invalid or incompatible with argument"},
        {u"50%", {}, u"Format '50%' invalid or incompatible with argument"},
        {u"%q", {Variant(1)}, u"Format '%q' invalid or incompatible with argument"},
        {u"%5.", {Variant(1)}, u"Format '%5.' invalid or incompatible with argument"},
        {u"%99999d", {Variant(1)}, u"Format '%99999d' invalid or incompatible with argument"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Pattern));
        try {
            (void)WideFormat(c.Pattern, c.Args);
            // This failure is not fatal, so the remaining rows still run.
            ADD_FAILURE() << "no error";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), c.Expected);
        }
    }
}

} // namespace
} // namespace kelvara
