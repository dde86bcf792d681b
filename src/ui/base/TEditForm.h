#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/TObject.h"
#include "foundation/UIEnumerations.h"
#include "platform/rtl/WideString.h"
#include "ui/base/DialogTypes.h"
#include "ui/base/ValueLimits.h"

#include <cstdint>

namespace kelvara {

// The value dialog without its window: the typed text and how OK judges it. OK checks the
// text as an integer or a number within Min..Max (equal limits switch the range off), with
// or without the Unit after it, then through OnValidate; a refusal shows the error in a message box
// and keeps the dialog open. The window (or a test) types into EditText and calls OKClicked. Main
// thread.
class TEditForm : public TObject
{
public:
    TEditForm();
    ~TEditForm() override;
    TEditForm(const TEditForm &) = delete;
    TEditForm &operator=(const TEditForm &) = delete;

    WideString Caption;
    WideString EditText;
    // Shown in place of each typed character when not 0 (password prompts).
    char16_t PasswordChar = 0;

    TValidateEvent OnValidate;
    TValidateType ValidateType = TValidateType::vtNone;
    double Min = 0;
    double Max = 0;
    // Decimals shown of a number; below 0 none given. The lower limit of a number is
    // rounded to them, so that the minimum the user sees is accepted.
    std::int32_t DecimalCount = 0;
    // The value's unit as the user sees it, shown with the limits when a value is refused;
    // empty for none.
    WideString Unit;

    // The user pressed OK: true when the dialog may close with mrOk; otherwise the error
    // was shown. A number accepted with the unit after it ("40 MHz") loses the unit in
    // EditText before OnValidate sees it, so that EditText reads as a number.
    virtual bool OKClicked();
    // The dialog closes with `result`.
    virtual void Closing(TModalResult result);

    // Shows the dialog through Dialogs() and answers how it ended.
    TModalResult ShowModal();

protected:
    // The rules OK checks EditText by.
    TValueRules Rules() const;
    // True when `message` is empty; otherwise shows it in an error box and answers false.
    static bool Accepts(const WideString &message);
};

// Value dialogs in one call: true exactly when the user pressed OK, and only then is Value
// written. Numbers are read as expressions with SI prefixes ("1k5"); `caption` titles the
// dialog; `unit` (as the user sees it) goes with the limits of a refusal. A number dialog
// starts with EditFloatStartText; OK on the text as it started leaves the value as it was.
bool EditIntegerValue(const WideString &caption,
                      std::int64_t min,
                      std::int64_t max,
                      std::int64_t &value,
                      const WideString &unit = {});
bool EditFloatValue(const WideString &caption,
                    double min,
                    double max,
                    double &value,
                    std::int32_t digits,
                    const WideString &unit = {});
// As EditFloatValue without fixed decimals, starting with the value as menus show it: with
// SI prefix and `unit` ("2 µs", SettingEditText); typed back with or without the unit. OK on
// the text as it started leaves `value` as it was.
bool EditFloatValueWithUnit(
    const WideString &caption, double min, double max, double &value, const WideString &unit);
bool EditStringValue(const WideString &caption,
                     WideString &value,
                     const TValidateEvent &onValidate);

// The width of a value dialog's window: the form's 299 pixels, or wider when its title,
// `titleTextWidth` pixels in the title bar's font, needs more room beside the window
// manager's icon and buttons; at most `screenWidth` when that is above 0.
std::int32_t EditFormWidth(std::int32_t titleTextWidth, std::int32_t screenWidth) noexcept;

// The first text of a value dialog for `value` shown with `digits` decimals: empty for
// NaN; fixed-point with the decimals when digits >= 0 and the value is at least
// 10^-digits (taken in single precision) or below 1e-18 (so 0 and negative values too),
// with as many more decimals as read back as the value itself where those do not ("0.500",
// but "0.1236" for a limit of 0.1236 with 3 decimals); else the shortest general text that
// reads back as the value.
WideString EditFloatText(double value, std::int32_t digits);

// The first text of a number dialog whose field is checked by `rules`: EditFloatText where
// that shows the value with `digits` decimals in fixed-point, or where the field has no
// unit; else the value as menus show it with the unit ("20 µs", SettingEditText).
WideString EditFloatStartText(double value, std::int32_t digits, const TValueRules &rules);

} // namespace kelvara
