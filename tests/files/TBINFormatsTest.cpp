/*
 * Tests the raw binary output in both forms: saving a set of sources in one call, and streaming
 * blocks through the disk writer as they arrive. The first half sets options through an in-memory
 * ini, saves to a temporary folder and checks the bytes, once through numpy in a separate process.
 * The second half connects sources to the fixture's writer, delivers blocks and checks the
 * finished files, then checks how the output type is stored in a settings chunk and loaded back.
 */
#include "FormatTestSupport.h"
#include "chunkfiles/TIFFStream.h"
#include "common/SampleRoutines.h"
#include "files/TBINFileFormat.h"
#include "files/TBINStreamFormat.h"
#include "platform/rtl/TMemIniFile.h"
#include "platform/rtl/TMemoryStream.h"

#include <cmath>

namespace kelvara {
namespace {

using format_test::FileBytes;
using format_test::TSources;

// Steps of 37 that wrap below 30000 and are shifted to -15000..14999, so a factor of 1 or -1 stays
// within 16 bits. At k = 7 the value is 7 * 37 - 15000 = -14741, or 14741 with factor -1.
std::vector<std::int16_t> Ramp(int n, int factor)
{
    std::vector<std::int16_t> v(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        v[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(factor * (k * 37 % 30000 - 15000));
    }
    return v;
}

void SetType(TMemIniFile &ini, const char16_t *dataType)
{
    ini.WriteString(u"Binary files", u"DataType", dataType);
}

class TBINFileFormatTest : public ::testing::Test
{
protected:
    TBINFileFormat Format;
    TSources Sources;
    testing::TTemporaryFolder Folder;
};

TEST_F(TBINFileFormatTest, TwoChannelsAsInt16ReadBackByNumpy)
{
    const std::vector<std::int16_t> a = Ramp(1000, 1);
    const std::vector<std::int16_t> b = Ramp(1000, -1);
    Sources.Add(u"A", dtInt16, 16, a);
    Sources.Add(u"B", dtInt16, 16, b);
    TMemIniFile ini;
    SetType(ini, u"int16");
    const auto path = Folder / "two.bin";
    ASSERT_TRUE(Format.SaveObjectData(Sources.Objects(), Utf8ToWide(path.string()), &ini));
    EXPECT_EQ(std::filesystem::file_size(path), 4000u);
    // The columns add up to -2188500 and 2188500, beyond 16 bits, hence the 64-bit sums; the
    // opposite signs would expose swapped channels. The output must match exactly and RunCommand
    // mixes stderr into it, so a Python warning also fails the comparison.
    const std::string script = R"(
import sys, numpy as np
d = np.fromfile(sys.argv[1], np.int16).reshape(-1, 2)
print(d.shape, int(d[:, 0].astype(np.int64).sum()), int(d[:, 1].astype(np.int64).sum()), d[7].tolist())
)";
    const mat_test::TRunResult read = mat_test::RunReader(Folder.Path(), script, path);
    ASSERT_EQ(read.Status, 0) << read.Output;
    long long sumA = 0;
    long long sumB = 0;
    for (int k = 0; k < 1000; ++k) {
        sumA += a[static_cast<std::size_t>(k)];
        sumB += b[static_cast<std::size_t>(k)];
    }
    EXPECT_EQ(read.Output, "(1000, 2) " + std::to_string(sumA) + " " + std::to_string(sumB) + " ["
                               + std::to_string(a[7]) + ", " + std::to_string(b[7]) + "]\n");
}

TEST_F(TBINFileFormatTest, OptionsChooseTheTypeAndUnknownNamesFallBackToUInt16)
{
    // A float source of range 0..5: 0 gives code 0, 5 the top code (clamped first).
    Sources.Add(u"A", dtFloat64, 16, std::vector<double>{0.0, 5.0, 2.5}, 1000, 0, 5);
    // Three samples take 24 bytes as FLOAT64 and 6 as 16-bit codes, so the size shows whether the
    // float type was chosen. Type names match in either case, and INT12, which is no known name,
    // falls back.
    const struct
    {
        const char16_t *Name;
        std::size_t Bytes;
    } cases[] = {{u"float64", 24}, {u"FLOAT64", 24}, {u"INT12", 6}, {u"", 6}};
    for (const auto &c : cases) {
        TMemIniFile ini;
        SetType(ini, c.Name);
        const auto path = Folder / "type.bin";
        ASSERT_TRUE(Format.SaveObjectData(Sources.Objects(), Utf8ToWide(path.string()), &ini));
        const std::vector<std::uint8_t> bytes = FileBytes(path);
        ASSERT_EQ(bytes.size(), c.Bytes) << WideToUtf8(c.Name);
        if (c.Bytes == 24) {
            double v = 0;
            std::memcpy(&v, bytes.data() + 8, 8);
            EXPECT_EQ(v, 5.0);
        } else {
            EXPECT_EQ(bytes[0] | bytes[1] << 8, 0);
            // Bytes are joined low byte first; 5.0, the top of the range, must reach the top code.
            EXPECT_EQ(bytes[2] | bytes[3] << 8, 65535);
        }
    }
}

TEST_F(TBINFileFormatTest, Int16SourcesWithTheDefaultTypeGiveShiftedUInt16Codes)
{
    const std::vector<std::int16_t> codes{-32768, -1, 0, 1, 32767};
    Sources.Add(u"A", dtInt16, 16, codes);
    const auto path = Folder / "default.bin";
    ASSERT_TRUE(Format.SaveObjectData(Sources.Objects(), Utf8ToWide(path.string()), nullptr));
    const std::vector<std::uint8_t> bytes = FileBytes(path);
    ASSERT_EQ(bytes.size(), 10u);
    for (std::size_t k = 0; k < codes.size(); ++k) {
        // Adding 32768 maps -32768 to 0, -1 to 32767 and 32767 to 65535.
        EXPECT_EQ(bytes[2 * k] | bytes[2 * k + 1] << 8, codes[k] + 32768) << k;
    }
}

TEST_F(TBINFileFormatTest, SourcesOfAnotherSampleFrequencyOrWithoutDataAreRefused)
{
    Sources.Add(u"A", dtInt16, 16, Ramp(10, 1), 1000);
    Sources.Add(u"B", dtInt16, 16, Ramp(10, 1), 2000);
    EXPECT_FALSE(Format.CanSaveObjectData(Sources.Objects()));
    // The save makes the same refusal by itself and leaves no file behind, so a caller that skips
    // the check gets no partial output.
    EXPECT_FALSE(Format.SaveObjectData(Sources.Objects(), Utf8ToWide((Folder / "no.bin").string()), nullptr));
    EXPECT_FALSE(std::filesystem::exists(Folder / "no.bin"));
    TSources empty;
    empty.Add(u"C", dtInt16, 16, std::vector<std::int16_t>{});
    EXPECT_FALSE(Format.CanSaveObjectData(empty.Objects()));
}

using TBINStreamFormatTest = format_test::TStreamFixture<TBINStreamFormat>;

TEST_F(TBINStreamFormatTest, OneFilePerSourceWritesEachSourcesOwnBlock)
{
    Writer->SetAllSourcesInOne(false);
    auto *a = Sources.Add(u"A", dtInt16, 16, Ramp(800, 1));
    auto *b = Sources.Add(u"B", dtInt16, 16, Ramp(500, -1));
    Connect(a);
    Connect(b);
    StreamFormat().SetOutputDataType(dtInt16);
    Deliver(a, false);
    Deliver(b, false);
    const std::vector<std::string> names = Finish();
    ASSERT_EQ(names.size(), 2u);
    // Each file has its own source's length: 800 and 500 samples of two bytes.
    EXPECT_EQ(FileBytes(Folder / names[0]).size(), 1600u);
    const std::vector<std::uint8_t> second = FileBytes(Folder / names[1]);
    ASSERT_EQ(second.size(), 1000u);
    EXPECT_EQ(std::memcmp(second.data(), Ramp(500, -1).data(), 1000), 0);
}

TEST_F(TBINStreamFormatTest, ContinuedBlocksAppendAndATypeChangeStartsANewFile)
{
    Writer->SetAllSourcesInOne(true);
    auto *a = Sources.Add(u"A", dtInt16, 16, Ramp(100, 1));
    Connect(a);
    Deliver(a, false);
    Deliver(a, true);
    Writer->Writer().Drain();
    StreamFormat().SetOutputDataType(dtFloat32);
    // The type change closes the file at once, before another block arrives; index -1 stands for
    // the joined file and 0 for the first source's. The last block therefore starts a new file
    // although it is delivered as a continuation.
    EXPECT_FALSE(StreamFormat().IsFileOpen(-1));
    EXPECT_FALSE(StreamFormat().IsFileOpen(0));
    Deliver(a, true);
    const std::vector<std::string> names = Finish();
    ASSERT_EQ(names.size(), 2u);
    // Both files come to 400 bytes for different reasons: two blocks of 100 two-byte samples, then
    // one block of 100 four-byte floats.
    EXPECT_EQ(FileBytes(Folder / names[0]).size(), 400u);
    EXPECT_EQ(FileBytes(Folder / names[1]).size(), 400u);
}

TEST_F(TBINStreamFormatTest, SettingsChunkHoldsTheTypeCode)
{
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    const PChunkItem root = iff->AddStdChunkIn(iff->Root(), TFourChars::FromText("FORM"), TFourChars::FromText("TEST"));
    StreamFormat().SetOutputDataType(dtFloat64);
    StreamFormat().SaveSettings(iff, root, 0);
    const PChunkItem chunk = iff->FindChunkIn(root, TFourChars::FromText("WRBS"), 1);
    ASSERT_NE(chunk, nullptr);
    std::uint8_t bytes[4] = {};
    ASSERT_TRUE(iff->ReadChunkData(chunk, bytes, 4, 0));
    // The code is stored as a 32-bit integer, low byte first: 0, 0, 8, 0 is 0x80000.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4), (std::vector<std::uint8_t>{0, 0, 8, 0}));
    EXPECT_EQ(iff->GetChunkSize(chunk), 4u);

    // A stored number that is no known code, such as 12345, loads as UINT16 instead of being taken
    // over.
    const struct
    {
        std::int32_t Stored;
        std::uint32_t Loaded;
    } cases[] = {{0x800, dtInt16}, {0x100000, dtUInt16}, {12345, dtUInt16}};
    for (const auto &c : cases) {
        iff->WriteChunkIn(root, TFourChars::FromText("WRBS"), &c.Stored, 4, true);
        StreamFormat().LoadSettings(iff, root, 0);
        EXPECT_EQ(StreamFormat().OutputDataType(), c.Loaded) << c.Stored;
    }
    iff->RemoveChunkFrom(root, TFourChars::FromText("WRBS"));
    // INT8 is set first so that UINT16 afterwards can only come from the load, which resets the
    // type when the chunk is absent.
    StreamFormat().SetOutputDataType(dtInt8);
    StreamFormat().LoadSettings(iff, root, 0);
    EXPECT_EQ(StreamFormat().OutputDataType(), dtUInt16);
    iff->Free();
}

} // namespace
} // namespace kelvara
