/*
 * Checks TIFFHelper, which reads and writes the chunks inside one form as typed fields: numbers,
 * booleans, GUIDs, texts, records and streams. The fixture opens a form holding just its type ID,
 * and tests compare the raw bytes behind its 12 byte header with what the read methods return.
 * Missing and damaged numbers are kept apart: both read as the default, but a field too short for
 * its type also leaves a note on the stream. TakeShortRecordNote reports that note and clears it,
 * so the order of reads and takes matters.
 */
#include "chunkfiles/TIFFHelper.h"

#include "ChunkTestSupport.h"
#include "chunkfiles/IFFErrors.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFStream.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace kelvara {
namespace {

using namespace std::string_literals;
using chunk_test::Chunk;
using chunk_test::ID;
using chunk_test::TOpenIFF;

class TIFFHelperTest : public ::testing::Test
{
protected:
    // The s suffix keeps the zero bytes; a plain literal turned into a string would end at the
    // first one.
    TIFFHelperTest()
        : File("RIFF\x04\0\0\0TEST"s)
        , Form(File.IFF->GetChunk(File.IFF->Root(), 0))
        , Helper(File.IFF, Form)
    {}

    // The form's fields as written in the stream.
    std::string Fields() { return File.Bytes().substr(12); }

    // Form and Helper are built from File, so File has to be declared first.
    TOpenIFF File;
    PChunkItem Form;
    TIFFHelper Helper;
};

TEST_F(TIFFHelperTest, FixedWidthFieldsAreLittleEndian)
{
    Helper.WriteDWORD(ID("COLR"), 0x11223344, false);
    Helper.WriteWord(ID("WORD"), 0xABCD, false);
    Helper.WriteLongInt(ID("LONG"), -2, false);
    Helper.WriteInt64(ID("I64 "), 0x0102030405060708, false);
    Helper.WriteDouble(ID("DBL "), 1.0, false);
    Helper.WriteSingle(ID("SGL "), -2.0f, false);
    // True is stored with all bits set, as FF FF, and not as 1.
    Helper.WriteWordBool(ID("WB  "), true, false);
    Helper.WriteLongBool(ID("LB  "), false, false);
    // The first three groups are stored as little-endian numbers, 00112233 as 33 22 11 00, while
    // the last eight bytes keep their written order.
    Helper.WriteGUID(ID("CLID"), TGUID::FromText("{00112233-4455-6677-8899-AABBCCDDEEFF}"), false);
    EXPECT_EQ(
        Fields(),
        "COLR\x04\0\0\0\x44\x33\x22\x11"s + "WORD\x02\0\0\0\xCD\xAB"s
            + "LONG\x04\0\0\0\xFE\xFF\xFF\xFF"s + "I64 \x08\0\0\0\x08\x07\x06\x05\x04\x03\x02\x01"s
            + "DBL \x08\0\0\0\0\0\0\0\0\0\xF0\x3F"s + "SGL \x04\0\0\0\0\0\0\xC0"s
            + "WB  \x02\0\0\0\xFF\xFF"s + "LB  \x04\0\0\0\0\0\0\0"s
            + "CLID\x10\0\0\0\x33\x22\x11\x00\x55\x44\x77\x66\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF"s);
    EXPECT_EQ(Helper.ReadDWORD(ID("COLR"), 0), 0x11223344u);
    EXPECT_EQ(Helper.ReadLongInt(ID("LONG"), 0), -2);
    EXPECT_EQ(Helper.ReadInt64(ID("I64 "), 0), 0x0102030405060708);
    EXPECT_EQ(Helper.ReadSingle(ID("SGL "), 0), -2.0f);
    EXPECT_TRUE(Helper.ReadWordBool(ID("WB  "), false));
    EXPECT_FALSE(Helper.ReadLongBool(ID("LB  "), true));
    EXPECT_EQ(Helper.ReadGUID(ID("CLID"), TGUID()),
              TGUID::FromText("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
    EXPECT_TRUE(File.TreeMatchesReopened());
}

TEST_F(TIFFHelperTest, DefaultsAreNotStoredAndShortFieldsReadAsDefault)
{
    Helper.WriteDWORD(ID("COLR"), 9, false);
    // Writing the default removes the 9 stored before, and returns no chunk.
    EXPECT_EQ(Helper.WriteDWORDDef(ID("COLR"), 5, 5), nullptr);
    EXPECT_FALSE(Helper.Contains(ID("COLR")));
    EXPECT_EQ(Helper.ReadDWORD(ID("COLR"), 5), 5u);

    EXPECT_EQ(Helper.WriteLongBoolDef(ID("LB  "), true, true), nullptr);
    Helper.WriteLongBoolDef(ID("LB  "), false, true);
    EXPECT_EQ(Fields(), "LB  \x04\0\0\0\0\0\0\0"s);
    // NaN differs even from itself, so it does not count as equal to a NaN default and is stored.
    EXPECT_NE(Helper.WriteDoubleDef(ID("NAN "), std::nan(""), std::nan("")), nullptr);
    EXPECT_TRUE(std::isnan(Helper.ReadDouble(ID("NAN "), 0)));

    Helper.Write(ID("SHRT"), "\x01\x02", 2, false);
    Helper.Write(ID("LONG"), "\x01\x02\x03\x04\x05\x06", 6, false);
    EXPECT_FALSE(File.IFF->TakeShortRecordNote());
    // A field longer than needed is no damage: the first four of its six bytes are read.
    EXPECT_EQ(Helper.ReadDWORD(ID("LONG"), 77), 0x04030201u);
    EXPECT_EQ(Helper.ReadDWORD(ID("NONE"), 77), 77u);
    EXPECT_FALSE(File.IFF->TakeShortRecordNote());
    // A number or GUID field shorter than its type is damaged: the default, and noted.
    EXPECT_EQ(Helper.ReadDWORD(ID("SHRT"), 77), 77u);
    EXPECT_TRUE(File.IFF->TakeShortRecordNote());
    // Six bytes are too few for a double of eight, and below for a GUID of sixteen.
    EXPECT_EQ(Helper.ReadDouble(ID("LONG"), 0.5), 0.5);
    EXPECT_TRUE(File.IFF->TakeShortRecordNote());
    EXPECT_EQ(Helper.ReadGUID(ID("LONG"), TGUID()), TGUID());
    EXPECT_TRUE(File.IFF->TakeShortRecordNote());
    EXPECT_EQ(Helper.ReadWord(ID("SHRT"), 7), 0x0201u);
    EXPECT_FALSE(File.IFF->TakeShortRecordNote());
    EXPECT_EQ(Helper.GetSize(ID("LONG")), 6u);
    EXPECT_EQ(Helper.GetSize(ID("NONE")), 0u);
    Helper.Remove(ID("NONE"));

    char front[4] = {'a', 'b', 'c', 'd'};
    // Copies what the field has, up to the size asked for, and leaves the rest of the buffer
    // alone: two bytes here, so c and d stay.
    Helper.ReadFront(ID("SHRT"), front, 4);
    // Split in two because c and d are hex digits and would be read as part of the \x02 escape.
    EXPECT_EQ(std::string(front, 4),
              "\x01\x02"
              "cd"s);
    Helper.ReadFront(ID("LONG"), front, 3);
    EXPECT_EQ(std::string(front, 4),
              "\x01\x02\x03"
              "d"s);
    Helper.ReadFront(ID("NONE"), front, 4);
    EXPECT_EQ(std::string(front, 4),
              "\x01\x02\x03"
              "d"s);
}

TEST_F(TIFFHelperTest, ARecordShorterThanItsFixedPartReadsNothingAndIsNoted)
{
    // A record of up to 8 bytes whose first 4 every version holds.
    struct TCase
    {
        const char *Stored;
        std::uint32_t Size;
        std::uint32_t Read;
        bool Noted;
    };
    const TCase cases[]{
        {"\x01\x02\x03", 3, 0, true},
        {"\x01\x02\x03\x04", 4, 4, false},
        {"\x01\x02\x03\x04\x05\x06", 6, 6, false},
        {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 10, 8, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Size);
        Helper.Write(ID("REC "), c.Stored, c.Size, true);
        std::string record(8, 'x');
        // The last two arguments are the buffer size and the fixed part. With 3 stored bytes
        // nothing is copied, with 6 all six, and with 10 only the 8 that fit.
        EXPECT_EQ(Helper.ReadRecord(ID("REC "), record.data(), 8, 4), c.Read);
        EXPECT_EQ(record,
                  c.Read == 0 ? std::string(8, 'x')
                              : std::string(c.Stored, c.Read) + std::string(8 - c.Read, 'x'));
        EXPECT_EQ(File.IFF->TakeShortRecordNote(), c.Noted);
        EXPECT_FALSE(File.IFF->TakeShortRecordNote());
    }
    // None at all is no short record.
    std::string record(8, 'x');
    EXPECT_EQ(Helper.ReadRecord(ID("NONE"), record.data(), 8, 4), 0u);
    EXPECT_FALSE(File.IFF->TakeShortRecordNote());
}

TEST_F(TIFFHelperTest, TextsAndStreams)
{
    Helper.WriteWS(ID("NAME"), u"abc", false);
    // Two bytes per character and no terminator, so three characters make a size of 6.
    EXPECT_EQ(Fields(), "NAME\x06\0\0\0a\0b\0c\0"s);
    EXPECT_EQ(Helper.ReadWS(ID("NAME"), u"x"), u"abc");
    Helper.WriteAnsiString(ID("ANSI"), "\xE4x", true);
    EXPECT_EQ(Helper.ReadAnsiString(ID("ANSI"), ""), "\xE4x");
    EXPECT_EQ(Helper.ReadWS(ID("NONE"), u"dflt"), u"dflt");

    // An empty text differing from its default is stored as an empty field, also last.
    Helper.WriteWSDef(ID("DESC"), u"", u"default");
    EXPECT_EQ(Helper.GetSize(ID("DESC")), 0u);
    // GetSize gives 0 for a missing field too, so it takes the empty text, read in place of the
    // default, to prove that the field survives reopening.
    TOpenIFF reopened(File.Bytes());
    TIFFHelper again(reopened.IFF, reopened.IFF->GetChunk(reopened.IFF->Root(), 0));
    EXPECT_EQ(again.ReadWS(ID("DESC"), u"default"), u"");

    TMemoryStream source;
    source.WriteBuffer("0123456789", 10);
    source.SetPosition(4);
    // With -1 the rest of the source is taken from its position: 10 - 4 = 6 bytes.
    Helper.WriteStream(ID("DATA"), source, -1, true);
    TMemoryStream target;
    EXPECT_EQ(Helper.ReadStream(ID("DATA"), target, 0), 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(target.Memory()), 6), "456789");
    EXPECT_EQ(Helper.ReadStream(ID("DESC"), target, 0), 0);
    // The result -1 tells a missing field from an empty one, which gives 0.
    EXPECT_EQ(Helper.ReadStream(ID("NONE"), target, 0), -1);
    EXPECT_TRUE(File.TreeMatchesReopened());
}

TEST_F(TIFFHelperTest, ATextCutInsideACharacterOrAValueOutOfRangeIsNoted)
{
    // A text of an odd size reads without its last byte, and is noted as damaged.
    Helper.Write(ID("NAME"), "r\0u\0n", 5, false);
    Helper.Write(ID("EVEN"), "r\0u\0", 4, false);
    EXPECT_EQ(Helper.ReadWS(ID("EVEN"), u"x"), u"ru");
    EXPECT_EQ(Helper.ReadWS(ID("NONE"), u"x"), u"x");
    EXPECT_FALSE(File.IFF->TakeShortRecordNote());
    EXPECT_EQ(Helper.ReadWS(ID("NAME"), u"x"), u"ru");
    EXPECT_TRUE(File.IFF->TakeShortRecordNote());

    struct TCase
    {
        std::int64_t Value;
        bool Taken;
    };
    for (const TCase c :
         {TCase{-1, false}, {0, true}, {8, true}, {9, false}, {0x7FFFFFFF, false}}) {
        SCOPED_TRACE(c.Value);
        // Both bounds belong to the range: 0 and 8 are taken, -1 and 9 are refused and noted.
        EXPECT_EQ(StoredInRange(File.IFF, c.Value, 0, 8), c.Taken);
        EXPECT_EQ(File.IFF->TakeShortRecordNote(), !c.Taken);
    }
    // Hands its argument back, and leaves a note only when that is false.
    EXPECT_TRUE(NoteUnlessTaken(File.IFF, true));
    EXPECT_FALSE(File.IFF->TakeShortRecordNote());
    EXPECT_FALSE(NoteUnlessTaken(File.IFF, false));
    EXPECT_TRUE(File.IFF->TakeShortRecordNote());
}

TEST(TIFFHelperLanguageTest, FirstListedLanguagePresentIsRead)
{
    // The language is the chunk ID itself: 0x0409 in little-endian order gives the bytes 09 04 00
    // 00.
    const std::string english = Chunk("\x09\x04\0\0"s, "H\0i\0"s);
    TOpenIFF file(Chunk("RIFF", "TEST" + Chunk("RIFF", "TITL" + english)));
    TIFFHelper helper(file.IFF, file.IFF->GetChunk(file.IFF->Root(), 0));
    const std::uint16_t dutchThenEnglish[] = {0x0413, 0x0409};
    const std::uint16_t dutch[] = {0x0413};
    // The list is tried in order; 0x0413 is absent, so the text for 0x0409 is read. With dutch
    // alone the default comes back, although another language is stored.
    EXPECT_EQ(helper.ReadWS(ID("TITL"), dutchThenEnglish, u"none"), u"Hi");
    EXPECT_EQ(helper.ReadWS(ID("TITL"), dutch, u"none"), u"none");
    EXPECT_EQ(helper.ReadWS(ID("NAME"), dutchThenEnglish, u"none"), u"none");
    TMemoryStream target;
    EXPECT_EQ(helper.ReadStream(ID("TITL"), dutchThenEnglish, target, 0), 4);
    // With no language listed, nothing is read even though the form is there.
    EXPECT_EQ(helper.ReadStream(ID("TITL"), {}, target, 0), -1);

    // A helper may be made without a form; writing through it raises.
    TIFFHelper onData(file.IFF, nullptr);
    EXPECT_THROW(onData.WriteDWORD(ID("COLR"), 1, true), EIFFError);
}

} // namespace
} // namespace kelvara
