#pragma once

#include "ui/base/TEditForm.h"

namespace kelvara {

// A value dialog for two values side by side, each with its label and its own rules;
// OnValidateAll then judges both together. The first edit is the inherited EditText with
// ValidateType, Min, Max and OnValidate. An error in the first edit is reported before the
// second is examined.
class TEditFormDbl : public TEditForm
{
public:
    WideString EditText2;
    // Shown in place of each character typed into the second edit when not 0.
    char16_t PasswordChar2 = 0;
    TValidateEvent OnValidate2;
    TValidateAllEvent OnValidateAll;
    TValidateType ValidateType2 = TValidateType::vtNone;
    double Min2 = 0;
    double Max2 = 0;
    // The unit of the second value as the user sees it; empty for none.
    WideString Unit2;

    // Label 0 or 1; other indexes give an empty text or are ignored.
    WideString GetLabelText(std::int32_t nIndex) const;
    void SetLabelText(std::int32_t nIndex, const WideString &text);

    bool OKClicked() override;

private:
    WideString FLabels[2];
};

// The two-value dialog with a check box under the edits, whose caption and state the
// caller sets and reads after OK.
class TEditFormDblChk : public TEditFormDbl
{
public:
    WideString CheckBoxCaption;
    bool Checked = false;
};

// Judges of both values of a two-value dialog, for OnValidateAll:
//   form.OnValidateAll = TValidateAllEvent(&Validators, &TValidators::ValidateMaxMinForm);
// Each answers an error text, empty when the values are accepted.
class TValidators
{
public:
    // Two numbers that differ; the first edit ends up with the larger one.
    WideString ValidateMaxMinForm(TObject *sender) const;
    // Two different date-times in year-month-day form.
    WideString ValidateMinMaxDateTimeForm(TObject *sender) const;
    // Two different time spans.
    WideString ValidateMinMaxTimeForm(TObject *sender) const;
};
inline constexpr TValidators Validators;

} // namespace kelvara
