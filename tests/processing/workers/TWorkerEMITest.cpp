/*
 * Checks the worker that turns a time record into a decibel spectrum and two limit lines. Sine
 * makes the records, Run hands them to Process with three result slots, and the tests read slot 0
 * as the spectrum and slots 1 and 2 as the lines. Settings made on the worker between runs change
 * the unit, the display range, the lowest frequency and the way spectra are combined. In the hold
 * and averaging modes a result depends on the records before it, so the order of runs is part of
 * those tests. The largest test rebuilds the same result from separate workers, and the last one
 * checks the texts registered for modes and units.
 */
#include "processing/workers/TWorkerEMI.h"

#include "RecordTestData.h"
#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "data/arrays/JXRecords.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXDataLinear.h"
#include "foundation/EnumItemInfo.h"
#include "platform/vector/VectorLayer.h"
#include "processing/workers/ProcessingWorkersRegistration.h"
#include "processing/workers/TWorkerLog.h"
#include "support/CatalogueTexts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace kelvara {
namespace {

using test::NumericRecord;
using test::ValuesOf;

class TWorkerEMITest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        Worker = NewWorker<TWorkerEMI>();
        // The callback points at this fixture; TearDown frees the worker while the fixture still
        // exists.
        Worker->FOnPropertyChanged = TOnPropertyChanged(this, &TWorkerEMITest::Changed);
    }
    void TearDown() override
    {
        Worker->Free();
        DoneUnitTexts();
    }
    // Each name is copied into a string of its own, so the entries do not depend on the view
    // passed in. The sender is ignored.
    void Changed(TObject *, std::string_view name) { Changes.emplace_back(name); }

    // The spectrum and the limit lines of class A and B.
    std::array<TComPtr<IJXData>, 3> Run(IJXData *input)
    {
        std::array<TComPtr<IJXData>, 3> results;
        // The slots point into the local array, so Process fills the three results in place before
        // the array is returned.
        const std::array<PIJXData, 3> slots{&results[0], &results[1], &results[2]};
        Worker->Process(input, slots);
        return results;
    }
    // A sine of amplitude 1 V and `cycles` periods over n samples at the sample frequency.
    static TComPtr<IJXData>
    Sine(std::int32_t n, double cycles, double sampleFrequency, double amplitude = 1)
    {
        std::vector<double> v(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) {
            // The frequency is cycles · sampleFrequency / n, which puts a whole number of cycles
            // exactly on the bin of that number: 100 cycles in 1000 samples at 1 MHz are 100 kHz,
            // bin 100 at 1 kHz per bin. A fraction such as 37.5 falls between two bins.
            v[i] = amplitude * std::sin(2 * std::numbers::pi * cycles * i / n);
        }
        return NumericRecord(v, 1 / sampleFrequency, 0, u"V", UnitTime);
    }
    static void ExpectRange(IJXData *data, double min, double max)
    {
        const TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(TComPtr<IJXData>(data));
        // A failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_TRUE(ranged);
        EXPECT_NEAR(ranged->GetMin(), min, 1e-9);
        EXPECT_NEAR(ranged->GetMax(), max, 1e-9);
    }

    TComPtr<TWorkerEMI> Worker;
    // Names of the changed properties in the order they were reported.
    std::vector<std::string> Changes;
};

TEST_F(TWorkerEMITest, DefaultsAndSettings)
{
    using enum TWorkerEMIMode;
    using enum TWorkerEMIOutputUnit;
    EXPECT_EQ(Worker->GetMode(), WorkerEMIMode_Normal);
    EXPECT_EQ(Worker->GetAntennaAttenuation(), 0);
    EXPECT_EQ(Worker->GetProbeAttenuation(), 0);
    EXPECT_TRUE(Worker->GetADCSpurCompensation());
    EXPECT_EQ(Worker->GetOutputUnit(), WorkerEMIOutputUnit_dBuV);
    EXPECT_EQ(Worker->GetFrequencyMin(), 100000);
    EXPECT_EQ(Worker->GetWorkerFourier()->GetWindowType(), TWindowType::wtFlatTop);

    Worker->SetMode(WorkerEMIMode_Average16);
    // Setting the value it already has must not report again, so the expected list holds "Mode"
    // once.
    Worker->SetMode(WorkerEMIMode_Average16);
    Worker->SetAntennaAttenuation(3);
    Worker->SetProbeAttenuation(20);
    Worker->SetADCSpurCompensation(false);
    Worker->SetOutputUnit(WorkerEMIOutputUnit_dBm);
    Worker->SetFrequencyMin(0);
    // The window belongs to the inner Fourier worker, yet its change arrives through the EMI
    // worker's own callback.
    Worker->GetWorkerFourier()->SetWindowType(TWindowType::wtHanning);
    // The two branch counts are stored, as the getters show below, but they report no change and
    // are absent from the list.
    Worker->SetADCSpurCompensationOffsetBranchCount(3);
    Worker->SetADCSpurCompensationGainBranchCount(4);
    EXPECT_EQ(Changes,
              (std::vector<std::string>{"Mode",
                                        "AntennaAttenuation",
                                        "ProbeAttenuation",
                                        "ADCSpurCompensation",
                                        "OutputUnit",
                                        "FrequencyMin",
                                        "WindowType"}));
    EXPECT_EQ(Worker->GetADCSpurCompensationOffsetBranchCount(), 3);
    EXPECT_EQ(Worker->GetADCSpurCompensationGainBranchCount(), 4);
}

TEST_F(TWorkerEMITest, UnitTextsAndDisplayRanges)
{
    using enum TWorkerEMIOutputUnit;
    // The position in this array is the numeric value of the unit, so the order must follow the
    // enum.
    const std::array<std::u16string, 6> texts{
        u"dB", u"dBV", u"dBmV", u"dBµV", UnitDivide(u"dBµV", u"m", true), u"dBm"};
    for (std::size_t u = 0; u < texts.size(); ++u) {
        EXPECT_EQ(TWorkerEMI::EMIOutputUnitText(static_cast<TWorkerEMIOutputUnit>(u)), texts[u]);
    }
    // One past the last unit: the lookup answers with a question mark.
    EXPECT_EQ(TWorkerEMI::EMIOutputUnitText(static_cast<TWorkerEMIOutputUnit>(6)), u"?");

    struct TCase
    {
        TWorkerEMIOutputUnit Unit;
        double InputRange;
        double Min;
        double Max;
    };
    // Each range is 100 dB wide and moves with the input range: for dBµV, 0.2 starts at 0, and ten
    // times as much, 2, starts 20 higher. For dB, 0.02 lies 20 below the start of −120 that 0.2
    // would give. Zero, negative and NaN inputs are treated like 0.2.
    const TCase cases[] = {
        {WorkerEMIOutputUnit_dBuV, 0.2, 0, 100},
        {WorkerEMIOutputUnit_dBuV, 2, 20, 120},
        {WorkerEMIOutputUnit_dBuV, 0, 0, 100},
        {WorkerEMIOutputUnit_dBuV, -1, 0, 100},
        {WorkerEMIOutputUnit_dBuV, std::nan(""), 0, 100},
        {WorkerEMIOutputUnit_dB, 0.02, -140, -40},
        {WorkerEMIOutputUnit_dBmV, 0.2, -60, 40},
        {WorkerEMIOutputUnit_dBuVdivm_at10m, 0.2, -20, 80},
        {WorkerEMIOutputUnit_dBm, 0.2, -110, -10},
        {WorkerEMIOutputUnit_dBV, 0.2, -120, -20},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.Unit)) + " " + std::to_string(c.InputRange));
        double min = 0;
        double max = 0;
        TWorkerEMI::EMIDisplayRange(c.Unit, c.InputRange, min, max);
        EXPECT_EQ(min, c.Min);
        EXPECT_EQ(max, c.Max);
    }
    // Halves round to even: 0.5 goes down to 0, 1.5 up to 2.
    const double half = 0.2 * std::pow(10.0, 0.25);
    const double oneAndHalf = 0.2 * std::pow(10.0, 0.75);
    // The bottom moves in steps of 10 dB, counted by 2·log10(range/0.2). These checks make sure
    // both inputs are exact ties in floating point; a value slightly off would pass or fail
    // without testing the rounding rule. The tie at 1.5 gives 2 steps, so the range starts at 20.
    ASSERT_EQ(2 * std::log10(half / 0.2), 0.5);
    ASSERT_EQ(2 * std::log10(oneAndHalf / 0.2), 1.5);
    double min = 0;
    double max = 0;
    TWorkerEMI::EMIDisplayRange(WorkerEMIOutputUnit_dBuV, half, min, max);
    EXPECT_EQ(min, 0);
    TWorkerEMI::EMIDisplayRange(WorkerEMIOutputUnit_dBuV, oneAndHalf, min, max);
    EXPECT_EQ(min, 20);
}

// A sine of 1 V peak in its bin reads about −3.02 dBV through the flat-top window; the
// display range follows the input's range and the attenuations.
TEST_F(TWorkerEMITest, ASineReadsItsLevelInItsBin)
{
    using enum TWorkerEMIOutputUnit;
    Worker->SetOutputUnit(WorkerEMIOutputUnit_dBV);
    // With nothing cut off at the low end, the index in the values is the bin number.
    Worker->SetFrequencyMin(0);
    const auto results = Run(Sine(1000, 100, 1e6).Get());
    ASSERT_TRUE(results[0]);
    const std::vector<double> spectrum = ValuesOf(results[0].Get());
    ASSERT_EQ(spectrum.size(), 500u);
    // A peak of 1 V is 0.7071 V effective, or −3.0103 dBV; the last 0.0087 dB come from the
    // window.
    EXPECT_NEAR(spectrum[100], -3.0190, 0.0005);
    EXPECT_EQ(Query<IJXDataNumeric>(results[0])->GetUnit(), u"dBV");
    // The record carries no range, so the display falls back to the one for 0.2.
    ExpectRange(results[0].Get(), -120, -20);

    Worker->SetOutputUnit(WorkerEMIOutputUnit_dBuV);
    // Only the maximum, 2, sets the display range: ten times 0.2 lifts the bottom from 0 to 20.
    const TComPtr<IJXData> ranged = test::WithRange(Sine(1000, 100, 1e6).Get(), -2, 2);
    ExpectRange(Run(ranged.Get())[0].Get(), 20, 120);
    // The attenuation of 20 dB moves the display range down from 20…120 to 0…100, for the limit
    // line as well. The spectrum values stay put: −3.0190 dBV is 120 more in dBµV, with or without
    // the attenuation.
    Worker->SetProbeAttenuation(20);
    const auto attenuated = Run(ranged.Get());
    ExpectRange(attenuated[0].Get(), 0, 100);
    ExpectRange(attenuated[1].Get(), 0, 100);
    EXPECT_NEAR(ValuesOf(attenuated[0].Get())[100], -3.0190 + 120, 0.0005);
}

// The limit lines stand on an axis from 30 MHz in 10 MHz steps up to the end of the
// spectrum, with the band edges at positions 0, 20 and 97.
TEST_F(TWorkerEMITest, LimitLinesOfBothClasses)
{
    using enum TWorkerEMIOutputUnit;
    Worker->SetOutputUnit(WorkerEMIOutputUnit_dBuVdivm_at10m);
    const auto results = Run(Sine(10000, 100, 1e9).Get());
    const TComPtr<IJXDataLinear> frequencies =
        Query<IJXDataLinear>(GetUnscaledData(results[0].Get())->GetBase());
    ASSERT_TRUE(frequencies);
    // 1 GHz over 10000 samples gives 100 kHz per bin, and 5000 bins reach up to 500 MHz.
    EXPECT_NEAR(frequencies->GetDelta(), 100000, 1e-6);
    // FrequencyMin 100 kHz drops bin 0.
    EXPECT_EQ(results[0]->GetArray()->GetLength(), 4999);

    // Two levels per line, one for each band between neighbouring edges; class A lies 10 dB above
    // class B.
    const std::array<std::vector<double>, 2> levels{std::vector<double>{40, 47},
                                                    std::vector<double>{30, 37}};
    for (std::size_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        const TComPtr<IJXData> line = results[c + 1];
        ASSERT_TRUE(line);
        const std::vector<double> values = ValuesOf(line.Get());
        ASSERT_EQ(values.size(), 2u);
        EXPECT_NEAR(values[0], levels[c][0], 1e-9);
        EXPECT_NEAR(values[1], levels[c][1], 1e-9);
        EXPECT_EQ(Query<IJXDataNumeric>(line)->GetUnit(), UnitDivide(u"dBµV", u"m", true));
        const TComPtr<IJXData> edges = GetUnscaledData(line.Get())->GetBase();
        ASSERT_TRUE(edges);
        EXPECT_EQ(edges->GetFlags(), 5u);
        const TComPtr<IArrayNew> positions = edges->GetArray();
        ASSERT_EQ(static_cast<int>(positions->GetElementType()), static_cast<int>(vtIndex32));
        ASSERT_EQ(positions->GetLength(), 3);
        const auto accessor = positions->GetAccessor();
        // The cast relies on the element type asserted above. The accessor stays in a named
        // variable while p is in use.
        const auto *p = static_cast<const TIndex32 *>(accessor->GetDataPointer());
        EXPECT_EQ(p[0].nIndex, 0);
        EXPECT_EQ(p[1].nIndex, 20);
        // On the axis below, position 20 is 30 + 20·10 = 230 MHz and 97 is 1 GHz. That last edge
        // lies past the end of the 47-point axis and is still kept unclipped.
        EXPECT_EQ(p[2].nIndex, 97);
        const TComPtr<IJXDataLinear> axis = Query<IJXDataLinear>(edges->GetBase());
        ASSERT_TRUE(axis);
        EXPECT_EQ(axis->GetStart(), 30000000);
        EXPECT_EQ(axis->GetDelta(), 10000000);
        // From 30 MHz to the spectrum's end at 500 MHz there are (500 − 30)/10 = 47 steps.
        EXPECT_EQ(axis->GetArray()->GetLength(), 47);
        EXPECT_EQ(axis->GetUnit(), UnitFrequency);
    }

    // The same lines in dBµV at the receiver.
    Worker->SetOutputUnit(WorkerEMIOutputUnit_dBuV);
    const auto atReceiver = Run(Sine(10000, 100, 1e9).Get());
    // Each level is 22.22 dB above its counterpart in the field strength unit, for example 40 +
    // 22.22 = 62.22.
    const std::array<std::array<double, 2>, 2> dBuV{{{62.22, 69.22}, {52.22, 59.22}}};
    for (std::size_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        const std::vector<double> values = ValuesOf(atReceiver[c + 1].Get());
        ASSERT_EQ(values.size(), 2u);
        EXPECT_NEAR(values[0], dBuV[c][0], 1e-9);
        EXPECT_NEAR(values[1], dBuV[c][1], 1e-9);
    }
}

// Max hold and averaging keep the dB spectrum across records; the unit changes without a
// restart, the mode restarts.
TEST_F(TWorkerEMITest, ModesKeepTheSpectrumAcrossRecords)
{
    using enum TWorkerEMIMode;
    using enum TWorkerEMIOutputUnit;
    Worker->SetOutputUnit(WorkerEMIOutputUnit_dBV);
    Worker->SetFrequencyMin(0);
    Worker->SetMode(WorkerEMIMode_MaxHold);
    Run(Sine(1000, 100, 1e6, 1).Get());
    // The quieter record alone would read −23.0190 in this bin; the held −3.0190 of the first one
    // wins.
    const double loud = ValuesOf(Run(Sine(1000, 100, 1e6, 0.1).Get())[0].Get())[100];
    EXPECT_NEAR(loud, -3.0190, 0.0005);
    Worker->SetOutputUnit(WorkerEMIOutputUnit_dB);
    // Had the change of unit restarted the hold, this record of 0.1 V would read about 20 dB
    // lower.
    EXPECT_NEAR(ValuesOf(Run(Sine(1000, 100, 1e6, 0.1).Get())[0].Get())[100],
                -3.0190 + 3.010299957,
                0.0005);

    Worker->SetMode(WorkerEMIMode_Average16);
    Worker->SetOutputUnit(WorkerEMIOutputUnit_dBV);
    // The new mode starts from nothing, so the first record passes through unaveraged and the held
    // −3.0190 is gone.
    const double first = ValuesOf(Run(Sine(1000, 100, 1e6, 0.1).Get())[0].Get())[100];
    EXPECT_NEAR(first, -23.0190, 0.0005);
    // The decibels are averaged, not the amplitudes: (−23.0190 − 3.0190)/2 = −13.0190. The third
    // record then gives (2·(−13.0190) − 3.0190)/3 = −9.6857.
    const double mean = ValuesOf(Run(Sine(1000, 100, 1e6, 1).Get())[0].Get())[100];
    EXPECT_NEAR(mean, -13.0190, 0.0005);
    // The third record enters with weight 1/3 into a mean of 16, with 1/2 into one of 2.
    EXPECT_NEAR(ValuesOf(Run(Sine(1000, 100, 1e6, 1).Get())[0].Get())[100], -9.6857, 0.0005);
    Worker->SetMode(WorkerEMIMode_Average2);
    for (double amplitude : {0.1, 1.0}) {
        Run(Sine(1000, 100, 1e6, amplitude).Get());
    }
    // With a count of 2 the weight stays at one half after the second record: (−13.0190 −
    // 3.0190)/2 = −8.0190, where a plain mean of all three would give −9.6857.
    EXPECT_NEAR(ValuesOf(Run(Sine(1000, 100, 1e6, 1).Get())[0].Get())[100], -8.0190, 0.0005);
}

// Input without range maximum, a FrequencyMin beyond the spectrum and a spectrum ending
// below the first band edge give results and no exception.
TEST_F(TWorkerEMITest, DegenerateInputsGiveResults)
{
    // A maximum of 0 has no logarithm, so the display range becomes the default 0…100.
    const TComPtr<IJXData> zeroRange = test::WithRange(Sine(1000, 100, 1e6).Get(), -1, 0);
    auto results = Run(zeroRange.Get());
    ASSERT_TRUE(results[0]);
    ExpectRange(results[0].Get(), 0, 100);

    Worker->SetFrequencyMin(1e9);
    results = Run(Sine(1000, 100, 1e6).Get());
    ASSERT_TRUE(results[0]);
    // Every bin lies below FrequencyMin, which leaves an empty array in a valid result.
    EXPECT_EQ(results[0]->GetArray()->GetLength(), 0);
    // Half a megahertz of spectrum has no limit-line axis.
    ASSERT_TRUE(results[1]);
    // The line's base holds the band edges, and the base of that base is the frequency axis, empty
    // here because the spectrum ends at 500 kHz, below 30 MHz.
    EXPECT_EQ(GetUnscaledData(results[1].Get())->GetBase()->GetBase()->GetArray()->GetLength(), 0);

    const TComPtr<IJXData> empty = Worker->GetEmptyResult(0);
    // The empty result has a range of its own, 120 dB wide, unlike the 100 dB of a processed
    // record.
    ExpectRange(empty.Get(), -120, 0);
    EXPECT_EQ(empty->GetArray()->GetLength(), 0);
    EXPECT_EQ(empty->GetBase()->GetArray()->GetLength(), 0);
    EXPECT_EQ(Query<IJXDataNumeric>(empty->GetBase())->GetUnit(), UnitFrequency);
}

// The EMI worker takes the decibels in the spectrum worker's pass and keeps its held or
// averaged spectrum where it lies while nobody else holds it. Its values equal the spectrum,
// logarithm and keeping workers run one after another, plus the unit's offset, over
// lengths, windows, modes, ranged input and every unit; results a caller keeps do not
// change afterwards.
TEST_F(TWorkerEMITest, TheFusedSpectrumEqualsTheSeparateWorkers)
{
    using enum TWorkerEMIMode;
    // By unit: what the unit adds to the decibels of the amplitude in volts.
    constexpr std::array<double, 6> UnitOffsets{
        0, -3.010299957, 56.989700043, 116.989700043, 94.769700043, 9.999700043};
    // Every window at 1000 points, the flat top (the EMI worker's) at 1024 and 4097.
    for (const std::int32_t n : {1000, 1024, 4097}) {
        // Length 1000 runs through every window; the other two lengths start at the last index and
        // run just that one.
        for (std::size_t w = n == 1000 ? 0 : WindowTypeNames.size() - 1; w < WindowTypeNames.size();
             ++w) {
            for (const TWorkerEMIMode mode :
                 {WorkerEMIMode_Normal, WorkerEMIMode_MaxHold, WorkerEMIMode_Average4}) {
                // Plain records whose results are dropped, or ranged ones whose are kept.
                for (const bool ranged : {false, true}) {
                    const bool keepResults = ranged;
                    SCOPED_TRACE(::testing::Message()
                                 << n << " window " << w << " mode " << static_cast<int>(mode)
                                 << " ranged and kept " << ranged);
                    const auto window = static_cast<TWindowType>(w);
                    // New workers for each combination, so no held or averaged spectrum leaks from
                    // one into the next.
                    TComPtr<TWorkerEMI> emi = NewWorker<TWorkerEMI>();
                    emi->GetWorkerFourier()->SetWindowType(window);
                    emi->SetMode(mode);
                    emi->SetFrequencyMin(20000);
                    TComPtr<TWorkerFourier> fourier = NewWorker<TWorkerFourier>();
                    fourier->SetWindowType(window);
                    TComPtr<TWorkerMaxDetector> held = NewWorker<TWorkerMaxDetector>();
                    TComPtr<TWorkerAverage> mean = NewWorker<TWorkerAverage>();
                    // The count must match WorkerEMIMode_Average4, or the two averages part from
                    // the fifth frame on.
                    mean->SetCount(4);
                    std::vector<std::pair<TComPtr<IJXData>, std::vector<double>>> kept;
                    for (std::int32_t frame = 0; frame < 6; ++frame) {
                        // Six frames meet the six units once each. The unit thus changes on every
                        // frame while the hold or average goes on, and the average of 4 runs both
                        // while filling and when full.
                        const auto unit = static_cast<TWorkerEMIOutputUnit>(frame);
                        emi->SetOutputUnit(unit);
                        // Odd frames use 0.3 and even ones 1.7, 1.3 and 0.9, so loud and quiet
                        // records alternate and a held maximum differs from the latest spectrum.
                        // The half cycle spreads each sine over neighbouring bins.
                        TComPtr<IJXData> record =
                            Sine(n, 37.5 + frame, 1e6, frame % 2 ? 0.3 : 1.7 - 0.2 * frame);
                        if (ranged) {
                            record = test::WithRange(record.Get(), -2, 0.5 + frame);
                        }
                        std::array<TComPtr<IJXData>, 3> results;
                        emi->Process(
                            record.Get(),
                            std::array<PIJXData, 3>{&results[0], &results[1], &results[2]});

                        TComPtr<IJXData> amplitudes;
                        fourier->Process(amplitudes, record.Get());
                        // Takes 20·log10 of the amplitudes, still without any offset for the unit.
                        TComPtr<IJXData> separate = TWorkerLog::Perform(amplitudes.Get(), 20, 10);
                        const std::int32_t bins = separate->GetArray()->GetLength();
                        const double step = Query<IJXDataLinear>(separate->GetBase())->GetDelta();
                        // Counts the bins below 20 kHz, matching SetFrequencyMin above: at n =
                        // 1024 a bin is 976.5625 Hz wide, 20000/976.5625 = 20.48, so 20 are
                        // skipped. The minimum keeps SubData within the spectrum.
                        const auto skipped = std::min<std::int32_t>(
                            bins, static_cast<std::int32_t>(std::floor(20000 / step)));
                        separate = SubData(separate.Get(), skipped, bins - skipped);
                        // In normal mode the cut spectrum is already the expected one; the other
                        // two modes replace it.
                        TComPtr<IJXData> after = separate;
                        if (mode == WorkerEMIMode_MaxHold) {
                            held->Process(after, separate.Get());
                        } else if (mode == WorkerEMIMode_Average4) {
                            mean->Process(after, separate.Get());
                        }

                        ASSERT_TRUE(results[0]);
                        // The cut keeps the original bin numbers: the array starts at the number
                        // of skipped bins, not at 0.
                        EXPECT_EQ(results[0]->GetArray()->GetLow(), skipped);
                        const std::vector<double> fused = ValuesOf(results[0].Get());
                        const std::vector<double> expected = ValuesOf(after.Get());
                        ASSERT_EQ(fused.size(), expected.size());
                        for (std::size_t k = 0; k < fused.size(); ++k) {
                            // The offset is added after holding or averaging, so the reference
                            // workers keep plain decibels and are unaffected by the unit changing
                            // between frames.
                            ASSERT_NEAR(fused[k], expected[k] + UnitOffsets[frame], 1e-9) << k;
                        }
                        double min = 0;
                        double max = 0;
                        // Plain records have no range, so 0 is passed, which selects the default
                        // display.
                        TWorkerEMI::EMIDisplayRange(unit, ranged ? 0.5 + frame : 0, min, max);
                        ExpectRange(results[0].Get(), min, max);
                        if (keepResults) {
                            // Stores the result together with a copy of its values now. Holding
                            // the result also means the worker is no longer the sole owner of that
                            // spectrum; in the plain runs it is dropped at the end of the frame.
                            kept.emplace_back(results[0], ValuesOf(results[0].Get()));
                        }
                    }
                    // Checked after all six frames, so a later frame that wrote into a spectrum
                    // still held here would show.
                    for (const auto &[result, values] : kept) {
                        EXPECT_EQ(ValuesOf(result.Get()), values);
                    }
                    emi->Free();
                    fourier->Free();
                    held->Free();
                    mean->Free();
                }
            }
        }
    }
    FinalizeVectorLayer();
}

// Needs no worker, so it is a plain test without the fixture and does its own registration and
// text loading.
TEST(ProcessingWorkersRegistrationTest, RegistersTheEMIModeAndUnitTexts)
{
    RegisterProcessingWorkers();
    test::FillTextTablesFromCatalogue();
    const std::array<std::u16string, 7> modes{u"Normal",
                                              u"Maximum hold",
                                              u"Average of 2",
                                              u"Average of 4",
                                              u"Average of 8",
                                              u"Average of 16",
                                              u"Average of 32"};
    // The index is the numeric value of the mode, so the list above must keep the enum's order.
    for (std::uint32_t i = 0; i < modes.size(); ++i) {
        EXPECT_EQ(GetEnumItemText(&TypeInfoWorkerEMIMode, i), modes[i]);
    }
    // These are the texts for choosing a unit. The fifth names the 10 m distance, which the unit
    // text attached to the results leaves out.
    const std::array<std::u16string, 6> units{
        u"dB", u"dBV", u"dBmV", u"dBµV", u"dBµV/m at 10 m", u"dBm"};
    for (std::uint32_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(GetEnumItemText(&TypeInfoWorkerEMIOutputUnit, i), units[i]);
    }
}

} // namespace
} // namespace kelvara
