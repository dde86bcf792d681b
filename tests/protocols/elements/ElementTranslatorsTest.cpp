/*
 * Checks the translators that turn one element into a column's text, its numeric value and its
 * sort order, for plain numbers, Booleans, record fields, CAN frames, J1939 identifiers and SPI
 * words. A test puts an element in a local variable, wraps its address and type with Info and
 * hands that to GetString, GetValue and Compare. For the CAN, J1939 and SPI columns, Make creates
 * a list of translators, and the expected captions and texts follow the order of its type
 * arguments. That order also gives meaning to the column indexes used in the tests.
 */
#include "common/TextTable.h"
#include "data/arrays/JXRecords.h"
#include "data/arrays/JXVarTypeTranslate.h"
#include "data/arrays/TJXArray.h"
#include "protocols/elements/ElementTranslatorsCAN.h"
#include "protocols/elements/ElementTranslatorsJ1939.h"
#include "protocols/elements/ElementTranslatorsRecord.h"
#include "protocols/elements/ElementTranslatorsSPI.h"
#include "protocols/elements/ElementTranslatorsStd.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

namespace kelvara {
namespace {

// Reduces a comparison result to -1, 0 or 1, for checks where the sign matters and not the size.
std::int32_t Sign(std::int32_t value)
{
    return (value > 0) - (value < 0);
}

// Keeps the address of the element and not a copy. The element has to be a variable that outlives
// the result; a temporary would leave the pointer dangling.
template <class T>
TElementInfo Info(const T &element, TJXVarType type = vtRecord)
{
    return {&element, type};
}

TEST(ElementTranslatorsStdTest, NumbersAndBooleansGiveTheirValuesTextsAndOrder)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase
    {
        TJXVarType Type;
        // The element's raw bytes, of which the translator reads as many as the type needs from
        // the start. The small types thus rely on the low byte coming first in memory.
        std::uint64_t Bits;
        // NaN here means that the translator is expected to have no number for the element.
        double Value;
        const char16_t *Text;
    };
    const double minusOne = -1.0;
    const double inf = std::numeric_limits<double>::infinity();
    std::uint64_t minusOneBits, infBits, nanBits;
    // Copying the bytes gives the bit pattern without reading a double through a pointer to
    // another type.
    std::memcpy(&minusOneBits, &minusOne, 8);
    std::memcpy(&infBits, &inf, 8);
    std::memcpy(&nanBits, &nan, 8);
    const float quarter = 0.25f;
    std::uint32_t quarterBits;
    std::memcpy(&quarterBits, &quarter, 4);
    // The same bits mean different things by type: 0xC8 is 200 as UInt8 and 200 - 256 = -56 as
    // Int8. Large and small numbers get an SI prefix and at most three decimals, so 4294967295
    // becomes 4.295 G and 0.25 becomes 250 m. The largest UInt64 has no exact double; the value
    // and the expected literal both round to 2^64. Bool8 and Section32 are not numbers to this
    // translator and give NaN and an empty text.
    const TCase cases[] = {
        {vtUInt8, 200, 200, u"200"},
        {vtInt8, 0xC8, -56, u"-56"},
        {vtInt16, 0x8000, -32768, u"-32.768 k"},
        {vtUInt16, 0x8000, 32768, u"32.768 k"},
        {vtInt32, 0xFFFFFFFF, -1, u"-1"},
        {vtUInt32, 0xFFFFFFFF, 4294967295.0, u"4.295 G"},
        {vtInt64, ~std::uint64_t{0}, -1, u"-1"},
        {vtUInt64, ~std::uint64_t{0}, 18446744073709551615.0, u"18.447 E"},
        {vtFloat32, quarterBits, 0.25, u"250 m"},
        {vtFloat64, minusOneBits, -1, u"-1"},
        {vtFloat64, nanBits, nan, u""},
        {vtFloat64, infBits, inf, u"INF"},
        {vtBool8, 1, nan, u""},
        {vtSection32, 1, nan, u""},
    };
    TElementTranslatorNumeric numeric;
    EXPECT_EQ(numeric.Caption(), UITexts.GetItem(0x10028A));
    EXPECT_EQ(numeric.Unit_(), u"?");
    for (const TCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Type));
        const TElementInfo info = Info(c.Bits, c.Type);
        const double value = numeric.GetValue(&info);
        // NaN is not equal to itself, so EXPECT_EQ would fail even when the value is right.
        if (std::isnan(c.Value)) {
            EXPECT_TRUE(std::isnan(value));
        } else {
            EXPECT_EQ(value, c.Value);
        }
        EXPECT_EQ(numeric.GetString(&info), c.Text);
    }

    // NaN has no value, so the texts decide: empty before "0".
    const double zero = 0.0;
    const TElementInfo nanInfo = Info(nan, vtFloat64), zeroInfo = Info(zero, vtFloat64);
    EXPECT_LT(numeric.Compare(&nanInfo, &zeroInfo), 0);
    EXPECT_GT(numeric.Compare(&zeroInfo, &nanInfo), 0);

    // 16-bit Booleans: any non-zero pattern is true, and the raw patterns sort.
    TElementTranslatorBool16 bool16;
    EXPECT_EQ(bool16.Caption(), UITexts.GetItem(0x10028A));
    const std::uint16_t allSet = 0xFFFF, one = 1, none = 0;
    const TElementInfo allSetInfo = Info(allSet, vtBool16), oneInfo = Info(one, vtBool16),
                       noneInfo = Info(none, vtBool16);
    EXPECT_EQ(bool16.GetString(&allSetInfo), u"1");
    EXPECT_EQ(bool16.GetValue(&allSetInfo), 1.0);
    EXPECT_EQ(bool16.GetString(&noneInfo), u"0");
    EXPECT_EQ(bool16.GetValue(&noneInfo), 0.0);
    // Both patterns count as true and show as 1, yet they do not sort as equal. They compare as
    // unsigned: 0xFFFF is above 1, whereas as a signed number it would be -1 and come first.
    EXPECT_EQ(bool16.Compare(&allSetInfo, &oneInfo), 1);
    EXPECT_EQ(bool16.Compare(&noneInfo, &oneInfo), -1);
    EXPECT_EQ(bool16.Compare(&oneInfo, &oneInfo), 0);
}

// A record with a byte array of ten, one of eight and an interface field.
#pragma pack(push, 1)
struct TArraysRecord
{
    // Packing to one byte puts the fields directly after one another, as the offsets in the field
    // table require.
    std::uint8_t Ten[10];
    std::uint8_t Eight[8];
    // A plain pointer that holds no reference. The arrays assigned to it in the test are kept
    // alive by their own smart pointers.
    IInterface *Held;
    std::uint16_t Flag;
};
#pragma pack(pop)

// Name, offset and size have to match the struct above: 10 + 8 = 18 for the interface, 18 + 8 = 26
// for the flag, 28 bytes in all. The 8 for the interface assumes 64-bit pointers.
constexpr TRecordField ArraysFields[] = {
    {u"Ten", 0, 10, TRecordFieldKind::rfkPlain, TRecordFieldType::rftBytes},
    {u"Eight", 10, 8, TRecordFieldKind::rfkPlain, TRecordFieldType::rftBytes},
    {u"Held", 18, 8, TRecordFieldKind::rfkInterface, TRecordFieldType::rftInterface},
    {u"Flag", 26, 2, TRecordFieldKind::rfkPlain, TRecordFieldType::rftBool16},
};
TStaticRecordInfo ArraysInfo(u"TArraysRecord",
                             TGUID::FromText("{0C7E3B5A-64F1-4D2B-9E8A-1B2C3D4E5F60}"),
                             sizeof(TArraysRecord),
                             ArraysFields);

TEST(TElementTranslatorRecordTest, ShowsOneFieldArraysByTheirFirstEightItems)
{
    TElementTranslatorRecord translator;
    // Before a field is chosen there is no caption.
    EXPECT_EQ(translator.Caption(), u"");
    translator.SetRecordInfo(&ArraysInfo);
    TArraysRecord record{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8}, nullptr, 0};
    // Refers to the record itself, so the later assignments to Held are seen through this same
    // info.
    const TElementInfo info = Info(record);

    // Chooses the field and then reads it. The translator keeps that choice, so whatever is called
    // afterwards still works on the last field named.
    const auto text = [&](const char16_t *field) {
        translator.SetFieldName(field);
        EXPECT_EQ(translator.Caption(), field);
        return translator.GetString(&info);
    };
    // Ten items are cut after the eighth and marked with dots, while exactly eight show without
    // them. A null interface and an unknown field name both give an empty text.
    EXPECT_EQ(text(u"Ten"), u"1 2 3 4 5 6 7 8 ...");
    EXPECT_EQ(text(u"Eight"), u"1 2 3 4 5 6 7 8");
    EXPECT_EQ(text(u"Held"), u"");
    EXPECT_EQ(text(u"Flag"), u"False");
    EXPECT_EQ(text(u"Missing"), u"");
    // The field chosen last is the unknown one, for which there is no number either.
    EXPECT_TRUE(std::isnan(translator.GetValue(&info)));

    // Typed arrays of bytes and Booleans show as hexadecimal; other interfaces as nothing.
    const std::uint8_t bytes[] = {10, 255};
    const TComPtr<IArrayNew> byteArray = TJXArray::CreateOfRaw(vtUInt8, bytes, 2, 0);
    // 0x8000 has its low byte clear, so it shows as 1 only if all 16 bits are tested.
    const std::uint16_t flags[] = {0, 0x8000};
    const TComPtr<IArrayNew> flagArray = TJXArray::CreateOfRaw(vtBool16, flags, 2, 0);
    // The same two words typed as numbers instead of Booleans; this element type has no text.
    const TComPtr<IArrayNew> wordArray = TJXArray::CreateOfRaw(vtUInt16, flags, 2, 0);
    record.Held = byteArray.Get();
    EXPECT_EQ(text(u"Held"), u"0A FF");
    record.Held = flagArray.Get();
    EXPECT_EQ(text(u"Held"), u"0 1");
    record.Held = wordArray.Get();
    EXPECT_EQ(text(u"Held"), u"");

    // Record-field columns sort by text.
    TArraysRecord other = record;
    other.Flag = 1;
    const TElementInfo otherInfo = Info(other);
    // Needed again because the last call to the lambda left Held as the chosen field, and Compare
    // uses the chosen field.
    translator.SetFieldName(u"Flag");
    EXPECT_LT(translator.Compare(&info, &otherInfo), 0); // "False" before "True"
}

// Fields other than the identifier and its type stay zero, so a test sets just those it is about.
TCANMessage Frame(std::uint32_t id, bool extended)
{
    TCANMessage m{};
    m.dwID = id;
    m.bIDE = extended ? WordBoolTrue : WordBool(0);
    return m;
}

// The fold over the comma operator runs from left to right, so the list has the order of the type
// arguments. Tests rely on this when they use a column by index.
template <class... T>
std::vector<std::unique_ptr<TCustomElementTranslator>> Make()
{
    std::vector<std::unique_ptr<TCustomElementTranslator>> all;
    (all.push_back(std::make_unique<T>()), ...);
    return all;
}

// Gives one text per translator in list order. It also checks on the way that none of them offers
// a numeric value, so these columns are text even where they show digits.
std::vector<WideString>
TranslatedTexts(const std::vector<std::unique_ptr<TCustomElementTranslator>> &all,
                const TCANMessage &m)
{
    const TElementInfo info = Info(m);
    std::vector<WideString> texts;
    for (const auto &t : all) {
        texts.push_back(t->GetString(&info));
        EXPECT_TRUE(std::isnan(t->GetValue(&info)));
    }
    return texts;
}

TEST(CANTranslatorsTest, TheFrameFieldsGiveTheirTextsAndOrders)
{
    // The position in this list is used as a column number below: 6 is the data column and 10 the
    // flags. A type added in the middle would shift those and the list of equal columns at the
    // end.
    const auto can = Make<TElementTranslatorCANID,
                          TElementTranslatorCANRTR,
                          TElementTranslatorCANIDE,
                          TElementTranslatorCANR1,
                          TElementTranslatorCANR0,
                          TElementTranslatorCANDLC,
                          TElementTranslatorCANData,
                          TElementTranslatorCANCRC,
                          TElementTranslatorCANCRCDelimiter,
                          TElementTranslatorCANAck,
                          TElementTranslatorCANFlags>();
    std::vector<WideString> captions;
    for (const auto &t : can) {
        captions.push_back(t->Caption());
    }
    EXPECT_EQ(captions,
              (std::vector<WideString>{u"ID",
                                       u"RTR",
                                       u"IDE",
                                       u"R1",
                                       u"R0",
                                       u"DLC",
                                       u"Data",
                                       u"CRC",
                                       u"CRCDelimiter",
                                       u"Ack",
                                       u"Flags"}));

    // A frame without errors. The DLC of 2 limits the data to the first two bytes, the CRC is
    // padded to four hexadecimal digits and no flags give an empty text.
    TCANMessage m = Frame(0x123, false);
    m.wDLC = 2;
    m.byarData[0] = 0x11;
    m.byarData[1] = 0x22;
    m.wCRC = 0x04B7;
    m.bCRCDelimiter = WordBoolTrue;
    m.bAcknowledged = WordBoolTrue;
    EXPECT_EQ(
        TranslatedTexts(can, m),
        (std::vector<WideString>{
            u"0x00000123", u"0", u"0", u"0", u"0", u"2", u"11 22", u"0x04B7", u"1", u"1", u""}));

    TCANMessage e = Frame(0x1ABCDEF0, true);
    e.bRTR = WordBool(1);
    // Only the high byte is set. As any non-zero pattern is true, R1 must still show as 1.
    e.bR1 = WordBool(0x0100);
    e.wDLC = 3;
    e.byarData[0] = 0x01;
    e.byarData[1] = 0xAB;
    e.wCRC = 0x1A5;
    // The last bit has no name and adds nothing to the text.
    e.dwFlags = CAN_ERR_CRC | CAN_ERR_SIZE | CAN_ERR_INVALID | 0x1000;
    EXPECT_EQ(TranslatedTexts(can, e),
              (std::vector<WideString>{u"0x1ABCDEF0",
                                       u"1",
                                       u"1",
                                       u"1",
                                       u"0",
                                       u"3",
                                       u"",
                                       u"0x01A5",
                                       u"0",
                                       u"0",
                                       u"CRC SIZE INVALID"}));

    // The flag texts, the DLC flag's and a remote frame's effect on the data column.
    struct TFlagCase
    {
        std::uint32_t Flags;
        std::uint16_t DLC;
        bool RTR;
        const char16_t *FlagText;
        const char16_t *DataText;
    };
    // Names come out in the order of the bits, lowest first: 0x8040 is 0x40 for DLC and 0x8000 for
    // INVALID. The bits in 0x3C00 have no names. When the DLC flag is set the length cannot be
    // relied on, so the data column stays empty although the DLC field says 2 or 1. The bytes 01
    // AB are left over from the frame above.
    const TFlagCase flagCases[] = {
        {0x8040, 2, false, u"DLC INVALID", u""},
        {0x03FF, 1, false, u"START ID RTR SRR R1 R0 DLC CRC CRCDELIM ACK", u""},
        {0x3C00, 0, false, u"", u""},
        {0, 8, false, u"", u"01 AB 00 00 00 00 00 00"},
        // A remote frame carries no data, whatever its DLC.
        {0, 4, true, u"", u""},
        {0, 8, true, u"", u""},
        // A DLC above 8 without the flag (a record from elsewhere): at most the eight bytes.
        {0, 12, false, u"", u"01 AB 00 00 00 00 00 00"},
        {0, 0xFFFF, false, u"", u"01 AB 00 00 00 00 00 00"},
    };
    for (const TFlagCase &c : flagCases) {
        e.dwFlags = c.Flags;
        e.wDLC = c.DLC;
        e.bRTR = c.RTR ? WordBool(0x0100) : WordBool(0);
        // On the heap, exactly one record long: a read past it is an AddressSanitizer report.
        const auto record = std::make_unique<TCANMessage>(e);
        const TElementInfo info = Info(*record);
        EXPECT_EQ(can[10]->GetString(&info), c.FlagText) << c.Flags;
        EXPECT_EQ(can[6]->GetString(&info), c.DataText) << c.Flags << " " << c.DLC;
    }

    // Orders: each column by its own field.
    TCANMessage low = Frame(0x7FF, false), high = Frame(0x7FF, false);
    low.byarData[0] = 1;  // 01 00 00 00 00 00 00 00
    high.byarData[7] = 1; // 00 00 00 00 00 00 00 01: byte 7 weighs most
    high.bRTR = WordBoolTrue;
    low.bRTR = WordBool(1);
    high.wDLC = 1;
    high.wCRC = 1;
    high.dwFlags = 0x80000000;
    low.dwFlags = 1;
    high.dwID = 0x800;
    const TElementInfo lowInfo = Info(low), highInfo = Info(high);
    for (std::size_t i = 0; i < can.size(); ++i) {
        SCOPED_TRACE(i);
        // The fields of these columns are the same in both frames, so they must compare as equal
        // whatever the other fields hold.
        const bool equal =
            i == 2 || i == 3 || i == 4 || i == 8 || i == 9; // IDE R1 R0 CRCDelimiter Ack
        EXPECT_EQ(Sign(can[i]->Compare(&lowInfo, &highInfo)), equal ? 0 : -1);
        // Swapping the operands must turn the sign round, as a sort needs a consistent order.
        EXPECT_EQ(Sign(can[i]->Compare(&highInfo, &lowInfo)), equal ? 0 : 1);
    }
}

TEST(J1939TranslatorsTest, ExtendedIdentifiersGiveTheirFieldsAndBaseFramesNothing)
{
    const auto j1939 = Make<TElementTranslatorJ1939Priority,
                            TElementTranslatorJ1939PGN,
                            TElementTranslatorJ1939SourceAddress,
                            TElementTranslatorJ1939Reserved,
                            TElementTranslatorJ1939DataPage,
                            TElementTranslatorJ1939PDUFormat,
                            TElementTranslatorJ1939PDUSpecific>();
    std::vector<WideString> captions;
    for (const auto &t : j1939) {
        captions.push_back(t->Caption());
    }
    EXPECT_EQ(captions,
              (std::vector<WideString>{u"Priority",
                                       u"PGN",
                                       u"SourceAddress",
                                       u"Reserved",
                                       u"DataPage",
                                       u"PDU Format",
                                       u"PDU Specific"}));
    // Worked through for 0x0CF00400: the top three of the 29 bits are the priority, 0x0C >> 2 = 3.
    // The PGN is the 18 bits above the low byte, 0x0F004 = 61444, and the low byte 0x00 is the
    // source address. PDU format 0xF0 and PDU specific 0x04 are the two lower bytes of the PGN.
    EXPECT_EQ(TranslatedTexts(j1939, Frame(0x0CF00400, true)),
              (std::vector<WideString>{u"3", u"61444", u"0x00", u"0", u"0", u"0xF0", u"0x04"}));
    // The PGN keeps the PDU-specific byte also below PDU format 240.
    EXPECT_EQ(TranslatedTexts(j1939, Frame(0x18EA1234, true)),
              (std::vector<WideString>{u"6", u"59922", u"0x34", u"0", u"0", u"0xEA", u"0x12"}));
    // With all 29 bits set each field shows its largest value. The reserved and data page bits are
    // the top two of the PGN, which makes it 0x3FFFF = 262143.
    EXPECT_EQ(TranslatedTexts(j1939, Frame(0x1FFFFFFF, true)),
              (std::vector<WideString>{u"7", u"262143", u"0xFF", u"1", u"1", u"0xFF", u"0xFF"}));
    // The same number in a base frame has no such fields: all seven columns are empty.
    EXPECT_EQ(TranslatedTexts(j1939, Frame(0x0CF00400, false)), std::vector<WideString>(7));

    // The base frames have different identifiers and the extended one is 0, the lowest possible,
    // so that an order by the plain identifier would not pass.
    const TCANMessage base1 = Frame(0x7FF, false), base2 = Frame(0x001, false),
                      lowExtended = Frame(0, true), sa1 = Frame(0x18EA1201, true),
                      sa2 = Frame(0x18EA1202, true);
    const TElementInfo b1 = Info(base1), b2 = Info(base2), x0 = Info(lowExtended), s1 = Info(sa1),
                       s2 = Info(sa2);
    for (std::size_t i = 0; i < j1939.size(); ++i) {
        SCOPED_TRACE(i);
        // Base frames have nothing to show in these columns, so they are equal to one another and
        // come before extended frames, even before identifier 0.
        EXPECT_EQ(j1939[i]->Compare(&b1, &b2), 0);
        EXPECT_EQ(Sign(j1939[i]->Compare(&b1, &x0)), -1);
        EXPECT_EQ(Sign(j1939[i]->Compare(&x0, &b2)), 1);
        // Frames that differ in the source address alone differ only in its column.
        EXPECT_EQ(Sign(j1939[i]->Compare(&s1, &s2)), i == 2 ? -1 : 0);
    }
}

TEST(SPITranslatorsTest, WordsGiveHexDecimalBinaryAndASCII)
{
    const auto spi = Make<TElementTranslatorSPIValueHex,
                          TElementTranslatorSPIValueDec,
                          TElementTranslatorSPIValueBin,
                          TElementTranslatorSPIValueAscii>();
    const WideString value = UITexts.GetItem(0x10028A);
    EXPECT_EQ(spi[0]->Caption(), value + u" (Hex)");
    EXPECT_EQ(spi[1]->Caption(), value + u" (Dec)");
    EXPECT_EQ(spi[2]->Caption(), value + u" (Bin)");
    EXPECT_EQ(spi[3]->Caption(), value + u" (ASCII)");

    struct TCase
    {
        std::uint32_t Value;
        // The word length in bits, which sets the number of digits and decides whether there is an
        // ASCII text.
        std::uint8_t Size;
        std::vector<WideString> Texts;
    };
    // Hexadecimal digits are the size divided by four, rounded up: 5 bits give two, 12 bits three.
    // Binary shows as many digits as the size and groups them in fours from the right, so 0x16 in
    // 5 bits is 1 0110. ASCII is given for words of 7 or 8 bits with values below 0x80, with names
    // for control characters, space and DEL; 0x41 in 16 bits has none. A value too wide for its
    // word keeps all its hexadecimal and decimal digits, but binary still stops at the size: 0x1FF
    // in 4 bits is 1111.
    const TCase cases[] = {
        {0x41, 8, {u"41", u"65", u"0100 0001", u"A"}},
        {0x41, 16, {u"0041", u"65", u"0000 0000 0100 0001", u""}},
        {0x5A3, 12, {u"5A3", u"1443", u"0101 1010 0011", u""}},
        {0x16, 5, {u"16", u"22", u"1 0110", u""}},
        {0x0A, 12, {u"00A", u"10", u"0000 0000 1010", u""}},
        {0x3FF, 10, {u"3FF", u"1023", u"11 1111 1111", u""}},
        {0x0D, 7, {u"0D", u"13", u"000 1101", u"CR"}},
        {0x09, 8, {u"09", u"9", u"0000 1001", u"TAB"}},
        {0x00, 7, {u"00", u"0", u"000 0000", u"NUL"}},
        {0x1F, 8, {u"1F", u"31", u"0001 1111", u"US"}},
        {0x20, 8, {u"20", u"32", u"0010 0000", u"SPACE"}},
        {0x7E, 7, {u"7E", u"126", u"111 1110", u"~"}},
        {0x7F, 8, {u"7F", u"127", u"0111 1111", u"DEL"}},
        {0x80, 8, {u"80", u"128", u"1000 0000", u""}},
        // A value wider than its word shows in full.
        {0x1FF, 4, {u"1FF", u"511", u"1111", u""}},
        {0xFFFFFFFF,
         32,
         {u"FFFFFFFF", u"4294967295", u"1111 1111 1111 1111 1111 1111 1111 1111", u""}},
        {0x41, 0, {u"41", u"65", u"", u""}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Value);
        // A named variable, because the info below stores its address.
        const TSPIMessage word{c.Value, c.Size};
        const TElementInfo info = Info(word);
        std::vector<WideString> texts;
        for (const auto &t : spi) {
            texts.push_back(t->GetString(&info));
            EXPECT_TRUE(std::isnan(t->GetValue(&info)));
        }
        EXPECT_EQ(texts, c.Texts);
    }

    // All four sort by the value alone, unsigned.
    const TSPIMessage big{0xFFFFFFFF, 32}, one{1, 32}, one8{1, 8};
    const TElementInfo bigInfo = Info(big), oneInfo = Info(one), one8Info = Info(one8);
    for (const auto &t : spi) {
        // As a signed number 0xFFFFFFFF would be -1 and sort below 1.
        EXPECT_EQ(Sign(t->Compare(&bigInfo, &oneInfo)), 1);
        EXPECT_EQ(Sign(t->Compare(&oneInfo, &bigInfo)), -1);
        // The value 1 in 32 and in 8 bits is padded to different lengths in the hexadecimal and
        // binary texts, yet the two tie, so these columns do not sort by their text.
        EXPECT_EQ(t->Compare(&oneInfo, &one8Info), 0);
    }
}

} // namespace
} // namespace kelvara
