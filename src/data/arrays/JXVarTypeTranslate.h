#pragma once

#include "data/arrays/JXRecords.h"
#include "data/arrays/JXVarType.h"
#include "platform/rtl/WideString.h"

namespace kelvara {

class IRecordInfo;

// Run-time description of one element type; one object per type, compared by identity.
struct TJXTypeInfo
{
    const char16_t *Name;          // the type's declared name, e.g. "SmallInt", "TCANMessage"
    const char16_t *QualifiedName; // the form used in class names, e.g. "System.SmallInt"
    TJXVarType VarType;
    std::int32_t Size;       // bytes per element
    IRecordInfo *RecordInfo; // the five message records only, else nil
};

extern const TJXTypeInfo ElementTypeInfoBool8;
extern const TJXTypeInfo ElementTypeInfoBool16;
extern const TJXTypeInfo ElementTypeInfoInt8;
extern const TJXTypeInfo ElementTypeInfoInt16;
extern const TJXTypeInfo ElementTypeInfoInt32;
extern const TJXTypeInfo ElementTypeInfoInt64;
extern const TJXTypeInfo ElementTypeInfoUInt8;
extern const TJXTypeInfo ElementTypeInfoUInt16;
extern const TJXTypeInfo ElementTypeInfoUInt32;
extern const TJXTypeInfo ElementTypeInfoUInt64;
extern const TJXTypeInfo ElementTypeInfoFloat32;
extern const TJXTypeInfo ElementTypeInfoFloat64;
extern const TJXTypeInfo ElementTypeInfoTIndex32;
extern const TJXTypeInfo ElementTypeInfoTIndex64;
extern const TJXTypeInfo ElementTypeInfoTIndexFloat32;
extern const TJXTypeInfo ElementTypeInfoTIndexFloat64;
extern const TJXTypeInfo ElementTypeInfoTSection32;
extern const TJXTypeInfo ElementTypeInfoTSection64;
extern const TJXTypeInfo ElementTypeInfoTSectionFloat32;
extern const TJXTypeInfo ElementTypeInfoTSectionFloat64;
extern const TJXTypeInfo ElementTypeInfoIJXData;
extern const TJXTypeInfo ElementTypeInfoIArrayNew;
extern const TJXTypeInfo ElementTypeInfoIInterface;
extern const TJXTypeInfo ElementTypeInfoTCANMessage;
extern const TJXTypeInfo ElementTypeInfoTI2CMessage;
extern const TJXTypeInfo ElementTypeInfoTSerialMessage;
extern const TJXTypeInfo ElementTypeInfoTProfibusMessage;
extern const TJXTypeInfo ElementTypeInfoTSPIMessage;

// The description of element type T; nil for a type that is no element type.
template <class T>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf = nullptr;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<ByteBool> = &ElementTypeInfoBool8;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<WordBool> = &ElementTypeInfoBool16;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<std::int8_t> = &ElementTypeInfoInt8;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<std::int16_t> = &ElementTypeInfoInt16;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<std::int32_t> = &ElementTypeInfoInt32;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<std::int64_t> = &ElementTypeInfoInt64;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<std::uint8_t> = &ElementTypeInfoUInt8;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<std::uint16_t> = &ElementTypeInfoUInt16;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<std::uint32_t> = &ElementTypeInfoUInt32;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<std::uint64_t> = &ElementTypeInfoUInt64;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<float> = &ElementTypeInfoFloat32;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<double> = &ElementTypeInfoFloat64;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<TIndex32> = &ElementTypeInfoTIndex32;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<TIndex64> = &ElementTypeInfoTIndex64;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<TIndexFloat32> =
    &ElementTypeInfoTIndexFloat32;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<TIndexFloat64> =
    &ElementTypeInfoTIndexFloat64;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<TSection32> = &ElementTypeInfoTSection32;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<TSection64> = &ElementTypeInfoTSection64;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<TSectionFloat32> =
    &ElementTypeInfoTSectionFloat32;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<TSectionFloat64> =
    &ElementTypeInfoTSectionFloat64;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<IJXData> = &ElementTypeInfoIJXData;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<IArrayNew> = &ElementTypeInfoIArrayNew;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<IInterface> = &ElementTypeInfoIInterface;
template <class I>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<TComPtr<I>> = ElementTypeInfoOf<I>;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<TCANMessage> = &ElementTypeInfoTCANMessage;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<TI2CMessage> = &ElementTypeInfoTI2CMessage;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<TSerialMessage> =
    &ElementTypeInfoTSerialMessage;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<TProfibusMessage> =
    &ElementTypeInfoTProfibusMessage;
template <>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf<TSPIMessage> = &ElementTypeInfoTSPIMessage;

// The element type a description stands for; vtUndefined for nil.
TJXVarType TypeInfoToJXVarType(const TJXTypeInfo *typeInfo) noexcept;
// The record description of a message record; nil for every other type.
IRecordInfo *TypeInfoToRecordInfo(const TJXTypeInfo *typeInfo) noexcept;
// The message record type a record description describes; nil when it is none of them.
const TJXTypeInfo *RecordInfoToTypeInfo(const IRecordInfo *recordInfo) noexcept;
// The record description's name, e.g. "TCANMessage".
WideString RecordInfoName(const IRecordInfo &recordInfo);

} // namespace kelvara
