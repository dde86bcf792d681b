/*
 * Checks moving a block of bytes within a memory stream and comparing raw bytes and integer
 * arrays. The move tests fill a stream with a known pattern, shift part of it and compare the
 * stream's memory with the saved pattern. They also fix the side effects callers see: the stream
 * grows when the target passes its end, does not shrink, and is left positioned after the last
 * piece written.
 */
#include "common/StreamRoutines.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

std::vector<std::uint8_t> Counting(std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Steps of 7 run through all 256 byte values before repeating, so data displaced by a few
        // bytes cannot pass for the original.
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    return bytes;
}

std::vector<std::uint8_t> Content(TMemoryStream &stream)
{
    return {stream.Memory(), stream.Memory() + stream.Size()};
}

TEST(MoveStreamBlockTest, ForwardGrowsTheStreamAndKeepsTheOldStart)
{
    TMemoryStream stream;
    const auto old = Counting(100);
    stream.WriteBuffer(old.data(), 100);
    MoveStreamBlock(stream, 0, 100, 10);
    ASSERT_EQ(stream.Size(), 110);
    auto bytes = Content(stream);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 10),
              std::vector<std::uint8_t>(old.begin(), old.begin() + 10));
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 10, bytes.end()), old);
    EXPECT_EQ(stream.Position(), 110); // end of the last (here the only) piece written

    MoveStreamBlock(stream, 10, 100, -10);
    EXPECT_EQ(stream.Size(), 110);
    bytes = Content(stream);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 100), old);
    EXPECT_EQ(stream.Position(), 100);
}

TEST(MoveStreamBlockTest, OverlappingMovesLargerThanTheBufferKeepEveryByte)
{
    constexpr std::int64_t kSize = 100000; // several 32 KiB pieces
    for (std::int64_t offset : {-3, 3, -40000, 40000}) {
        SCOPED_TRACE(offset);
        TMemoryStream stream;
        const auto old = Counting(kSize + 40000);
        stream.WriteBuffer(old.data(), static_cast<std::int64_t>(old.size()));
        // The 60000-byte block overlaps its target for each offset, so the copy order matters.
        // With offset 3, writing the first piece first would destroy the first three bytes of the
        // second before they are read.
        MoveStreamBlock(stream, 40000, kSize - 40000, offset);
        const auto bytes = Content(stream);
        EXPECT_TRUE(
            std::equal(old.begin() + 40000, old.begin() + kSize, bytes.begin() + 40000 + offset));
    }
}

TEST(MoveStreamBlockTest, NothingForZeroOffsetOrEmptyBlockAndRefusesTargetsBeforeTheStart)
{
    TMemoryStream stream;
    stream.WriteBuffer("abcd", 4);
    MoveStreamBlock(stream, 0, 4, 0);
    MoveStreamBlock(stream, 0, 0, 10);
    // A negative count is treated like an empty block, so the stream does not grow despite the
    // offset of 10.
    MoveStreamBlock(stream, 0, -5, 10);
    EXPECT_EQ(stream.Size(), 4);
    EXPECT_THROW(MoveStreamBlock(stream, 1, 2, -2), EWriteError);
}

TEST(SameBytesTest, ComparesTheGivenCountOnly)
{
    EXPECT_TRUE(SameBytes("abc", "xyz", 0));
    EXPECT_TRUE(SameBytes("abc", "abd", 2));
    EXPECT_FALSE(SameBytes("abc", "abd", 3));
    EXPECT_TRUE(SameIntegerArrays({}, {}));
    const std::int32_t a[] = {1, 2, 3};
    const std::int32_t b[] = {1, 2};
    // The common part 1, 2 matches, so the differing lengths alone decide.
    EXPECT_FALSE(SameIntegerArrays(a, b));
    EXPECT_TRUE(SameIntegerArrays(a, a));
}

} // namespace
} // namespace kelvara
