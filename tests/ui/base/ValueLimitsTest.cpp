#include "ui/base/ValueLimits.h"

#include "UiBaseFixture.h"
#include "common/StringConversionRoutines.h"
#include "common/UnitTexts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace kelvara {
namespace {

using test::TUiBaseTest;

// The generator's frequency: from 17 / 2^24 Hz to 40 MHz, three decimals shown.
constexpr double LowestFrequency = 1.0132789611816406e-6;

class ValueLimitsTest : public TUiBaseTest
{
protected:
    ValueLimitsTest()
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
    }
    ~ValueLimitsTest() override
    {
        DoneUnitTexts();
        EnglishTexts = TJXIDWideStrings();
    }
};

TEST_F(ValueLimitsTest, SaysWhetherATextIsNoNumberOrOutOfRange)
{
    using enum TValueVerdict;
    const TValueRules frequency =
        FirstEditRules(TValidateType::vtFloat, LowestFrequency, 40e6, 3, u"Hz");
    const TValueRules count = FirstEditRules(TValidateType::vtInteger, 1, 10, 0, u"");
    const TValueRules unlimited = FirstEditRules(TValidateType::vtFloat, 0, 0, 3, u"V");
    const TValueRules samples = SecondEditRules(TValidateType::vtInteger, 0.5, 9.5, u"Sa");
    const TValueRules anything = FirstEditRules(TValidateType::vtNone, 1, 10, 0, u"");
    const WideString number = UITexts.GetItem(0x1000F1);
    const WideString wholeNumber = UITexts.GetItem(0x1000F0);
    struct TCase
    {
        const TValueRules &Rules;
        std::u16string_view Text;
        TValueVerdict Verdict;
        WideString Message;
    };
    const TCase cases[] = {
        {frequency, u"abc", vvNotANumber, number + u" [1.013 \u00B5Hz..40 MHz]"},
        {frequency, u"-5", vvOutOfRange, u"-5 Hz is out of range. [1.013 \u00B5Hz..40 MHz]"},
        {frequency, u"1e12", vvOutOfRange, u"1 THz is out of range. [1.013 \u00B5Hz..40 MHz]"},
        {frequency,
         u"40.001M",
         vvOutOfRange,
         u"40.001 MHz is out of range. [1.013 \u00B5Hz..40 MHz]"},
        {frequency, u"1k5", vvAccepted, u""},
        {frequency, u"40M", vvAccepted, u""},
        // The minimum rounded to the three decimals shown is accepted.
        {frequency, u"0.0004", vvAccepted, u""},
        {count, u"0", vvOutOfRange, u"0 is out of range. [1..10]"},
        {count, u"1k", vvOutOfRange, u"1000 is out of range. [1..10]"},
        {count, u"2.5", vvNotANumber, wholeNumber + u" [1..10]"},
        {count, u"", vvNotANumber, wholeNumber + u" [1..10]"},
        {count, u"99999999999999999999", vvOutOfRange, u"1E20 is out of range. [1..10]"},
        {count, u"5", vvAccepted, u""},
        {unlimited, u"x", vvNotANumber, number},
        {unlimited, u"-1G", vvAccepted, u""},
        // The second edit reads 32-bit integers and shows its limits inwards.
        {samples, u"3000000000", vvOutOfRange, u"3000000000 Sa is out of range. [1 Sa..9 Sa]"},
        {samples, u"0", vvOutOfRange, u"0 Sa is out of range. [1 Sa..9 Sa]"},
        {anything, u"abc", vvAccepted, u""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Text));
        EXPECT_EQ(JudgeValueText(c.Text, c.Rules), c.Verdict);
        EXPECT_EQ(CheckValueText(c.Text, c.Rules), c.Message);
    }
}

TEST_F(ValueLimitsTest, LimitsAreShownInTheUnitAsTheyCanBeTyped)
{
    using enum TValueVerdict;
    struct TCase
    {
        TValidateType Type;
        double Min;
        double Max;
        std::int32_t Decimals;
        std::u16string_view Unit;
        std::u16string_view Limits;
    };
    const TCase cases[] = {
        {TValidateType::vtFloat, LowestFrequency, 40e6, 3, u"Hz", u"1.013 \u00B5Hz..40 MHz"},
        // Without rounding of the minimum, 1.013 µHz would be refused: the next step is shown.
        {TValidateType::vtFloat, LowestFrequency, 40e6, -1, u"Hz", u"1.014 \u00B5Hz..40 MHz"},
        {TValidateType::vtFloat, -8, 8, 3, u"V", u"-8 V..8 V"},
        {TValidateType::vtFloat, 0.125, 1, 2, u"", u"0.125..1"},
        {TValidateType::vtFloat, LowestFrequency, 1e9, -1, u"", u"1.01328E-6..1E9"},
        {TValidateType::vtFloat, 1e-9, 1e7, -1, u"s", u"1 ns..10 Ms"},
        // Beyond the prefix letters the number is written out.
        {TValidateType::vtFloat, 5e-324, 1e7, -1, u"\u03A9", u"4.94066E-324 \u03A9..10 M\u03A9"},
        {TValidateType::vtFloat, 0, 1e21, -1, u"Hz", u"0 Hz..1E21 Hz"},
        // A unit with a prefix of its own takes no second one.
        {TValidateType::vtFloat, 0, 2000, -1, u"mV", u"0 mV..2000 mV"},
        // The upper limit is never rounded up beyond itself.
        {TValidateType::vtFloat, 0, 39.99996e6, -1, u"Hz", u"0 Hz..39.999 MHz"},
        // A minimum that the decimals round upwards stays the lower limit.
        {TValidateType::vtFloat, 0.126, 1, 2, u"V", u"126 mV..1 V"},
        // Percent and other units that take no prefix show the plain number.
        {TValidateType::vtFloat, 0.0005, 100, -1, u"%", u"0.0005 %..100 %"},
        {TValidateType::vtInteger, -1, 1e6, 0, u"", u"-1..1000000"},
        {TValidateType::vtInteger, 1, 64, 0, u"Sa", u"1 Sa..64 Sa"},
        // A range narrower than a step of the last digit shown would show its limits crossed,
        // each moved inwards past the other: it is shown with more digits.
        {TValidateType::vtFloat, 11516.625, 11516.875, 3, u"m", u"11.5167 km..11.5168 km"},
        {TValidateType::vtFloat, 12.3451, 12.3459, 2, u"s", u"12.3451 s..12.3459 s"},
        {TValidateType::vtFloat, 1.0001, 1.0004, -1, u"V", u"1.0001 V..1.0004 V"},
        {TValidateType::vtFloat, 1.0001, 1.0004, -1, u"", u"1.0001..1.0004"},
        {TValidateType::vtFloat, -2.00004, -2.00001, -1, u"", u"-2.00004..-2.00001"},
        // One step wide: the usual digits keep them in order.
        {TValidateType::vtFloat, 11516, 11517, 3, u"m", u"11.516 km..11.517 km"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Limits));
        const TValueRules rules =
            FirstEditRules(c.Type, c.Min, c.Max, c.Decimals, WideString(c.Unit));
        const WideString limits = ValueLimitsText(rules);
        EXPECT_EQ(limits, c.Limits);
        // Each limit as shown, with its unit taken off, is accepted.
        const std::size_t dots = limits.find(u"..");
        for (WideString shown : {limits.substr(0, dots), limits.substr(dots + 2)}) {
            if (!c.Unit.empty()) {
                shown.resize(shown.size() - c.Unit.size());
            }
            EXPECT_EQ(JudgeValueText(shown, rules), vvAccepted) << WideToUtf8(shown);
        }
    }
}

// The limits a refusal shows, typed back as they stand and without the blank before the
// unit: accepted for every kind of field.
TEST_F(ValueLimitsTest, EveryLimitShownIsAcceptedWhenTypedBack)
{
    const std::u16string_view units[] = {
        u"", u"Hz", u"V", u"Sa", u"%", u"s", u"\u03A9", u"mV", u"dBm", u"V/s", u"m"};
    const std::pair<double, double> ranges[] = {
        {LowestFrequency, 40e6},
        {0, 12},
        {1, 33554432},
        {0, 100},
        {-0.005, -0.001},
        {-8.25, -0.126},
        {0.5, 9.5},
        {-2.5, 33554432.7},
        {0.126, 1},
        {1e-13, 1e-12},
        {5e-324, 1e7},
        {0, 1e18},
        {2.5e18, 7.7e20},
        {-1e300, 1e300},
        {-9.3e18, 9.3e18},
        {-std::numeric_limits<double>::max(), std::numeric_limits<double>::max()},
        {999999.5, 1000000.4},
        {0.0004, 0.0005},
        {-39.99996e6, 39.99996e6},
        // Narrower than a step of the last digit shown.
        {11516.625, 11516.875},
        {12.3451, 12.3459},
        {1.0001, 1.0004},
        {-2.00004, -2.00001},
        {0.1, std::nextafter(0.1, 1.0)},
        {1.0000000000000002, 1.0000000000000009},
        // The trigger condition time: from 2^-40 s on.
        {std::ldexp(1.0, -40), std::ldexp(1.0, 24)},
    };
    const TValidateType types[] = {TValidateType::vtFloat, TValidateType::vtInteger};
    const std::int32_t decimals[] = {-1, 0, 2, 3};
    for (const auto &[min, max] : ranges) {
        for (const std::u16string_view unit : units) {
            for (const TValidateType type : types) {
                std::vector<TValueRules> fields;
                for (const std::int32_t decimalCount : decimals) {
                    fields.push_back(
                        FirstEditRules(type, min, max, decimalCount, WideString(unit)));
                }
                fields.push_back(SecondEditRules(type, min, max, WideString(unit)));
                for (const TValueRules &rules : fields) {
                    const double lowest = rules.SecondEdit ? -2147483648.0 : -9.2e18;
                    const double highest = rules.SecondEdit ? 2147483647.0 : 9.2e18;
                    if (type == TValidateType::vtInteger
                        && std::max(std::ceil(min), lowest) > std::min(std::floor(max), highest)) {
                        continue; // no whole number of the type within the limits
                    }
                    const WideString limits = ValueLimitsText(rules);
                    SCOPED_TRACE(WideToUtf8(limits));
                    const std::size_t dots = limits.find(u"..");
                    ASSERT_NE(dots, WideString::npos);
                    double low = 0;
                    double high = 0;
                    ASSERT_TRUE(TryStrToFloatEx(WithoutUnit(limits.substr(0, dots), unit), low));
                    ASSERT_TRUE(TryStrToFloatEx(WithoutUnit(limits.substr(dots + 2), unit), high));
                    EXPECT_LE(low, high) << "the limits cross";
                    for (const WideString &shown :
                         {limits.substr(0, dots), limits.substr(dots + 2)}) {
                        std::vector<WideString> typed{shown};
                        if (!unit.empty()) {
                            ASSERT_TRUE(shown.ends_with(unit)) << WideToUtf8(shown);
                            WideString number = shown.substr(0, shown.size() - unit.size());
                            while (!number.empty() && number.back() == u' ') {
                                number.pop_back();
                            }
                            typed.push_back(number + WideString(unit));
                        }
                        for (const WideString &text : typed) {
                            EXPECT_EQ(JudgeValueText(text, rules), TValueVerdict::vvAccepted)
                                << WideToUtf8(text);
                        }
                    }
                    // A dialog opened at either limit takes its own text back as the limit.
                    if (type == TValidateType::vtFloat) {
                        for (const double value : {min, max}) {
                            const WideString text = ValueEditText(value, WideString(unit));
                            double read = 0;
                            ASSERT_TRUE(TryStrToFloatEx(WithoutUnit(text, unit), read))
                                << WideToUtf8(text);
                            EXPECT_EQ(read, value) << WideToUtf8(text);
                            EXPECT_EQ(JudgeValueText(text, rules), TValueVerdict::vvAccepted)
                                << WideToUtf8(text);
                        }
                    }
                }
            }
        }
    }
}

TEST_F(ValueLimitsTest, ValuesAreTypedWithTheFieldsUnit)
{
    using enum TValueVerdict;
    const TValueRules frequency =
        FirstEditRules(TValidateType::vtFloat, LowestFrequency, 40e6, 3, u"Hz");
    const TValueRules volts = FirstEditRules(TValidateType::vtFloat, 0, 12, 3, u"V");
    const TValueRules samples = FirstEditRules(TValidateType::vtInteger, 1, 33554432, 0, u"Sa");
    const TValueRules percent = FirstEditRules(TValidateType::vtFloat, 0, 100, 2, u"%");
    const TValueRules huge = FirstEditRules(TValidateType::vtFloat, 0, 2e18, -1, u"Hz");
    const TValueRules fractional = FirstEditRules(TValidateType::vtInteger, 0.5, 9.5, 0, u"");
    const TValueRules negative = FirstEditRules(TValidateType::vtFloat, -0.005, -0.001, 2, u"V");
    struct TCase
    {
        const TValueRules &Rules;
        std::u16string_view Limits;
        std::vector<std::u16string_view> Accepted;
        std::vector<std::u16string_view> Refused;
    };
    const TCase cases[] = {
        {frequency,
         u"1.013 \u00B5Hz..40 MHz",
         {u"1.013 \u00B5Hz", u"40 MHz", u"40MHz", u"40 M", u"1.5 kHz ", u"2uHz", u"1k5 Hz"},
         {u"40.001 MHz", u"Hz", u"40 Hz Hz", u"40 kV"}},
        {volts, u"0 V..12 V", {u"0 V", u"12 V", u"12V", u"500 mV", u"12"}, {u"12.1 V", u"V"}},
        {samples, u"1 Sa..33554432 Sa", {u"1 Sa", u"33554432 Sa", u"32k Sa"}, {u"0 Sa", u"1.5 Sa"}},
        {percent, u"0 %..100 %", {u"0 %", u"100 %", u"100%", u"50"}, {u"101 %"}},
        // Beyond peta the number is written out: "E" would read as an exponent.
        {huge, u"0 Hz..2E18 Hz", {u"2E18 Hz", u"1E18Hz", u"1.5P Hz"}, {u"2.1E18 Hz"}},
        // An integer field shows the whole numbers within fractional limits.
        {fractional, u"1..9", {u"1", u"9"}, {u"0", u"10"}},
        // The lower bound rounded to the decimals would lie above the upper one.
        {negative, u"-5 mV..-1 mV", {u"-5 mV", u"-1 mV", u"-3mV", u"-0.004"}, {u"0 V", u"-6 mV"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Limits));
        EXPECT_EQ(ValueLimitsText(c.Rules), c.Limits);
        for (const std::u16string_view text : c.Accepted) {
            EXPECT_EQ(JudgeValueText(text, c.Rules), vvAccepted) << WideToUtf8(text);
        }
        for (const std::u16string_view text : c.Refused) {
            EXPECT_NE(JudgeValueText(text, c.Rules), vvAccepted) << WideToUtf8(text);
        }
    }
}

// A value dialog starts with the value as menus show it, and OK on that text keeps the value.
TEST_F(ValueLimitsTest, AFieldStartsWithTheValueAsMenusShowIt)
{
    struct TCase
    {
        double Value;
        WideString Unit;
        WideString Text;
    };
    const TCase cases[] = {
        {2e-6, u"s", u"2 \u00B5s"},
        {5e-5, u"s", u"50 \u00B5s"},
        {0.01, u"s", u"10 ms"},
        {2, u"s", u"2 s"},
        {0, u"s", u"0 s"},
        {1e-5 / 3, u"s", u"3.3333333333333337E-6 s"},
        {std::ldexp(1.0, -40), u"s", u"9.094947017729282E-13 s"},
        {LowestFrequency, u"Hz", u"1.0132789611816406E-6 Hz"},
        {-0.1, u"V", u"-100 mV"},
        {2e-6, u"s/div", u"2 \u00B5s/div"},
        {1e-15, u"s", u"1E-15 s"},
        {12.5, u"%", u"12.5 %"},
        {std::nan(""), u"s", u""},
    };
    const TValueRules time = FirstEditRules(TValidateType::vtFloat, 0, 1e7, -1, u"s");
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Text));
        const WideString text = ValueEditText(c.Value, c.Unit);
        EXPECT_EQ(text, c.Text);
        if (!std::isnan(c.Value) && c.Unit == u"s") {
            EXPECT_EQ(JudgeValueText(text, time), TValueVerdict::vvAccepted);
        }
        if (!std::isnan(c.Value)) {
            EXPECT_EQ(StrToFloatEx(WithoutUnit(text, c.Unit)), c.Value);
        }
    }
}

// A setting's dialog starts with its value as menus show it, rounded or not, as long as
// that text is accepted typed back; otherwise with all the digits of the value.
TEST_F(ValueLimitsTest, ASettingStartsAsMenusShowItWhereThatTextIsAccepted)
{
    struct TCase
    {
        double Value;
        double Min;
        double Max;
        WideString Unit;
        WideString Text;
    };
    const TCase cases[] = {
        {2.00000004042522e-5, 1e-8, 1e8, u"s", u"20 \u00B5s"},
        {2.00000004042522e-6, 1e-9, 1e7, u"s/div", u"2 \u00B5s/div"},
        {0.002, 1e-8, 1e8, u"s", u"2 ms"},
        {1.0000004e-8, 1.0000004e-8, 1e8, u"s", u"1.0000004E-8 s"},
        {1e8 - 0.25, 1e-8, 1e8 - 0.25, u"s", u"99999999.75 s"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Text));
        const TValueRules rules = FirstEditRules(TValidateType::vtFloat, c.Min, c.Max, -1, c.Unit);
        const WideString text = SettingEditText(c.Value, rules);
        EXPECT_EQ(text, c.Text);
        EXPECT_EQ(JudgeValueText(text, rules), TValueVerdict::vvAccepted);
    }
}

} // namespace
} // namespace kelvara
