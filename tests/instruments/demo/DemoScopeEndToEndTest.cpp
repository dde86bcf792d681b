#include "DemoScopeTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace kelvara::test {
namespace {

namespace ins = instrument_index;

// One step of a block's quantisation.
double StepOf(IJXData *data)
{
    auto ranged = Query<IJXDataRanged>(data);
    return (ranged->GetMax() - ranged->GetMin()) / 4095;
}

// The full scale R of a block whose range is [-R, R - step].
double RangeOf(IJXData *data)
{
    return -Query<IJXDataRanged>(data)->GetMin();
}

// Times (s) at which the samples pass 0, up or down, each beyond +-band on both sides.
std::vector<double> ZeroCrossings(IJXData *data, double band)
{
    const std::vector<double> v = DemoScopeFixture::Samples(data);
    const double delta = GetLinearBase(data)->GetDelta();
    std::vector<double> crossings;
    int side = 0;
    std::size_t lastOther = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const int now = v[i] > band ? 1 : (v[i] < -band ? -1 : 0);
        if (now == 0) {
            continue;
        }
        if (side != 0 && now != side) {
            // Between the last sample beyond the band on the old side and this one.
            const double a = v[lastOther];
            const double b = v[i];
            const double at = static_cast<double>(lastOther)
                              + (0 - a) / (b - a) * static_cast<double>(i - lastOther);
            crossings.push_back(at * delta);
        }
        side = now;
        lastOther = i;
    }
    return crossings;
}

TEST_F(DemoScopeFixture, GeneratorFeedsTheScopeWhichMeasuresContinuously)
{
    MakeScope(u"CS31");
    const TGenerator generator = FeedChannelFromGenerator(u"CS31", 2, 100000);
    IFGSettings *fg = generator.Settings.Get();
    EXPECT_EQ(Channel(0).GetAmplitudeDemo(), 2);
    EXPECT_EQ(Channel(0).GetFrequencyDemo(), 100000);
    TRecordingSink *sink = Connect(0);
    TRecordingSink *second = Connect(1);
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, -1), S_OK);
    EXPECT_EQ(KeepAwakeCalls, std::vector<std::string>{"busy"});
    Loop.AdvanceTime(2000);

    ASSERT_GT(sink->Entries.size(), 20u);
    ASSERT_EQ(second->Entries.size(), sink->Entries.size());
    const std::int64_t dataSize = Instrument(TSettingsGroup::sgCur).GetDataSize();
    std::vector<double> ranges;
    for (std::size_t b = 0; b < sink->Entries.size(); ++b) {
        SCOPED_TRACE(b);
        const auto &entry = sink->Entries[b];
        EXPECT_EQ(entry.Changes & 0xE0000000u, 0xA0000000u);
        ASSERT_TRUE(entry.Data);
        EXPECT_EQ(entry.Data->GetArray()->GetLength(), dataSize);
        EXPECT_EQ(entry.Data->GetBase(), second->Entries[b].Data->GetBase());
        EXPECT_EQ(entry.Time, second->Entries[b].Time);
        const double bound = 2 + 0.01 + StepOf(entry.Data.Get());
        for (double v : Samples(entry.Data.Get())) {
            ASSERT_LE(std::abs(v), bound);
        }
        ranges.push_back(RangeOf(entry.Data.Get()));
    }
    // Auto-ranging: one step per block down to 4 V, where the signal stays.
    const std::vector<double> steps{80, 40, 20, 8, 4};
    for (std::size_t b = 0; b < ranges.size(); ++b) {
        EXPECT_NEAR(ranges[b], steps[std::min(b, steps.size() - 1)], 1e-9) << b;
    }
    // Wide ranges put the trigger's arming level outside the signal: the 0.1 s time-out
    // (plus the record and 30 ms) delivers.
    EXPECT_EQ(sink->Entries[0].Time, 130);
    EXPECT_EQ(sink->Entries[1].Time - sink->Entries[0].Time, 130);
    // At 4 V the blocks trigger on 0 V rising, one start interval (33 ms) apart.
    for (std::size_t b = 5; b < sink->Entries.size(); ++b) {
        SCOPED_TRACE(b);
        IJXData *data = sink->Entries[b].Data.Get();
        EXPECT_EQ(sink->Entries[b].Time - sink->Entries[b - 1].Time, 33);
        auto numeric = Query<IJXDataNumeric>(data);
        const double step = StepOf(data);
        EXPECT_NEAR(numeric->GetValue(0), 0, 0.01 + step);
        EXPECT_LT(numeric->GetValue(-3), numeric->GetValue(3));
        const std::vector<double> crossings = ZeroCrossings(data, 0.1);
        ASSERT_GE(crossings.size(), 3u);
        const double tolerance =
            (0.1 + step) / (2 * 2 * 3.14159 * 1e5) + GetLinearBase(data)->GetDelta();
        for (std::size_t i = 1; i < crossings.size(); ++i) {
            EXPECT_NEAR(crossings[i] - crossings[i - 1], 5e-6, tolerance);
        }
    }

    // The generator stops: the channel follows with a flat signal.
    fg->Stop();
    EXPECT_EQ(Channel(0).GetAmplitudeDemo(), 0);
    EXPECT_EQ(Channel(0).GetOffsetDemo(), 0);
    const std::size_t stopped = sink->Entries.size();
    Loop.AdvanceTime(500);
    ASSERT_GT(sink->Entries.size(), stopped + 1);
    for (std::size_t b = stopped + 1; b < sink->Entries.size(); ++b) {
        IJXData *data = sink->Entries[b].Data.Get();
        for (double v : Samples(data)) {
            ASSERT_LE(std::abs(v), 0.001 + StepOf(data)) << b;
        }
    }

    ASSERT_EQ(Instrument(TSettingsGroup::sgCur).Put(ins::RemainingMeasureCount, 0), S_OK);
    EXPECT_EQ(KeepAwakeCalls, (std::vector<std::string>{"busy", "idle"}));
    const std::size_t ended = sink->Entries.size();
    Loop.AdvanceTime(1000);
    EXPECT_EQ(sink->Entries.size(), ended);
}

} // namespace
} // namespace kelvara::test
