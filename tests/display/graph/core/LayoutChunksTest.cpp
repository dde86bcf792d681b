/*
 * Checks how a window layout is stored as nested chunks and how the controls find their parents
 * again. The tests build the expected bytes by hand, so they fix the file format and not just a
 * round trip. WriteLayoutTree and ReadLayoutTree work on a chunk stream in memory, which the
 * Stream helper owns. PlaceLayout then flattens a tree of records and applies the parent
 * identities, which reading only carries along.
 */
#include "display/graph/core/LayoutChunks.h"

#include "chunkfiles/ChunkTestSupport.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFStream.h"
#include "platform/rtl/TMemoryStream.h"

#include <gtest/gtest.h>
#include <string>

namespace kelvara {
namespace {

// `value` as `size` little-endian bytes.
std::string SizedLE(std::uint64_t value, std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // The cast keeps the low byte of the shifted value, so 5 in two bytes is 05 00. A size
        // above 8 would shift by 64 bits or more, which is undefined.
        bytes[i] = static_cast<char>(value >> (8 * i));
    }
    return bytes;
}

using chunk_test::Chunk;

std::string RectBytes(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
{
    // Going through the unsigned type keeps the bit pattern of a negative edge: -3 becomes FD FF
    // FF FF.
    return SizedLE(static_cast<std::uint32_t>(l), 4) + SizedLE(static_cast<std::uint32_t>(t), 4)
           + SizedLE(static_cast<std::uint32_t>(r), 4) + SizedLE(static_cast<std::uint32_t>(b), 4);
}

std::string GuidBytes(const TGUID &id)
{
    const auto bytes = id.ToBytes();
    return std::string(bytes.begin(), bytes.end());
}

// A chunk stream in memory, empty or over the given bytes.
struct Stream
{
    explicit Stream(const std::string &bytes = {})
    {
        Memory.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        // Writing leaves the position behind the last byte, so it goes back to the start before
        // the chunk stream is put on top.
        Memory.SetPosition(0);
        IFF = CreateObject<TIFFStream>(&Memory, false, false);
    }
    // The destructor body runs before the members are destroyed, so IFF is released while Memory
    // still exists.
    ~Stream() { IFF->Free(); }
    // A copy would release IFF a second time, and its IFF would still refer to the memory of the
    // first object.
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;

    std::string Bytes()
    {
        return std::string(reinterpret_cast<const char *>(Memory.Memory()),
                           static_cast<std::size_t>(Memory.Size()));
    }

    TMemoryStream Memory;
    TIFFStream *IFF = nullptr;
};

TEST(LayoutChunksTest, TreeIsWrittenAsFieldsAndNestedControlGroups)
{
    TLayoutRecord root;
    root.ControlID = 1;
    root.Align = 5;
    root.Bounds = TRect{0, 0, 800, 600};
    TLayoutRecord splitter;
    splitter.ClassID = SplitterClassID;
    splitter.ControlID = 2;
    splitter.Align = 3;
    splitter.Bounds = TRect{-3, 0, 0, 600};
    root.Children.push_back(splitter);

    Stream s;
    PChunkItem chunk = s.IFF->Root();
    // Passed in as true together with the root chunk; the call must leave it false.
    bool parentChunk = true;
    WriteLayoutTree(s.IFF, chunk, parentChunk, root);
    EXPECT_FALSE(parentChunk);

    // The root group carries no "CLID", while the splitter's group starts with one. Neither record
    // has a parent identity, so no "PCID" is written. The identity takes 8 bytes, the alignment 2
    // and the rectangle 16.
    const std::string expected = chunk_test::Riff(
        "VWLO",
        Chunk("CID ", SizedLE(1, 8)) + Chunk("ALGN", SizedLE(5, 2))
            + Chunk("RECT", RectBytes(0, 0, 800, 600))
            + chunk_test::Riff("CNTR",
                               Chunk("CLID", GuidBytes(SplitterClassID))
                                   + Chunk("CID ", SizedLE(2, 8)) + Chunk("ALGN", SizedLE(3, 2))
                                   + Chunk("RECT", RectBytes(-3, 0, 0, 600))));
    EXPECT_EQ(s.Bytes(), expected);
    // Reading starts from chunk as the write left it and must give an equal tree, negative edge
    // included.
    EXPECT_EQ(ReadLayoutTree(s.IFF, chunk), root);
}

TEST(LayoutChunksTest, MalformedFieldsAndUnknownGroupsAreLeftOut)
{
    // The class chunk of a split panel, put at the start of each group that is to be read as a
    // panel.
    const std::string panel = Chunk("CLID", GuidBytes(SplitPanelClassID));
    const std::string bytes = chunk_test::Riff(
        "VWLO",
        // Identity one byte short, alignment out of range, rectangle 15 bytes.
        Chunk("CID ", SizedLE(1, 7)) + Chunk("ALGN", SizedLE(9, 2))
            + Chunk("RECT", RectBytes(1, 2, 3, 4).substr(0, 15))
            // No class, an unknown class: skipped with what they hold.
            + chunk_test::Riff("CNTR", Chunk("CID ", SizedLE(5, 8)))
            + chunk_test::Riff(
                "CNTR",
                Chunk("CLID",
                      GuidBytes(TGUID::FromText("{00000000-0000-0000-0000-00000000000"
                                                "1}")))
                    + chunk_test::Riff("CNTR", panel))
            // A splitter holds nothing.
            + chunk_test::Riff(
                "CNTR", Chunk("CLID", GuidBytes(SplitterClassID)) + chunk_test::Riff("CNTR", panel))
            // A panel with a panel, which has an identity, a parent identity and no "ALGN".
            + chunk_test::Riff("CNTR",
                               panel + Chunk("ALGN", SizedLE(4, 2))
                                   + chunk_test::Riff("CNTR",
                                                      panel + Chunk("CID ", SizedLE(7, 8))
                                                          + Chunk("PCID", SizedLE(1, 8)))));
    Stream s(bytes);
    PChunkItem chunk = s.IFF->Root()->pDeeper;
    const TLayoutRecord root = ReadLayoutTree(s.IFF, chunk);
    // A field that is malformed keeps its default and does not stop the reading: the groups after
    // it still arrive.
    EXPECT_FALSE(root.ControlID);
    EXPECT_EQ(root.Align, 0);
    EXPECT_FALSE(root.Bounds);
    // Four groups lie directly in the root. The one without a class and the one with an unknown
    // class drop out, the latter with its inner panel, though that panel alone would be valid.
    ASSERT_EQ(root.Children.size(), 2u);
    EXPECT_EQ(root.Children[0].ClassID, SplitterClassID);
    EXPECT_TRUE(root.Children[0].Children.empty());
    const TLayoutRecord &outer = root.Children[1];
    EXPECT_EQ(outer.Align, 4);
    ASSERT_EQ(outer.Children.size(), 1u);
    EXPECT_EQ(outer.Children[0].ControlID, 7);
    // The parent identity is only recorded here: the control still stands under the group that
    // holds it in the file.
    EXPECT_EQ(outer.Children[0].ParentID, 1);
    EXPECT_EQ(outer.Children[0].Align, 0);
}

TLayoutRecord Control(TGUID classID,
                      std::int64_t id,
                      std::optional<std::int64_t> parentID = {},
                      std::vector<TLayoutRecord> children = {})
{
    TLayoutRecord record;
    record.ClassID = classID;
    record.ControlID = id;
    record.ParentID = parentID;
    record.Children = std::move(children);
    return record;
}

TEST(LayoutChunksTest, ParentIdentitiesMoveControlsOnlyIntoOtherPanels)
{
    TLayoutRecord root;
    root.ControlID = 100;
    // Children are moved by naming another control's identity as the third argument. A target
    // counts only if it is the root or a split panel other than the control itself; otherwise the
    // control stays with the group that holds it.
    root.Children = {
        Control(SplitPanelClassID,
                1,
                {},
                {Control(SplitterClassID, 2),
                 Control(SplitPanelClassID, 3, 100),
                 Control(SplitPanelClassID, 7, 3)}),
        Control(SplitPanelClassID, 4, 4),
        Control(SplitPanelClassID, 5, 2),
        Control(SplitPanelClassID, 6, 77),
        // The same identity again: the first control that bore it counts.
        Control(SplitPanelClassID, 1, {}, {Control(SplitterClassID, 8, 1)}),
    };
    const std::vector<TLayoutPlacement> placed = PlaceLayout(root);
    const struct
    {
        std::int64_t Id;
        // Index of the parent in the placed list, not an identity; 0 is the window. Control 8 lies
        // in the group of the second bearer of identity 1, at index 8, but must get 1, the index
        // of the first bearer.
        std::size_t Parent;
        const char *Why;
    } cases[] = {
        {1, 0, "no parent identity"},
        {2, 1, "its group's panel"},
        {3, 0, "moved into the window"},
        {7, 3, "moved into another panel"},
        {4, 0, "into itself: ignored"},
        {5, 0, "into a splitter: ignored"},
        {6, 0, "unknown identity: ignored"},
        {1, 0, "second bearer of identity 1"},
        {8, 1, "into the first bearer"},
    };
    // The list holds the root first and then each control before its children, in file order, even
    // if it is moved elsewhere. Hence the one extra entry and the i + 1 below.
    ASSERT_EQ(placed.size(), std::size(cases) + 1);
    // The entries point at the records in root instead of holding copies, so root has to outlive
    // the list.
    EXPECT_EQ(placed[0].Record, &root);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Why);
        EXPECT_EQ(placed[i + 1].Record->ControlID, cases[i].Id);
        EXPECT_EQ(placed[i + 1].Parent, cases[i].Parent);
    }
}

} // namespace
} // namespace kelvara
