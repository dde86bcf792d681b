/*
 * Checks how usage lines are recorded, submitted and kept between runs. Traces go through one
 * global object, which is a null object until it is created and again after it is freed; time
 * comes from a manual loop, so the seconds in each line are exact. A recording sender stores each
 * submission with its callback, and the test plays the server by calling it with success or
 * failure. Lines not yet confirmed go to a cache file when the object is freed and are loaded by
 * the next one.
 */
#include "common/TUsageStatistics.h"

#include "common/UsageStatisticsCache.h"
#include "platform/messages/ProgramClock.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/Variant.h"

#include "support/TemporaryFolder.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace kelvara {
namespace {

// Statistics on the manual loop's clock; freed after each test.
class TUsageStatisticsTest : public ::testing::Test
{
protected:
    TUsageStatisticsTest() { SetProgramClock(&Loop); }
    ~TUsageStatisticsTest() override
    {
        // The statistics go while their clock is still set. The clock must be cleared here too,
        // since Loop is destroyed right after this body.
        FreeUsageStatistics();
        SetProgramClock(nullptr);
    }

    // The last field of the newest line.
    static WideString LastText()
    {
        // Needs at least one line. The text starts after the second bar, at index 8 in
        // "1|3.250|Graph.Mode = XY".
        const WideString &line = GlobalUsageStatistics().Traces().back();
        return line.substr(line.find(u'|', line.find(u'|') + 1) + 1);
    }

    TManualMessageLoop Loop;
};

TEST_F(TUsageStatisticsTest, NullObjectDoesNothing)
{
    TUsageStatistics &statistics = GlobalUsageStatistics();
    ASSERT_TRUE(statistics.IsNull());
    statistics.TracePrefixPush(u"Graph");
    statistics.Trace(u"Reset");
    statistics.TraceAction(u"A", std::int64_t{3});
    statistics.TraceValue(u"B", Variant(1.5));
    statistics.TracePrefixPop();
    // One pop more than there were pushes, which must be harmless as well.
    statistics.TracePrefixPop();
    EXPECT_TRUE(statistics.Traces().empty());
    EXPECT_EQ(statistics.TracePrefixPath(), u"");
}

TEST_F(TUsageStatisticsTest, LineHoldsNumberSecondsAndPath)
{
    // This half second passes before the object exists and must not show: the lines below read
    // 3.250, counted from the creation.
    Loop.AdvanceTime(500);
    CreateUsageStatistics(u"id-1");
    CreateUsageStatistics(u"id-2"); // an existing object stays
    TUsageStatistics &statistics = GlobalUsageStatistics();
    EXPECT_EQ(statistics.ID(), u"id-1");

    Loop.AdvanceTime(3250);
    statistics.TracePrefixPush(u"Graph");
    // A prefix that already ends in a dot gets no second one.
    statistics.TracePrefixPush(u"Cursors.");
    statistics.Trace(u"Reset");
    statistics.TracePrefixPop();
    // An empty prefix adds no part to the path, so Mode follows directly on Graph.
    statistics.TracePrefixPush(u"");
    statistics.TraceValue(u"Mode", u"XY");
    EXPECT_EQ(
        statistics.Traces(),
        (std::vector<WideString>{u"0|3.250|Graph.Cursors.Reset", u"1|3.250|Graph.Mode = XY"}));
}

TEST_F(TUsageStatisticsTest, ValueTexts)
{
    CreateUsageStatistics(u"id");
    TUsageStatistics &statistics = GlobalUsageStatistics();
    struct TCase
    {
        std::function<void()> Call;
        const char16_t *Expected;
    };
    const TCase cases[] = {
        {[&] { statistics.TraceAction(u"A", u"x"); }, u"A(x)"},
        {[&] { statistics.TraceAction(u"A", true); }, u"A(True)"},
        {[&] { statistics.TraceAction(u"A", std::int64_t{-7}); }, u"A(-7)"},
        {[&] { statistics.TraceAction(u"A", 0.005); }, u"A(0.005)"},
        {[&] { statistics.TraceAction(u"A", Variant(std::int32_t{12})); }, u"A(12)"},
        {[&] { statistics.TraceValue(u"V", u"XY"); }, u"V = XY"},
        {[&] { statistics.TraceValue(u"V", false); }, u"V = False"},
        {[&] { statistics.TraceValue(u"V", std::int64_t{1} << 40); }, u"V = 1099511627776"},
        {[&] { statistics.TraceValue(u"V", 2.5e-7); }, u"V = 2.5E-7"},
        {[&] { statistics.TraceValue(u"V", Variant(u"text")); }, u"V = text"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(WideToUtf8(c.Expected)));
        c.Call();
        EXPECT_EQ(LastText(), c.Expected);
    }
}

TEST_F(TUsageStatisticsTest, PrefixScopePopsWhenLeftByAnException)
{
    CreateUsageStatistics(u"id");
    try {
        // The scope pushes its prefix here and pops it while the exception unwinds the block;
        // "Out" must then come without the prefix.
        TTracePrefixScope scope(u"PropertyMenuItem.Click");
        GlobalUsageStatistics().Trace(u"In");
        throw std::runtime_error("refused");
    } catch (const std::runtime_error &) {
    }
    GlobalUsageStatistics().Trace(u"Out");
    // The first 8 characters are the number and the seconds, "0|0.000|".
    EXPECT_EQ(GlobalUsageStatistics().Traces()[0].substr(8), u"PropertyMenuItem.Click.In");
    EXPECT_EQ(LastText(), u"Out");
}

TEST_F(TUsageStatisticsTest, TimeTraceGivesTheSecondsSinceItsStart)
{
    CreateUsageStatistics(u"id");
    TUsageStatistics &statistics = GlobalUsageStatistics();
    // An end without a start writes no line.
    statistics.TraceTimeEnd(u"Unmatched");
    EXPECT_TRUE(statistics.Traces().empty());
    statistics.TraceTimeStart();
    Loop.AdvanceTime(1500);
    statistics.TraceTimeEnd(u"AutoSetup.Duration");
    EXPECT_EQ(LastText(), u"AutoSetup.Duration = 1.5");
}

// Records what the statistics submit; the test answers in their place.
class TRecordingSender final : public IUsageStatisticsSender
{
public:
    struct TSubmission
    {
        WideString Id;
        std::vector<WideString> Lines;
        // Called by the test with true for a successful submission and false for a failed one.
        TUsageSubmitDone Done;
    };
    explicit TRecordingSender(std::vector<TSubmission> &submissions)
        : FSubmissions(submissions)
    {}
    void Submit(const WideString &id, std::vector<WideString> lines, TUsageSubmitDone done) override
    {
        FSubmissions.push_back({id, std::move(lines), std::move(done)});
    }

private:
    // Refers to the fixture's vector, so the submissions stay readable although the sender itself
    // is handed over.
    std::vector<TSubmission> &FSubmissions;
};

// Adds a recording sender and a cache file in a temporary folder, so that tests can decide when
// and how each submission is answered.
class TUsageSubmissionTest : public TUsageStatisticsTest
{
protected:
    TUsageSubmissionTest()
    {
        SetUsageStatisticsSender(std::make_unique<TRecordingSender>(Submissions));
        SetUsageStatisticsCacheFile([this] { return Utf8ToWide((Folder / "cache").string()); });
    }
    ~TUsageSubmissionTest() override
    {
        // The object is freed first, while the sender and the cache path still work, since freeing
        // may write the cache. The base destructor frees too, but by then Folder and Submissions
        // are gone, so both hooks must be cleared here.
        FreeUsageStatistics();
        SetUsageStatisticsSender(nullptr);
        SetUsageStatisticsCacheFile(nullptr);
    }
    static void TraceTimes(std::int32_t count)
    {
        for (std::int32_t i = 0; i < count; ++i) {
            GlobalUsageStatistics().Trace(u"T");
        }
    }
    std::filesystem::path CachePath() const { return Folder / "cache"; }

    testing::TTemporaryFolder Folder;
    std::vector<TRecordingSender::TSubmission> Submissions;
};

TEST_F(TUsageSubmissionTest, ASuccessDeletesTheSentLinesAndAFailureWaitsForFiftyMore)
{
    CreateUsageStatistics(u"usid");
    TUsageStatistics &statistics = GlobalUsageStatistics();
    TraceTimes(49);
    EXPECT_TRUE(Submissions.empty());
    // The fiftieth line starts the submission.
    TraceTimes(1);
    ASSERT_EQ(Submissions.size(), 1u);
    EXPECT_EQ(Submissions[0].Id, u"usid");
    EXPECT_EQ(Submissions[0].Lines.size(), 50u);
    EXPECT_EQ(Submissions[0].Lines.front(), u"0|0.000|T");
    EXPECT_EQ(statistics.SubmitCount(), 50);

    // Traced while the reply is under way: kept, and no second submission starts.
    TraceTimes(10);
    EXPECT_EQ(Submissions.size(), 1u);
    // The reply removes just the 50 lines that were sent; the 10 traced meanwhile stay and keep
    // their numbers, beginning with 50.
    Submissions[0].Done(true);
    EXPECT_EQ(statistics.Traces().size(), 10u);
    EXPECT_EQ(statistics.Traces().front(), u"50|0.000|T");
    EXPECT_EQ(statistics.SubmitCountTrigger(), 50);
    EXPECT_EQ(statistics.SubmitCount(), 0);

    // With the 10 lines left over this makes 50 again. The failure then raises the trigger to 100,
    // so 49 more lines do nothing and the next one sends all 100.
    TraceTimes(40);
    ASSERT_EQ(Submissions.size(), 2u);
    Submissions[1].Done(false);
    EXPECT_EQ(statistics.SubmitCountTrigger(), 100);
    TraceTimes(49);
    EXPECT_EQ(Submissions.size(), 2u);
    TraceTimes(1);
    ASSERT_EQ(Submissions.size(), 3u);
    EXPECT_EQ(Submissions[2].Lines.size(), 100u);
    Submissions[2].Done(false);
    EXPECT_EQ(statistics.SubmitCountTrigger(), 150);
}

TEST_F(TUsageSubmissionTest, CachedLinesGoFirstAtMostAThousandAtATime)
{
    std::vector<WideString> cached;
    for (int i = 0; i < 2500; ++i) {
        cached.push_back(u"c" + Utf8ToWide(std::to_string(i)));
    }
    WriteUsageCacheFile(Utf8ToWide(CachePath().string()), cached);
    CreateUsageStatistics(u"usid");
    EXPECT_EQ(GlobalUsageStatistics().Traces().size(), 2500u);
    // One line is enough, since 2501 are waiting and the trigger is 50. Each success removes 1000:
    // the next submissions start with 2501 - 1000 + 1 = 1502 and 502 + 1 = 503 lines.
    TraceTimes(1);
    ASSERT_EQ(Submissions.size(), 1u);
    EXPECT_EQ(Submissions[0].Lines.size(), 1000u);
    EXPECT_EQ(Submissions[0].Lines.front(), u"c0");
    Submissions[0].Done(true);
    TraceTimes(1);
    ASSERT_EQ(Submissions.size(), 2u);
    EXPECT_EQ(Submissions[1].Lines.front(), u"c1000");
    Submissions[1].Done(true);
    TraceTimes(1);
    ASSERT_EQ(Submissions.size(), 3u);
    EXPECT_EQ(Submissions[2].Lines.size(), 503u);
}

TEST_F(TUsageSubmissionTest, AReplyAfterTheObjectWasFreedIsDropped)
{
    CreateUsageStatistics(u"usid");
    TraceTimes(50);
    ASSERT_EQ(Submissions.size(), 1u);
    FreeUsageStatistics();
    // The callback outlives the object. Although it reports success, it must not touch the cache
    // that freeing has just written.
    Submissions[0].Done(true);
    // The unsent lines were kept for the next run.
    CreateUsageStatistics(u"usid");
    EXPECT_EQ(GlobalUsageStatistics().Traces().size(), 50u);
}

TEST_F(TUsageSubmissionTest, TheCacheKeepsUnsentLinesBetweenObjects)
{
    CreateUsageStatistics(u"usid");
    GlobalUsageStatistics().Trace(u"Zoom \u00e9");
    GlobalUsageStatistics().Trace(u"Second");
    FreeUsageStatistics();
    ASSERT_TRUE(std::filesystem::is_regular_file(CachePath()));
    // The file starts with a UTF-8 mark and ends each line with CR LF. The literal is split after
    // the mark because the digit 0 would otherwise be read as part of the hex escape.
    EXPECT_EQ(testing::TTemporaryFolder::ReadFile(CachePath()),
              "\xEF\xBB\xBF" "0|0.000|Zoom \xC3\xA9\r\n1|0.000|Second\r\n");

    CreateUsageStatistics(u"usid");
    // Numbering starts at 0 again in a new object, while the loaded lines keep their old numbers
    // and come first.
    GlobalUsageStatistics().Trace(u"Third");
    EXPECT_EQ(GlobalUsageStatistics().Traces(),
              (std::vector<WideString>{u"0|0.000|Zoom \u00e9", u"1|0.000|Second", u"0|0.000|Third"}));
    // Sent and confirmed: nothing is left, and the cache goes.
    TraceTimes(47);
    ASSERT_EQ(Submissions.size(), 1u);
    Submissions[0].Done(true);
    FreeUsageStatistics();
    EXPECT_FALSE(std::filesystem::exists(CachePath()));

    // A folder in the cache's place: an empty object, and the folder stays.
    std::filesystem::create_directory(CachePath());
    CreateUsageStatistics(u"usid");
    EXPECT_TRUE(GlobalUsageStatistics().Traces().empty());
    GlobalUsageStatistics().Trace(u"Kept in memory");
    FreeUsageStatistics();
    EXPECT_TRUE(std::filesystem::is_directory(CachePath()));
}

TEST_F(TUsageSubmissionTest, DeletingTheCacheForgetsTheUnsentLines)
{
    CreateUsageStatistics(u"usid");
    TraceTimes(50);
    ASSERT_EQ(Submissions.size(), 1u);
    DeleteUsageStatisticsCache();
    GlobalUsageStatistics().Trace(u"After");
    // The reply to the submission made before must not delete the new line.
    Submissions[0].Done(true);
    EXPECT_EQ(GlobalUsageStatistics().Traces().size(), 1u);
    // Freeing writes the line "After" to the cache, so the next call has a file to delete while no
    // object exists.
    FreeUsageStatistics();
    DeleteUsageStatisticsCache();
    EXPECT_FALSE(std::filesystem::exists(CachePath()));
}

TEST(UsageCacheTest, BytesBecomeLines)
{
    struct TCase
    {
        const char *Name;
        std::string Bytes;
        std::vector<WideString> Lines;
    };
    // The UTF-16 inputs give their length because they contain zero bytes, which would end a plain
    // literal early. In the big-endian case D8 00 is a lone surrogate and the last byte has no
    // partner, so each becomes U+FFFD. A line end after the last line adds no empty line.
    const TCase cases[] = {
        {"Windows-1252 with CR LF and LF", "a\x80\r\nb\n\nc", {u"a\u20ac", u"b", u"", u"c"}},
        {"a lone CR stays in its line", "a\rb\r\n", {u"a\rb"}},
        {"UTF-8 mark", "\xEF\xBB\xBF\xE2\x82\xAC\r\n", {u"\u20ac"}},
        {"UTF-16 LE mark", std::string("\xFF\xFEx\0\r\0\n\0y\0", 10), {u"x", u"y"}},
        {"UTF-16 BE mark with an unpaired surrogate and an odd byte",
         std::string("\xFE\xFF\xD8\x00\0z\0", 7), {u"\uFFFDz\uFFFD"}},
        {"empty", "", {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(UsageCacheLinesFromBytes(c.Bytes), c.Lines);
    }
    // A line feed inside a line is written as a blank, so the line reads back as one.
    EXPECT_EQ(UsageCacheLinesFromBytes(UsageCacheBytesFromLines({u"a\nb", u""})),
              (std::vector<WideString>{u"a b", u""}));
}

TEST(UsageCacheTest, AFileOverTheLimitIsNotRead)
{
    testing::TTemporaryFolder folder;
    const std::filesystem::path path = folder / "cache";
    testing::TTemporaryFolder::WriteFile(path, "line\r\n");
    EXPECT_EQ(ReadUsageCacheFile(Utf8ToWide(path.string())).size(), 1u);
    // One byte over the limit gives no lines at all; the good line at the start is not returned
    // either.
    std::filesystem::resize_file(path, UsageCacheSizeLimit + 1);
    EXPECT_TRUE(ReadUsageCacheFile(Utf8ToWide(path.string())).empty());
}

} // namespace
} // namespace kelvara
