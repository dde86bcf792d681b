/*
 * Checks how single fields of raw message records are read by name into a Variant, and in which
 * order the field names are listed. A table pairs a record description and a record address with a
 * field name, the expected variant type and the expected text. One loop reads each field, compares
 * the type and then the text that Shown makes of the value. The descriptions come from InfoOf, so
 * a record may be a filled struct or plain bytes in the record's layout.
 */
#include "data/arrays/JXRecordFields.h"

#include "data/arrays/JXRecords.h"
#include "data/arrays/JXVarTypeTranslate.h"
#include "data/arrays/TJXArray.h"
#include "platform/com/IRecordInfo.h"

#include <cstring>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

// Goes from the C++ type to its type description and from there to the record description. T has
// to be a record type, because other types have no record description to return.
template <class T>
IRecordInfo *InfoOf()
{
    return TypeInfoToRecordInfo(ElementTypeInfoOf<T>);
}

// The text of a field value: arrays item by item, interfaces by identity.
std::u16string Shown(const Variant &value)
{
    if (VarIsArray(value)) {
        std::u16string text = u"[";
        // Both bounds are inclusive. Every item is closed by a semicolon, the last one too, so the
        // bytes 17 and 34 alone would give [17;34;].
        for (std::int32_t i = VarArrayLowBound(value, 1); i <= VarArrayHighBound(value, 1); ++i) {
            text += VarToStr(VarArrayGet(value, {i})) + u";";
        }
        return text + u"]";
    }
    // An empty variant becomes an empty text here, the same as an empty string would, so the table
    // has to compare the variant type as well.
    return value.Type() == VT_UNKNOWN ? u"<interface>" : VarToStr(value);
}

TEST(GetRecordFieldTest, ReadsEveryFieldOfTheMessageRecordsWithItsType)
{
    // A base frame 0x123 with two data bytes, CRC 0x04B7, acknowledged, as the decoder
    // writes it.
    const std::uint8_t can[32] = {0x23, 0x01, 0,    0,    0xFF, 0xFF, 0,    0,    0, 0, 0x01,
                                  0,    0x02, 0,    0x11, 0x22, 0,    0,    0,    0, 0, 0xFE,
                                  0xB7, 0x04, 0xFF, 0xFF, 0,    0,    0x40, 0x80, 0, 0};
    // This pointer keeps the array alive for the whole test, since the I2C record is given only
    // the plain pointer from Get.
    const TComPtr<IArrayNew> bytes = TJXArray::Create(vtUInt8, 2, 0);
    TI2CMessage i2c{0x50, I2C_FLAG_READ, bytes.Get(), nullptr, 1.5f, 2.5f, -0.25f};
    const TSerialMessage serial{0x41, SERIAL_ERR_PARITY};
    TProfibusMessage profibus{1, 2, 3, 4, 5, 6, 7, 8, nullptr, 0xF0, 0x16, 0x12345678};
    // The low byte comes first: A3 05 00 00 is 0x05A3, or 1443. The size byte 12 follows directly
    // at offset 4, without padding.
    const std::uint8_t spi[5] = {0xA3, 0x05, 0, 0, 12};

    struct TCase
    {
        IRecordInfo *Info;
        const void *Record;
        const char16_t *Field;
        TVarType Type;
        const char16_t *Text;
    };
    // The CAN bytes are little-endian too: B7 04 gives 0x04B7, or 1207, and 40 80 00 00 gives
    // 0x8040, or 32832. bR0 holds the word 1 instead of 0xFFFF and must still read as True. A null
    // interface field, such as Ack or DU, gives VT_EMPTY and not a VT_UNKNOWN that holds null.
    const TCase cases[] = {
        {InfoOf<TCANMessage>(), can, u"dwID", VT_UI4, u"291"},
        {InfoOf<TCANMessage>(), can, u"bRTR", VT_BOOL, u"True"},
        {InfoOf<TCANMessage>(), can, u"bIDE", VT_BOOL, u"False"},
        {InfoOf<TCANMessage>(), can, u"bR1", VT_BOOL, u"False"},
        {InfoOf<TCANMessage>(), can, u"bR0", VT_BOOL, u"True"},
        {InfoOf<TCANMessage>(), can, u"wDLC", VT_UI2, u"2"},
        {InfoOf<TCANMessage>(), can, u"byarData", VT_ARRAY | VT_UI1, u"[17;34;0;0;0;0;0;254;]"},
        {InfoOf<TCANMessage>(), can, u"wCRC", VT_UI2, u"1207"},
        {InfoOf<TCANMessage>(), can, u"bCRCDelimiter", VT_BOOL, u"True"},
        {InfoOf<TCANMessage>(), can, u"bAcknowledged", VT_BOOL, u"False"},
        {InfoOf<TCANMessage>(), can, u"dwFlags", VT_UI4, u"32832"},
        {InfoOf<TI2CMessage>(), &i2c, u"wAddress", VT_UI2, u"80"},
        {InfoOf<TI2CMessage>(), &i2c, u"dwFlags", VT_UI4, u"1"},
        {InfoOf<TI2CMessage>(), &i2c, u"Data", VT_UNKNOWN, u"<interface>"},
        {InfoOf<TI2CMessage>(), &i2c, u"Ack", VT_EMPTY, u""},
        {InfoOf<TI2CMessage>(), &i2c, u"rClockSpeedMin", VT_R4, u"1.5"},
        {InfoOf<TI2CMessage>(), &i2c, u"rClockSpeedMax", VT_R4, u"2.5"},
        {InfoOf<TI2CMessage>(), &i2c, u"rClockSpeedAverage", VT_R4, u"-0.25"},
        {InfoOf<TSerialMessage>(), &serial, u"byData", VT_UI1, u"65"},
        {InfoOf<TSerialMessage>(), &serial, u"byFlags", VT_UI1, u"1"},
        {InfoOf<TProfibusMessage>(), &profibus, u"bySD", VT_UI1, u"1"},
        {InfoOf<TProfibusMessage>(), &profibus, u"bySSAP", VT_UI1, u"8"},
        {InfoOf<TProfibusMessage>(), &profibus, u"DU", VT_EMPTY, u""},
        {InfoOf<TProfibusMessage>(), &profibus, u"byFCS", VT_UI1, u"240"},
        {InfoOf<TProfibusMessage>(), &profibus, u"byED", VT_UI1, u"22"},
        {InfoOf<TProfibusMessage>(), &profibus, u"dwFlags", VT_UI4, u"305419896"},
        {InfoOf<TSPIMessage>(), spi, u"dwValue", VT_UI4, u"1443"},
        {InfoOf<TSPIMessage>(), spi, u"byValueSize", VT_UI1, u"12"},
        // Unknown names and missing descriptions give nothing.
        {InfoOf<TSPIMessage>(), spi, u"dwID", VT_EMPTY, u""},
        {nullptr, spi, u"dwValue", VT_EMPTY, u""},
    };
    for (const TCase &c : cases) {
        // The range constructor narrows each char16_t to a char, which keeps the names intact
        // because they are plain ASCII.
        SCOPED_TRACE(std::string(c.Field, c.Field + std::char_traits<char16_t>::length(c.Field)));
        const Variant value = GetRecordField(c.Info, c.Record, c.Field);
        EXPECT_EQ(value.Type(), c.Type);
        EXPECT_EQ(Shown(value), c.Text);
    }
    // The interface field holds the same object with a reference of its own.
    EXPECT_EQ(GetRecordField(InfoOf<TI2CMessage>(), &i2c, u"Data").AsInterface().Get(),
              static_cast<IInterface *>(bytes.Get()));
}

TEST(GetRecordFieldTest, FieldNamesComeInDeclarationOrder)
{
    EXPECT_EQ(GetFieldNames(*InfoOf<TSPIMessage>()),
              (std::vector<WideString>{u"dwValue", u"byValueSize"}));
    const std::vector<WideString> can = GetFieldNames(*InfoOf<TCANMessage>());
    // A wrong count ends the test here, because the checks below need the first, seventh and last
    // entries to exist. Index 6 is byarData, after dwID, four flags and wDLC.
    ASSERT_EQ(can.size(), 11u);
    EXPECT_EQ(can.front(), u"dwID");
    EXPECT_EQ(can[6], u"byarData");
    EXPECT_EQ(can.back(), u"dwFlags");
}

} // namespace
} // namespace kelvara
