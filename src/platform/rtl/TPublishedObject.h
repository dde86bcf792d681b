#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace kelvara {

class Variant;
class TPublishedObject;
struct TTypeInfo;

// Accessors of one published property, working on the property's stored form (see
// PublishedMembers.h, which makes them). A missing reader or writer makes the property
// write-only or read-only.
using TPropertyReader = Variant (*)(const TPublishedObject &object);
using TPropertyWriter = void (*)(TPublishedObject &object, const Variant &stored);
using TPublishedProcedure = void (*)(TPublishedObject &object);

struct TPublishedProperty
{
    std::string_view Name{};
    const TTypeInfo *Type = nullptr;
    TPropertyReader Reader = nullptr;
    TPropertyWriter Writer = nullptr;
};

// A published method: a procedure without parameters.
struct TPublishedMethod
{
    std::string_view Name{};
    TPublishedProcedure Code = nullptr;
};

// The table of the members a class publishes, next to the class; the members of its base
// classes are reached through Parent. Tables are constant data built by plain code:
//
//   // TFoo.h, inside the class:   KELVARA_PUBLISHED_CLASS
//   // TFoo.cpp:
//   constexpr TPublishedProperty FooProperties[] = {
//       PublishedProperty<&TFoo::GetLevel, &TFoo::SetLevel>("Level", TypeInfoDouble)};
//   constexpr TPublishedMethod FooMethods[] = {PublishedMethod<&TFoo::Reset>("Reset")};
//   constinit const TPublishedClass TFoo::Published{&TBase::Published, FooProperties,
//                                                   FooMethods};
struct TPublishedClass
{
    const TPublishedClass *Parent = nullptr;
    std::span<const TPublishedProperty> Properties{};
    std::span<const TPublishedMethod> Methods{};
};

// Declares the class's table `Published` and answers it for the class's instances.
#define KELVARA_PUBLISHED_CLASS                                                                    \
    static const ::kelvara::TPublishedClass Published;                                             \
    const ::kelvara::TPublishedClass &PublishedClass() const noexcept override                     \
    {                                                                                              \
        return Published;                                                                          \
    }

// Root of the objects whose published members code reads, writes and runs by name.
class TPublishedObject
{
public:
    // Publishes nothing.
    static const TPublishedClass Published;

    TPublishedObject() = default;
    TPublishedObject(const TPublishedObject &) = delete;
    TPublishedObject &operator=(const TPublishedObject &) = delete;
    virtual ~TPublishedObject() = default;

    // The table of the object's most derived publishing class.
    virtual const TPublishedClass &PublishedClass() const noexcept { return Published; }
};

// Lookups by exact, case-sensitive name; a class's own members hide same-named members of
// its bases. Nil when there is none.
const TPublishedProperty *FindPublishedProperty(const TPublishedClass &publishedClass,
                                                std::string_view name) noexcept;
const TPublishedProperty *FindPublishedProperty(const TPublishedObject &object,
                                                std::string_view name) noexcept;
const TPublishedMethod *FindPublishedMethod(const TPublishedClass &publishedClass,
                                            std::string_view name) noexcept;
const TPublishedMethod *FindPublishedMethod(const TPublishedObject &object,
                                            std::string_view name) noexcept;
// Every published property of the class, those of the bases first; a redeclared property
// stands at its first place.
std::vector<const TPublishedProperty *> PublishedProperties(const TPublishedClass &publishedClass);

// The property's value as a Variant:
// - integer, char and wide char: a 32-bit integer (unsigned for an unsigned 32-bit type);
// - enumeration: its ordinal as a 32-bit integer, a Boolean type as a Boolean;
// - set: its bit image as an integer (32-bit up to 32 elements);
// - float: a Double (TDateTime: a date); 64-bit integer: signed, or unsigned when the
//   type's maximum is below its minimum;
// - strings: text; Variant: itself; dynamic array: a one-dimensional array from 0 of its
//   elements as they are read singly;
// - class: the object's address as a number; method: its type's name.
// With `preferStrings` enumerations other than the Booleans and sets come as their
// identifiers (a set as "a,b").
// Raises EPropertyError for a missing or unreadable property and EPropertyConvertError
// for an array, record, interface or pointer kind.
Variant ReadPublishedProperty(const TPublishedObject &object,
                              std::string_view name,
                              bool preferStrings = false);
Variant ReadPublishedProperty(const TPublishedObject &object,
                              const TPublishedProperty &property,
                              bool preferStrings = false);

// Writes `value` to the property, converting it to the property's type:
// - integer kinds: the value as an integer by the Variant rules; outside the type's range
//   ERangeError;
// - enumeration: an identifier (ignoring case; EPropertyConvertError when unknown) or an
//   ordinal within the range (ERangeError; a Boolean stands for 0 or 1); the Boolean types take any
//   value a Variant reads as a Boolean;
// - set: identifiers separated by "," (brackets allowed) or the bit image, which must not
//   name elements outside the set (ERangeError);
// - float: a Double by the Variant rules (a Single out of range raises EOverflow);
// - strings: the value as text (Null is empty); Variant: the value itself;
// - dynamic array: a one-dimensional array whose elements are converted like single
//   values (Unassigned and Null give an empty array);
// - class, method, array, record, interface and pointer kinds: EPropertyConvertError.
// The Variant's own conversion errors pass unchanged. EPropertyError for a missing or
// read-only property.
void WritePublishedProperty(TPublishedObject &object, std::string_view name, const Variant &value);
void WritePublishedProperty(TPublishedObject &object,
                            const TPublishedProperty &property,
                            const Variant &value);

// Runs the published method `name`; EPropertyError when the class has none.
void CallPublishedMethod(TPublishedObject &object, std::string_view name);

} // namespace kelvara
