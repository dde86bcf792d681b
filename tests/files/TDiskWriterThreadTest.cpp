#include "files/TDiskWriterThread.h"

#include "DiskWriterFilesDouble.h"
#include "files/IDiskWriterFiles.h"
#include "files/TWriteBehindSave.h"
#include "files/TWriteBehindStream.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileReplace.h"
#include "platform/rtl/SystemErrors.h"
#include "platform/rtl/TFileStream.h"
#include "platform/rtl/TMemoryStream.h"
#include "support/LateWriteErrors.h"
#include "support/TemporaryFolder.h"
#include "support/UncreatableFiles.h"
#include "support/ZeroWrites.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace kelvara {
namespace {

using disk_test::TMemoryDisk;
using disk_test::TMemoryDiskFiles;

std::vector<std::uint8_t> Block(std::size_t size, std::uint8_t tag)
{
    return std::vector<std::uint8_t>(size, tag);
}

TEST(TWriteBehindStream, WritesSeeksAndSizeReachTheFileInOrder)
{
    TMemoryDisk disk;
    TDiskWriterThread writer(std::make_unique<TMemoryDiskFiles>(disk));
    {
        TWriteBehindStream stream(writer, "a.bin");
        const std::uint32_t header = 0;
        stream.WriteBuffer(&header, 4);
        stream.WriteBuffer("abcdef", 6);
        // A field before the samples is filled in afterwards, as formats do with sizes.
        stream.SetPosition(0);
        const std::uint32_t size = 6;
        stream.WriteBuffer(&size, 4);
        stream.Seek(0, soEnd);
        EXPECT_EQ(stream.Position(), 10);
        EXPECT_EQ(stream.Size(), 10);
        char back[4] = {};
        EXPECT_EQ(stream.Read(back, 4), 0);
        stream.Commit();
        // Writing beyond the end leaves a gap of zeros.
        stream.SetPosition(12);
        stream.WriteBuffer("z", 1);
    }
    writer.Drain();
    const std::vector<std::uint8_t> expected{6, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 0, 0, 'z'};
    EXPECT_EQ(disk.Content("a.bin"), expected);
    EXPECT_EQ(writer.QueuedBytes(), 0);
}

// Pieces of uneven length that cross the runs the bytes travel in, a size field before them
// rewritten and committed after each, a piece longer than a run, then a second stream
// taking over the spare runs: every byte lands where it was written.
TEST(TWriteBehindStream, PiecesAcrossRunsWithRewrittenFieldsReachTheFileExactly)
{
    TMemoryDisk disk;
    TDiskWriterThread writer(std::make_unique<TMemoryDiskFiles>(disk));
    std::vector<std::uint8_t> expected(8, 0);
    const std::size_t pieces[] = {700001, 1, TDiskWriterThread::RunBytes + 3, 1348573, 65536, 999999};
    {
        TWriteBehindStream stream(writer, "long.bin");
        stream.WriteBuffer(expected.data(), 8);
        std::uint8_t tag = 1;
        for (const std::size_t length : pieces) {
            std::vector<std::uint8_t> piece(length);
            for (std::size_t i = 0; i < length; ++i) {
                piece[i] = static_cast<std::uint8_t>(tag + i * 13);
            }
            stream.WriteBuffer(piece.data(), static_cast<std::int64_t>(length));
            expected.insert(expected.end(), piece.begin(), piece.end());
            const std::uint64_t size = expected.size() - 8;
            stream.SetPosition(0);
            stream.WriteBuffer(&size, 8);
            std::memcpy(expected.data(), &size, 8);
            stream.Seek(0, soEnd);
            stream.Commit();
            EXPECT_EQ(stream.CommittedSize(), static_cast<std::int64_t>(expected.size()));
            ++tag;
        }
    }
    {
        TWriteBehindStream second(writer, "second.bin");
        second.WriteBuffer(expected.data() + 8, 5000);
    }
    writer.Drain();
    EXPECT_TRUE(disk.Content("long.bin") == expected);
    EXPECT_TRUE(disk.Content("second.bin") == std::vector<std::uint8_t>(expected.begin() + 8, expected.begin() + 5008));
    EXPECT_EQ(writer.QueuedBytes(), 0);
}

// A stream takes the run given back last, which the writer has just finished with and the
// cache still holds; runs stay usable to their last byte, also those cut from one piece.
TEST(TDiskWriterThread, TheRunGivenBackLastIsTakenFirst)
{
    TMemoryDisk disk;
    TDiskWriterThread writer(std::make_unique<TMemoryDiskFiles>(disk));
    TDiskWriterThread::TRun first = writer.TakeRun();
    TDiskWriterThread::TRun second = writer.TakeRun();
    ASSERT_NE(first.get(), second.get());
    std::memset(first.get(), 1, TDiskWriterThread::RunBytes);
    std::memset(second.get(), 2, TDiskWriterThread::RunBytes);
    EXPECT_EQ(first[TDiskWriterThread::RunBytes - 1], 1);
    std::uint8_t *const a = first.get();
    std::uint8_t *const b = second.get();
    second.reset();
    first.reset();
    EXPECT_EQ(writer.TakeRun().get(), a);
    TDiskWriterThread::TRun again = writer.TakeRun();
    EXPECT_EQ(again.get(), a);
    EXPECT_EQ(writer.TakeRun().get(), b);
}

// After a writer fell far behind, the memory of its queue goes back to the system down to a
// few spare runs: a long recording keeps no more than its deepest queue ever needed.
TEST(TDiskWriterThread, RunsBeyondAFewSpareOnesGoBackToTheSystem)
{
    TMemoryDisk disk;
    TDiskWriterThread writer(std::make_unique<TMemoryDiskFiles>(disk));
    constexpr std::size_t Taken = 3 * TDiskWriterThread::MaxSpareRuns;
    std::vector<TDiskWriterThread::TRun> runs;
    std::vector<std::uint8_t *> memory;
    for (std::size_t i = 0; i < Taken; ++i) {
        runs.push_back(writer.TakeRun());
        std::memset(runs.back().get(), 1, TDiskWriterThread::RunBytes);
        memory.push_back(runs.back().get());
    }
    runs.clear();
    // mincore fails with ENOMEM for memory that is no longer mapped.
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> pages(TDiskWriterThread::RunBytes / static_cast<std::size_t>(page));
    std::size_t mapped = 0;
    for (std::uint8_t *run : memory) {
        mapped += ::mincore(run, TDiskWriterThread::RunBytes, pages.data()) == 0 ? 1 : 0;
    }
    EXPECT_LE(mapped, TDiskWriterThread::MaxSpareRuns);
    EXPECT_GE(mapped, TDiskWriterThread::MaxSpareRuns / 2);
    std::memset(writer.TakeRun().get(), 2, TDiskWriterThread::RunBytes);
}

TEST(TDiskWriterThread, BlocksBeyondTheBudgetAreRefusedWhileTheDiskStalls)
{
    TMemoryDisk disk;
    disk.Stall();
    TDiskWriterThread writer(std::make_unique<TMemoryDiskFiles>(disk), std::int64_t(1) << 20);
    constexpr std::size_t BlockSize = 100 * 1024;
    std::vector<int> written;
    int lost = 0;
    {
        TWriteBehindStream stream(writer, "run.bin");
        for (int i = 0; i < 60; ++i) {
            if (!writer.Reserve(BlockSize)) {
                ++lost;
                continue;
            }
            stream.WriteBuffer(Block(BlockSize, static_cast<std::uint8_t>(i)).data(), BlockSize);
            stream.Commit();
            writer.ReleaseReservation();
            written.push_back(i);
        }
        EXPECT_EQ(written.size(), 10u);
        EXPECT_EQ(written.size() + static_cast<std::size_t>(lost), 60u);
        EXPECT_GT(writer.QueuedBytes(), 0);
        disk.Release();
        writer.Drain();
        // With the disk going again blocks are taken again.
        EXPECT_TRUE(writer.Reserve(BlockSize));
        stream.WriteBuffer(Block(BlockSize, 99).data(), BlockSize);
        writer.ReleaseReservation();
    }
    writer.Drain();
    const auto content = disk.Content("run.bin");
    ASSERT_EQ(content.size(), 11 * BlockSize);
    for (std::size_t b = 0; b < written.size(); ++b) {
        EXPECT_EQ(content[b * BlockSize], written[b]);
        EXPECT_EQ(content[b * BlockSize + BlockSize - 1], written[b]);
    }
    EXPECT_EQ(content.back(), 99);
}

TEST(TDiskWriterThread, AFailedWriteCutsTheFileBackToItsLastCommitAndIsReportedOnce)
{
    TMemoryDisk disk;
    disk.FailAfter = 2500;
    disk.FailPath = "full.bin";
    std::atomic<int> reports = 0;
    TDiskWriterThread writer(std::make_unique<TMemoryDiskFiles>(disk), TDiskWriterThread::DefaultBudget,
                             [&] { ++reports; });
    {
        TWriteBehindStream stream(writer, "full.bin");
        for (int i = 0; i < 5; ++i) {
            stream.WriteBuffer(Block(1000, static_cast<std::uint8_t>(i)).data(), 1000);
            stream.Commit();
        }
        // Another file on the same thread goes on.
        TWriteBehindStream other(writer, "other.bin");
        other.WriteBuffer("ok", 2);
    }
    writer.Drain();
    EXPECT_EQ(disk.Content("full.bin").size(), 2000u);
    EXPECT_EQ(disk.Content("other.bin").size(), 2u);
    EXPECT_EQ(reports.load(), 1);
    const auto failures = writer.TakeFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].Path, "full.bin");
    EXPECT_EQ(failures[0].CommittedSize, 2000);
    EXPECT_TRUE(writer.TakeFailures().empty());
}

// A save's bytes through the writer thread with a budget far below the file: pieces of
// uneven length, some written into room the stream lends, a header rewritten at the end,
// then Finish: the target holds exactly what
// was written, whatever the writer was doing while the pieces came.
TEST(TWriteBehindSave, PiecesBeyondTheBudgetAndARewrittenHeaderReachTheTarget)
{
    TMemoryStream target;
    std::vector<std::uint8_t> expected(16, 0);
    {
        TWriteBehindSave save(target, 100000);
        save.WriteBuffer(expected.data(), 16);
        std::uint8_t tag = 1;
        int lent = 0;
        for (const std::size_t length : {std::size_t(70001), std::size_t(1), TDiskWriterThread::RunBytes + 5,
                                         std::size_t(65536), std::size_t(4057745), std::size_t(70000),
                                         std::size_t(12345)}) {
            std::vector<std::uint8_t> piece(length);
            for (std::size_t i = 0; i < length; ++i) {
                piece[i] = static_cast<std::uint8_t>(tag + i * 7);
            }
            // Every other piece goes into room the stream lends where it has enough.
            std::uint8_t *room = tag % 2 == 0 ? save.LendSpace(static_cast<std::int64_t>(length)) : nullptr;
            if (room != nullptr) {
                std::memcpy(room, piece.data(), length);
                save.KeepSpace(static_cast<std::int64_t>(length));
                ++lent;
            } else {
                save.WriteBuffer(piece.data(), static_cast<std::int64_t>(length));
            }
            expected.insert(expected.end(), piece.begin(), piece.end());
            ++tag;
        }
        const std::uint64_t size = expected.size();
        save.SetPosition(8);
        save.WriteBuffer(&size, 8);
        std::memcpy(expected.data() + 8, &size, 8);
        EXPECT_EQ(save.Size(), static_cast<std::int64_t>(expected.size()));
        // 1 and 65536 bytes; 70000 bytes 1000 short of a run's end are written.
        EXPECT_EQ(lent, 2);
        save.Finish();
    }
    ASSERT_EQ(target.Size(), static_cast<std::int64_t>(expected.size()));
    EXPECT_EQ(std::memcmp(target.Memory(), expected.data(), expected.size()), 0);
}

// A target that takes `Room` bytes and then raises its own error, as a full disk does.
class TFullTarget final : public TStream
{
public:
    explicit TFullTarget(std::int64_t room)
        : FRoom(room)
    {}
    std::int64_t Read(void *, std::int64_t) override { return 0; }
    std::int64_t Write(const void *buffer, std::int64_t count) override
    {
        if (Bytes.size() + static_cast<std::size_t>(count) > static_cast<std::size_t>(FRoom)) {
            throw EFCreateError("The disk is full.");
        }
        const auto *bytes = static_cast<const std::uint8_t *>(buffer);
        Bytes.insert(Bytes.end(), bytes, bytes + count);
        return count;
    }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin) override { return offset; }
    std::int64_t Size() override { return static_cast<std::int64_t>(Bytes.size()); }
    void SetSize(std::int64_t) override {}

    std::vector<std::uint8_t> Bytes;

private:
    std::int64_t FRoom;
};

// The target's own error reaches the caller (at a later write or at Finish), what the
// target took before stays, and nothing after the failed write reaches it.
TEST(TWriteBehindSave, TheTargetsErrorReachesTheCallerAndStopsTheWriting)
{
    constexpr std::size_t pieceSize = std::size_t(1) << 20;
    TFullTarget target(std::int64_t(5) << 20);
    bool raised = false;
    try {
        TWriteBehindSave save(target, std::int64_t(4) << 20);
        for (std::uint8_t i = 0; i < 12; ++i) {
            save.WriteBuffer(Block(pieceSize, i).data(), static_cast<std::int64_t>(pieceSize));
        }
        save.Finish();
    } catch (const EFCreateError &error) {
        raised = true;
        EXPECT_STREQ(error.what(), "The disk is full.");
    }
    EXPECT_TRUE(raised);
    ASSERT_LE(target.Bytes.size(), std::size_t(5) << 20);
    for (std::size_t at = 0; at < target.Bytes.size(); at += 4096) {
        ASSERT_EQ(target.Bytes[at], at / pieceSize) << at;
    }
}

// The system's files over a long recording: runs of appended blocks well past the point
// where written data is handed on to the disk (after a short lag here), a size field before
// them rewritten after each block, then the file cut back to a block's end.
TEST(SystemDiskWriterFiles, LongAppendsWithRewrittenFieldsAndACutReadBackExactly)
{
    testing::TTemporaryFolder folder;
    const std::string path = (folder / "long.bin").string();
    const std::unique_ptr<IDiskWriterFiles> files = CreateSystemDiskWriterFiles(std::int64_t(2) << 20);
    const std::int64_t handle = files->Create(path, false);
    ASSERT_GE(handle, 0);
    constexpr std::size_t blockSize = std::size_t(3) << 20;
    std::vector<std::uint8_t> expected(8, 0);
    for (std::uint8_t b = 0; b < 7; ++b) {
        std::vector<std::uint8_t> block(blockSize, static_cast<std::uint8_t>(b * 31 + 1));
        block[blockSize / 2] = b;
        ASSERT_TRUE(files->WriteAt(handle, static_cast<std::int64_t>(expected.size()), block.data(),
                                   static_cast<std::int64_t>(block.size())));
        expected.insert(expected.end(), block.begin(), block.end());
        const std::uint64_t size = expected.size() - 8;
        ASSERT_TRUE(files->WriteAt(handle, 0, &size, 8));
        std::memcpy(expected.data(), &size, 8);
    }
    const auto cut = static_cast<std::int64_t>(8 + 5 * blockSize);
    ASSERT_TRUE(files->Truncate(handle, cut));
    expected.resize(static_cast<std::size_t>(cut));
    files->Close(handle);
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<std::uint8_t> actual(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char *>(actual.data()), static_cast<std::streamsize>(actual.size()));
    ASSERT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(actual == expected);
}

// A file the system refuses on the writer thread - full at once, or when its data is
// flushed on closing - comes back with the system's reason.
TEST(SystemDiskWriterFiles, ARefusedFileIsReportedWithTheSystemsReason)
{
    testing::TTemporaryFolder folder;
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late);
        const std::string path = (folder / (late ? "late.bin" : "full.bin")).string();
        TDiskWriterThread writer(CreateSystemDiskWriterFiles());
        {
            const test::TRefusingDisk disk(late, 100);
            {
                TWriteBehindStream stream(writer, path);
                stream.WriteBuffer(Block(1000, 7).data(), 1000);
            }
            writer.Drain();
        }
        const auto failures = writer.TakeFailures();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].Path, path);
        EXPECT_EQ(failures[0].Error, late ? ENOSPC : EFBIG);
    }
}

// A file the system does not let the writer thread create comes back as not created, with
// the system's reason.
TEST(SystemDiskWriterFiles, AFileThatCannotBeCreatedIsReportedWithTheSystemsReason)
{
    testing::TTemporaryFolder folder;
    for (const testing::TUncreatableFile &place :
         testing::UncreatableFiles(folder.Path(), "run.bin")) {
        SCOPED_TRACE(place.What);
        TDiskWriterThread writer(CreateSystemDiskWriterFiles());
        {
            TWriteBehindStream stream(writer, place.Path.string());
            stream.WriteBuffer(Block(100, 7).data(), 100);
        }
        writer.Drain();
        const auto failures = writer.TakeFailures();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_TRUE(failures[0].NotCreated);
        EXPECT_EQ(SystemErrorText(failures[0].Error), place.Reason);
    }
}

// A write the system takes nothing of without an error means a full disk to every writer of
// files: the file stream, the replacement of a whole file (the settings file) and the disk
// writer's thread give the same reason.
TEST(SystemDiskWriterFiles, AWriteThatTakesNothingHasOneReasonInEveryWriter)
{
    testing::TTemporaryFolder folder;
    const std::string path = (folder / "zero.bin").string();
    const WideString full =
        u"Cannot write file \"" + Utf8ToWide(path) + u"\". No space left on device";
    WideString streamMessage;
    {
        TFileStream file(Utf8ToWide(path), fmCreate);
        const test::TZeroWrites zero;
        try {
            file.WriteBuffer("0123", 4);
        } catch (const EWriteError &e) {
            streamMessage = e.Message();
        }
    }
    EXPECT_EQ(streamMessage, full);
    WideString replaceMessage;
    {
        const test::TZeroWrites zero;
        try {
            ReplaceFileContents(Utf8ToWide(path), "0123");
        } catch (const EWriteError &e) {
            replaceMessage = e.Message();
        }
    }
    EXPECT_EQ(replaceMessage, full);
    TDiskWriterThread writer(CreateSystemDiskWriterFiles());
    {
        const test::TZeroWrites zero;
        {
            TWriteBehindStream stream(writer, path);
            stream.WriteBuffer(Block(100, 7).data(), 100);
        }
        writer.Drain();
    }
    const auto failures = writer.TakeFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_FALSE(failures[0].NotCreated);
    EXPECT_EQ(failures[0].Error, ENOSPC);
}

} // namespace
} // namespace kelvara
