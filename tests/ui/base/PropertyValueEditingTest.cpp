/*
 * Runs EditPropertyValue() against properties of a test target, with scripted dialogs in place of
 * a user. A test first sets attributes such as limits and unit, then the target's value, and then
 * a Dialogs callback that reads what the form offers, types into EditText and answers mrOk or
 * mrCancel. EditPropertyValue() runs that callback, and afterwards the test looks at the target's
 * field, the recorded traces and the messages shown. Much of it is about the way between the
 * stored value and the displayed text, which may use another scale or unit and may round.
 */
#include "ui/base/PropertyValueEditing.h"

#include "ItemFixtures.h"
#include "foundation/IJxProperty.h"
#include "ui/base/TEditFormMultiKnd.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using PropertyValueEditingTest = test::TItemsTest;

// Callers pass Get() of the returned pointer straight on. The temporary lives until the end of the
// full expression, so the interface stays referenced for the whole EditPropertyValue() call.
TComPtr<IJxProperty> AsProperty(TJxPropertyObject *item)
{
    return Query<IJxProperty>(item->Self());
}

TEST_F(PropertyValueEditingTest, PercentageIsTypedInItsDisplayScale)
{
    TJxPropertyObject *ratio = Property("Ratio");
    ratio->AddAttributeFloatMin(0, false);
    ratio->AddAttributeFloatMax(1, false);
    ratio->AddAttributeWideString("Unit", u"%");
    Target.FRatio = 0.25;
    // Starting at -1 makes the checks below fail if the dialog never opens, since the lower limit
    // expected is 0.
    double min = -1, max = -1;
    WideString shown, caption;
    Dialogs.OnEditForm = [&](TEditForm &form) {
        min = form.Min;
        max = form.Max;
        shown = form.EditText;
        caption = form.Caption;
        form.EditText = u"50";
        return form.OKClicked() ? mrOk : mrCancel;
    };
    EXPECT_TRUE(EditPropertyValue(AsProperty(ratio).Get()));
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 100);
    // Only the leading digits are compared, which leaves the number of decimals open.
    EXPECT_EQ(shown.substr(0, 2), u"25");
    EXPECT_EQ(caption, u"Ratio item [%]");
    EXPECT_DOUBLE_EQ(Target.FRatio, 0.5);
    // The trace holds the value in display scale, 50, while the target's field holds the 0.5 it
    // stands for.
    EXPECT_EQ(Traces(), (std::vector<std::string>{"Ratio.UserDefined(50)"}));
}

// A refused value says whether the text is no number or a number out of range, and gives
// the limits in the property's unit: each kind of value dialog the property may open.
TEST_F(PropertyValueEditingTest, RefusalsNameTheFaultAndTheLimitsInTheUnit)
{
    TJxPropertyObject *frequency = Property("Level");
    frequency->AddAttributeFloatMin(1.0132789611816406e-6, false);
    frequency->AddAttributeFloatMax(40e6, false);
    frequency->AddAttributeWideString("Unit", u"Hz");
    frequency->AddAttributeIntDecimalCount(3, false);
    TJxPropertyObject *count = Property("Count");
    count->AddAttributeIntMin(1);
    count->AddAttributeIntMax(64);
    count->AddAttributeWideString("Unit", u"Sa");
    TJxPropertyObject *ratio = Property("Ratio");
    ratio->AddAttributeFloatMin(0, false);
    ratio->AddAttributeFloatMax(1, false);
    ratio->AddAttributeWideString("Unit", u"V");
    // An alternative range shows the value times gain plus offset in its own unit. With gain 1000
    // and offset 0, the limits 0 V and 1 V become 0 mV and 1000 mV.
    const double gain[] = {1000};
    const double offset[] = {0};
    const WideString unit[] = {u"mV"};
    ratio->AddAttributeAlternativeRanges(gain, offset, unit, false);
    struct TCase
    {
        TJxPropertyObject *Item;
        std::int32_t Kind; // -1: the dialog as it opens
        std::vector<WideString> Typed;
        std::vector<WideString> Refusals;
    };
    // The last text of each case is the one accepted, so it has no refusal. For the frequency, 1k
    // is read as 1000 and lies within the limits, while 1e12 is refused and named as 1 THz. For
    // the ratio in mV, 2k is 2000 and above the limit of 1000, while 0.5 fits.
    const TCase cases[] = {
        {frequency,
         -1,
         {u"abc", u"-5", u"1e12", u"1k"},
         {u"Please enter a number. [1.013 \u00B5Hz..40 MHz]",
          u"-5 Hz is out of range. [1.013 \u00B5Hz..40 MHz]",
          u"1 THz is out of range. [1.013 \u00B5Hz..40 MHz]"}},
        {count,
         -1,
         {u"x", u"65", u"8"},
         {u"Please enter a whole number. [1 Sa..64 Sa]", u"65 Sa is out of range. [1 Sa..64 Sa]"}},
        {ratio, 1, {u"2k", u"0.5"}, {u"2000 mV is out of range. [0 mV..1000 mV]"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Typed.front()));
        Dialogs.Messages.clear();
        Dialogs.OnEditForm = [&](TEditForm &form) {
            // The cast to a reference throws if the form is of another type, so it is done only
            // for the case that chooses a kind.
            if (c.Kind >= 0) {
                dynamic_cast<TEditFormMultiKnd &>(form).SetCurrentKind(c.Kind);
            }
            // Types the texts one after the other into the same open form. A false OKClicked()
            // means the text was refused and the form stays, as it would for a user. If no text is
            // accepted, mrCancel makes EditPropertyValue() return false and the case fails.
            for (const WideString &text : c.Typed) {
                form.EditText = text;
                if (form.OKClicked()) {
                    return mrOk;
                }
            }
            return mrCancel;
        };
        EXPECT_TRUE(EditPropertyValue(AsProperty(c.Item).Get()));
        std::vector<WideString> refusals;
        for (const auto &message : Dialogs.Messages) {
            refusals.push_back(message.Text);
        }
        // Comparing the whole list also proves that the accepted text brought up no message.
        EXPECT_EQ(refusals, c.Refusals);
    }
}

TEST_F(PropertyValueEditingTest, CancelWritesNothing)
{
    TJxPropertyObject *count = Property("Count");
    Target.FCount = 4;
    Dialogs.OnEditForm = [](TEditForm &) { return mrCancel; };
    EXPECT_FALSE(EditPropertyValue(AsProperty(count).Get()));
    EXPECT_EQ(Target.FCount, 4);
    EXPECT_TRUE(Traces().empty());
}

TEST_F(PropertyValueEditingTest, EachTypeGetsItsDialog)
{
    struct TCase
    {
        const char *Name;
        const char16_t *Typed;
        const char16_t *ExpectedCaption;
        const char *ExpectedTrace;
    };
    const TCase cases[] = {
        {"Count", u"12", u"Count item", "Count.UserDefined(12)"},
        {"Level", u"2.5", u"Level item", "Level.UserDefined(2.5)"},
        {"Name", u"Probe 1", u"Name item", "Name.UserDefined(Probe 1)"},
        {"Any", u"x", u"Any item", "Any.UserDefined(x)"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TJxPropertyObject *item = Property(c.Name);
        WideString caption;
        Dialogs.OnEditForm = [&](TEditForm &form) {
            caption = form.Caption;
            form.EditText = c.Typed;
            return form.OKClicked() ? mrOk : mrCancel;
        };
        EXPECT_TRUE(EditPropertyValue(AsProperty(item).Get()));
        EXPECT_EQ(caption, c.ExpectedCaption);
        // Traces pile up over the cases, so only the newest belongs to this one.
        EXPECT_EQ(Traces().back(), c.ExpectedTrace);
    }
    EXPECT_EQ(Target.FCount, 12);
    EXPECT_EQ(Target.FLevel, 2.5);
    EXPECT_EQ(Target.FName, u"Probe 1");
    EXPECT_EQ(Target.FAny.AsString(), u"x");
}

TEST_F(PropertyValueEditingTest, ColourAndTypesWithoutDialog)
{
    TJxPropertyObject *color = Property("Color");
    Target.FColor = 0x102030;
    TColor offered = 0;
    // The colour goes in and out through the same reference: the current value is offered, and
    // what the script leaves there is written when it returns true.
    Dialogs.OnSelectColor = [&](TColor &value) {
        offered = value;
        value = 0x00FF00;
        return true;
    };
    EXPECT_TRUE(EditPropertyValue(AsProperty(color).Get()));
    EXPECT_EQ(offered, 0x102030u);
    EXPECT_EQ(Target.FColor, 0x00FF00);
    // 65280 is 0x00FF00 in decimal, 255 * 256.
    EXPECT_EQ(Traces(), (std::vector<std::string>{"Color.UserDefined(65280)"}));

    // No script for the value dialogs: any dialog shown would fail the test.
    for (const char *name : {"Flag", "Mode"}) {
        EXPECT_FALSE(EditPropertyValue(AsProperty(Property(name)).Get())) << name;
    }
}

TEST_F(PropertyValueEditingTest, RefusedValueShowsTheErrorAndTheDialogAgain)
{
    TJxPropertyObject *level = Property("Level");
    // The property has no maximum attribute here, so the form knows nothing of this limit. It is
    // the write of 20 that fails.
    Target.LevelLimit = 10;
    std::vector<WideString> typed = {u"20", u"7"};
    int shown = 0;
    Dialogs.OnEditForm = [&](TEditForm &form) {
        // Each opening of the dialog takes the next text: 20 at first, then 7 after the error
        // message. The script answers mrOk without OKClicked(), which leaves the refusal to the
        // write. A third opening would read past the end of the list.
        form.EditText = typed[shown++];
        return mrOk;
    };
    EXPECT_TRUE(EditPropertyValue(AsProperty(level).Get()));
    EXPECT_EQ(shown, 2);
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0].Text, u"Level too high");
    EXPECT_EQ(Target.FLevel, 7);
    // The refused 20 leaves no trace; only the write that succeeded is recorded.
    EXPECT_EQ(Traces(), (std::vector<std::string>{"Level.UserDefined(7)"}));
}

TEST_F(PropertyValueEditingTest, ReadFailureBeforeAnyDialogEndsWithFalse)
{
    TJxPropertyObject *level = Property("Level");
    // A minimum that can't be read as a number makes the preparation fail. No form script is set,
    // as the call has to end before a dialog opens, and it ends without a message too.
    level->AddAttributeVariant("Min", Variant(u"not a number"));
    EXPECT_FALSE(EditPropertyValue(AsProperty(level).Get()));
    EXPECT_TRUE(Dialogs.Messages.empty());
}

TEST_F(PropertyValueEditingTest, AlternativeRangesOfferOneKindEach)
{
    TJxPropertyObject *level = Property("Level");
    level->AddAttributeFloatMin(0, false);
    level->AddAttributeFloatMax(1, false);
    level->AddAttributeWideString("Unit", u"V");
    const double gain[] = {1000};
    const double offset[] = {0};
    const WideString unit[] = {u"mV"};
    level->AddAttributeAlternativeRanges(gain, offset, unit, false);
    Target.FLevel = 0.5;
    std::vector<WideString> kindCaptions;
    WideString shown;
    Dialogs.OnEditForm = [&](TEditForm &form) {
        auto &multi = dynamic_cast<TEditFormMultiKnd &>(form);
        for (std::int32_t i = 0; i < multi.KindCount(); ++i) {
            kindCaptions.push_back(multi.KindCaption(i));
        }
        shown = multi.EditText;
        multi.SetCurrentKind(1);
        multi.EditText = u"5";
        return multi.OKClicked() ? mrOk : mrCancel;
    };
    EXPECT_TRUE(EditPropertyValue(AsProperty(level).Get()));
    // Kind 0 is the property's own unit and kind 1 the mV range, so 5 typed there is 5 / 1000 =
    // 0.005 V.
    EXPECT_DOUBLE_EQ(Target.FLevel, 0.005);
    EXPECT_EQ(kindCaptions.size(), 2u);
    EXPECT_EQ(shown, u"0.500") << "fixed-point with the property's three decimals";

    // A value that the conversion back leaves just below the lower limit is raised to it.
    Dialogs.OnEditForm = [&](TEditForm &form) {
        auto &multi = dynamic_cast<TEditFormMultiKnd &>(form);
        multi.SetCurrentKind(1);
        // -1e-9 mV converts back to -1e-12 V, a hair below the lower limit of 0, and is stored as
        // exactly 0.
        multi.EditText = u"-1e-9";
        return mrOk;
    };
    EXPECT_TRUE(EditPropertyValue(AsProperty(level).Get()));
    EXPECT_EQ(Target.FLevel, 0);
}

// A measurement time derived by the instrument opens as menus show it, with its unit, also
// per division; OK on that text keeps the setting's own value, and the text typed back is
// taken as typed.
TEST_F(PropertyValueEditingTest, ATimeOpensAsMenusShowItAndIsTakenBack)
{
    TJxPropertyObject *time = Property("Level");
    time->AddAttributeFloatMin(1e-8, false);
    time->AddAttributeFloatMax(1e8, false);
    time->AddAttributeWideString("Unit", u"s");
    const double gain[] = {0.1};
    const double offset[] = {0};
    const WideString unit[] = {u"s/div"};
    time->AddAttributeAlternativeRanges(gain, offset, unit, false);
    const double derived = 2.00000004042522e-5;
    struct TCase
    {
        std::int32_t Kind;         // the kind chosen before OK
        std::u16string_view Typed; // empty: OK on the text as shown
        WideString Shown;
        double Written;
    };
    const TCase cases[] = {
        {0, u"", u"20 \u00B5s", derived},
        {0, u"20\u00B5s", u"20 \u00B5s", 2e-5},
        {0, u"200 \u00B5s", u"20 \u00B5s", 2e-4},
        {1, u"", u"2 \u00B5s/div", 2e-5},
        {1, u"5 ms/div", u"2 \u00B5s/div", 5e-2},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Shown) + " " + WideToUtf8(c.Typed));
        // Set again for each case, because the case before has overwritten it.
        Target.FLevel = derived;
        WideString shown;
        Dialogs.Messages.clear();
        Dialogs.OnEditForm = [&](TEditForm &form) {
            auto &multi = dynamic_cast<TEditFormMultiKnd &>(form);
            // The dialog opens in the kind chosen last.
            EXPECT_EQ(multi.EditText, multi.CurrentKind() == 0 ? u"20 \u00B5s" : u"2 \u00B5s/div");
            // Chosen before the text is read, since the shown text follows the kind. The fourth
            // case chooses kind 1, so the fifth already opens in it.
            multi.SetCurrentKind(c.Kind);
            shown = multi.EditText;
            if (!c.Typed.empty()) {
                multi.EditText = WideString(c.Typed);
            }
            return multi.OKClicked() ? mrOk : mrCancel;
        };
        EXPECT_TRUE(EditPropertyValue(AsProperty(time).Get()));
        EXPECT_TRUE(Dialogs.Messages.empty());
        EXPECT_EQ(shown, c.Shown);
        // The tolerance is relative and close to the precision of a double. For 2e-5 it is 2e-20,
        // far less than the 4e-13 between the derived value and 2e-5, so the two can't be mistaken
        // for each other.
        EXPECT_NEAR(Target.FLevel, c.Written, 1e-15 * c.Written);
        if (c.Kind == 0 && c.Typed.empty()) {
            EXPECT_EQ(Target.FLevel, derived) << "OK on the untouched text keeps the value";
        }
    }
}

// A number of a unit without further ranges opens with the property's decimals, or with more
// where those would round it; a value that they would show as 0 opens as menus show it. OK on
// the text as it started keeps the value.
TEST_F(PropertyValueEditingTest, ANumberOfAUnitOpensWithItsDecimals)
{
    TJxPropertyObject *frequency = Property("Level");
    frequency->AddAttributeFloatMin(1.0132789611816406e-6, false);
    frequency->AddAttributeFloatMax(40e6, false);
    frequency->AddAttributeWideString("Unit", u"Hz");
    frequency->AddAttributeIntDecimalCount(3, false);
    struct TCase
    {
        double Value;
        std::u16string_view Shown;
    };
    // Three decimals suit 15. They would cut 15.0000000001 to 15.000, so that one opens with ten,
    // and they would show the last value as 0.000, so it opens with a prefixed unit instead.
    const TCase cases[] = {
        {15, u"15.000"},
        {15.0000000001, u"15.0000000001"},
        {2.00000004042522e-5, u"20 \u00B5Hz"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(WideString(c.Shown)));
        Target.FLevel = c.Value;
        WideString shown;
        Dialogs.OnEditForm = [&](TEditForm &form) {
            shown = form.EditText;
            return form.OKClicked() ? mrOk : mrCancel;
        };
        EXPECT_TRUE(EditPropertyValue(AsProperty(frequency).Get()));
        EXPECT_EQ(shown, c.Shown);
        EXPECT_EQ(Target.FLevel, c.Value);
    }
}

} // namespace
} // namespace kelvara
