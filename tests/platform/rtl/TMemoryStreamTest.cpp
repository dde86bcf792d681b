/*
 * Checks the memory stream's reading, writing, seeking, resizing and copying, with a patterned
 * byte block as content. Content looks at the memory directly and leaves the position alone, so
 * tests can check both independently. Many steps build on the position that the step before left
 * behind. A subclass with a size limit stands for a full target, and the last test lets a stream
 * write from, save to and load from itself.
 */
#include "platform/rtl/TMemoryStream.h"

#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

// Mixing in i >> 8 keeps the pattern from repeating after 256 bytes: with seed 7, byte 0 is 7 and
// byte 256 is 6. A block copied to the wrong multiple of 256 is therefore noticed.
std::vector<std::uint8_t> Pattern(std::size_t size, unsigned seed = 7)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>((i * 31 + seed) ^ (i >> 8));
    }
    return bytes;
}

std::vector<std::uint8_t> Content(TMemoryStream &stream)
{
    return {stream.Memory(), stream.Memory() + stream.Size()};
}

// Takes at most `limit` bytes in all, like a full disk.
class TLimitedStream : public TMemoryStream
{
public:
    explicit TLimitedStream(std::int64_t limit)
        : FLimit(limit)
    {}
    // Room is counted from the size, not the position, which fits writes at the end. With a limit
    // of 8, a write of 10 into the empty stream takes 8 and returns 8, as a short write does.
    std::int64_t Write(const void *buffer, std::int64_t count) override
    {
        const std::int64_t room = FLimit - Size();
        return TMemoryStream::Write(buffer, count < room ? count : room);
    }

private:
    std::int64_t FLimit;
};

TEST(TMemoryStreamTest, GrowsAcrossManyWritesAndReadsBack)
{
    const std::vector<std::uint8_t> data = Pattern(300000);
    TMemoryStream stream;
    std::size_t done = 0;
    // The steps are 1, 4, 13, 40 and so on, so growth is met with small and large writes; the last
    // one is cut to what is left.
    for (std::size_t step = 1; done < data.size(); step = step * 3 + 1) {
        const std::size_t n = std::min(step, data.size() - done);
        ASSERT_EQ(stream.Write(data.data() + done, static_cast<std::int64_t>(n)),
                  static_cast<std::int64_t>(n));
        done += n;
    }
    EXPECT_EQ(stream.Size(), 300000);
    EXPECT_EQ(stream.Position(), 300000);
    EXPECT_EQ(Content(stream), data);

    std::vector<std::uint8_t> back(1000);
    EXPECT_EQ(stream.Seek(-1000, soEnd), 299000);
    // The buffer holds 1000 bytes while 5000 are asked for, so the read must stop at the end of
    // the stream.
    EXPECT_EQ(stream.Read(back.data(), 5000), 1000);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), data.end() - 1000));
    EXPECT_EQ(stream.Read(back.data(), 1), 0);
}

TEST(TMemoryStreamTest, SeekMovesFromEachOriginAndRefusesTheStart)
{
    TMemoryStream stream;
    stream.SetSize(100);
    EXPECT_EQ(stream.Seek(10, soBeginning), 10);
    EXPECT_EQ(stream.Seek(5, soCurrent), 15);
    EXPECT_EQ(stream.Seek(-20, soEnd), 80);
    // 80 - 81 would lie before the start. The refused seek returns -1 and leaves the position at
    // 80.
    EXPECT_EQ(stream.Seek(-81, soCurrent), -1);
    EXPECT_EQ(stream.Position(), 80);
    // The size plus INT64_MAX overflows, so it must be refused before the sum is used.
    EXPECT_EQ(stream.Seek(INT64_MAX, soEnd), -1);
    EXPECT_EQ(stream.Position(), 80);

    // Writing beyond the end extends the stream; the gap reads as zeros.
    stream.SetPosition(200);
    const std::uint8_t byte = 0xAB;
    stream.WriteBuffer(&byte, 1);
    EXPECT_EQ(stream.Size(), 201);
    std::vector<std::uint8_t> expected(201, 0);
    expected[200] = 0xAB;
    EXPECT_EQ(Content(stream), expected);
}

TEST(TMemoryStreamTest, SetSizeCutsOrExtendsWithZeros)
{
    TMemoryStream stream;
    const std::vector<std::uint8_t> data = Pattern(50);
    stream.WriteBuffer(data.data(), 50);

    stream.SetSize(20);
    EXPECT_EQ(stream.Size(), 20);
    // The position was 50 after the write and cannot stay beyond the new end.
    EXPECT_EQ(stream.Position(), 20);

    stream.SetPosition(5);
    stream.SetSize(40);
    EXPECT_EQ(stream.Position(), 5);
    std::vector<std::uint8_t> expected(data.begin(), data.begin() + 20);
    // Bytes 20 to 39 held pattern data before the cut. They must read as zeros now, not as what
    // was left in the memory.
    expected.resize(40, 0);
    EXPECT_EQ(Content(stream), expected);

    EXPECT_THROW(stream.SetSize(-1), EWriteError);
    stream.Clear();
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(stream.Position(), 0);
}

TEST(TMemoryStreamTest, ShortTransfersRaise)
{
    TMemoryStream stream;
    const std::vector<std::uint8_t> data = Pattern(10);
    stream.WriteBuffer(data.data(), 10);
    stream.SetPosition(4);
    std::uint8_t buffer[10];
    // Six bytes remain from position 4, one fewer than asked. The position is set again below
    // before the read that fits exactly.
    EXPECT_THROW(stream.ReadBuffer(buffer, 7), EReadError);
    stream.SetPosition(4);
    stream.ReadBuffer(buffer, 6);
    EXPECT_EQ(buffer[5], data[9]);

    // Room for 8 of the 10 bytes: the short write raises, and so does the copy of the whole
    // 10-byte source that follows.
    TLimitedStream full(8);
    EXPECT_THROW(full.WriteBuffer(data.data(), 10), EWriteError);
    EXPECT_THROW(full.CopyFrom(stream, 0), EWriteError);
}

TEST(TMemoryStreamTest, CopyFromTakesACountOrTheWholeSource)
{
    const std::vector<std::uint8_t> data = Pattern(200001);
    TMemoryStream source;
    source.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));

    TMemoryStream whole;
    source.SetPosition(777);
    // A count of 0 copies the source from its start, so its position of 777 does not matter.
    EXPECT_EQ(whole.CopyFrom(source, 0), 200001);
    EXPECT_EQ(Content(whole), data);

    TMemoryStream part;
    source.SetPosition(100);
    // A count starts at the source's position: 100 + 150000 = 150100. That leaves 49901 bytes, too
    // few for the 60000 asked for below.
    EXPECT_EQ(part.CopyFrom(source, 150000), 150000);
    EXPECT_EQ(source.Position(), 150100);
    EXPECT_EQ(Content(part), std::vector<std::uint8_t>(data.begin() + 100, data.begin() + 150100));

    EXPECT_THROW(part.CopyFrom(source, 60000), EReadError);
}

TEST(TMemoryStreamTest, LoadAndSaveStreams)
{
    const std::vector<std::uint8_t> data = Pattern(1000);
    TMemoryStream source;
    source.WriteBuffer(data.data(), 1000);

    TMemoryStream loaded;
    loaded.WriteBuffer(data.data(), 5);
    // Loading replaces the five bytes already there and takes the source from its start, although
    // it stands at its end.
    loaded.LoadFromStream(source);
    EXPECT_EQ(loaded.Position(), 0);
    EXPECT_EQ(Content(loaded), data);

    TMemoryStream target;
    // The position lies beyond the end of the empty target, so saving 1000 bytes there gives a
    // size of 1003. The saving stream gives its whole content, not just the part from 10 on, and
    // keeps its position.
    target.SetPosition(3);
    loaded.SetPosition(10);
    loaded.SaveToStream(target);
    EXPECT_EQ(loaded.Position(), 10);
    EXPECT_EQ(target.Size(), 1003);
    EXPECT_EQ(std::vector<std::uint8_t>(target.Memory() + 3, target.Memory() + 1003), data);
}

TEST(TMemoryStreamTest, WritesFromItsOwnMemory)
{
    const std::vector<std::uint8_t> data = Pattern(1000);
    TMemoryStream stream;
    stream.WriteBuffer(data.data(), 1000);
    // The bytes to write lie in the memory that has to grow for them. If growing moves the memory,
    // a pointer taken before would no longer be valid.
    stream.SaveToStream(stream);
    EXPECT_EQ(stream.Size(), 2000);
    EXPECT_EQ(std::vector<std::uint8_t>(stream.Memory() + 1000, stream.Memory() + 2000), data);

    // Overlapping ranges inside the memory.
    stream.SetPosition(1);
    // Bytes 0 to 9 go to 1 to 10. A simple forward copy would spread byte 0 over the whole range,
    // so the move must allow for overlap.
    stream.WriteBuffer(stream.Memory(), 10);
    EXPECT_EQ(std::vector<std::uint8_t>(stream.Memory() + 1, stream.Memory() + 11),
              std::vector<std::uint8_t>(data.begin(), data.begin() + 10));

    // Loading from itself must keep the content; clearing first would lose the source.
    stream.LoadFromStream(stream);
    EXPECT_EQ(stream.Size(), 2000);
    EXPECT_EQ(stream.Position(), 0);
}

} // namespace
} // namespace kelvara
