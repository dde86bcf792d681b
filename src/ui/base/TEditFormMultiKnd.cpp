/*
 * Lets a number be typed in one of several kinds and carries the typed text over when the kind
 * changes. EditValueWithKinds fills the form, selects the starting kind, shows the dialog and
 * reads number and kind back on OK. SetCurrentKind copies a kind's limits, unit and check into the
 * inherited fields by which OK judges the text. The settings key is read when it is set and
 * written when the dialog closes with mrOk.
 */
#include "ui/base/TEditFormMultiKnd.h"

#include "common/AppIni.h"
#include "common/FieldReplace.h"
#include "common/StringConversionRoutines.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "ui/base/ValueLimits.h"

#include <cmath>
#include <initializer_list>

namespace kelvara {

namespace {

constexpr std::u16string_view InputKindsSection = u"Input kinds";

bool EditValueWithKinds(const WideString &caption,
                        double &value,
                        std::int32_t &kind,
                        std::initializer_list<TEditKind> kinds,
                        bool autoConvert)
{
    TEditFormMultiKnd form;
    form.ValidateType = TValidateType::vtFloat;
    form.Caption = caption;
    // The first kind's limits and unit hold until a kind is selected: with `kind` -1 the selection
    // below does nothing, and the text is checked as a number against these. The list must not be
    // empty.
    form.Min = kinds.begin()->rMin;
    form.Max = kinds.begin()->rMax;
    form.Unit = kinds.begin()->wsUnit;
    form.EditText = FloatToStr(value);
    form.Kinds.assign(kinds);
    // This selection converts nothing, as no kind was current before it: `value` is taken as
    // already expressed in `kind`.
    form.SetCurrentKind(kind);
    form.AutoConvert = autoConvert;
    if (form.ShowModal() != mrOk) {
        return false;
    }
    value = StrToFloatEx(form.EditText);
    kind = form.CurrentKind();
    return true;
}

} // namespace

void TEditFormMultiKnd::SetKindCount(std::int32_t value)
{
    Kinds.resize(static_cast<std::size_t>(std::max(value, 0)));
    // When the current kind is dropped none is chosen, but Min, Max, Unit and ValidateType keep
    // its values until the next selection.
    if (FCurrentKind >= KindCount()) {
        FCurrentKind = -1;
    }
}

void TEditFormMultiKnd::SetCurrentKind(std::int32_t value)
{
    if (value == FCurrentKind || value < 0 || value >= KindCount()) {
        return;
    }
    const TEditKind &next = Kinds[static_cast<std::size_t>(value)];
    // The first selection has no kind to convert from, and equal limits would make the ratio below
    // divide by zero.
    if (AutoConvert && FCurrentKind >= 0 && ValidateType != TValidateType::vtNone
        && !EditText.empty() && next.ValidateType != TValidateType::vtNone && Max != Min) {
        try {
            const WideString number = WithoutUnit(EditText, Unit);
            const double typed = ValidateType == TValidateType::vtInteger
                                     ? static_cast<double>(StrToInt64Ex(number))
                                     : StrToFloatEx(number);
            // The value keeps its relative place between the limits: 4 in 0..10 gives 0.4, which
            // in 0..200 becomes 80. Nothing is clamped, so 12 becomes 240 and is left for OK to
            // judge.
            const double ratio = (typed - Min) / (Max - Min);
            const double converted = next.rMin + ratio * (next.rMax - next.rMin);
            if (std::isfinite(converted)) {
                // An integer kind gets a whole number; in the default rounding mode halves go to
                // the even neighbour, so 2.5 becomes 2.
                EditText = next.ValidateType == TValidateType::vtInteger
                               ? FloatToStr(std::nearbyint(converted))
                               : SettingEditText(converted,
                                                 FirstEditRules(next.ValidateType,
                                                                next.rMin,
                                                                next.rMax,
                                                                DecimalCount,
                                                                next.wsUnit));
            }
        } catch (const Exception &) {
            // The text stays as it is.
        }
    }
    // These fields still describe the kind being left while the conversion reads them, so they
    // change only after it.
    FCurrentKind = value;
    Min = next.rMin;
    Max = next.rMax;
    Unit = next.wsUnit;
    ValidateType = next.ValidateType;
}

void TEditFormMultiKnd::SetIniInputKindID(const std::string &value)
{
    if (!Replace(FIniInputKindID, value)) {
        return;
    }
    if (!value.empty()) {
        std::int32_t kind;
        {
            TAppIniUse use;
            // The current kind is the default, and SetCurrentKind ignores it as well as an index
            // out of range, so a missing or outdated entry changes nothing. Kinds must be filled
            // before the key is set, or every index is refused.
            kind = use.Ini().ReadInteger(InputKindsSection, Utf8ToWide(value), FCurrentKind);
        }
        SetCurrentKind(kind);
    }
}

WideString TEditFormMultiKnd::KindCaption(std::int32_t index) const
{
    // An index outside the kinds throws std::out_of_range; a negative one does too, as the cast
    // makes it huge.
    const TEditKind &kind = Kinds.at(static_cast<std::size_t>(index));
    return kind.wsCaption + u" [" + kind.wsUnit + u"]";
}

void TEditFormMultiKnd::Closing(TModalResult result)
{
    // With no kind chosen -1 is written, which SetCurrentKind ignores when it is read back.
    if (result == mrOk && !FIniInputKindID.empty()) {
        TAppIniUse use;
        use.Ini().WriteInteger(InputKindsSection, Utf8ToWide(FIniInputKindID), FCurrentKind);
        use.Ini().UpdateFile();
    }
}

bool EditValueWithTwoKinds(const WideString &caption,
                           double &value,
                           std::int32_t &kind,
                           const TEditKind &kind0,
                           const TEditKind &kind1,
                           bool autoConvert)
{
    return EditValueWithKinds(caption, value, kind, {kind0, kind1}, autoConvert);
}

bool EditValueWithThreeKinds(const WideString &caption,
                             double &value,
                             std::int32_t &kind,
                             const TEditKind &kind0,
                             const TEditKind &kind1,
                             const TEditKind &kind2,
                             bool autoConvert)
{
    return EditValueWithKinds(caption, value, kind, {kind0, kind1, kind2}, autoConvert);
}

} // namespace kelvara
