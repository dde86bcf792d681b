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

// The descriptions of the element types vtBool8 to vtIUnknown, in the order of TJXVarType.
extern const TJXTypeInfo ElementTypeInfos[vtRecord - vtBool8];
// The descriptions of the message records.
extern const TJXTypeInfo ElementTypeInfoTCANMessage;
extern const TJXTypeInfo ElementTypeInfoTI2CMessage;
extern const TJXTypeInfo ElementTypeInfoTSerialMessage;
extern const TJXTypeInfo ElementTypeInfoTProfibusMessage;
extern const TJXTypeInfo ElementTypeInfoTSPIMessage;

// The description of element type T; nil for a type that is no element type.
template <class T>
inline constexpr const TJXTypeInfo *ElementTypeInfoOf =
    JXVarTypeOf<T> == vtUndefined || JXVarTypeOf<T> == vtRecord
        ? nullptr
        : &ElementTypeInfos[JXVarTypeOf<T> - vtBool8];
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
