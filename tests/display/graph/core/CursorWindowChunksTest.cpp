/*
 * Checks how the two kinds of cursor window are saved as chunks and read back. The fixture keeps a
 * chunk stream over a memory stream, so a test can look at the chunk tree, at the raw bytes and at
 * what the readers return. One pair of functions stores bounds, a switch and the group of a value
 * collection; the other stores bounds and a list of measurement codes. Further tests build groups
 * by hand to show what readers do with short, missing or unknown data.
 */
#include "display/graph/core/CursorWindowChunks.h"

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/UnitTexts.h"
#include "display/graph/core/StdMeasurements.h"
#include "display/graph/core/TValueCollection.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/SignalTestSupport.h"
#include "support/CatalogueTexts.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

// A chunk stream in memory with a value collection to save.
struct CursorWindowChunksTest : ::testing::Test
{
    CursorWindowChunksTest()
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        RegisterRangeVariantType();
    }
    ~CursorWindowChunksTest() override
    {
        // The chunk stream works on the memory stream, so it is freed here in the body, before the
        // members are destroyed.
        iff->Free();
        DoneUnitTexts();
    }

    std::vector<std::string> ChildIDs(PChunkItem group) const
    {
        std::vector<std::string> ids;
        // pDeeper leads to a group's first child and pLower to the next sibling, so the names come
        // in file order.
        for (PChunkItem c = group->pDeeper; c != nullptr; c = c->pLower) {
            ids.emplace_back(c->sID.Chars.begin(), c->sID.Chars.end());
        }
        return ids;
    }
    // Returns the chunk with its eight header bytes, the ID and the size, followed by the payload;
    // nPosition is where that header starts. The result is a copy, and it is empty if the group
    // has no such chunk.
    std::vector<std::uint8_t> Bytes(PChunkItem group, const char *id)
    {
        TIFFHelper fields(iff, group);
        const std::uint32_t size = fields.GetSize(TFourChars::FromText(id));
        for (PChunkItem c = group->pDeeper; c != nullptr; c = c->pLower) {
            if (c->sID == TFourChars::FromText(id)) {
                const std::uint8_t *at = stream.Memory() + c->nPosition;
                return {at, at + 8 + size};
            }
        }
        return {};
    }
    PChunkItem Group()
    {
        return iff->AddStdChunkIn(iff->Root(), kIFFRiffID, TFourChars::FromText("CUWI"));
    }

    TMemoryStream stream;
    // Declared after the memory stream because members are built in this order and this one takes
    // the other's address.
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
};

TEST_F(CursorWindowChunksTest, YtWindowWritesBoundsSwitchAndTheCollectionsGroup)
{
    // The reference keeps the collection alive for the whole test; the line below merely gives
    // typed access to it.
    TComPtr<ISink> ref(static_cast<ISink *>(CreateObject<TValueCollection>()));
    auto &collection = static_cast<TValueCollection &>(*ref.Get());
    PChunkItem chunk = iff->Root();
    bool parent = true;
    // chunk goes in as the root and comes back as the new "CUWI" group, which the checks below and
    // the reader use.
    WriteCursorWindowChunks(iff, chunk, parent, {10, 20, 410, 320}, false, collection);
    EXPECT_FALSE(parent);
    EXPECT_EQ(chunk->sTypeID, TFourChars::FromText("CUWI"));
    EXPECT_EQ(ChildIDs(chunk), (std::vector<std::string>{"RECT", "SBIF", "RIFF"}));
    // The switch takes four bytes although it is a bool: ID, size 4, then 0 for false.
    EXPECT_EQ(Bytes(chunk, "SBIF"),
              (std::vector<std::uint8_t>{0x53, 0x42, 0x49, 0x46, 4, 0, 0, 0, 0, 0, 0, 0}));
    // Four little-endian 32-bit numbers: 410 is 154 + 1 x 256 and 320 is 64 + 1 x 256.
    EXPECT_EQ(Bytes(chunk, "RECT"),
              (std::vector<std::uint8_t>{0x52, 0x45, 0x43, 0x54, 16,  0, 0, 0, 10, 0, 0, 0,
                                         20,   0,    0,    0,    154, 1, 0, 0, 64, 1, 0, 0}));

    const TCursorWindowChunks read = ReadCursorWindowChunks(iff, chunk);
    EXPECT_EQ(read.Bounds, (TRect{10, 20, 410, 320}));
    EXPECT_FALSE(read.ShowBaseInfo);
    ASSERT_NE(read.Collection, nullptr);
    EXPECT_EQ(read.Collection->sTypeID, TFourChars::FromText("SINK"));
}

TEST_F(CursorWindowChunksTest, YtWindowReadsDefaultsAndTakesOnlyTheCollectionsGroup)
{
    PChunkItem group = Group();
    TIFFHelper fields(iff, group);
    const std::int32_t shortRect[3] = {1, 2, 3};
    // Twelve bytes are less than the sixteen of a rectangle, so the bounds count as missing
    // instead of being filled in part.
    fields.Write(TFourChars::FromText("RECT"), shortRect, sizeof shortRect, false);
    // A sink group of another class, then one without "CLID", then the collection's.
    PChunkItem other = iff->AddStdChunkIn(group, kIFFRiffID, TFourChars::FromText("SINK"));
    TIFFHelper(iff, other)
        .WriteGUID(TFourChars::FromText("CLID"),
                   TGUID::FromText("{00000000-0000-0000-0000-000000000001}"),
                   false);
    (void)iff->AddStdChunkIn(group, kIFFRiffID, TFourChars::FromText("SINK"));
    PChunkItem mine = iff->AddStdChunkIn(group, kIFFRiffID, TFourChars::FromText("SINK"));
    TIFFHelper(iff, mine).WriteGUID(
        TFourChars::FromText("CLID"), TValueCollection::ClassGUID(), false);

    const TCursorWindowChunks read = ReadCursorWindowChunks(iff, group);
    EXPECT_FALSE(read.Bounds);
    // Without an "SBIF" chunk the switch is on.
    EXPECT_TRUE(read.ShowBaseInfo);
    // All three groups have the type "SINK"; the class ID in "CLID" decides, not the position, so
    // the first two are passed over.
    EXPECT_EQ(read.Collection, mine);
}

TEST_F(CursorWindowChunksTest, XYWindowWritesCodesInOrdinalOrderAndNoneForAnEmptySet)
{
    using enum TStdMeasurement;
    PChunkItem chunk = iff->Root();
    bool parent = true;
    WriteCursorWindowXYChunks(iff, chunk, parent, {0, 0, 100, 50}, {smRight, smLeft});
    EXPECT_EQ(ChildIDs(chunk), (std::vector<std::string>{"RECT", "DWAR"}));
    // Codes are 32-bit numbers in ascending order, 8 before 9, although the set was given with
    // smRight first.
    EXPECT_EQ(
        Bytes(chunk, "DWAR"),
        (std::vector<std::uint8_t>{0x44, 0x57, 0x41, 0x52, 8, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0}));
    const TCursorWindowXYChunks read = ReadCursorWindowXYChunks(iff, chunk);
    EXPECT_EQ(read.Bounds, (TRect{0, 0, 100, 50}));
    EXPECT_EQ(read.Measurements, (TStdMeasurements{smLeft, smRight}));

    PChunkItem empty = iff->Root();
    // The first call cleared the flag, so it is set again to get a second group under the root.
    parent = true;
    WriteCursorWindowXYChunks(iff, empty, parent, {0, 0, 100, 50}, {});
    EXPECT_EQ(ChildIDs(empty), (std::vector<std::string>{"RECT"}));
    // No "DWAR" chunk reads as no value at all, which differs from the empty set that a chunk of
    // zero length gives in the next test.
    EXPECT_FALSE(ReadCursorWindowXYChunks(iff, empty).Measurements);
}

TEST_F(CursorWindowChunksTest, XYWindowReadsEmptyOddAndUnknownCodes)
{
    using enum TStdMeasurement;
    PChunkItem group = Group();
    TIFFHelper fields(iff, group);
    (void)iff->AddChunkIn(group, TFourChars::FromText("DWAR"), 0);
    EXPECT_EQ(ReadCursorWindowXYChunks(iff, group).Measurements, TStdMeasurements{});

    // The empty chunk is removed so that the next read can find just the eleven bytes written
    // below.
    fields.Remove(TFourChars::FromText("DWAR"));
    // smTop (22), a code of no member, and three bytes left over.
    const std::uint8_t codes[] = {22, 0, 0, 0, 99, 0, 0, 0, 8, 0, 0};
    fields.Write(TFourChars::FromText("DWAR"), codes, sizeof codes, false);
    // Eleven bytes hold two whole codes: 22 is kept and 99 is dropped. The last three bytes would
    // start an 8 but are too few for a code.
    EXPECT_EQ(ReadCursorWindowXYChunks(iff, group).Measurements, TStdMeasurements{smTop});
}

} // namespace
} // namespace kelvara
