#pragma once

#include "platform/rtl/TEnumSet.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kelvara {

// Element type of an array; stored in one byte, the values are fixed.
enum TJXVarType : std::uint8_t {
    vtUndefined,
    vtBool8,
    vtBool16,
    vtInt8,
    vtInt16,
    vtInt32,
    vtInt64,
    vtUInt8,
    vtUInt16,
    vtUInt32,
    vtUInt64,
    vtFloat32,
    vtFloat64,
    vtIndex32,
    vtIndex64,
    vtIndexFloat32,
    vtIndexFloat64,
    vtSection32,
    vtSection64,
    vtSectionFloat32,
    vtSectionFloat64,
    vtIJXData,
    vtIJXArray,
    vtIUnknown,
    vtRecord,
};

inline constexpr int JXVarTypeCount = vtRecord + 1;

// A set of element types.
using TJXVarTypes = TEnumSet<TJXVarType, JXVarTypeCount, std::uint32_t>;

using TJXVarTypeDynArray = std::vector<TJXVarType>;

// Element sizes in bytes from vtBool8 to vtRecord (vtUndefined has no entry). vtRecord has
// 0: a record array's element size comes from the array.
inline constexpr std::array<std::int32_t, 24> JXVarTypeSizes = {
    1, 2, 1, 2, 4, 8, 1, 2, 4, 8, 4, 8, 4, 8, 4, 8, 8, 16, 8, 16, 8, 8, 8, 0};

// The element size of a type; 0 for vtUndefined and vtRecord.
constexpr std::int32_t JXVarTypeSize(TJXVarType type) noexcept
{
    return type == vtUndefined || type > vtRecord ? 0 : JXVarTypeSizes[type - 1];
}

// Display texts, vtUndefined to vtRecord.
extern const std::array<const char16_t *, JXVarTypeCount> JXVarTypeNames;

// Boolean elements of 8 and 16 bits: 0 is false, any other value true; the system writes
// -1 (all bits set) for true. Distinct types so that element types can be told apart.
enum class ByteBool : std::uint8_t {};
enum class WordBool : std::uint16_t {};

inline constexpr ByteBool ByteBoolTrue = ByteBool(0xFF);
inline constexpr WordBool WordBoolTrue = WordBool(0xFFFF);

constexpr bool IsTrue(ByteBool value) noexcept
{
    return value != ByteBool(0);
}
constexpr bool IsTrue(WordBool value) noexcept
{
    return value != WordBool(0);
}

struct TIndex32;
struct TIndex64;
struct TIndexFloat32;
struct TIndexFloat64;
struct TSection32;
struct TSection64;
struct TSectionFloat32;
struct TSectionFloat64;
struct TCANMessage;
struct TI2CMessage;
struct TSerialMessage;
struct TProfibusMessage;
struct TSPIMessage;
class IJXData;
class IArrayNew;
class IInterface;
template <class I>
class TComPtr;

// The element type of a C++ element type, at compile time; vtUndefined for others.
// Interface elements are named by their interface or by the counted pointer that a slot
// holds. Declared beside the primary template so that every translation unit sees the same
// value.
template <class T>
inline constexpr TJXVarType JXVarTypeOf = vtUndefined;
template <>
inline constexpr TJXVarType JXVarTypeOf<ByteBool> = vtBool8;
template <>
inline constexpr TJXVarType JXVarTypeOf<WordBool> = vtBool16;
template <>
inline constexpr TJXVarType JXVarTypeOf<std::int8_t> = vtInt8;
template <>
inline constexpr TJXVarType JXVarTypeOf<std::int16_t> = vtInt16;
template <>
inline constexpr TJXVarType JXVarTypeOf<std::int32_t> = vtInt32;
template <>
inline constexpr TJXVarType JXVarTypeOf<std::int64_t> = vtInt64;
template <>
inline constexpr TJXVarType JXVarTypeOf<std::uint8_t> = vtUInt8;
template <>
inline constexpr TJXVarType JXVarTypeOf<std::uint16_t> = vtUInt16;
template <>
inline constexpr TJXVarType JXVarTypeOf<std::uint32_t> = vtUInt32;
template <>
inline constexpr TJXVarType JXVarTypeOf<std::uint64_t> = vtUInt64;
template <>
inline constexpr TJXVarType JXVarTypeOf<float> = vtFloat32;
template <>
inline constexpr TJXVarType JXVarTypeOf<double> = vtFloat64;
template <>
inline constexpr TJXVarType JXVarTypeOf<TIndex32> = vtIndex32;
template <>
inline constexpr TJXVarType JXVarTypeOf<TIndex64> = vtIndex64;
template <>
inline constexpr TJXVarType JXVarTypeOf<TIndexFloat32> = vtIndexFloat32;
template <>
inline constexpr TJXVarType JXVarTypeOf<TIndexFloat64> = vtIndexFloat64;
template <>
inline constexpr TJXVarType JXVarTypeOf<TSection32> = vtSection32;
template <>
inline constexpr TJXVarType JXVarTypeOf<TSection64> = vtSection64;
template <>
inline constexpr TJXVarType JXVarTypeOf<TSectionFloat32> = vtSectionFloat32;
template <>
inline constexpr TJXVarType JXVarTypeOf<TSectionFloat64> = vtSectionFloat64;
template <>
inline constexpr TJXVarType JXVarTypeOf<IJXData> = vtIJXData;
template <>
inline constexpr TJXVarType JXVarTypeOf<IArrayNew> = vtIJXArray;
template <>
inline constexpr TJXVarType JXVarTypeOf<IInterface> = vtIUnknown;
template <class I>
inline constexpr TJXVarType JXVarTypeOf<TComPtr<I>> = JXVarTypeOf<I>;
template <>
inline constexpr TJXVarType JXVarTypeOf<TCANMessage> = vtRecord;
template <>
inline constexpr TJXVarType JXVarTypeOf<TI2CMessage> = vtRecord;
template <>
inline constexpr TJXVarType JXVarTypeOf<TSerialMessage> = vtRecord;
template <>
inline constexpr TJXVarType JXVarTypeOf<TProfibusMessage> = vtRecord;
template <>
inline constexpr TJXVarType JXVarTypeOf<TSPIMessage> = vtRecord;

} // namespace kelvara
