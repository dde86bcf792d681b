#pragma once

#include "data/arrays/JXRecords.h"
#include "data/arrays/JXVarType.h"
#include "platform/rtl/WideString.h"

namespace kelvara {

class IRecordInfo;

// Run-time description of one element type; one object per type, compared by identity.
struct TTypeInfo
{
    const char16_t *Name;          // the type's declared name, e.g. "SmallInt", "TCANMessage"
    const char16_t *QualifiedName; // the form used in class names, e.g. "System.SmallInt"
    TJXVarType VarType;
    std::int32_t Size;       // bytes per element
    IRecordInfo *RecordInfo; // the five message records only, else nil
};

extern const TTypeInfo TypeInfoBool8;
extern const TTypeInfo TypeInfoBool16;
extern const TTypeInfo TypeInfoInt8;
extern const TTypeInfo TypeInfoInt16;
extern const TTypeInfo TypeInfoInt32;
extern const TTypeInfo TypeInfoInt64;
extern const TTypeInfo TypeInfoUInt8;
extern const TTypeInfo TypeInfoUInt16;
extern const TTypeInfo TypeInfoUInt32;
extern const TTypeInfo TypeInfoUInt64;
extern const TTypeInfo TypeInfoFloat32;
extern const TTypeInfo TypeInfoFloat64;
extern const TTypeInfo TypeInfoTIndex32;
extern const TTypeInfo TypeInfoTIndex64;
extern const TTypeInfo TypeInfoTIndexFloat32;
extern const TTypeInfo TypeInfoTIndexFloat64;
extern const TTypeInfo TypeInfoTSection32;
extern const TTypeInfo TypeInfoTSection64;
extern const TTypeInfo TypeInfoTSectionFloat32;
extern const TTypeInfo TypeInfoTSectionFloat64;
extern const TTypeInfo TypeInfoIJXData;
extern const TTypeInfo TypeInfoIArrayNew;
extern const TTypeInfo TypeInfoIInterface;
extern const TTypeInfo TypeInfoTCANMessage;
extern const TTypeInfo TypeInfoTI2CMessage;
extern const TTypeInfo TypeInfoTSerialMessage;
extern const TTypeInfo TypeInfoTProfibusMessage;
extern const TTypeInfo TypeInfoTSPIMessage;

// The description of element type T; nil for a type that is no element type.
template <class T>
inline constexpr const TTypeInfo *TypeInfoOf = nullptr;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<ByteBool> = &TypeInfoBool8;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<WordBool> = &TypeInfoBool16;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<std::int8_t> = &TypeInfoInt8;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<std::int16_t> = &TypeInfoInt16;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<std::int32_t> = &TypeInfoInt32;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<std::int64_t> = &TypeInfoInt64;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<std::uint8_t> = &TypeInfoUInt8;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<std::uint16_t> = &TypeInfoUInt16;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<std::uint32_t> = &TypeInfoUInt32;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<std::uint64_t> = &TypeInfoUInt64;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<float> = &TypeInfoFloat32;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<double> = &TypeInfoFloat64;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<TIndex32> = &TypeInfoTIndex32;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<TIndex64> = &TypeInfoTIndex64;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<TIndexFloat32> = &TypeInfoTIndexFloat32;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<TIndexFloat64> = &TypeInfoTIndexFloat64;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<TSection32> = &TypeInfoTSection32;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<TSection64> = &TypeInfoTSection64;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<TSectionFloat32> = &TypeInfoTSectionFloat32;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<TSectionFloat64> = &TypeInfoTSectionFloat64;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<IJXData> = &TypeInfoIJXData;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<IArrayNew> = &TypeInfoIArrayNew;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<IInterface> = &TypeInfoIInterface;
template <class I>
inline constexpr const TTypeInfo *TypeInfoOf<TComPtr<I>> = TypeInfoOf<I>;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<TCANMessage> = &TypeInfoTCANMessage;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<TI2CMessage> = &TypeInfoTI2CMessage;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<TSerialMessage> = &TypeInfoTSerialMessage;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<TProfibusMessage> = &TypeInfoTProfibusMessage;
template <>
inline constexpr const TTypeInfo *TypeInfoOf<TSPIMessage> = &TypeInfoTSPIMessage;

// The element type a description stands for; vtUndefined for nil.
TJXVarType TypeInfoToJXVarType(const TTypeInfo *typeInfo) noexcept;
// The record description of a message record; nil for every other type.
IRecordInfo *TypeInfoToRecordInfo(const TTypeInfo *typeInfo) noexcept;
// The message record type a record description describes; nil when it is none of them.
const TTypeInfo *RecordInfoToTypeInfo(const IRecordInfo *recordInfo) noexcept;
// The record description's name, e.g. "TCANMessage".
WideString RecordInfoName(const IRecordInfo &recordInfo);

} // namespace kelvara
