#include "signals/SetSourceFromData.h"

#include "SourceDataTestSupport.h"
#include "common/TimeStringRoutines.h"
#include "data/arrays/ArrayNewGainOffset.h"
#include "data/arrays/JXRecords.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXSubData.h"
#include "data/objects/NestedDataTestSupport.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataRanged.h"
#include "signals/TSourceDataBaseCache.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <numeric>
#include <string>

namespace kelvara::signal_test {
namespace {

using data_test::Axis;
using data_test::Make;
using signal_test::Make;
using data_test::Nested;
using data_test::Numeric;
using data_test::On;

// The part [first, first + count - 1] of a linear axis.
TComPtr<IJXData>
AxisPart(double start, double step, const char16_t *unit, std::int64_t first, std::int64_t count)
{
    return SubData(Axis(start, step, unit).Get(), first, count, sbmKeep);
}

std::vector<double> Ramp(std::size_t count, double from)
{
    std::vector<double> values(count);
    std::iota(values.begin(), values.end(), from);
    return values;
}

class SetSourceFromDataTest : public ::testing::Test
{
protected:
    SetSourceFromDataTest()
        : SourceRef(Make<TDeviceSource, ISource>(Source))
    {
        Source->SetDataTypeSI(dtFloat64);
    }
    ~SetSourceFromDataTest() override
    {
        SourceRef = nullptr;
        EXPECT_EQ(gAlive, 0);
    }

    // Sizes the source, makes its buffer and copies the samples, as a data output does; with
    // `known`, passes what the caller knows of the block.
    std::vector<double>
    Write(IJXData *data, double lastValue = 0, const TKnownBlockParts *known = nullptr)
    {
        if (known) {
            SetSourceFromData(Source, data, /*bSetSize=*/true, /*bCopyData=*/false, 0, *known);
            Source->AllocateFloats();
            SetSourceFromData(
                Source, data, /*bSetSize=*/false, /*bCopyData=*/true, lastValue, *known);
        } else {
            SetSourceFromData(Source, data, /*bSetSize=*/true, /*bCopyData=*/false, 0);
            Source->AllocateFloats();
            SetSourceFromData(Source, data, /*bSetSize=*/false, /*bCopyData=*/true, lastValue);
        }
        std::vector<double> samples;
        for (std::int64_t i = 0; i < Source->GetDataSize(); ++i) {
            samples.push_back(Source->Sample(i));
        }
        return samples;
    }

    TUnitTextsScope Units;
    TDeviceSource *Source = nullptr;
    TComPtr<ISource> SourceRef;
};

TEST_F(SetSourceFromDataTest, PlainDataDescribesTheAxisRangeAndSamples)
{
    auto data =
        On(Numeric(Make<double>(Ramp(1000, -3), -200), u"A"), AxisPart(5, 1e-3, u"s", -200, 1000));
    EXPECT_EQ(Write(data.Get()), Ramp(1000, -3));
    EXPECT_EQ(Source->GetDataSize(), 1000);
    EXPECT_EQ(Source->GetPreSamples(), 200);
    EXPECT_EQ(Source->GetStartVal(), 5);
    EXPECT_EQ(Source->GetDomain(), TDomain::dmTime);
    EXPECT_EQ(Source->GetSampleFrequency(), 1000);
    EXPECT_EQ(Source->GetUnit(), u"A");
    EXPECT_EQ(Source->BoundsOriginal().rLow, -3);
    EXPECT_EQ(Source->BoundsOriginal().rHigh, 996);
    EXPECT_EQ(Source->GetResolution(), 53);

    // Data from index 10 on: no pre-samples, the axis value of its first sample.
    auto later = On(Numeric(Make<double>({1, 2}, 10)), AxisPart(5, 1e-3, u"s", 10, 2));
    EXPECT_EQ(Write(later.Get()), (std::vector<double>{1, 2}));
    EXPECT_EQ(Source->GetPreSamples(), 0);
    EXPECT_DOUBLE_EQ(Source->GetStartVal(), 5.01);
}

// Data that starts after its axis (a backward difference has no sample at the axis's first
// index) or before it: every sample the source holds stands at the time of its index and
// holds the data's value there. The signal begins with the data's first sample; a later
// child of nested data covers its whole axis, zeros before its data.
TEST_F(SetSourceFromDataTest, EverySampleStandsAtTheTimeOfItsIndex)
{
    struct TPart
    {
        std::int64_t DataLow;
        std::int64_t DataCount;
        std::int64_t BaseLow;
        std::int64_t BaseCount;
    };
    struct TCase
    {
        const char *Name;
        std::vector<TPart> Parts;
        bool Trigger;
        std::int64_t First; // expected: the axis index of the source's first sample
        std::int64_t Count; // expected
    };
    const TCase cases[] = {
        {"one sample late, pre-samples", {{-7, 19, -8, 20}}, false, -7, 19},
        {"two samples late, no pre-samples", {{12, 8, 10, 10}}, false, 12, 8},
        {"one sample late, trigger channel", {{-7, 19, -8, 20}}, true, -7, 19},
        {"two samples early", {{-10, 20, -8, 18}}, false, -8, 18},
        {"on its axis", {{-3, 10, -3, 10}}, false, -3, 10},
        {"a later child two samples late", {{-4, 9, -5, 10}, {7, 8, 5, 10}}, false, -4, 19},
    };
    constexpr double start = 0.25;
    constexpr double step = 1e-3;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Source->TriggerChannel = c.Trigger;
        Source->SetPreSamples(5);
        std::map<std::int64_t, double> values;
        std::vector<TComPtr<IJXData>> children;
        double next = 1;
        for (const TPart &part : c.Parts) {
            const std::vector<double> ramp = Ramp(static_cast<std::size_t>(part.DataCount), next);
            for (std::int64_t k = 0; k < part.DataCount; ++k) {
                values[part.DataLow + k] = ramp[static_cast<std::size_t>(k)];
            }
            next += static_cast<double>(part.DataCount);
            children.push_back(On(Numeric(Make<double>(ramp, part.DataLow), u"V"),
                                  AxisPart(start, step, u"s", part.BaseLow, part.BaseCount)));
        }
        TComPtr<IJXData> data = children[0];
        if (children.size() > 1) {
            auto nested = NewData<TJXCustomData>();
            nested->SetArray(Make<TComPtr<IJXData>>(children, 0));
            data = nested;
        }
        const std::vector<double> samples = Write(data.Get());
        ASSERT_EQ(static_cast<std::int64_t>(samples.size()), c.Count);
        EXPECT_EQ(Source->GetPreSamples(), c.Trigger ? 5 : std::max<std::int64_t>(-c.First, 0));
        for (std::size_t j = 0; j < samples.size(); ++j) {
            // The source's time of sample j, and the index of the axis at that time.
            const double time =
                Source->GetStartVal()
                + (static_cast<double>(j) - static_cast<double>(Source->GetPreSamples()))
                      / Source->GetSampleFrequency();
            const std::int64_t index = std::llround((time - start) / step);
            ASSERT_EQ(index, c.First + static_cast<std::int64_t>(j)) << "sample " << j;
            const auto value = values.find(index);
            EXPECT_EQ(samples[j], value != values.end() ? value->second : 0.0) << "sample " << j;
        }
    }
}

TEST_F(SetSourceFromDataTest, PlainBlocksGiveTheirRangeResolutionAndSamples)
{
    // Blocks of plain numbers on a part of a linear axis, as workers give them. A block
    // without samples or with a NaN leaves the source's range as it was.
    auto ranged = NewData<TJXDataRanged>();
    ranged->SetArray(Make<std::int16_t>({0, 100, 4000}));
    ranged->SetMin(0);
    ranged->SetMax(4095);
    ranged->SetUnit(u"V");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase
    {
        const char *Name;
        TComPtr<TJXDataNumeric> Data;
        std::vector<double> Samples;
        double Low;
        double High;
        std::int32_t Resolution;
    };
    const TCase cases[] = {
        {"ranged codes", TComPtr<TJXDataNumeric>(ranged), {0, 100, 4000}, 0, 4095, 12},
        {"bytes", Numeric(Make<std::int8_t>({5, -3, 0})), {5, -3, 0}, -3, 5, 8},
        {"floats with a NaN", Numeric(Make<float>({1, static_cast<float>(nan), 2})), {}, -7, 7, 24},
        {"no samples", Numeric(Make<double>({})), {}, -7, 7, 53},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Source->SetMinMaxVal(-7, 7, /*bForce=*/true);
        const std::int64_t count = c.Data->GetArray()->GetLength();
        auto data = On(c.Data, AxisPart(2, 0.5, u"s", 0, count));
        const std::vector<double> samples = Write(data.Get());
        ASSERT_EQ(samples.size(), static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < c.Samples.size(); ++i) {
            EXPECT_EQ(samples[i], c.Samples[i]);
        }
        EXPECT_EQ(Source->BoundsOriginal().rLow, c.Low);
        EXPECT_EQ(Source->BoundsOriginal().rHigh, c.High);
        EXPECT_EQ(Source->GetResolution(), c.Resolution);
        EXPECT_EQ(Source->GetUnit(), u"V");
        EXPECT_EQ(Source->GetSampleFrequency(), 2);
        EXPECT_EQ(Source->GetStartVal(), 2);
    }
}

TEST_F(SetSourceFromDataTest, ATriggerChannelKeepsItsPreSamplesAndMovesItsStart)
{
    Source->TriggerChannel = true;
    Source->SetPreSamples(50);
    auto data = On(Numeric(Make<double>(Ramp(100, 0), -20)), AxisPart(1, 0.5, u"s", -20, 100));
    (void)Write(data.Get());
    EXPECT_EQ(Source->GetPreSamples(), 50);
    EXPECT_DOUBLE_EQ(Source->GetStartVal(), 1 + (-20 + 50) * 0.5);
}

TEST_F(SetSourceFromDataTest, AFrequencyAxisSetsBinsPerHertz)
{
    for (const double step : {0.25, 0.0}) {
        SCOPED_TRACE(step);
        auto data = On(Numeric(Make<double>({1, 2, 3})), AxisPart(0, step, u"Hz", 0, 3));
        (void)Write(data.Get());
        EXPECT_EQ(Source->GetDomain(), TDomain::dmFrequency);
        EXPECT_EQ(Source->GetBinsPerHz(), step == 0 ? 1 : 4);
    }
}

TEST_F(SetSourceFromDataTest, CodesUnderAScaledViewComeBackAsTheirValues)
{
    TDeviceSource *device = nullptr;
    TComPtr<ISource> deviceRef = Make<TDeviceSource, ISource>(device);
    std::vector<double> samples;
    for (int code = 0; code < 4096; code += 7) {
        samples.push_back(-1 + code * 2.0 / 4096);
    }
    device->SetSamples(dtFloat64, samples);
    device->SetRawRange(-1, 1);
    device->SetResolution(12);
    device->SetSampleFrequency(2000);
    TSourceDataBaseCache cache;
    TComPtr<IJXData> data = cache.GetSourceData(deviceRef.Get(), false, true, nullptr, false);
    ASSERT_TRUE(Query<IJXDataScaled>(data));

    EXPECT_EQ(Write(data.Get()), samples);
    EXPECT_EQ(Source->GetResolution(), 12);
    EXPECT_EQ(Source->GetSampleFrequency(), 2000);
    // The range of raw 12-bit codes reaches the full scale.
    EXPECT_EQ(Source->BoundsOriginal().rLow, -1);
    EXPECT_EQ(Source->BoundsOriginal().rHigh, 1);
}

// A block as instruments measure it: 12-bit codes shown in volts through a gain/offset view,
// ranged to its range (-5 V up to the top code), on a slice of the run's time axis.
TComPtr<IJXData> MeasuredBlock(const std::vector<std::uint16_t> &codes,
                               std::int64_t low,
                               std::uint32_t flags,
                               std::int64_t stamp,
                               double topCode = 4095)
{
    constexpr double gain = 10.0 / 4096;
    auto axis = NewData<TJXDataLinear>(/*continuous=*/true);
    axis->SetStart(0.5);
    axis->SetDelta(1e-3);
    auto part = NewData<TJXDataLinear>(
        axis->GetArray()->Slice(low, static_cast<std::int32_t>(codes.size())), true);
    part->SetUnit(u"s");
    part->SetTimeStamp(stamp);
    auto block = NewData<TJXDataRanged>();
    block->SetArray(CreateArrayGainOffset(Make<std::uint16_t>(codes, low).Get(), gain, -5, true));
    block->SetMin(-5);
    block->SetMax(-5 + topCode * gain);
    block->SetUnit(u"V");
    block->SetFlags(flags);
    block->SetBase(part);
    return block;
}

TEST_F(SetSourceFromDataTest, AMeasuredBlockReadsThroughItsCodesView)
{
    const std::vector<std::uint16_t> codes{0, 1, 2048, 4095, 100};
    const std::int64_t stamp = 1'700'000'000'123'456'789;
    struct TCase
    {
        const char *Name;
        bool Trigger;
        std::int64_t Low;
        std::int64_t PreSamples; // expected
        double Start;            // expected
    };
    const TCase cases[] = {
        {"plain, pre-samples", false, -2, 2, 0.5},
        {"plain, later part", false, 3, 0, 0.503},
        // A trigger channel keeps its pre-samples and starts at its first sample plus them.
        {"trigger", true, -2, 7, 0.5 + (-2 + 7) * 1e-3},
    };
    // Read by asking the block and the source, and with the parts of the block, its axis and
    // the trigger answer the caller knows (the source itself would answer the other way: the
    // caller's word counts).
    for (const bool known : {false, true}) {
        for (const TCase &c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (known ? ", known parts" : ""));
            Source->TriggerChannel = known ? !c.Trigger : c.Trigger;
            Source->SetPreSamples(7);
            auto data = MeasuredBlock(codes, c.Low, 4, stamp);
            const TComPtr<IJXData> base = data->GetBase();
            const TComPtr<IJXDataLinear> lin = Query<IJXDataLinear>(base);
            const TComPtr<IArrayNew> baseArray = base->GetArray();
            const TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(data);
            const TComPtr<IArrayNewGainOffset> view = Query<IArrayNewGainOffset>(data->GetArray());
            const TComPtr<IArrayNew> raw = view->GetSource();
            TKnownBlockParts parts;
            parts.Base = base.Get();
            parts.Lin = lin.Get();
            parts.BaseArray = baseArray.Get();
            parts.Ranged = ranged.Get();
            parts.Codes = view.Get();
            parts.RawCodes = raw.Get();
            parts.Trigger = c.Trigger;
            const std::vector<double> samples = Write(data.Get(), 0, known ? &parts : nullptr);
            ASSERT_EQ(samples.size(), codes.size());
            for (std::size_t i = 0; i < codes.size(); ++i) {
                EXPECT_EQ(samples[i], static_cast<float>(-5 + codes[i] * (10.0 / 4096)));
            }
            EXPECT_EQ(Source->GetDataSize(), 5);
            EXPECT_EQ(Source->GetPreSamples(), c.PreSamples);
            EXPECT_DOUBLE_EQ(Source->GetStartVal(), c.Start);
            EXPECT_EQ(Source->GetDomain(), TDomain::dmTime);
            EXPECT_DOUBLE_EQ(Source->GetSampleFrequency(), 1000);
            EXPECT_EQ(Source->GetDateTime(), UnixNanosecondsToDateTime(stamp));
            EXPECT_EQ(Source->GetUnit(), u"V");
            // The range reaches the full scale one code step above the top code.
            EXPECT_EQ(Source->BoundsOriginal().rLow, -5);
            EXPECT_EQ(Source->BoundsOriginal().rHigh, 5);
            EXPECT_EQ(Source->GetResolution(), 12);
        }
    }
    // The next block's codes span another range: the resolution follows it, and back.
    for (const auto &[top, bits] : {std::pair{1023.0, 10}, std::pair{4095.0, 12}}) {
        (void)Write(MeasuredBlock(codes, 0, 4, stamp, top).Get());
        EXPECT_EQ(Source->GetResolution(), bits);
    }
}

TEST_F(SetSourceFromDataTest, NestedChildrenFollowEachOtherAndHoldTheLastSample)
{
    auto first = On(Numeric(Make<double>(Ramp(300, 1))), AxisPart(0, 1e-3, u"s", 0, 300));
    // Values on sections of a 200-sample axis: the cells between them hold the value before.
    auto sections = NewData<TJXCustomData>();
    sections->SetArray(Make<TSection32>({{10, 12}, {15, 16}}));
    sections->SetBase(AxisPart(0.3, 1e-3, u"s", 0, 200));
    auto second = On(Numeric(Make<double>({7, 9})), sections);
    auto nested = Nested({first, second});

    std::vector<double> samples = Write(nested.Get(), /*lastValue=*/-5);
    ASSERT_EQ(samples.size(), 500u);
    EXPECT_EQ(Source->GetDataSize(), 500);
    EXPECT_EQ(std::vector<double>(samples.begin(), samples.begin() + 300), Ramp(300, 1));
    std::vector<double> expected(200, 300.0); // sample 299
    std::fill(expected.begin() + 10, expected.begin() + 13, 7.0);
    std::fill(expected.begin() + 15, expected.begin() + 17, 9.0);
    EXPECT_EQ(std::vector<double>(samples.begin() + 300, samples.end()), expected);
    // The range grows over the children.
    EXPECT_EQ(Source->BoundsOriginal().rLow, 1);
    EXPECT_EQ(Source->BoundsOriginal().rHigh, 300);
}

TEST_F(SetSourceFromDataTest, SectionsBecomeAZeroOneSignal)
{
    auto sections = NewData<TJXCustomData>();
    sections->SetArray(Make<TSection32>({{10, 19}, {30, 39}}));
    sections->SetBase(Axis(2, 0.1, u"s"));
    std::vector<double> expected(30, 0.0);
    std::fill(expected.begin(), expected.begin() + 10, 1.0);
    std::fill(expected.begin() + 20, expected.end(), 1.0);
    EXPECT_EQ(Write(sections.Get()), expected);
    EXPECT_EQ(Source->GetUnit(), u"");
    EXPECT_EQ(Source->BoundsOriginal().rLow, 0);
    EXPECT_EQ(Source->BoundsOriginal().rHigh, 1);
    EXPECT_DOUBLE_EQ(Source->GetSampleFrequency(), 10);
    // The signal's first sample is the first section's begin, at index 10 of the axis.
    EXPECT_EQ(Source->GetPreSamples(), 0);
    EXPECT_DOUBLE_EQ(Source->GetStartVal(), 3);

    // Sections from before the axis's index 0 on count the samples before it as pre-samples.
    sections->SetArray(Make<TSection32>({{-5, -4}, {2, 3}}));
    expected.assign(9, 0.0);
    expected[0] = expected[1] = expected[7] = expected[8] = 1.0;
    EXPECT_EQ(Write(sections.Get()), expected);
    EXPECT_EQ(Source->GetPreSamples(), 5);
    EXPECT_DOUBLE_EQ(Source->GetStartVal(), 2);
}

TEST_F(SetSourceFromDataTest, OnlyFloat64SourcesTakeSamples)
{
    Source->SetDataTypeSI(dtFloat32);
    auto data = On(Numeric(Make<double>({4, 5})), AxisPart(0, 1, u"s", 0, 2));
    SetSourceFromData(Source, data.Get(), true, false, 0);
    EXPECT_EQ(Source->GetDataSize(), 2);
    Source->AllocateFloats();
    SetSourceFromData(Source, data.Get(), false, true, 0);
    EXPECT_EQ(Source->Sample(0), 0);
    EXPECT_EQ(Source->Sample(1), 0);
}

TEST_F(SetSourceFromDataTest, TheBufferIsNeverWrittenBeyondDataSize)
{
    auto data = On(Numeric(Make<double>({1, 2, 3, 4})), AxisPart(0, 1, u"s", 0, 4));
    Source->SetDataSize(2);
    Source->AllocateFloats();
    SetSourceFromData(Source, data.Get(), false, true, 0);
    EXPECT_EQ(Source->Buffer.size(), 2 * sizeof(double));
    EXPECT_EQ(Source->Sample(1), 2);
}

TEST_F(SetSourceFromDataTest, DataThatCannotBeExpressedLeavesTheSourceAlone)
{
    Source->SetSampleFrequency(123);
    Source->SetDataSize(7);
    auto noAxis = On(Numeric(Make<double>({1})), TComPtr<IJXData>(Numeric(Make<double>({0}))));
    SetSourceFromData(Source, noAxis.Get(), true, false, 0);
    EXPECT_EQ(Source->GetDataSize(), 0);
    EXPECT_EQ(Source->GetSampleFrequency(), 123);
    SetSourceFromData(Source, nullptr, true, false, 0);
    EXPECT_EQ(Source->GetDataSize(), 0);

    // Samples that cannot be read as numbers end with no samples.
    Source->SetDataSize(7);
    auto records = Numeric(Make<TSection32>({{1, 2}, {4, 5}}));
    EXPECT_TRUE(Write(records.Get()).empty());
    EXPECT_EQ(Source->GetDataSize(), 0);
}

TEST_F(SetSourceFromDataTest, ChangesAreAnnouncedOnce)
{
    TLog log;
    TChangeLog listener(SourceRef.Get(), log);
    auto data = On(Numeric(Make<double>({1, 2})), AxisPart(0, 1e-3, u"s", 0, 2));
    SetSourceFromData(Source, data.Get(), true, false, 0);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("listener changed", 0), 0u);
}

} // namespace
} // namespace kelvara::signal_test
