/*
 * Exercises the reading side of TIFFStream on streams held in memory: building the chunk tree,
 * searching it, naming chunks by path, copying data out and dumping. Input is spelled out byte by
 * byte or built with Chunk and Riff, then opened through TOpenIFF, or through CreateObject where
 * the callback or a failing constructor is under test. The results hang below Root() and are
 * compared as text from DumpTree or as chunk pointers. Expected positions follow from the layout:
 * 8 bytes of ID and size, 4 more for a container's type, and data padded to an even length.
 */
#include "ChunkTestSupport.h"
#include "chunkfiles/IFFErrors.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFStream.h"

#include <gtest/gtest.h>
#include <string>

namespace kelvara {
namespace {

using namespace std::string_literals;
using chunk_test::Chunk;
using chunk_test::DumpTree;
using chunk_test::ID;
using chunk_test::LE;
using chunk_test::TOpenIFF;

// RIFF.DESK { NAME "abc" (odd, padded), RIFF.GRPH { } , COLR 4 bytes }
const std::string kDesk = "RIFF\x28\0\0\0DESK"s + "NAME\x03\0\0\0abc\0"s + "RIFF\x04\0\0\0GRPH"s
                          + "COLR\x04\0\0\0\x01\x02\x03\x04"s;

// Receives the root-opened notification. It derives from TObject so that its method can be bound
// to a TNotifyEvent, and the count is not reset between opens, so one counter can cover several
// streams.
class TRootOpenedCounter : public TObject
{
public:
    void Opened(TObject *) { ++Count; }
    int Count = 0;
};

TEST(TIFFStreamReadTest, ReadsTheTreeOfHandWrittenBytes)
{
    // Four pieces of 12 bytes each. The s suffix on each literal keeps the embedded zero bytes;
    // without it a piece would end at its first zero and every later position would shift.
    ASSERT_EQ(kDesk.size(), 48u);
    TOpenIFF file(kDesk);
    TIFFStream &iff = *file.IFF;
    // Each DumpTree line gives depth, header position and name. NAME at 12 takes 8 + 3 bytes and
    // one pad byte, so the inner form starts at 24.
    EXPECT_EQ(DumpTree(iff), "1 0 RIFF.DESK\n2 12 NAME\n2 24 RIFF.GRPH\n2 36 COLR\n");
    PChunkItem desk = iff.GetChunk(iff.Root(), 0);
    EXPECT_EQ(iff.GetChunkSize(desk), 0x28u);
    // The root's size is the full extent of the top level: the 40 bytes the form claims plus its
    // 8-byte header, which is the whole stream of 48.
    EXPECT_EQ(iff.GetChunkSizeLarge(iff.Root()), 0x28 + 8);
    // The root has no header in the stream. At -12, the 12 bytes of a container header would end
    // exactly at position 0, where the first real chunk begins.
    EXPECT_EQ(iff.Root()->nPosition, -12);
    EXPECT_EQ(iff.Root()->sTypeID, kIFFRootTypeID);
    EXPECT_EQ(iff.GetChunkSize(iff.GetChunk(desk, 0)), 3u);
    // A negative index is taken as the first child, while an index past the last child gives null.
    EXPECT_EQ(iff.GetChunk(desk, -5), iff.GetChunk(desk, 0));
    EXPECT_EQ(iff.GetChunk(desk, 3), nullptr);
    EXPECT_EQ(iff.GetChildCount(desk, 1), 3);
    // A depth of -1 counts all descendants, here the form and its three children; a depth of 1
    // counts direct children.
    EXPECT_EQ(iff.GetChildCount(iff.Root(), -1), 4);
    // The root has no size field to report, so the plain size query throws and callers must use
    // GetChunkSizeLarge for it.
    EXPECT_THROW(iff.GetChunkSize(iff.Root()), EIFFError);
}

TEST(TIFFStreamReadTest, ShortAndInvalidStreams)
{
    TRootOpenedCounter counter;
    // Zero and 11 bytes are both less than the 12 a container header needs. Such a stream opens
    // with an empty tree instead of failing, and the root-opened event does not fire.
    for (const std::string &bytes : {""s, "RIFF\x04\0\0\0DES"s}) {
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        stream.SetPosition(0);
        TIFFStream *iff =
            CreateObject<TIFFStream>(&stream,
                                     TNotifyEvent(),
                                     TNotifyEvent(&counter, &TRootOpenedCounter::Opened),
                                     false,
                                     false);
        EXPECT_EQ(iff->Root()->pDeeper, nullptr);
        iff->Free();
    }
    EXPECT_EQ(counter.Count, 0);

    // Not a container first, or more than one byte missing from the first chunk.
    for (const std::string &bytes : {"NAME\x04\0\0\0abcd"s,
                                     "RIFF\x06\0\0\0DESK"s,
                                     "RIFF\xFF\xFF\xFF\xFF"
                                     "DESK"s}) {
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        stream.SetPosition(0);
        try {
            CreateObject<TIFFStream>(&stream, false, false);
            // Reached when the constructor returns normally, so an accepted stream fails the test
            // instead of passing unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const EFCreateError &e) {
            EXPECT_STREQ(e.what(), "This is not a valid IFF stream.");
        }
    }

    TMemoryStream stream;
    stream.WriteBuffer(kDesk.data(), static_cast<std::int64_t>(kDesk.size()));
    stream.SetPosition(0);
    TIFFStream *iff = CreateObject<TIFFStream>(
        &stream, TNotifyEvent(), TNotifyEvent(&counter, &TRootOpenedCounter::Opened), false, false);
    iff->Free();
    // The counter still stood at 0 after the short streams, so the 1 comes from this open alone.
    EXPECT_EQ(counter.Count, 1);
}

TEST(TIFFStreamReadTest, TopLevelChunksAndTruncation)
{
    const std::string second = Chunk("LIST", "TYPE"s + Chunk("DATA", "xy"));
    // Positions in the first case: JUNK at 48 takes 8 + 5 + 1 pad bytes, so LIST starts at 62 and
    // its DATA at 62 + 12 = 74. JUNK may stand between forms, but a DATA chunk there ends the
    // reading, and the LIST after it is not listed. One missing last byte is tolerated for the
    // first form; a later form with the same loss is left out of the tree.
    struct TCase
    {
        const char *Name;
        std::string Bytes;
        std::string Tree;
    } cases[] = {
        {"junk between forms",
         kDesk + Chunk("JUNK", "12345") + second,
         "1 0 RIFF.DESK\n2 12 NAME\n2 24 RIFF.GRPH\n2 36 COLR\n1 48 JUNK\n1 62 LIST.TYPE\n"
         "2 74 DATA\n"},
        {"other ID ends the top level",
         kDesk + Chunk("DATA", "zz") + second,
         "1 0 RIFF.DESK\n2 12 NAME\n2 24 RIFF.GRPH\n2 36 COLR\n"},
        {"first form lacks its last byte", kDesk.substr(0, 47), DumpTree(*TOpenIFF(kDesk).IFF)},
        {"second form lacks its last byte",
         kDesk + second.substr(0, second.size() - 1),
         "1 0 RIFF.DESK\n2 12 NAME\n2 24 RIFF.GRPH\n2 36 COLR\n"},
        {"empty junk at the end is free space",
         kDesk + Chunk("JUNK", ""),
         DumpTree(*TOpenIFF(kDesk).IFF) + "1 48 JUNK\n"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TOpenIFF file(c.Bytes);
        EXPECT_EQ(DumpTree(*file.IFF), c.Tree);
        EXPECT_EQ(file.Bytes(), c.Bytes); // reading changes nothing
    }
}

TEST(TIFFStreamReadTest, EmptyChunkIsReadWhereverItStands)
{
    // An empty field is read also when it ends its container.
    TOpenIFF file("RIFF\x14\0\0\0TEST"s + "NAME\0\0\0\0"s + "DESC\0\0\0\0"s);
    // The size 0x14 covers the type and two bare 8-byte headers, so DESC ends exactly where the
    // form does, at 28. A bounds test that demanded data after the header would lose it.
    EXPECT_EQ(DumpTree(*file.IFF), "1 0 RIFF.TEST\n2 12 NAME\n2 20 DESC\n");
}

TEST(TIFFStreamReadTest, MalformedChildrenEndTheirContainer)
{
    // A child that does not fit ends its container's list, but the siblings before it stay. In the
    // huge case the data starts at 20, and 20 + 0xFFFFFFFF would wrap to 19 in 32 bits and seem to
    // fit, so the end must not be computed that way. A LIST that cannot hold or read its 4-byte
    // type is still listed, without a type and without children.
    struct TCase
    {
        const char *Name;
        std::string Bytes;
        std::string Tree;
    } cases[] = {
        {"child size runs past its container",
         "RIFF\x18\0\0\0TEST"s + "NAME\x02\0\0\0ab"s + "DESC\x10\0\0\0abcd"s,
         "1 0 RIFF.TEST\n2 12 NAME\n"},
        {"child header cut by the container", "RIFF\x0A\0\0\0TESTDESC\x02\0"s, "1 0 RIFF.TEST\n"},
        {"huge child size",
         "RIFF\x14\0\0\0TEST"s + "NAME\xFF\xFF\xFF\xFF"s + "abcdefgh"s,
         "1 0 RIFF.TEST\n"},
        {"container too small for a type",
         "RIFF\x0E\0\0\0TEST"s + "LIST\x02\0\0\0ab"s,
         "1 0 RIFF.TEST\n2 12 LIST\n"},
        {"child container reaching past the stream",
         "RIFF\x10\0\0\0TEST"s + "LIST\x04\0\0\0"s + "ABC"s,
         "1 0 RIFF.TEST\n2 12 LIST\n"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TOpenIFF file(c.Bytes);
        EXPECT_EQ(DumpTree(*file.IFF), c.Tree);
    }
}

// Where the bytes hold less than the chunks claim, the first chunk that is not whole is
// named, by the position of its header; -1 where all is whole.
TEST(TIFFStreamReadTest, FirstIncompleteChunkNamesWhatCannotBeReadWhole)
{
    using chunk_test::Riff;
    const std::string inst = Riff("INST", Chunk("NAME", "abc") + Chunk("SETT", "12345678"));
    const std::string clst = Chunk("CLST", "connection");
    const std::string desk = Riff("DESK", Chunk("TREE", "1234") + inst + clst);
    // Offsets inside `desk`: the instrument form at 24, its NAME at 36, the CLST at 64.
    ASSERT_EQ(desk.substr(24, 4), "RIFF");
    ASSERT_EQ(desk.substr(36, 4), "NAME");
    ASSERT_EQ(desk.substr(64, 4), "CLST");
    // Returns a copy of the form with the size field of the chunk at the given offset overwritten.
    // The data keeps its length, so the claimed size and the real bytes disagree.
    const auto withSize = [&](std::size_t at, std::uint32_t size) {
        std::string bytes = desk;
        bytes.replace(at + 4, 4, LE(size));
        return bytes;
    };
    // An incomplete container is named when its children do not fill it. With size 0x7FFFFFFF the
    // instrument does not fit into DESK and is dropped, so DESK at 0 is named. One short gives 31
    // instead of 32: the instrument ends at 63, its SETT needs 64, and the instrument at 24 is
    // named. A NAME grown to 12 makes the next header start at 56, inside SETT's digits, which
    // read as an enormous size. Missing pad bytes do not count as incomplete.
    struct TCase
    {
        const char *Name;
        std::string Bytes;
        std::int64_t Incomplete;
    } cases[] = {
        {"whole", desk, -1},
        {"odd sizes, the pad bytes missing at the end",
         "RIFF\x0F\0\0\0DESK"s + "NAME\x03\0\0\0abc"s,
         -1},
        {"a container leaving its last child's pad out",
         "RIFF\x0F\0\0\0DESK"s + "NAME\x03\0\0\0abc\0"s,
         -1},
        {"last byte cut", desk.substr(0, desk.size() - 1), 0},
        {"instrument size 0", withSize(24, 0), 24},
        {"instrument size 3", withSize(24, 3), 24},
        {"instrument size 0x7FFFFFFF", withSize(24, 0x7FFFFFFF), 0},
        {"instrument size one short",
         withSize(24, static_cast<std::uint32_t>(inst.size() - 9)),
         24},
        {"a field grown into its neighbour", withSize(36, 12), 24},
        {"bytes over at the end of a container",
         withSize(0, static_cast<std::uint32_t>(desk.size() - 8 + 4)) + "abcd",
         0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TOpenIFF file(c.Bytes);
        TIFFStream &iff = *file.IFF;
        PChunkItem form = iff.GetChunk(iff.Root(), 0);
        ASSERT_NE(form, nullptr);
        PChunkItem incomplete = iff.FirstIncompleteChunk(form);
        // Null, meaning that all is whole, is mapped to -1, since 0 is the valid position of the
        // first form.
        EXPECT_EQ(incomplete != nullptr ? incomplete->nPosition : -1, c.Incomplete)
            << DumpTree(iff);
        EXPECT_EQ(iff.FirstIncompleteChunk(nullptr), nullptr);
    }
}

// Guards against input whose nesting would otherwise drive the reader as deep as the data asks.
// The tree stops at kMaxDepth without an error, while adding a chunk below that level throws.
TEST(TIFFStreamReadTest, DeepNestingIsBounded)
{
    // 2000 nested lists, each claiming exactly its content.
    std::string bytes = Chunk("DATA", "x");
    for (int i = 0; i < 2000; ++i) {
        bytes = Chunk("LIST", "DEEP" + bytes);
    }
    TOpenIFF file(bytes);
    TIFFStream &iff = *file.IFF;
    // Each level holds a single chunk, so the count of all descendants equals the number of levels
    // read.
    EXPECT_EQ(iff.GetChildCount(iff.Root(), -1), TIFFStream::kMaxDepth);
    PChunkItem deepest = iff.Root();
    while (deepest->pDeeper) {
        deepest = deepest->pDeeper;
    }
    EXPECT_EQ(deepest->nDepth, TIFFStream::kMaxDepth);
    EXPECT_THROW(iff.AddChunkIn(deepest, ID("NAME"), 2), EIFFError);
    // What lies deeper than the reader goes is not read whole.
    EXPECT_EQ(iff.FirstIncompleteChunk(iff.GetChunk(iff.Root(), 0)), deepest);
}

TEST(TIFFStreamReadTest, FindingByIDsAndDepth)
{
    // DESK { NAME, RIFF.GRPH { NAME, COLR }, RIFF.GRPH { NAME }, COLR }
    const std::string graph1 = Chunk("RIFF", "GRPH" + Chunk("NAME", "g1") + Chunk("COLR", "1234"));
    const std::string graph2 = Chunk("RIFF", "GRPH" + Chunk("NAME", "g2"));
    TOpenIFF file(
        Chunk("RIFF", "DESK" + Chunk("NAME", "d") + graph1 + graph2 + Chunk("COLR", "5678")));
    TIFFStream &iff = *file.IFF;
    PChunkItem desk = iff.GetChunk(iff.Root(), 0);
    PChunkItem g1 = iff.GetChunk(desk, 1);
    PChunkItem g2 = iff.GetChunk(desk, 2);
    const TFourChars colr = ID("COLR");

    // The COLR inside the first graph comes earlier in the stream, yet the form's own COLR wins,
    // because a container's children are all compared before the search goes into them.
    EXPECT_EQ(iff.FindChunkIn(desk, colr, 2), iff.GetChunk(desk, 3)); // direct children first
    EXPECT_EQ(iff.FindChunkIn(g1, colr, 1), iff.GetChunk(g1, 1));
    EXPECT_EQ(iff.FindChunkIn(iff.Root(), colr, 1), nullptr);
    EXPECT_EQ(iff.FindChunkIn(iff.Root(), colr, 3), iff.GetChunk(desk, 3));
    EXPECT_EQ(iff.FindChunkIn(iff.Root(), ID("NAME"), -1), iff.GetChunk(desk, 0));
    // A chunk matches if it has one of the listed IDs, so the unknown first entry does not stop
    // the search.
    const TFourChars twoIDs[] = {ID("XXXX"), colr};
    EXPECT_EQ(iff.FindChunkIn(desk, twoIDs, 1), iff.GetChunk(desk, 3));
    EXPECT_EQ(iff.FindChunkIn(nullptr, colr, 1), nullptr);

    // IDs are given as a container ID followed by its type. The list ends with a lone RIFF, and
    // the searches still return just the two GRPH forms and then null.
    const TFourChars graphPair[] = {kIFFRiffID, ID("GRPH"), kIFFRiffID};
    EXPECT_EQ(iff.FindStdChunkIn(desk, graphPair, 1), g1);
    EXPECT_EQ(iff.FindStdChunkBelow(g1, graphPair, 1), g2);
    EXPECT_EQ(iff.FindStdChunkBelow(g2, graphPair, 1), nullptr);
    // Below a chunk: its following siblings, then inside them.
    EXPECT_EQ(iff.FindChunkBelow(iff.GetChunk(desk, 0), ID("NAME"), 1), nullptr);
    EXPECT_EQ(iff.FindChunkBelow(iff.GetChunk(desk, 0), ID("NAME"), 2), iff.GetChunk(g1, 0));

    EXPECT_EQ(iff.FindChunkAtPos(iff.Root(), g2->nPosition), g2);
    EXPECT_EQ(iff.FindChunkAtPos(iff.Root(), iff.GetChunk(g1, 1)->nPosition), iff.GetChunk(g1, 1));
    // Only the exact start of a header matches; a position inside a chunk finds nothing. The root
    // is not found either, although -12 is its own nPosition.
    EXPECT_EQ(iff.FindChunkAtPos(iff.Root(), g2->nPosition + 2), nullptr);
    EXPECT_EQ(iff.FindChunkAtPos(iff.Root(), -12), nullptr);
}

TEST(TIFFStreamReadTest, ChunkPathsAndFileLocations)
{
    std::string grph0 = Chunk("RIFF", "GRPH" + Chunk("NAME", "a"));
    std::string grph1 = Chunk("RIFF",
                              "GRPH" + Chunk("NAME", "x") + Chunk("COLR", "1234")
                                  + Chunk("NAME", "y") + Chunk("NAME", "third"));
    TOpenIFF file(Chunk("RIFF", "DESK" + grph0 + grph1));
    TIFFStream &iff = *file.IFF;
    PChunkItem third = iff.GetChunk(iff.GetChunk(iff.GetChunk(iff.Root(), 0), 1), 3);
    // The number after a name counts earlier siblings of the same name, not all siblings. The
    // chunk is child 3 of its form, but COLR is not counted, so it is NAME2.
    EXPECT_EQ(iff.GetPath(third), "RIFF.DESK0\\RIFF.GRPH1\\NAME2");
    EXPECT_EQ(iff.ChunkFromPath("RIFF.DESK0\\RIFF.GRPH1\\NAME2"), third);
    EXPECT_EQ(iff.GetPath(iff.Root()), "");
    EXPECT_EQ(iff.GetPath(nullptr), "");
    // These short strings give the root, not null, even though "RIFF" has no index. A caller
    // cannot take a non-null result as proof that the path named a chunk.
    for (const char *rootPath : {"", "RIFF", "ab"}) {
        EXPECT_EQ(iff.ChunkFromPath(rootPath), iff.Root()) << rootPath;
    }
    // Each step needs a complete name and an index of plain digits that exists. A missing,
    // negative, too large or trailed index gives null, and so does an empty last step.
    for (const char *bad : {"RIFF.DESK",
                            "RIFF.DESK1",
                            "RIFF.DESK0\\NAME",
                            "RIFF.DESK0\\NA.ME0",
                            "RIFF.DESK0\\RIFF.GRPH1\\NAME4",
                            "RIFF.DESK0\\RIFF.GRPH1\\NAME-1",
                            "RIFF.DESK0\\RIFF.GRPH1\\NAME2x",
                            "RIFF.DESK0\\"}) {
        EXPECT_EQ(iff.ChunkFromPath(bad), nullptr) << bad;
    }

    EXPECT_EQ(MakeIFFFileChunkPath("a.jxd", "RIFF.DESK0"), "a.jxd?RIFF.DESK0");
    EXPECT_EQ(MakeIFFFileChunkPath("a.jxd", ""), "a.jxd");
    // The split is at the first question mark, so later ones stay in the chunk path. Without one,
    // the whole text is the file name and the path is empty.
    EXPECT_EQ(ExtractIFFFileName("a.jxd?RIFF.DESK0?x"), "a.jxd");
    EXPECT_EQ(ExtractIFFChunkPath("a.jxd?RIFF.DESK0?x"), "RIFF.DESK0?x");
    EXPECT_EQ(ExtractIFFFileName("a.jxd"), "a.jxd");
    EXPECT_EQ(ExtractIFFChunkPath("a.jxd"), "");
}

TEST(TIFFStreamReadTest, ReadingDataIsBoundedByChunkAndStream)
{
    TOpenIFF file(kDesk);
    TIFFStream &iff = *file.IFF;
    PChunkItem desk = iff.GetChunk(iff.Root(), 0);
    PChunkItem name = iff.GetChunk(desk, 0);
    char buffer[8] = {};
    // The arguments are the byte count and then the offset into the data, so 2 bytes from offset 1
    // of "abc" are "bc".
    EXPECT_TRUE(iff.ReadChunkData(name, buffer, 2, 1));
    EXPECT_EQ(std::string(buffer, 2), "bc");
    EXPECT_FALSE(iff.ReadChunkData(name, buffer, 4, 1)); // reads what remains
    EXPECT_FALSE(iff.ReadChunkData(name, buffer, 1, 3)); // offset at the size
    EXPECT_FALSE(iff.ReadChunkData(nullptr, buffer, 1, 0));
    EXPECT_TRUE(iff.ReadChunkFrom(desk, ID("COLR"), buffer, 4));
    EXPECT_EQ(std::string(buffer, 4), "\x01\x02\x03\x04");
    EXPECT_FALSE(iff.ReadChunkFrom(desk, ID("NONE"), buffer, 4));

    WideString text;
    EXPECT_TRUE(iff.ReadChunkDataWS(name, text));
    EXPECT_EQ(text, u"\u6261"); // "ab" as one code unit; the odd "c" is dropped
    EXPECT_FALSE(iff.ReadChunkDataWS(nullptr, text));

    TMemoryStream copy;
    // Extract writes the header along with the data, which makes 8 + 3 = 11 bytes to compare.
    iff.Extract(name, copy);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(copy.Memory()), 11), "NAME\x03\0\0\0abc"s);

    // A stream that ends inside the first form's last chunk.
    TOpenIFF cut(kDesk.substr(0, 47));
    PChunkItem colr = cut.IFF->GetChunk(cut.IFF->GetChunk(cut.IFF->Root(), 0), 2);
    // COLR claims 4 bytes and the stream holds 3. ReadChunkData delivers those 3 and returns
    // false, whereas Extract raises an error for the same chunk.
    EXPECT_FALSE(cut.IFF->ReadChunkData(colr, buffer, 4, 0));
    EXPECT_EQ(std::string(buffer, 3), "\x01\x02\x03");
    EXPECT_THROW(cut.IFF->Extract(colr, copy), EReadError);
}

TEST(TIFFStreamReadTest, DumpShowsTheTreeAndKeepsThePosition)
{
    // A data chunk with an unprintable ID inside the second form.
    TOpenIFF file(kDesk + "RIFF\x0c\0\0\0GRPH"s + "A\x01\\B\0\0\0\0"s);
    // An arbitrary position away from the start, so the check at the end shows that Dump restores
    // it after moving through the stream.
    file.Stream.SetPosition(5);
    std::ostringstream out;
    file.IFF->Dump(out);
    // Two spaces of indent stand for each level, and the root is not printed. The backslash in the
    // ID is escaped as well as the control byte, so an escape in the output cannot be confused
    // with a literal backslash.
    EXPECT_EQ(out.str(),
              "RIFF.DESK @0 size 40\n"
              "  NAME @12 size 3\n"
              "  RIFF.GRPH @24 size 4\n"
              "  COLR @36 size 4\n"
              "RIFF.GRPH @48 size 12\n"
              "  A\\x01\\x5CB @60 size 0\n");
    EXPECT_EQ(file.Stream.Position(), 5);
}

} // namespace
} // namespace kelvara
