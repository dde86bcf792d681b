/*
 * Checks how block and stream measurements become data objects on a shared time axis, using a fake
 * one-channel scope in place of a device. A test writes settings with Put, where a non-zero
 * MeasureCount starts a run, and then calls MeasurementReady to play the arrival of a block. The
 * fake channel answers by building a constant block over the scope's CommonBase and handing it to
 * SetNewData, and it logs the change flags that follow. The tests then compare index ranges, flag
 * bits, time stamps and stored settings. Further cases call the auto-ranging step directly,
 * rescale a block by probe gain, and save and reload a setup.
 */
#include "chunkfiles/ChunkTestSupport.h"
#include "chunkfiles/TIFFHelper.h"
#include "common/RangeVariant.h"
#include "common/TimeStringRoutines.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXSubData.h"
#include "data/objects/NestedDataTestSupport.h"
#include "data/objects/TJXDataNumeric.h"
#include "instruments/InstrumentTestValues.h"
#include "instruments/TextTablesFixture.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/valid/TValidHWJXData.h"
#include "platform/com/TInterfacedObject.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "signals/SignalFlags.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace kelvara::test {
namespace {

namespace ins = instrument_index;
namespace ch = channel_index;
namespace tri = instrument_trigger_index;

using values::Device;
using values::HW;
using values::Hz;
using values::Next;

// Converts to the fixed-point form of the range settings, which has FixedRangeBits fractional
// bits. Ranges are compared as integers, so expected values have to go through the same conversion
// as stored ones.
std::int64_t Volts(double value)
{
    return FixedFromDouble(value, FixedRangeBits).value();
}

// Numeric data over the values, indexed from `low`.
TComPtr<IJXData> Values(std::vector<double> values, std::int64_t low = 0)
{
    return data_test::Numeric(data_test::Make<double>(std::move(values), low));
}

using data_test::ValuesOf;

// Numeric data that counts the samples read one at a time through GetValue.
class TCountingData final : public TInterfacedObject<IJXDataNumeric>
{
public:
    // The query has to use FInner, not the parameter, which has already been moved from when
    // FNumeric is initialised.
    explicit TCountingData(TComPtr<IJXData> inner)
        : FInner(std::move(inner))
        , FNumeric(Query<IJXDataNumeric>(FInner))
    {}

    // The template base is given only IJXDataNumeric, so a request for the more general IJXData is
    // answered here and everything else is passed on.
    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override
    {
        if (iid == IJXData::IID) {
            *obj = static_cast<IJXData *>(this);
            // By the COM rule the returned pointer carries a reference that the caller releases.
            _AddRef();
            return S_OK;
        }
        return TInterfacedObject::QueryInterface(iid, obj);
    }
    // The inner array is handed out directly, so reading samples through it leaves Reads
    // unchanged. Only GetValue counts.
    TComPtr<IArrayNew> GetArray() override { return FInner->GetArray(); }
    TComPtr<IJXData> GetBase() override { return FInner->GetBase(); }
    std::uint32_t GetFlags() override { return FInner->GetFlags(); }
    std::int64_t GetTimeStamp() override { return FInner->GetTimeStamp(); }
    double GetValue(std::int64_t nIndex) override
    {
        ++Reads;
        return FNumeric->GetValue(nIndex);
    }
    WideString GetUnit() override { return FNumeric->GetUnit(); }

    // A test expects 0 here after code that should take its samples from the array in one pass.
    std::int32_t Reads = 0;

private:
    // Must stay declared before FNumeric: members are initialised in declaration order, and
    // FNumeric is queried from this one.
    TComPtr<IJXData> FInner;
    TComPtr<IJXDataNumeric> FNumeric;
};

class TFakeScope;

// A 12-bit channel that measures a constant `Level` over the instrument's block axis and
// records the signal changes that carry new data.
class TFakeChannel final : public TValidChannelJXData
{
public:
    using TValidChannelJXData::TValidChannelJXData;

    // Twelve bits give the raw codes 0 to 4095 with 2048 as the middle, the same for every
    // settings group.
    void GetRawLimits(TSettingsGroupEx,
                      std::int64_t &rawMin,
                      std::int64_t &rawMid,
                      std::int64_t &rawMax) override
    {
        rawMin = 0;
        rawMid = 2048;
        rawMax = 4095;
    }
    void ReceiveMeasurement() override;
    void Changed(std::uint32_t changes) override
    {
        // Keeps only bits 29 to 31 of a change that brings new data; the call below still passes
        // the full mask to the base class. A single finished block, for example, is logged as
        // 0xA0000000, which is bits 31 and 29.
        if ((changes & ChangeNewData) != 0) {
            Flags.push_back(changes & 0xE0000000);
        }
        TValidChannelJXData::Changed(changes);
    }

    // Read when a block is built, so a test has to set it before MeasurementReady.
    double Level = 1;
    // One entry per change with new data, oldest first. Tests clear it before the step they look
    // at.
    std::vector<std::uint32_t> Flags;
};

class TFakeScope final : public TValidHWJXData
{
public:
    // The factory creates a TFakeChannel for every channel, which is what makes the static_cast in
    // Channel() valid.
    explicit TFakeScope(const WideString &text)
        : TValidHWJXData(text, [](TValidHW *owner, std::int32_t c) -> TValidChannel * {
            return CreateObject<TFakeChannel>(owner, c);
        })
    {}
    // A fixed number, so that a test can tell this limit from the pre-trigger length in the
    // settings: 100 here against 250 samples there.
    std::int64_t ValidPreSamples() override { return 100; }
    TFakeChannel &Channel(std::int32_t c) { return *static_cast<TFakeChannel *>(ChannelObject(c)); }
    // The start of the next measurement when set, instead of the clock's.
    std::optional<TDateTime> NextStart;

protected:
    // NextStart stays in force until a test replaces it, and it lets a test predict the time stamp
    // exactly.
    TDateTime GetMeasurementStartTime() override
    {
        return NextStart ? *NextStart : TValidHWJXData::GetMeasurementStartTime();
    }
};

// Defined after TFakeScope because it needs the complete type to reach CommonBase.
void TFakeChannel::ReceiveMeasurement()
{
    auto *owner = static_cast<TFakeScope *>(OwnerHW());
    IJXData *base = owner->CommonBase().Get();
    auto array = base->GetArray();
    // Both ends of the array are inclusive, hence the + 1: -250 to 749 gives 749 + 250 + 1 = 1000
    // samples.
    const auto count = static_cast<std::size_t>(array->GetHigh() - array->GetLow() + 1);
    // The values start at the low index of the axis, so sample i of the block belongs to index i
    // of its base, pre-trigger samples included.
    TComPtr<IJXData> block = DataWithBase(
        Values(std::vector<double>(count, Level), array->GetLow()).Get(), owner->CommonBase());
    // Mask 6 selects flag bits 1 and 2, with the base's flags as their source. These are the bits
    // the tests read back with GetFlags() & 6.
    SetNewData(DataChangeFlags(block.Get(), 6, base->GetFlags()).Get(), false);
}

// With a single channel, store position 0 is the instrument and position 1 is the channel. The six
// ranges are the steps that the auto-ranging test moves along.
constexpr char16_t Description[] = u"[Scope]\nChannelCount=1\nMeasureModes=BLOCK;STREAM\n"
                                   u"SampleFrequencyMaxBlock=100M\nSampleFrequencyMaxStream=10M\n"
                                   u"DataSizeMaxBlock=1M\nDataSizeMaxStream=1M\nResolutions=12\n"
                                   u"TriggerSourcesBlock=CH1\nTriggerHoldOffCountMaxBlock=1000\n"
                                   u"[ChDefault]\nRangesV=0.2;0.4;0.8;2;4;8\n";

struct ValidHWJXDataTest : TextTablesFixture
{
    TManualMessageLoop Loop;
    // A plain pointer for convenience; Hold keeps the object alive.
    TFakeScope *Scope = nullptr;
    TComPtr<IInterface> Hold;

    // The message loop becomes current before the scope is created, so the scope finds it from its
    // construction on. Boolean settings use -1 for true. The log is cleared last, so that changes
    // made during set-up do not reach the tests.
    ValidHWJXDataTest()
    {
        RegisterRangeVariantType();
        SetCurrentMessageLoop(&Loop);
        Scope = CreateObject<TFakeScope>(WideString(Description));
        Hold = Scope->Self();
        EXPECT_EQ(Scope->ChannelObject(0)
                      ->ChannelSettingsObject(TSettingsGroup::sgNext)
                      ->Put(ch::Enabled, -1),
                  S_OK);
        Scope->Channel(0).Flags.clear();
    }
    // Releases the scope while the loop is still the current one. Left to the implicit member
    // destruction, the release would come only after the loop had been reset.
    ~ValidHWJXDataTest() override
    {
        Hold = nullptr;
        SetCurrentMessageLoop(nullptr);
    }
    TCachedSettings &Instrument()
    {
        return *Scope->InstrumentSettingsObject(TSettingsGroup::sgNext);
    }
    TCachedSettings &Trigger() { return *Scope->Trigger()->SettingsObject(TSettingsGroup::sgNext); }
    // Returns the first and last index, both inclusive.
    static std::pair<std::int64_t, std::int64_t> Extent(IJXData *data)
    {
        auto array = data->GetArray();
        return {array->GetLow(), array->GetHigh()};
    }
};

// A quarter of 1000 samples lies before the trigger at index 0, so the block runs from -250 to
// 749.
TEST_F(ValidHWJXDataTest, BlockModeBaseStartsBeforeTheTrigger)
{
    ASSERT_EQ(Instrument().Put(ins::DataSize, 1000), S_OK);
    ASSERT_EQ(Trigger().Put(tri::PreSamples, FixedFromDouble(0.25, FixedFineBits).value()), S_OK);
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, 1), S_OK);
    Scope->MeasurementReady();
    const TComPtr<IJXData> &base = Scope->CommonBase();
    ASSERT_TRUE(base);
    EXPECT_EQ(Extent(base.Get()), std::make_pair(std::int64_t{-250}, std::int64_t{749}));
    EXPECT_EQ(base->GetFlags() & 6, 4u);
    EXPECT_EQ(Scope->DataLowIndex(), -250);
    TComPtr<IJXData> data = Scope->Channel(0).GetData();
    ASSERT_TRUE(data);
    // Compares pointers: the channel's block has to share the scope's axis object, not hold an
    // equal one.
    EXPECT_EQ(data->GetBase().Get(), base.Get());
    // Bits 31 and 29, without bit 30, which the stream test sees only on blocks that follow
    // another.
    EXPECT_EQ(Scope->Channel(0).Flags.back(), 0xA0000000);
}

TEST_F(ValidHWJXDataTest, EmptyBlocksLeaveTheRecordLength)
{
    // The channel was cleared at creation with an empty block.
    ASSERT_TRUE(Scope->Channel(0).GetData());
    EXPECT_EQ(Scope->Channel(0).GetData()->GetFlags() & 6, 4u);
    // Read before the clear, so that the checks compare against whatever length the set-up left
    // rather than a fixed number.
    const std::int64_t dataSize = Scope->Store().Value(0, HW, Next, ins::DataSize);
    EXPECT_GT(dataSize, 0);
    Scope->Channel(0).ClearData();
    EXPECT_EQ(Scope->Store().Value(0, HW, Next, ins::DataSize), dataSize);
    EXPECT_EQ(Scope->Store().Value(1, HW, Next, ch::DataSize), dataSize);
}

// Hold-off narrows only what counts as valid data. The axis keeps all 250 pre-trigger samples,
// while DataLowIndex rises to -100, the fake's ValidPreSamples.
TEST_F(ValidHWJXDataTest, HoldOffLimitsTheValidPreSamples)
{
    ASSERT_EQ(Instrument().Put(ins::DataSize, 1000), S_OK);
    ASSERT_EQ(Trigger().Put(tri::PreSamples, FixedFromDouble(0.25, FixedFineBits).value()), S_OK);
    ASSERT_EQ(Trigger().Put(tri::HoldOff, 100), S_OK);
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, 1), S_OK);
    Scope->MeasurementReady();
    EXPECT_EQ(Extent(Scope->CommonBase().Get()),
              std::make_pair(std::int64_t{-250}, std::int64_t{749}));
    EXPECT_EQ(Scope->DataLowIndex(), -100);
}

// Three blocks of 500 samples continue the index where the last one ended: 0, 500, 1000. Flag bit
// 1 appears from the second block on and bit 2 on the last one, giving 0, 2 and 6. The change
// flags follow the same pattern with bits 30 and 29 next to bit 31.
TEST_F(ValidHWJXDataTest, StreamBlocksFollowOneAnotherOnOneAxis)
{
    ASSERT_EQ(Instrument().Put(ins::Mode, 1), S_OK);
    ASSERT_EQ(Instrument().Put(ins::SampleFrequency, 10000 * Hz), S_OK);
    ASSERT_EQ(Instrument().Put(ins::DataSize, 500), S_OK);
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, 3), S_OK);
    TFakeChannel &channel = Scope->Channel(0);
    std::vector<std::pair<std::int64_t, std::int64_t>> extents;
    std::vector<std::uint32_t> flags;
    for (int i = 0; i < 3; ++i) {
        channel.Flags.clear();
        Scope->MeasurementReady();
        extents.push_back(Extent(Scope->CommonBase().Get()));
        flags.push_back(channel.GetData()->GetFlags() & 6);
        // Guards the call of back() below, which is undefined on an empty vector.
        ASSERT_FALSE(channel.Flags.empty());
        EXPECT_EQ(channel.Flags.back(),
                  (std::vector<std::uint32_t>{0x80000000, 0xC0000000, 0xE0000000}[i]));
    }
    EXPECT_EQ(
        extents,
        (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 499}, {500, 999}, {1000, 1499}}));
    EXPECT_EQ(flags, (std::vector<std::uint32_t>{0, 2, 6}));
}

// The axis of a block is a part of the run's unbounded axis: linear, in seconds, stamped
// like it, without a base, with the run's values at its indices.
void ExpectAxisPart(TValidHWJXData &scope, std::int64_t low, std::int64_t high, double delta = 1e-4)
{
    const TComPtr<IJXData> part = scope.CommonBase();
    const TComPtr<IJXData> whole = scope.CommonBaseInfinite();
    // A failed ASSERT leaves only this helper, not the calling test, but it prevents the null
    // pointers from being used below.
    ASSERT_TRUE(part && whole);
    const TComPtr<IArrayNew> array = part->GetArray();
    EXPECT_EQ(array->GetLow(), low);
    EXPECT_EQ(array->GetHigh(), high);
    EXPECT_FALSE(part->GetBase());
    // Without this check two unset stamps would pass the comparison that follows.
    EXPECT_NE(part->GetTimeStamp(), 0);
    EXPECT_EQ(part->GetTimeStamp(), whole->GetTimeStamp());
    EXPECT_EQ(part->GetFlags() & 1, 1u);
    auto axis = Query<IJXDataLinear>(part);
    ASSERT_TRUE(axis);
    EXPECT_EQ(axis->GetUnit(), WideString(u"s"));
    EXPECT_EQ(axis->GetDelta(), delta);
    // Index 0 is checked even when it lies outside the part, as in a stream block from 500 to 999:
    // the linear axis must still count from the start of the run.
    for (const std::int64_t i : {low, std::int64_t{0}, high}) {
        EXPECT_EQ(axis->GetValue(i), Query<IJXDataNumeric>(whole)->GetValue(i)) << i;
    }
}

TEST_F(ValidHWJXDataTest, ABlockAxisIsAPartOfTheRunsAxis)
{
    ASSERT_EQ(Instrument().Put(ins::SampleFrequency, 10000 * Hz), S_OK);
    ASSERT_EQ(Instrument().Put(ins::DataSize, 40), S_OK);
    ASSERT_EQ(Trigger().Put(tri::PreSamples, FixedFromDouble(0.25, FixedFineBits).value()), S_OK);
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, 1), S_OK);
    Scope->MeasurementReady();
    // A quarter of 40 samples is 10, so the axis runs from -10 to 29 at the default step of 1e-4
    // s, the inverse of 10 kHz.
    ExpectAxisPart(*Scope, -10, 29);
}

// Block runs one after another, with and without changes between them: each block lies on
// the part of its own run's axis that its settings give, stamped with its own start, and
// an earlier block keeps its axis.
TEST_F(ValidHWJXDataTest, EveryBlockRunHasAnAxisOfItsOwn)
{
    ASSERT_EQ(Instrument().Put(ins::SampleFrequency, 10000 * Hz), S_OK);
    ASSERT_EQ(Instrument().Put(ins::DataSize, 40), S_OK);
    ASSERT_EQ(Trigger().Put(tri::PreSamples, FixedFromDouble(0.25, FixedFineBits).value()), S_OK);
    // Each row writes one setting, which stays in force for the rows after it. With 80 samples a
    // quarter gives -20 to 59, without pre-samples it becomes 0 to 79, and 20 kHz halves the step
    // to 5e-5. Repeated rows write the same value again to cover a start without changes.
    const struct
    {
        TSettingIndex Setting;
        bool OfTrigger;
        std::int64_t Value;
        std::int64_t Low, High;
        double Delta;
    } runs[] = {
        {ins::DataSize, false, 40, -10, 29, 1e-4},
        {ins::DataSize, false, 40, -10, 29, 1e-4},
        {ins::DataSize, false, 80, -20, 59, 1e-4},
        {tri::PreSamples, true, 0, 0, 79, 1e-4},
        {tri::PreSamples, true, 0, 0, 79, 1e-4},
        {ins::SampleFrequency, false, 20000 * Hz, 0, 79, 5e-5},
        {ins::SampleFrequency, false, 20000 * Hz, 0, 79, 5e-5},
    };
    TComPtr<IJXData> earlier;
    std::pair<std::int64_t, std::int64_t> earlierExtent;
    std::int64_t earlierStamp = 0;
    TDateTime start = 46000.5;
    for (const auto &run : runs) {
        SCOPED_TRACE(run.Low * 1000 + run.High);
        ASSERT_EQ((run.OfTrigger ? Trigger() : Instrument()).Put(run.Setting, run.Value), S_OK);
        // Starts the run, so it has to come after the setting of the row has been written.
        ASSERT_EQ(Instrument().Put(ins::MeasureCount, 1), S_OK);
        // TDateTime counts in days, so this is one second, enough to give each run a stamp of its
        // own.
        start += 1.0 / 86400;
        Scope->NextStart = start;
        Scope->MeasurementReady();
        ExpectAxisPart(*Scope, run.Low, run.High, run.Delta);
        const TComPtr<IJXData> base = Scope->CommonBase();
        EXPECT_EQ(base->GetTimeStamp(), DateTimeToUnixNanoseconds(start));
        EXPECT_EQ(Scope->Channel(0).GetData()->GetBase().Get(), base.Get());
        if (earlier) {
            // The held reference keeps the old axis alive, so its address cannot be reused and a
            // different pointer really means a different object.
            EXPECT_NE(earlier.Get(), base.Get());
            EXPECT_EQ(Extent(earlier.Get()), earlierExtent);
            EXPECT_EQ(earlier->GetTimeStamp(), earlierStamp);
        }
        earlier = base;
        earlierExtent = Extent(base.Get());
        earlierStamp = base->GetTimeStamp();
    }
}

// The parts of a stream are consecutive parts of one stored axis, so they join.
TEST_F(ValidHWJXDataTest, StreamAxesJoin)
{
    ASSERT_EQ(Instrument().Put(ins::Mode, 1), S_OK);
    ASSERT_EQ(Instrument().Put(ins::SampleFrequency, 10000 * Hz), S_OK);
    ASSERT_EQ(Instrument().Put(ins::DataSize, 500), S_OK);
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, 3), S_OK);
    Scope->MeasurementReady();
    ExpectAxisPart(*Scope, 0, 499);
    // Holds a reference of its own, because the scope moves on to the next part with the following
    // block.
    const TComPtr<IJXData> first = Scope->CommonBase();
    Scope->MeasurementReady();
    ExpectAxisPart(*Scope, 500, 999);
    const TComPtr<IJXData> joined = AppendData(first.Get(), Scope->CommonBase().Get());
    ASSERT_TRUE(joined);
    EXPECT_EQ(Extent(joined.Get()), std::make_pair(std::int64_t{0}, std::int64_t{999}));
}

// Calls AutoRangeStep without a measurement, so the test itself fills in the Device group,
// starting with the range list. The device range is the one the block counts as measured in, and
// the new range appears in the Next group.
TEST_F(ValidHWJXDataTest, AutoRangingStepsOneRange)
{
    TFakeChannel &channel = Scope->Channel(0);
    TValidSettingsStore &store = Scope->Store();
    Scope->Ranges(0, Device) = Scope->Ranges(0, Next);
    // A peak above 0.925 of the range moves one step up and one below 0.37 moves one step down, by
    // magnitude. For 0.8 the limits are 0.74 and 0.296, so 0.75 leads to 2, 0.29 to 0.4, and 0.5
    // stays. At 8 the lower limit is 2.96, and a peak of 1 still goes only as far as 4.
    const struct
    {
        double Range;
        double Value;
        double NewRange;
    } cases[] = {
        {0.8, 0.75, 2}, // beyond 0.925 x 0.8
        {0.8, -0.75, 2},
        {0.8, 0.29, 0.4}, // inside 0.37 x 0.8
        {0.8, 0.5, 0.8},
        {8, 7.5, 8}, // no range above the top
        {8, 1, 4},
        {0.2, 0.01, 0.2}, // no range below the bottom
        {0.2, 0.19, 0.4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Range);
        SCOPED_TRACE(c.Value);
        store.Value(1, HW, Device, ch::AutoRanging) = -1;
        store.Value(1, HW, Device, ch::Range) = Volts(c.Range);
        store.Value(1, HW, Next, ch::Range) = Volts(c.Range);
        const TComPtr<TCountingData> block(new TCountingData(Values({0, c.Value, 0})));
        channel.AutoRangeStep(block.Get());
        EXPECT_EQ(store.Value(1, HW, Next, ch::Range), Volts(c.NewRange));
        // Every block while auto-ranging: read in one pass over its array.
        EXPECT_EQ(block->Reads, 0);
    }
    // A scaled view's values count, not its raw ones: -0.3 x -2.5 lies beyond 0.925 x 0.8.
    store.Value(1, HW, Device, ch::Range) = Volts(0.8);
    store.Value(1, HW, Next, ch::Range) = Volts(0.8);
    channel.AutoRangeStep(ScaleData(Values({0, -0.3, 0}).Get(), -2.5, 0, u"V").Get());
    EXPECT_EQ(store.Value(1, HW, Next, ch::Range), Volts(2));
    // With auto-ranging off even 5, far above the limit of 0.74, must leave the range alone.
    store.Value(1, HW, Device, ch::AutoRanging) = 0;
    store.Value(1, HW, Next, ch::Range) = Volts(0.8);
    channel.AutoRangeStep(Values({5}).Get());
    EXPECT_EQ(store.Value(1, HW, Next, ch::Range), Volts(0.8)) << "auto-ranging off";
}

// Setting the block that is already there announces nothing. A probe gain of 10 turns the existing
// samples from 1 into 10, and setting null announces exactly one change and leaves a data size of
// 0.
TEST_F(ValidHWJXDataTest, SetDataAnnouncesOnceAndProbeGainRescales)
{
    TFakeChannel &channel = Scope->Channel(0);
    ASSERT_EQ(Instrument().Put(ins::DataSize, 3), S_OK);
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, 1), S_OK);
    channel.Level = 1;
    Scope->MeasurementReady();
    TComPtr<IJXData> block = channel.GetData();
    channel.Flags.clear();
    channel.SetData(block.Get());
    EXPECT_TRUE(channel.Flags.empty());

    channel.SetProbeGain(10);
    EXPECT_EQ(ValuesOf(channel.GetData().Get()), (std::vector<double>{10, 10, 10}));
    // The plain array of the older interface follows the block.
    auto *samples = static_cast<double *>(channel.GetDataPointer());
    ASSERT_NE(samples, nullptr);
    EXPECT_EQ(samples[2], 10);

    channel.Flags.clear();
    channel.SetData(nullptr);
    ASSERT_EQ(channel.Flags.size(), 1u);
    EXPECT_EQ(channel.Flags[0], 0x80000000);
    EXPECT_EQ(channel.GetDataSize(), 0);
}

TEST_F(ValidHWJXDataTest, SavedBlocksDescriptionAndNextRecordLengthComeBack)
{
    ASSERT_EQ(Instrument().Put(ins::DataSize, 3), S_OK);
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, 1), S_OK);
    Scope->Channel(0).Level = 0.5;
    Scope->MeasurementReady();
    // Set while stopped: the saved block keeps its own length.
    ASSERT_EQ(Instrument().Put(ins::DataSize, 7), S_OK);

    std::string bytes;
    {
        // The inner scope ends the writing before the bytes are opened again, and only the copied
        // bytes leave it.
        chunk_test::TOpenIFF file;
        PChunkItem chunk = file.IFF->Root();
        bool parent = true;
        (void)Scope->SaveToIFFStream(file.IFF, chunk, parent, 0);
        bytes = file.Bytes();
    }
    chunk_test::TOpenIFF file(bytes);
    // The saved setup is the first child of the root.
    PChunkItem form = file.IFF->Root()->pDeeper;
    ASSERT_NE(form, nullptr);
    // A custom description travels with the setup.
    EXPECT_EQ(TIFFHelper(file.IFF, form).ReadAnsiString(TFourChars::FromText("INI "), ""),
              WideToAnsi(Scope->Description().FInitINI.GetText()));

    // A second scope with the same description, so whatever differs from a fresh one came from the
    // file.
    auto *loaded = CreateObject<TFakeScope>(WideString(Description));
    TComPtr<IInterface> hold(loaded->Self());
    (void)loaded->LoadFromIFFStream(file.IFF, form, 0);
    TComPtr<IJXData> data = loaded->Channel(0).GetData();
    ASSERT_TRUE(data);
    // The block returns with its three samples although the next record length is 7, and that
    // length has to arrive in the store of both instrument and channel as well as in the settings
    // object.
    EXPECT_EQ(ValuesOf(data.Get()), (std::vector<double>{0.5, 0.5, 0.5}));
    EXPECT_EQ(loaded->InitState(), 0);
    EXPECT_EQ(loaded->Store().Value(0, HW, Next, ins::DataSize), 7);
    EXPECT_EQ(loaded->Store().Value(1, HW, Next, ch::DataSize), 7);
    std::int64_t next = 0;
    ASSERT_EQ(loaded->InstrumentSettingsObject(TSettingsGroup::sgNext)->Get(ins::DataSize, next),
              S_OK);
    EXPECT_EQ(next, 7);
}

} // namespace
} // namespace kelvara::test
