#include "data/arrays/JXVarTypeTranslate.h"

#include "platform/com/IRecordInfo.h"

#include <array>

namespace kelvara {
namespace {

constexpr auto kPlain = TRecordFieldKind::rfkPlain;
constexpr auto kInterface = TRecordFieldKind::rfkInterface;

constexpr TRecordField kCANFields[] = {
    {u"dwID", 0, 4, kPlain},
    {u"bRTR", 4, 2, kPlain},
    {u"bIDE", 6, 2, kPlain},
    {u"bR1", 8, 2, kPlain},
    {u"bR0", 10, 2, kPlain},
    {u"wDLC", 12, 2, kPlain},
    {u"byarData", 14, 8, kPlain},
    {u"wCRC", 22, 2, kPlain},
    {u"bCRCDelimiter", 24, 2, kPlain},
    {u"bAcknowledged", 26, 2, kPlain},
    {u"dwFlags", 28, 4, kPlain},
};
constexpr TRecordField kI2CFields[] = {
    {u"wAddress", 0, 2, kPlain},
    {u"dwFlags", 2, 4, kPlain},
    {u"Data", 6, 8, kInterface},
    {u"Ack", 14, 8, kInterface},
    {u"rClockSpeedMin", 22, 4, kPlain},
    {u"rClockSpeedMax", 26, 4, kPlain},
    {u"rClockSpeedAverage", 30, 4, kPlain},
};
constexpr TRecordField kSerialFields[] = {
    {u"byData", 0, 1, kPlain},
    {u"byFlags", 1, 1, kPlain},
};
constexpr TRecordField kProfibusFields[] = {
    {u"bySD", 0, 1, kPlain},
    {u"byLE", 1, 1, kPlain},
    {u"byLEr", 2, 1, kPlain},
    {u"byDA", 3, 1, kPlain},
    {u"bySA", 4, 1, kPlain},
    {u"byFC", 5, 1, kPlain},
    {u"byDSAP", 6, 1, kPlain},
    {u"bySSAP", 7, 1, kPlain},
    {u"DU", 8, 8, kInterface},
    {u"byFCS", 16, 1, kPlain},
    {u"byED", 17, 1, kPlain},
    {u"dwFlags", 18, 4, kPlain},
};
constexpr TRecordField kSPIFields[] = {
    {u"dwValue", 0, 4, kPlain},
    {u"byValueSize", 4, 1, kPlain},
};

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

const TTypeInfo TypeInfoBool8{u"ByteBool", u"System.ByteBool", vtBool8, 1, nullptr};
const TTypeInfo TypeInfoBool16{u"WordBool", u"System.WordBool", vtBool16, 2, nullptr};
const TTypeInfo TypeInfoInt8{u"ShortInt", u"System.ShortInt", vtInt8, 1, nullptr};
const TTypeInfo TypeInfoInt16{u"SmallInt", u"System.SmallInt", vtInt16, 2, nullptr};
const TTypeInfo TypeInfoInt32{u"Integer", u"System.Integer", vtInt32, 4, nullptr};
const TTypeInfo TypeInfoInt64{u"Int64", u"System.Int64", vtInt64, 8, nullptr};
const TTypeInfo TypeInfoUInt8{u"Byte", u"System.Byte", vtUInt8, 1, nullptr};
const TTypeInfo TypeInfoUInt16{u"Word", u"System.Word", vtUInt16, 2, nullptr};
const TTypeInfo TypeInfoUInt32{u"Cardinal", u"System.Cardinal", vtUInt32, 4, nullptr};
const TTypeInfo TypeInfoUInt64{u"UInt64", u"System.UInt64", vtUInt64, 8, nullptr};
const TTypeInfo TypeInfoFloat32{u"Single", u"System.Single", vtFloat32, 4, nullptr};
const TTypeInfo TypeInfoFloat64{u"Double", u"System.Double", vtFloat64, 8, nullptr};
const TTypeInfo TypeInfoTIndex32{u"TIndex32", u"JXLib_TLB.TIndex32", vtIndex32, 4, nullptr};
const TTypeInfo TypeInfoTIndex64{u"TIndex64", u"JXLib_TLB.TIndex64", vtIndex64, 8, nullptr};
const TTypeInfo TypeInfoTIndexFloat32{
    u"TIndexFloat32", u"JXLib_TLB_Extra.TIndexFloat32", vtIndexFloat32, 4, nullptr};
const TTypeInfo TypeInfoTIndexFloat64{
    u"TIndexFloat64", u"JXLib_TLB_Extra.TIndexFloat64", vtIndexFloat64, 8, nullptr};
const TTypeInfo TypeInfoTSection32{u"TSection32", u"JXLib_TLB.TSection32", vtSection32, 8, nullptr};
const TTypeInfo TypeInfoTSection64{
    u"TSection64", u"JXLib_TLB.TSection64", vtSection64, 16, nullptr};
const TTypeInfo TypeInfoTSectionFloat32{
    u"TSectionFloat32", u"JXLib_TLB_Extra.TSectionFloat32", vtSectionFloat32, 8, nullptr};
const TTypeInfo TypeInfoTSectionFloat64{
    u"TSectionFloat64", u"JXLib_TLB_Extra.TSectionFloat64", vtSectionFloat64, 16, nullptr};
const TTypeInfo TypeInfoIJXData{u"IJXData", u"JXDataInterfaces.IJXData", vtIJXData, 8, nullptr};
const TTypeInfo TypeInfoIArrayNew{
    u"IArrayNew", u"ArrayNewInterfaces.IArrayNew", vtIJXArray, 8, nullptr};
const TTypeInfo TypeInfoIInterface{u"IInterface", u"System.IInterface", vtIUnknown, 8, nullptr};
const TTypeInfo TypeInfoTCANMessage{
    u"TCANMessage", u"JXLib_TLB.TCANMessage", vtRecord, sizeof(TCANMessage), &gCANInfo};
const TTypeInfo TypeInfoTI2CMessage{
    u"TI2CMessage", u"JXLib_TLB.TI2CMessage", vtRecord, sizeof(TI2CMessage), &gI2CInfo};
const TTypeInfo TypeInfoTSerialMessage{
    u"TSerialMessage", u"JXLib_TLB.TSerialMessage", vtRecord, sizeof(TSerialMessage), &gSerialInfo};
const TTypeInfo TypeInfoTProfibusMessage{u"TProfibusMessage",
                                         u"JXLib_TLB.TProfibusMessage",
                                         vtRecord,
                                         sizeof(TProfibusMessage),
                                         &gProfibusInfo};
const TTypeInfo TypeInfoTSPIMessage{
    u"TSPIMessage", u"JXLib_TLB.TSPIMessage", vtRecord, sizeof(TSPIMessage), &gSPIInfo};

TJXVarType TypeInfoToJXVarType(const TTypeInfo *typeInfo) noexcept
{
    return typeInfo ? typeInfo->VarType : vtUndefined;
}

IRecordInfo *TypeInfoToRecordInfo(const TTypeInfo *typeInfo) noexcept
{
    return typeInfo ? typeInfo->RecordInfo : nullptr;
}

const TTypeInfo *RecordInfoToTypeInfo(const IRecordInfo *recordInfo) noexcept
{
    static constexpr std::array<const TTypeInfo *, 5> messages = {&TypeInfoTCANMessage,
                                                                  &TypeInfoTI2CMessage,
                                                                  &TypeInfoTSerialMessage,
                                                                  &TypeInfoTProfibusMessage,
                                                                  &TypeInfoTSPIMessage};
    if (!recordInfo) {
        return nullptr;
    }
    for (const TTypeInfo *message : messages) {
        if (message->RecordInfo == recordInfo) {
            return message;
        }
    }
    return nullptr;
}

WideString RecordInfoName(const IRecordInfo &recordInfo)
{
    return recordInfo.GetName();
}

} // namespace kelvara
