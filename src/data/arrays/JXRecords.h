#pragma once

#include "data/arrays/JXVarType.h"
#include "platform/com/TGUID.h"

#include <cstddef>
#include <cstdint>

namespace kelvara {

class IInterface;
class IRecordInfo;

// Index and section records and decoded bus messages. All are packed: their layouts are
// shared with every code that reads raw element memory.
#pragma pack(push, 1)

// A position in the index space of a base data object.
struct TIndex32
{
    std::int32_t nIndex;
};
struct TIndex64
{
    std::int64_t nIndex;
};
// A fractional position.
struct TIndexFloat32
{
    float rIndex;
};
struct TIndexFloat64
{
    double rIndex;
};
// First and last index of a section, both included.
struct TSection32
{
    std::int32_t nBegin;
    std::int32_t nEnd;
};
struct TSection64
{
    std::int64_t nBegin;
    std::int64_t nEnd;
};
struct TSectionFloat32
{
    float rBegin;
    float rEnd;
};
struct TSectionFloat64
{
    double rBegin;
    double rEnd;
};

struct TCANMessage
{
    std::uint32_t dwID; // 11 or 29 bits by bIDE; the highest bits are used
    WordBool bRTR;
    WordBool bIDE;
    WordBool bR1; // valid only when bIDE is set
    WordBool bR0;
    std::uint16_t wDLC; // 0 to 8 data bytes
    std::uint8_t byarData[8];
    std::uint16_t wCRC; // 15 bits
    WordBool bCRCDelimiter;
    WordBool bAcknowledged;
    std::uint32_t dwFlags; // TCanFlags
};

// Data and Ack each own one counted reference or nil: copy and clear such records with
// AddRefInterfaces/ReleaseInterfaces.
struct TI2CMessage
{
    std::uint16_t wAddress; // 7 or 10 bits; the lowest bits are used
    std::uint32_t dwFlags;  // TI2CFlags
    IInterface *Data;
    IInterface *Ack;
    float rClockSpeedMin;
    float rClockSpeedMax;
    float rClockSpeedAverage;
};

struct TSerialMessage
{
    std::uint8_t byData;
    std::uint8_t byFlags; // TSerialFlags
};

// DU owns one counted reference or nil, as the interface fields of TI2CMessage.
struct TProfibusMessage
{
    std::uint8_t bySD;
    std::uint8_t byLE;
    std::uint8_t byLEr;
    std::uint8_t byDA;
    std::uint8_t bySA;
    std::uint8_t byFC;
    std::uint8_t byDSAP;
    std::uint8_t bySSAP;
    IInterface *DU;
    std::uint8_t byFCS;
    std::uint8_t byED;
    std::uint32_t dwFlags; // TProfibusFlags
};

struct TSPIMessage
{
    std::uint32_t dwValue;
    std::uint8_t byValueSize;
};

#pragma pack(pop)

static_assert(sizeof(TIndex32) == 4 && sizeof(TIndex64) == 8);
static_assert(sizeof(TIndexFloat32) == 4 && sizeof(TIndexFloat64) == 8);
static_assert(sizeof(TSection32) == 8 && offsetof(TSection32, nEnd) == 4);
static_assert(sizeof(TSection64) == 16 && offsetof(TSection64, nEnd) == 8);
static_assert(sizeof(TSectionFloat32) == 8 && offsetof(TSectionFloat32, rEnd) == 4);
static_assert(sizeof(TSectionFloat64) == 16 && offsetof(TSectionFloat64, rEnd) == 8);
static_assert(sizeof(TCANMessage) == 32);
static_assert(offsetof(TCANMessage, bRTR) == 4 && offsetof(TCANMessage, bR0) == 10);
static_assert(offsetof(TCANMessage, wDLC) == 12 && offsetof(TCANMessage, byarData) == 14);
static_assert(offsetof(TCANMessage, wCRC) == 22 && offsetof(TCANMessage, bAcknowledged) == 26);
static_assert(offsetof(TCANMessage, dwFlags) == 28);
static_assert(sizeof(TI2CMessage) == 34);
static_assert(offsetof(TI2CMessage, dwFlags) == 2 && offsetof(TI2CMessage, Data) == 6);
static_assert(offsetof(TI2CMessage, Ack) == 14 && offsetof(TI2CMessage, rClockSpeedMin) == 22);
static_assert(offsetof(TI2CMessage, rClockSpeedMax) == 26);
static_assert(offsetof(TI2CMessage, rClockSpeedAverage) == 30);
static_assert(sizeof(TSerialMessage) == 2);
static_assert(sizeof(TProfibusMessage) == 22);
static_assert(offsetof(TProfibusMessage, DU) == 8 && offsetof(TProfibusMessage, byFCS) == 16);
static_assert(offsetof(TProfibusMessage, byED) == 17 && offsetof(TProfibusMessage, dwFlags) == 18);
static_assert(sizeof(TSPIMessage) == 5 && offsetof(TSPIMessage, byValueSize) == 4);

// Records whose interface fields each own one counted reference or nil.
template <class T>
inline constexpr bool HasCountedFields = false;
template <>
inline constexpr bool HasCountedFields<TI2CMessage> = true;
template <>
inline constexpr bool HasCountedFields<TProfibusMessage> = true;

// Adds one reference to every interface field that is not nil, after a raw copy.
void AddRefInterfaces(const TI2CMessage &message) noexcept;
void AddRefInterfaces(const TProfibusMessage &message) noexcept;
// Releases every interface field that is not nil and sets it to nil.
void ReleaseInterfaces(TI2CMessage &message) noexcept;
void ReleaseInterfaces(TProfibusMessage &message) noexcept;

// Bit masks of the flag fields.
enum TCanFlags : std::uint32_t {
    CAN_ERR_START = 1,
    CAN_ERR_ID = 2,
    CAN_ERR_RTR = 4,
    CAN_ERR_SRR = 8,
    CAN_ERR_R1 = 16,
    CAN_ERR_R0 = 32,
    CAN_ERR_DLC = 64,
    CAN_ERR_CRC = 128,
    CAN_ERR_CRCDELIM = 256,
    CAN_ERR_ACK = 512,
    CAN_ERR_SIZE = 16384,
    CAN_ERR_INVALID = 32768,
};

enum TI2CFlags : std::uint32_t {
    I2C_FLAG_READ = 1,
    I2C_FLAG_TENBITADDRESS = 2,
    I2C_FLAG_STOP = 4,
    I2C_FLAG_RESERVEDADDRESS = 8,
    I2C_FLAG_GENERALCALLADDRESS = 16,
    I2C_FLAG_STARTBYTE = 32,
    I2C_FLAG_CBUSADDRESS = 64,
    I2C_FLAG_DEVICEID = 128,
    I2C_FLAG_HSMODEMASTERCODE = 256,
    I2C_FLAG_RESERVEDFORFUTUREPURPOSES = 512,
};

enum TSerialFlags : std::uint8_t {
    SERIAL_ERR_PARITY = 1,
    SERIAL_ERR_STOPBIT = 2,
    SERIAL_ERR_TOOSHORT = 4,
    SERIAL_FLAG_BREAK = 8,
    SERIAL_FLAG_MARKAFTERBREAK = 16,
};

enum TProfibusFlags : std::uint32_t {
    PROFIBUS_ERR_SD = 1,
    PROFIBUS_ERR_SD2 = 2,
    PROFIBUS_ERR_FCS = 4,
    PROFIBUS_ERR_ED = 8,
    PROFIBUS_ERR_LER = 16,
};

// GUIDs under which automation clients know the records and flag sets.
inline constexpr TGUID GUID_TCANMessage = TGUID::FromText("{D937A331-55A2-4157-B381-3E7C2CCDD8FD}");
inline constexpr TGUID GUID_TI2CMessage = TGUID::FromText("{64F6CC85-2418-4D2E-8272-4FFFF693448D}");
inline constexpr TGUID GUID_TSerialMessage =
    TGUID::FromText("{D7539FAD-76B7-4E5D-8133-F47A3F6050B4}");
inline constexpr TGUID GUID_TProfibusMessage =
    TGUID::FromText("{35EEE442-25D7-4C49-A96F-1655274756BF}");
inline constexpr TGUID GUID_TSPIMessage = TGUID::FromText("{1840A5CE-C863-45B4-8EFB-6B18D1AF8152}");
inline constexpr TGUID GUID_TSection32 = TGUID::FromText("{0507313D-3530-451C-B47B-4E0B09792E46}");
inline constexpr TGUID GUID_TSection64 = TGUID::FromText("{580443F6-5510-4DEB-9678-560C3D425D75}");
inline constexpr TGUID GUID_TIndex32 = TGUID::FromText("{D74E5ECB-CFC3-4F8D-84CA-C2DDAFE2B349}");
inline constexpr TGUID GUID_TIndex64 = TGUID::FromText("{F236B1C7-1CB9-4056-9F0D-98E7C01CD389}");
inline constexpr TGUID GUID_TCanFlags = TGUID::FromText("{23EC5F0C-FBE6-4403-A58D-2D99B2772FEC}");
inline constexpr TGUID GUID_TI2CFlags = TGUID::FromText("{EC324F84-BD07-4F53-913A-B018CFBF93C3}");
inline constexpr TGUID GUID_TSerialFlags =
    TGUID::FromText("{9C13E885-F751-424C-B540-FEB3CDFA6F05}");
inline constexpr TGUID GUID_TProfibusFlags =
    TGUID::FromText("{D506C38F-8097-4947-97B3-A9943E600514}");

} // namespace kelvara
