#include "files/TDiskWriterThread.h"

#include "DiskWriterFilesDouble.h"
#include "files/TWriteBehindStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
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

} // namespace
} // namespace kelvara
