/*
 * Turns a property into a menu model, built completely in the constructor. The property's type
 * picks the path: a Boolean becomes a check state, enumerations and sets list their elements, and
 * other supported types try value presets first, then sample counts, then a plain caption ending
 * in dots. The preset builders append to one shared item list and compare against the value read
 * at the start, so that value must be stored before they run. CanHavePresets makes a similar
 * decision from type, attributes and limits without building anything.
 */
#include "foundation/TJxPropertyUIValues.h"

#include "common/StringConversionRoutines.h"
#include "common/StringRoutines.h"
#include "common/TextTable.h"
#include "common/UnitRoutines.h"
#include "foundation/AttributeAccess.h"
#include "foundation/AttributeNames.h"
#include "foundation/EnumItemInfo.h"
#include "foundation/IJxAttribute.h"
#include "foundation/IJxProperty.h"
#include "foundation/PropertyDisplayText.h"
#include "foundation/PublishedTypes.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/TypeInfo.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

namespace kelvara {
namespace {

constexpr std::uint32_t JXID_CustomValue = 0x10009F;
constexpr char16_t RightAlignRest = u'\u0008';

// The native limits as stored values. The display scaling of the limits is left out: the
// presets are values to store, and their captions scale each one for display.
void NativeLimits(IJxProperty *property, std::int64_t &aMin, std::int64_t &aMax)
{
    aMin = GetAttributeNativeMin(property).AsInt64();
    aMax = GetAttributeNativeMax(property).AsInt64();
}

bool IsSmallRange(std::int64_t aMin, std::int64_t aMax)
{
    // The subtraction is done in doubles because the span of two 64-bit limits can overflow an
    // integer. Limits 0 to 9 give 9.9 and pass as ten values; 0 to 10 give 10.9 and fail. A low
    // limit above the high one also passes and later yields no candidates.
    return static_cast<double>(aMax) - static_cast<double>(aMin) + 0.9 <= 10;
}

bool IsPowerOfTwo(std::int64_t n)
{
    // The sign test comes first because the smallest 64-bit integer, cast to unsigned, also has a
    // single bit set.
    return n > 0 && std::has_single_bit(static_cast<std::uint64_t>(n));
}

Variant IntegerVariant(std::int64_t n)
{
    // Values that fit are stored as 32-bit variants; only larger ones take the 64-bit form.
    if (n >= std::numeric_limits<std::int32_t>::min()
        && n <= std::numeric_limits<std::int32_t>::max()) {
        return Variant(static_cast<std::int32_t>(n));
    }
    return Variant(n);
}

// An "s" attribute holding at least one value.
bool AllowedValues(IJxProperty *property, Variant &values)
{
    const TComPtr<IJxAttribute> attribute = FindAttribute(property, AttrAllowedSet);
    if (!attribute) {
        return false;
    }
    values = attribute->GetValue();
    // An empty array has its high bound below its low bound and counts as no allowed set, so
    // AddValuePresets goes on to the integer range.
    return VarIsArray(values) && VarArrayHighBound(values, 1) >= VarArrayLowBound(values, 1);
}

WideString InParentheses(std::u16string_view text)
{
    WideString result;
    result += RightAlignRest;
    result += u"(";
    result += text;
    result += u")";
    return result;
}

} // namespace

TJxPropertyUIValues::TJxPropertyUIValues(IJxProperty *property)
{
    FCaption = property->GetItemDisplayName();
    const TTypeInfo *kind = property->GetKind();
    FPropertyValue = property->GetValue();
    if (IsBooleanTypeInfo(kind)) {
        FIsBool = true;
        // An unassigned value shows as unchecked and is never converted.
        FChecked = !VarIsEmpty(FPropertyValue) && FPropertyValue.AsBoolean();
        return;
    }
    if (IsEnumerationTypeInfo(kind) || IsSetTypeInfo(kind)) {
        AddEnumerationPresets(property, IsSetTypeInfo(kind));
        return;
    }
    const bool integer = IsIntegerTypeInfo(kind);
    if (!integer && !IsNumericTypeInfo(kind) && !IsStringTypeInfo(kind)
        && !IsVariantTypeInfo(kind)) {
        return;
    }
    // True means the presets were settled, even if none were added; the parent entry is then
    // disabled because there is nothing to choose. Sample counts come second, so a count with an
    // allowed set or a small range gets those values instead.
    if (AddValuePresets(property)) {
        FEnabled = Count() > 0;
    } else if (integer && kind->Name == TypeInfoDataSize.Name) {
        AddSampleCountPresets(property);
    } else {
        FCaption += u"...";
    }
    if (!VarIsEmpty(FPropertyValue)) {
        const WideString text = GetPropertyDisplayText(property);
        if (!text.empty()) {
            FCaption += InParentheses(text);
        }
    }
}

TJxPropertyUIValues::~TJxPropertyUIValues() = default;

const TJxPropertyUISubValue &TJxPropertyUIValues::GetItem(std::int32_t nIndex) const
{
    if (nIndex < 0 || nIndex >= Count()) {
        throw EListError();
    }
    return *FItems[static_cast<std::size_t>(nIndex)];
}

TJxPropertyUISubValue &TJxPropertyUIValues::AddItem()
{
    // Items are allocated one by one, so a returned reference stays valid when later additions
    // grow the vector.
    return *FItems.emplace_back(std::make_unique<TJxPropertyUISubValue>());
}

bool TJxPropertyUIValues::AnyChecked() const noexcept
{
    return std::any_of(
        FItems.begin(), FItems.end(), [](const auto &item) { return item->Checked(); });
}

void TJxPropertyUIValues::AddEnumerationPresets(IJxProperty *property, bool isSet)
{
    const TTypeInfo *type = isSet ? property->GetKind()->ElementType : property->GetKind();
    if (type == nullptr) {
        return;
    }
    const std::uint32_t allowed = GetAttributeAllowedSet(property);
    const bool assigned = !VarIsEmpty(FPropertyValue);
    // An unassigned enumeration uses -1, which no unsigned element value equals once widened, so
    // nothing is checked. An unassigned set uses 0, an image without elements.
    const std::int64_t current = assigned ? FPropertyValue.AsInt64() : (isSet ? 0 : -1);
    WideString summary;
    // Brackets mark a set that is assigned but empty; an unassigned one gets no summary at all.
    if (isSet && assigned && current == 0) {
        summary = u"[]";
    }
    for (std::int32_t i = type->MinValue; i <= type->MaxValue; ++i) {
        // The loop runs over positions, while captions, masks and stored values use the element
        // value mapped from the position.
        const std::uint32_t v = GetEnumItemOrderValue(type, static_cast<std::uint32_t>(i));
        // A disallowed enumeration value is left out. A disallowed set element stays in the list,
        // disabled, so that it can still show as checked when the current set holds it.
        if (!isSet && !MaskAllows(allowed, v)) {
            continue;
        }
        TJxPropertyUISubValue &item = AddItem();
        item.FCaption = GetEnumItemText(type, v);
        item.FEnabled = MaskAllows(allowed, v);
        item.FValue = Variant(static_cast<std::int32_t>(v));
        if (isSet) {
            item.FChecked = SetImageHolds(static_cast<std::uint32_t>(current), v);
            if (item.FChecked) {
                AppendWithSeparatorWide(summary, item.FCaption, u", ");
            }
        } else {
            item.FRadioItem = true;
            if (static_cast<std::int64_t>(v) == current) {
                item.FChecked = true;
                summary = item.FCaption;
            }
        }
    }
    if (!summary.empty()) {
        FCaption += InParentheses(summary);
    }
}

// Returns false to let the constructor try another form, and true once the candidates are settled,
// which includes the case where too few exist to offer a choice.
bool TJxPropertyUIValues::AddValuePresets(IJxProperty *property)
{
    std::vector<Variant> candidates;
    Variant allowed;
    const bool fromAllowedSet = AllowedValues(property, allowed);
    if (fromAllowedSet) {
        const std::int32_t high = VarArrayHighBound(allowed, 1);
        for (std::int32_t i = VarArrayLowBound(allowed, 1); i <= high; ++i) {
            candidates.push_back(VarArrayGet(allowed, {i}));
        }
    } else if (PropertyIsInteger(property)) {
        std::int64_t low = 0;
        std::int64_t high = 0;
        NativeLimits(property, low, high);
        // A wide range is refused before the loop below, which would otherwise create one entry
        // per integer.
        if (!IsSmallRange(low, high)) {
            return false;
        }
        for (std::int64_t n = low; n <= high; ++n) {
            candidates.push_back(IntegerVariant(n));
        }
    } else {
        return false;
    }
    const bool userDefined = fromAllowedSet && GetAttributeUserDefinedAllowed(property);
    // A single candidate is no choice, so no items are added, unless a custom entry will join it
    // and make two.
    if (candidates.size() < 2 && !(candidates.size() == 1 && userDefined)) {
        return true;
    }
    const bool numeric = PropertyIsNumeric(property);
    const bool isVariant = PropertyIsVariant(property);
    const bool prefixAllowed = GetAttributeUnitPrefixAllowed(property);
    const WideString unit = GetAttributeUnit(property);
    const WideString postfix = GetAttributeValuePostfix(property);
    bool numberCaption = false;
    bool anyRanges = false;
    for (const Variant &candidate : candidates) {
        TJxPropertyUISubValue &item = AddItem();
        item.FValue = candidate;
        WideString caption;
        // When an alias is found it is already in the caption, and the other branch is skipped too
        // because it excludes numeric and variant properties. The alias thus stays without unit,
        // postfix or ranges.
        if ((numeric || isVariant) && !TryGetAliasText(property, candidate, caption)) {
            const Variant display = DisplayValueOf(property, candidate);
            caption = isVariant ? VarToStr(display)
                                : DisplayNumberText(display.AsDouble(), prefixAllowed);
            caption = unit != UnitNone ? caption + UnitToDisplayText(unit) : TrimEndBlanks(caption);
            caption += postfix;
            WideString ranges;
            if (TryGetAlternativeRangesText(property, candidate.AsDouble(), ranges)) {
                anyRanges = true;
                caption += u" \t(" + ranges + u")";
            }
            numberCaption = true;
        } else if (!numeric && !isVariant) {
            caption = VarToStr(candidate);
        }
        item.FCaption = std::move(caption);
        item.FRadioItem = true;
        item.FChecked = VariantValuesMatch(candidate, FPropertyValue);
    }
    // Right alignment needs at least one number caption and no tabbed ranges text. It runs before
    // the custom entry is added, so that entry keeps its left alignment.
    if ((numeric || isVariant) && numberCaption && !anyRanges) {
        for (const auto &item : FItems) {
            item->FAlignment = TAlignment::taRightJustify;
        }
    }
    if (userDefined) {
        // The custom entry is checked when a value exists that matched no preset, which can be
        // judged only after the loop has set every check mark.
        AddCustomValuePreset(!VarIsEmpty(FPropertyValue) && !AnyChecked());
    }
    return true;
}

void TJxPropertyUIValues::AddSampleCountPresets(IJxProperty *property)
{
    // Here -1 stands for an unassigned value; it also keeps the custom entry unchecked at the end.
    const std::int64_t current = VarIsEmpty(FPropertyValue) ? -1 : FPropertyValue.AsInt64();
    std::int64_t low = 0;
    std::int64_t high = 0;
    NativeLimits(property, low, high);
    const WideString unit = UnitToDisplayText(GetAttributeUnit(property));
    const auto add = [&](std::int64_t n) -> TJxPropertyUISubValue & {
        TJxPropertyUISubValue &item = AddItem();
        const double value = static_cast<double>(n);
        item.FCaption = (IsPowerOfTwo(n) ? FloatToStrBinaryPrefix(value, 3, 0, /*keepDecimals=*/false)
                                         : FloatToStrSI(value, 6, 3, /*keepTrailingZeros=*/false))
                        + unit;
        item.FAlignment = TAlignment::taRightJustify;
        item.FChecked = n == current;
        item.FValue = Variant(n);
        item.FRadioItem = true;
        return item;
    };
    TJxPropertyUISubValue &maximum = add(high);
    // A maximum that is no power of two shows its full integer instead of a prefixed form.
    if (!IsPowerOfTwo(high)) {
        maximum.FCaption = IntToStr(high) + u" " + unit;
    }
    if (high > 2) {
        // Working from high - 1 finds the largest power of two strictly below the maximum, which
        // is already listed. For 1024, 1023 has 10 bits, giving 2 to the 9th, or 512; for 1000 the
        // result is 512 as well.
        const int bits = std::min(
            static_cast<int>(std::bit_width(static_cast<std::uint64_t>(high - 1))) - 1, 62);
        const std::int64_t lowest = low > 64 ? low : 64;
        for (std::int64_t n = std::int64_t{1} << bits; n >= lowest; n /= 2) {
            add(n);
        }
        const std::int64_t lowestStep = low > 50 ? low : 50;
        std::int64_t decade = 1;
        // Comparing with high / 10 avoids overflow in the multiplication. With a maximum of 3000
        // the decade grows from 1 to 1000 and stops, as 1000 exceeds 300.
        while (decade <= high / 10) {
            decade *= 10;
        }
        bool first = true;
        for (; decade > 0; decade /= 10) {
            bool below = false;
            // Multipliers descend so that the steps do too, and the first one below the minimum
            // can end both loops. For a maximum of 3000 and a low limit of 50 or less, 5000 is
            // skipped, then 2000, 1000, 500, 200, 100 and 50 are added, and 20 stops the search.
            for (const std::int64_t multiplier : {5, 2, 1}) {
                const std::int64_t n = multiplier * decade;
                if (n < lowestStep) {
                    below = true;
                    break;
                }
                if (n > high) {
                    continue;
                }
                // Only the first step added starts a new menu column, which separates the steps
                // from the maximum and the powers of two.
                add(n).FIsBreak = std::exchange(first, false);
            }
            if (below) {
                break;
            }
        }
    }
    AddCustomValuePreset(current >= 0 && !AnyChecked());
}

void TJxPropertyUIValues::AddCustomValuePreset(bool checked)
{
    TJxPropertyUISubValue &item = AddItem();
    item.FCaption = UITexts.GetItem(JXID_CustomValue) + u"...";
    item.FRadioItem = true;
    item.FChecked = checked;
}

// True does not promise entries: a property with one allowed value and no custom entry passes
// here, yet the constructor adds no items and disables the parent.
bool TJxPropertyUIValues::CanHavePresets(IJxProperty *property)
{
    const TTypeInfo *kind = property->GetKind();
    if (IsEnumerationTypeInfo(kind) || IsSetTypeInfo(kind)) {
        return true;
    }
    if (FindAttribute(property, AttrAllowedSet)
        || (kind != nullptr && kind->Name == TypeInfoDataSize.Name)) {
        return true;
    }
    // The native limits are read for integer types only, after the cheaper type and attribute
    // tests have failed.
    if (!IsIntegerTypeInfo(kind)) {
        return false;
    }
    std::int64_t low = 0;
    std::int64_t high = 0;
    NativeLimits(property, low, high);
    return IsSmallRange(low, high);
}

bool PropertyCanHavePresets(IJxProperty *property)
{
    return TJxPropertyUIValues::CanHavePresets(property);
}

} // namespace kelvara
