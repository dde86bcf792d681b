#include "common/TUsageStatistics.h"

#include "platform/messages/ProgramClock.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/Variant.h"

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
        FreeUsageStatistics();
        SetProgramClock(nullptr);
    }

    // The last field of the newest line.
    static WideString LastText()
    {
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
    statistics.TracePrefixPop();
    EXPECT_TRUE(statistics.Traces().empty());
    EXPECT_EQ(statistics.TracePrefixPath(), u"");
}

TEST_F(TUsageStatisticsTest, LineHoldsNumberSecondsAndPath)
{
    Loop.AdvanceTime(500);
    CreateUsageStatistics(u"id-1");
    CreateUsageStatistics(u"id-2"); // an existing object stays
    TUsageStatistics &statistics = GlobalUsageStatistics();
    EXPECT_EQ(statistics.ID(), u"id-1");

    Loop.AdvanceTime(3250);
    statistics.TracePrefixPush(u"Graph");
    statistics.TracePrefixPush(u"Cursors.");
    statistics.Trace(u"Reset");
    statistics.TracePrefixPop();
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
        TTracePrefixScope scope(u"PropertyMenuItem.Click");
        GlobalUsageStatistics().Trace(u"In");
        throw std::runtime_error("refused");
    } catch (const std::runtime_error &) {
    }
    GlobalUsageStatistics().Trace(u"Out");
    EXPECT_EQ(GlobalUsageStatistics().Traces()[0].substr(8), u"PropertyMenuItem.Click.In");
    EXPECT_EQ(LastText(), u"Out");
}

} // namespace
} // namespace kelvara
