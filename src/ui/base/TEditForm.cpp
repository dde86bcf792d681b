#include "ui/base/TEditForm.h"

#include "common/StringConversionRoutines.h"
#include "common/TextTable.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/TDialogProvider.h"

#include <cmath>
#include <cstdio>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_InvalidInteger = 0x1000F0;
constexpr std::uint32_t JXID_InvalidNumber = 0x1000F1;

// A whole number as text (limits are whole after rounding).
WideString WholeText(double value)
{
    return FloatToStr(value);
}

} // namespace

TEditForm::TEditForm() = default;
TEditForm::~TEditForm() = default;

WideString TEditForm::CheckText(const WideString &text,
                                TValidateType validateType,
                                double min,
                                double max,
                                double lowerBound,
                                bool secondEdit)
{
    const bool ranged = min != max;
    switch (validateType) {
    case TValidateType::vtNone:
        return {};
    case TValidateType::vtInteger: {
        WideString message = UITexts.GetItem(JXID_InvalidInteger);
        if (ranged) {
            message += u" [" + WholeText(secondEdit ? std::ceil(min) : std::nearbyint(min)) + u".."
                       + WholeText(secondEdit ? std::floor(max) : std::nearbyint(max)) + u"]";
        }
        double value;
        try {
            value = secondEdit ? static_cast<double>(StrToIntEx(text))
                               : static_cast<double>(StrToInt64Ex(text));
        } catch (const Exception &) {
            return message;
        }
        return !ranged || (min <= value && value <= max) ? WideString() : message;
    }
    case TValidateType::vtFloat: {
        WideString message = UITexts.GetItem(JXID_InvalidNumber);
        if (ranged) {
            message += u" [" + FloatToStr(min) + u".." + FloatToStr(max) + u"]";
        }
        double value;
        try {
            value = StrToFloatEx(text);
        } catch (const Exception &) {
            return message;
        }
        return !ranged || (lowerBound <= value && value <= max) ? WideString() : message;
    }
    }
    return {};
}

bool TEditForm::Accepts(const WideString &message)
{
    if (message.empty()) {
        return true;
    }
    MessageDlgW(message, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    return false;
}

bool TEditForm::OKClicked()
{
    double lowerBound = Min;
    if (ValidateType == TValidateType::vtFloat && DecimalCount >= 0 && Min != std::trunc(Min)) {
        const double scale = static_cast<double>(std::pow(10.0f, static_cast<float>(DecimalCount)));
        const double rounded = std::nearbyint(Min * scale) / scale;
        if (std::isfinite(rounded)) {
            lowerBound = rounded;
        }
    }
    WideString message = CheckText(EditText, ValidateType, Min, Max, lowerBound, false);
    if (message.empty() && OnValidate) {
        message = OnValidate(EditText);
    }
    return Accepts(message);
}

void TEditForm::Closing(TModalResult) {}

TModalResult TEditForm::ShowModal()
{
    const TModalResult result = Dialogs().ShowEditForm(*this);
    Closing(result);
    return result;
}

WideString EditFloatText(double value, std::int32_t digits)
{
    if (std::isnan(value)) {
        return {};
    }
    if (digits >= 0
        && (value >= static_cast<double>(std::pow(10.0f, static_cast<float>(-digits)))
            || value < 1e-18)
        && std::fabs(value) < 1e15) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(std::min(digits, 18)), value);
        return Utf8ToWide(buffer);
    }
    return FloatToStr(value);
}

bool EditIntegerValue(const WideString &caption,
                      std::int64_t min,
                      std::int64_t max,
                      std::int64_t &value)
{
    TEditForm form;
    form.ValidateType = TValidateType::vtInteger;
    form.Caption = caption;
    form.Min = static_cast<double>(min);
    form.Max = static_cast<double>(max);
    form.EditText = IntToStr(value);
    if (form.ShowModal() != mrOk) {
        return false;
    }
    value = StrToInt64Ex(form.EditText);
    return true;
}

bool EditFloatValue(
    const WideString &caption, double min, double max, double &value, std::int32_t digits)
{
    TEditForm form;
    form.ValidateType = TValidateType::vtFloat;
    form.Caption = caption;
    form.Min = min;
    form.Max = max;
    form.DecimalCount = digits;
    form.EditText = EditFloatText(value, digits);
    if (form.ShowModal() != mrOk) {
        return false;
    }
    value = StrToFloatEx(form.EditText);
    return true;
}

bool EditStringValue(const WideString &caption, WideString &value, const TValidateEvent &onValidate)
{
    TEditForm form;
    form.Caption = caption;
    form.EditText = value;
    form.OnValidate = onValidate;
    if (form.ShowModal() != mrOk) {
        return false;
    }
    value = form.EditText;
    return true;
}

} // namespace kelvara
