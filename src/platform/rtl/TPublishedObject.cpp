/*
 * Finds published properties and methods by name and moves property values between an object and a
 * Variant. A write passes through Accept, which checks the value and converts it to a uniform
 * stored form before the property's Writer sees it; a read takes that form from the Reader and
 * passes it through Deliver, which gives it the type callers receive. The two conversions mirror
 * each other, so a change to the stored form of a kind must be made in both. Lookups walk from the
 * class up through its Parent links.
 */
#include "platform/rtl/TPublishedObject.h"

#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/NumberFormat_p.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/rtl/Variant.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace kelvara {

// constinit makes it ready before any dynamic initialization, so that code running during start-up
// can already use it.
constinit const TPublishedClass TPublishedObject::Published{};

namespace {

std::string MemberMessage(std::string_view what, std::string_view name, std::string_view state)
{
    std::string message(what);
    message += ' ';
    message += name;
    message += ' ';
    message += state;
    return message;
}

[[noreturn]] void RaiseInvalidType(const TTypeInfo &type)
{
    throw EPropertyConvertError("Invalid property type: " + std::string(type.Name));
}

[[noreturn]] void RaiseInvalidElement(std::u16string_view text)
{
    throw EPropertyConvertError(u"Invalid property element: " + WideString(text));
}

bool IsUnsigned32(const TTypeInfo &type) noexcept
{
    // The upper limit 0xFFFFFFFF is held as -1 in the signed field.
    return type.MinValue == 0 && type.MaxValue == -1;
}

bool IsUnsigned64(const TTypeInfo &type) noexcept
{
    // The unsigned range is recognised by a maximum below its minimum when both are read as
    // signed, as with 0 and -1.
    return type.MaxInt64Value < type.MinInt64Value;
}

bool IsBooleanEnumeration(const TTypeInfo &type) noexcept
{
    return IsBooleanTypeInfo(&BaseTypeOf(type));
}

// Bits a set of this type may hold.
std::uint64_t SetMask(const TTypeInfo &type) noexcept
{
    // Bits are counted from ordinal 0 whatever the element's MinValue: a MaxValue of 7 gives 8
    // bits and the mask 0xFF. Without an element type the mask is 0, so that only the empty set
    // fits. From 64 on the shift would be undefined, hence the full mask.
    const std::int32_t count = type.ElementType != nullptr ? type.ElementType->MaxValue + 1 : 0;
    return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

WideString ElementName(const TTypeInfo &element, std::int32_t ordinal)
{
    if (element.Kind == TTypeKind::tkEnumeration) {
        return Utf8ToWide(GetEnumName(element, ordinal));
    }
    return IntToStr(ordinal);
}

WideString SetToText(const TTypeInfo &type, std::uint64_t bits)
{
    WideString text;
    // Walks the bits upwards, so the names come in ordinal order: bits 0 and 2 give the elements
    // of ordinal 0 and 2 with one comma between them, without brackets.
    for (std::int32_t i = 0; i < 64; ++i) {
        if ((bits >> i & 1) == 0) {
            continue;
        }
        if (!text.empty()) {
            text += u',';
        }
        text += ElementName(*type.ElementType, i);
    }
    return text;
}

std::int32_t ElementOrdinal(const TTypeInfo &element, std::u16string_view name)
{
    if (element.Kind == TTypeKind::tkEnumeration) {
        const std::int32_t ordinal = GetEnumValue(element, WideToUtf8(name));
        if (ordinal >= 0) {
            return ordinal;
        }
    } else {
        std::int32_t ordinal = 0;
        // The test against 0 stands beside the one against MinValue because the ordinal becomes a
        // shift count in SetFromText, where a negative one is undefined.
        if (TryStrToInt(name, ordinal) && ordinal >= element.MinValue && ordinal <= element.MaxValue
            && ordinal >= 0) {
            return ordinal;
        }
    }
    RaiseInvalidElement(name);
}

// "a,b" or "[a, b]".
std::uint64_t SetFromText(const TTypeInfo &type, std::u16string_view text)
{
    text = TrimBlanks(text);
    if (text.size() >= 2 && text.front() == u'[' && text.back() == u']') {
        text = text.substr(1, text.size() - 2);
    }
    std::uint64_t bits = 0;
    // For "[a, b]" the brackets are already gone: the first pass takes "a" and leaves " b", the
    // second takes "b" and leaves nothing. A comma at the end is accepted, since only blanks
    // follow it; a repeated name sets the same bit again.
    while (!TrimBlanks(text).empty()) {
        const std::size_t comma = text.find(u',');
        const std::u16string_view name = TrimBlanks(text.substr(0, comma));
        bits |= std::uint64_t{1} << ElementOrdinal(*type.ElementType, name);
        text = comma == std::u16string_view::npos ? std::u16string_view{} : text.substr(comma + 1);
    }
    return bits;
}

// Chooses the type of the array that Deliver builds for a dynamic array, by its element. It has to
// suit what Deliver returns for one element, since that is what is put into the array; kinds not
// named here, nested arrays among them, use VT_VARIANT.
TVarType ElementVarType(const TTypeInfo &element) noexcept
{
    switch (element.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkSet:
        if (element.Kind == TTypeKind::tkEnumeration && IsBooleanEnumeration(element)) {
            return VT_BOOL;
        }
        switch (element.OrdType) {
        case TOrdType::otSByte:
            return VT_I1;
        case TOrdType::otUByte:
            return VT_UI1;
        case TOrdType::otSWord:
            return VT_I2;
        case TOrdType::otUWord:
            return VT_UI2;
        case TOrdType::otSLong:
            return VT_I4;
        case TOrdType::otULong:
            return VT_UI4;
        }
        return VT_I4;
    case TTypeKind::tkInt64:
        return IsUnsigned64(element) ? VT_UI8 : VT_I8;
    case TTypeKind::tkFloat:
        // A date has the kind of any other float, so only the address of its type info tells it
        // apart.
        if (&element == &TypeInfoDateTime) {
            return VT_DATE;
        }
        return element.FloatType == TFloatType::ftSingle ? VT_R4 : VT_R8;
    case TTypeKind::tkString:
    case TTypeKind::tkLString:
    case TTypeKind::tkWString:
    case TTypeKind::tkUString:
        return VT_BSTR;
    case TTypeKind::tkClass:
        return VT_I8;
    default:
        return VT_VARIANT;
    }
}

// The stored form of a value as the property's reader hands it out.
Variant Deliver(const TTypeInfo &type, const Variant &stored, bool preferStrings)
{
    switch (type.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
        // The stored value is 64 bits wide; 4294967295 fits only the unsigned type and would turn
        // into -1 in the signed one.
        if (IsUnsigned32(type)) {
            return Variant(static_cast<std::uint32_t>(stored.AsInt64()));
        }
        return Variant(static_cast<std::int32_t>(stored.AsInt64()));
    case TTypeKind::tkEnumeration:
        if (IsBooleanEnumeration(type)) {
            return Variant(stored.AsInt64() != 0);
        }
        if (preferStrings) {
            return Variant(Utf8ToWide(GetEnumName(type, stored.AsInt64())));
        }
        return Variant(static_cast<std::int32_t>(stored.AsInt64()));
    case TTypeKind::tkSet: {
        // An image held in a 64-bit unsigned integer is stored as VT_UI8.
        const std::uint64_t bits = stored.Type() == VT_UI8
                                       ? stored.AsUInt64()
                                       : static_cast<std::uint64_t>(stored.AsInt64());
        if (preferStrings) {
            return Variant(SetToText(type, bits));
        }
        // Sets of up to 32 elements go out as a signed 32-bit number, so bit 31 alone reads as
        // -2147483648; Accept turns such a number back into the same bits.
        if (SetMask(type) <= 0xFFFFFFFFu) {
            return Variant(static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)));
        }
        return Variant(static_cast<std::int64_t>(bits));
    }
    case TTypeKind::tkFloat:
        if (&type == &TypeInfoDateTime) {
            return Variant::FromDate(stored.AsDouble());
        }
        return Variant(stored.AsDouble());
    case TTypeKind::tkInt64:
        if (IsUnsigned64(type)) {
            return Variant(stored.AsUInt64());
        }
        return Variant(stored.AsInt64());
    case TTypeKind::tkString:
    case TTypeKind::tkLString:
    case TTypeKind::tkWString:
    case TTypeKind::tkUString:
    case TTypeKind::tkVariant:
    case TTypeKind::tkClass:
        return stored;
    case TTypeKind::tkDynArray: {
        const TTypeInfo &element = *type.ElementType;
        // The loop counts from 0, as Accept builds stored arrays. With a high bound of -1 it does
        // not run and the result has no elements.
        const std::int32_t high = VarArrayHighBound(stored, 1);
        Variant result = VarArrayCreate({0, high}, ElementVarType(element));
        for (std::int32_t i = 0; i <= high; ++i) {
            // Elements are delivered without preferStrings, even when the caller asked for
            // strings, because enumeration and set elements must stay numbers to suit the type
            // from ElementVarType.
            VarArrayPut(result, Deliver(element, VarArrayGet(stored, {i}), false), {i});
        }
        return result;
    }
    case TTypeKind::tkMethod:
        return Variant(Utf8ToWide(type.Name));
    default:
        RaiseInvalidType(type);
    }
}

std::int64_t CheckedOrdinal(const TTypeInfo &type, std::int64_t value)
{
    const std::int64_t low = type.MinValue;
    // With the limit taken as -1 every unsigned value would fail the test, so it is widened to
    // 4294967295 first. For limits 0 and 255, 255 passes and 256 raises.
    const std::int64_t high = IsUnsigned32(type) ? std::int64_t{0xFFFFFFFF} : type.MaxValue;
    if (value < low || value > high) {
        throw ERangeError();
    }
    return value;
}

// `value` converted to the stored form of a property of `type`.
Variant Accept(const TTypeInfo &type, const Variant &value)
{
    switch (type.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
        return Variant(CheckedOrdinal(type, value.AsInt64()));
    case TTypeKind::tkEnumeration:
        if (IsBooleanEnumeration(type)) {
            return Variant(std::int64_t{value.AsBoolean() ? 1 : 0});
        }
        if (VarIsStr(value)) {
            const std::int32_t ordinal = GetEnumValue(type, WideToUtf8(value.TextView()));
            if (ordinal < 0) {
                RaiseInvalidElement(value.TextView());
            }
            return Variant(std::int64_t{ordinal});
        }
        if (value.Type() == VT_BOOL) {
            // True is ordinal 1 here, not -1 as in arithmetic.
            return Variant(CheckedOrdinal(type, value.AsBoolean() ? 1 : 0));
        }
        return Variant(CheckedOrdinal(type, value.AsInt64()));
    case TTypeKind::tkSet: {
        if (VarIsStr(value)) {
            return Variant(static_cast<std::int64_t>(SetFromText(type, value.TextView())));
        }
        const std::int64_t number = value.AsInt64();
        const std::uint64_t mask = SetMask(type);
        // The image comes as the reader hands it out: a set of up to 32 elements as a 32-bit
        // image, which arrives negative when its top bit is set; a wider set as a 64-bit
        // image, which arrives negative when bit 63 is set.
        std::uint64_t bits = static_cast<std::uint64_t>(number);
        // A set of 32 elements given as -2147483648 becomes 0x80000000 and passes. A set of 8
        // elements given as -1 becomes 0xFFFFFFFF, has bits outside 0xFF and raises ERangeError. A
        // number below INT32_MIN is no 32-bit image, and the cast would silently drop its upper
        // bits.
        if (mask <= 0xFFFFFFFFu) {
            if (number < INT32_MIN) {
                throw ERangeError();
            }
            if (number < 0) {
                bits = static_cast<std::uint32_t>(number);
            }
        }
        if ((bits & ~mask) != 0) {
            throw ERangeError();
        }
        return Variant(static_cast<std::int64_t>(bits));
    }
    case TTypeKind::tkFloat: {
        const double d = value.AsDouble();
        // Checked here because the stored form stays a double, which holds values a Single cannot.
        if (type.FloatType == TFloatType::ftSingle && ExceedsSingle(d)) {
            throw EOverflow();
        }
        return Variant(d);
    }
    case TTypeKind::tkInt64: {
        if (IsUnsigned64(type)) {
            return Variant(value.AsUInt64());
        }
        const std::int64_t v = value.AsInt64();
        if (v < type.MinInt64Value || v > type.MaxInt64Value) {
            throw ERangeError();
        }
        return Variant(v);
    }
    case TTypeKind::tkString:
    case TTypeKind::tkLString:
    case TTypeKind::tkWString:
    case TTypeKind::tkUString:
        return Variant(VarToStr(value));
    case TTypeKind::tkVariant:
        return value;
    case TTypeKind::tkDynArray: {
        // No value at all stands for an empty array; anything else that is not an array is
        // refused.
        if (VarIsEmpty(value) || VarIsNull(value)) {
            return VarArrayOf({});
        }
        if (!VarIsArray(value)) {
            throw EVariantNotAnArrayError();
        }
        if (VarArrayDimCount(value) != 1) {
            throw EVariantInvalidArgError();
        }
        const std::int32_t low = VarArrayLowBound(value, 1);
        const std::int32_t high = VarArrayHighBound(value, 1);
        // The copy starts at 0, as Deliver expects: bounds 1 to 3 become 0 to 2, and index 1 goes
        // to 0. Elements are of type VT_VARIANT because each holds its own stored form, which may
        // again be an array.
        Variant result = VarArrayCreate({0, high - low}, VT_VARIANT);
        // A 64-bit counter: the high bound may be the largest 32-bit index.
        for (std::int64_t i = low; i <= high; ++i) {
            const auto index = static_cast<std::int32_t>(i);
            VarArrayPut(
                result, Accept(*type.ElementType, VarArrayGet(value, {index})), {index - low});
        }
        return result;
    }
    default:
        RaiseInvalidType(type);
    }
}

const TPublishedProperty &PropertyOrRaise(const TPublishedObject &object, std::string_view name)
{
    const TPublishedProperty *property = FindPublishedProperty(object, name);
    if (property == nullptr) {
        throw EPropertyError(MemberMessage("Property", name, "does not exist"));
    }
    return *property;
}

// The member of that name in the class's `members` or, failing that, its ancestors', the
// nearest first; nil when none has it.
template <class TMember>
const TMember *FindMember(const TPublishedClass &publishedClass,
                          std::span<const TMember> TPublishedClass::*members,
                          std::string_view name) noexcept
{
    // The first match ends the search, so an entry published again in a descendant hides the
    // ancestor's.
    for (const TPublishedClass *c = &publishedClass; c != nullptr; c = c->Parent) {
        for (const TMember &member : c->*members) {
            if (member.Name == name) {
                return &member;
            }
        }
    }
    return nullptr;
}

} // namespace

const TPublishedProperty *FindPublishedProperty(const TPublishedClass &publishedClass,
                                                std::string_view name) noexcept
{
    return FindMember(publishedClass, &TPublishedClass::Properties, name);
}

const TPublishedProperty *FindPublishedProperty(const TPublishedObject &object,
                                                std::string_view name) noexcept
{
    return FindPublishedProperty(object.PublishedClass(), name);
}

const TPublishedMethod *FindPublishedMethod(const TPublishedClass &publishedClass,
                                            std::string_view name) noexcept
{
    return FindMember(publishedClass, &TPublishedClass::Methods, name);
}

const TPublishedMethod *FindPublishedMethod(const TPublishedObject &object,
                                            std::string_view name) noexcept
{
    return FindPublishedMethod(object.PublishedClass(), name);
}

std::vector<const TPublishedProperty *> PublishedProperties(const TPublishedClass &publishedClass)
{
    // Parent links lead only upwards, so the chain is collected first and then walked backwards to
    // list the ancestors' properties before the descendants'.
    std::vector<const TPublishedClass *> chain;
    for (const TPublishedClass *c = &publishedClass; c != nullptr; c = c->Parent) {
        chain.push_back(c);
    }
    std::vector<const TPublishedProperty *> result;
    for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
        for (const TPublishedProperty &property : (*c)->Properties) {
            auto same = std::find_if(result.begin(), result.end(), [&](const auto *p) {
                return p->Name == property.Name;
            });
            // A property published again takes over the ancestor's slot: an ancestor with A and B
            // and a class with A and C give the class's A, then B, then C.
            if (same != result.end()) {
                *same = &property;
            } else {
                result.push_back(&property);
            }
        }
    }
    return result;
}

Variant
ReadPublishedProperty(const TPublishedObject &object, std::string_view name, bool preferStrings)
{
    return ReadPublishedProperty(object, PropertyOrRaise(object, name), preferStrings);
}

Variant ReadPublishedProperty(const TPublishedObject &object,
                              const TPublishedProperty &property,
                              bool preferStrings)
{
    const TTypeInfo &type = *property.Type;
    if (type.Kind == TTypeKind::tkMethod) {
        return Deliver(type, Variant(), preferStrings);
    }
    if (property.Reader == nullptr) {
        // Without a Reader the kind decides the error: these kinds have no form Deliver could
        // give, so the type is named; with another kind the property is merely write-only.
        if (type.Kind == TTypeKind::tkArray || type.Kind == TTypeKind::tkRecord
            || type.Kind == TTypeKind::tkInterface || type.Kind == TTypeKind::tkPointer) {
            RaiseInvalidType(type);
        }
        throw EPropertyError(MemberMessage("Property", property.Name, "is write-only"));
    }
    return Deliver(type, property.Reader(object), preferStrings);
}

void WritePublishedProperty(TPublishedObject &object, std::string_view name, const Variant &value)
{
    WritePublishedProperty(object, PropertyOrRaise(object, name), value);
}

void WritePublishedProperty(TPublishedObject &object,
                            const TPublishedProperty &property,
                            const Variant &value)
{
    if (property.Writer == nullptr) {
        // As with reading, a kind that cannot carry a value is reported as a type error, before
        // the property counts as read-only.
        if (NoValueTypeKinds.Contains(property.Type->Kind)) {
            RaiseInvalidType(*property.Type);
        }
        throw EPropertyError(MemberMessage("Property", property.Name, "is read-only"));
    }
    // Accept finishes before the Writer is called, so a value it refuses raises without having
    // changed the object.
    property.Writer(object, Accept(*property.Type, value));
}

void CallPublishedMethod(TPublishedObject &object, std::string_view name)
{
    const TPublishedMethod *method = FindPublishedMethod(object, name);
    if (method == nullptr) {
        throw EPropertyError(MemberMessage("Method", name, "does not exist"));
    }
    method->Code(object);
}

} // namespace kelvara
