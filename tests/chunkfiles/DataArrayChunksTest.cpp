/*
 * Checks how arrays of samples go into chunks of a RIFF form and come back, converted between the
 * type in memory and the type stored, plain or enciphered. The fixture opens a form of type TEST
 * without children, and its tests write chunks there, then compare the file's bytes, one chunk's
 * data or the samples read back. Read calls take the buffer's capacity in a count and hand the
 * stored number back in the same variable, so the tests set it again where the two differ. The
 * last test drives the cipher alone, in calls of uneven length.
 */
#include "chunkfiles/DataArrayChunks.h"

#include "ChunkTestSupport.h"
#include "chunkfiles/TDataCipher.h"
#include "common/SampleRoutines.h"

#include <cstring>
#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using namespace std::string_literals;
using chunk_test::Chunk;
using chunk_test::ID;
using chunk_test::TOpenIFF;

// Copies the values in the machine's own byte order, so comparing the result with stored chunk
// data works where that order is the chunk's little-endian one.
template <class T>
std::string BytesOf(const std::vector<T> &values)
{
    return std::string(reinterpret_cast<const char *>(values.data()), values.size() * sizeof(T));
}

class DataArrayChunksTest : public ::testing::Test
{
protected:
    // The size field of 4 covers just the form type TEST. The literal needs its s suffix, or the
    // string would end at the first zero byte of that size.
    DataArrayChunksTest()
        : File("RIFF\x04\0\0\0TEST"s)
        , Form(File.IFF->GetChunk(File.IFF->Root(), 0))
    {}

    // The data of the form's child with that ID, as written in the stream.
    std::string ChunkData(const char *id)
    {
        PChunkItem chunk = File.IFF->FindChunkIn(Form, ID(id), 1);
        if (!chunk) {
            return "(none)";
        }
        // Sized from the chunk, so an empty chunk gives an empty string while a missing one gives
        // "(none)".
        std::string data(File.IFF->GetChunkSize(chunk), '\0');
        File.IFF->ReadChunkData(chunk, data.data(), std::uint32_t(data.size()), 0);
        return data;
    }

    // Must stay declared before Form: members are initialised in this order, and Form is looked up
    // in the tree that File has opened.
    TOpenIFF File;
    PChunkItem Form;
};

TEST_F(DataArrayChunksTest, WritesSamplesAsTheStoredType)
{
    const std::vector<std::int16_t> samples = {1, -2, 3};
    // The first type is that of the samples in memory, the second the one stored. With equal types
    // the bytes go in unchanged: 1, -2, 3 become 01 00 FE FF 03 00.
    ASSERT_TRUE(
        WriteDataArrayChunk(File.IFF, Form, ID("DATA"), samples.data(), 3, dtInt16, dtInt16, 0, 1));
    EXPECT_EQ(File.Bytes(), Chunk("RIFF", "TEST" + Chunk("DATA", BytesOf(samples))));

    // Rewriting resizes the chunk; -1..1 as 8-bit codes 0, 128, 255.
    const std::vector<double> values = {-1, 0, 1};
    ASSERT_TRUE(WriteDataArrayChunk(
        File.IFF, Form, ID("DATA"), values.data(), 3, dtFloat64, dtUInt8, -1, 1));
    EXPECT_EQ(File.Bytes(), Chunk("RIFF", "TEST" + Chunk("DATA", "\x00\x80\xFF"s)));

    // Four zero bytes as the ID write into the given chunk itself.
    PChunkItem data = File.IFF->FindChunkIn(Form, ID("DATA"), 1);
    // Here the second argument is the data chunk, not the form around it. Its 3 bytes give way to
    // two samples of 2 bytes.
    ASSERT_TRUE(WriteDataArrayChunk(
        File.IFF, data, TFourChars(), samples.data(), 2, dtInt16, dtInt16, 0, 1));
    EXPECT_EQ(ChunkData("DATA"), BytesOf(std::vector<std::int16_t>{1, -2}));
    EXPECT_TRUE(File.TreeMatchesReopened());
}

TEST_F(DataArrayChunksTest, RefusedWritesChangeNothing)
{
    // Taken before the first call, since both refusals must come before a chunk is made. The count
    // of 0x80000000 must also be refused before the samples are read, as the vector holds two.
    const std::string before = File.Bytes();
    const std::vector<std::int8_t> samples = {1, 2};
    // 2^31 samples of 2 bytes do not fit a chunk's 32-bit size.
    EXPECT_FALSE(WriteDataArrayChunk(
        File.IFF, Form, ID("DATA"), samples.data(), 0x80000000u, dtInt8, dtInt16, 0, 1));
    EXPECT_FALSE(
        WriteDataArrayChunk(File.IFF, Form, ID("DATA"), samples.data(), 2, dtInt8, 3, 0, 1));
    // Has to stand before the last write, which may leave a chunk behind although it fails.
    EXPECT_EQ(File.Bytes(), before);
    // A pair that does not convert fails after the chunk is made.
    EXPECT_FALSE(
        WriteDataArrayChunk(File.IFF, Form, ID("DATA"), samples.data(), 2, dtInt8, dtUInt8, 0, 1));
}

TEST_F(DataArrayChunksTest, ReadsNoMoreThanTheCapacity)
{
    std::vector<std::int16_t> samples(250);
    std::iota(samples.begin(), samples.end(), std::int16_t(-100));
    ASSERT_TRUE(WriteDataArrayChunk(
        File.IFF, Form, ID("DATA"), samples.data(), 250, dtInt16, dtInt16, 0, 1));

    // One element more than the capacity passed: the last one keeps 7777 unless the read runs past
    // its limit.
    std::vector<std::int16_t> same(101, 7777);
    std::uint32_t count = 100;
    ASSERT_TRUE(
        ReadDataArrayChunk(File.IFF, Form, ID("DATA"), same.data(), count, dtInt16, dtInt16, 0, 1));
    // The count comes back as the 250 samples stored, not the 100 copied. A caller must take the
    // smaller of count and capacity as the number of valid elements.
    EXPECT_EQ(count, 250u);
    EXPECT_EQ(std::vector<std::int16_t>(same.begin(), same.begin() + 100),
              std::vector<std::int16_t>(samples.begin(), samples.begin() + 100));
    EXPECT_EQ(same[100], 7777);

    std::vector<std::int32_t> widened(101, 7777);
    // Without this reset the count would still be 250 and would allow the read to run past the 101
    // elements.
    count = 100;
    ASSERT_TRUE(ReadDataArrayChunk(
        File.IFF, Form, ID("DATA"), widened.data(), count, dtInt32, dtInt16, 0, 1));
    EXPECT_EQ(count, 250u);
    // Widening puts the 16 bits into the upper half: samples[99] is -1 and arrives as -65536.
    EXPECT_EQ(widened[99], std::int32_t(samples[99]) * 65536);
    EXPECT_EQ(widened[100], 7777);
}

TEST_F(DataArrayChunksTest, ConvertsLongChunksBlockByBlock)
{
    const std::uint32_t n = 70000;
    std::vector<std::int16_t> samples(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        // The product wraps round the 16-bit range, so the samples cover negative and positive
        // values.
        samples[i] = std::int16_t(i * 7);
    }
    ASSERT_TRUE(
        WriteDataArrayChunk(File.IFF, Form, ID("DATA"), samples.data(), n, dtInt16, dtInt16, 0, 1));
    std::vector<double> values(n);
    std::uint32_t count = n;
    // The range 0 to 65536 has one unit for each 16-bit code, so -32768 reads as 0 and a sample of
    // 0 as 32768.
    ASSERT_TRUE(ReadDataArrayChunk(
        File.IFF, Form, ID("DATA"), values.data(), count, dtFloat64, dtInt16, 0, 65536));
    // Indexes lie on both sides of 16384, where 32 KiB of 2-byte samples end, and of 65536, so a
    // block converted twice, skipped or misplaced would show.
    for (std::uint32_t i : {0u, 16383u, 16384u, 65535u, 65536u, n - 1}) {
        EXPECT_EQ(values[i], samples[i] + 32768.0) << i;
    }
}

TEST_F(DataArrayChunksTest, FailedReads)
{
    std::vector<std::int16_t> buffer(4, 5);
    std::uint32_t count = 4;
    EXPECT_FALSE(ReadDataArrayChunk(
        File.IFF, Form, ID("DATA"), buffer.data(), count, dtInt16, dtInt16, 0, 1));
    // A missing chunk leaves the count as it was passed in.
    EXPECT_EQ(count, 4u);
    const std::vector<std::int8_t> samples = {1, 2, 3};
    ASSERT_TRUE(
        WriteDataArrayChunk(File.IFF, Form, ID("DATA"), samples.data(), 3, dtInt8, dtInt8, 0, 1));
    EXPECT_FALSE(
        ReadDataArrayChunk(File.IFF, Form, ID("DATA"), buffer.data(), count, dtInt16, 3, 0, 1));
    // A stored type that is not accepted sets the count to 0, though the chunk exists.
    EXPECT_EQ(count, 0u);
    count = 4;
    EXPECT_FALSE(ReadDataArrayChunk(
        File.IFF, Form, ID("DATA"), buffer.data(), count, dtUInt8, dtInt8, 0, 1));
    // Both types are accepted here but the pair does not convert: the count already tells the 3
    // stored samples, while the buffer stays untouched.
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(buffer[0], 5);
}

// Sizes that are not multiples of the cipher's 8-byte block and span several 32 KiB
// blocks, plain and converted.
TEST_F(DataArrayChunksTest, EncipheredRoundTrips)
{
    // As 2-byte samples these are 2, 6, 32770 and 80002 bytes: less than one cipher block, just
    // over 32 KiB, and into a third block of 32 KiB.
    for (std::uint32_t n : {1u, 3u, 16385u, 40001u}) {
        SCOPED_TRACE(n);
        std::vector<std::int16_t> samples(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            samples[i] = std::int16_t(i * 31 + 5);
        }
        ASSERT_TRUE(WriteDataArrayChunk(
            File.IFF, Form, ID("DATA"), samples.data(), n, dtInt16, dtInt16, 0, 1));
        ASSERT_TRUE(WriteEncryptedDataArrayChunk(
            File.IFF, Form, ID("CDAT"), samples.data(), n, dtInt16, dtInt16, 0, 1, "k3Y_word"));
        const std::string plain = ChunkData("DATA");
        const std::string ciphered = ChunkData("CDAT");
        // Enciphering adds no padding, even to the 2 bytes of a single sample.
        ASSERT_EQ(ciphered.size(), plain.size());
        EXPECT_NE(ciphered.substr(0, 2), plain.substr(0, 2));
        EXPECT_NE(ciphered, plain);

        std::vector<std::int16_t> back(n);
        std::uint32_t count = n;
        ASSERT_TRUE(ReadEncryptedDataArrayChunk(
            File.IFF, Form, ID("CDAT"), back.data(), count, dtInt16, dtInt16, 0, 1, "k3Y_word"));
        EXPECT_EQ(count, n);
        EXPECT_EQ(back, samples);

        std::vector<double> values(n);
        // The count still holds n from the read before, which is also the capacity of values.
        ASSERT_TRUE(ReadEncryptedDataArrayChunk(File.IFF,
                                                Form,
                                                ID("CDAT"),
                                                values.data(),
                                                count,
                                                dtFloat64,
                                                dtInt16,
                                                0,
                                                65536,
                                                "k3Y_word"));
        EXPECT_EQ(values[n - 1], samples[n - 1] + 32768.0);

        // A key that differs in the case of one letter still reads successfully. The call cannot
        // tell a wrong key; just the samples come out different.
        ASSERT_TRUE(ReadEncryptedDataArrayChunk(
            File.IFF, Form, ID("CDAT"), back.data(), count, dtInt16, dtInt16, 0, 1, "k3Y_worD"));
        EXPECT_NE(back, samples);
    }
    // Converted while written: float samples stored as enciphered 8-bit codes.
    const std::vector<double> values = {-1, 0, 1, 0.5, -0.5};
    ASSERT_TRUE(WriteEncryptedDataArrayChunk(
        File.IFF, Form, ID("CDAT"), values.data(), 5, dtFloat64, dtUInt8, -1, 1, "key"));
    std::vector<std::uint8_t> codes(5);
    std::uint32_t count = 5;
    ASSERT_TRUE(ReadEncryptedDataArrayChunk(
        File.IFF, Form, ID("CDAT"), codes.data(), count, dtUInt8, dtUInt8, -1, 1, "key"));
    // The codes follow (value + 1) / 2 * 256 with the top held at 255: 0.5 gives 192, where a
    // factor of 255 would give 191.
    EXPECT_EQ(codes, (std::vector<std::uint8_t>{0, 128, 255, 192, 64}));
    EXPECT_TRUE(File.TreeMatchesReopened());
}

// The cipher's bytes are part of the files the program writes: a change here makes
// earlier files unreadable. Splitting the data into calls does not change them.
TEST(TDataCipherTest, BytesAreFixedAndChainAcrossCalls)
{
    // 25 characters make three whole cipher blocks and one byte over, so the tail is covered as
    // well.
    std::string data = "The quick brown fox jumps";
    TDataCipher whole("password", TDataCipher::TDirection::Encipher);
    whole.Process(data.data(), data.size());
    const std::string expected =
        "\x15\xC9\x28\x78\xA6\xBF\x7E\x73\x60\x14\xFB\x2E\x5E\xCA\xF1\x7F\xAB\x56\x6F\x4E\xA2\xBC\xA5\x74\x56"s;
    EXPECT_EQ(data, expected);

    std::string pieces = "The quick brown fox jumps";
    TDataCipher split("password", TDataCipher::TDirection::Encipher);
    // The cuts after 3 and 14 bytes fall inside 8-byte blocks, so the object must carry its place
    // in the block from call to call. A new run of data needs a new object.
    split.Process(pieces.data(), 3);
    split.Process(pieces.data() + 3, 11);
    split.Process(pieces.data() + 14, pieces.size() - 14);
    EXPECT_EQ(pieces, data);

    TDataCipher decipher("password", TDataCipher::TDirection::Decipher);
    // Deciphering is cut at 5, not where the enciphering was cut: the two sides need not agree on
    // the pieces.
    decipher.Process(pieces.data(), 5);
    decipher.Process(pieces.data() + 5, pieces.size() - 5);
    EXPECT_EQ(pieces, "The quick brown fox jumps");
}

} // namespace
} // namespace kelvara
