/*
 * Lets the user edit one property through a dialog chosen by its type, and repeats after a refused
 * value. EditPropertyValue runs rounds of EditOnce, which picks an editor; the editor reads the
 * current display value, shows its dialog, writes the result and then traces it. Cancel and
 * success both return normally and end the loop, so only an exception can lead to another round.
 * The TAttempt passed down tells the loop whether the exception came after OK, and every editor
 * must therefore set Confirmed before it writes.
 */
#include "ui/base/PropertyValueEditing.h"

#include "common/StringConversionRoutines.h"
#include "common/StringRoutines.h"
#include "common/TUsageStatistics.h"
#include "common/UnitRoutines.h"
#include "foundation/AttributeAccess.h"
#include "foundation/EJxInterfaceItem.h"
#include "foundation/IJxProperty.h"
#include "foundation/InterfaceItemNames.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/Variant.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/TDialogProvider.h"
#include "ui/base/TEditFormMultiKnd.h"
#include "ui/base/ValueLimits.h"

#include <cmath>
#include <limits>
#include <vector>

namespace kelvara {

namespace {

// How one attempt ended. Confirmed is set once the user pressed OK, before the value is
// written: an error from then on is a refused value, worth another attempt.
struct TAttempt
{
    bool Confirmed = false;
    bool Written = false;
};

WideString UserDefinedName(IJxProperty *property)
{
    return Utf8ToWide(property->GetItemName()) + u".UserDefined";
}

// The property's unit as the user sees it.
WideString DisplayUnit(IJxProperty *property)
{
    return UnitToDisplayText(GetAttributeUnit(property));
}

WideString CaptionWithUnit(IJxProperty *property)
{
    // A name "Width" with the unit "mm" gives "Width [mm]"; without a unit the brackets are left
    // out as well.
    WideString caption = GetInterfaceItemDisplayName(property);
    const WideString unit = DisplayUnit(property);
    if (!unit.empty()) {
        caption += u" [" + unit + u"]";
    }
    return caption;
}

// "<min> .. <max>" of one kind, as its radio button shows it before the unit.
WideString RangeCaption(const TEditKind &kind)
{
    // Only the maximum is trimmed. The minimum keeps whatever blanks its text ends with, as no
    // blank is added before the dots.
    return FloatToStrSI(kind.rMin, 6, 3, /*keepTrailingZeros=*/false) + u".. "
           + WideString(Trim(FloatToStrSI(kind.rMax, 6, 3, /*keepTrailingZeros=*/false)));
}

bool DiffersFrom(double a, double b) noexcept
{
    // Written as a negated equality so that NaN differs from everything, itself included.
    return !(a == b);
}

// The multi-kind dialog of a number with alternative ranges. On OK `value` is the typed
// value in the property's own display scale.
bool EditInRanges(IJxProperty *property,
                  bool hasValue,
                  double &value,
                  double rawMin,
                  double rawMax,
                  double dMin,
                  double dMax,
                  const std::vector<double> &gains,
                  const std::vector<double> &offsets,
                  const std::vector<WideString> &units,
                  TAttempt &attempt)
{
    TEditFormMultiKnd form;
    form.ValidateType = TValidateType::vtFloat;
    form.Caption = GetInterfaceItemDisplayName(property);
    form.Min = dMin;
    form.Max = dMax;
    form.Unit = DisplayUnit(property);
    // The value with the property's decimals ("0.500"), or as menus show it ("20 µs") where
    // those would show a small value as 0; the setting itself may carry more digits than the
    // menus' text, and OK on the text as it started keeps them.
    form.EditText =
        hasValue ? EditFloatStartText(
            value,
            GetAttributeDecimalCount(property),
            FirstEditRules(form.ValidateType, form.Min, form.Max, form.DecimalCount, form.Unit))
                 : WideString();
    // Kind 0 is the property's own display range, so alternative i sits at index i + 1; the
    // conversion after OK undoes that shift.
    form.SetKindCount(static_cast<std::int32_t>(gains.size()) + 1);
    form.Kinds[0] = {u"", dMin, dMax, DisplayUnit(property), TValidateType::vtFloat};
    for (std::size_t i = 0; i < gains.size(); ++i) {
        // Alternative gains and offsets apply to the raw limits, not to the display limits: raw 0
        // to 2 with gain 1000 and offset 0 gives 0 to 2000.
        form.Kinds[i + 1] = {u"",
                             rawMin * gains[i] + offsets[i],
                             rawMax * gains[i] + offsets[i],
                             units[i],
                             TValidateType::vtFloat};
    }
    for (TEditKind &kind : form.Kinds) {
        kind.wsCaption = RangeCaption(kind);
    }
    form.SetCurrentKind(0);
    form.AutoConvert = true;
    form.SetIniInputKindID(property->GetItemName());
    // Read back after the set-up instead of taken as 0, so that the comparison after OK starts
    // from the kind the form really holds.
    const std::int32_t startKind = form.CurrentKind();
    // The text is compared without its unit after OK, so the unit has to come off the starting
    // text too.
    const WideString startNumber = WithoutUnit(form.EditText, form.Unit);
    const double startValue = value;
    if (form.ShowModal() != mrOk) {
        return false;
    }
    // Set before the text is converted, so that an exception from the conversion counts as a
    // refused value and brings the dialog back.
    attempt.Confirmed = true;
    const std::int32_t k = form.CurrentKind();
    // Untouched text in the same kind keeps the full value: 0.12345 shown as "0.123" stays
    // 0.12345. In another kind the same digits mean another value, so the kind must match as well.
    if (hasValue && k == startKind && form.EditText == startNumber) {
        value = startValue;
        return true;
    }
    const double typed = StrToFloatEx(form.EditText);
    if (k <= 0) {
        value = typed;
    } else {
        const auto i = static_cast<std::size_t>(k - 1);
        // Back to raw through the alternative's scale, then into the property's display scale.
        // With alternative gain 1000 and offset 0, and property gain 10 and offset 1, a typed 2000
        // is raw 2 and gives 21.
        value = ((typed - offsets[i]) / gains[i]) * GetAttributeGain(property)
                + GetAttributeOffset(property);
    }
    return true;
}

bool EditFloat(IJxProperty *property, TAttempt &attempt)
{
    const Variant display = GetPropertyDisplayValue(property);
    const bool hasValue = !VarIsEmpty(display);
    // NaN stands for "no value", so that an empty property does not pass for one that holds 0.
    double value = hasValue ? display.AsDouble() : std::numeric_limits<double>::quiet_NaN();
    const double rawMin = GetAttributeMin(property).AsDouble();
    const double rawMax = GetAttributeMax(property).AsDouble();
    const double gain = GetAttributeGain(property);
    const double offset = GetAttributeOffset(property);
    const double dMin = rawMin * gain + offset;
    const double dMax = rawMax * gain + offset;

    std::vector<double> gains;
    std::vector<double> offsets;
    std::vector<WideString> units;
    bool confirmed = false;
    // Equal display limits leave no range to convert, so the plain number dialog is used even when
    // the property has alternatives.
    if (DiffersFrom(dMin, dMax) && GetAttributeAlternativeRanges(property, gains, offsets, units)) {
        confirmed = EditInRanges(
            property, hasValue, value, rawMin, rawMax, dMin, dMax, gains, offsets, units, attempt);
    } else {
        confirmed = EditFloatValue(CaptionWithUnit(property),
                                   dMin,
                                   dMax,
                                   value,
                                   GetAttributeDecimalCount(property),
                                   DisplayUnit(property));
    }
    if (!confirmed) {
        return false;
    }
    // The plain dialog knows nothing of the attempt, so its OK is noted here; after the multi-kind
    // dialog this only repeats the mark.
    attempt.Confirmed = true;
    // With limits 0 to 10 a typed -5 becomes 0. Equal limits skip this step, and NaN passes
    // unchanged because the comparison is false.
    if (DiffersFrom(dMin, dMax) && dMin > value) {
        value = dMin;
    }
    // Written before it is traced, so a value the property refuses with an exception never reaches
    // the statistics.
    SetPropertyDisplayValue(property, Variant(value));
    GlobalUsageStatistics().TraceAction(UserDefinedName(property), value);
    return true;
}

bool EditInteger(IJxProperty *property, TAttempt &attempt)
{
    std::int64_t min = 0;
    std::int64_t max = 0;
    GetAttributeMinMaxDisplayInt64(property, min, max);
    // Read again in each round, so after a refusal the dialog starts from the property's current
    // value, not from the refused one.
    std::int64_t value = GetPropertyDisplayValue(property).AsInt64();
    if (!EditIntegerValue(CaptionWithUnit(property), min, max, value, DisplayUnit(property))) {
        return false;
    }
    attempt.Confirmed = true;
    SetPropertyDisplayValue(property, Variant(value));
    GlobalUsageStatistics().TraceAction(UserDefinedName(property), value);
    return true;
}

// `text` is taken by value because the dialog edits it in place; after OK it holds what is written
// and traced.
bool EditText(IJxProperty *property, const WideString &caption, WideString text, TAttempt &attempt)
{
    if (!EditStringValue(caption, text, TValidateEvent())) {
        return false;
    }
    attempt.Confirmed = true;
    SetPropertyDisplayValue(property, Variant(text));
    GlobalUsageStatistics().TraceAction(UserDefinedName(property), std::u16string_view(text));
    return true;
}

bool EditColor(IJxProperty *property, TAttempt &attempt)
{
    TColor color = static_cast<TColor>(GetPropertyDisplayValue(property).AsInteger());
    if (!Dialogs().SelectColor(color)) {
        return false;
    }
    attempt.Confirmed = true;
    // The property gets the colour as a signed 32-bit number; the trace widens that same number to
    // 64 bits.
    const auto value = static_cast<std::int32_t>(color);
    SetPropertyDisplayValue(property, Variant(value));
    GlobalUsageStatistics().TraceAction(UserDefinedName(property), std::int64_t{value});
    return true;
}

// One attempt: the first rule that fits the property's type decides the dialog.
bool EditOnce(IJxProperty *property, TAttempt &attempt)
{
    // The order matters: a colour that is also numeric must get the colour dialog, and a property
    // that fits none of the tests ends with false.
    if (PropertyIsColor(property)) {
        return EditColor(property, attempt);
    }
    if (PropertyIsNumeric(property)) {
        return PropertyIsInteger(property) ? EditInteger(property, attempt)
                                           : EditFloat(property, attempt);
    }
    if (PropertyIsString(property)) {
        return EditText(property,
                        GetInterfaceItemDisplayName(property),
                        GetPropertyDisplayValue(property).AsString(),
                        attempt);
    }
    if (PropertyIsVariant(property)) {
        // Unlike a string, whose blanks are shown as they are, a variant's text is trimmed and its
        // caption carries the unit.
        return EditText(property,
                        CaptionWithUnit(property),
                        WideString(Trim(GetPropertyDisplayValue(property).AsString())),
                        attempt);
    }
    return false;
}

} // namespace

bool EditPropertyValue(IJxProperty *property)
{
    for (;;) {
        // New in each round: a Confirmed left over from an earlier OK would make a property that
        // can no longer be read loop forever.
        TAttempt attempt;
        try {
            return EditOnce(property, attempt);
        } catch (const EJxInterfaceItem &error) {
            MessageDlgW(error.Message(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        } catch (const std::exception &) {
            // Shown nowhere, as the property's own errors are the ones the user can act on.
        }
        // Reached only after an exception. Without an OK the failure came from reading or from the
        // dialog, and another round could fail the same way.
        if (!attempt.Confirmed) {
            return false;
        }
    }
}

} // namespace kelvara
