/*
 * Runs the raw signal generator worker on small hand-made inputs and checks where the block lands,
 * which samples it holds, and which phase, flags and indices remain. Expected samples come from
 * calling the sample routine directly with slope, increment and start phase worked out in the
 * test, so these tests cover what the worker passes on rather than the waveform itself. Most cases
 * start with a new worker because phase, base and last index carry over between runs; the stream,
 * flag and failure tests keep one worker to observe just that.
 */
#include "WorkerTestSupport.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataRoutines.h"
#include "data/objects/TJXDataScaler.h"
#include "synthesis/TWorkerSignalGeneratorRaw.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace kelvara::worker_test {
namespace {

// The routine counts the phase of a sine in radians and that of a triangle or square in periods,
// so expected start phases take this factor for the sine alone.
constexpr double TwoPi = 6.283185307179586;

// The raw worker with its run state in view.
class TRawProbe : public TWorkerSignalGeneratorRaw
{
public:
    using TWorkerSignalGeneratorRaw::FBase;
    using TWorkerSignalGeneratorRaw::FBaseDelta;
    using TWorkerSignalGeneratorRaw::FBaseTimeStamp;
    using TWorkerSignalGeneratorRaw::FCache;
    using TWorkerSignalGeneratorRaw::FInStream;
    using TWorkerSignalGeneratorRaw::FLastIndex;
};

// Holds the worker under test. Cases that must not see the phase, base or last index of an earlier
// run replace it with NewProbe.
class WorkerSignalGeneratorRawTest : public ::testing::Test
{
protected:
    TComPtr<TRawProbe> Worker = NewProbe();

    // Float64 samples of amplitude 1.
    static TComPtr<TRawProbe> NewProbe()
    {
        auto worker = NewWorker<TRawProbe>();
        // A worker starts with no data type and cannot make a block in that state, so the type has
        // to be set before a run.
        worker->SetDataType(vtFloat64);
        worker->SetAmplitude(1);
        return worker;
    }

    TComPtr<IJXData> Run(IJXData *input)
    {
        // Starts out null, so a block returned from here was put there by this very run.
        // Exceptions from Process reach the caller.
        TComPtr<IJXData> result;
        Worker->Process(result, input);
        return result;
    }
};

struct TBlockShape
{
    std::int64_t Low;
    std::int32_t Count;
};

// Reads the placement from the array inside the block, so the block must have one; an empty block
// still has an array, with length 0.
TBlockShape ShapeOf(IJXData *block)
{
    const TComPtr<IArrayNew> array = block->GetArray();
    return {array->GetLow(), array->GetLength()};
}

TEST_F(WorkerSignalGeneratorRawTest, FreshWorkerAndItsEmptyResult)
{
    auto fresh = NewWorker<TWorkerSignalGeneratorRaw>();
    EXPECT_EQ(fresh->GetSymmetry(), 0.5);
    EXPECT_EQ(fresh->GetDataType(), vtUndefined);
    EXPECT_EQ(fresh->GetInputMode(), gimNoModulation);
    EXPECT_EQ(fresh->GetSignalType(), sgstSine);
    EXPECT_EQ(fresh->GetDataLength(), 0);
    EXPECT_EQ(fresh->GetLowIndex(), 0);
    EXPECT_EQ(fresh->GetRangeMin(), 0);
    EXPECT_EQ(fresh->GetRangeMax(), 0);
    EXPECT_EQ(fresh->GetUnit_(), u"");
    EXPECT_TRUE(fresh->HasEmptyResult());
    // With the data type still undefined there is no element type for an empty array, so asking
    // for one throws although HasEmptyResult is true.
    EXPECT_THROW(fresh->GetEmptyResult(), EJXAUnsupportedData);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A range of 0..0 means no range, and the empty result is then plain data. One end that
    // differs from 0 is enough for ranged data, and a NaN minimum counts as different.
    const struct
    {
        double Min, Max;
        bool Ranged;
    } cases[] = {{0, 0, false}, {0, 5, true}, {nan, 0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Min << ".." << c.Max);
        fresh->SetDataType(vtFloat64);
        fresh->SetRangeMin(c.Min);
        fresh->SetRangeMax(c.Max);
        const TComPtr<IJXData> empty = fresh->GetEmptyResult();
        ASSERT_TRUE(IsNumericData(empty.Get()));
        EXPECT_EQ(empty->GetArray()->GetElementType(), vtFloat64);
        EXPECT_EQ(ShapeOf(empty.Get()).Low, 0);
        EXPECT_EQ(ShapeOf(empty.Get()).Count, 0);
        EXPECT_EQ(empty->GetFlags(), 4u);
        EXPECT_EQ(GetDataUnit(empty.Get()), u"");
        // The empty result shares the one default base object; an equal copy would not pass.
        EXPECT_TRUE(SameObject(empty->GetBase().Get(), DefaultLinearBase().Get()));
        TComPtr<IJXDataRanged> ranged;
        ASSERT_EQ(Supports<IJXDataRanged>(empty.Get(), ranged), c.Ranged);
        if (ranged) {
            // Only the maximum is compared, as the NaN minimum of the last case would not equal
            // itself.
            EXPECT_EQ(ranged->GetMax(), c.Max);
        }
    }
}

// Where a block lands, by input and placement settings.
TEST_F(WorkerSignalGeneratorRawTest, PlacesTheBlockOnTheInputAndItsBase)
{
    // 100 samples over indices 100..199 on a base covering first..last.
    const auto samplesOn = [](std::int64_t first, std::int64_t last) {
        // Returns a maker instead of the data, so the input is built when its case runs. The
        // bounds are captured by value because they are gone by then.
        return [=] {
            return TComPtr<IJXData>(
                Over(BoundedAxis(first, last), Make<double>(std::vector<double>(100), 100)));
        };
    };
    const auto fm = gimFrequencyModulation;
    const auto plain = gimNoModulation;
    // The settings give way to the input in steps. A base flag replaces LowIndex or DataLength by
    // the base's own value, so both flags turn 0 and 7 into 100 and 100. A block is then cut at
    // the end of the base: from 150 on a base ending at 199 it keeps 199 - 150 + 1 = 50 samples of
    // 100, and from 300 none. With modulation it also ends where the modulating samples end.
    const struct
    {
        const char *Name;
        std::function<TComPtr<IJXData>()> Input;
        TGeneratorInputMode Mode;
        bool UseLow, UseLength;
        std::int64_t LowIndex;
        std::int32_t DataLength;
        TBlockShape Block;
    } cases[] = {
        {"axis without base: the settings",
         [] { return TimeAxis(1e-6); },
         fm,
         true,
         true,
         5,
         10,
         {5, 10}},
        {"numeric over its base, both flags",
         samplesOn(100, 199),
         plain,
         true,
         true,
         0,
         7,
         {100, 100}},
        {"numeric, neither flag, starting inside",
         samplesOn(100, 199),
         plain,
         false,
         false,
         150,
         100,
         {150, 50}},
        {"numeric, neither flag, starting beyond",
         samplesOn(100, 199),
         plain,
         false,
         false,
         300,
         100,
         {300, 0}},
        {"numeric, base narrower than the array",
         samplesOn(120, 129),
         plain,
         true,
         true,
         0,
         0,
         {120, 10}},
        {"numeric, base wider than the array",
         samplesOn(100, 299),
         plain,
         true,
         true,
         0,
         0,
         {100, 200}},
        {"modulation ends with its array", samplesOn(100, 299), fm, true, true, 0, 0, {100, 100}},
        {"modulation missing at the block's start",
         samplesOn(0, 299),
         fm,
         true,
         true,
         0,
         0,
         {0, 0}},
        {"numeric over an unbounded axis",
         [] { return Over(Axis(0, 1, u"s"), Make<double>(std::vector<double>(100), 100)); },
         plain,
         false,
         false,
         0,
         20,
         {100, 20}},
        {"linear data on a bounded base",
         [] {
             // The base ends at 19 and its length is used, so a start at 12 leaves 19 - 12 + 1 = 8
             // samples and the DataLength of 3 does not count.
             auto axis = NewData<TJXDataLinear>(true);
             axis->SetBase(BoundedAxis(10, 19));
             return TComPtr<IJXData>(axis);
         },
         fm,
         false,
         true,
         12,
         3,
         {12, 8}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new worker for each case, since the run below moves the low index and the last index.
        Worker = NewProbe();
        Worker->SetInputMode(c.Mode);
        Worker->SetUseInputBaseLow(c.UseLow);
        Worker->SetUseInputBaseLength(c.UseLength);
        Worker->SetLowIndex(c.LowIndex);
        Worker->SetDataLength(c.DataLength);
        Worker->SetAutoIncrementLow(true);
        // The temporary pointer keeps the input alive until the end of this statement, which
        // covers the whole run.
        const TComPtr<IJXData> block = Run(c.Input().Get());
        ASSERT_TRUE(block);
        EXPECT_EQ(ShapeOf(block.Get()).Low, c.Block.Low);
        EXPECT_EQ(ShapeOf(block.Get()).Count, c.Block.Count);
        // Holds for an empty block too: at 300 with no samples the last index is 299 and the next
        // low index 300.
        EXPECT_EQ(Worker->FLastIndex, c.Block.Low + c.Block.Count - 1);
        EXPECT_EQ(Worker->GetLowIndex(), c.Block.Low + c.Block.Count);
    }
}

// What the sample routine gets: the modulating samples paired by index, the slope and the
// phase increment per sample, and the start phase from Phase and the first index.
TEST_F(WorkerSignalGeneratorRawTest, HandsTheRoutineTheFrequencyOfItsInput)
{
    // The samples 100, 110, 120 and so on all differ, so pairing the block with the wrong ones
    // changes the result.
    std::vector<double> ramp(100);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = 100.0 + 10.0 * static_cast<double>(i);
    }
    const std::vector<double> none;
    // Slope and increment are written as frequency times sample distance. A linear input with
    // start 1000 and delta 2 on a step of 1e-6 gives increment 1000 * 1e-6 and slope 2 * 1e-6,
    // with no sample array. Numeric input passes its samples and uses the distance itself as
    // slope. An empty Modulation stands for no samples.
    const struct
    {
        const char *Name;
        std::function<TComPtr<IJXData>()> Input;
        TGeneratorInputMode Mode;
        TSoftGeneratorSignalType Signal;
        std::int64_t Low;
        std::int32_t Count;
        double Slope, Increment;
        std::vector<double> Modulation;
    } cases[] = {
        {"axis without base: no modulation",
         [] { return TimeAxis(1e-6); },
         gimFrequencyModulation,
         sgstSine,
         0,
         4,
         0,
         7 * 1e-6,
         none},
        {"linear input: a linear sweep",
         [] {
             auto sweep = NewData<TJXDataLinear>(true);
             sweep->SetStart(1000);
             sweep->SetDelta(2);
             sweep->SetBase(BoundedAxis(0, 99, 1e-6));
             return TComPtr<IJXData>(sweep);
         },
         gimFrequencyModulation,
         sgstTriangle,
         0,
         4,
         2 * 1e-6,
         1000 * 1e-6,
         none},
        {"numeric input: each sample's frequency",
         [&] { return Over(BoundedAxis(0, 99, 1e-3), Make<double>(ramp)); },
         gimFrequencyModulation,
         sgstTriangle,
         0,
         4,
         1 * 1e-3,
         0 * 1e-3,
         {ramp.begin(), ramp.begin() + 4}},
        {"scaled view: its gain and offset",
         [&] {
             // The routine gets the unscaled samples; the gain of 2 goes into the slope and the
             // offset of 50 into the increment, both times 1e-3.
             return TComPtr<IJXData>(NewData<TJXDataScaler>(
                 Over(BoundedAxis(0, 99, 1e-3), Make<double>(ramp)), 2.0, 50.0, u"Hz"));
         },
         gimFrequencyModulation,
         sgstSquare,
         0,
         4,
         2 * 1e-3,
         50 * 1e-3,
         {ramp.begin(), ramp.begin() + 4}},
        {"numeric input without modulation",
         [&] { return Over(BoundedAxis(0, 99, 1e-3), Make<double>(ramp)); },
         gimNoModulation,
         sgstTriangle,
         0,
         4,
         0,
         7 * 1e-3,
         none},
        {"modulation paired by index",
         [&] { return Over(BoundedAxis(100, 199, 1e-3), Make<double>(ramp, 100)); },
         gimFrequencyModulation,
         sgstTriangle,
         150,
         4,
         1 * 1e-3,
         0,
         {ramp.begin() + 50, ramp.begin() + 54}},
        {"other data: no base taken",
         [] {
             // Without a base there is no sample distance, so even the frequency of 7 set below
             // gives an increment of 0.
             auto other = NewData<TJXCustomData>();
             other->SetArray(Make<double>(std::vector<double>(10)));
             other->SetBase(BoundedAxis(0, 99, 1e-3));
             return TComPtr<IJXData>(other);
         },
         gimFrequencyModulation,
         sgstTriangle,
         0,
         4,
         0,
         0,
         none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Worker = NewProbe();
        Worker->SetInputMode(c.Mode);
        Worker->SetSignalType(c.Signal);
        // Shows up where no modulation takes place, as 7 times the sample distance; modulated
        // cases take the frequency from the input instead.
        Worker->SetFrequency(7);
        Worker->SetLowIndex(c.Low);
        Worker->SetDataLength(c.Count);
        const TComPtr<IJXData> block = Run(c.Input().Get());
        ASSERT_TRUE(block);
        // Placement is asserted first because the expected call is built from Low and Count of the
        // case, and other indices would pair other samples.
        ASSERT_EQ(ShapeOf(block.Get()).Low, c.Low);
        ASSERT_EQ(ShapeOf(block.Get()).Count, c.Count);
        // The phase setting is 0 here, so only the first index counts. The case that starts at 150
        // has increment 0 and thus also starts at phase 0; a start other than 0 is checked in
        // StartPhaseOutsideAStream.
        double phase = static_cast<double>(c.Low) * c.Increment;
        if (c.Signal == sgstSine) {
            phase *= TwoPi;
        }
        const TRoutineCall expected = CallRoutine(c.Count,
                                                  c.Signal,
                                                  c.Slope,
                                                  c.Increment,
                                                  phase,
                                                  c.Modulation.empty() ? nullptr : &c.Modulation);
        // Compared for exact equality: both sides go through the same routine, so equal arguments
        // give equal bits. The end phase is checked as well because the next block of a stream
        // starts from it.
        EXPECT_EQ(ValuesOf(block.Get()), expected.Samples);
        EXPECT_EQ(Worker->FCache.dPhase, expected.Phase);
    }
}

TEST_F(WorkerSignalGeneratorRawTest, StartPhaseOutsideAStream)
{
    for (TSoftGeneratorSignalType signal : {sgstSine, sgstTriangle, sgstSquare}) {
        SCOPED_TRACE(int(signal));
        Worker = NewProbe();
        Worker->SetSignalType(signal);
        Worker->SetPhase(0.25);
        Worker->SetFrequency(0.01);
        Worker->SetLowIndex(10);
        Worker->SetDataLength(5);
        const TComPtr<IJXData> block = Run(TimeAxis(1).Get());
        const double start = signal == sgstSine ? 0.35 * TwoPi : 0.35;
        const TRoutineCall expected = CallRoutine(5, signal, 0, 0.01, start);
        EXPECT_EQ(ValuesOf(block.Get()), expected.Samples);
        EXPECT_EQ(Worker->FCache.dPhase, expected.Phase);
    }
}

// Inside a stream a block continues at the phase the previous one left, whatever Phase
// says now; a single block starts afresh from Phase.
TEST_F(WorkerSignalGeneratorRawTest, PhaseCarriesAcrossTheBlocksOfAStream)
{
    // Both blocks share this base object. A new object, even an equal one, would start the
    // worker's count anew between them.
    const TComPtr<IJXData> base = BoundedAxis(0, 99);
    for (std::uint32_t secondFlags : {2u, 4u}) {
        SCOPED_TRACE(secondFlags);
        Worker = NewProbe();
        Worker->SetSignalType(sgstSine);
        Worker->SetFrequency(0.013);
        Worker->SetDataLength(5);
        // Moves the low index from 0 to 5 after the first block, so the second follows it without
        // a gap.
        Worker->SetAutoIncrementLow(true);
        const TComPtr<IJXData> first =
            Run(Over(base, Make<double>(std::vector<double>(100)), 0).Get());
        const TRoutineCall firstCall = CallRoutine(5, sgstSine, 0, 0.013, 0);
        EXPECT_EQ(ValuesOf(first.Get()), firstCall.Samples);
        EXPECT_TRUE(Worker->FInStream);

        // Changed between the blocks to tell both starts apart: a continued block must ignore it,
        // a single block must use it.
        Worker->SetPhase(0.5);
        const TComPtr<IJXData> second =
            Run(Over(base, Make<double>(std::vector<double>(100)), secondFlags).Get());
        // With 2 the second block takes over the end phase of the first. With 4 it starts from the
        // settings at index 5: 0.5 + 5 * 0.013 = 0.565 periods, times TwoPi.
        const double start = secondFlags == 2 ? firstCall.Phase : (0.5 + 5 * 0.013) * TwoPi;
        EXPECT_EQ(ValuesOf(second.Get()), CallRoutine(5, sgstSine, 0, 0.013, start).Samples);
        EXPECT_EQ(second->GetFlags(), 1u | secondFlags);
    }
}

TEST_F(WorkerSignalGeneratorRawTest, FlagsAndTimeStamps)
{
    const TComPtr<IJXData> axis = TimeAxis(1e-6, 5);
    Worker->SetLowIndex(1000);
    Worker->SetDataLength(1);
    TComPtr<IJXData> block = Run(axis.Get());
    // 1000 samples of 1e-6 s are 1,000,000 ns, and the axis itself starts at 5.
    EXPECT_EQ(block->GetTimeStamp(), 1000005);
    EXPECT_EQ(block->GetFlags(), 1u);
    EXPECT_TRUE(SameObject(block->GetBase().Get(), axis.Get()));
    EXPECT_EQ(Worker->FBaseDelta, 1e-6);
    EXPECT_EQ(Worker->FBaseTimeStamp, 5);

    // Without modulating data: "continues" when the block follows the last one made, which
    // counts from index 0 on a fresh worker and after each change of base object.
    const struct
    {
        const char *Name;
        bool NewBase;
        std::int64_t Low;
        std::uint32_t Extra;
        std::uint32_t Flags;
    } steps[] = {
        {"fresh worker at 0", true, 0, 0, 1},
        {"right after it", false, 3, 0, 3},
        {"after a gap", false, 10, 0, 1},
        {"extra flags", false, 13, 8, 11},
        {"an equal base object at 16", true, 16, 0, 1},
        {"fresh worker at 1", true, 1, 0, 3},
    };
    TComPtr<IJXData> base;
    for (const auto &s : steps) {
        SCOPED_TRACE(s.Name);
        if (s.NewBase) {
            base = TimeAxis(1e-6);
            // The step at 16 keeps its worker and changes only the base object, which separates
            // the effect of a new base from that of a new worker.
            if (s.Low != 16) {
                Worker = NewProbe();
                Worker->SetDataLength(3);
            }
        }
        Worker->SetLowIndex(s.Low);
        // Set in each step, so the extra 8 of one step does not reach the next.
        Worker->SetDataFlagsExtra(s.Extra);
        EXPECT_EQ(Run(base.Get())->GetFlags(), s.Flags);
    }

    // With modulating data their block type is taken.
    Worker->SetDataFlagsExtra(4);
    // The input carries 6 and the extra flags are 4, which together with the 1 of a delivered
    // block give 1 | 6 | 4 = 7.
    block = Run(Over(BoundedAxis(0, 99), Make<double>(std::vector<double>(100)), 6).Get());
    EXPECT_EQ(block->GetFlags(), 7u);
}

// A failing run delivers nothing and leaves the phase, the last index and the low index as
// they were; only a base taken before the failure stays.
TEST_F(WorkerSignalGeneratorRawTest, FailuresLeaveTheBookkeeping)
{
    const TComPtr<IJXData> firstBase = BoundedAxis(0, 999);
    // Same indices as firstBase but half the sample distance, so the worker's base delta shows
    // which of the two it holds.
    const TComPtr<IJXData> otherBase = BoundedAxis(0, 999, 0.5);
    const auto numericOn = [](TComPtr<IJXData> base) {
        return Over(std::move(base), Make<double>(std::vector<double>(1000)));
    };
    // BaseTaken splits the failures by when they strike. Faults in length, input data or base stop
    // the run before the worker adopts the new base; an unusable output type or signal type comes
    // to light only afterwards.
    const struct
    {
        const char *Name;
        std::function<void(TWorkerSignalGeneratorRaw &)> Setup;
        std::function<TComPtr<IJXData>()> Input;
        std::string Message;
        bool BaseTaken;
    } cases[] = {
        {"negative length",
         [](auto &w) { w.SetDataLength(-1); },
         [&] { return numericOn(otherBase); },
         "Negative length is not allowed.",
         false},
        {"numeric input without array",
         [](auto &) {},
         [&] { return Over(otherBase, nullptr); },
         "Unsupported input data.",
         false},
        {"modulating Booleans",
         [](auto &w) { w.SetInputMode(gimFrequencyModulation); },
         [&] { return Over(otherBase, TJXArray::Create(vtBool8, 4, 0)); },
         "Unsupported input data type: Bool8.",
         false},
        {"a base that is not linear",
         [](auto &) {},
         [&] { return numericOn(numericOn(otherBase)); },
         "Unsupported input base.",
         false},
        {"a block longer than 2^31 - 1 samples",
         [](auto &w) { w.SetUseInputBaseLength(true); },
         [&] { return numericOn(Axis(0, 1, u"s")); },
         "Range check error",
         false},
        {"UInt64 output",
         [](auto &w) { w.SetDataType(vtUInt64); },
         [&] { return numericOn(otherBase); },
         "Unsupported output data type: UInt64.",
         true},
        {"Bool8 output",
         [](auto &w) { w.SetDataType(vtBool8); },
         [&] { return numericOn(otherBase); },
         "Unsupported output data type: Bool8.",
         true},
        {"no output type",
         [](auto &w) { w.SetDataType(vtUndefined); },
         [&] { return numericOn(otherBase); },
         "Unsupported data.",
         true},
        {"unknown signal type",
         [](auto &w) { w.SetSignalType(static_cast<TSoftGeneratorSignalType>(4)); },
         [&] { return numericOn(otherBase); },
         "WrkSignalGeneratorRaw_DoGenerate_F : Unsupported signal type.",
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Worker = NewProbe();
        Worker->SetFrequency(0.01);
        Worker->SetDataLength(10);
        Worker->SetAutoIncrementLow(true);
        // A good run first, so there is something to preserve: samples 0..9 on firstBase, last
        // index 9, low index 10 and a phase of 0.1 periods in radians.
        Run(numericOn(firstBase).Get());
        const double phase = Worker->FCache.dPhase;
        // With a phase of 0, a worker that wrongly reset it would go unnoticed below.
        ASSERT_NE(phase, 0);
        c.Setup(*Worker);
        // Filled beforehand, so the null result after the failure shows that Process cleared it
        // and did not merely leave it alone.
        TComPtr<IJXData> result = Numeric(Make<double>({1}));
        EXPECT_EQ(MessageOf([&] { Worker->Process(result, c.Input().Get()); }), c.Message);
        EXPECT_FALSE(result);
        EXPECT_EQ(Worker->FCache.dPhase, phase);
        // The last index falls back to 0 with an adopted base and otherwise remains 9, the end of
        // the good run.
        EXPECT_EQ(Worker->FLastIndex, c.BaseTaken ? 0 : 9) << "a new base starts the count anew";
        EXPECT_EQ(Worker->GetLowIndex(), 10);
        // Compares object identity, and the next check confirms that the cached sample distance
        // belongs to the same base: 0.5 for the new one, 1 for the first.
        EXPECT_TRUE(SameObject(Worker->FBase.Get(), (c.BaseTaken ? otherBase : firstBase).Get()));
        EXPECT_EQ(Worker->FBaseDelta, c.BaseTaken ? 0.5 : 1.0);
    }
}

} // namespace
} // namespace kelvara::worker_test
