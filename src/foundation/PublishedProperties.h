#pragma once

#include <string>
#include <string_view>

namespace kelvara {

class TObject;
class Variant;
struct TTypeInfo;

// Access of the interface-item model to the published members of target objects.

// The member an item name stands for: the text after the last ".", the whole name without
// one.
std::string_view ItemMemberName(std::string_view itemName) noexcept;

// The value of the published property `propName` (see ReadPublishedProperty).
Variant GetPropertyVariant(const TObject &object, std::string_view propName, bool preferStrings);
// Writes `value` to the published property `propName` (see WritePublishedProperty).
void SetPropertyVariant(TObject &object, std::string_view propName, const Variant &value);
// The type of the published property `propName`; nil when there is none.
const TTypeInfo *GetPropertyKind(const TObject &object, std::string_view propName) noexcept;

// Limits `value` to the range of an integer or 64-bit integer type before it is written:
// below the minimum it becomes the minimum, above the maximum the maximum (a 32-bit
// integer Variant, unsigned for the unsigned 32-bit type; a 64-bit one for 64-bit types).
// The comparison is by value, so floats and texts compare as numbers. Values of every
// other kind stay as they are.
void ClampVariantToType(Variant &value, const TTypeInfo *kind);

} // namespace kelvara
