#include "DemoScopeTestSupport.h"
#include "data/objects/JXDataInterfaces.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXDataRoutines.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string_view>

namespace kelvara::test {
namespace {

namespace ins = instrument_index;
namespace ch = channel_index;
namespace tri = instrument_trigger_index;

// Everything a sink reads when a channel announces a notification: the flags, and with new
// data the block and the source's description of it, samples included.
struct TSeen
{
    std::int32_t Channel = 0;
    std::uint32_t Changes = 0;
    TComPtr<IJXData> Data;
    std::int64_t Size = 0;
    double SampleFrequency = 0;
    double MinVal = 0;
    double MaxVal = 0;
    double StartVal = 0;
    WideString Unit;
    TDateTime Date = 0;
    std::int64_t PreSamples = 0;
    std::int32_t Resolution = 0;
    std::vector<double> Samples;
};

class TSeeingSink : public TCustomSink
{
public:
    std::vector<TSeen> *Log = nullptr;
    std::int32_t Channel = 0;

protected:
    bool Compatible(ISource *) override { return true; }
    void SourceChanged(ISource *aSource, std::uint32_t dwChanges) override
    {
        TSeen seen;
        seen.Channel = Channel;
        seen.Changes = dwChanges;
        if ((dwChanges & 0x80000000u) != 0) {
            seen.Data = Query<ISource2>(aSource)->GetData();
            seen.Size = aSource->GetDataSize();
            seen.SampleFrequency = aSource->GetSampleFrequency();
            seen.MinVal = aSource->GetMinVal();
            seen.MaxVal = aSource->GetMaxVal();
            seen.StartVal = aSource->GetStartVal();
            seen.Unit = aSource->GetUnit();
            seen.Date = aSource->GetDateTime();
            seen.PreSamples = aSource->GetPreSamples();
            seen.Resolution = aSource->GetResolution();
            if (const auto *p = static_cast<const double *>(aSource->GetDataPointer())) {
                seen.Samples.assign(p, p + seen.Size);
            }
        }
        Log->push_back(std::move(seen));
        TCustomSink::SourceChanged(aSource, dwChanges);
    }
};

struct DemoScopeCycleTest : DemoScopeFixture
{
    std::vector<TSeen> Log;

    void Watch(std::int32_t c)
    {
        auto *sink = CreateObject<TSeeingSink>();
        sink->Log = &Log;
        sink->Channel = c;
        Sinks.emplace_back(sink);
        ASSERT_GE(sink->ConnectSource(Query<ISource>(Scope->ChannelObject(c)->Self()).Get()), 0);
    }
};

// Channel 2 stays disabled while the run goes on and the axis changes from block to block:
// each cycle, after channel 1's block, its sink sees one empty block on the same new axis,
// with the channel's own range and unit, and a source description on channel 1's axis that
// holds no samples.
TEST_F(DemoScopeCycleTest, ADisabledChannelFollowsEveryNewAxis)
{
    MakeScope(u"CS31");
    Channel(0).SetFrequencyDemo(1000);
    ASSERT_EQ(ChannelSettings(0).Put(ch::AutoRanging, 0), S_OK);
    ASSERT_EQ(ChannelSettings(1).Put(ch::AutoRanging, 0), S_OK);
    ASSERT_EQ(Instrument().Put(ins::SampleFrequency, *FixedFromDouble(1e5, FixedFrequencyBits)),
              S_OK);
    ASSERT_EQ(Instrument().Put(ins::DataSize, 20), S_OK);
    ASSERT_EQ(Trigger().Put(tri::TimeOut, 0), S_OK);
    ASSERT_EQ(Trigger().Put(tri::PreSamples, 0), S_OK);
    Watch(0);
    Watch(1);
    // Connecting a sink enables a channel.
    ChannelSettings(1).SetEnabled(false);
    ASSERT_FALSE(ChannelSettings(1).GetEnabled());
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, -1), S_OK);

    struct TCycle
    {
        const char *What;
        std::function<void()> Change;
        double SampleFrequency;
        std::int64_t Size;
    };
    const std::vector<TCycle> cycles{
        {"first block", [] {}, 1e5, 20},
        {"unchanged", [] {}, 1e5, 20},
        {"sample frequency",
         [&] {
             ASSERT_EQ(
                 Instrument().Put(ins::SampleFrequency, *FixedFromDouble(2e5, FixedFrequencyBits)),
                 S_OK);
         },
         2e5,
         20},
        {"record length and range of channel 2",
         [&] {
             ASSERT_EQ(Instrument().Put(ins::DataSize, 8), S_OK);
             ASSERT_EQ(ChannelSettings(1).Put(ch::Range, *FixedFromDouble(8, FixedRangeBits)),
                       S_OK);
         },
         2e5,
         8},
        {"pre-samples",
         [&] {
             ASSERT_EQ(Trigger().Put(tri::PreSamples, *FixedFromDouble(0.5, FixedFineBits)), S_OK);
         },
         2e5,
         8},
        {"unit of channel 2", [&] { Scope->ChannelObject(1)->SetUnitUI(u"A"); }, 2e5, 8},
        {"record length with pre-samples",
         [&] { ASSERT_EQ(Instrument().Put(ins::DataSize, 30), S_OK); },
         2e5,
         30},
        {"unchanged again", [] {}, 2e5, 30},
    };
    TComPtr<IJXData> previousBase;
    TComPtr<IJXData> previousEmpty;
    for (const TCycle &cycle : cycles) {
        SCOPED_TRACE(cycle.What);
        cycle.Change();
        Log.clear();
        Loop.AdvanceTime(Scope->Timer().Interval());

        std::vector<const TSeen *> blocks;
        for (const TSeen &seen : Log) {
            if (seen.Data) {
                blocks.push_back(&seen);
            }
        }
        ASSERT_EQ(blocks.size(), 2u);
        const TSeen &one = *blocks[0];
        const TSeen &two = *blocks[1];
        EXPECT_EQ(one.Channel, 0);
        EXPECT_EQ(two.Channel, 1);
        // The second channel's announcement comes last.
        EXPECT_EQ(&two, &Log.back());

        const TComPtr<IJXData> base = one.Data->GetBase();
        auto axis = Query<IJXDataLinear>(base);
        ASSERT_TRUE(axis);
        EXPECT_DOUBLE_EQ(axis->GetDelta(), 1 / cycle.SampleFrequency);
        EXPECT_FALSE(SameObject(base.Get(), previousBase.Get()));
        previousBase = base;
        auto oneArray = one.Data->GetArray();
        EXPECT_EQ(oneArray->GetHigh() - oneArray->GetLow() + 1, cycle.Size);
        EXPECT_EQ(one.Samples, Samples(one.Data.Get()));
        EXPECT_EQ(one.Unit, WideString(u"V"));
        EXPECT_EQ(one.Resolution, std::lround(GetDataResolution(one.Data.Get())));

        // The empty block of the disabled channel: the same axis, complete, its own range.
        EXPECT_TRUE(SameObject(two.Data->GetBase().Get(), base.Get()));
        auto twoArray = two.Data->GetArray();
        EXPECT_LT(twoArray->GetHigh(), twoArray->GetLow());
        EXPECT_EQ(two.Data->GetFlags() & 6u, 4u);
        double rangeMin = 0;
        double rangeMax = 0;
        ASSERT_TRUE(
            Scope->ChannelObject(1)->GetRangeBounds(TSettingsGroup::sgCur, rangeMin, rangeMax));
        EXPECT_EQ(two.MinVal, rangeMin);
        EXPECT_EQ(two.MaxVal, rangeMax);
        const WideString unit = Scope->ChannelObject(1)->GetUnit();
        EXPECT_EQ(unit,
                  WideString(std::string_view(cycle.What) == "unit of channel 2"
                                     || std::string_view(cycle.What) == "record length with pre-samples"
                                     || std::string_view(cycle.What) == "unchanged again"
                                 ? u"A"
                                 : u"V"));
        EXPECT_EQ(two.Unit, unit);
        EXPECT_EQ(Query<IJXDataNumeric>(two.Data)->GetUnit(), unit);

        // Both sources describe the same axis; the disabled one holds no samples on it, so
        // it has no pre-samples, and its start is the time of channel 1's first sample.
        EXPECT_EQ(two.Size, 0);
        EXPECT_GT(one.Size, 0);
        EXPECT_EQ(two.SampleFrequency, cycle.SampleFrequency);
        EXPECT_EQ(one.SampleFrequency, cycle.SampleFrequency);
        EXPECT_EQ(two.PreSamples, 0);
        EXPECT_DOUBLE_EQ(two.StartVal,
                         one.StartVal
                             - static_cast<double>(one.PreSamples) / cycle.SampleFrequency);
        EXPECT_EQ(two.Date, one.Date);
        EXPECT_EQ(two.Resolution, std::lround(GetDataResolution(two.Data.Get())));
        EXPECT_TRUE(two.Samples.empty());

        // Each axis gets an empty block of its own: the one still held from the last cycle
        // stays on the last axis.
        if (previousEmpty) {
            EXPECT_FALSE(SameObject(two.Data.Get(), previousEmpty.Get()));
            EXPECT_FALSE(SameObject(previousEmpty->GetBase().Get(), base.Get()));
            EXPECT_LT(previousEmpty->GetArray()->GetHigh(), previousEmpty->GetArray()->GetLow());
        }
        previousEmpty = two.Data;
    }
}

// A new unit relabels the complete block of a measuring channel once: the sink sees the same
// samples in the new unit (setting the unit from the relabelled block again changes nothing).
TEST_F(DemoScopeCycleTest, ANewUnitRelabelsTheCompleteBlockOnce)
{
    MakeScope(u"CS31");
    ASSERT_EQ(ChannelSettings(0).Put(ch::AutoRanging, 0), S_OK);
    ASSERT_EQ(Instrument().Put(ins::DataSize, 16), S_OK);
    ASSERT_EQ(Trigger().Put(tri::TimeOut, 0), S_OK);
    Watch(0);
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, 1), S_OK);
    Loop.AdvanceTime(Scope->Timer().Interval());
    ASSERT_FALSE(Log.empty());
    const TComPtr<IJXData> block = Query<ISource2>(Scope->ChannelObject(0)->Self())->GetData();
    ASSERT_EQ(block->GetArray()->GetLength(), 16);
    Log.clear();

    Scope->ChannelObject(0)->SetUnit(u"A");
    std::vector<const TSeen *> blocks;
    for (const TSeen &seen : Log) {
        if (seen.Data) {
            blocks.push_back(&seen);
        }
    }
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]->Unit, WideString(u"A"));
    EXPECT_EQ(GetDataUnit(blocks[0]->Data.Get()), WideString(u"A"));
    EXPECT_EQ(Samples(blocks[0]->Data.Get()), Samples(block.Get()));
    EXPECT_EQ(blocks[0]->Samples, Samples(block.Get()));
}

} // namespace
} // namespace kelvara::test
