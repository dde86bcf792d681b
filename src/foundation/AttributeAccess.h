#pragma once

#include "platform/com/TComPtr.h"
#include "platform/rtl/Variant.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvara {

class IJxAttribute;
class IJxProperty;
struct TTypeInfo;

// The standard attributes of a property as the user interface reads them: each getter
// answers the attribute's value, or, when the property has no such attribute, a default
// derived from the property's type. Three program types have defaults of their own, told
// apart by type name: TPercentage (a fraction shown times 100 with the percent unit),
// TAngle (a fraction of a turn shown times 360 in degrees) and TDataSize (a sample count).
// Nothing here changes the property except SetPropertyDisplayValue. Main thread only.

// The first attribute, in list order, whose name ends with `name`, found through the
// item's IJxAttributeList; nil when the item has none or no such attribute.
TComPtr<IJxAttribute> FindAttribute(IInterface *item, std::string_view name);
// Clears `value`; then true and the attribute's value when FindAttribute finds one.
bool TryGetAttributeValue(IInterface *item, std::string_view name, Variant &value);

// Defaults: 100 for TPercentage, 360 for TAngle, 1 otherwise.
double GetAttributeGain(IJxProperty *property);
double GetAttributeOffset(IJxProperty *property);
// Defaults: the global unit texts of TPercentage, TAngle and TDataSize, else no unit.
WideString GetAttributeUnit(IJxProperty *property);
// Default: false for TPercentage and TAngle, true otherwise.
bool GetAttributeUnitPrefixAllowed(IJxProperty *property);
bool GetAttributeUserDefinedAllowed(IJxProperty *property);
// Default: 0 for integer kinds, 3 otherwise.
std::int32_t GetAttributeDecimalCount(IJxProperty *property);
WideString GetAttributeValuePostfix(IJxProperty *property);
// Defaults: the limits of the type, with their own Variant types (a 32-bit unsigned Variant
// for an unsigned 32-bit type, 8-bit Variants for TPercentage and TAngle); Unassigned for
// kinds without limits.
Variant GetAttributeMin(IJxProperty *property);
Variant GetAttributeMax(IJxProperty *property);
// Defaults: GetAttributeMin and GetAttributeMax.
Variant GetAttributeNativeMin(IJxProperty *property);
Variant GetAttributeNativeMax(IJxProperty *property);
// The allowed values of an enumeration or set as a mask, bit i for ordinal i. Defaults: the
// full mask of the enumeration or of the set's element type; every bit for other kinds.
std::uint32_t GetAttributeAllowedSet(IJxProperty *property);

// The limits as Double, unscaled.
void GetAttributeMinMax(IJxProperty *property, double &aMin, double &aMax);
// The limits times the gain plus the offset.
void GetAttributeMinMaxDisplay(IJxProperty *property, double &aMin, double &aMax);
// As displayed and rounded (halves to even) when gain or offset scale; else unscaled.
void GetAttributeMinMaxDisplayInt64(IJxProperty *property, std::int64_t &aMin, std::int64_t &aMax);
void GetAttributeNativeMinMaxDisplay(IJxProperty *property, double &aMin, double &aMax);
void GetAttributeNativeMinMaxInt64(IJxProperty *property, std::int64_t &aMin, std::int64_t &aMax);

// Bits 0 to the type's highest ordinal set; all 32 bits for a type of 32 values or more.
std::uint32_t GetEnumerationFullMask(const TTypeInfo *type) noexcept;
// Whether an allowed-values mask admits ordinal `value`; ordinals from 32 up lie beyond the
// mask and count as allowed.
constexpr bool MaskAllows(std::uint32_t mask, std::uint32_t value) noexcept
{
    return value >= 32 || (mask & (std::uint32_t{1} << value)) != 0;
}
// Whether the 32-bit image of a set holds ordinal `value`; ordinals from 32 up never.
constexpr bool SetImageHolds(std::uint32_t image, std::uint32_t value) noexcept
{
    return value < 32 && (image & (std::uint32_t{1} << value)) != 0;
}

// The alias keys and, parallel to them, their texts or text identifiers (integer entries).
// True only when both are arrays with at least one element and the same high bound; both
// are Unassigned otherwise.
bool GetAttributeValueAliases(IJxProperty *property, Variant &aKeys, Variant &aStringsOrIDs);
// The alias text at `index` of the texts-or-identifiers array: the text of an integer
// entry's identifier, any other entry as text.
WideString AliasTextAt(const Variant &aStringsOrIDs, std::int32_t index);
// The rows of the "AlternativeRangeArray" (gain, offset, unit text). False with three empty
// arrays when it is missing, has no rows or an entry does not convert.
bool GetAttributeAlternativeRanges(IJxProperty *property,
                                   std::vector<double> &aGains,
                                   std::vector<double> &aOffsets,
                                   std::vector<WideString> &aUnits);

bool PropertyIsEnumeration(IJxProperty *property);
bool PropertyIsSet(IJxProperty *property);
bool PropertyIsNumeric(IJxProperty *property);
bool PropertyIsInteger(IJxProperty *property);
bool PropertyIsString(IJxProperty *property);
bool PropertyIsVariant(IJxProperty *property);
bool PropertyIsColor(IJxProperty *property);

// The value times the gain plus the offset, as Double; a gain of exactly 1 and an offset of
// exactly 0 leave the value and its type as they are. Unassigned stays Unassigned.
Variant GetPropertyDisplayValue(IJxProperty *property);
// The same scaling applied to `value`, a value the property may take.
Variant DisplayValueOf(IJxProperty *property, Variant value);
// The inverse scaling, then SetValue; its errors pass. A gain of 0 has no inverse: raises
// EJXUIPropertyInvalidValue and writes nothing.
void SetPropertyDisplayValue(IJxProperty *property, const Variant &aValue);

// Equal by Variant comparison; values that do not compare (arrays, text against a number
// it does not read as) count as different.
bool SameVariantValues(const Variant &a, const Variant &b) noexcept;
// Equal, or both single or double floats within a relative 0.0001 of A. Values that do not
// compare (arrays, text against a number it does not read as) do not match.
bool VariantValuesMatch(const Variant &a, const Variant &b);
// The next round value above (bUp) or below aValue, stepping by the value's decade but at
// least by aMinStep: 3.7 up by at least 0.1 gives 4, 40 down gives 30.
double GetNextStepValue(double aValue, bool bUp, double aMinStep);

} // namespace kelvara
