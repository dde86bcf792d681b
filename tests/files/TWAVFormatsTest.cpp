/*
 * Saves and records small signals as WAV and checks the result twice: byte by byte at fixed header
 * offsets, and by what soxi, Python's wave module and scipy read from it. The layout test calls
 * the rate, width and size functions alone. The export tests add sources, save them through
 * TWAVFileFormat and read the finished file. The recorder tests connect a source, deliver blocks
 * with a flag that is false for the first and true for one that continues it, and call Drain
 * before they look at the content of Disk, since the blocks are written apart from the delivery.
 */
#include "FormatTestSupport.h"
#include "common/RunStatus.h"
#include "common/SampleRoutines.h"
#include "files/TWAVFileFormat.h"
#include "files/TWAVStreamFormat.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemIniFile.h"

#include <cmath>
#include <fstream>
#include <string>

namespace kelvara {
namespace {

using format_test::FileBytes;
using format_test::Le32;
using format_test::TSources;

// Channel count, width, rate, block align, bytes per second, frames and the first frames'
// codes of every reader.
constexpr const char *ReadersScript = R"(
import sys, wave
import scipy.io.wavfile as wf
w = wave.open(sys.argv[1])
print('wave', w.getnchannels(), w.getsampwidth() * 8, w.getframerate(), w.getnframes())
rate, d = wf.read(sys.argv[1])
print('scipy', rate, d.dtype, d.shape, d[:4].tolist(), int(d.astype('int64').sum()))
)";

TEST(WAVLayoutTest, RatesWidthsEntriesAndSizeLimits)
{
    // A rate halfway between two standard ones goes to the lower: 33075 lies midway between 22050
    // and 44100 and gives 22050, while 33076 gives 44100. Beyond both ends the outermost rate
    // holds, and not-a-number gives 11025.
    const std::pair<double, std::int32_t> nearest[] = {
        {5000, 11025}, {11025, 11025}, {33075, 22050}, {33076, 44100}, {44100, 44100},
        {46050, 44100}, {46051, 48000}, {72000, 48000}, {1e6, 96000}, {std::nan(""), 11025}};
    for (const auto &[f, rate] : nearest) {
        EXPECT_EQ(NearestStandardSampleRate(f), rate) << f;
    }
    // A setting of -1 keeps the source's own rate, rounded to whole hertz (999.6 becomes 1000), a
    // positive setting replaces it, and 0 picks the nearest standard rate, so 1 MHz ends at 96000.
    EXPECT_EQ(WAVSampleRate(-1, 1e6), 1000000u);
    EXPECT_EQ(WAVSampleRate(-1, 999.6), 1000u);
    EXPECT_EQ(WAVSampleRate(8000, 1e6), 8000u);
    EXPECT_EQ(WAVSampleRate(0, 1e6), 96000u);
    const std::pair<std::int32_t, std::int32_t> widths[] = {{0, 8}, {8, 8}, {9, 16}, {12, 16}, {24, 32}, {33, 64}};
    for (const auto &[bits, width] : widths) {
        EXPECT_EQ(WAVWidthOfBits(bits), width) << bits;
    }
    // Options to entries: channel counts, resolutions, rate settings.
    EXPECT_EQ(WAVChannelEntry(0), 1);
    EXPECT_EQ(WAVChannelEntry(1), 0);
    EXPECT_EQ(WAVChannelEntry(40), 31);
    EXPECT_EQ(WAVResolutionEntry(12), 1);
    EXPECT_EQ(WAVResolutionEntry(24), 2);
    EXPECT_EQ(WAVResolutionEntry(65), 3);
    // Entry 0 stands for -2 and entry 1 for -1; the standard rates follow from entry 2, which puts
    // 44100 at 4 and 96000 at 6. A setting of 0 or an unlisted rate such as 12345 shows entry 0,
    // so reading that entry back gives -2 and not the old setting.
    const std::pair<std::int32_t, std::int32_t> frequencies[] = {{-1, 1}, {-2, 0}, {0, 0}, {44100, 4}, {96000, 6}, {12345, 0}};
    for (const auto &[setting, entry] : frequencies) {
        EXPECT_EQ(WAVFrequencyEntry(setting), entry) << setting;
    }
    EXPECT_EQ(WAVFrequencyOfEntry(0), -2);
    EXPECT_EQ(WAVFrequencyOfEntry(1), -1);
    EXPECT_EQ(WAVFrequencyOfEntry(6), 96000);
    // Every size field stays within 32 bits.
    EXPECT_TRUE(WAVSizesFit(0xFFFFFFFFull - 36 - 16, 16));
    // The RIFF size counts 36 header bytes, the data and what follows it. With 16 bytes for the
    // time chunk this data size reaches exactly 0xFFFFFFFF; a 17th byte goes past it.
    EXPECT_FALSE(WAVSizesFit(0xFFFFFFFFull - 36 - 16, 17));
    EXPECT_FALSE(WAVSizesFit(0x100000000ull, 0));
    // The average byte rate saturates instead of wrapping.
    const auto header = WAVHeader({32, 64, 0xFFFFFFF0u}, 0, 0);
    // A frame of 32 channels at 64 bits takes 256 bytes, so the true product with this rate needs
    // 40 bits.
    EXPECT_EQ(Le32({header.begin(), header.end()}, 28), 0xFFFFFFFFu);
}

// Holds the format, its sources and a folder for the saved files. StereoPair adds to Sources
// without emptying it, so a second call in one test needs Sources.Refs cleared first, while
// Expected starts anew with each call.
class TWAVFileFormatTest : public ::testing::Test
{
protected:
    // Two float channels at 1 MHz of 12 bits in -1..1.
    void StereoPair(double rate, double dateTime)
    {
        std::vector<double> a(1000);
        std::vector<double> b(1000);
        for (std::size_t k = 0; k < a.size(); ++k) {
            a[k] = std::sin(static_cast<double>(k) / 20.0);
            b[k] = k % 2 == 0 ? 1.0 : -1.0;
        }
        for (auto *source : {Sources.Add(u"L", dtFloat64, 12, a, rate), Sources.Add(u"R", dtFloat64, 12, b, rate)}) {
            source->SetDateTime(dateTime);
        }
        Expected.clear();
        for (std::size_t k = 0; k < a.size(); ++k) {
            for (const double v : {a[k], b[k]}) {
                // Codes are the value times 32768, rounded, with the top cut: 1.0 would give
                // 32768, one more than 16 bits hold, and becomes 32767, while -1.0 fits as -32768.
                Expected.push_back(std::min(std::nearbyint(v * 32768.0), 32767.0));
            }
        }
    }
    std::vector<std::uint8_t> Save(const std::string &name, TMemIniFile *options)
    {
        const auto path = Folder / name;
        EXPECT_TRUE(Format.SaveObjectData(Sources.Objects(), Utf8ToWide(path.string()), options));
        return FileBytes(path);
    }

    TWAVFileFormat Format;
    TSources Sources;
    testing::TTemporaryFolder Folder;
    std::vector<double> Expected;
};

TEST_F(TWAVFileFormatTest, StereoPairAtOneMegahertzWithTheDefaults)
{
    StereoPair(1e6, 0);
    const std::vector<std::uint8_t> bytes = Save("pair.wav", nullptr);
    // 12 bits are stored in 16, so 1000 frames of two channels take 4000 bytes after the 44 of the
    // header. The date time of 0 adds no time chunk.
    ASSERT_EQ(bytes.size(), 44u + 4000u);
    EXPECT_EQ(Le32(bytes, 24), 96000u);
    EXPECT_EQ(Le32(bytes, 28), 384000u);
    EXPECT_EQ(bytes[32], 4);
    EXPECT_EQ(Le32(bytes, 4), bytes.size() - 8);

    const auto path = Folder / "pair.wav";
    const mat_test::TRunResult soxi = mat_test::RunCommand("soxi '" + path.string() + "'");
    ASSERT_EQ(soxi.Status, 0) << soxi.Output;
    for (const char *field : {"Channels       : 2", "Sample Rate    : 96000", "Precision      : 16-bit",
                              "1000 samples"}) {
        EXPECT_NE(soxi.Output.find(field), std::string::npos) << field << "\n" << soxi.Output;
    }
    const mat_test::TRunResult read = mat_test::RunReader(Folder.Path(), ReadersScript, path);
    ASSERT_EQ(read.Status, 0) << read.Output;
    // The script prints only the first four frames; the sum over both channels also covers the
    // other 996.
    long long sum = 0;
    for (const double v : Expected) {
        sum += static_cast<long long>(v);
    }
    std::ostringstream first;
    // The codes have at most five digits, which the stream's default of six significant digits
    // prints without a fraction or exponent, just as Python prints integers.
    first << "[[" << Expected[0] << ", " << Expected[1] << "], [" << Expected[2] << ", " << Expected[3] << "], ["
          << Expected[4] << ", " << Expected[5] << "], [" << Expected[6] << ", " << Expected[7] << "]]";
    EXPECT_EQ(read.Output, "wave 2 16 96000 1000\nscipy 96000 int16 (1000, 2) " + first.str() + " "
                               + std::to_string(sum) + "\n");
}

TEST_F(TWAVFileFormatTest, OptionsChooseRateChannelsAndWidth)
{
    // What a source offers, what the options allow and what the header must then say. Three
    // sources under a limit of 2 leave two channels; 24 bits under a limit of 24 take 32, under a
    // limit of 16 only 16. A channel limit of 0 still writes the one source.
    const struct
    {
        double Rate;
        std::int32_t Resolution, Sources, MaxChannels, MaxResolution, Setting;
        std::uint32_t WrittenRate;
        std::uint16_t Channels, Width;
    } cases[] = {
        {1e6, 12, 2, 2, 16, -1, 1000000, 2, 16},
        {44100, 12, 1, 2, 16, -2, 44100, 1, 16},
        {33075, 12, 1, 2, 16, -2, 22050, 1, 16},
        {1000, 12, 3, 2, 16, 8000, 8000, 2, 16},
        {1000, 24, 1, 2, 24, -2, 11025, 1, 32},
        {1000, 24, 1, 2, 16, -2, 11025, 1, 16},
        {1000, 8, 1, 0, 99, -2, 11025, 1, 8},
    };
    for (const auto &c : cases) {
        TSources sources;
        for (std::int32_t s = 0; s < c.Sources; ++s) {
            sources.Add(u"S", dtFloat64, c.Resolution, std::vector<double>{-1, 0, 1}, c.Rate);
        }
        TMemIniFile ini;
        ini.WriteInteger(u"WAVE audio files", u"MaxChannelCount", c.MaxChannels);
        ini.WriteInteger(u"WAVE audio files", u"MaxResolution", c.MaxResolution);
        ini.WriteInteger(u"WAVE audio files", u"SampleFrequency", c.Setting);
        const auto path = Folder / "case.wav";
        ASSERT_TRUE(Format.SaveObjectData(sources.Objects(), Utf8ToWide(path.string()), &ini));
        const std::vector<std::uint8_t> b = FileBytes(path);
        SCOPED_TRACE(::testing::Message() << c.Rate << " Hz, " << c.Resolution << " bits");
        EXPECT_EQ(Le32(b, 24), c.WrittenRate);
        EXPECT_EQ(b[22], c.Channels);
        EXPECT_EQ(b[34], c.Width);
        // Three samples per channel: 3 * 2 * 16 / 8 = 12 bytes. For one 8-bit channel the field
        // says 3 although four bytes follow, because the pad byte is not counted.
        EXPECT_EQ(Le32(b, 40), 3u * c.Channels * c.Width / 8);
        if (c.Width == 8) {
            // Unsigned 8-bit: -1 gives 0, 0 gives 128, 1 the top code; one pad byte.
            EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 44, b.end()), (std::vector<std::uint8_t>{0, 128, 255, 0}));
        }
    }
}

TEST_F(TWAVFileFormatTest, TimeChunkFollowsTheDataOnlyForADateTime)
{
    StereoPair(44100, 0);
    EXPECT_EQ(Save("plain.wav", nullptr).size(), 4044u);
    // Without this the second pair would join the first and the save would be given four sources.
    Sources.Refs.clear();
    StereoPair(44100, 45000.5);
    const std::vector<std::uint8_t> b = Save("stamped.wav", nullptr);
    ASSERT_EQ(b.size(), 4044u + 16u);
    EXPECT_EQ(std::string(b.begin() + 4044, b.begin() + 4048), "TIME");
    EXPECT_EQ(Le32(b, 4048), 8u);
    double stamp = 0;
    std::memcpy(&stamp, b.data() + 4052, 8);
    EXPECT_EQ(stamp, 45000.5);
    EXPECT_EQ(Le32(b, 4), b.size() - 8);
}

// The samples reach the file on another thread; a write the disk refuses still fails the
// save with the file's own error.
TEST_F(TWAVFileFormatTest, AFullDiskFailsTheSaveWithTheWriteError)
{
    StereoPair(44100, 0);
    // /dev/full opens like a file and refuses what is written to it, so creation succeeds and the
    // failure comes from the write.
    EXPECT_THROW(Format.SaveObjectData(Sources.Objects(), u"/dev/full", nullptr), EWriteError);
}

// A save over an existing file: its old contents go first, also where the writer thread
// empties it, so a longer file leaves nothing behind; a name that cannot be created fails
// on the saving thread with the creation error.
TEST_F(TWAVFileFormatTest, ASaveReplacesALongerFileAndRefusesNamesThatCannotBeCreated)
{
    StereoPair(44100, 0);
    const std::vector<std::uint8_t> fresh = Save("fresh.wav", nullptr);
    {
        std::ofstream old(Folder / "old.wav", std::ios::binary);
        old << std::string(100000, '\xEE');
    }
    EXPECT_EQ(Save("old.wav", nullptr), fresh);
    for (const std::filesystem::path &name : {Folder / "missing" / "x.wav", Folder.Path()}) {
        SCOPED_TRACE(name.string());
        EXPECT_THROW(Format.SaveObjectData(Sources.Objects(), Utf8ToWide(name.string()), nullptr), EFCreateError);
    }
}

TEST_F(TWAVFileFormatTest, SpectraAndTooManySourcesAreRefused)
{
    auto *spectrum = Sources.Add(u"F", dtFloat64, 16, std::vector<double>{1, 2});
    spectrum->SetDomain(TDomain::dmFrequency);
    EXPECT_FALSE(Format.CanSaveObjectData(Sources.Objects()));
    TSources many;
    for (int i = 0; i < 33; ++i) {
        many.Add(u"S", dtFloat64, 16, std::vector<double>{1, 2});
    }
    EXPECT_FALSE(Format.CanSaveObjectData(many.Objects()));
    many.Refs.pop_back();
    EXPECT_TRUE(Format.CanSaveObjectData(many.Objects()));
}

using TWAVStreamFormatTest = format_test::TStreamFixture<TWAVStreamFormat>;

TEST_F(TWAVStreamFormatTest, ContinuedBlocksGrowOneDataChunkThatEndsWithTheTime)
{
    Writer->SetAllSourcesInOne(true);
    std::vector<std::int16_t> block(1000);
    auto *a = Sources.Add(u"A", dtInt16, 16, block, 44100);
    a->NewDataTime = 45000.25;
    Connect(a);
    // Five blocks of 1000 two-byte samples make 10000 data bytes. Only the first is delivered as a
    // new start; the others continue it and so stay in the same file.
    for (int b = 0; b < 5; ++b) {
        for (std::size_t k = 0; k < block.size(); ++k) {
            block[k] = static_cast<std::int16_t>(b * 1000 + static_cast<int>(k));
        }
        TSources::Fill(a, block);
        Deliver(a, b > 0);
    }
    Writer->Writer().Drain();
    // While the stream runs the header holds what is there, without "TIME".
    std::vector<std::uint8_t> running = Disk.Content(Disk.Names().front());
    ASSERT_EQ(running.size(), 44u + 10000u);
    EXPECT_EQ(Le32(running, 40), 10000u);
    EXPECT_EQ(Le32(running, 4), running.size() - 8);

    const std::vector<std::string> names = Finish();
    ASSERT_EQ(names.size(), 1u);
    const std::vector<std::uint8_t> b = FileBytes(Folder / names[0]);
    ASSERT_EQ(b.size(), 44u + 10000u + 16u);
    EXPECT_EQ(std::string(b.end() - 16, b.end() - 12), "TIME");
    EXPECT_EQ(Le32(b, 4), b.size() - 8);
    const mat_test::TRunResult read = mat_test::RunReader(Folder.Path(), ReadersScript, Folder / names[0]);
    ASSERT_EQ(read.Status, 0) << read.Output;
    EXPECT_EQ(read.Output.substr(0, read.Output.find('\n')), "wave 1 16 44100 5000");
    EXPECT_NE(read.Output.find("(5000,) [0, 1, 2, 3]"), std::string::npos) << read.Output;
}

TEST_F(TWAVStreamFormatTest, AFailedBlockLeavesAHeaderThatDescribesTheFile)
{
    Writer->SetAllSourcesInOne(true);
    // 501 samples make blocks of 1002 bytes, so the two good ones leave 2004.
    auto *a = Sources.Add(u"A", dtInt16, 16, std::vector<std::int16_t>(501, 7), 44100);
    Connect(a);
    Deliver(a, false);
    Deliver(a, true);
    Writer->Writer().Drain();
    // Lets ten more bytes through, so the third block breaks off inside its data. Those bytes must
    // not remain in the file or in its size fields.
    Disk.FailAfter = Disk.Written + 10;
    Deliver(a, true);
    Writer->Writer().Drain();
    Loop.ProcessMessages();
    // The writer stopped and keeps its source.
    EXPECT_EQ(Writer->GetSourceCount(), 1);
    ResetRunFailed();
    const std::vector<std::uint8_t> b = Disk.Content(Disk.Names().front());
    ASSERT_EQ(b.size(), 44u + 2004u);
    EXPECT_EQ(Le32(b, 40), 2004u);
    EXPECT_EQ(Le32(b, 4), b.size() - 8);
}

TEST_F(TWAVStreamFormatTest, SpectraAreNotTaken)
{
    auto *spectrum = Sources.Add(u"F", dtFloat64, 16, std::vector<double>{1, 2});
    spectrum->SetDomain(TDomain::dmFrequency);
    EXPECT_FALSE(StreamFormat().CanAddSource(spectrum));
}

} // namespace
} // namespace kelvara
