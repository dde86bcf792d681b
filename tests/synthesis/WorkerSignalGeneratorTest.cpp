/*
 * Checks TWorkerSignalGenerator from its settings to the block it delivers, comparing element
 * type, code range, scaling and physical values with figures worked out by hand. Run processes one
 * block on a 1 ms time axis, and CodesOf splits a block into the codes under the scaling and the
 * values a reader sees. The tables start each row with a new worker, because settings and the low
 * index stay in a worker between runs. Other tests run it beside the raw worker, follow the
 * automatic range on one worker and provoke refusals. The registration test shares the global
 * random state with the noise test, so both set it first.
 */
#include "WorkerTestSupport.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/objects/JXDataRoutines.h"
#include "foundation/EnumItemInfo.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/ProgramRandom.h"
#include "synthesis/SynthesisRegistration.h"
#include "synthesis/TWorkerSignalGenerator.h"

#include <algorithm>
#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>

namespace kelvara::worker_test {
namespace {

// The codes under a block and the mapping that reads them.
struct TCodes
{
    TJXVarType Type = vtUndefined;
    // Gain 1 and offset 0 stay in place for a block without a scaling view, so unscaled data reads
    // as code = value.
    double Gain = 1;
    double Offset = 0;
    // The two limits mean something only when Ranged is true; otherwise they keep 0.
    double CodeMin = 0;
    double CodeMax = 0;
    bool Ranged = false;
    WideString Unit;
    // These are physical values, read through the scaling, not the raw codes.
    std::vector<double> Values;
};

// Looks under the scaling for type and limits, but reads unit and values from the block itself,
// where the mapping is already applied.
TCodes CodesOf(IJXData *block)
{
    TCodes codes;
    TComPtr<IJXDataScaled> scaled;
    // This call also fills scaled when the block is a scaling view; when it stays empty the block
    // holds its values directly.
    const TComPtr<IJXData> plain = GetUnscaledData(block, scaled);
    codes.Type = plain->GetArray()->GetElementType();
    if (scaled) {
        codes.Gain = scaled->GetGain();
        codes.Offset = scaled->GetOffset();
    }
    TComPtr<IJXDataRanged> ranged;
    // The range is asked of the unscaled data, so the limits come out in codes, such as 0 and 255,
    // and not in physical units.
    codes.Ranged = Supports<IJXDataRanged>(plain.Get(), ranged);
    if (ranged) {
        codes.CodeMin = ranged->GetMin();
        codes.CodeMax = ranged->GetMax();
    }
    codes.Unit = GetDataUnit(block);
    codes.Values = ValuesOf(block);
    return codes;
}

class WorkerSignalGeneratorTest : public ::testing::Test
{
protected:
    TComPtr<TWorkerSignalGenerator> Worker = NewWorker<TWorkerSignalGenerator>();

    // Uses whatever is set on Worker at that moment, apart from the length, which count replaces.
    // The result starts out empty.
    TComPtr<IJXData> Run(std::int32_t count = 8)
    {
        Worker->SetDataLength(count);
        TComPtr<IJXData> result;
        Worker->Process(result, TimeAxis(1e-3).Get());
        return result;
    }
};

// Both range bounds are still 0 here, which means no range, so the block carries neither limits
// nor a scaling view.
TEST_F(WorkerSignalGeneratorTest, FreshWorkerGivesFloat32ZerosWithoutRangeOrScaling)
{
    const TCodes codes = CodesOf(Run(4).Get());
    EXPECT_EQ(codes.Type, vtFloat32);
    EXPECT_FALSE(codes.Ranged);
    EXPECT_EQ(codes.Gain, 1);
    EXPECT_EQ(codes.Offset, 0);
    EXPECT_EQ(codes.Unit, u"");
    EXPECT_EQ(codes.Values, std::vector<double>(4, 0.0));
    EXPECT_TRUE(Worker->GetIsRangeMaxReachable());
    EXPECT_EQ(Worker->GetSymmetry(), 0.5);
}

// The code format each mode derives, seen on the block: element type, the code range the
// raw worker limits to, and the mapping code * gain + offset.
TEST_F(WorkerSignalGeneratorTest, DerivesCodeFormatGainAndOffset)
{
    constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
    const struct
    {
        const char *Name;
        std::int32_t Resolution;
        std::int64_t RawMin, RawMax;
        bool Reachable;
        double RangeMin, RangeMax;
        TJXVarType Type;
        double Gain, Offset, CodeMin, CodeMax;
    } cases[] = {
        {"8 bits over -1..1", 8, 0, 0, true, -1, 1, vtUInt8, 0.0078125, -1, 0, 255},
        {"4 bits over -8..8: signed codes", 4, 0, 0, true, -8, 8, vtInt8, 1, 0, -8, 8},
        {"4 bits over 0..16: unsigned without scaling", 4, 0, 0, true, 0, 16, vtUInt8, 1, 0, 0, 16},
        {"8 bits below zero", 8, 0, 0, true, -5, -1, vtUInt8, 0.015625, -5, 0, 255},
        {"32 bits", 32, 0, 0, true, 0, 1, vtUInt32, 0x1p-32, 0, 0, 4294967295.0},
        {"Int16 codes",
         0,
         -32768,
         32767,
         true,
         -10,
         10,
         vtInt16,
         20.0 / 65535,
         1.5259021896696368e-4,
         -32768,
         32767},
        {"codes 0..256, the top unreachable",
         0,
         0,
         256,
         false,
         0,
         5,
         vtUInt8,
         0.01953125,
         0,
         0,
         255},
        {"identity codes", -3, 0, 10, true, 0, 10, vtUInt8, 1, 0, 0, 10},
        {"resolution above 64: raw codes", 65, 0, 10, true, 0, 10, vtUInt8, 1, 0, 0, 10},
        {"every Int64 code",
         0,
         int64Min,
         int64Max,
         true,
         0,
         1,
         vtInt64,
         1 / 18446744073709551615.0,
         0.5,
         -0x1p63,
         0x1p63},
        {"no resolution, no codes: floats", 0, 0, 0, true, -2, 2, vtFloat32, 1, 0, -2, 2},
    };
    // With a resolution of n bits the gain is the range width over 2^n: 2 / 256 = 0.0078125 for 8
    // bits over -1..1. With raw codes it is the width over RawMax - RawMin, and the offset is what
    // code 0 reads as: for Int16, -10 + 32768 * 20 / 65535 = 1.5259e-4. An unreachable top lowers
    // the highest code by one, so 0..256 gives 5 / 256 with codes 0..255 and still fits UInt8.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Worker = NewWorker<TWorkerSignalGenerator>();
        Worker->SetResolution(c.Resolution);
        Worker->SetRawMin(c.RawMin);
        Worker->SetRawMax(c.RawMax);
        Worker->SetIsRangeMaxReachable(c.Reachable);
        Worker->SetRangeMin(c.RangeMin);
        Worker->SetRangeMax(c.RangeMax);
        Worker->SetUnit_(u"V");
        // The format is read from the empty result, so it has to be derived from the settings
        // alone, without a call of Process.
        const TCodes codes = CodesOf(Worker->GetEmptyResult().Get());
        EXPECT_EQ(codes.Type, c.Type);
        // Views over codes of up to 16 bits keep gain and offset in single precision.
        const auto close = [](double expected) {
            // The tolerance is relative: single precision rounds by at most about 6e-8 of the
            // value, just inside 1e-7. An expected 0 leaves no tolerance and must match exactly.
            return ::testing::DoubleNear(expected, std::abs(expected) * 1e-7);
        };
        EXPECT_THAT(codes.Gain, close(c.Gain));
        EXPECT_THAT(codes.Offset, close(c.Offset));
        EXPECT_TRUE(codes.Ranged);
        // Int64 limits arrive here as doubles, where 2^63 - 1 rounds to 2^63; that is why the
        // table expects 0x1p63 as the top.
        EXPECT_THAT(codes.CodeMin, close(c.CodeMin));
        EXPECT_THAT(codes.CodeMax, close(c.CodeMax));
        EXPECT_EQ(codes.Unit, u"V");
    }
}

// Amplitude and offset become codes, limited to the code range: 128 +- 128 for 8 bits over
// -1..1, so the top reads one code below 1; with raw codes the highest code reads as the top.
TEST_F(WorkerSignalGeneratorTest, SignalInCodesReadsInPhysicalUnits)
{
    const struct
    {
        const char *Name;
        std::int32_t Resolution;
        std::int64_t RawMin, RawMax;
        double Range, Amplitude;
        TJXVarType Type;
        double Highest;
    } cases[] = {
        {"8 bits", 8, 0, 0, 1, 1, vtUInt8, 0.9921875},
        {"Int16 codes", 0, -32768, 32767, 10, 10, vtInt16, 10},
    };
    // For 8 bits the square wave asks for codes 0 and 256; 256 is limited to 255, which reads 255
    // / 128 - 1 = 0.9921875. For Int16 the gain is 20 / 65535, so amplitude 10 is 32767.5 codes
    // around -0.5, which lands on 32767 and -32768 and loses nothing at the top.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Worker = NewWorker<TWorkerSignalGenerator>();
        Worker->SetResolution(c.Resolution);
        Worker->SetRawMin(c.RawMin);
        Worker->SetRawMax(c.RawMax);
        Worker->SetRangeMin(-c.Range);
        Worker->SetRangeMax(c.Range);
        Worker->SetAmplitude(c.Amplitude);
        Worker->SetSignalType(sgstSquare);
        // 250 Hz at 1 ms per sample is four samples per period, so eight samples span two periods
        // and hold both levels of the square.
        Worker->SetFrequency(250);
        const TCodes codes = CodesOf(Run(8).Get());
        ASSERT_EQ(codes.Type, c.Type);
        const auto [low, high] = std::minmax_element(codes.Values.begin(), codes.Values.end());
        EXPECT_NEAR(*high, c.Highest, 1e-6);
        EXPECT_NEAR(*low, -c.Range, 1e-6);
    }
}

// The settings that only pass through give the same block as the raw worker set alike.
TEST_F(WorkerSignalGeneratorTest, ForwardsTheSignalSettingsToTheRawWorker)
{
    // A generic lambda, since the two workers have different types; one body keeps their settings
    // from drifting apart.
    const auto configure = [](auto &worker) {
        worker.SetSignalType(sgstTriangle);
        worker.SetFrequency(37);
        worker.SetPhase(0.125);
        worker.SetSymmetry(0.3);
        worker.SetAmplitude(2);
        worker.SetOffset(0.5);
        worker.SetLowIndex(40);
        worker.SetDataLength(6);
        worker.SetAutoIncrementLow(true);
        worker.SetDataFlagsExtra(8);
        worker.SetInputMode(gimFrequencyModulation);
        worker.SetUseInputBaseLow(false);
        worker.SetUseInputBaseLength(false);
    };
    configure(*Worker);
    auto raw = NewWorker<TWorkerSignalGeneratorRaw>();
    configure(*raw);
    // The raw worker must be told its element type, while the other derives Float32 by itself when
    // it has no range, resolution or raw codes.
    raw->SetDataType(vtFloat32);
    const TComPtr<IJXData> input =
        Over(BoundedAxis(0, 99, 1e-3), Make<double>(std::vector<double>(100, 5)));
    // Two blocks are needed to see that state carries over: the workers advance in step, from
    // indices 40..45 to 46..51, all within the input's 0..99.
    for (int block = 0; block < 2; ++block) {
        SCOPED_TRACE(block);
        TComPtr<IJXData> expected;
        raw->Process(expected, input.Get());
        TComPtr<IJXData> actual;
        Worker->Process(actual, input.Get());
        EXPECT_EQ(ValuesOf(actual.Get()), ValuesOf(expected.Get()));
        EXPECT_EQ(actual->GetFlags(), expected->GetFlags());
        EXPECT_EQ(actual->GetArray()->GetLow(), expected->GetArray()->GetLow());
    }
    // 40 + 2 * 6 = 52, so the low index moved by the worker's own data length and not by the
    // input's 100 samples.
    EXPECT_EQ(Worker->GetLowIndex(), 52);
}

TEST_F(WorkerSignalGeneratorTest, AutomaticRangeFollowsAmplitudeAndOffsetWithoutNoise)
{
    Worker->SetAutoDetermineRange(true);
    // The sign of the amplitude must not turn the range over: 1 - |-2| = -1 and 1 + |-2| = 3.
    Worker->SetAmplitude(-2);
    Worker->SetOffset(1);
    Run();
    EXPECT_EQ(Worker->GetRangeMin(), -1);
    EXPECT_EQ(Worker->GetRangeMax(), 3);

    Worker->SetNoiseAmplitude(0.001);
    // Without noise this amplitude would give -4..6, so unchanged bounds show that the range was
    // not recomputed.
    Worker->SetAmplitude(5);
    // Fixes the random sequence, so the noisy run is repeatable.
    SetRandomState(1);
    Run();
    EXPECT_EQ(Worker->GetRangeMin(), -1) << "noise keeps the range as set";
    EXPECT_EQ(Worker->GetRangeMax(), 3);

    // Amplitude 0 collapses the range onto the offset: a constant block.
    Worker->SetNoiseAmplitude(0);
    Worker->SetAmplitude(0);
    EXPECT_EQ(CodesOf(Run(3).Get()).Values, std::vector<double>(3, 1.0));
}

// Settings that do not fit together end the run before the raw worker runs.
TEST_F(WorkerSignalGeneratorTest, RefusesSettingsThatDoNotFit)
{
    const struct
    {
        const char *Name;
        std::int32_t Resolution;
        std::int64_t RawMin, RawMax;
        double RangeMin, RangeMax, Amplitude;
        std::string Message;
    } cases[] = {
        {"range upside down",
         0,
         0,
         0,
         -1,
         -3,
         0,
         "TWorkerSignalGenerator : RangeMax must be bigger than RangeMin."},
        {"equal raw codes",
         8,
         5,
         5,
         0,
         1,
         0,
         "TWorkerSignalGenerator : RawMax must be bigger than RawMin, or both must be zero."},
        {"raw codes upside down",
         0,
         5,
         4,
         0,
         1,
         0,
         "TWorkerSignalGenerator : RawMax must be bigger than RawMin, or both must be zero."},
        {"zero-width range in codes", 8, 0, 0, 1, 1, 1, "Floating point division by zero"},
        {"zero-width range, amplitude 0", 0, 0, 10, 1, 1, 0, "Invalid floating point operation"},
        {"33 bits", 33, 0, 0, 0, 1, 0, "Unsupported output data type: UInt64."},
    };
    // Raw codes are checked even when a resolution is set, as the row with 8 bits and codes 5..5
    // shows. A zero-width range gives a gain of 0, so amplitude 1 ends in 1 / 0 and amplitude 0 in
    // 0 / 0, hence two different messages. 33 bits over 0..1 need unsigned codes beyond UInt32.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Worker = NewWorker<TWorkerSignalGenerator>();
        Worker->SetResolution(c.Resolution);
        Worker->SetRawMin(c.RawMin);
        Worker->SetRawMax(c.RawMax);
        Worker->SetRangeMin(c.RangeMin);
        Worker->SetRangeMax(c.RangeMax);
        Worker->SetAmplitude(c.Amplitude);
        Worker->SetDataLength(4);
        // Starts with a block in place, so the empty result afterwards proves that a failing
        // Process clears it.
        TComPtr<IJXData> result = TimeAxis(1);
        EXPECT_EQ(MessageOf([&] { Worker->Process(result, TimeAxis(1).Get()); }), c.Message);
        EXPECT_FALSE(result);
        EXPECT_EQ(Worker->GetLowIndex(), 0);
    }
    // Equal bounds pass in physical mode; 0..0 means no range.
    Worker = NewWorker<TWorkerSignalGenerator>();
    Worker->SetRangeMin(2);
    Worker->SetRangeMax(2);
    // The range 2..2 limits each sample to 2, whatever the signal around offset 0 would be.
    Worker->SetAmplitude(1);
    EXPECT_EQ(CodesOf(Run(2).Get()).Values, std::vector<double>(2, 2.0));
}

// The seed is the low 32 bits of the loop's time: 0x123456789 becomes 0x23456789.
TEST(SynthesisRegistrationTest, SeedsTheGeneratorAndRegistersTheInputModeTexts)
{
    TManualMessageLoop loop;
    loop.AdvanceTime(0x123456789);
    // Clears what earlier tests left in the global state, so the seed seen below can only come
    // from the registration.
    SetRandomState(0);
    RegisterSynthesis(loop);
    EXPECT_EQ(RandomState(), 0x23456789u);
    EXPECT_EQ(GetEnumItemStringIDInfo().GetID(&TypeInfoGeneratorInputMode, gimNoModulation),
              0x1001F0u);
    EXPECT_EQ(GetEnumItemStringIDInfo().GetID(&TypeInfoGeneratorInputMode, gimFrequencyModulation),
              0x100103u);
}

} // namespace
} // namespace kelvara::worker_test
