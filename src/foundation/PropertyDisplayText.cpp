/*
 * Turns the current value of a property into display text. GetPropertyDisplayText looks for an
 * alias first and otherwise joins the text from GetPropertyValueText with unit, postfix and
 * alternative ranges. GetPropertyValueText chooses the format by the property's type, and the
 * order of its tests decides how an empty value is shown. Aliases and alternative ranges work on
 * the raw value, plain numbers on the display value.
 */
#include "foundation/PropertyDisplayText.h"

#include "common/StringConversionRoutines.h"
#include "common/StringRoutines.h"
#include "common/TextTable.h"
#include "common/UnitRoutines.h"
#include "common/VariantRoutines.h"
#include "foundation/AttributeAccess.h"
#include "foundation/EnumItemInfo.h"
#include "foundation/IJxProperty.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/rtl/Variant.h"

#include <vector>

namespace kelvara {
namespace {

constexpr std::uint32_t JXID_MixedValues = 0x100036;
constexpr std::uint32_t JXID_BooleanTrue = 0x10030E;
constexpr std::uint32_t JXID_BooleanFalse = 0x10034C;

// Walks the positions of the element type and maps each to a value through GetEnumItemOrderValue,
// so members appear in that order and not by bit number. When the mapping changes nothing, image 5
// (bits 0 and 2) lists the texts of 0 and 2.
WideString SetMembersText(const TTypeInfo *setType, std::uint32_t image)
{
    if (image == 0) {
        return u"[]";
    }
    const TTypeInfo *element = setType->ElementType;
    WideString text;
    if (element == nullptr) {
        return text;
    }
    for (std::int32_t i = element->MinValue; i <= element->MaxValue; ++i) {
        const std::uint32_t v = GetEnumItemOrderValue(element, static_cast<std::uint32_t>(i));
        if (SetImageHolds(image, v)) {
            AppendWithSeparatorWide(text, GetEnumItemText(element, v), u", ");
        }
    }
    return text;
}

} // namespace

WideString MixedValuesText()
{
    return UITexts.GetItem(JXID_MixedValues);
}

WideString DisplayNumberText(double value, bool unitPrefixAllowed)
{
    if (unitPrefixAllowed) {
        return FloatToStrPrefix(value, 6, 3, /*keepTrailingZeros=*/false);
    }
    return FloatToStrGeneral(value, 8, FormatSettings) + u" ";
}

WideString TrimEndBlanks(std::u16string_view text)
{
    while (!text.empty() && text.back() == u' ') {
        text.remove_suffix(1);
    }
    return WideString(text);
}

bool TryGetAliasText(IJxProperty *property, const Variant &value, WideString &text)
{
    Variant keys;
    Variant texts;
    if (!GetAttributeValueAliases(property, keys, texts)) {
        return false;
    }
    // Keys and texts are parallel: the position of the key selects the text.
    const std::int32_t index = VarArrayIndexOf(keys, value);
    if (index < 0) {
        return false;
    }
    text = AliasTextAt(texts, index);
    return true;
}

bool TryGetAlternativeRangesText(IJxProperty *property, double rawValue, WideString &text)
{
    std::vector<double> gains;
    std::vector<double> offsets;
    std::vector<WideString> units;
    if (!GetAttributeAlternativeRanges(property, gains, offsets, units)) {
        return false;
    }
    text.clear();
    for (std::size_t i = 0; i < gains.size(); ++i) {
        // The arrays are read in parallel, so offsets and units must be at least as long as gains.
        // A raw value of 0.5 with gain 100 and offset -10 is shown as 40. Trimming removes the
        // blank that stays when the unit is empty.
        AppendWithSeparatorWide(
            text,
            TrimEndBlanks(FloatToStrPrefix(rawValue * gains[i] + offsets[i], 6, 3, /*keepTrailingZeros=*/false)
                          + units[i]),
            u" | ");
    }
    return true;
}

WideString GetPropertyValueText(IJxProperty *property)
{
    const TTypeInfo *kind = property->GetKind();
    const Variant value = property->GetValue();
    if (IsBooleanTypeInfo(kind)) {
        if (VarIsEmpty(value)) {
            return MixedValuesText();
        }
        return UITexts.GetItem(value.AsBoolean() ? JXID_BooleanTrue : JXID_BooleanFalse);
    }
    if (IsStringTypeInfo(kind)) {
        return VarToStr(GetPropertyDisplayValue(property));
    }
    // This test stands before the general check for empty values, so an empty variant property
    // goes through VarToStr and does not show the text for mixed values.
    if (IsVariantTypeInfo(kind)) {
        return VarToStr(value);
    }
    if (IsColorTypeInfo(kind)) {
        return {};
    }
    if (VarIsEmpty(value)) {
        return MixedValuesText();
    }
    if (IsEnumerationTypeInfo(kind)) {
        return GetEnumItemText(kind, static_cast<std::uint32_t>(value.AsInt64()));
    }
    if (IsSetTypeInfo(kind)) {
        return SetMembersText(kind, static_cast<std::uint32_t>(value.AsInt64()));
    }
    // Enumerations and sets above take the raw value as ordinal or bit image; only here does the
    // display value supply the number.
    return DisplayNumberText(GetPropertyDisplayValue(property).AsDouble(),
                             GetAttributeUnitPrefixAllowed(property));
}

WideString GetPropertyDisplayText(IJxProperty *property)
{
    const bool numeric = PropertyIsNumeric(property);
    const Variant value = property->GetValue();
    WideString alias;
    if ((numeric || PropertyIsVariant(property)) && TryGetAliasText(property, value, alias)) {
        return alias;
    }
    // The value text ends with a blank, so "1.5 " and "V" give "1.5 V", and without a unit the
    // blank is trimmed. The postfix is added after trimming, so its own blanks are kept.
    WideString text = TrimEndBlanks(GetPropertyValueText(property)
                                    + UnitToDisplayText(GetAttributeUnit(property)));
    text += GetAttributeValuePostfix(property);
    WideString ranges;
    // The empty test must come first, since a mixed selection has no number to convert.
    if (!VarIsEmpty(value) && numeric
        && TryGetAlternativeRangesText(property, value.AsDouble(), ranges)) {
        AppendWithSeparatorWide(text, ranges, u" | ");
    }
    return text;
}

} // namespace kelvara
