#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RangeVariant.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/TJxInterfaceItemListObject.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/rtl/TMemIniFile.h"
#include "platform/rtl/TMemoryStream.h"
#include "protocols/decoders/TSinkI2CAnalyzer.h"
#include "signals/SignalFlags.h"
#include "support/CatalogueTexts.h"
#include "support/I2cEncoder.h"
#include "support/SignalGraphTestSupport.h"
#include "support/TemporaryFolder.h"

#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using graph_test::TSampleSource;
using test::TI2cEncoder;

std::string T(std::uint32_t id)
{
    return WideToUtf8(UITexts.GetItem(id));
}

class I2CAnalyzerTest : public ::testing::Test
{
protected:
    I2CAnalyzerTest()
    {
        RegisterRangeVariantType();
        test::FillTextTablesFromCatalogue();
        Start = T(0x1000E6);
        Stop = T(0x1000E7);
        Again = T(0x10016A);
        Write = T(0x100164) + " " + T(0x10012B) + ": ";
        Read = T(0x100163) + " " + T(0x10012B) + ": ";
        Nack = T(0x10016B);
    }
    ~I2CAnalyzerTest() override
    {
        for (const TComPtr<ISink> &sink : Sinks) {
            (void)sink->DisconnectSources();
        }
    }

    TSinkI2CAnalyzer *NewSink()
    {
        TSinkI2CAnalyzer *sink = CreateObject<TSinkI2CAnalyzer>();
        Sinks.emplace_back(static_cast<ISink *>(sink));
        return sink;
    }
    TSampleSource *NewSource()
    {
        TComPtr<TSampleSource> source = CreateObject<TSampleSource>();
        source->SetSampleFrequency(10e6);
        Sources.push_back(source);
        return source.Get();
    }
    // A sink with SCL and SDA connected and its log emptied.
    TSinkI2CAnalyzer *Connected()
    {
        TSinkI2CAnalyzer *sink = NewSink();
        Scl = NewSource();
        Sda = NewSource();
        EXPECT_GE(sink->ConnectSource(Scl), 0);
        EXPECT_GE(sink->ConnectSource(Sda), 0);
        sink->ClearLog();
        return sink;
    }

    // Both lines as one block (block 0) or as blocks of one stream, each pass seeing both.
    void Send(const std::vector<double> &scl, const std::vector<double> &sda, std::size_t block = 0)
    {
        const std::size_t n = scl.size();
        const std::size_t step = block == 0 ? n : block;
        for (std::size_t at = 0; at < n; at += step) {
            const std::size_t end = std::min(n, at + step);
            auto part = [&](const std::vector<double> &v) {
                return std::vector<double>(v.begin() + static_cast<std::ptrdiff_t>(at),
                                           v.begin() + static_cast<std::ptrdiff_t>(end));
            };
            Scl->SetBlock(part(scl));
            Sda->SetBlock(part(sda));
            const std::uint32_t changes = ChangeNewData | (at > 0 ? ChangeStreamContinues : 0);
            Scl->HoldChanges(true);
            Sda->HoldChanges(true);
            Scl->Announce(changes);
            Sda->Announce(changes);
            Scl->ReleaseChanges();
            Sda->ReleaseChanges();
        }
    }
    void Send(const TI2cEncoder &bus, std::size_t block = 0) { Send(bus.Scl(), bus.Sda(), block); }

    static std::vector<std::string> Lines(TSinkI2CAnalyzer *sink)
    {
        std::vector<std::string> lines;
        for (const WideString &line : sink->Log().Lines()) {
            lines.push_back(WideToUtf8(line));
        }
        return lines;
    }

    std::string Start, Stop, Again, Write, Read, Nack;
    TSampleSource *Scl = nullptr;
    TSampleSource *Sda = nullptr;
    std::vector<TComPtr<ISink>> Sinks;
    std::vector<TComPtr<TSampleSource>> Sources;
};

TEST_F(I2CAnalyzerTest, WriteOfTwoBytesToA7BitAddress)
{
    TSinkI2CAnalyzer *sink = Connected();
    TI2cEncoder bus;
    bus.Idle(200).Start().Address7(0x50, false).Byte(0x12).Byte(0x34).Stop().Idle(200);
    Send(bus);
    EXPECT_EQ(Lines(sink),
              (std::vector<std::string>{"==========", Start, Write + "0x050", "0x0000: 12 34", Stop}));
    EXPECT_EQ(sink->Status(), 0U);
}

// The bus events and the lines they give, each case one block of clean 0 V / 3.3 V levels.
TEST_F(I2CAnalyzerTest, TransfersAndTheirLines)
{
    struct TCase
    {
        const char *Name;
        std::function<void(TI2cEncoder &)> Bus;
        std::function<std::vector<std::string>()> Expected;
    };
    const TCase cases[] = {
        {"10-bit address",
         [](TI2cEncoder &b) { b.Start().Address10(0x2B3, false).Byte(0xA5).Stop(); },
         [&] { return std::vector<std::string>{Start, Write + "0x2B3", "0x0000: A5", Stop}; }},
        // A second address byte of 0 belongs to the 10-bit address, not to a general call.
        {"10-bit address with low byte 0",
         [](TI2cEncoder &b) { b.Start().Address10(0x300, false).Byte(0x01).Stop(); },
         [&] { return std::vector<std::string>{Start, Write + "0x300", "0x0000: 01", Stop}; }},
        // The last byte of a read is not acknowledged: it stands on its own line, one column
        // past the end of the line before it.
        {"read ending with NACK",
         [](TI2cEncoder &b) { b.Start().Address7(0x50, true).Byte(0x01).Byte(0x02, false).Stop(); },
         [&] {
             return std::vector<std::string>{
                 Start, Read + "0x050", "0x0000: 01", std::string(11, ' ') + "02 " + Nack, Stop};
         }},
        {"address not acknowledged",
         [](TI2cEncoder &b) { b.Start().Address7(0x21, false, false).Stop(); },
         [&] { return std::vector<std::string>{Start, Write + "0x021 " + Nack, Stop}; }},
        // After a general call the next byte is taken as the address without a line.
        {"general call",
         [](TI2cEncoder &b) { b.Start().GeneralCall().Byte(0x06).Byte(0x33).Stop(); },
         [&] {
             return std::vector<std::string>{
                 Start, T(0x10012B) + " = " + T(0x100169), "0x0000: 33", Stop};
         }},
        {"repeated start",
         [](TI2cEncoder &b) {
             b.Start().Address7(0x50, false).Byte(0x10).RepeatedStart().Address7(0x50, true).Byte(0x99, false).Stop();
         },
         [&] {
             return std::vector<std::string>{Start,
                                             Write + "0x050",
                                             "0x0000: 10",
                                             Again,
                                             Read + "0x050",
                                             "0x0000:",
                                             std::string(8, ' ') + "99 " + Nack,
                                             Stop};
         }},
        {"nine bytes wrap to a second line",
         [](TI2cEncoder &b) {
             b.Start().Address7(0x10, false);
             for (int i = 1; i <= 9; ++i) {
                 b.Byte(static_cast<std::uint8_t>(i));
             }
             b.Stop();
         },
         [&] {
             return std::vector<std::string>{
                 Start, Write + "0x010", "0x0000: 01 02 03 04 05 06 07 08", "0x0008: 09", Stop};
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSinkI2CAnalyzer *sink = Connected();
        TI2cEncoder bus;
        bus.Idle(100);
        c.Bus(bus);
        bus.Idle(100);
        Send(bus);
        std::vector<std::string> expected{"=========="};
        for (const std::string &line : c.Expected()) {
            expected.push_back(line);
        }
        EXPECT_EQ(Lines(sink), expected);
    }
}

// Clock stretching, slow edges and levels that only just pass the thresholds decode as the
// clean bus does; an SDA edge that stays within the band while SCL is high is no condition.
TEST_F(I2CAnalyzerTest, StretchedClocksSlowEdgesAndTheThresholdBand)
{
    struct TCase
    {
        const char *Name;
        test::TI2cSettings Settings;
        std::int64_t Stretch;
    };
    test::TI2cSettings slow;
    slow.nEdgeSamples = 30;
    test::TI2cSettings narrow;
    narrow.dLowVolts = 0.9;
    narrow.dHighVolts = 2.4;
    const TCase cases[] = {{"stretched", {}, 400}, {"slow edges", slow, 0}, {"narrow levels", narrow, 0}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSinkI2CAnalyzer *sink = Connected();
        TI2cEncoder bus(c.Settings);
        bus.Idle(100).Start().Address7(0x50, false).Byte(0x12, true, c.Stretch).Byte(0x34).Stop().Idle(100);
        Send(bus);
        EXPECT_EQ(Lines(sink),
                  (std::vector<std::string>{"==========", Start, Write + "0x050", "0x0000: 12 34", Stop}));
    }
    // Levels in the band: SDA rising to 2.0 V (below 0.7 x 3.3 V) while SCL is high is no
    // stop, and a data bit sampled at 2.0 V reads 1.
    TSinkI2CAnalyzer *sink = Connected();
    TI2cEncoder bus;
    bus.Idle(100).Start().Address7(0x50, false).Byte(0x00).Stop().Idle(100);
    std::vector<double> sda = bus.Sda();
    std::vector<double> scl = bus.Scl();
    // Raise the first SDA low stretch after the address's acknowledge into the band.
    std::size_t highs = 0;
    for (std::size_t i = 1; i < scl.size(); ++i) {
        if (scl[i] > 3 && scl[i - 1] < 1 && ++highs == 10) {
            for (std::size_t k = i - 20; k < i + 20; ++k) {
                sda[k] = 2.0;
            }
            break;
        }
    }
    Send(scl, sda);
    const std::vector<std::string> lines = Lines(sink);
    ASSERT_EQ(lines.size(), 5U) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[3], "0x0000: 80");
    EXPECT_EQ(lines[4], Stop);
}

// A transfer split over the blocks of a stream is one transfer: one start and one address,
// the bytes in order, each block's "==========" line taking the bytes that follow it.
TEST_F(I2CAnalyzerTest, TransferOverBlocksOfAStream)
{
    TI2cEncoder bus;
    bus.Idle(100).Start().Address7(0x50, false);
    for (int i = 0; i < 12; ++i) {
        bus.Byte(static_cast<std::uint8_t>(0x40 + i));
    }
    bus.Stop().Idle(100);
    for (const std::size_t block : {std::size_t{997}, std::size_t{1500}, std::size_t{4096}}) {
        SCOPED_TRACE(block);
        TSinkI2CAnalyzer *sink = Connected();
        Send(bus, block);
        std::string bytes;
        int starts = 0, addresses = 0, stops = 0;
        for (const std::string &line : Lines(sink)) {
            starts += line == Start;
            stops += line == Stop;
            addresses += line == Write + "0x050";
            std::size_t at = line.find(' ');
            while (at != std::string::npos && line != Write + "0x050") {
                const std::size_t next = line.find(' ', at + 1);
                bytes += line.substr(at, next == std::string::npos ? std::string::npos : next - at);
                at = next;
            }
        }
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(addresses, 1);
        EXPECT_EQ(stops, 1);
        EXPECT_EQ(bytes, " 40 41 42 43 44 45 46 47 48 49 4A 4B");
    }
    // A block that does not continue the stream starts the decoder afresh: in the tail of a
    // transfer the first low SDA under a high SCL counts as a start.
    TSinkI2CAnalyzer *sink = Connected();
    const std::size_t half = bus.Scl().size() / 2;
    auto part = [&](const std::vector<double> &v, std::size_t from, std::size_t to) {
        return std::vector<double>(v.begin() + static_cast<std::ptrdiff_t>(from),
                                   v.begin() + static_cast<std::ptrdiff_t>(to));
    };
    Send(part(bus.Scl(), 0, half), part(bus.Sda(), 0, half));
    sink->ClearLog();
    Send(part(bus.Scl(), half, bus.Scl().size()), part(bus.Sda(), half, bus.Sda().size()));
    const std::vector<std::string> lines = Lines(sink);
    ASSERT_GE(lines.size(), 3U);
    EXPECT_EQ(lines[1], Start);
}

TEST_F(I2CAnalyzerTest, NamedAddressesShowTheirNames)
{
    TSinkI2CAnalyzer *sink = Connected();
    WideString message;
    const std::int32_t index = sink->AddressNames().AddAddress(u"80", message);
    ASSERT_EQ(index, 0);
    sink->AddressNames().SetName(index, u"EEPROM");
    TI2cEncoder bus;
    bus.Idle(100).Start().Address7(0x50, true).Byte(0xAB, false).Stop().Idle(100);
    Send(bus);
    ASSERT_GE(sink->Log().Count(), 3U);
    EXPECT_EQ(Lines(sink)[2], Read + "EEPROM (0x050)");
}

TEST_F(I2CAnalyzerTest, VoltageSetsTheThresholdsAndDecodesAgain)
{
    TSinkI2CAnalyzer *sink = Connected();
    // A bus between 1.2 V and 3.6 V: high at both voltages, low only against 5 V (1.5 V).
    test::TI2cSettings s;
    s.dLowVolts = 1.2;
    s.dHighVolts = 3.6;
    TI2cEncoder bus(s);
    bus.Idle(100).Start().Address7(0x50, false).Byte(0x12).Stop().Idle(100);
    Send(bus);
    // 1.2 V is not low at 3.3 V (0.99 V): nothing starts, and the log stays empty.
    EXPECT_TRUE(Lines(sink).empty());
    sink->SetVoltage(5.0);
    EXPECT_EQ(Lines(sink),
              (std::vector<std::string>{"==========", Start, Write + "0x050", "0x0000: 12", Stop}));
    // The same voltage again changes nothing.
    sink->SetVoltage(5.0);
    EXPECT_EQ(sink->Log().Count(), 5U);
}

TEST_F(I2CAnalyzerTest, SourcesSwapAndTheirLines)
{
    TSinkI2CAnalyzer *sink = NewSink();
    const TComPtr<IJxInterfaceItem> swap = sink->InterfaceItems().InterfaceItemOf("SwapInputs");
    ASSERT_NE(swap, nullptr);
    EXPECT_FALSE(swap->GetEnabled());
    Scl = NewSource();
    Sda = NewSource();
    ASSERT_GE(sink->ConnectSource(Scl), 0);
    EXPECT_FALSE(swap->GetEnabled());
    // With one source a block writes nothing.
    Scl->SetBlock(std::vector<double>(100, 3.3));
    Scl->Announce(ChangeNewData);
    ASSERT_EQ(sink->Log().Count(), 1U);
    EXPECT_EQ(Lines(sink)[0], "SCL = " + WideToUtf8(TCustomAnalyzerSink::SourceDisplayName(Scl)));
    ASSERT_GE(sink->ConnectSource(Sda), 0);
    EXPECT_TRUE(swap->GetEnabled());
    EXPECT_EQ(Lines(sink)[1], "SDA = " + WideToUtf8(TCustomAnalyzerSink::SourceDisplayName(Sda)));
    TI2cEncoder bus;
    bus.Idle(100).Start().Address7(0x50, false).Byte(0x12).Stop().Idle(100);
    // Connected the wrong way round: swapping decodes the present block again.
    Scl->SetBlock(bus.Sda());
    Sda->SetBlock(bus.Scl());
    sink->ClearLog();
    sink->SwapInputs();
    EXPECT_EQ(sink->GetSource(0).Get(), static_cast<ISource *>(Sda));
    EXPECT_EQ(Lines(sink),
              (std::vector<std::string>{"==========", Start, Write + "0x050", "0x0000: 12", Stop}));
    ASSERT_GE(sink->DisconnectSource(Scl), 0);
    EXPECT_FALSE(swap->GetEnabled());
}

TEST_F(I2CAnalyzerTest, VoltageIsSavedUnlessItIsTheDefault)
{
    for (const double voltage : {3.3, 5.0}) {
        SCOPED_TRACE(voltage);
        TSinkI2CAnalyzer *sink = NewSink();
        sink->SetVoltage(voltage);
        TMemoryStream stream;
        TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
        PChunkItem chunk = iff->Root();
        bool parent = true;
        (void)sink->SaveToIFFStream(iff, chunk, parent, 0);
        TIFFHelper fields(iff, chunk);
        EXPECT_EQ(fields.Contains(TFourChars::FromText("VOLT")), voltage != 3.3);
        EXPECT_EQ(fields.ReadLongInt(TFourChars::FromText("ATOP"), -1), 0);
        EXPECT_TRUE(fields.Contains(TFourChars::FromText("RECT")));
        TSinkI2CAnalyzer *loaded = NewSink();
        loaded->SetVoltage(5.0);
        (void)loaded->LoadFromIFFStream(iff, chunk, 0);
        EXPECT_EQ(loaded->GetVoltage(), voltage);
        iff->Free();
    }
}

// Emptying the log in the middle of a data phase: the bytes that follow go on whole lines
// of the new log (checked under the address sanitizer as well).
TEST_F(I2CAnalyzerTest, ClearInTheMiddleOfADataPhase)
{
    TSinkI2CAnalyzer *sink = Connected();
    TI2cEncoder bus;
    bus.Idle(100).Start().Address7(0x50, false);
    for (int i = 0; i < 20; ++i) {
        bus.Byte(static_cast<std::uint8_t>(i), i != 13);
    }
    bus.Stop().Idle(100);
    const std::size_t cut = bus.Scl().size() / 2;
    auto part = [](const std::vector<double> &v, std::size_t from, std::size_t to) {
        return std::vector<double>(v.begin() + static_cast<std::ptrdiff_t>(from),
                                   v.begin() + static_cast<std::ptrdiff_t>(to));
    };
    Send(part(bus.Scl(), 0, cut), part(bus.Sda(), 0, cut));
    ASSERT_GT(sink->CurrentLine(), 2U);
    sink->ClearLog();
    EXPECT_EQ(sink->CurrentLine(), 0U);
    // The log was emptied behind the decoder's back as well.
    Scl->SetBlock(part(bus.Scl(), cut, bus.Scl().size()));
    Sda->SetBlock(part(bus.Sda(), cut, bus.Sda().size()));
    Scl->HoldChanges(true);
    Sda->HoldChanges(true);
    Scl->Announce(ChangeNewData | ChangeStreamContinues);
    Sda->Announce(ChangeNewData | ChangeStreamContinues);
    Scl->ReleaseChanges();
    Sda->ReleaseChanges();
    const std::vector<std::string> lines = Lines(sink);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("==========", 0), 0U);
    EXPECT_EQ(lines.back(), Stop);
    EXPECT_LT(sink->CurrentLine(), sink->Log().Count());
    // Extending a line that the log no longer has starts one.
    TSerialAnalyzerLog log;
    EXPECT_EQ(log.Extend(5, u" 12"), 0U);
    EXPECT_EQ(log.Lines(), (std::deque<WideString>{u" 12"}));
}

// The log keeps to its limit also when the lines come two at a time (each byte that is not
// acknowledged adds two) and are extended after the oldest went.
TEST_F(I2CAnalyzerTest, LogKeepsToItsLineLimit)
{
    TSinkI2CAnalyzer *sink = Connected();
    test::TI2cSettings s;
    s.dSampleRate = 8;
    s.dBitRate = 1;
    TI2cEncoder bus(s);
    bus.Idle(4).Start().Address7(0x50, false);
    for (std::uint32_t i = 0; i < TSerialAnalyzerLog::MaxLines; ++i) {
        bus.Byte(static_cast<std::uint8_t>(i), false);
    }
    bus.Byte(0x12, false).Byte(0x34).Stop().Idle(4);
    Send(bus);
    ASSERT_EQ(sink->Log().Count(), TSerialAnalyzerLog::MaxLines);
    const std::vector<std::string> lines = Lines(sink);
    const std::size_t n = lines.size();
    // Byte 0x8000 starts a line of eight and, not acknowledged, stands on its own line,
    // which the acknowledged byte after it extends.
    EXPECT_EQ(lines[n - 3], "0x8000:");
    EXPECT_EQ(lines[n - 2], std::string(8, ' ') + "12 " + Nack + " 34");
    EXPECT_EQ(lines[n - 1], Stop);
    EXPECT_EQ(sink->CurrentLine(), n - 1);
}

// A block in which nothing happens on the bus writes nothing, not even its separator; the
// next block that decodes something writes its separator before its lines.
TEST_F(I2CAnalyzerTest, ABlockThatDecodesNothingWritesNoSeparator)
{
    TSinkI2CAnalyzer *sink = Connected();
    TI2cEncoder idle;
    idle.Idle(500);
    Send(idle);
    Send(idle);
    EXPECT_TRUE(Lines(sink).empty());
    TI2cEncoder bus;
    bus.Idle(100).Start().Address7(0x50, false).Byte(0x12).Stop().Idle(100);
    Send(bus);
    Send(idle);
    EXPECT_EQ(Lines(sink),
              (std::vector<std::string>{"==========", Start, Write + "0x050", "0x0000: 12", Stop}));
}

TEST(I2CAddressNames, AddEditDeleteAndFiles)
{
    test::FillTextTablesFromCatalogue();
    TI2CAddressNames names;
    WideString message;
    EXPECT_EQ(names.AddAddress(u"80", message), 0);
    EXPECT_TRUE(message.empty());
    EXPECT_EQ(names.Items()[0].Address, u"0x050");
    // Named already: refused with the message naming the address.
    EXPECT_EQ(names.AddAddress(u"0x50", message), -1);
    EXPECT_NE(message.find(u"0x050"), WideString::npos) << WideToUtf8(message);
    for (const char16_t *typed : {u"7", u"1024", u"abc", u""}) {
        EXPECT_EQ(names.AddAddress(typed, message), -1);
        EXPECT_TRUE(message.empty());
    }
    // Sorted by address text.
    EXPECT_EQ(names.AddAddress(u"1023", message), 1);
    EXPECT_EQ(names.AddAddress(u"8", message), 0);
    names.SetName(0, u"eight");
    names.SetName(2, u"last");
    EXPECT_EQ(names.Find(u"0x3FF"), 2);
    names.Delete(1);
    names.Delete(7);
    ASSERT_EQ(names.Items().size(), 2U);

    // Saving keeps the rest of the file; loading gives the same list and replaces it all.
    testing::TTemporaryFolder folder;
    const WideString file = Utf8ToWide((folder / "names.ini").string());
    {
        TMemIniFile ini(file);
        ini.WriteString(u"Other", u"a", u"b");
        ini.WriteString(TI2CAddressNames::Section, u"0x123", u"old");
        ini.UpdateFile();
    }
    names.SaveToFile(file);
    TI2CAddressNames loaded;
    (void)loaded.AddAddress(u"100", message);
    loaded.LoadFromFile(file);
    ASSERT_EQ(loaded.Items().size(), 2U);
    EXPECT_EQ(loaded.Items()[0].Address, u"0x008");
    EXPECT_EQ(loaded.Items()[0].Name, u"eight");
    EXPECT_EQ(loaded.Items()[1].Name, u"last");
    EXPECT_EQ(TMemIniFile(file).ReadString(u"Other", u"a", {}), u"b");

    // Keys that are no address 8 .. 1023 are skipped; decimal, "$" and "0x" keys are taken,
    // and one address under two keys gives two entries.
    TMemIniFile ini;
    ini.SetText(u"[I2C analyzer]\r\n2000=big\r\nname=x\r\n7=small\r\n$20=dollar\r\n32=decimal\r\n"
                u"0x3ff=top\r\n");
    loaded.Load(ini);
    ASSERT_EQ(loaded.Items().size(), 3U);
    EXPECT_EQ(loaded.Items()[0].Address, u"0x020");
    EXPECT_EQ(loaded.Items()[0].Name, u"dollar");
    EXPECT_EQ(loaded.Items()[1].Name, u"decimal");
    EXPECT_EQ(loaded.Items()[2].Address, u"0x3FF");
}

} // namespace
} // namespace kelvara
