/*
 * Tests how a collector that saves and flushes writes full buffers as a numbered series of data
 * files with one index file. The first tests call the naming and index functions directly. The
 * others use a fixture that feeds a real collector block by block through Send and then looks at
 * the folder through Files and Stamp. They cover a complete series, a missing folder, a late disk
 * error and two series with the same time stamp. Each fixture has its own settings file and
 * message counter, which it takes out of the global state again at the end.
 */
#include "processing/blocks/DataCollectorSeries.h"

#include "BlockTestSupport.h"
#include "common/AppIni.h"
#include "common/IUserPrompts.h"
#include "platform/rtl/TFileStream.h"
#include "platform/rtl/TMemIniFile.h"
#include "processing/blocks/TIODataCollector.h"
#include "signals/SignalFlags.h"
#include "signals/TAvailableSignals.h"
#include "support/LateWriteErrors.h"
#include "support/SystemPython.h"
#include "support/TemporaryFolder.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <numeric>
#include <vector>

namespace kelvara {
namespace {

using block_test::NewBlock;
using block_test::TSampleSource;
using block_test::TUnlink;
using testing::TTemporaryFolder;

// The names are built in steps: time stamp, then prefix with the collector's name, then a
// six-digit number. The index file takes the stamp without the collector's name.
TEST(DataCollectorSeriesTest, NamesOfTheSeriesFiles)
{
    TDateTimeParts parts{2018, 5, 1, 14, 30, 7, 0};
    const WideString stamp = SeriesTimeStamp(EncodeDateTime(parts));
    EXPECT_EQ(u"20180501_143007", stamp);
    EXPECT_EQ(u"20180501_143007_DC1_", SeriesFilePrefix(stamp, u"DC1"));
    EXPECT_EQ(u"/data/20180501_143007_DC1_000002.jxo",
              SeriesDataFileName(u"/data", SeriesFilePrefix(stamp, u"DC1"), 2));
    // A folder that ends in a slash gets no second one, and a number with seven digits is written
    // in full, not cut to six.
    EXPECT_EQ(u"/data/x_1000000.jxo", SeriesDataFileName(u"/data/", u"x_", 1000000));
    EXPECT_EQ(u"/data/20180501_143007.jxidx", SeriesIndexFile(u"/data", stamp));
    struct TCase
    {
        const char16_t *Name;
        const char16_t *Part;
        const char16_t *Section;
    };
    // File names and section names have different rules. The file part replaces path separators,
    // reserved characters and line breaks by an underscore, and in "../up" the second dot too, so
    // the name cannot lead to the parent folder. The section name keeps these characters but drops
    // a line break and "]", which would break the section's header line.
    const TCase cases[] = {
        {u"DC 1", u"DC_1", u"DC 1"},
        {u"a/b\\c:d*e?f\"g<h>i|j", u"a_b_c_d_e_f_g_h_i_j", u"a/b\\c:d*e?f\"g<h>i|j"},
        {u"../up", u".__up", u"../up"},
        {u"x\ny]z", u"x_y]z", u"xyz"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Name));
        EXPECT_EQ(c.Part, SeriesFileNamePart(c.Name));
        EXPECT_EQ(c.Section, SeriesSectionName(c.Name));
    }
}

// The entry is merged into an existing index: FileCount goes from 9 to 3 and FileName is added,
// while Note in the same section and the section Other stay.
TEST(DataCollectorSeriesTest, IndexEntryKeepsOtherSectionsAndReplacesItsKeys)
{
    TTemporaryFolder folder;
    const auto path = folder / "s.jxidx";
    TTemporaryFolder::WriteFile(path, "[Other]\nKey=1\n\n[DC 1]\nFileCount=9\nNote=kept\n");
    TSeriesIndexEntry entry{u"DC 1", u"S_DC_1_", 3, 10000, 1000};
    WriteSeriesIndexEntry(Utf8ToWide(path.string()), entry);
    const TMemIniFile ini(Utf8ToWide(path.string()));
    EXPECT_EQ(u"1", ini.ReadString(u"Other", u"Key", u""));
    EXPECT_EQ(u"kept", ini.ReadString(u"DC 1", u"Note", u""));
    EXPECT_EQ(3, ini.ReadInteger(u"DC 1", u"FileCount", 0));
    EXPECT_EQ(u"S_DC_1_", ini.ReadString(u"DC 1", u"FileName", u""));
}

// A Float64 source whose blocks carry a time stamp that moves on with every block.
class TStampedSource : public TSampleSource
{
public:
    // The whole part counts days and the fraction is the time of day: 0.6042476852 times 86400 is
    // 52207 seconds, which is 14:30:07.
    TDateTime Stamp = 43221.6042476852; // 2018-05-01 14:30:07
    TDateTime GetNewDataDateTime() override { return Stamp; }

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TStampedSource>(); }
};

// Prompts that count the messages.
class TCountingPrompts : public IUserPrompts
{
public:
    TPromptResult Message(const WideString &text, TPromptType, TPromptButtons, std::int32_t) override
    {
        Texts.push_back(text);
        return PromptOK;
    }
    TPromptResult RememberedMessage(std::span<const std::uint32_t>,
                                    TPromptType,
                                    TPromptButtons,
                                    std::int32_t,
                                    std::span<const Variant>,
                                    bool,
                                    bool,
                                    const WideString &) override
    {
        // Answers without adding to Texts, so the tests' counts cover just the calls of Message.
        return PromptOK;
    }
    bool PromptForFileName(WideString &,
                           const WideString &,
                           const WideString &,
                           const WideString &,
                           const WideString &,
                           bool) override
    {
        return false;
    }
    std::vector<WideString> Texts;
};

// A collector "DC 1" with save-and-flush, its series folder set through [DataCollector] of a
// settings file of its own.
class DataCollectorSeriesFixture : public ::testing::Test
{
protected:
    using enum TDataCollectorFullOption;
    DataCollectorSeriesFixture()
        : Series(FFolder / "series")
    {
        // The series gets a subfolder of its own, so that Files lists series files and not the
        // settings file beside it.
        std::filesystem::create_directory(Series);
        FinalizeAppIni();
        const auto ini = FFolder / "Kelvara.ini";
        TTemporaryFolder::WriteFile(ini, "[DataCollector]\nUseUserAutoSavePath=1\nUserAutoSavePath="
                                             + Series.string() + "\n");
        SetAppIniFileName(Utf8ToWide(ini.string()));
        (void)SetUserPrompts(&Prompts);
        // The block comes after the folder and the settings file, because collectors take the
        // series folder from those settings.
        Block = NewBlock<TIODataCollector>();
        Block->SetAlias(u"DC 1");
        Block->SetFullOption(foSaveAndFlush);
        Source = CreateObject<TStampedSource>();
        Source->SetSampleFrequency(1000);
        Source->SetMinMaxVal(-1, 1, true);
        EXPECT_EQ(0, Block->ConnectSource(Source.Get()));
    }
    // Prompts is a member, so the global pointer to it must be cleared before the fixture goes.
    // Disconnecting ends the references that block and source hold on each other.
    ~DataCollectorSeriesFixture() override
    {
        (void)Block->DisconnectSources();
        (void)SetUserPrompts(nullptr);
        FinalizeAppIni();
    }

    // Block b of 3000 samples (values 3000 b ...), two seconds after the one before.
    void Send(int b, std::uint32_t more = 0)
    {
        std::vector<double> samples(3000);
        std::iota(samples.begin(), samples.end(), 3000.0 * b);
        // Time stamps count days, so two seconds are 2/86400. The stamp moves before the block is
        // announced: the first block already carries 14:30:09.
        Source->Stamp += 2.0 / 86400;
        Source->HoldChanges(false);
        Source->SetBlock(std::move(samples));
        // Block 0 lacks the continue flag and so starts a new stream. A test can start a second
        // series by sending block 0 again.
        Source->Announce(ChangeNewData | (b > 0 ? ChangeStreamContinues : 0) | more);
        Source->ReleaseChanges();
    }
    // The time stamp of the first index file.
    std::string Stamp() const
    {
        // The index file sorts first because "." comes before "_", so the text before its dot is
        // the bare time stamp.
        const std::vector<std::string> names = Files();
        return names.empty() ? std::string() : names[0].substr(0, names[0].find('.'));
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(Series)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator gives no fixed order, and both Stamp and the comparisons with
        // expected names need one.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must stay before Series, which is initialised from it. Members are destroyed in reverse
    // order, so the folder also outlives the block and the source.
    TTemporaryFolder FFolder;
    std::filesystem::path Series;
    TCountingPrompts Prompts;
    TComPtr<TIODataCollector> Block;
    TComPtr<TStampedSource> Source;
};

TEST_F(DataCollectorSeriesFixture, ThreeFullBuffersMakeOneSeriesWithOnePrefix)
{
    // Ten blocks of 3000 make 30000 samples, exactly three buffers of 10000. The buffer becomes
    // full during blocks 3, 6 and 9, and the last block also ends the stream.
    for (int b = 0; b < 10; ++b) {
        Send(b, b == 9 ? ChangeStreamEnds : 0);
    }
    const std::string s = Stamp();
    EXPECT_EQ(15u, s.size());
    // The check stops at the minute: the blocks' stamps run from 14:30:09 to 14:30:27, and the
    // test leaves open which of them names the series.
    EXPECT_EQ(0u, s.find("20180501_1430"));
    const std::vector<std::string> expected{
        s + ".jxidx",
        s + "_DC_1_000000.jxo",
        s + "_DC_1_000001.jxo",
        s + "_DC_1_000002.jxo",
    };
    ASSERT_EQ(expected, Files());
    EXPECT_EQ(Utf8ToWide((Series / expected[0]).string()), Block->GetSeriesIndexFile());
    EXPECT_TRUE(Prompts.Texts.empty());

    // The index as a reader outside the program sees it.
    const std::string index = (Series / expected[0]).string();
    const std::string out = (FFolder / "keys.txt").string();
    // The script turns off the parser's lower-casing of keys, so the spelling and order of the
    // keys are compared as well as their values.
    const std::string script =
        "import configparser,sys\n"
        "c=configparser.ConfigParser()\nc.optionxform=str\nc.read(sys.argv[1])\n"
        "s=c['DC 1']\n"
        "open(sys.argv[2],'w').write('|'.join([','.join(s.keys()),s['FileName'],"
        "s['FileCount'],s['DataSize'],str(float(s['SampleFrequency']))]))\n";
    TTemporaryFolder::WriteFile(FFolder / "read.py", script);
    ASSERT_EQ(0,
              std::system((std::string(testing::SystemPython) + " '"
                           + (FFolder / "read.py").string() + "' '" + index + "' '" + out + "'")
                              .c_str()));
    EXPECT_EQ("FileName,FileCount,DataSize,SampleFrequency|" + s + "_DC_1_|3|10000|1000.0",
              TTemporaryFolder::ReadFile(out));

    // Each data file loads through the registry as a collector with its samples.
    GetAvailableSignals().AddLocalSignal(SignalClassOf<TIODataCollector>(), u"DC", 3, 31);
    // Frees the registry on each way out of the test, also when an ASSERT returns early.
    struct TFree
    {
        ~TFree() { FreeAvailableSignals(); }
    } free;
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        TIFFStream *iff = CreateObject<TIFFStream>(
            new TFileStream(Utf8ToWide((Series / expected[1 + n]).string()), fmOpenRead), true,
            false);
        const TComPtr<ISignal> signal =
            GetAvailableSignals().CreateSignalFromIFFStream(iff, iff->Root()->pDeeper, 0);
        auto *loaded = dynamic_cast<TIODataCollector *>(signal.Get());
        ASSERT_NE(nullptr, loaded);
        ASSERT_EQ(10000, loaded->GetDataSize());
        double first = 0;
        std::memcpy(&first, loaded->Buffer().data(), 8);
        // File n begins with sample 10000 n, so no sample is lost or doubled between files. Block
        // 3, for example, holds 9000 to 11999: its first 1000 samples end file 0 and sample 10000
        // opens file 1.
        EXPECT_EQ(10000.0 * n, first);
        iff->Free();
    }
}

// The buffer is full from block 3 on, and blocks 4 and 5 arrive while it still cannot be saved.
// That must neither repeat the message nor push out the waiting samples, so place 0 still holds
// sample 0.
TEST_F(DataCollectorSeriesFixture, AMissingFolderIsReportedOnceAndTheSamplesWait)
{
    std::filesystem::remove(Series);
    for (int b = 0; b < 6; ++b) {
        Send(b);
    }
    EXPECT_EQ(1u, Prompts.Texts.size());
    EXPECT_EQ(10000, Block->SamplesInBuffer());
    double first = -1;
    std::memcpy(&first, Block->Buffer().data(), 8);
    EXPECT_EQ(0, first);

    std::filesystem::create_directory(Series);
    // With the folder back, the next block triggers the delayed save, which gives an index and one
    // data file. The block's own 3000 samples then go into the emptied buffer.
    Send(6);
    EXPECT_EQ(2u, Files().size());
    EXPECT_EQ(3000, Block->SamplesInBuffer());
    EXPECT_EQ(1u, Prompts.Texts.size());
}

// A data file whose data the disk refuses when it is flushed does not join the series: it is
// reported and removed, and the samples wait for the next save.
TEST_F(DataCollectorSeriesFixture, AFileTheDiskRefusesAtTheEndIsReportedAndTheSamplesWait)
{
    {
        // The error lasts to the end of this scope. It covers the save in block 3, and is gone
        // before Send(4) tries again.
        const test::TLateWriteError late(ENOSPC);
        for (int b = 0; b < 4; ++b) {
            Send(b);
        }
    }
    EXPECT_TRUE(Files().empty());
    ASSERT_EQ(1u, Prompts.Texts.size());
    EXPECT_NE(Prompts.Texts[0].find(u"No space left on device"), WideString::npos);
    EXPECT_EQ(10000, Block->SamplesInBuffer());

    Send(4);
    EXPECT_EQ(2u, Files().size());
}

TEST_F(DataCollectorSeriesFixture, ASecondSeriesInTheSameSecondGetsItsOwnPrefix)
{
    for (int b = 0; b < 4; ++b) {
        Send(b);
    }
    // Four blocks moved the stamp on by 8 seconds. Taking these back gives the second series the
    // same times as the first, so its names would collide without the added "_1".
    Source->Stamp -= 8.0 / 86400;
    for (int b = 0; b < 4; ++b) {
        Send(b);
    }
    const std::string s = Stamp();
    const std::vector<std::string> expected{
        s + ".jxidx",
        s + "_1.jxidx",
        s + "_1_DC_1_000000.jxo",
        s + "_DC_1_000000.jxo",
    };
    EXPECT_EQ(expected, Files());
}

} // namespace
} // namespace kelvara
