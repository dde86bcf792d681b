/*
 * Reads a property's attributes and falls back to defaults derived from its type when an attribute
 * is absent. Lookups go through FindAttribute and TryGetAttributeValue; the getters for gain,
 * offset, unit, limits and masks build on these. Gain and offset link two scales: a stored value
 * times gain plus offset is the displayed value, and SetPropertyDisplayValue reverses this. The
 * remaining functions compare variants and step a number to its next round value. Nothing is
 * cached, so each call reads the attributes afresh.
 */
#include "foundation/AttributeAccess.h"

#include "common/TextTable.h"
#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "common/VariantRoutines.h"
#include "foundation/AttributeNames.h"
#include "foundation/EJxInterfaceItem.h"
#include "foundation/IJxAttribute.h"
#include "foundation/IJxProperty.h"
#include "foundation/PublishedTypes.h"
#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TypeInfo.h"

#include <cmath>
#include <limits>

namespace kelvara {
namespace {

// These two types are recognised by name, and the name decides their limits, gain, unit and prefix
// rule. Under another name they would be treated as plain floats.
constexpr std::string_view PercentageTypeName = "TPercentage";
constexpr std::string_view AngleTypeName = "TAngle";

constexpr std::uint32_t JXID_UnitPercent = 0x1000A7;
constexpr std::uint32_t JXID_UnitDegree = 0x1000A8;
constexpr std::uint32_t JXID_UnitSamples = 0x10006A;

std::string_view TypeName(const TTypeInfo *kind) noexcept
{
    return kind != nullptr ? kind->Name : std::string_view();
}

// A null type counts as unknown, so the limit functions below return Unassigned for it.
TTypeKind KindOf(const TTypeInfo *kind) noexcept
{
    return kind != nullptr ? kind->Kind : TTypeKind::tkUnknown;
}

Variant TypeMin(const TTypeInfo *kind)
{
    switch (KindOf(kind)) {
    case TTypeKind::tkInteger:
        // Bounds that are not in ascending order as signed numbers are read as unsigned: a minimum
        // of 0 and a maximum of -1 mean 0 to 4294967295.
        if (kind->MinValue < kind->MaxValue) {
            return Variant(kind->MinValue);
        }
        return Variant(static_cast<std::uint32_t>(kind->MinValue));
    case TTypeKind::tkInt64:
        return Variant(kind->MinInt64Value);
    case TTypeKind::tkFloat:
        // Percentages are stored as 0 to 1 and angles as -1 to 1. The default gains of 100 and 360
        // turn these limits into 0 to 100 and -360 to 360 for display.
        if (kind->Name == PercentageTypeName) {
            return Variant(std::uint8_t{0});
        }
        if (kind->Name == AngleTypeName) {
            return Variant(std::int8_t{-1});
        }
        if (kind->FloatType == TFloatType::ftSingle) {
            return Variant(-static_cast<double>(std::numeric_limits<float>::max()));
        }
        return Variant(-std::numeric_limits<double>::max());
    default:
        return Unassigned;
    }
}

Variant TypeMax(const TTypeInfo *kind)
{
    switch (KindOf(kind)) {
    case TTypeKind::tkInteger:
        if (kind->MinValue < kind->MaxValue) {
            return Variant(kind->MaxValue);
        }
        return Variant(static_cast<std::uint32_t>(kind->MaxValue));
    case TTypeKind::tkInt64:
        return Variant(kind->MaxInt64Value);
    case TTypeKind::tkFloat:
        if (kind->Name == PercentageTypeName || kind->Name == AngleTypeName) {
            return Variant(std::uint8_t{1});
        }
        if (kind->FloatType == TFloatType::ftSingle) {
            return Variant(static_cast<double>(std::numeric_limits<float>::max()));
        }
        return Variant(std::numeric_limits<double>::max());
    default:
        return Unassigned;
    }
}

// The fallback is an argument and so is computed before the lookup, even when the attribute
// exists.
Variant AttributeOr(IJxProperty *property, std::string_view name, Variant fallback)
{
    Variant value;
    if (TryGetAttributeValue(property, name, value)) {
        return value;
    }
    return fallback;
}

// At least one element in the first dimension.
bool IsFilledArray(const Variant &value)
{
    return VarIsArray(value) && VarArrayHighBound(value, 1) >= VarArrayLowBound(value, 1);
}

void ScaleForDisplay(IJxProperty *property, double &aMin, double &aMax)
{
    const double gain = GetAttributeGain(property);
    const double offset = GetAttributeOffset(property);
    aMin = aMin * gain + offset;
    aMax = aMax * gain + offset;
}

void LimitsInt64(IJxProperty *property,
                 const Variant &low,
                 const Variant &high,
                 std::int64_t &aMin,
                 std::int64_t &aMax)
{
    const double gain = GetAttributeGain(property);
    const double offset = GetAttributeOffset(property);
    // Without scaling the limits stay integers all the way. A double holds 53 significant bits, so
    // sending a limit such as 2^63 - 1 through one would change it.
    if (gain != 1 || offset != 0) {
        aMin = Round(low.AsDouble() * gain + offset);
        aMax = Round(high.AsDouble() * gain + offset);
    } else {
        aMin = low.AsInt64();
        aMax = high.AsInt64();
    }
}

bool IsFloatVariant(const Variant &value) noexcept
{
    return value.Type() == VT_R4 || value.Type() == VT_R8;
}

} // namespace

// Returns an empty pointer in three cases: a null item, an item without an attribute list, and a
// name the list does not hold.
TComPtr<IJxAttribute> FindAttribute(IInterface *item, std::string_view name)
{
    TComPtr<IJxAttributeList> list;
    if (item == nullptr || !Supports(item, list)) {
        return {};
    }
    const std::int32_t index = IndexOfAttribute(list.Get(), name);
    if (index < 0) {
        return {};
    }
    return list->GetAttribute(index);
}

bool TryGetAttributeValue(IInterface *item, std::string_view name, Variant &value)
{
    // Cleared first, so a caller never sees an old value after a failed lookup. The result tells
    // whether the attribute exists; its value may itself be empty.
    value.Clear();
    const TComPtr<IJxAttribute> attribute = FindAttribute(item, name);
    if (!attribute) {
        return false;
    }
    value = attribute->GetValue();
    return true;
}

double GetAttributeGain(IJxProperty *property)
{
    // An explicit attribute wins over the type's default, so a percentage with its own gain is not
    // multiplied by 100 as well.
    Variant value;
    if (TryGetAttributeValue(property, AttrGain, value)) {
        return value.AsDouble();
    }
    const std::string_view type = TypeName(property->GetKind());
    if (type == PercentageTypeName) {
        return 100;
    }
    if (type == AngleTypeName) {
        return 360;
    }
    return 1;
}

double GetAttributeOffset(IJxProperty *property)
{
    return AttributeOr(property, AttrOffset, Variant(0.0)).AsDouble();
}

WideString GetAttributeUnit(IJxProperty *property)
{
    Variant value;
    if (TryGetAttributeValue(property, AttrUnit, value)) {
        return UnitFromStoredText(VarToStr(value));
    }
    const std::string_view type = TypeName(property->GetKind());
    if (type == PercentageTypeName) {
        return GlobalUnitText(JXID_UnitPercent);
    }
    if (type == AngleTypeName) {
        return GlobalUnitText(JXID_UnitDegree);
    }
    if (type == TypeInfoDataSize.Name) {
        return GlobalUnitText(JXID_UnitSamples);
    }
    return WideString(UnitNone);
}

bool GetAttributeUnitPrefixAllowed(IJxProperty *property)
{
    Variant value;
    if (TryGetAttributeValue(property, AttrUnitPrefixAllowed, value)) {
        return value.AsBoolean();
    }
    const std::string_view type = TypeName(property->GetKind());
    return type != PercentageTypeName && type != AngleTypeName;
}

bool GetAttributeUserDefinedAllowed(IJxProperty *property)
{
    return AttributeOr(property, AttrUserDefinedAllowed, Variant(true)).AsBoolean();
}

std::int32_t GetAttributeDecimalCount(IJxProperty *property)
{
    Variant value;
    if (TryGetAttributeValue(property, AttrDecimalCount, value)) {
        return value.AsInteger();
    }
    // Without the attribute, integer types show no decimals and other types three.
    return IsIntegerTypeInfo(property->GetKind()) ? 0 : 3;
}

WideString GetAttributeValuePostfix(IJxProperty *property)
{
    Variant value;
    if (TryGetAttributeValue(property, AttrValuePostfix, value)) {
        return VarToStr(value);
    }
    return {};
}

Variant GetAttributeMin(IJxProperty *property)
{
    return AttributeOr(property, AttrMin, TypeMin(property->GetKind()));
}

Variant GetAttributeMax(IJxProperty *property)
{
    return AttributeOr(property, AttrMax, TypeMax(property->GetKind()));
}

Variant GetAttributeNativeMin(IJxProperty *property)
{
    // The fallback runs in steps: the native minimum, then the ordinary minimum attribute, then
    // the type's own limit. The native maximum works the same way.
    return AttributeOr(property, AttrNativeMin, GetAttributeMin(property));
}

Variant GetAttributeNativeMax(IJxProperty *property)
{
    return AttributeOr(property, AttrNativeMax, GetAttributeMax(property));
}

std::uint32_t GetAttributeAllowedSet(IJxProperty *property)
{
    Variant value;
    if (TryGetAttributeValue(property, AttrAllowedSet, value)) {
        // Going through 64 bits keeps bit 31 whichever way the mask was stored: -1 and 4294967295
        // both become all 32 bits.
        return static_cast<std::uint32_t>(value.AsInt64());
    }
    const TTypeInfo *kind = property->GetKind();
    if (IsEnumerationTypeInfo(kind)) {
        return GetEnumerationFullMask(kind);
    }
    if (IsSetTypeInfo(kind)) {
        // A set's values are the members of its element type, so the mask comes from there. Types
        // that are neither enumeration nor set get every bit.
        return GetEnumerationFullMask(kind->ElementType);
    }
    return ~std::uint32_t{0};
}

void GetAttributeMinMax(IJxProperty *property, double &aMin, double &aMax)
{
    aMin = GetAttributeMin(property).AsDouble();
    aMax = GetAttributeMax(property).AsDouble();
}

void GetAttributeMinMaxDisplay(IJxProperty *property, double &aMin, double &aMax)
{
    GetAttributeMinMax(property, aMin, aMax);
    ScaleForDisplay(property, aMin, aMax);
}

void GetAttributeMinMaxDisplayInt64(IJxProperty *property, std::int64_t &aMin, std::int64_t &aMax)
{
    LimitsInt64(property, GetAttributeMin(property), GetAttributeMax(property), aMin, aMax);
}

void GetAttributeNativeMinMaxDisplay(IJxProperty *property, double &aMin, double &aMax)
{
    aMin = GetAttributeNativeMin(property).AsDouble();
    aMax = GetAttributeNativeMax(property).AsDouble();
    ScaleForDisplay(property, aMin, aMax);
}

void GetAttributeNativeMinMaxInt64(IJxProperty *property, std::int64_t &aMin, std::int64_t &aMax)
{
    LimitsInt64(
        property, GetAttributeNativeMin(property), GetAttributeNativeMax(property), aMin, aMax);
}

std::uint32_t GetEnumerationFullMask(const TTypeInfo *type) noexcept
{
    if (type == nullptr || type->MaxValue < 0) {
        return 0;
    }
    // Shifting a 32-bit value by 32 is undefined, so a maximum of 31 or more returns all bits
    // directly. Below that, a maximum of 3 gives (1 << 4) - 1 = 15, one bit for each of the values
    // 0 to 3.
    if (type->MaxValue >= 31) {
        return ~std::uint32_t{0};
    }
    return (std::uint32_t{1} << (type->MaxValue + 1)) - 1;
}

bool GetAttributeValueAliases(IJxProperty *property, Variant &aKeys, Variant &aStringsOrIDs)
{
    Variant keys;
    Variant texts;
    // Keys and texts belong together by index, so both must be filled arrays with the same upper
    // bound. They are read into locals first, and the outputs are then either both set or both
    // cleared.
    if (TryGetAttributeValue(property, AttrAliasKeyArray, keys) && IsFilledArray(keys)
        && TryGetAttributeValue(property, AttrAliasStringOrIDArray, texts) && IsFilledArray(texts)
        && VarArrayHighBound(keys, 1) == VarArrayHighBound(texts, 1)) {
        aKeys = std::move(keys);
        aStringsOrIDs = std::move(texts);
        return true;
    }
    aKeys.Clear();
    aStringsOrIDs.Clear();
    return false;
}

WideString AliasTextAt(const Variant &aStringsOrIDs, std::int32_t index)
{
    const Variant entry = VarArrayGet(aStringsOrIDs, {index});
    // An integer entry is the id of a text in the UI table; anything else is the text itself.
    if (VarIsIntegerType(entry)) {
        return UITexts.GetItem(static_cast<std::uint32_t>(entry.AsInt64()));
    }
    return VarToStr(entry);
}

bool GetAttributeAlternativeRanges(IJxProperty *property,
                                   std::vector<double> &aGains,
                                   std::vector<double> &aOffsets,
                                   std::vector<WideString> &aUnits)
{
    aGains.clear();
    aOffsets.clear();
    aUnits.clear();
    Variant ranges;
    if (!TryGetAttributeValue(property, AttrAlternativeRangeArray, ranges)
        || !IsFilledArray(ranges)) {
        return false;
    }
    try {
        const std::int32_t low = VarArrayLowBound(ranges, 1);
        const std::int32_t high = VarArrayHighBound(ranges, 1);
        for (std::int32_t row = low; row <= high; ++row) {
            // Each row holds gain, offset and unit at second indices 0, 1 and 2.
            aGains.push_back(VarArrayGet(ranges, {row, 0}).AsDouble());
            aOffsets.push_back(VarArrayGet(ranges, {row, 1}).AsDouble());
            aUnits.push_back(VarToStr(VarArrayGet(ranges, {row, 2})));
        }
    } catch (const Exception &) {
        // An unreadable row discards the rows before it too, so the three lists always have equal
        // length and failure leaves them empty.
        aGains.clear();
        aOffsets.clear();
        aUnits.clear();
        return false;
    }
    return true;
}

bool PropertyIsEnumeration(IJxProperty *property)
{
    return IsEnumerationTypeInfo(property->GetKind());
}

bool PropertyIsSet(IJxProperty *property)
{
    return IsSetTypeInfo(property->GetKind());
}

bool PropertyIsNumeric(IJxProperty *property)
{
    return IsNumericTypeInfo(property->GetKind());
}

bool PropertyIsInteger(IJxProperty *property)
{
    return IsIntegerTypeInfo(property->GetKind());
}

bool PropertyIsString(IJxProperty *property)
{
    return IsStringTypeInfo(property->GetKind());
}

bool PropertyIsVariant(IJxProperty *property)
{
    return IsVariantTypeInfo(property->GetKind());
}

bool PropertyIsColor(IJxProperty *property)
{
    return IsColorTypeInfo(property->GetKind());
}

Variant GetPropertyDisplayValue(IJxProperty *property)
{
    return DisplayValueOf(property, property->GetValue());
}

Variant DisplayValueOf(IJxProperty *property, Variant value)
{
    // An empty value stays empty instead of being turned into a number by the scaling.
    if (VarIsEmpty(value)) {
        return value;
    }
    const double gain = GetAttributeGain(property);
    // A gain of 1 and an offset of 0 are skipped because the arithmetic turns the value into a
    // double. An unscaled integer or string thus keeps its type.
    if (gain != 1) {
        value = Variant(value.AsDouble() * gain);
    }
    const double offset = GetAttributeOffset(property);
    if (offset != 0) {
        value = Variant(value.AsDouble() + offset);
    }
    return value;
}

void SetPropertyDisplayValue(IJxProperty *property, const Variant &aValue)
{
    Variant value = aValue;
    const double offset = GetAttributeOffset(property);
    // Undoes DisplayValueOf in reverse order, offset first and then gain: with gain 100 and offset
    // 5, a displayed 55 is stored as (55 - 5) / 100 = 0.5.
    if (offset != 0) {
        value = Variant(value.AsDouble() - offset);
    }
    const double gain = GetAttributeGain(property);
    if (gain != 1) {
        // A gain of zero cannot be reversed. The exception carries the value as the caller passed
        // it, and the property is not changed.
        if (gain == 0) {
            throw EJXUIPropertyInvalidValue::CreateVal(aValue, {});
        }
        value = Variant(value.AsDouble() / gain);
    }
    property->SetValue(value);
}

bool SameVariantValues(const Variant &a, const Variant &b) noexcept
{
    // Comparing variants of unlike types can throw; such a pair counts as different, which lets
    // this function be noexcept.
    try {
        return a == b;
    } catch (const std::exception &) {
        return false;
    }
}

bool VariantValuesMatch(const Variant &a, const Variant &b)
{
    if (SameVariantValues(a, b)) {
        return true;
    }
    if (!IsFloatVariant(a) || !IsFloatVariant(b)) {
        return false;
    }
    const double x = a.AsDouble();
    // The tolerance is 0.01 percent of the first value: 1000 matches 1000.05, as 0.05 is below
    // 0.1, but not 1000.2. When the first value is 0 the tolerance is 0, so only an equal value
    // matches, through the check above.
    return std::fabs(x - b.AsDouble()) < std::fabs(x) * 0.0001;
}

// Moves to the next multiple of the value's power of ten, but by no less than aMinStep. With a
// minimum of 1, 25 goes up to 30 and down to 20.
double GetNextStepValue(double aValue, bool bUp, double aMinStep)
{
    const double s = bUp ? 1 : -1;
    double h = aMinStep * 0.5;
    // With a zero minimum step, values within 1e-12 of zero still count as zero.
    if (h == 0) {
        h = 1e-12;
    }
    // Near zero the result is one minimum step in the chosen direction. This also keeps zero away
    // from the logarithm below.
    if (std::fabs(aValue) <= h) {
        return s * aMinStep;
    }
    // Half a minimum step in the direction of travel picks the right decade at a power of ten.
    // With a minimum of 1, going down from 10 uses 9.5, so the step is 1 and the result 9; going
    // up uses 10.5, so the step is 10 and the result 20.
    double step = std::pow(10.0, std::floor(std::log10(std::fabs(aValue + s * h))));
    if (aMinStep > step) {
        step = aMinStep;
    }
    if (bUp) {
        // The 0.001 absorbs rounding in the division. 0.3 / 0.1 comes out just below 3, and
        // without it a step up from 0.3 would land on 0.3 again instead of 0.4. The downward case
        // subtracts it for the same reason.
        return (std::floor(aValue / step + 0.001) + 1) * step;
    }
    return (std::ceil(aValue / step - 0.001) - 1) * step;
}

} // namespace kelvara
