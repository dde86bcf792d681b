#include "ui/base/TEditForm.h"

#include "common/StringConversionRoutines.h"
#include "common/TextTable.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/TDialogProvider.h"
#include "ui/base/ValueLimits.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

// The client width of the form as designed.
constexpr std::int32_t EditFormDesignWidth = 299;
// Room of the title bar besides the title: the window's icon, the minimise, maximise and
// close buttons and the margins between them.
constexpr std::int32_t TitleBarAllowance = 120;

} // namespace

TEditForm::TEditForm() = default;
TEditForm::~TEditForm() = default;

TValueRules TEditForm::Rules() const
{
    return FirstEditRules(ValidateType, Min, Max, DecimalCount, Unit);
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
    WideString message = CheckValueText(EditText, Rules());
    if (message.empty() && ValidateType != TValidateType::vtNone) {
        EditText = WithoutUnit(EditText, Unit);
    }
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

std::int32_t EditFormWidth(std::int32_t titleTextWidth, std::int32_t screenWidth) noexcept
{
    const std::int32_t width = std::max(EditFormDesignWidth, titleTextWidth + TitleBarAllowance);
    return screenWidth > 0 ? std::min(width, screenWidth) : width;
}

namespace {

// Decimals beyond which a fixed-point text gives way to the general form (a value below
// 1e-18 that is not 0 would need hundreds).
constexpr std::int32_t MostFixedDecimals = 40;

// Whether EditFloatText writes `value` in fixed-point with `digits` decimals.
bool ShowsDecimals(double value, std::int32_t digits) noexcept
{
    return digits >= 0
           && (value >= static_cast<double>(std::pow(10.0f, static_cast<float>(-digits)))
               || value < 1e-18)
           && std::fabs(value) < 1e15;
}

} // namespace

WideString EditFloatText(double value, std::int32_t digits)
{
    if (std::isnan(value)) {
        return {};
    }
    if (ShowsDecimals(value, digits)) {
        const WideString text = FloatToStrFixed(value, /*precision=*/15, digits);
        if (ReadsBackAs(text, value)) {
            return text;
        }
        // A value that the decimals round (one at a limit, say) gets the decimals it needs,
        // so that the text typed back as it stands is the value.
        for (std::int32_t decimals = digits + 1; decimals <= MostFixedDecimals; ++decimals) {
            WideString longer = FloatToStrFixed(value, /*precision=*/17, decimals);
            if (ReadsBackAs(longer, value)) {
                return longer;
            }
        }
    }
    return ValueEditText(value, {});
}

WideString EditFloatStartText(double value, std::int32_t digits, const TValueRules &rules)
{
    return rules.Unit.empty() || ShowsDecimals(value, digits) ? EditFloatText(value, digits)
                                                              : SettingEditText(value, rules);
}

bool EditIntegerValue(const WideString &caption,
                      std::int64_t min,
                      std::int64_t max,
                      std::int64_t &value,
                      const WideString &unit)
{
    TEditForm form;
    form.ValidateType = TValidateType::vtInteger;
    form.Caption = caption;
    form.Unit = unit;
    form.Min = static_cast<double>(min);
    form.Max = static_cast<double>(max);
    form.EditText = IntToStr(value);
    if (form.ShowModal() != mrOk) {
        return false;
    }
    value = StrToInt64Ex(form.EditText);
    return true;
}

namespace {

// The number dialog starting with `text`; value as EditFloatValue.
bool EditFloatFrom(const WideString &caption,
                   double min,
                   double max,
                   double &value,
                   std::int32_t digits,
                   const WideString &unit,
                   const WideString &text)
{
    TEditForm form;
    form.ValidateType = TValidateType::vtFloat;
    form.Caption = caption;
    form.Unit = unit;
    form.Min = min;
    form.Max = max;
    form.DecimalCount = digits;
    form.EditText = text;
    if (form.ShowModal() != mrOk) {
        return false;
    }
    // OK on the text as it started keeps the value, also where the text rounds it.
    if (form.EditText != WithoutUnit(text, unit)) {
        value = StrToFloatEx(form.EditText);
    }
    return true;
}

} // namespace

bool EditFloatValue(const WideString &caption,
                    double min,
                    double max,
                    double &value,
                    std::int32_t digits,
                    const WideString &unit)
{
    const WideString text = EditFloatStartText(
        value, digits, FirstEditRules(TValidateType::vtFloat, min, max, digits, unit));
    return EditFloatFrom(caption, min, max, value, digits, unit, text);
}

bool EditFloatValueWithUnit(
    const WideString &caption, double min, double max, double &value, const WideString &unit)
{
    return EditFloatFrom(
        caption,
        min,
        max,
        value,
        /*digits=*/-1,
        unit,
        SettingEditText(value, FirstEditRules(TValidateType::vtFloat, min, max, -1, unit)));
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
