#pragma once

#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace kelvara {

// Type code of a Variant: the OLE automation codes, VT_ARRAY as a flag over the element
// type, and codes from VT_FIRST_CUSTOM upwards for registered custom types.
using TVarType = std::uint16_t;

inline constexpr TVarType VT_EMPTY = 0;
inline constexpr TVarType VT_NULL = 1;
inline constexpr TVarType VT_I2 = 2;
inline constexpr TVarType VT_I4 = 3;
inline constexpr TVarType VT_R4 = 4;
inline constexpr TVarType VT_R8 = 5;
inline constexpr TVarType VT_CY = 6;
inline constexpr TVarType VT_DATE = 7;
inline constexpr TVarType VT_BSTR = 8;
inline constexpr TVarType VT_DISPATCH = 9;
inline constexpr TVarType VT_BOOL = 11;
inline constexpr TVarType VT_VARIANT = 12;
inline constexpr TVarType VT_UNKNOWN = 13;
inline constexpr TVarType VT_I1 = 16;
inline constexpr TVarType VT_UI1 = 17;
inline constexpr TVarType VT_UI2 = 18;
inline constexpr TVarType VT_UI4 = 19;
inline constexpr TVarType VT_I8 = 20;
inline constexpr TVarType VT_UI8 = 21;
inline constexpr TVarType VT_FIRST_CUSTOM = 0x010F;
inline constexpr TVarType VT_LAST_CUSTOM = 0x0FFF;
inline constexpr TVarType VT_TYPEMASK = 0x0FFF;
inline constexpr TVarType VT_ARRAY = 0x2000;

class TCustomVariantType;
struct TVarArrayData;

// The run time's Variant: a tagged value of one of the kinds above, with value semantics.
// Scalars live inline (16 bytes, no heap); text, arrays and custom payloads are owned
// through a pointer and copied deeply; interface references are counted. Copying an
// array copies its elements. Moves never throw and leave the source Unassigned.
// Conversions between kinds follow the run time's rules (see VarAsType); comparisons
// compare by value across numeric kinds.
class Variant
{
public:
    // Unassigned (VT_EMPTY).
    constexpr Variant() noexcept
        : FData{.Int = 0}
    {}
    // Only a real bool makes a Boolean; pointers do not convert silently.
    template <std::same_as<bool> B>
    Variant(B value) noexcept
        : FType(VT_BOOL)
        , FData{.Bool = static_cast<std::int16_t>(value ? -1 : 0)}
    {}
    Variant(const char *) = delete;
    Variant(std::int8_t value) noexcept;
    Variant(std::uint8_t value) noexcept;
    Variant(std::int16_t value) noexcept;
    Variant(std::uint16_t value) noexcept;
    Variant(std::int32_t value) noexcept;
    Variant(std::uint32_t value) noexcept;
    Variant(std::int64_t value) noexcept;
    Variant(std::uint64_t value) noexcept;
    Variant(float value) noexcept;
    Variant(double value) noexcept;
    Variant(const char16_t *text);
    Variant(std::u16string_view text);
    Variant(WideString text);
    // An interface reference (VT_UNKNOWN); a nil reference is kept as such.
    Variant(const TComPtr<IInterface> &value) noexcept;

    template <class I>
    requires(!std::same_as<I, IInterface> && std::convertible_to<I *, IInterface *>)
        Variant(const TComPtr<I> &value)
    noexcept
        : Variant(TComPtr<IInterface>(value))
    {}

    // Null: a value that is known to be missing.
    static Variant Null() noexcept;
    // A currency value given as its amount times 10000.
    static Variant FromCurrency(std::int64_t scaled) noexcept;
    // A date: days since 1899-12-30, the time of day as the fraction.
    static Variant FromDate(double value) noexcept;
    // A dispatch reference (VT_DISPATCH), held as its IInterface.
    static Variant FromDispatch(const TComPtr<IInterface> &value) noexcept;

    Variant(const Variant &other);
    Variant(Variant &&other) noexcept;
    Variant &operator=(const Variant &other);
    Variant &operator=(Variant &&other) noexcept;
    ~Variant();

    // Makes the Variant Unassigned.
    void Clear() noexcept;
    void Swap(Variant &other) noexcept;

    TVarType Type() const noexcept { return FType; }

    // The value converted as VarAsType would; raise the Variant conversion errors.
    bool AsBoolean() const;
    std::int32_t AsInteger() const;
    std::int64_t AsInt64() const;
    std::uint64_t AsUInt64() const;
    double AsDouble() const;
    // Currency as amount times 10000.
    std::int64_t AsCurrency() const;
    double AsDate() const;
    WideString AsString() const;
    // An interface of a VT_UNKNOWN or VT_DISPATCH Variant; nil for Unassigned.
    TComPtr<IInterface> AsInterface() const;

    // Access to the text of a VT_BSTR Variant without a copy; empty for other kinds.
    std::u16string_view TextView() const noexcept;

private:
    friend class TCustomVariantType;
    friend struct TVariantAccess;

    union TData {
        std::int64_t Int;
        std::uint64_t UInt;
        double Double;
        float Single;
        std::int16_t Bool;
        WideString *Text;
        IInterface *Intf;
        TVarArrayData *Array;
        void *Custom;
    };

    void CopyFrom(const Variant &other);

    TVarType FType = VT_EMPTY;
    TData FData;
};

inline void swap(Variant &a, Variant &b) noexcept
{
    a.Swap(b);
}

inline const Variant Unassigned{};

inline TVarType VarType(const Variant &value) noexcept
{
    return value.Type();
}

// The kind's name as the run time writes it in messages: "Empty", "Null", "Smallint",
// "Integer", "Single", "Double", "Currency", "Date", "OleStr", "Dispatch", "Boolean",
// "Variant", "Unknown", "ShortInt", "Byte", "Word", "LongWord", "Int64", "UInt64";
// "Array " before the element type's name; a custom type's own name.
WideString VarTypeAsText(TVarType varType);

// `value` converted to `varType`. Numbers convert between kinds, rounding halves to even
// on the way to integers; Booleans are -1 and 0 as numbers and "True"/"False" as text;
// text is read with the program's number format (or as "True"/"False"); Unassigned is 0,
// False or the empty text; Null converts only to Null. A value outside the target's range
// raises EVariantOverflowError, a kind that does not convert EVariantTypeCastError, an
// unknown type code EVariantBadVarTypeError. Arrays convert element by element.
Variant VarAsType(const Variant &value, TVarType varType);

// The value as text; Null gives the empty text.
WideString VarToStr(const Variant &value);

bool VarIsEmpty(const Variant &value) noexcept;
bool VarIsNull(const Variant &value) noexcept;
bool VarIsArray(const Variant &value) noexcept;
// Integers of every width and Booleans.
bool VarIsOrdinal(const Variant &value) noexcept;
// Single, Double and Currency.
bool VarIsFloat(const Variant &value) noexcept;
bool VarIsNumeric(const Variant &value) noexcept;
bool VarIsStr(const Variant &value) noexcept;

// Comparison by value: numbers of any kind compare numerically (Booleans as -1 and 0),
// text against a number is converted to a number (EVariantTypeCastError when it is none),
// text against text compares code units. Unassigned equals only Unassigned and Null only
// Null; both order before every other value (Unassigned first). Interface references are
// equal when they name the same object and have no order. Arrays do not compare
// (EVariantInvalidOpError). A NaN is unequal and unordered to everything.
bool operator==(const Variant &a, const Variant &b);
bool operator<(const Variant &a, const Variant &b);
bool operator<=(const Variant &a, const Variant &b);
bool operator>(const Variant &a, const Variant &b);
bool operator>=(const Variant &a, const Variant &b);

// Variant arrays. Bounds come as low/high pairs, one pair per dimension (first dimension
// first); an array may be empty (high = low - 1). Elements of a VT_VARIANT array start
// Unassigned, those of a typed array at its type's zero; a value put into a typed array is
// converted to the element type. Wrong bounds or element types raise
// EVariantArrayCreateError; an index outside the bounds or the wrong number of indices
// EVariantBadIndexError; a non-array EVariantNotAnArrayError.
Variant VarArrayCreate(std::span<const std::int32_t> bounds, TVarType elementType);
Variant VarArrayCreate(std::initializer_list<std::int32_t> bounds, TVarType elementType);
// A one-dimensional VT_VARIANT array with bounds 0..count-1.
Variant VarArrayOf(std::span<const Variant> values);
Variant VarArrayOf(std::initializer_list<Variant> values);
// 0 for a value that is not an array.
int VarArrayDimCount(const Variant &value) noexcept;
// Bounds of dimension `dim` (1-based).
std::int32_t VarArrayLowBound(const Variant &value, int dim);
std::int32_t VarArrayHighBound(const Variant &value, int dim);
Variant VarArrayGet(const Variant &array, std::span<const std::int32_t> indices);
Variant VarArrayGet(const Variant &array, std::initializer_list<std::int32_t> indices);
void VarArrayPut(Variant &array, const Variant &value, std::span<const std::int32_t> indices);
void VarArrayPut(Variant &array, const Variant &value, std::initializer_list<std::int32_t> indices);
// Changes the high bound of the last dimension, keeping the elements that stay in range
// and adding new ones as VarArrayCreate makes them. EVariantInvalidArgError when the bound
// lies below low - 1.
void VarArrayRedim(Variant &array, std::int32_t highBound);

} // namespace kelvara
