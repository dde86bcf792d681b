/*
 * Links item names to the published members of objects: it takes the member name from a path,
 * reads and writes the member, finds its type and limits values to that type. SetPropertyVariant
 * passes its value on as it is, so limiting takes a separate call of ClampVariantToType before it,
 * with the type from GetPropertyKind.
 */
#include "foundation/PublishedProperties.h"

#include "foundation/TObject.h"
#include "platform/rtl/TPublishedObject.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/rtl/Variant.h"

namespace kelvara {

namespace {

// A value within the bounds keeps its own Variant type; only a replaced one takes the type of the
// bound.
void ClampTo(Variant &value, const Variant &low, const Variant &high)
{
    if (value < low) {
        value = low;
    } else if (value > high) {
        value = high;
    }
}

} // namespace

std::string_view ItemMemberName(std::string_view itemName) noexcept
{
    // The result is a view into `itemName` and must not outlive its text; "Ch1." gives an empty
    // name.
    const std::size_t dot = itemName.rfind('.');
    return dot == std::string_view::npos ? itemName : itemName.substr(dot + 1);
}

Variant GetPropertyVariant(const TObject &object, std::string_view propName, bool preferStrings)
{
    return ReadPublishedProperty(object, propName, preferStrings);
}

void SetPropertyVariant(TObject &object, std::string_view propName, const Variant &value)
{
    WritePublishedProperty(object, propName, value);
}

const TTypeInfo *GetPropertyKind(const TObject &object, std::string_view propName) noexcept
{
    const TPublishedProperty *property = FindPublishedProperty(object, propName);
    return property != nullptr ? property->Type : nullptr;
}

void ClampVariantToType(Variant &value, const TTypeInfo *kind)
{
    // GetPropertyKind answers nil for an unknown name; the value then stays unlimited.
    if (kind == nullptr) {
        return;
    }
    switch (kind->Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
        // A stored range of 0 to -1 fails this test and is read as 0 to 4294967295.
        if (kind->MinValue < kind->MaxValue) {
            ClampTo(value, Variant(kind->MinValue), Variant(kind->MaxValue));
        } else {
            // The unsigned 32-bit type: minimum and maximum are read as unsigned.
            ClampTo(value,
                    Variant(static_cast<std::uint32_t>(kind->MinValue)),
                    Variant(static_cast<std::uint32_t>(kind->MaxValue)));
        }
        break;
    case TTypeKind::tkInt64:
        if (kind->MinInt64Value <= kind->MaxInt64Value) {
            ClampTo(value, Variant(kind->MinInt64Value), Variant(kind->MaxInt64Value));
        } else {
            ClampTo(value,
                    Variant(static_cast<std::uint64_t>(kind->MinInt64Value)),
                    Variant(static_cast<std::uint64_t>(kind->MaxInt64Value)));
        }
        break;
    default:
        break;
    }
}

} // namespace kelvara
