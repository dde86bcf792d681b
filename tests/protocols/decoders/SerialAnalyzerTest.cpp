/*
 * Checks a serial line analyser from its parts up to the whole sink. The first tests take the
 * parts alone: the period estimate from signal edges, the checks on a received frame, the byte
 * form of the settings, and the log with its observer. The fixture tests then send encoded UART
 * samples through a source into the sink, change settings through its panel and read the decoded
 * characters from its log. A panel change acts on the selected entry: entry 0 holds the defaults
 * for sources connected later, and the entries after it belong to connected sources. The storage
 * tests also need the message loop, because a load is completed by a deferred message.
 */
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RangeVariant.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"
#include "protocols/decoders/TPLL.h"
#include "protocols/decoders/TSinkSerialAnalyzer.h"
#include "signals/SignalFlags.h"
#include "support/CatalogueTexts.h"
#include "support/LateWriteErrors.h"
#include "support/SignalGraphTestSupport.h"
#include "support/TemporaryFolder.h"
#include "support/UartEncoder.h"

#include <algorithm>
#include <array>
#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using graph_test::TSampleSource;

// The chunk that holds the settings bytes inside an input container. A container without it stands
// for unchanged defaults.
constexpr TFourChars ChunkConfig = TFourChars::FromText("SERC");

// Edges are sample positions in rising order. Initial is the period to start from and Expected the
// refined one, both in samples, with 0 for no estimate.
struct TPllCase
{
    std::vector<std::int32_t> Edges;
    std::int32_t Initial;
    double Expected;
};

// An interval is first divided by the number of periods it spans. In the second case 150 samples
// count as two periods of 75, and the mean of 100 and 75 is 87.5, whereas 250 samples over three
// periods would give 83.3.
TEST(SerialAnalyzerPLL, EstimatesTheMeanPeriodOfTheEvaluatedIntervals)
{
    const TPllCase cases[] = {
        // The interval of 200 spans two periods.
        {{0, 100, 200, 400}, 100, 100},
        // 150 samples round to two periods (ties to even).
        {{0, 100, 250}, 100, 87.5},
        // A one-sample glitch is skipped and does not pull the mean down.
        {{0, 100, 101, 201}, 100, 100},
        // An interval shorter than half the period leaves the period as it was.
        {{0, 100, 130, 230}, 100, 100},
        // Nothing to evaluate: no estimate.
        {{0, 1}, 100, 0},
        {{5}, 100, 0},
    };
    for (const TPllCase &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Edges));
        TPLL pll;
        for (const std::int32_t edge : c.Edges) {
            pll.addEdge(edge, false);
        }
        // The count includes edges that the estimate skips: the glitch case still reports four.
        EXPECT_EQ(pll.getEdgeCount(), c.Edges.size());
        // Despite its name, the call returns a period in samples, not a rate.
        EXPECT_DOUBLE_EQ(pll.getFrequency(c.Initial), c.Expected);
        pll.Clear();
        EXPECT_EQ(pll.getEdgeCount(), 0U);
    }
}

// Takes the bits in the order they are received: start bit, data bits with the lowest first, then
// parity if there is one, then the stop bits.
TSerialAnalyzerFrame FrameOf(const std::vector<int> &bits)
{
    TSerialAnalyzerFrame frame;
    for (const int bit : bits) {
        frame.AddBit(bit != 0);
    }
    return frame;
}

// After the start bit come 1 0 0 0 0 0 1 0, lowest bit first, which is 1 + 64 = 0x41. A width of 0
// or 9 data bits gives 0, and so does a bit beyond the ten added.
TEST(SerialAnalyzerFrame, DataAndChecks)
{
    const TSerialAnalyzerFrame a = FrameOf({0, 1, 0, 0, 0, 0, 0, 1, 0, 1});
    EXPECT_EQ(a.GetData(8), 0x41);
    EXPECT_EQ(a.GetData(9), 0);
    EXPECT_EQ(a.GetData(0), 0);
    EXPECT_EQ(a.GetBit(16), 0);
    struct TCase
    {
        // Parity 0 is none, 1 odd, 2 even, 3 a bit that must be 1 and 4 a bit that must be 0.
        std::uint8_t Parity, StopBits;
        std::vector<int> Bits;
        TSerialFrameCheck Expected;
    };
    const TCase cases[] = {
        {0, 1, {0, 1, 0, 0, 0, 0, 0, 1, 0, 1}, sfcOK},
        {0, 1, {1, 1, 0, 0, 0, 0, 0, 1, 0, 1}, sfcStartBitError},
        {0, 1, {0, 1, 0, 0, 0, 0, 0, 1, 0, 0}, sfcStopBitError},
        // One of two stop bits at 1 is enough.
        {0, 2, {0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1}, sfcOK},
        {0, 2, {0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0}, sfcStopBitError},
        {3, 1, {0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1}, sfcParityError},
        {3, 1, {0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1}, sfcOK},
        {4, 1, {0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1}, sfcParityError},
        // 0x41 has two ones: even parity bit 0, odd parity bit 1.
        {2, 1, {0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1}, sfcOK},
        {2, 1, {0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1}, sfcParityError},
        {1, 1, {0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1}, sfcOK},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Bits));
        // The data bits keep their default of 8, so in these frames bit 9 is the parity bit, or
        // the first stop bit when there is no parity.
        TSerialAnalyzerSettings1 config;
        config.Parity = c.Parity;
        config.StopBits = c.StopBits;
        EXPECT_EQ(CheckFrame(config, FrameOf(c.Bits)), c.Expected);
    }
}

TEST(SerialAnalyzerSettings, BytesAndRanges)
{
    const TSerialAnalyzerSettingsBytes defaults = {
        0xFF, 0xFF, 0xFF, 0xFF, 8, 0, 1, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(SettingsToBytes(TSerialAnalyzerSettings1{}), defaults);
    TSerialAnalyzerSettings1 config;
    config.BitRate = 9600;
    config.DataBits = 7;
    config.Parity = 2;
    config.StopBits = 2;
    config.MidLevel = 1.5;
    config.AutoMidLevel = false;
    // Length follows from other fields and has to be brought up to date after they are set
    // directly. It counts data, parity and stop bits but not the start bit: 7 + 1 + 2 = 10 here,
    // and 8 + 1 = 9 for the defaults.
    UpdateFrameLength(config);
    // The stored form is fixed byte by byte, because saved files depend on it. Numbers go low byte
    // first: 9600 is 0x2580 and is stored as 0x80, 0x25.
    const TSerialAnalyzerSettingsBytes bytes = {
        0x80, 0x25, 0, 0, 7, 2, 2, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0};
    EXPECT_EQ(SettingsToBytes(config), bytes);
    EXPECT_EQ(ConfigText(config), u"7E2");
    TSerialAnalyzerSettings1 read;
    SettingsFromBytes(read, bytes.data(), bytes.size());
    EXPECT_EQ(read, config);
}

TEST(SerialAnalyzerSettings, OutOfRangeFieldsTakeTheirDefaults)
{
    struct TCase
    {
        std::size_t Offset;
        std::vector<std::uint8_t> Bytes;
    };
    // Values just outside a range matter most here: 4 data bits where 5 is the least, 3 stop bits
    // where 2 is the most, and a bit rate of -2 where -1 still means automatic.
    const TCase cases[] = {
        {0, {0, 0, 0, 0}},             // bit rate 0
        {0, {0xFE, 0xFF, 0xFF, 0xFF}}, // bit rate -2
        {0, {0x01, 0xCA, 0x9A, 0x3B}}, // 10^9 + 1
        {4, {200}},
        {4, {4}},
        {5, {5}},
        {6, {0}},
        {6, {3}},
        {8, {2}},
        {9, {0, 0, 0, 0, 0, 0, 0xF8, 0x7F}}, // NaN
        {17, {7}},
    };
    const TSerialAnalyzerSettings1 defaults;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Offset);
        // Each case starts from valid bytes and damages one field, so a difference in the result
        // points to that field.
        TSerialAnalyzerSettingsBytes bytes = SettingsToBytes(defaults);
        std::copy(
            c.Bytes.begin(), c.Bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.Offset));
        TSerialAnalyzerSettings1 read;
        // A wrong Length is planted first. The result must equal the defaults, so
        // SettingsFromBytes has to set this field as well and may not leave the 40 in place.
        read.Length = 40;
        SettingsFromBytes(read, bytes.data(), bytes.size());
        EXPECT_EQ(read, defaults);
    }
}

// What a window shows of the log: the lines as the observer reports them.
struct TShownLog final : ISerialAnalyzerLogObserver
{
    // Keeps a reference, so the log has to outlive this observer.
    explicit TShownLog(const TSerialAnalyzerLog &log)
        : Log(log)
    {}
    void LinesAppended(std::size_t first) override
    {
        // Cuts the copy back to the first reported line and refills it from the log. If the report
        // starts beyond the copy, the refill begins at the end of the copy, so no line is left
        // out.
        Shown.resize(std::min(first, Shown.size()));
        Shown.insert(Shown.end(),
                     Log.Lines().begin() + static_cast<std::ptrdiff_t>(Shown.size()),
                     Log.Lines().end());
    }
    // Removed lines are the oldest ones, so they leave at the front and the rest move down by
    // count.
    void LinesRemoved(std::size_t count) override
    {
        // The assertion returns on failure, which keeps the erase below from running past the end
        // of the copy.
        ASSERT_LE(count, Shown.size());
        Shown.erase(Shown.begin(), Shown.begin() + static_cast<std::ptrdiff_t>(count));
    }
    void LinesCleared() override { Shown.clear(); }

    const TSerialAnalyzerLog &Log;
    std::deque<WideString> Shown;
};

// A saved log is the lines with CR LF; a save the disk refuses raises, leaves no new file and
// the old file as it was.
TEST(SerialAnalyzerLog, ASaveThatFailsLeavesTheOldFileAsItWas)
{
    const testing::TTemporaryFolder folder;
    const std::filesystem::path file = folder / "log.txt";
    const WideString name = Utf8ToWide(file.string());
    TSerialAnalyzerLog log;
    log.Add(u"0x41 'A'");
    log.Add(u"0x42 'B'");
    log.SaveToFile(name);
    EXPECT_EQ(testing::TTemporaryFolder::ReadFile(file), "0x41 'A'\r\n0x42 'B'\r\n");
    log.Add(u"0x43 'C'");
    {
        // The limit lies below the size of the text, so the write must fail. The braces end it
        // before the file is read back, and later file access is not affected.
        const test::TFileSizeLimit full(4);
        EXPECT_THROW(log.SaveToFile(name), EWriteError);
    }
    EXPECT_EQ(testing::TTemporaryFolder::ReadFile(file), "0x41 'A'\r\n0x42 'B'\r\n");
    // A single entry means that the failed save left no partial or temporary file beside the log.
    EXPECT_EQ(testing::TTemporaryFolder::EntryCount(folder.Path()), 1);
}

// The log never holds more than MaxLines lines, checked on every line appended, within an
// update or not: the oldest go first, and the window hears of the lines that went before
// the new ones.
TEST(SerialAnalyzerLog, KeepsItsNewestLinesOnly)
{
    const auto text = [](std::size_t i) { return Utf8ToWide(std::to_string(i)); };
    // More than twice the limit, so that lines which were themselves added after the first
    // removals are removed too.
    const std::size_t total = 2 * TSerialAnalyzerLog::MaxLines + 5;
    // Three ways to group the same lines: one per update, a thousand per update, and all of them
    // in a single update, where the limit has to hold long before EndUpdate.
    for (const std::size_t perUpdate : {std::size_t{1}, std::size_t{1000}, total}) {
        SCOPED_TRACE(perUpdate);
        TSerialAnalyzerLog log;
        TShownLog shown(log);
        log.SetObserver(&shown);
        for (std::size_t i = 0; i < total; ++i) {
            if (i % perUpdate == 0) {
                log.BeginUpdate();
            }
            log.Add(text(i));
            ASSERT_LE(log.Count(), TSerialAnalyzerLog::MaxLines) << i;
            // The second condition closes the last group, which may be shorter than the others.
            // Without it an update would stay open and the observer could miss the final lines.
            if ((i + 1) % perUpdate == 0 || i + 1 == total) {
                log.EndUpdate();
            }
        }
        ASSERT_EQ(log.Count(), TSerialAnalyzerLog::MaxLines);
        EXPECT_EQ(log.Lines().front(), text(total - TSerialAnalyzerLog::MaxLines));
        EXPECT_EQ(log.Lines().back(), text(total - 1));
        // The copy was built from the reports alone, so equality shows that removals and additions
        // were reported completely and in the right order.
        EXPECT_TRUE(shown.Shown == log.Lines());
        // Detached before the scope ends, because the observer is destroyed before the log.
        log.SetObserver(nullptr);
    }
}

// Owns the sinks and sources of a test and takes them down in a fixed order, so the test bodies
// can work with plain pointers.
class SerialAnalyzerTest : public ::testing::Test
{
protected:
    SerialAnalyzerTest()
    {
        RegisterRangeVariantType();
        test::FillTextTablesFromCatalogue();
    }
    // The order matters: sinks let go of their sources first, then the sinks are released, then
    // the sources. The current message loop is reset last, because Loop is a member and is about
    // to be destroyed.
    ~SerialAnalyzerTest() override
    {
        for (const TComPtr<ISink> &sink : Sinks) {
            (void)sink->DisconnectSources();
        }
        Sinks.clear();
        Sources.clear();
        if (HasCurrentMessageLoop()) {
            SetCurrentMessageLoop(nullptr);
        }
    }

    // The returned pointer does not own the sink. The reference in Sinks keeps it alive until the
    // fixture is torn down.
    TSinkSerialAnalyzer *NewSink()
    {
        TSinkSerialAnalyzer *sink = CreateObject<TSinkSerialAnalyzer>();
        Sinks.emplace_back(static_cast<ISink *>(sink));
        return sink;
    }

    // At the default of 1e6 samples per second, a bit at 10000 bits per second is 100 samples
    // long. The sample counts in the tests below build on this.
    TSampleSource *NewSource(double sampleRate = 1e6)
    {
        TComPtr<TSampleSource> source = CreateObject<TSampleSource>();
        source->SetSampleFrequency(sampleRate);
        Sources.push_back(source);
        return source.Get();
    }

    // Sends the samples as one block (a single measurement) or as blocks of `block` samples
    // of one stream.
    static void
    Send(TSampleSource *source, const std::vector<double> &samples, std::size_t block = 0)
    {
        if (block == 0) {
            source->SetBlock(samples);
            source->Announce(ChangeNewData);
            return;
        }
        // The first block is announced without ChangeStreamContinues and so starts a new stream;
        // the later ones continue it. The last block may be shorter than the others.
        for (std::size_t at = 0; at < samples.size(); at += block) {
            const std::size_t end = std::min(samples.size(), at + block);
            source->SetBlock(
                std::vector<double>(samples.begin() + static_cast<std::ptrdiff_t>(at),
                                    samples.begin() + static_cast<std::ptrdiff_t>(end)));
            source->Announce(ChangeNewData | (at > 0 ? ChangeStreamContinues : 0));
        }
    }

    static std::vector<std::string> Lines(TSinkSerialAnalyzer *sink)
    {
        std::vector<std::string> lines;
        for (const WideString &line : sink->Log().Lines()) {
            lines.push_back(WideToUtf8(line));
        }
        return lines;
    }

    // The size is compared first because the subtraction is unsigned and would wrap for a text
    // shorter than its expected end.
    static bool EndsWith(const std::string &text, const std::string &end)
    {
        return text.size() >= end.size()
               && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }

    // Outlives the sinks, whose hidden windows it serves.
    TManualMessageLoop Loop;
    std::vector<TComPtr<ISink>> Sinks;
    std::vector<TComPtr<TSampleSource>> Sources;
};

// 'U' is 0x55, so with start and stop bit its frame alternates on every bit and gives an edge
// every 100 samples. The rate has to be reported in the block that brings the 26th crossing,
// neither earlier nor later.
TEST_F(SerialAnalyzerTest, DetectsTheRateSynchronisesAndDecodes)
{
    TSinkSerialAnalyzer *sink = NewSink();
    TSampleSource *source = NewSource();
    ASSERT_GE(sink->ConnectSource(source), 0);
    // The loop below takes the first log line as the moment of detection, so lines that are
    // already there have to go.
    sink->Log().Clear();
    const test::TUartSettings s;
    const std::vector<double> samples = EncodeUart(s, std::vector<std::uint32_t>(8, 'U'));
    // Count the crossings of the mid level (0) to find the block that brings the 26th.
    const std::size_t block = 700;
    std::size_t crossings = 0;
    std::size_t expectedBlock = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        // The counter moves only on a crossing, so the comparison with 26 holds for exactly one
        // sample. Dividing its index by the block size gives the number of its block.
        if ((samples[i] > 0) != (samples[i - 1] > 0) && ++crossings == 26) {
            expectedBlock = i / block;
        }
    }
    const std::string name = WideToUtf8(TSinkSerialAnalyzer::SourceDisplayName(source));
    // 0 doubles as "not detected yet". That works because 26 crossings at 100 samples each need at
    // least 2500 samples, which puts the detection in block 3 or later.
    std::size_t detectedIn = 0;
    for (std::size_t at = 0, index = 0; at < samples.size(); at += block, ++index) {
        const std::size_t end = std::min(samples.size(), at + block);
        source->SetBlock(std::vector<double>(samples.begin() + static_cast<std::ptrdiff_t>(at),
                                             samples.begin() + static_cast<std::ptrdiff_t>(end)));
        source->Announce(ChangeNewData | (at > 0 ? ChangeStreamContinues : 0));
        if (detectedIn == 0 && sink->Log().Count() > 0) {
            detectedIn = index;
        }
    }
    EXPECT_EQ(detectedIn, expectedBlock);
    // The log starts with the detected rate, then the line that names rate and frame layout on
    // synchronisation, then one line per character.
    const std::vector<std::string> lines = Lines(sink);
    ASSERT_GE(lines.size(), 3U);
    EXPECT_EQ(lines[0].rfind(name + " ", 0), 0U) << lines[0];
    EXPECT_NE(lines[0].find("10000"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind(name + " ", 0), 0U);
    EXPECT_TRUE(EndsWith(lines[1], "@ 10000 8N1")) << lines[1];
    for (std::size_t i = 2; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], name + " 0x55 U");
    }
}

// Automatic rate and mid level under other frame layouts, polarities and a rate that is off
// the nominal one.
TEST_F(SerialAnalyzerTest, DecodesFrameLayoutsAndPolarities)
{
    struct TCase
    {
        // Parity uses the codes of the settings, and RateError is a fraction of the nominal rate:
        // 0.03 turns 10000 into 10300.
        int DataBits, Parity, StopBits;
        bool Inverted;
        double RateError;
        const char *Config;
        double Rate;
    };
    const TCase cases[] = {
        {8, 0, 1, true, 0.0, "8N1", 10000},
        {7, 2, 2, false, 0.03, "7E2", 10300},
        {5, 1, 1, true, -0.02, "5O1", 9800},
        {6, 3, 2, false, 0.0, "6M2", 10000},
        {8, 4, 1, false, 0.01, "8S1", 10100},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Config);
        TSinkSerialAnalyzer *sink = NewSink();
        TSerialAnalyzerPanel &panel = sink->Panel();
        // The panel takes box positions, not values: position 0 means 5 data bits or 1 stop bit.
        // These changes come before the source is connected, so they go to the defaults, which the
        // new source then takes over.
        panel.DataBitsChanged(c.DataBits - 5);
        panel.ParityChanged(c.Parity);
        panel.StopBitsChanged(c.StopBits - 1);
        panel.SignalTypeChanged(c.Inverted ? 1 : 0);
        TSampleSource *source = NewSource();
        ASSERT_GE(sink->ConnectSource(source), 0);
        test::TUartSettings s;
        s.nDataBits = c.DataBits;
        s.nParity = c.Parity;
        s.nStopBits = c.StopBits;
        s.bInverted = c.Inverted;
        s.dRateError = c.RateError;
        // Levels of 0 and 3.3 volts lie on one side of zero, so decoding works only if the mid
        // level is found from the signal.
        s.dLowVolts = 0;
        s.dHighVolts = 3.3;
        // Idle gaps let a decoder that synchronised on a data bit find the true start bits.
        s.nGap = 1500;
        // No character is above 0x1F, so the same text fits the case with five data bits.
        const std::vector<std::uint32_t> text{0x15, 0x0A, 0x15, 0x15, 0x1F, 0x15, 0x15, 0x15};
        Send(source, EncodeUart(s, text), 500);
        const std::vector<std::string> lines = Lines(sink);
        ASSERT_GE(lines.size(), 2U);
        // Crossings fall on whole samples: the estimate is within a few tenths of a percent.
        EXPECT_TRUE(EndsWith(lines[1], std::string(" ") + c.Config)) << lines[1];
        const std::size_t at = lines[1].find("@ ");
        ASSERT_NE(at, std::string::npos) << lines[1];
        EXPECT_NEAR(std::stod(lines[1].substr(at + 2)), c.Rate, c.Rate * 0.005) << lines[1];
        // The last characters come after a gap: they are decoded as sent, without error.
        ASSERT_GE(lines.size(), 5U);
        // The three bytes are the UTF-8 form of U+2415, the control picture for 0x15: 0x2400 plus
        // the code.
        EXPECT_TRUE(EndsWith(lines[lines.size() - 3], "0x15 \xE2\x90\x95")) << lines[lines.size() - 3];
        EXPECT_TRUE(EndsWith(lines[lines.size() - 2], "0x15 \xE2\x90\x95")) << lines[lines.size() - 2];
        EXPECT_TRUE(EndsWith(lines.back(), "0x15 \xE2\x90\x95")) << lines.back();
    }
}

// A line that is already busy when the detection starts: the first interval counts from the
// first crossing, so the estimate finds the bit, not the distance from the block start.
TEST_F(SerialAnalyzerTest, DetectionStartingInABurstFindsTheRate)
{
    TSinkSerialAnalyzer *sink = NewSink();
    TSampleSource *source = NewSource();
    ASSERT_GE(sink->ConnectSource(source), 0);
    test::TUartSettings s;
    s.nIdleBefore = 0;
    std::vector<double> samples = EncodeUart(s, std::vector<std::uint32_t>(8, 'U'));
    // Start 13 samples into the second bit of the first character.
    samples.erase(samples.begin(), samples.begin() + 113);
    Send(source, samples);
    const std::vector<std::string> lines = Lines(sink);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("10000"), std::string::npos) << lines[0];
}

TEST_F(SerialAnalyzerTest, FramesSplitOverBlocksDecodeAsInOneBlock)
{
    TSinkSerialAnalyzer *sink = NewSink();
    sink->Panel().Select(0);
    // With a fixed rate there is no detection phase and no line about a detected rate, so each
    // round logs one synchronisation line and two characters.
    sink->Panel().BitRateChanged(u"10000");
    TSampleSource *source = NewSource();
    ASSERT_GE(sink->ConnectSource(source), 0);
    test::TUartSettings s;
    const std::vector<double> samples = EncodeUart(s, {'A', 'B'});
    const std::string name = WideToUtf8(TSinkSerialAnalyzer::SourceDisplayName(source));
    // Cuts before, within and after the stop bit of the first character and at odd places.
    for (const std::size_t block : {std::size_t{0},
                                    std::size_t{1090},
                                    std::size_t{1100},
                                    std::size_t{1060},
                                    std::size_t{37},
                                    std::size_t{1}}) {
        SCOPED_TRACE(block);
        // Each round sends the samples as a new stream to the same sink. The exact line count
        // therefore also shows that no half-received frame is left over from the round before.
        sink->Log().Clear();
        Send(source, samples, block);
        const std::vector<std::string> lines = Lines(sink);
        ASSERT_EQ(lines.size(), 3U);
        EXPECT_TRUE(EndsWith(lines[0], "@ 10000 8N1")) << lines[0];
        EXPECT_EQ(lines[1], name + " 0x41 A");
        EXPECT_EQ(lines[2], name + " 0x42 B");
    }
}

// A change of a source's configuration decodes the block that source holds again: the user
// need not reconnect it.
TEST_F(SerialAnalyzerTest, AChangedConfigurationDecodesThePresentBlockAgain)
{
    // Sent is how the samples are really encoded. The sink first reads them as 10000 8N1, and
    // Change then sets the source's entry to match.
    struct TCase
    {
        const char *Name;
        test::TUartSettings Sent;
        std::function<void(TSerialAnalyzerPanel &)> Change;
        const char *Config;
    };
    test::TUartSettings inverted;
    inverted.bInverted = true;
    test::TUartSettings sevenEven;
    sevenEven.nDataBits = 7;
    sevenEven.nParity = 2;
    test::TUartSettings slower;
    slower.dBitRate = 5000;
    const TCase cases[] = {
        {"type", inverted, [](TSerialAnalyzerPanel &p) { p.SignalTypeChanged(1); }, "10000 8N1"},
        {"data bits",
         sevenEven,
         [](TSerialAnalyzerPanel &p) {
             p.DataBitsChanged(2);
             p.ParityChanged(2);
         },
         "10000 7E1"},
        {"bit rate",
         slower,
         [](TSerialAnalyzerPanel &p) { p.BitRateChanged(u"5000"); },
         "5000 8N1"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSinkSerialAnalyzer *sink = NewSink();
        sink->Panel().Select(0);
        sink->Panel().BitRateChanged(u"10000");
        TSampleSource *source = NewSource();
        // The block is placed before the connection and never announced again, so the lines
        // checked below can only come from the panel change.
        source->SetBlock(EncodeUart(c.Sent, {'A', 'B'}));
        ASSERT_GE(sink->ConnectSource(source), 0);
        sink->Log().Clear();
        // Entry 1 is the connected source. On entry 0 the change would reach the defaults alone.
        sink->Panel().Select(1);
        c.Change(sink->Panel());
        const std::string name = WideToUtf8(TSinkSerialAnalyzer::SourceDisplayName(source));
        const std::vector<std::string> lines = Lines(sink);
        ASSERT_GE(lines.size(), 3U);
        // Only the last three lines are checked, because a case may make two changes and each of
        // them may decode the block again with a layout that is still half set.
        EXPECT_TRUE(EndsWith(lines[lines.size() - 3], std::string("@ ") + c.Config))
            << lines[lines.size() - 3];
        EXPECT_EQ(lines[lines.size() - 2], name + " 0x41 A");
        EXPECT_EQ(lines.back(), name + " 0x42 B");
        // The defaults concern sources connected later: their change decodes nothing.
        sink->Log().Clear();
        // Back on the defaults entry, a change must leave the log empty even though a source is
        // connected and holds a block.
        sink->Panel().Select(0);
        sink->Panel().SignalTypeChanged(0);
        EXPECT_TRUE(Lines(sink).empty());
    }
}

// The second line starts later than the first, so the characters of the two lines alternate in
// time: a, b, c, d. The log has to follow this order and not list one source after the other.
TEST_F(SerialAnalyzerTest, LinesAreMergedInTimeOrderWithErrorsMarked)
{
    TSinkSerialAnalyzer *sink = NewSink();
    sink->Panel().BitRateChanged(u"10000");
    TSampleSource *a = NewSource();
    TSampleSource *b = NewSource();
    ASSERT_GE(sink->ConnectSource(a), 0);
    ASSERT_GE(sink->ConnectSource(b), 0);
    sink->Log().Clear();
    test::TUartSettings s;
    s.nGap = 500;
    const std::vector<double> first = EncodeUart(s, {'a', 'c'});
    s.nIdleBefore = 650;
    // Frames are built bit by bit here instead of from characters, so that a single stop bit can
    // be changed.
    std::vector<std::vector<int>> frames{test::UartFrameBits(s, 'b'), test::UartFrameBits(s, 'd')};
    frames[1].back() = 0; // the stop bit of 'd' is broken
    std::vector<double> second = EncodeUartFrames(s, frames);
    // Makes the second block end 2000 samples after the first, which is the length of two
    // characters.
    second.resize(first.size() + 2000, -5);
    const std::string na = WideToUtf8(TSinkSerialAnalyzer::SourceDisplayName(a));
    const std::string nb = WideToUtf8(TSinkSerialAnalyzer::SourceDisplayName(b));
    a->SetBlock(first);
    b->SetBlock(second);
    // One pass for both lines: the changes of both sources are announced together.
    sink->Log().Clear();
    // Both sources hold their changes back, so the sink sees one common change. After the first
    // release the log must still be empty; the second release starts the decoding of both lines.
    a->HoldChanges(true);
    b->HoldChanges(true);
    a->Announce(ChangeNewData);
    b->Announce(ChangeNewData);
    a->ReleaseChanges();
    EXPECT_EQ(sink->Log().Count(), 0U);
    b->ReleaseChanges();
    std::vector<std::string> lines;
    // Synchronisation lines do not contain " 0x", so this keeps just the characters.
    for (const std::string &line : Lines(sink)) {
        if (line.find(" 0x") != std::string::npos) {
            lines.push_back(line);
        }
    }
    // The broken stop bit of 'd' is taken for the next start bit, which then fails as well.
    ASSERT_GE(lines.size(), 4U) << ::testing::PrintToString(Lines(sink));
    EXPECT_EQ(lines[0], na + " 0x61 a");
    EXPECT_EQ(lines[1], nb + " 0x62 b");
    EXPECT_EQ(lines[2], na + " 0x63 c");
    // The prefix ends with a space because the error text follows the character on the same line.
    EXPECT_EQ(lines[3].rfind(nb + " 0x64 d ", 0), 0U) << lines[3];
    EXPECT_NE(lines[3].find("stop"), std::string::npos) << lines[3];
}

// At 1e6 samples per second, 600000 bits per second leaves less than two samples per bit. The 100
// samples go out as two blocks, so two messages are expected, and the line state stays 0.
TEST_F(SerialAnalyzerTest, FixedRateTooHighForTheSampleRateIsReportedPerBlock)
{
    TSinkSerialAnalyzer *sink = NewSink();
    sink->Panel().BitRateChanged(u"600000");
    TSampleSource *source = NewSource();
    ASSERT_GE(sink->ConnectSource(source), 0);
    sink->Log().Clear();
    Send(source, std::vector<double>(100, 1.0), 50);
    ASSERT_EQ(sink->Log().Count(), 2U);
    EXPECT_EQ(sink->Line(0)->State, 0);
}

TEST_F(SerialAnalyzerTest, SoundBehaviour)
{
    // A constant block keeps a mid level equal to its value; signals beyond 10^6 work.
    {
        TSinkSerialAnalyzer *sink = NewSink();
        TSampleSource *source = NewSource();
        ASSERT_GE(sink->ConnectSource(source), 0);
        Send(source, std::vector<double>(50, 3.25));
        EXPECT_EQ(sink->Line(0)->Config.MidLevel, 3.25);
        // 1e6 is halfway between the lowest sample, -2e6, and the highest, 4e6.
        Send(source, std::vector<double>{-2e6, 4e6, 1e6});
        EXPECT_EQ(sink->Line(0)->Config.MidLevel, 1e6);
        // A block without samples has no lowest or highest value, so the level found before has to
        // stay.
        Send(source, std::vector<double>{});
        EXPECT_EQ(sink->Line(0)->Config.MidLevel, 1e6);
    }
    // A received line feed shows as its control picture, Latin-1 codes as themselves.
    {
        TSinkSerialAnalyzer *sink = NewSink();
        sink->Panel().BitRateChanged(u"10000");
        TSampleSource *source = NewSource();
        ASSERT_GE(sink->ConnectSource(source), 0);
        Send(source, EncodeUart(test::TUartSettings{}, {0x0A, 0x7F, 0xE9}));
        const auto &lines = sink->Log().Lines();
        // One synchronisation line and three characters. The last six characters of a line are the
        // hexadecimal code, a space and the sign shown for it.
        ASSERT_EQ(lines.size(), 4U);
        EXPECT_EQ(lines[1].substr(lines[1].size() - 6), u"0x0A \u240A");
        EXPECT_EQ(lines[2].substr(lines[2].size() - 6), u"0x7F \u2421");
        EXPECT_EQ(lines[3].substr(lines[3].size() - 6), u"0xE9 \u00E9");
    }
    // A stored configuration of 200 data bits loads as 8; a sink freed before its deferred
    // end of loading receives nothing.
    {
        SetCurrentMessageLoop(&Loop);
        TMemoryStream stream;
        TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
        PChunkItem chunk = iff->Root();
        bool parent = true;
        TSinkSerialAnalyzer *saved = NewSink();
        saved->Panel().BitRateChanged(u"9600");
        (void)saved->SaveToIFFStream(iff, chunk, parent, 0);
        // pDeeper leads to the first child and pLower to the next sibling, so the loop ends on the
        // first input container, which holds the defaults.
        PChunkItem container = chunk->pDeeper;
        while (container != nullptr && container->sTypeID != TFourChars::FromText("INP ")) {
            container = container->pLower;
        }
        ASSERT_NE(container, nullptr);
        TSerialAnalyzerSettingsBytes bytes = SettingsToBytes(saved->DefaultConfig());
        // Byte 4 is the number of data bits. The bit rate beside it stays valid and has to survive
        // the load.
        bytes[4] = 200;
        (void)TIFFHelper(iff, container).Write(ChunkConfig, bytes.data(), bytes.size(), true);
        {
            // The reference ends with these braces, before the loop runs. Its end-of-load message
            // is then handled when the sink no longer exists, and this must have no effect.
            TComPtr<ISink> held(static_cast<ISink *>(CreateObject<TSinkSerialAnalyzer>()));
            auto *loaded = static_cast<TSinkSerialAnalyzer *>(held.Get());
            (void)loaded->LoadFromIFFStream(iff, chunk, 0);
            EXPECT_EQ(loaded->DefaultConfig().DataBits, 8);
            EXPECT_EQ(loaded->DefaultConfig().BitRate, 9600);
        }
        Loop.ProcessMessages();
        iff->Free();
    }
}

TEST_F(SerialAnalyzerTest, ConfigurationsAreSavedAndRestored)
{
    SetCurrentMessageLoop(&Loop);
    TSinkSerialAnalyzer *sink = NewSink();
    TSampleSource *first = NewSource();
    TSampleSource *second = NewSource();
    ASSERT_GE(sink->ConnectSource(first), 0);
    ASSERT_GE(sink->ConnectSource(second), 0);
    TSerialAnalyzerPanel &panel = sink->Panel();
    // The defaults entry and one entry for each of the two sources.
    ASSERT_EQ(panel.Entries().size(), 3U);
    // Entry 2 is the second source, which is Line(1) of the sink, since lines are counted without
    // the defaults.
    panel.Select(2);
    panel.DataBitsChanged(2);
    panel.ParityChanged(2);
    panel.StopBitsChanged(1);
    panel.BitRateChanged(u"9600");
    panel.MidLevelChanged(u"1.5");
    // What the boxes show follows each change.
    EXPECT_EQ(panel.State().DataBitsIndex, 2);
    EXPECT_EQ(panel.State().BitRateText, u"9600");
    // The typed 1.5 is not one of the choices in the list, so no position is selected.
    EXPECT_EQ(panel.State().MidLevelIndex, -1);

    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem chunk = iff->Root();
    bool parent = true;
    (void)sink->SaveToIFFStream(iff, chunk, parent, 0);
    std::vector<PChunkItem> containers;
    for (PChunkItem child = chunk->pDeeper; child != nullptr; child = child->pLower) {
        if (child->sID == TFourChars::FromText("RIFF")
            && child->sTypeID == TFourChars::FromText("INP ")) {
            containers.push_back(child);
        }
    }
    TIFFHelper fields(iff, chunk);
    EXPECT_TRUE(fields.Contains(TFourChars::FromText("RECT")));
    EXPECT_EQ(fields.ReadLongInt(TFourChars::FromText("ATOP"), -1), 0);
    ASSERT_EQ(containers.size(), 3U);
    // The defaults and the first source were never changed, so nothing is stored for them. Only
    // the third container, that of the second source, has settings.
    EXPECT_FALSE(TIFFHelper(iff, containers[0]).Contains(ChunkConfig));
    EXPECT_FALSE(TIFFHelper(iff, containers[1]).Contains(ChunkConfig));
    TSerialAnalyzerSettingsBytes bytes{};
    ASSERT_TRUE(TIFFHelper(iff, containers[2]).Read(ChunkConfig, bytes.data(), bytes.size()));
    const TSerialAnalyzerSettingsBytes expected = {
        0x80, 0x25, 0, 0, 7, 2, 2, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0};
    EXPECT_EQ(bytes, expected);

    // The end of the load comes after the loader connected the sources, or before (a box
    // that an object loaded later shows runs the loop): the configurations wait for them.
    for (const bool endFirst : {false, true}) {
        SCOPED_TRACE(endFirst ? "end of the load first" : "sources first");
        TSinkSerialAnalyzer *loaded = NewSink();
        (void)loaded->LoadFromIFFStream(iff, chunk, 0);
        if (endFirst) {
            Loop.ProcessMessages();
        }
        // Both source containers count as pending, also the one without stored settings, because
        // the settings are assigned to sources by their order.
        EXPECT_EQ(loaded->PendingLoadedConfigs(), 2U);
        ASSERT_GE(loaded->ConnectSource(NewSource()), 0);
        ASSERT_GE(loaded->ConnectSource(NewSource()), 0);
        Loop.ProcessMessages();
        EXPECT_EQ(loaded->PendingLoadedConfigs(), 0U);
        ASSERT_NE(loaded->Line(1), nullptr);
        // The stored settings must reach the second connected source, and the check after it shows
        // that the first one keeps the automatic bit rate.
        EXPECT_EQ(loaded->Line(1)->Config, sink->Line(1)->Config);
        EXPECT_EQ(loaded->Line(0)->Config.BitRate, -1);
    }
    iff->Free();
}

TEST_F(SerialAnalyzerTest, AStoredValueTheConfigurationCannotTakeIsNotedAndKeepsItsDefault)
{
    SetCurrentMessageLoop(&Loop);
    TSinkSerialAnalyzer *sink = NewSink();
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem chunk = iff->Root();
    bool parent = true;
    (void)sink->SaveToIFFStream(iff, chunk, parent, 0);
    const std::array<TFourChars, 2> input{TFourChars::FromText("RIFF"),
                                          TFourChars::FromText("INP ")};
    // Index 0 picks the first input container, so the damaged byte ends up in the defaults of the
    // loaded sink.
    PChunkItem first = iff->FindStdChunkIn(chunk, input, 0);
    ASSERT_NE(first, nullptr);
    const TSerialAnalyzerSettings1 defaults;
    // One byte of the stored configuration: the parity (offset 5), the data bits (4), the stop
    // bits (6) or the signal type (8).
    struct TCase
    {
        std::size_t Offset;
        std::uint8_t Value;
        bool Noted;
    };
    for (const TCase c :
         {TCase{5, 2, false}, {5, 9, true}, {4, 3, true}, {6, 3, true}, {8, 7, true}}) {
        SCOPED_TRACE(::testing::Message() << c.Offset << " " << int{c.Value});
        TSerialAnalyzerSettingsBytes bytes = SettingsToBytes(defaults);
        bytes[c.Offset] = c.Value;
        (void)TIFFHelper(iff, first).Write(ChunkConfig, bytes.data(), bytes.size(), true);
        // A new sink per case, so a value taken over in one case cannot hide a failure in the
        // next. The note is taken once before the load to clear any left from earlier.
        TSinkSerialAnalyzer *loaded = NewSink();
        (void)iff->TakeShortRecordNote();
        (void)loaded->LoadFromIFFStream(iff, chunk, 0);
        EXPECT_EQ(iff->TakeShortRecordNote(), c.Noted);
        TSerialAnalyzerSettings1 expected = defaults;
        if (!c.Noted) {
            expected.Parity = c.Value;
            // Parity adds a bit, so Length rises from 9 to 10. The stored bytes still say 9, so
            // the load has to work out the length itself and not trust the stored one.
            UpdateFrameLength(expected);
        }
        EXPECT_EQ(loaded->DefaultConfig(), expected);
    }
    iff->Free();
}

TEST_F(SerialAnalyzerTest, PanelEntriesFollowTheSources)
{
    TSinkSerialAnalyzer *sink = NewSink();
    TSerialAnalyzerPanel &panel = sink->Panel();
    TSampleSource *first = NewSource();
    TSampleSource *second = NewSource();
    ASSERT_GE(sink->ConnectSource(first), 0);
    // A change on the defaults entry reaches only sources connected afterwards.
    panel.Select(0);
    panel.BitRateChanged(u"9600");
    ASSERT_GE(sink->ConnectSource(second), 0);
    // The first source was connected before the change and keeps the automatic rate of -1, while
    // the second takes over 9600.
    EXPECT_EQ(sink->Line(0)->Config.BitRate, -1);
    EXPECT_EQ(sink->Line(1)->Config.BitRate, 9600);
    // A changed data-bit count applies to the selected source's line.
    Send(second, EncodeUart(test::TUartSettings{}, {'x'}));
    // State 2 shows that the line is decoding, so the change of data bits below reaches a line in
    // use and not a fresh one.
    EXPECT_EQ(sink->Line(1)->State, 2);
    panel.Select(2);
    panel.DataBitsChanged(1);
    EXPECT_EQ(sink->Line(1)->Config.DataBits, 6);
    // Box position 1 stands for 6 data bits, and with one stop bit and no parity the length is 6 +
    // 1 = 7.
    EXPECT_EQ(sink->Line(1)->Config.Length, 7);
    // Text that is no integer means automatic.
    panel.BitRateChanged(u"fast");
    EXPECT_EQ(sink->Line(1)->Config.BitRate, -1);
    panel.MidLevelChanged(u"abc");
    EXPECT_TRUE(sink->Line(1)->Config.AutoMidLevel);
    // Disconnecting the shown source shows the defaults.
    ASSERT_GE(sink->DisconnectSource(second), 0);
    // The selection has to move, since entry 2 no longer exists. What remains are the defaults and
    // the first source.
    EXPECT_EQ(panel.Selected(), 0);
    EXPECT_EQ(panel.Entries().size(), 2U);
    EXPECT_EQ(sink->LineCount(), 1);
}

} // namespace
} // namespace kelvara
