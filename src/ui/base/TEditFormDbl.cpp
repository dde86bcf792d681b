/*
 * Decides whether a dialog with two edits may close on OK, and supplies ready-made judges of the
 * two texts as a pair. OKClicked runs the inherited check of the first edit, then the second
 * edit's rules, its own event and last the joint event. An empty message means accepted, so each
 * later step runs only while the message is still empty. The joint judges get the dialog as a
 * plain TObject and work on its texts directly.
 */
#include "ui/base/TEditFormDbl.h"

#include "common/StringConversionRoutines.h"
#include "common/TextTable.h"
#include "common/TimeStringRoutines.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TextFormat.h"

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_ValuesEqual = 0x10017E;
constexpr std::uint32_t JXID_TwoNumbers = 0x100182;
constexpr std::uint32_t JXID_InvalidValue = 0x100379;

TEditFormDbl &DialogOf(TObject *sender)
{
    // The reference cast throws std::bad_cast when the sender is some other kind of object.
    return dynamic_cast<TEditFormDbl &>(*sender);
}

// Both texts read by `parse` must differ; a text that does not parse is named.
template <class Parse>
WideString ValidateDifferentPair(TObject *sender, Parse parse)
{
    TEditFormDbl &form = DialogOf(sender);
    double a;
    double b;
    // The first text that fails ends the loop, so a and b are both set when they are compared.
    for (auto [text, value] : {std::pair{&form.EditText, &a}, std::pair{&form.EditText2, &b}}) {
        try {
            *value = parse(*text);
        } catch (const Exception &) {
            return WideFormat(UITexts.GetItem(JXID_InvalidValue), {Variant(*text)});
        }
    }
    return a == b ? UITexts.GetItem(JXID_ValuesEqual) : WideString();
}

} // namespace

WideString TEditFormDbl::GetLabelText(std::int32_t nIndex) const
{
    return nIndex == 0 || nIndex == 1 ? FLabels[nIndex] : WideString();
}

void TEditFormDbl::SetLabelText(std::int32_t nIndex, const WideString &text)
{
    if (nIndex == 0 || nIndex == 1) {
        FLabels[nIndex] = text;
    }
}

bool TEditFormDbl::OKClicked()
{
    if (!TEditForm::OKClicked()) {
        return false;
    }
    WideString message =
        CheckValueText(EditText2, SecondEditRules(ValidateType2, Min2, Max2, Unit2));
    // The unit goes before the two events run: with Unit2 "MHz", they see "40" for a typed "40
    // MHz".
    if (message.empty() && ValidateType2 != TValidateType::vtNone) {
        EditText2 = WithoutUnit(EditText2, Unit2);
    }
    if (message.empty() && OnValidate2) {
        message = OnValidate2(EditText2);
    }
    if (message.empty() && OnValidateAll) {
        message = OnValidateAll(this);
    }
    return Accepts(message);
}

WideString TValidators::ValidateMaxMinForm(TObject *sender) const
{
    TEditFormDbl &form = DialogOf(sender);
    double a;
    double b;
    try {
        a = StrToFloatEx(form.EditText);
        b = StrToFloatEx(form.EditText2);
    } catch (const Exception &) {
        return UITexts.GetItem(JXID_TwoNumbers);
    }
    if (a == b) {
        return UITexts.GetItem(JXID_ValuesEqual);
    }
    // The texts change places, not the parsed numbers, so the user's spelling is kept: 2 and 5 end
    // up as 5 and 2.
    if (b > a) {
        std::swap(form.EditText, form.EditText2);
    }
    return {};
}

WideString TValidators::ValidateMinMaxDateTimeForm(TObject *sender) const
{
    return ValidateDifferentPair(sender,
                                 [](const WideString &text) { return StrToSecondsSince(text, 0); });
}

WideString TValidators::ValidateMinMaxTimeForm(TObject *sender) const
{
    return ValidateDifferentPair(sender,
                                 [](const WideString &text) { return StrToDuration(text); });
}

} // namespace kelvara
