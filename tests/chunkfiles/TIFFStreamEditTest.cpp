/*
 * Checks how TIFFStream edits a tree of nested chunks in place. An edit has to keep the stream's
 * bytes, the sizes and list types of the enclosing containers, and the item tree in step, so tests
 * compare bytes and positions and often call TreeMatchesReopened, which sets the tree against one
 * read anew. Growth is taken from following "JUNK" chunks, the free space, before the stream is
 * lengthened, and removal can leave such space behind. The expected numbers follow from 8 header
 * bytes, 4 more for a container's type ID, and data padded to an even length.
 */
#include "ChunkTestSupport.h"
#include "chunkfiles/IFFErrors.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFStream.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TFileStream.h"
#include "support/LateWriteErrors.h"
#include "support/TemporaryFolder.h"

#include <functional>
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

// Distinct bytes, so that a test sees which bytes went where.
std::string Filler(char first, std::size_t count)
{
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        // The pattern repeats after 50 bytes, so longer runs are distinct only within one period.
        bytes += static_cast<char>(first + static_cast<char>(i % 50));
    }
    return bytes;
}

class TNewRootCounter : public TObject
{
public:
    void NewRoot(TObject *) { ++Count; }
    void RootOpened(TObject *) { ++Opened; }
    int Count = 0;
    int Opened = 0;
};

TEST(TIFFStreamEditTest, BuildsAFormByteByByte)
{
    TOpenIFF file("", /*finalizing=*/true);
    TIFFStream &iff = *file.IFF;
    TNewRootCounter counter;
    iff.SetOnNewRoot(TNotifyEvent(&counter, &TNewRootCounter::NewRoot));
    PChunkItem desk = iff.AddStdChunkIn(iff.Root(), kIFFRiffID, ID("DESK"));
    EXPECT_EQ(counter.Count, 1);
    EXPECT_EQ(file.Bytes(), "RIFF\x04\0\0\0DESK"s);
    PChunkItem name = iff.WriteChunkIn(desk, ID("NAME"), "abcde", 5, /*replace=*/true);
    // The form grows to 28 (0x1C): 4 for its type ID, 8 + 5 + 1 for NAME with its pad byte, and 8
    // + 2 for NUM.
    iff.WriteChunkIn(desk, ID("NUM "), "\x07\0", 2, /*replace=*/true);
    // The stream grows with the sizes; the new chunk's pad byte is zero.
    EXPECT_EQ(file.Bytes(),
              "RIFF\x1C\0\0\0DESK"s + "NAME\x05\0\0\0abcde\0"s + "NUM \x02\0\0\0\x07\0"s);
    // Replacing keeps the item, so name stays usable below. NAME now takes 8 + 3 + 1 bytes, and
    // the form shrinks by 2 to 26 (0x1A).
    iff.WriteChunkIn(desk, ID("NAME"), "xyz", 3, /*replace=*/true);
    EXPECT_EQ(file.Bytes(),
              "RIFF\x1A\0\0\0DESK"s + "NAME\x03\0\0\0xyz\0"s + "NUM \x02\0\0\0\x07\0"s);
    EXPECT_EQ(iff.GetChunkSize(name), 3u);
    EXPECT_TRUE(file.TreeMatchesReopened());
    // 34 is 8 + 26, the end of the form.
    EXPECT_EQ(iff.AddChunkIn(iff.Root(), kIFFJunkID, 0)->nPosition, 34);
    EXPECT_EQ(counter.Count, 1); // appended after the last top-level chunk: no event
    iff.Close();
    EXPECT_EQ(file.Bytes().size(), 34u); // the trailing free space left the file
}

TEST(TIFFStreamEditTest, WritingIntoDataNeverChangesItsSize)
{
    // A chunk behind NAME shows whether a write runs past the data.
    const std::string after = Chunk("NUM ", "12");
    TOpenIFF file(Chunk("RIFF", "TEST" + Chunk("NAME", "abcde") + after));
    TIFFStream &iff = *file.IFF;
    PChunkItem name = iff.GetChunk(iff.GetChunk(iff.Root(), 0), 0);
    struct TCase
    {
        const char *Bytes;
        std::uint32_t Offset;
        bool Whole;
        const char *Data;
    } cases[] = {
        {"XY", 1, true, "aXYde"},
        {"PQR", 3, false, "aXYPQ"}, // only what fits is written
        {"Z", 5, false, "aXYPQ"},   // the offset must lie inside the data
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Bytes);
        const auto size = static_cast<std::uint32_t>(std::string(c.Bytes).size());
        // The result is true only when all the bytes were written. The cases build on each other:
        // PQR at offset 3 finds room for two bytes, so aXYde becomes aXYPQ and the call gives
        // false.
        EXPECT_EQ(iff.WriteChunkData(name, c.Bytes, size, c.Offset), c.Whole);
        EXPECT_EQ(file.Bytes(), Chunk("RIFF", "TEST" + Chunk("NAME", c.Data) + after));
    }
    EXPECT_FALSE(iff.WriteChunkData(nullptr, "Z", 1, 0));

    // Writing below: nothing for no data, else a new chunk right after the given one.
    EXPECT_EQ(iff.WriteChunkBelow(name, ID("NEW "), "x", 0), nullptr);
    // NAME starts at 12 and takes 8 + 5 + 1 bytes, so the chunk after it starts at 26.
    EXPECT_EQ(iff.WriteChunkBelow(name, ID("NEW "), "xyz", 3)->nPosition, 26);
    EXPECT_EQ(file.Bytes(),
              Chunk("RIFF", "TEST" + Chunk("NAME", "aXYPQ") + Chunk("NEW ", "xyz") + after));
    EXPECT_TRUE(file.TreeMatchesReopened());
}

// A chunk file is complete when its stream closes: a write the system refuses only when the
// data goes to the disk reaches the caller of Close, so that no saver reports such a file as
// saved. A stream that is only read asks nothing of the disk when it goes.
TEST(TIFFStreamEditTest, ClosingAFileItOwnsReportsWhatTheSystemRefusesLate)
{
    testing::TTemporaryFolder folder;
    const WideString name((folder / "saved.jxs").u16string());
    // The TFileStream is handed over with the first true, so the test keeps no pointer to free.
    TIFFStream *iff = CreateObject<TIFFStream>(new TFileStream(name, fmCreate), true, true);
    iff->AddStdChunkIn(iff->Root(), kIFFRiffID, ID("DESK"));
    {
        // Limited to this block, so that the refusal is over before Free runs.
        const test::TLateWriteError late;
        EXPECT_THROW(iff->Close(), EWriteError);
    }
    // The exception from Close does not release the object, so Free is still due.
    iff->Free();

    const test::TLateWriteError late;
    TIFFStream *reader = CreateObject<TIFFStream>(new TFileStream(name, fmOpenRead), true, false);
    EXPECT_NE(reader->Root()->pDeeper, nullptr);
    reader->Free();
    // Counted after Free, so that a flush made while the reader is destroyed would show; late must
    // still be alive here.
    EXPECT_EQ(late.FlushCalls(), 0);
}

TEST(TIFFStreamEditTest, FinalizingAddsTheMissingPadByte)
{
    // The form's size of 16 already counts the pad byte: 4 + 8 + 3 + 1. The stream lacks it, and
    // closing a finalizing stream adds it.
    TOpenIFF file("RIFF\x10\0\0\0TESTNAME\x03\0\0\0abc"s, /*finalizing=*/true);
    file.IFF->Close();
    EXPECT_EQ(file.Bytes(), "RIFF\x10\0\0\0TESTNAME\x03\0\0\0abc\0"s);
}

TEST(TIFFStreamEditTest, GrowingTheLastChunkExtendsByThePaddedChangeWithAZeroPad)
{
    const std::string form = "RIFF\x10\0\0\0TEST"s + "COLR\x04\0\0\0\x01\x02\x03\x04"s;
    TOpenIFF file(form);
    TIFFStream &iff = *file.IFF;
    PChunkItem colr = iff.GetChunk(iff.GetChunk(iff.Root(), 0), 0);
    // 7 is padded to 8, four bytes more than before, so the form goes from 16 to 20 (0x14).
    iff.SetChunkSize(colr, 7);
    EXPECT_EQ(file.Bytes(), "RIFF\x14\0\0\0TEST"s + "COLR\x07\0\0\0\x01\x02\x03\x04\0\0\0\0"s);
    iff.SetChunkSize(colr, 10); // odd to even: two more bytes
    EXPECT_EQ(file.Bytes().size(), 8u + 4 + 8 + 10);
    EXPECT_EQ(iff.GetChunkSize(iff.GetChunk(iff.Root(), 0)), 4u + 8 + 10);
    // One byte of data and one of padding remain, so the form's size is 4 + 8 + 2 = 14 (0x0E).
    iff.SetChunkSize(colr, 1); // shrinking cuts the stream
    EXPECT_EQ(file.Bytes(), "RIFF\x0E\0\0\0TEST"s + "COLR\x01\0\0\0\x01\0"s);
    EXPECT_TRUE(file.TreeMatchesReopened());
}

TEST(TIFFStreamEditTest, GrowthIsTakenFromFollowingFreeSpace)
{
    const std::string a = Filler('a', 10);
    const std::string junkData = Filler('J', 100);
    const std::string b = Chunk("B   ", "bbbb");
    const std::string body = "TEST" + Chunk("A   ", a) + Chunk("JUNK", junkData) + b;
    TOpenIFF file(Chunk("RIFF", body));
    TIFFStream &iff = *file.IFF;
    PChunkItem chunkA = iff.GetChunk(iff.GetChunk(iff.Root(), 0), 0);
    // A needs 40 more bytes and the free space gives them, going from 100 to 60. Its header moves
    // from 30 to 70, while B stays at 138. The bytes A gains are not cleared: they are the old
    // free space header of 8 and 32 bytes of its data.
    iff.SetChunkSize(chunkA, 50);
    // Only the bytes up to the free space moved; file length and form size stay.
    EXPECT_EQ(file.Bytes(),
              "RIFF" + LE(static_cast<std::uint32_t>(body.size())) + "TEST" + "A   " + LE(50) + a
                  + "JUNK" + LE(100) + junkData.substr(0, 32) + "JUNK" + LE(60)
                  + junkData.substr(40) + b);
    EXPECT_EQ(DumpTree(iff), "1 0 RIFF.TEST\n2 12 A   \n2 70 JUNK\n2 138 B   \n");
    EXPECT_TRUE(file.TreeMatchesReopened());

    // Shrinking gives the space back to the free space.
    iff.SetChunkSize(chunkA, 10);
    EXPECT_EQ(DumpTree(iff), "1 0 RIFF.TEST\n2 12 A   \n2 30 JUNK\n2 138 B   \n");
    EXPECT_EQ(iff.GetChunkSize(iff.GetChunk(iff.GetChunk(iff.Root(), 0), 1)), 100u);
    EXPECT_EQ(file.Bytes().size(), 8 + body.size());
}

TEST(TIFFStreamEditTest, TooSmallFreeSpaceIsUsedUpAndTheNextTakesTheRest)
{
    const std::string a = Filler('a', 10);
    const std::string j1 = Filler('j', 16);
    const std::string x = Chunk("X   ", "xxxxxx");
    const std::string j2 = Filler('J', 100);
    const std::string b = Chunk("B   ", "bbbb");
    const std::string body =
        "TEST" + Chunk("A   ", a) + Chunk("JUNK", j1) + x + Chunk("JUNK", j2) + b;
    TOpenIFF file(Chunk("RIFF", body));
    TIFFStream &iff = *file.IFF;
    // 40 more bytes are needed. The first free space gives its 16 and remains as an empty chunk of
    // 8 header bytes; the second gives the other 24 and keeps 76. X, lying between them, moves
    // from 54 to 78. A's data then holds its own 10 bytes and leftovers: 8 + 16 of the free space,
    // 14 of X, and "JU" make up the 50.
    iff.SetChunkSize(iff.GetChunk(iff.GetChunk(iff.Root(), 0), 0), 50);
    EXPECT_EQ(file.Bytes(),
              "RIFF" + LE(static_cast<std::uint32_t>(body.size())) + "TEST" + "A   " + LE(50) + a
                  + "JUNK" + LE(16) + j1 + x + "JU" + "JUNK" + LE(0) + x + "JUNK" + LE(76)
                  + j2.substr(24) + b);
    EXPECT_EQ(DumpTree(iff),
              "1 0 RIFF.TEST\n2 12 A   \n2 70 JUNK\n2 78 X   \n2 92 JUNK\n2 176 B   \n");
    EXPECT_TRUE(file.TreeMatchesReopened());
}

TEST(TIFFStreamEditTest, ContainersBeforeTheFreeSpaceGrowWithTheChunk)
{
    const std::string graph = Chunk("RIFF", "GRPH" + Chunk("A   ", "aaaa"));
    TOpenIFF file(Chunk("RIFF", "DESK" + graph + Chunk("JUNK", Filler('J', 100)))
                  + Chunk("RIFF", "NEXT"));
    TIFFStream &iff = *file.IFF;
    PChunkItem desk = iff.GetChunk(iff.Root(), 0);
    PChunkItem grph = iff.GetChunk(desk, 0);
    const std::uint32_t deskSize = iff.GetChunkSize(desk);
    const std::size_t length = file.Bytes().size();
    // B takes 8 + 20 bytes. GRPH lies before the free space and grows by 28; DESK encloses both,
    // so its size stays and the free space drops to 72.
    iff.AddChunkIn(grph, ID("B   "), 20);
    EXPECT_EQ(iff.GetChunkSize(grph), 4u + 12 + 28);
    EXPECT_EQ(iff.GetChunkSize(desk), deskSize);
    EXPECT_EQ(iff.GetChunkSize(iff.GetChunk(desk, 1)), 100u - 28);
    EXPECT_EQ(file.Bytes().size(), length);
    EXPECT_TRUE(file.TreeMatchesReopened());

    // Without free space everything after moves and every container grows.
    iff.AddChunkIn(grph, ID("C   "), 200);
    EXPECT_EQ(iff.GetChunkSize(desk), deskSize + 208 - 72);
    EXPECT_EQ(iff.GetChunkSize(iff.GetChunk(desk, 1)), 0u);
    EXPECT_TRUE(file.TreeMatchesReopened());
}

TEST(TIFFStreamEditTest, RemovingAndRecyclingMakeFreeSpace)
{
    const std::string a = Chunk("A   ", "aaaa");
    const std::string x = Chunk("X   ", "xxxxxx");
    const std::string junk = Chunk("JUNK", Filler('J', 20));
    const std::string b = Chunk("B   ", "bb");
    const std::string form = Chunk("RIFF", "TEST" + a + x + junk + b);
    {
        TOpenIFF file(form);
        TIFFStream &iff = *file.IFF;
        PChunkItem chunkX = iff.GetChunk(iff.GetChunk(iff.Root(), 0), 1);
        // RemoveChunk sets the variable it is given to null. This copy keeps the old pointer, to
        // show that a stale item is recognised and raises.
        PChunkItem stale = chunkX;
        // X and the free space behind it become one: 14 + 28 bytes less one header of 8 give 34.
        // X's old data stays inside.
        iff.RemoveChunk(chunkX);
        EXPECT_EQ(chunkX, nullptr);
        EXPECT_EQ(file.Bytes(), form.substr(0, 24) + "JUNK" + LE(34) + x.substr(8) + junk + b);
        EXPECT_TRUE(file.TreeMatchesReopened());
        EXPECT_THROW(iff.GetChunkSize(stale), EIFFError);
        EXPECT_THROW(iff.RemoveChunk(stale), EIFFError);
    }
    {
        // Between two free spaces: one free space covering all three, no byte moved.
        const std::string j1 = Chunk("JUNK", "1234");
        const std::string odd = Chunk("X   ", "xxxxx");
        const std::string j2 = Chunk("JUNK", "123456");
        const std::string form2 = Chunk("RIFF", "TEST" + j1 + odd + j2 + b);
        TOpenIFF file(form2);
        TIFFStream &iff = *file.IFF;
        PChunkItem chunkX = iff.GetChunk(iff.GetChunk(iff.Root(), 0), 1);
        // 12 + 14 + 14 bytes, counting the pad byte of X, less one header give 32. Only the size
        // in the first header changes.
        iff.RecycleChunk(chunkX);
        EXPECT_EQ(chunkX, nullptr);
        EXPECT_EQ(file.Bytes(), form2.substr(0, 12) + "JUNK" + LE(32) + form2.substr(20));
        EXPECT_EQ(DumpTree(iff), "1 0 RIFF.TEST\n2 12 JUNK\n2 52 B   \n");
        EXPECT_TRUE(file.TreeMatchesReopened());
    }
}

TEST(TIFFStreamEditTest, ReplacingRemovesAndListTypesFollowTheirForms)
{
    TOpenIFF file(Chunk("RIFF", "TEST" + Chunk("NAME", "ab") + Chunk("LIST", "XXXX")));
    TIFFStream &iff = *file.IFF;
    PChunkItem form = iff.GetChunk(iff.Root(), 0);
    // No data with replace set means removal: NAME goes and no new chunk is made.
    EXPECT_EQ(iff.WriteChunkIn(form, ID("NAME"), nullptr, 0, /*replace=*/true), nullptr);
    EXPECT_EQ(iff.FindChunkIn(form, ID("NAME"), 1), nullptr);

    PChunkItem list = iff.GetChunk(form, 0);
    const TFourChars t1 = ID("T1  ");
    // A list carries the type shared by its forms: T1 alone gives T1, and T2 beside it gives
    // blanks. A further T1 changes nothing, since the T2 still differs.
    iff.AddStdChunkIn(list, kIFFRiffID, t1);
    EXPECT_EQ(list->sTypeID, t1);
    iff.AddStdChunkIn(list, kIFFRiffID, ID("T2  "));
    EXPECT_EQ(list->sTypeID, kIFFBlankTypeID);
    iff.AddStdChunkIn(list, kIFFRiffID, t1);
    EXPECT_EQ(list->sTypeID, kIFFBlankTypeID);
    char type[4];
    // Read from the stream, because the item could be right while the stored bytes were not.
    iff.ReadChunkData(list, type, 4, 0);
    EXPECT_EQ(std::string(type, 4), "    ");
    EXPECT_TRUE(file.TreeMatchesReopened());

    // As "DATA" the chunk is no container, so its children leave the tree.
    iff.ReplaceChunk(list, ID("DATA"), 5);
    EXPECT_EQ(list->pDeeper, nullptr);
    EXPECT_TRUE(file.TreeMatchesReopened());
    iff.ChangeChunkID(list, kIFFListID); // its bytes are read as a container again
    EXPECT_EQ(list->sTypeID, kIFFBlankTypeID);
    EXPECT_TRUE(file.TreeMatchesReopened());
}

TEST(TIFFStreamEditTest, AFormAddedBelowAnotherUpdatesTheListTypeOfTheirParent)
{
    TOpenIFF file(Chunk("RIFF", "TEST" + Chunk("LIST", "T1  " + Chunk("RIFF", "T1  "))));
    TIFFStream &iff = *file.IFF;
    PChunkItem list = iff.GetChunk(iff.GetChunk(iff.Root(), 0), 0);
    char type[4];
    iff.AddStdChunkBelow(iff.GetChunk(list, 0), kIFFRiffID, ID("T1  "));
    EXPECT_EQ(list->sTypeID, ID("T1  "));
    // Goes right after the first form, ahead of the T1 added before it, and so becomes child 1.
    PChunkItem second = iff.AddStdChunkBelow(iff.GetChunk(list, 0), kIFFRiffID, ID("T2  "));
    EXPECT_EQ(second, iff.GetChunk(list, 1));
    EXPECT_EQ(second->sTypeID, ID("T2  "));
    EXPECT_EQ(list->sTypeID, kIFFBlankTypeID);
    iff.ReadChunkData(list, type, 4, 0);
    EXPECT_EQ(std::string(type, 4), "    ");
    EXPECT_TRUE(file.TreeMatchesReopened());
}

TEST(TIFFStreamEditTest, StreamsMadeAfterTheProgramWideHandlersAreSetStartWithThem)
{
    // Has to outlive the handlers that point to it: reset is declared later, so it is destroyed
    // first and clears them, also when the test ends early.
    TNewRootCounter counter;
    TIFFStream::SetDefaultRootHandlers(TNotifyEvent(&counter, &TNewRootCounter::NewRoot),
                                       TNotifyEvent(&counter, &TNewRootCounter::RootOpened));
    struct TReset
    {
        ~TReset() { TIFFStream::SetDefaultRootHandlers({}, {}); }
    } reset;
    {
        TOpenIFF fresh;
        // Adding the first form to an empty stream raises the new-root event. For the two streams
        // of this block exactly one opened root is counted.
        fresh.IFF->AddStdChunkIn(fresh.IFF->Root(), kIFFRiffID, ID("DESK"));
        TOpenIFF existing(Chunk("RIFF", "TEST"));
    }
    EXPECT_EQ(counter.Count, 1);
    EXPECT_EQ(counter.Opened, 1);

    TIFFStream::SetDefaultRootHandlers({}, {});
    // Clearing the defaults reaches streams made afterwards, so this new form is not counted.
    TOpenIFF later;
    later.IFF->AddStdChunkIn(later.IFF->Root(), kIFFRiffID, ID("DESK"));
    EXPECT_EQ(counter.Count, 1);
}

TEST(TIFFStreamEditTest, AddingAtTheTopShiftsTheWholeStream)
{
    const std::string form = Chunk("RIFF", "TEST" + Chunk("NAME", "ab"));
    TOpenIFF file(form);
    TIFFStream &iff = *file.IFF;
    TNewRootCounter counter;
    iff.SetOnNewRoot(TNotifyEvent(&counter, &TNewRootCounter::NewRoot));
    // The new chunk becomes the first at the top, so the event fires here. The old stream moves by
    // 8 + 4 bytes, and the blank type ID is written as four spaces.
    iff.AddFirstChunkIn(iff.Root(), kIFFListID, 4);
    EXPECT_EQ(counter.Count, 1);
    EXPECT_EQ(file.Bytes(), "LIST\x04\0\0\0    "s + form);
    EXPECT_EQ(DumpTree(iff), "1 0 LIST.    \n1 12 RIFF.TEST\n2 24 NAME\n");
    EXPECT_TRUE(file.TreeMatchesReopened());
}

TEST(TIFFStreamEditTest, MisuseRaisesWithItsMessage)
{
    TOpenIFF file(Chunk("RIFF", "TEST" + Chunk("NAME", "ab")));
    TIFFStream &iff = *file.IFF;
    PChunkItem root = iff.Root();
    // With 2 data bytes and no children allowed, this chunk serves both the refused child and the
    // refused type ID, which needs 4 bytes.
    PChunkItem name = iff.GetChunk(iff.GetChunk(root, 0), 0);
    struct TCase
    {
        const char *Message;
        std::function<void()> Call;
    } cases[] = {
        {"IFF chunks may not be added to nil chunks.",
         [&] { iff.AddChunkIn(nullptr, ID("A   "), 1); }},
        {"IFF chunks can only be added to standard chunks.",
         [&] { iff.AddChunkIn(name, ID("A   "), 1); }},
        {"IFF chunks cannot be added below nil chunks.",
         [&] { iff.AddChunkBelow(nullptr, ID("A   "), 1); }},
        {"IFF chunks cannot be added below the virtual root chunk.",
         [&] { iff.AddChunkBelow(root, ID("A   "), 1); }},
        {"Size of the virtual root node cannot be set.", [&] { iff.SetChunkSize(root, 1); }},
        {"Virtual root chunk cannot be removed.", [&] { iff.RemoveChunk(root); }},
        {"Virtual root chunk cannot be recycled.", [&] { iff.RecycleChunk(root); }},
        {"IFF chunk is too small to contain a type ID that can be changed.",
         [&] { iff.ChangeChunkTypeID(name, ID("NEW ")); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Message);
        try {
            c.Call();
            ADD_FAILURE() << "no error";
        } catch (const EIFFError &e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
    EXPECT_EQ(file.Bytes(), Chunk("RIFF", "TEST" + Chunk("NAME", "ab")));
    EXPECT_TRUE(file.TreeMatchesReopened());
}

TEST(TIFFStreamEditTest, ClosingTrimsTrailingFreeSpaceAndClearJunkKeepsLargeMoves)
{
    const std::string form = Chunk("RIFF", "TEST" + Chunk("NAME", "ab"));
    {
        TOpenIFF file(form + Chunk("JUNK", Filler('J', 30)), /*finalizing=*/true);
        file.IFF->Close();
        EXPECT_EQ(file.Bytes(), form);
    }
    {
        TOpenIFF file(form + Chunk("JUNK", Filler('J', 30))); // not finalizable
        // Without finalizing the free space stays: 8 + 30 = 38 bytes.
        file.IFF->Close();
        EXPECT_EQ(file.Bytes().size(), form.size() + 38);
    }
    {
        // The last chunk in file order may lie inside the last form.
        TOpenIFF file(Chunk("RIFF", "TEST" + Chunk("NAME", "ab") + Chunk("JUNK", "1234")),
                      /*finalizing=*/true);
        // Trimming also takes the 12 bytes of free space off the form's own size.
        file.IFF->Close();
        EXPECT_EQ(file.Bytes(), form);
    }
    const std::string small = std::string(1 << 20, 'j');
    for (const auto &[tail, kept] : {std::pair{20 << 20, true}, std::pair{5 << 20, false}}) {
        SCOPED_TRACE(tail);
        TOpenIFF file(form + Chunk("JUNK", small)
                      + Chunk("RIFF", "DATA" + std::string(static_cast<std::size_t>(tail), 'd')));
        // Removing the 1 MiB of free space means moving what lies behind it. With false, a tail of
        // 20 MiB is left where it is, and one of 5 MiB is moved up.
        file.IFF->ClearJunk(false);
        EXPECT_EQ(file.IFF->FindChunkIn(file.IFF->Root(), kIFFJunkID, 1) != nullptr, kept);
        EXPECT_TRUE(file.TreeMatchesReopened());
    }
}

TEST(TIFFStreamEditTest, RemovingAChunkLargerThanTheRestCutsTheStream)
{
    const std::string b = Chunk("B   ", "bbbb");
    TOpenIFF file(Chunk("RIFF", "TEST" + Chunk("A   ", Filler('a', 100)) + b));
    TIFFStream &iff = *file.IFF;
    PChunkItem chunkA = iff.GetChunk(iff.GetChunk(iff.Root(), 0), 0);
    // A takes 108 bytes and B behind it only 12, so B moves up and the stream is cut, instead of A
    // turning into free space.
    iff.RemoveChunk(chunkA);
    EXPECT_EQ(file.Bytes(), Chunk("RIFF", "TEST" + b));
    EXPECT_TRUE(file.TreeMatchesReopened());
}

TEST(TIFFStreamEditTest, TheFirstTopLevelChunkStaysAContainer)
{
    const std::string one = Chunk("RIFF", "ONE " + Chunk("NAME", "ab"));
    const std::string junk = Chunk("JUNK", "1234");
    {
        // Free space cannot start a stream: it goes with the first chunk.
        TOpenIFF file(one + junk + Chunk("RIFF", "TWO "));
        PChunkItem first = file.IFF->GetChunk(file.IFF->Root(), 0);
        file.IFF->RemoveChunk(first);
        EXPECT_EQ(file.Bytes(), Chunk("RIFF", "TWO "));
        EXPECT_EQ(DumpTree(*file.IFF), "1 0 RIFF.TWO \n");
    }
    {
        TOpenIFF file(one + junk);
        PChunkItem first = file.IFF->GetChunk(file.IFF->Root(), 0);
        // Only free space would be left, and it may not start a stream, so the stream ends up
        // empty.
        file.IFF->RemoveChunk(first);
        EXPECT_EQ(file.Bytes(), "");
        EXPECT_EQ(DumpTree(*file.IFF), "");
    }
    TOpenIFF file(one + junk);
    TIFFStream &iff = *file.IFF;
    PChunkItem root = iff.Root();
    PChunkItem first = iff.GetChunk(root, 0);
    PChunkItem freeSpace = iff.GetChunk(root, 1);
    struct TCase
    {
        const char *Message;
        std::function<void()> Call;
    } cases[] = {
        {"The first top-level IFF chunk cannot be recycled.",
         [&] {
             // RecycleChunk takes a reference and can set it to null; a copy keeps first usable
             // for the cases after it.
             PChunkItem item = first;
             iff.RecycleChunk(item);
         }},
        {"The first top-level IFF chunk must be a container.",
         [&] { iff.ChangeChunkID(first, kIFFJunkID); }},
        {"The first top-level IFF chunk must be a container.",
         [&] { iff.AddFirstChunkIn(root, kIFFJunkID, 4); }},
        {"Top-level IFF chunks must be containers or free space.",
         [&] { iff.AddChunkBelow(first, ID("DATA"), 2); }},
        {"Top-level IFF chunks must be containers or free space.",
         [&] { iff.ReplaceChunk(freeSpace, ID("DATA"), 2); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Message);
        try {
            c.Call();
            ADD_FAILURE() << "no error";
        } catch (const EIFFError &e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
    EXPECT_EQ(file.Bytes(), one + junk);
    EXPECT_TRUE(file.TreeMatchesReopened());
}

TEST(TIFFStreamEditTest, UnreadBytesAreNeverBroughtIntoTheTree)
{
    {
        // Without a container the trailing bytes would start the stream.
        const std::string bytes = Chunk("RIFF", "ONE ") + "XYZW\x01\x02\x03\x04" + "abcd";
        TOpenIFF file(bytes);
        PChunkItem first = file.IFF->GetChunk(file.IFF->Root(), 0);
        // The removal is refused as a whole: the form stays along with the bytes behind it.
        EXPECT_THROW(file.IFF->RemoveChunk(first), EIFFError);
        EXPECT_EQ(file.Bytes(), bytes);
    }
    {
        // Too few bytes to be read as a chunk; behind a new chunk they would be.
        TOpenIFF file("JUNK\0\0\0\0ab"s);
        EXPECT_THROW(file.IFF->AddFirstChunkIn(file.IFF->Root(), kIFFRiffID, 4), EIFFError);
        EXPECT_EQ(file.Bytes(), "JUNK\0\0\0\0ab"s);
    }
    {
        // A first container without a type ID: the stream must keep the 12 bytes a reader
        // needs; removing free space is refused, tidying and closing keep it.
        const std::string bytes = "RIFF\x02\0\0\0\0\0"s + Chunk("JUNK", "abcd");
        TOpenIFF file(bytes, /*finalizing=*/true);
        PChunkItem freeSpace = file.IFF->GetChunk(file.IFF->Root(), 1);
        // The container takes 8 + 2 bytes, so without the free space only 10 of the 12 would
        // remain.
        EXPECT_THROW(file.IFF->RemoveChunk(freeSpace), EIFFError);
        file.IFF->ClearJunk(false);
        file.IFF->Close();
        EXPECT_EQ(file.Bytes(), bytes);
        EXPECT_TRUE(file.TreeMatchesReopened());
    }
}

TEST(TIFFStreamEditTest, AContainerLackingItsLastChildsPadByteCountsItInWhenSizesChange)
{
    // The form's size stops at the odd child's end; the child's pad byte is the form's own.
    const std::string bytes = "RIFF\x0F\0\0\0TEST"s + "NAME\x03\0\0\0abc\0"s;
    {
        TOpenIFF file(bytes);
        TIFFStream &iff = *file.IFF;
        // The form's size of 15 leaves out the pad byte of NAME. Adding NUM counts it in along
        // with the new chunk: 4 + 12 + 10 = 26.
        iff.WriteChunkIn(iff.GetChunk(iff.Root(), 0), ID("NUM "), "xy", 2, /*replace=*/false);
        EXPECT_EQ(file.Bytes(), Chunk("RIFF", "TEST" + Chunk("NAME", "abc") + Chunk("NUM ", "xy")));
        EXPECT_TRUE(file.TreeMatchesReopened());
    }
    {
        TOpenIFF file(bytes);
        TIFFStream &iff = *file.IFF;
        // The padded length stays 4, so no byte moves; only the form's size goes from 15 to 16,
        // beside the child's own size.
        iff.SetChunkSize(iff.GetChunk(iff.GetChunk(iff.Root(), 0), 0), 4); // into the pad byte
        EXPECT_EQ(file.Bytes(), "RIFF\x10\0\0\0TEST"s + "NAME\x04\0\0\0abc\0"s);
        EXPECT_TRUE(file.TreeMatchesReopened());
    }
}

TEST(TIFFStreamEditTest, AStreamEndingInsideItsLastChunkIsCompletedBeforeItMoves)
{
    // The first chunk lacks its last byte, the last byte of an inner form's type ID.
    const std::string bytes = "RIFF\x10\0\0\0TEST"s + "RIFF\x04\0\0\0INN"s;
    const std::string completed = bytes + '\0';
    {
        TOpenIFF file(bytes);
        TIFFStream &iff = *file.IFF;
        // The inner form has three of its four type bytes, so it is listed without a type.
        EXPECT_EQ(DumpTree(iff), "1 0 RIFF.TEST\n2 12 RIFF\n");
        // The missing byte is filled with zero before the new form is written. Otherwise NEXT
        // would begin at 23, inside the 8 + 16 = 24 bytes the first form declares.
        iff.AddStdChunkIn(iff.Root(), kIFFRiffID, ID("NEXT"));
        EXPECT_EQ(file.Bytes(), completed + "RIFF\x04\0\0\0NEXT"s);
        // The s suffix is needed for the zero byte that is now part of the inner form's type.
        EXPECT_EQ(DumpTree(iff), "1 0 RIFF.TEST\n2 12 RIFF.INN\0\n1 24 RIFF.NEXT\n"s);
        EXPECT_TRUE(file.TreeMatchesReopened());
    }
    {
        TOpenIFF file(bytes);
        file.IFF->AddFirstChunkIn(file.IFF->Root(), kIFFListID, 4);
        EXPECT_EQ(file.Bytes(), "LIST\x04\0\0\0    "s + completed);
        EXPECT_TRUE(file.TreeMatchesReopened());
    }
}

} // namespace
} // namespace kelvara
