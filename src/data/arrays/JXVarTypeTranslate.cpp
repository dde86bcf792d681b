/*
 * Holds the constant descriptions of the element types and message records, and the lookups
 * between a description, its type value and its record information. Plain types share one table
 * indexed by their distance from vtBool8, while each message record has a description of its own
 * that points to a static record information object built from a field table. Since all message
 * records carry vtRecord, the type value alone cannot tell them apart; the record information
 * pointer does. Lookups compare addresses, so these objects must stay the single instances of
 * their kind.
 */
#include "data/arrays/JXVarTypeTranslate.h"

#include "platform/com/IRecordInfo.h"

#include <array>

namespace kelvara {
namespace {

// Short names that keep each row of the field tables below on one line.
constexpr auto kPlain = TRecordFieldKind::rfkPlain;
constexpr auto kInterface = TRecordFieldKind::rfkInterface;
constexpr auto kUnsigned = TRecordFieldType::rftUnsigned;
constexpr auto kFloat = TRecordFieldType::rftFloat;
constexpr auto kBool16 = TRecordFieldType::rftBool16;
constexpr auto kBytes = TRecordFieldType::rftBytes;
constexpr auto kInterfaceValue = TRecordFieldType::rftInterface;

// Each row gives a field's name, byte offset, byte size, kind and value type. The fields are
// packed without gaps, each offset being the previous offset plus the previous size: byarData at
// 14 with 8 bytes puts wCRC at 22. The numbers are literals, so a change to the record's layout
// has to be repeated here.
constexpr TRecordField kCANFields[] = {
    {u"dwID", 0, 4, kPlain, kUnsigned},
    {u"bRTR", 4, 2, kPlain, kBool16},
    {u"bIDE", 6, 2, kPlain, kBool16},
    {u"bR1", 8, 2, kPlain, kBool16},
    {u"bR0", 10, 2, kPlain, kBool16},
    {u"wDLC", 12, 2, kPlain, kUnsigned},
    {u"byarData", 14, 8, kPlain, kBytes},
    {u"wCRC", 22, 2, kPlain, kUnsigned},
    {u"bCRCDelimiter", 24, 2, kPlain, kBool16},
    {u"bAcknowledged", 26, 2, kPlain, kBool16},
    {u"dwFlags", 28, 4, kPlain, kUnsigned},
};
// Packing leaves fields off their natural alignment: the 4-byte dwFlags starts at 2 and the 8-byte
// Data at 6. The last field ends at byte 34.
constexpr TRecordField kI2CFields[] = {
    {u"wAddress", 0, 2, kPlain, kUnsigned},
    {u"dwFlags", 2, 4, kPlain, kUnsigned},
    {u"Data", 6, 8, kInterface, kInterfaceValue},
    {u"Ack", 14, 8, kInterface, kInterfaceValue},
    {u"rClockSpeedMin", 22, 4, kPlain, kFloat},
    {u"rClockSpeedMax", 26, 4, kPlain, kFloat},
    {u"rClockSpeedAverage", 30, 4, kPlain, kFloat},
};
constexpr TRecordField kSerialFields[] = {
    {u"byData", 0, 1, kPlain, kUnsigned},
    {u"byFlags", 1, 1, kPlain, kUnsigned},
};
// DU is the one interface among single-byte fields and flags; its 8 bytes move byFCS to offset 16.
constexpr TRecordField kProfibusFields[] = {
    {u"bySD", 0, 1, kPlain, kUnsigned},
    {u"byLE", 1, 1, kPlain, kUnsigned},
    {u"byLEr", 2, 1, kPlain, kUnsigned},
    {u"byDA", 3, 1, kPlain, kUnsigned},
    {u"bySA", 4, 1, kPlain, kUnsigned},
    {u"byFC", 5, 1, kPlain, kUnsigned},
    {u"byDSAP", 6, 1, kPlain, kUnsigned},
    {u"bySSAP", 7, 1, kPlain, kUnsigned},
    {u"DU", 8, 8, kInterface, kInterfaceValue},
    {u"byFCS", 16, 1, kPlain, kUnsigned},
    {u"byED", 17, 1, kPlain, kUnsigned},
    {u"dwFlags", 18, 4, kPlain, kUnsigned},
};
constexpr TRecordField kSPIFields[] = {
    {u"dwValue", 0, 4, kPlain, kUnsigned},
    {u"byValueSize", 4, 1, kPlain, kUnsigned},
};

// These objects are not const because TJXTypeInfo holds a pointer to a non-const IRecordInfo. The
// total size comes from sizeof, whereas the field offsets come from the tables above.
TStaticRecordInfo gCANInfo(u"TCANMessage", GUID_TCANMessage, sizeof(TCANMessage), kCANFields);
TStaticRecordInfo gI2CInfo(u"TI2CMessage", GUID_TI2CMessage, sizeof(TI2CMessage), kI2CFields);
TStaticRecordInfo
    gSerialInfo(u"TSerialMessage", GUID_TSerialMessage, sizeof(TSerialMessage), kSerialFields);
TStaticRecordInfo gProfibusInfo(u"TProfibusMessage",
                                GUID_TProfibusMessage,
                                sizeof(TProfibusMessage),
                                kProfibusFields);
TStaticRecordInfo gSPIInfo(u"TSPIMessage", GUID_TSPIMessage, sizeof(TSPIMessage), kSPIFields);

} // namespace

// The entry for a type sits at its value minus vtBool8, so vtInt16 is found at index 3. vtRecord
// is left out because it stands for several records. The extern declaration in the header gives
// the table external linkage, which a constexpr variable would otherwise lack.
constexpr TJXTypeInfo ElementTypeInfos[vtRecord - vtBool8] = {
    {u"ByteBool", u"System.ByteBool", vtBool8, 1, nullptr},
    {u"WordBool", u"System.WordBool", vtBool16, 2, nullptr},
    {u"ShortInt", u"System.ShortInt", vtInt8, 1, nullptr},
    {u"SmallInt", u"System.SmallInt", vtInt16, 2, nullptr},
    {u"Integer", u"System.Integer", vtInt32, 4, nullptr},
    {u"Int64", u"System.Int64", vtInt64, 8, nullptr},
    {u"Byte", u"System.Byte", vtUInt8, 1, nullptr},
    {u"Word", u"System.Word", vtUInt16, 2, nullptr},
    {u"Cardinal", u"System.Cardinal", vtUInt32, 4, nullptr},
    {u"UInt64", u"System.UInt64", vtUInt64, 8, nullptr},
    {u"Single", u"System.Single", vtFloat32, 4, nullptr},
    {u"Double", u"System.Double", vtFloat64, 8, nullptr},
    {u"TIndex32", u"JXLib_TLB.TIndex32", vtIndex32, 4, nullptr},
    {u"TIndex64", u"JXLib_TLB.TIndex64", vtIndex64, 8, nullptr},
    {u"TIndexFloat32", u"JXLib_TLB_Extra.TIndexFloat32", vtIndexFloat32, 4, nullptr},
    {u"TIndexFloat64", u"JXLib_TLB_Extra.TIndexFloat64", vtIndexFloat64, 8, nullptr},
    {u"TSection32", u"JXLib_TLB.TSection32", vtSection32, 8, nullptr},
    {u"TSection64", u"JXLib_TLB.TSection64", vtSection64, 16, nullptr},
    {u"TSectionFloat32", u"JXLib_TLB_Extra.TSectionFloat32", vtSectionFloat32, 8, nullptr},
    {u"TSectionFloat64", u"JXLib_TLB_Extra.TSectionFloat64", vtSectionFloat64, 16, nullptr},
    {u"IJXData", u"JXDataInterfaces.IJXData", vtIJXData, 8, nullptr},
    {u"IArrayNew", u"ArrayNewInterfaces.IArrayNew", vtIJXArray, 8, nullptr},
    {u"IInterface", u"System.IInterface", vtIUnknown, 8, nullptr},
};
// ElementTypeInfoOf indexes the table without looking at VarType, so a swapped or missing row
// would silently describe the wrong type. This stops the build instead; names and sizes are not
// checked.
static_assert(
    [] {
        for (int i = 0; i < vtRecord - vtBool8; ++i) {
            if (ElementTypeInfos[i].VarType != vtBool8 + i) {
                return false;
            }
        }
        return true;
    }(),
    "the descriptions stand in the order of their element types");
// The address of this object identifies the record type, and its RecordInfo pointer is the key
// that RecordInfoToTypeInfo searches for.
const TJXTypeInfo ElementTypeInfoTCANMessage{
    u"TCANMessage", u"JXLib_TLB.TCANMessage", vtRecord, sizeof(TCANMessage), &gCANInfo};
const TJXTypeInfo ElementTypeInfoTI2CMessage{
    u"TI2CMessage", u"JXLib_TLB.TI2CMessage", vtRecord, sizeof(TI2CMessage), &gI2CInfo};
const TJXTypeInfo ElementTypeInfoTSerialMessage{
    u"TSerialMessage", u"JXLib_TLB.TSerialMessage", vtRecord, sizeof(TSerialMessage), &gSerialInfo};
const TJXTypeInfo ElementTypeInfoTProfibusMessage{u"TProfibusMessage",
                                                  u"JXLib_TLB.TProfibusMessage",
                                                  vtRecord,
                                                  sizeof(TProfibusMessage),
                                                  &gProfibusInfo};
const TJXTypeInfo ElementTypeInfoTSPIMessage{
    u"TSPIMessage", u"JXLib_TLB.TSPIMessage", vtRecord, sizeof(TSPIMessage), &gSPIInfo};

// Every message record yields vtRecord here; use TypeInfoToRecordInfo to learn which one it is.
TJXVarType TypeInfoToJXVarType(const TJXTypeInfo *typeInfo) noexcept
{
    return typeInfo ? typeInfo->VarType : vtUndefined;
}

IRecordInfo *TypeInfoToRecordInfo(const TJXTypeInfo *typeInfo) noexcept
{
    return typeInfo ? typeInfo->RecordInfo : nullptr;
}

const TJXTypeInfo *RecordInfoToTypeInfo(const IRecordInfo *recordInfo) noexcept
{
    // The list can be constexpr because it holds only addresses of static objects. A further
    // message record has to be added here as well, or its record information would give null.
    static constexpr std::array<const TJXTypeInfo *, 5> messages = {
        &ElementTypeInfoTCANMessage,
        &ElementTypeInfoTI2CMessage,
        &ElementTypeInfoTSerialMessage,
        &ElementTypeInfoTProfibusMessage,
        &ElementTypeInfoTSPIMessage};
    if (!recordInfo) {
        return nullptr;
    }
    for (const TJXTypeInfo *message : messages) {
        // Identity is what counts: another IRecordInfo object with the same name would not match.
        // For a message record, passing the result of TypeInfoToRecordInfo returns the description
        // it came from.
        if (message->RecordInfo == recordInfo) {
            return message;
        }
    }
    return nullptr;
}

// Takes a reference, so the caller must have ruled out null first, unlike with the pointer lookups
// above. It is also the one function here not marked noexcept, as it returns a string by value.
WideString RecordInfoName(const IRecordInfo &recordInfo)
{
    return recordInfo.GetName();
}

} // namespace kelvara
