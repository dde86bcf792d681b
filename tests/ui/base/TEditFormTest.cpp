/*
 * Checks the dialogs for entering values: how typed text is read and limited, how a number is
 * shown, and how dialogs with two values or several kinds behave. Most tests need no window. A
 * script stored in Dialogs.OnEditForm plays the user by setting the text and pressing OK, or a
 * test does so on a form directly; refusals collect in Dialogs.Messages, where the tests read
 * them. The last two tests put real Qt views on the forms and check their width, buttons and radio
 * buttons.
 */
#include "ui/base/TEditForm.h"

#include "UiBaseFixture.h"
#include "common/StringConversionRoutines.h"
#include "ui/base/DialogViews.h"
#include "ui/base/TEditFormDbl.h"
#include "ui/base/TEditFormMultiKnd.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace kelvara {
namespace {

using test::TUiBaseTest;

// Types each text in turn and presses OK until the dialog accepts one; then cancels.
auto TypeAndPressOK(std::vector<WideString> texts)
{
    // The closure owns the texts, because it is stored and runs after this function has returned.
    // A refused text leaves a message and the next one is tried, so the number of messages tells
    // how many were refused. If none is accepted, the dialog ends as cancelled.
    return [texts = std::move(texts)](TEditForm &form) {
        for (const WideString &text : texts) {
            form.EditText = text;
            if (form.OKClicked()) {
                return mrOk;
            }
        }
        return mrCancel;
    };
}

class EditFormTest : public TUiBaseTest
{
protected:
    // at() throws if there are too few messages, so a missing refusal fails the test instead of
    // reading past the end.
    WideString Refusal(std::size_t index) const { return Dialogs.Messages.at(index).Text; }
};

TEST_F(EditFormTest, IntegerDialogRefusesOutOfRangeAndUnreadableTexts)
{
    // The k stands for a thousand, so 1k is read as 1000 and refused for its size. 0 lies below
    // the minimum, and 5 ends the script.
    Dialogs.OnEditForm = TypeAndPressOK({u"0", u"1k", u"5"});
    std::int64_t value = 3;
    EXPECT_TRUE(EditIntegerValue(u"Count", 1, 10, value));
    EXPECT_EQ(value, 5);
    ASSERT_EQ(Dialogs.Messages.size(), 2u);
    EXPECT_EQ(Refusal(0), u"0 is out of range. [1..10]");
    EXPECT_EQ(Refusal(1), u"1000 is out of range. [1..10]");
    EXPECT_EQ(Dialogs.Messages[0].DlgType, TMsgDlgType::mtError);

    // Cancel leaves the value.
    Dialogs.OnEditForm = [](TEditForm &) { return mrCancel; };
    EXPECT_FALSE(EditIntegerValue(u"Count", 1, 10, value));
    EXPECT_EQ(value, 5);
}

TEST_F(EditFormTest, FloatDialogAcceptsTheRoundedMinimum)
{
    // With two decimals the minimum 0.125 is shown as 0.12, so that text has to be accepted
    // although it is slightly smaller. 0.11 and 1.01 are still refused, and the message names the
    // unrounded limit.
    Dialogs.OnEditForm = TypeAndPressOK({u"0.11", u"1.01", u"0.12"});
    double value = 0.5;
    EXPECT_TRUE(EditFloatValue(u"Level", 0.125, 1, value, 2));
    EXPECT_EQ(value, 0.12);
    ASSERT_EQ(Dialogs.Messages.size(), 2u);
    EXPECT_EQ(Refusal(0), u"0.11 is out of range. [0.125..1]");
}

// A number typed with the field's unit, as the limits of a refusal show it, is the value
// the dialog answers; in each edit of each kind of value dialog.
TEST_F(EditFormTest, DialogsAnswerTheNumberTypedWithItsUnit)
{
    // The number is the upper limit itself, 40 * 10^6, so reading it even slightly too high would
    // get it refused.
    Dialogs.OnEditForm = TypeAndPressOK({u"40 MHz"});
    double frequency = 1;
    EXPECT_TRUE(EditFloatValue(u"Frequency", 1e-6, 40e6, frequency, 3, u"Hz"));
    EXPECT_EQ(frequency, 40e6);

    Dialogs.OnEditForm = TypeAndPressOK({u"33554432 Sa"});
    std::int64_t length = 1;
    EXPECT_TRUE(EditIntegerValue(u"Record length", 1, 33554432, length, u"Sa"));
    EXPECT_EQ(length, 33554432);

    TEditFormDbl form;
    form.ValidateType = TValidateType::vtFloat;
    form.Unit = u"V";
    form.ValidateType2 = TValidateType::vtFloat;
    form.Unit2 = u"V";
    form.Min2 = -12;
    form.Max2 = 12;
    // This validator puts the larger value in the first edit. -12 V and 500mV therefore change
    // places, losing their unit but keeping the m prefix: 500m is 0.5, which is above -12.
    form.OnValidateAll = TValidateAllEvent(&Validators, &TValidators::ValidateMaxMinForm);
    form.EditText = u"-12 V";
    form.EditText2 = u"500mV";
    EXPECT_TRUE(form.OKClicked());
    EXPECT_EQ(form.EditText, u"500m");
    EXPECT_EQ(form.EditText2, u"-12");

    // Leaving a kind reads the value with the kind's unit.
    TEditFormMultiKnd multi;
    multi.ValidateType = TValidateType::vtFloat;
    multi.Kinds = {{u"Ratio", 0, 100, u"%", TValidateType::vtFloat},
                   {u"Level", -10, 10, u"V", TValidateType::vtFloat}};
    multi.SetCurrentKind(0);
    multi.AutoConvert = true;
    // Conversion keeps the relative place between the limits: 75 of 0..100 is three quarters, and
    // -10 + 0.75 * 20 = 5. The typed unit must not get in the way of reading the 75.
    multi.EditText = u"75 %";
    multi.SetCurrentKind(1);
    EXPECT_EQ(multi.EditText, u"5 V");
    EXPECT_TRUE(Dialogs.Messages.empty());
}

// The number a text names, read without the program's number reader.
double Typed(const WideString &text)
{
    const std::string utf8 = WideToUtf8(text);
    // Stays in place if nothing can be read. NaN equals no number, so the caller's comparison
    // fails as well.
    double value = std::numeric_limits<double>::quiet_NaN();
    // from_chars does not depend on the locale. It also has to reach the end of the text, so a
    // number followed by a unit or other leftovers is reported.
    const auto [end, error] = std::from_chars(utf8.data(), utf8.data() + utf8.size(), value);
    EXPECT_TRUE(error == std::errc() && end == utf8.data() + utf8.size()) << utf8;
    return value;
}

// `value` in fixed-point with `decimals` decimals, correctly rounded.
std::string FixedText(double value, int decimals)
{
    // The largest double has 309 digits before the point, so with a sign, the point and the 20
    // decimals asked for at most, the text fits.
    char buffer[400];
    // to_chars writes no terminating zero, so the string is cut at the returned end pointer.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

TEST_F(EditFormTest, FloatDialogStartsWithTheShownDecimals)
{
    struct TCase
    {
        double Value;
        std::int32_t Digits;
        std::u16string_view Text;
    };
    // The decimals are a minimum, not a limit: 0.5 is padded to 0.500, but 0.1236 keeps its fourth
    // decimal because 0.124 would read back as another number. 0.002 is not below 10^-3 and so
    // keeps the fixed form.
    const TCase cases[] = {
        {0.5, 3, u"0.500"},
        {0.1, 3, u"0.100"},
        {25, 2, u"25.00"},
        {-5, 3, u"-5.000"},
        {0, 2, u"0.00"},
        {0.002, 3, u"0.002"},
        // Below 10^-digits: the general form, with the digits that read back.
        {0.0005, 3, u"0.0005"},
        {1.2345678901234567e-4, 3, u"0.00012345678901234567"},
        // Decimals that round the value: as many more as give it back.
        {0.1236, 3, u"0.1236"},
        {15.0000000001, 3, u"15.0000000001"},
        {1.0 / 3, 3, u"0.3333333333333333"},
        {-2.5e-20, 3, u"-0.000000000000000000025"},
        {1.5, -1, u"1.5"},
        {std::nan(""), 3, u""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(EditFloatText(c.Value, c.Digits), c.Text);
    }

    // Any value: the text reads back as the value itself, and is the fixed-point text with
    // the decimals wherever that one reads back.
    std::mt19937_64 random(20261217);
    std::uniform_int_distribution<int> decimals(0, 6);
    // Together with the mantissa this gives magnitudes up to 10 * 10^12, on both sides of the
    // limits tested below.
    std::uniform_int_distribution<int> exponent(-8, 12);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    for (int i = 0; i < 3000; ++i) {
        const std::int32_t digits = decimals(random);
        double value = mantissa(random) * std::pow(10.0, exponent(random));
        // Every third value is replaced by what its own rounded text says, such as 3.14 for
        // 3.14159 with two decimals. A small negative one can round to -0.00, and adding 0.0 turns
        // that negative zero into a plain zero.
        if (i % 3 == 0) {
            // Values that the decimals name exactly, as a user types them.
            value = Typed(Utf8ToWide(FixedText(value, digits))) + 0.0;
        }
        SCOPED_TRACE(FixedText(value, 20) + " with " + std::to_string(digits) + " decimals");
        const WideString text = EditFloatText(value, digits);
        // Exact equality is meant here: the text must give back the same double, not a close one.
        EXPECT_EQ(Typed(text), value) << WideToUtf8(text);
        const std::string fixed = FixedText(value, digits);
        // Positive values below 10^-digits take the general form: 0.0005 with 3 decimals fails
        // both conditions. Zero and negative values pass through the second one.
        const bool shownFixed = value >= std::pow(10.0, -digits) || value < 1e-18;
        // Up to the 15 significant digits that the fixed-point text keeps.
        const bool fifteenDigits = std::fabs(value) < std::pow(10.0, 15 - digits);
        // With 3 decimals the bound is 10^12, which leaves twelve digits before the point and
        // three after. The fixed text is demanded only where it loses nothing, so 0.1236 with 3
        // decimals, fixed as 0.124, is left to the check above.
        if (shownFixed && fifteenDigits && Typed(Utf8ToWide(fixed)) == value) {
            EXPECT_EQ(WideToUtf8(text), fixed);
        }
    }
}

TEST_F(EditFormTest, HandlerDecidesOnlyForAcceptedIntegers)
{
    int calls = 0;
    // Plays the caller's own check: a returned message refuses the text and is shown to the user,
    // an empty one accepts it. The counter belongs to the test, so the calls can be counted from
    // outside.
    struct THandler
    {
        int *Calls;
        WideString Validate(const WideString &text)
        {
            ++*Calls;
            return text == u"7" ? WideString(u"Seven is taken") : WideString();
        }
    } handler{&calls};
    TEditForm form;
    form.ValidateType = TValidateType::vtInteger;
    form.OnValidate = TValidateEvent(&handler, &THandler::Validate);
    // Not an integer, so the form refuses it by itself and the handler is not asked. Only 7 and 8
    // reach it, which makes the two calls counted at the end.
    form.EditText = u"x";
    EXPECT_FALSE(form.OKClicked());
    EXPECT_EQ(calls, 0);
    form.EditText = u"7";
    EXPECT_FALSE(form.OKClicked());
    EXPECT_EQ(Dialogs.Messages.back().Text, u"Seven is taken");
    form.EditText = u"8";
    EXPECT_TRUE(form.OKClicked());
    EXPECT_EQ(calls, 2);

    // A string dialog takes any text the handler accepts.
    WideString name = u"old";
    Dialogs.OnEditForm = TypeAndPressOK({u"7", u"new"});
    EXPECT_TRUE(EditStringValue(u"Name", name, TValidateEvent(&handler, &THandler::Validate)));
    EXPECT_EQ(name, u"new");
}

TEST_F(EditFormTest, TwoValueDialogChecksFirstEditFirst)
{
    TEditFormDbl form;
    form.ValidateType = TValidateType::vtInteger;
    form.ValidateType2 = TValidateType::vtInteger;
    // Fractional limits on an integer edit are rounded towards each other, to 1 and 9, because 0
    // and 10 would lie outside them.
    form.Min2 = 0.5;
    form.Max2 = 9.5;
    // Both texts are unreadable, but the check stops at the first edit, so only one message
    // appears.
    form.EditText = u"x";
    form.EditText2 = u"y";
    EXPECT_FALSE(form.OKClicked());
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Refusal(0), UITexts.GetItem(0x1000F0)); // no limits on the first edit
    form.EditText = u"1";
    EXPECT_FALSE(form.OKClicked());
    EXPECT_EQ(Refusal(1), UITexts.GetItem(0x1000F0) + u" [1..9]"); // inwards
    form.EditText2 = u"9";
    EXPECT_TRUE(form.OKClicked());

    // The label indexes are 0 and 1. Setting index 2 has no effect, and reading it back does not
    // yield the text that was set.
    form.SetLabelText(1, u"Maximum");
    form.SetLabelText(2, u"ignored");
    EXPECT_EQ(form.GetLabelText(1), u"Maximum");
    EXPECT_EQ(form.GetLabelText(2), u"");
}

TEST_F(EditFormTest, MinMaxValidatorOrdersTheValues)
{
    TEditFormDbl form;
    // The validator rewrites the edits instead of refusing a pair in the wrong order: 1 and 5 come
    // back as 5 and 1, the larger first.
    form.OnValidateAll = TValidateAllEvent(&Validators, &TValidators::ValidateMaxMinForm);
    form.EditText = u"1";
    form.EditText2 = u"5";
    EXPECT_TRUE(form.OKClicked());
    EXPECT_EQ(form.EditText, u"5");
    EXPECT_EQ(form.EditText2, u"1");
    // Equal values cannot be put right by swapping and are refused. An unreadable text gets a
    // different message.
    form.EditText = u"3";
    form.EditText2 = u"3";
    EXPECT_FALSE(form.OKClicked());
    EXPECT_EQ(Refusal(0), UITexts.GetItem(0x10017E));
    form.EditText2 = u"three";
    EXPECT_FALSE(form.OKClicked());
    EXPECT_EQ(Refusal(1), UITexts.GetItem(0x100182));
}

TEST_F(EditFormTest, DateTimeAndTimeValidatorsNeedTwoDifferentValues)
{
    TEditFormDbl form;
    form.OnValidateAll = TValidateAllEvent(&Validators, &TValidators::ValidateMinMaxDateTimeForm);
    form.EditText = u"2024-05-02 10:00:00";
    form.EditText2 = u"2024-05-01 10:00:00";
    EXPECT_TRUE(form.OKClicked()); // the order is not checked
    form.EditText2 = u"yesterday";
    EXPECT_FALSE(form.OKClicked());
    EXPECT_EQ(Refusal(0), u"The value yesterday is not valid.");

    form.OnValidateAll = TValidateAllEvent(&Validators, &TValidators::ValidateMinMaxTimeForm);
    // Two spellings of one time, since 60 + 30 = 90. The values are compared and not the texts, so
    // this gets the same refusal as two equal numbers.
    form.EditText = u"1:30";
    form.EditText2 = u"90";
    EXPECT_FALSE(form.OKClicked());
    EXPECT_EQ(Refusal(1), UITexts.GetItem(0x10017E));
}

TEST_F(EditFormTest, KindsConvertTheTypedValue)
{
    TEditFormMultiKnd form;
    form.ValidateType = TValidateType::vtFloat;
    form.Kinds = {{u"Ratio", 0, 100, u"%", TValidateType::vtFloat},
                  {u"Level", -10, 10, u"V", TValidateType::vtFloat},
                  {u"Fixed", 5, 5, u"V", TValidateType::vtFloat}};
    form.SetCurrentKind(0);
    form.AutoConvert = true;
    // The middle of 0..100 becomes the middle of -10..10, which is 0, and going back gives 50
    // again. The form's own limits follow the chosen kind.
    form.EditText = u"50";
    form.SetCurrentKind(1);
    EXPECT_EQ(form.EditText, u"0 V");
    EXPECT_EQ(form.Min, -10);
    form.SetCurrentKind(0);
    EXPECT_EQ(form.EditText, u"50 %");
    EXPECT_EQ(form.KindCaption(1), u"Level [V]");

    // Equal limits of the kind left, or an unreadable text: the text stays.
    form.SetCurrentKind(2);
    // Entering Fixed turned 50 % into 5 + 0.5 * 0 = 5 V. On the way out its limits span 5 - 5 = 0,
    // so no relative place can be worked out and the 5 V is kept.
    form.SetCurrentKind(1);
    EXPECT_EQ(form.CurrentKind(), 1);
    EXPECT_EQ(form.EditText, u"5 V");
    form.EditText = u"abc";
    // An unreadable text does not hold back the change of kind; the loop below finds kind 0
    // current.
    form.SetCurrentKind(0);
    EXPECT_EQ(form.EditText, u"abc");

    // The current kind, -1 and indexes past the end change nothing.
    for (std::int32_t kind : {0, -1, 3}) {
        form.SetCurrentKind(kind);
        EXPECT_EQ(form.CurrentKind(), 0);
    }
    form.SetKindCount(2);
    EXPECT_EQ(form.KindCount(), 2);
}

TEST_F(EditFormTest, ChosenKindIsRememberedOnOK)
{
    Dialogs.OnEditForm = [](TEditForm &form) {
        // The script receives the base class. Casting to a reference throws if the dialog opened
        // is of another type, so a wrong dialog cannot go unnoticed.
        auto &multi = dynamic_cast<TEditFormMultiKnd &>(form);
        // Chosen before the text is typed, so 2.5 is entered as a Level and checked against
        // -10..10.
        multi.SetCurrentKind(1);
        return TypeAndPressOK({u"2.5"})(form);
    };
    double value = 30;
    std::int32_t kind = 0;
    const TEditKind ratio{u"Ratio", 0, 100, u"%", TValidateType::vtFloat};
    const TEditKind level{u"Level", -10, 10, u"V", TValidateType::vtFloat};
    EXPECT_TRUE(EditValueWithTwoKinds(u"Offset", value, kind, ratio, level, true));
    EXPECT_EQ(value, 2.5);
    EXPECT_EQ(kind, 1);

    // Remembered under the key of the dialog, read back when the key is set.
    TEditFormMultiKnd form;
    form.Kinds = {ratio, level};
    // Setting the key loads the stored kind, so it comes before the choice of kind, which it could
    // otherwise overwrite. Closing with OK then stores the choice.
    form.SetIniInputKindID("Offset");
    form.SetCurrentKind(1);
    form.Closing(mrOk);
    EXPECT_EQ(StoredInteger(u"Input kinds", u"Offset"), 1);
    TEditFormMultiKnd again;
    again.Kinds = {ratio, level};
    again.SetIniInputKindID("Offset");
    EXPECT_EQ(again.CurrentKind(), 1);
}

TEST_F(EditFormTest, WindowWidthLeavesTheTitleRoomBesideTheTitleBarButtons)
{
    struct TCase
    {
        std::int32_t Title;
        std::int32_t Screen;
        std::int32_t Width;
    };
    // A title gets 120 more than its own width: 250 + 120 = 370, while 100 + 120 = 220 stays under
    // the designed 299. A title of 3000 is cut to the screen's 1920, and a screen of 0 sets no
    // upper bound.
    const TCase cases[] = {
        {100, 1920, 299}, // the form as designed
        {250, 1920, 370},
        {250, 0, 370}, // no screen known
        {3000, 1920, 1920},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(EditFormWidth(c.Title, c.Screen), c.Width) << c.Title;
    }

    // The real dialogs under the project's fonts: the bold title and room for an icon and
    // three buttons fit.
    TEditForm single;
    single.Caption = u"Frequency [Hz]";
    TEditFormDbl two;
    two.Caption = UITexts.GetItem(0x1000F9); // the trigger time-out's long title
    two.SetLabelText(0, u"Minimum");
    two.SetLabelText(1, u"Maximum");
    TEditFormMultiKnd kinds;
    kinds.Caption = u"Pre-trigger";
    kinds.Kinds = {{u"Ratio", 0, 100, u"%", TValidateType::vtFloat}};
    for (TEditForm *form : {static_cast<TEditForm *>(&single),
                            static_cast<TEditForm *>(&two),
                            static_cast<TEditForm *>(&kinds)}) {
        TEditFormView view(*form);
        view.show();
        // The title is measured in bold, which usually runs wider than the view's plain font, so
        // the width is tested against the larger need.
        QFont titleFont = view.font();
        titleFont.setBold(true);
        const int title = QFontMetrics(titleFont).horizontalAdvance(view.windowTitle());
        EXPECT_GE(view.width(), title + 100) << WideToUtf8(form->Caption);
        EXPECT_GE(view.width(), 299);
    }
}

TEST_F(EditFormTest, RealDialogStaysOpenOnARefusedValue)
{
    TEditForm form;
    form.ValidateType = TValidateType::vtInteger;
    form.Min = 1;
    form.Max = 10;
    TEditFormView view(form);
    view.show();
    view.Edit()->setText("0");
    // click() runs the whole check before it returns. The refusal is recorded by the fixture
    // rather than shown, so no message box waits for a user here.
    view.OKButton()->click();
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(Dialogs.Messages.size(), 1u);
    view.Edit()->setText("4");
    view.OKButton()->click();
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(view.result(), QDialog::Accepted);
    EXPECT_EQ(form.EditText, u"4");

    // The radio buttons of a multi-kind dialog convert through the model.
    TEditFormMultiKnd multi;
    multi.ValidateType = TValidateType::vtFloat;
    multi.Kinds = {{u"Ratio", 0, 100, u"%", TValidateType::vtFloat},
                   {u"Level", -10, 10, u"V", TValidateType::vtFloat}};
    multi.SetCurrentKind(0);
    multi.AutoConvert = true;
    multi.EditText = u"75";
    TEditFormView multiView(multi);
    ASSERT_EQ(multiView.KindRadios().size(), 2u);
    EXPECT_TRUE(multiView.KindRadios()[0]->isChecked());
    // The click changes the kind in the form, and the converted text comes back to the line edit:
    // three quarters of 0..100 is 5 V on -10..10.
    multiView.KindRadios()[1]->click();
    EXPECT_EQ(multiView.Edit()->text(), "5 V");
    EXPECT_TRUE(multiView.KindRadios()[1]->isChecked());
}

} // namespace
} // namespace kelvara
