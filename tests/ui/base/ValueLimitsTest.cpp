#include "ui/base/ValueLimits.h"

#include "UiBaseFixture.h"
#include "common/UnitTexts.h"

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
        // A minimum that the decimals round upwards shows where acceptance begins.
        {TValidateType::vtFloat, 0.126, 1, 2, u"V", u"130 mV..1 V"},
        // Percent and other units that take no prefix show the plain number.
        {TValidateType::vtFloat, 0.0005, 100, -1, u"%", u"0.0005 %..100 %"},
        {TValidateType::vtInteger, -1, 1e6, 0, u"", u"-1..1000000"},
        {TValidateType::vtInteger, 1, 64, 0, u"Sa", u"1 Sa..64 Sa"},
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

} // namespace
} // namespace kelvara
