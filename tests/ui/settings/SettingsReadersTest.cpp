/*
 * Runs the settings readers against real ini files and checks defaults, switches, ranges and text
 * decoding. A test writes its ini text through the fixture, which closes the shared application
 * ini, replaces the file and names it again, and then calls the readers. Several tests finish by
 * checking that the count of ini users is back at zero, so a reader that kept its hold on the ini
 * would fail them.
 */
#include "ui/settings/SettingsReaders.h"

#include "common/AppIni.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace kelvara {
namespace {

using testing::TTemporaryFolder;

// A settings file of its own per test, written before the readers run.
class SettingsReadersTest : public ::testing::Test
{
protected:
    // Closes the application ini, which is shared by the process, so the next test does not start
    // with this test's file.
    void TearDown() override { FinalizeAppIni(); }

    // May be called repeatedly within one test. The open ini is closed before the file is
    // overwritten, and the name is set afterwards, so the readers that follow see the new text and
    // not values from the previous case.
    void UseIni(const std::string &text)
    {
        FinalizeAppIni();
        const auto path = FFolder / "Kelvara.ini";
        TTemporaryFolder::WriteFile(path, text);
        SetAppIniFileName(Utf8ToWide(path.string()));
    }
    // Reads the file itself and not the open ini, so it shows what has really reached the disk.
    std::string FileText() const { return TTemporaryFolder::ReadFile(FFolder / "Kelvara.ini"); }

    TTemporaryFolder FFolder;
};

// Matching is exact, so "never" in lower case is not sotNever but falls back to the default.
// Boolean texts map to the two values that set file overrides: "1" gives sotAlwaysSetFileOverrides
// and "0" gives sotNeverSetFileOverrides.
TEST_F(SettingsReadersTest, ShowObjectTreeDecodesItsTextsAndOlderBooleans)
{
    struct TCase
    {
        const char *Stored;
        TShowObjectTree Expected;
    };
    const TCase cases[] = {
        {nullptr, TShowObjectTree::sotNeverSetFileOverrides},
        {"", TShowObjectTree::sotNeverSetFileOverrides},
        {"Always", TShowObjectTree::sotAlways},
        {"Always, setting file overrides", TShowObjectTree::sotAlwaysSetFileOverrides},
        {"Never, setting file overrides", TShowObjectTree::sotNeverSetFileOverrides},
        {"Never", TShowObjectTree::sotNever},
        {"never", TShowObjectTree::sotNeverSetFileOverrides},
        {"1", TShowObjectTree::sotAlwaysSetFileOverrides},
        {"True", TShowObjectTree::sotAlwaysSetFileOverrides},
        {"0", TShowObjectTree::sotNeverSetFileOverrides},
        {"sometimes", TShowObjectTree::sotNeverSetFileOverrides},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Stored == nullptr ? "absent" : c.Stored);
        // A null entry leaves the whole key out, while "" writes the key with an empty value. Both
        // have to give the default.
        UseIni(c.Stored == nullptr
                   ? std::string()
                   : std::string("[ApplicationGeneral]\nShow object tree=") + c.Stored + "\n");
        EXPECT_EQ(ReadShowObjectTree(), c.Expected);
        EXPECT_EQ(AppIniUserCount(), 0);
    }
}

TEST_F(SettingsReadersTest, ShowObjectTreeFollowsThePanelKeepingTheOverrideHalf)
{
    using enum TShowObjectTree;
    struct TCase
    {
        TShowObjectTree Stored;
        TShowObjectTree Shown;
        TShowObjectTree Hidden;
    };
    // Showing or hiding the panel switches between always and never but keeps the part about file
    // overrides. For example, sotNeverSetFileOverrides becomes sotAlwaysSetFileOverrides when
    // shown and stays as it is when hidden.
    const TCase cases[] = {
        {sotAlways, sotAlways, sotNever},
        {sotAlwaysSetFileOverrides, sotAlwaysSetFileOverrides, sotNeverSetFileOverrides},
        {sotNeverSetFileOverrides, sotAlwaysSetFileOverrides, sotNeverSetFileOverrides},
        {sotNever, sotAlways, sotNever},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Stored));
        EXPECT_EQ(ShowObjectTreeFollowingPanel(c.Stored, true), c.Shown);
        EXPECT_EQ(ShowObjectTreeFollowingPanel(c.Stored, false), c.Hidden);
    }

    // Written to disk as its text.
    UseIni("");
    WriteShowObjectTree(sotNever);
    EXPECT_NE(FileText().find("Show object tree=Never"), std::string::npos);
    EXPECT_EQ(ReadShowObjectTree(), sotNever);
    EXPECT_EQ(AppIniUserCount(), 0);
}

TEST_F(SettingsReadersTest, DefaultsOfAnEmptyIni)
{
    UseIni("");
    EXPECT_FALSE(ReadMultipleInstances());
    EXPECT_EQ(ReadIconSize(), 24);
    EXPECT_EQ(ReadDefaultCommandLine(), u"");
    EXPECT_FALSE(ReadAutoSaveDesktop());
    EXPECT_FALSE(ReadAutoLoadLastAutoSavedDesktop());
    // Whether a choice was ever stored is asked separately from its value, because a missing key
    // and a stored 0 both read as false.
    EXPECT_FALSE(IsCheckForUpdatesStored());
    EXPECT_FALSE(IsUsageStatisticsStored());
    EXPECT_FALSE(ReadCheckForUpdates());
    EXPECT_EQ(ReadInstrumentInitFile(), u"");
    EXPECT_TRUE(InstrumentStartAfterOpening());
    // A missing key gives dlsLoadState, whereas a text that is present but not recognised gives
    // dlsNever.
    EXPECT_EQ(InstrumentStartAfterLoad(), TDeviceLoadStart::dlsLoadState);
    EXPECT_EQ(ReadInstrumentsInGraph(), 2);
    EXPECT_EQ(ReadChannelsInGraph(), 4);
    EXPECT_TRUE(ReadAutoCreateCombiInstruments());
    EXPECT_EQ(GeneratorInitFile(), u"");
    EXPECT_FALSE(GeneratorStartAfterOpening());
    EXPECT_EQ(GeneratorStartAfterLoad(), 3);
    EXPECT_EQ(AppIniUserCount(), 0);
}

TEST_F(SettingsReadersTest, ValuesNeedTheirSwitches)
{
    // The command line and the instrument file are stored without their switches, so both read as
    // empty, while the generator has its switch on and returns its file. "LoadState" is not the
    // lower-case text the parser knows and therefore gives dlsNever.
    UseIni("[ApplicationGeneral]\nDefault command line=-d \"a b.jxs\"\n"
           "[Instrument]\nInit file=s.jxs?INST\nStart after load=LoadState\n"
           "[Generator]\nInit with file=1\nInit file=g.jxs\nStart after load=always\n"
           "[CheckForUpdates]\nEnabled=0\n");
    EXPECT_EQ(ReadDefaultCommandLine(), u"");
    EXPECT_EQ(ReadInstrumentInitFile(), u"");
    EXPECT_EQ(InstrumentStartAfterLoad(), TDeviceLoadStart::dlsNever);
    EXPECT_EQ(GeneratorInitFile(), u"g.jxs");
    EXPECT_EQ(GeneratorStartAfterLoad(), 1);
    EXPECT_TRUE(IsCheckForUpdatesStored());
    EXPECT_FALSE(ReadCheckForUpdates());

    // The same two values are returned unchanged once their switches are 1, including the quotes
    // and the suffix after the question mark.
    UseIni("[ApplicationGeneral]\nUse default command line=1\n"
           "Default command line=-d \"a b.jxs\"\n"
           "[Instrument]\nInit with file=1\nInit file=s.jxs?INST\n");
    EXPECT_EQ(ReadDefaultCommandLine(), u"-d \"a b.jxs\"");
    EXPECT_EQ(ReadInstrumentInitFile(), u"s.jxs?INST");
}

TEST_F(SettingsReadersTest, IconSizesOutsideTheUsableRangeGiveTheDefault)
{
    // Both ends, 8 and 256, are accepted. Values just outside, 7 and 257, are not pulled to the
    // nearest end but replaced by the default of 24, as is text that is no number.
    const std::pair<const char *, std::int32_t> cases[] = {
        {"8", 8}, {"48", 48}, {"256", 256}, {"7", 24}, {"0", 24}, {"-32", 24}, {"257", 24},
        {"big", 24},
    };
    for (const auto &[stored, expected] : cases) {
        SCOPED_TRACE(stored);
        UseIni(std::string("[ApplicationGeneral]\nIconSize=") + stored + "\n");
        EXPECT_EQ(ReadIconSize(), expected);
    }
}

TEST_F(SettingsReadersTest, TheInstrumentToolbarTextSizeIsReadAtStartAndKeptInItsRange)
{
    struct TCase
    {
        const char *Ini;
        std::int32_t Size;
        bool QuickSetup;
    };
    // Unlike the icon size, this value is clamped: 10 becomes 25 and 5000 becomes 1000. The
    // default of 110 applies only when the key is absent.
    const TCase cases[] = {
        // The instrument toolbars start larger than the page's default.
        {"", 110, true},
        {"[Toolbars]\nInstrument toolbar text size=80\nInstrumentShowQuickSetup=0\n", 80, false},
        {"[Toolbars]\nInstrument toolbar text size=10\n", 25, true},
        {"[Toolbars]\nInstrument toolbar text size=5000\n", 1000, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Ini);
        UseIni(c.Ini);
        // The reader returns nothing here. It puts the size where GetInstrumentToolbarTextSize
        // finds it, so it has to run before the getter is checked.
        ReadInstrumentToolbarTextSize();
        EXPECT_EQ(GetInstrumentToolbarTextSize(), c.Size);
        EXPECT_EQ(ReadInstrumentShowQuickSetup(), c.QuickSetup);
    }
    // The size outlives the ini it came from, so the start value is put back for tests that run
    // later in the same process.
    SetInstrumentToolbarTextSize(110);
}

TEST_F(SettingsReadersTest, DeviceLoadStartTextsMatchExactly)
{
    struct TCase
    {
        const char16_t *Text;
        TDeviceLoadStart Expected;
    };
    const TCase cases[] = {
        {u"never", TDeviceLoadStart::dlsNever},
        {u"always", TDeviceLoadStart::dlsAlways},
        {u"keepstate", TDeviceLoadStart::dlsKeepState},
        {u"loadstate", TDeviceLoadStart::dlsLoadState},
        {u"Always", TDeviceLoadStart::dlsNever},
        {u"", TDeviceLoadStart::dlsNever},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(ParseDeviceLoadStart(c.Text), c.Expected);
    }
}

TEST_F(SettingsReadersTest, TheUsageStatisticsIdIsMadeOnceAndStored)
{
    UseIni("[UsageStatistics]\nEnabled=1\n");
    const WideString id = GetUsageStatisticsId();
    // The id has the usual UUID text form of 36 characters with a hyphen at index 8. The 4 at
    // index 14 is the version digit of a random UUID.
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(id[8], u'-');
    EXPECT_EQ(id[14], u'4');
    EXPECT_NE(FileText().find("Id=" + WideToUtf8(id)), std::string::npos);
    EXPECT_EQ(GetUsageStatisticsId(), id);
    // Closing and naming the file again makes the last call depend on the stored id and not on one
    // still held in memory.
    FinalizeAppIni();
    SetAppIniFileName(Utf8ToWide((FFolder / "Kelvara.ini").string()));
    EXPECT_EQ(GetUsageStatisticsId(), id);
}

TEST_F(SettingsReadersTest, SweepValuesAndTheUnusedDataLengthLimit)
{
    UseIni("");
    TGeneratorSweepSettings sweep = ReadGeneratorSweepSettings();
    EXPECT_EQ(sweep.nSweepSamplesPerPeriodMin, 5);
    EXPECT_EQ(sweep.nSweepSamplesPerPeriodMax, 1000);
    EXPECT_EQ(SweepDataLengthLimitOf(sweep), 5000000);

    UseIni("[Sweep]\nSweepSamplesPerPeriodMin=8\nSweepSamplesPerPeriodMax=200\n"
           "SweepDataLengthLimit=2000000\nUseSweepDataLengthLimit=0\n");
    sweep = ReadGeneratorSweepSettings();
    EXPECT_EQ(sweep.nSweepSamplesPerPeriodMin, 8);
    EXPECT_EQ(sweep.nSweepSamplesPerPeriodMax, 200);
    EXPECT_EQ(sweep.nSweepDataLengthLimit, 2000000);
    // With its switch off the stored limit stays at 2000000 in the settings, but the effective
    // limit becomes the largest 32-bit signed value, which amounts to no limit.
    EXPECT_EQ(SweepDataLengthLimitOf(sweep), 2147483647);
    EXPECT_EQ(AppIniUserCount(), 0);
}

} // namespace
} // namespace kelvara
