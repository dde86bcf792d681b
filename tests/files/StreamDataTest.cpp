/*
 * Checks how WriteStreamData turns a list of sources into interleaved samples: the bytes, the size
 * of each write, clamping, type conversion and the refusals. The fixture's Add fills a buffer
 * source and appends it to FList, and Write sends a range of frames from that list to a stream
 * that logs its write sizes. Expected values are worked out by hand or taken from
 * ClampFloatSamples and ConvertSamples run on each source alone. The last test compares that
 * stream with one that lends its own memory, so both output paths must give equal bytes.
 */
#include "files/StreamData.h"

#include "common/SampleRoutines.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/SignalTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace kelvara {
namespace {

using signal_test::Make;
using signal_test::TBufferSource;

// A memory stream that notes the size of every write.
class TCountingStream : public TMemoryStream
{
public:
    std::int64_t Write(const void *buffer, std::int64_t count) override
    {
        Writes.push_back(count);
        return TMemoryStream::Write(buffer, count);
    }
    template <class T>
    std::vector<T> As()
    {
        std::vector<T> values(static_cast<std::size_t>(Size()) / sizeof(T));
        std::memcpy(values.data(), Memory(), values.size() * sizeof(T));
        return values;
    }
    std::vector<std::int64_t> Writes;
};

// FRefs holds the references that keep the sources alive, while FList holds the bare pointers in
// channel order. Clearing FList alone therefore starts a new set of channels, and the old sources
// live on until the fixture goes.
class StreamDataTest : public ::testing::Test
{
protected:
    // Samples are copied byte for byte, so T must be the C++ type that the type code stands for;
    // nothing is converted here.
    template <class T>
    TBufferSource *Add(std::uint32_t type, const std::vector<T> &samples, double lo = -1, double hi = 1)
    {
        TBufferSource *source = nullptr;
        FRefs.push_back(Make<TBufferSource, ISource>(source));
        source->SetDataTypeSI(type);
        // A bound that would cross the other one is refused, so either order is tried.
        source->SetMaxVal(hi);
        source->SetMinVal(lo);
        // Needed for a range wholly below the current one: the first call is refused there because
        // hi lies under the old minimum, and the maximum can follow once the minimum has moved.
        source->SetMaxVal(hi);
        source->SetDataSize(static_cast<std::int64_t>(samples.size()));
        std::memcpy(source->Buffer.data(), samples.data(), samples.size() * sizeof(T));
        FList.push_back(source);
        return source;
    }
    bool Write(std::int32_t first, std::int32_t count, std::uint32_t type, bool clamp)
    {
        return WriteStreamData(Stream, FList, first, count, type, clamp);
    }

    TCountingStream Stream;
    std::vector<TComPtr<ISource>> FRefs;
    std::vector<ISource *> FList;
};

// One frame is two 16-bit samples, 4 bytes, so 20000 frames split into 8192 + 8192 + 3616. b is
// the negative of a, which makes swapped channels visible.
TEST_F(StreamDataTest, TwoInt16SourcesInterleaveInPassesOf8192Frames)
{
    std::vector<std::int16_t> a(20000), b(20000);
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<std::int16_t>(i);
        b[i] = static_cast<std::int16_t>(-static_cast<int>(i));
    }
    Add(dtInt16, a);
    Add(dtInt16, b);
    ASSERT_TRUE(Write(0, 20000, dtInt16, false));
    EXPECT_EQ(Stream.Writes, (std::vector<std::int64_t>{8192 * 4, 8192 * 4, 3616 * 4}));
    const auto out = Stream.As<std::int16_t>();
    ASSERT_EQ(out.size(), 40000u);
    for (std::size_t i = 0; i < a.size(); i += 997) {
        EXPECT_EQ(out[2 * i], a[i]);
        EXPECT_EQ(out[2 * i + 1], b[i]);
    }
}

// Each frame takes 20 * 8 = 160 bytes. Nineteen runs of 410 frames cover 7790 of the 8192, which
// leaves 402 for the last write.
TEST_F(StreamDataTest, TwentyFloat64SourcesGoOutInRunsOf410Frames)
{
    for (int s = 0; s < 20; ++s) {
        std::vector<double> samples(8192);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = s * 100000.0 + static_cast<double>(i);
        }
        Add(dtFloat64, samples);
    }
    ASSERT_TRUE(Write(0, 8192, dtFloat64, false));
    std::vector<std::int64_t> expected(19, 410 * 8 * 20);
    expected.push_back(402 * 8 * 20);
    EXPECT_EQ(Stream.Writes, expected);
    const auto out = Stream.As<double>();
    // Frame 5000, channel 7: the offset of 100000 per source tells the channel and the rest tells
    // the frame, so 705000 confirms both.
    EXPECT_EQ(out[20 * 5000 + 7], 7 * 100000.0 + 5000);
}

// With one source of the output type there is nothing to interleave or convert, so 30000 samples
// go out as one write of 60000 bytes instead of passes of 8192 frames.
TEST_F(StreamDataTest, OneSourceWithoutConversionIsOneWrite)
{
    std::vector<std::int16_t> samples(30000, 7);
    Add(dtInt16, samples);
    ASSERT_TRUE(Write(0, 30000, dtInt16, false));
    EXPECT_EQ(Stream.Writes, (std::vector<std::int64_t>{60000}));
}

TEST_F(StreamDataTest, ConversionsToUInt16)
{
    struct Case
    {
        const char *Name;
        std::uint32_t Type;
        std::vector<double> Values; // as the source's own type
        bool Clamp;
        std::vector<std::uint16_t> Expected;
        double Lo = -1;
        double Hi = 1;
    };
    // In the last range the clamped top itself converts to 65534, one below what the
    // conversion saturates to.
    constexpr double lo = 529344982.0;
    constexpr double hi = 529344982.0020236;
    // For the range -1..1 the codes run from 0 at the bottom to 65535 at the top, with 0.0 at
    // 32768. In the narrow range 1e12 gives 65534 when it is clamped to hi first and 65535 when
    // the conversion itself saturates, so the last two cases show whether clamping took place.
    const Case cases[] = {
        {"float clamped", dtFloat64, {1.0, -2.0, 0.0}, true, {65535, 0, 32768}},
        {"int16 sign flipped", dtInt16, {-32768, 0, 32767}, false, {0, 32768, 65535}},
        {"float clamped, top short of saturation", dtFloat64, {1e12, -1e12, lo}, true, {65534, 0, 0}, lo, hi},
        {"float saturated", dtFloat64, {1e12, -1e12, lo}, false, {65535, 0, 0}, lo, hi},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Stream.Clear();
        FList.clear();
        if (c.Type == dtFloat64) {
            Add(dtFloat64, c.Values, c.Lo, c.Hi);
        } else {
            std::vector<std::int16_t> codes(c.Values.begin(), c.Values.end());
            Add(dtInt16, codes);
        }
        ASSERT_TRUE(Write(0, 3, dtUInt16, c.Clamp));
        EXPECT_EQ(Stream.As<std::uint16_t>(), c.Expected);
    }
}

TEST_F(StreamDataTest, RangeOfSeveralSourcesAndRefusals)
{
    std::vector<std::int32_t> samples(200);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int32_t>(i);
    }
    for (int s = 0; s < 3; ++s) {
        Add(dtInt32, samples);
    }
    // The range starts inside the data: 50 frames of three channels give 150 values, and index 3 *
    // 49 + 2 is the last channel of the last frame, sample 100 + 49 = 149.
    ASSERT_TRUE(Write(100, 50, dtInt32, false));
    const auto out = Stream.As<std::int32_t>();
    ASSERT_EQ(out.size(), 150u);
    EXPECT_EQ(out.front(), 100);
    EXPECT_EQ(out[3 * 49 + 2], 149);

    Stream.Clear();
    FList.clear();
    EXPECT_FALSE(Write(0, 10, dtInt16, false));
    // An unknown output type writes nothing either.
    Add(dtInt16, std::vector<std::int16_t>(4));
    EXPECT_FALSE(Write(0, 4, 0x12345, false));
    EXPECT_EQ(Stream.Size(), 0);
}

// FLOAT64 sources to 16-bit codes, one or two at a time, against the sample conversion of
// each source (clamped first where asked) interleaved by hand: the same codes for NaN,
// infinities, values beyond the range, halves between two codes, the range's edges, odd
// lengths and a start inside the data, and the same writes.
TEST_F(StreamDataTest, Float64To16BitCodesMatchTheSampleConversion)
{
    struct Case
    {
        const char *Name;
        std::uint32_t Type;
        std::size_t Sources;
        std::int32_t First;
        std::int32_t Count;
        bool Clamp;
        double Lo;
        double Hi;
        std::vector<std::int64_t> Writes; // bytes
    };
    // Write sizes follow from passes of 8192 frames: 20001 frames of two 16-bit codes are 32768 +
    // 32768 bytes and a tail of 3617 * 4 = 14468, and 8195 frames of one code are 16384 and 3 * 2
    // = 6.
    const Case cases[] = {
        {"two to INT16, passes and a tail", dtInt16, 2, 0, 20001, false, -1, 1, {32768, 32768, 14468}},
        {"two to UINT16, clamped, odd start", dtUInt16, 2, 5, 4099, true, -1, 1, {16396}},
        {"one to UINT16, one pass and a short one", dtUInt16, 1, 3, 8195, true, -1, 1, {16384, 6}},
        {"one to INT16, shorter than a vector", dtInt16, 1, 0, 7, false, 0, 10, {14}},
        {"two, one frame", dtInt16, 2, 9, 1, false, -5, -1, {4}},
        {"two, range far from zero", dtUInt16, 2, 0, 1003, false, 1e6, 1e6 + 3, {4012}},
        {"two, clamp short of saturation", dtUInt16, 2, 0, 1001, true, 529344982.0, 529344982.0020236, {4004}},
    };
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Stream.Clear();
        // Clearing the stream does not touch the log of writes, which is compared afresh for each
        // case.
        Stream.Writes.clear();
        FList.clear();
        const std::size_t total = static_cast<std::size_t>(c.First + c.Count);
        const double extent = c.Hi - c.Lo;
        std::vector<std::vector<double>> data(c.Sources, std::vector<double>(total));
        for (std::size_t s = 0; s < c.Sources; ++s) {
            for (std::size_t i = 0; i < total; ++i) {
                // Halves between codes, both edges, values just inside and beyond them.
                const double spots[] = {c.Lo + extent * ((static_cast<double>(i % 65536) + 0.5) / 65536.0),
                                        c.Lo,
                                        c.Hi,
                                        std::nextafter(c.Hi, -inf),
                                        c.Lo - extent * 0.25,
                                        c.Hi + extent * 3,
                                        c.Lo + extent * static_cast<double>((i * 7919 + s * 31) % 1000) / 999.0};
                // The source index shifts the choice, so two channels get different kinds of value
                // in one frame. The one-frame case reads frame 9: channel 0 gets spot 2, the top
                // edge -1, and channel 1 gets spot 3, the value just below it.
                data[s][i] = spots[(i + s) % 7];
            }
            // The specials anywhere in a vector of frames.
            for (std::size_t i = s; i < total; i += 37) {
                // Every 37th frame, starting at the source's index, takes the next of the four, so
                // a source shorter than 38 frames gets just the NaN.
                const double specials[] = {std::nan(""), inf, -inf, -0.0};
                data[s][i] = specials[(i / 37) % 4];
            }
            Add(dtFloat64, data[s], c.Lo, c.Hi);
        }
        ASSERT_TRUE(Write(c.First, c.Count, c.Type, c.Clamp));
        std::vector<std::uint16_t> expected(static_cast<std::size_t>(c.Count) * c.Sources);
        for (std::size_t s = 0; s < c.Sources; ++s) {
            std::vector<double> samples(data[s].begin() + c.First, data[s].end());
            // Clamping is a separate step before the conversion here, and the combined path has to
            // reproduce that order, NaN included.
            if (c.Clamp) {
                ClampFloatSamples(samples.data(), dtFloat64, static_cast<std::uint32_t>(samples.size()),
                                  c.Lo, c.Hi, 16);
            }
            std::vector<std::uint16_t> codes(samples.size());
            ASSERT_TRUE(ConvertSamples(samples.data(), codes.data(), dtFloat64, c.Type,
                                       static_cast<std::uint32_t>(samples.size()), c.Lo, c.Hi));
            for (std::size_t i = 0; i < codes.size(); ++i) {
                expected[i * c.Sources + s] = codes[i];
            }
        }
        EXPECT_EQ(Stream.As<std::uint16_t>(), expected);
        EXPECT_EQ(Stream.Writes, c.Writes);
    }
}

// A stream that lends room for writes that stay within one page of `Page` bytes, at an odd
// address when the position is odd, and counts the writes that came either way.
class TLendingStream final : public TSpaceLendingStream
{
public:
    explicit TLendingStream(std::int64_t page)
        : Page(page)
    {}
    std::int64_t Read(void *, std::int64_t) override { return 0; }
    std::int64_t Write(const void *buffer, std::int64_t count) override
    {
        Put(static_cast<const std::uint8_t *>(buffer), count);
        ++Copied;
        return count;
    }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin) override { return Position = offset; }
    std::int64_t Size() override { return static_cast<std::int64_t>(Bytes.size()); }
    void SetSize(std::int64_t) override {}
    std::uint8_t *LendSpace(std::int64_t count) override
    {
        // The first and last byte must fall in the same page; with pages of 70000, 14468 bytes at
        // position 65580 end at 80047 and get no room.
        if (Position / Page != (Position + count - 1) / Page) {
            return nullptr;
        }
        // The spare byte leaves space for the shift to an odd address, and the 0xEE fill makes
        // bytes the writer did not set stand out. The pointer holds until the next call, since
        // assign may move the storage.
        Room.assign(static_cast<std::size_t>(count) + 1, 0xEE);
        return Room.data() + (Position & 1);
    }
    // Finds the lent bytes again from the parity of Position, so Position must not move between
    // LendSpace and this call.
    void KeepSpace(std::int64_t count) override
    {
        Put(Room.data() + (Position & 1), count);
        ++Lent;
    }

    std::vector<std::uint8_t> Bytes;
    std::int64_t Position = 0;
    int Copied = 0;
    int Lent = 0;

private:
    // Grows the storage only when the write passes its end, so a write after a seek back
    // overwrites in place.
    void Put(const std::uint8_t *bytes, std::int64_t count)
    {
        Bytes.resize(std::max(Bytes.size(), static_cast<std::size_t>(Position + count)));
        std::memcpy(Bytes.data() + Position, bytes, static_cast<std::size_t>(count));
        Position += count;
    }
    std::int64_t Page;
    std::vector<std::uint8_t> Room;
};

// Conversions written into lent room give the bytes written through a copy: room lent where
// a write fits, copies where it does not or the room is not aligned for 16-bit codes.
TEST_F(StreamDataTest, ConversionsIntoLentRoomGiveTheSameBytes)
{
    std::vector<double> a(20001);
    std::vector<double> b(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = std::sin(static_cast<double>(i) * 0.01) * 1.1;
        b[i] = i % 3 == 0 ? std::nan("") : static_cast<double>(i % 200) / 100.0 - 1.0;
    }
    Add(dtFloat64, a);
    Add(dtFloat64, b);
    // After 44 bytes the first two writes of 32768 bytes fit into lent room, up to position 65580;
    // the third crosses the page and is copied. After 45 bytes each position is odd, as the writes
    // are even in length, so the room is misaligned for 16-bit codes and goes unused.
    for (const std::int64_t header : {44, 45}) {
        SCOPED_TRACE(header);
        const std::vector<std::uint8_t> front(static_cast<std::size_t>(header), 0x11);
        Stream.Clear();
        Stream.WriteBuffer(front.data(), header);
        ASSERT_TRUE(Write(0, 20001, dtInt16, true));
        TLendingStream lending(70000);
        lending.WriteBuffer(front.data(), header);
        ASSERT_TRUE(WriteStreamData(lending, FList, 0, 20001, dtInt16, true));
        ASSERT_EQ(lending.Bytes.size(), static_cast<std::size_t>(Stream.Size()));
        EXPECT_EQ(std::memcmp(lending.Bytes.data(), Stream.Memory(), lending.Bytes.size()), 0);
        if (header % 2 == 0) {
            EXPECT_GT(lending.Lent, 0);
            EXPECT_GT(lending.Copied, 1); // the header and the write across a page
        } else {
            EXPECT_EQ(lending.Lent, 0);
        }
    }
}

} // namespace
} // namespace kelvara
