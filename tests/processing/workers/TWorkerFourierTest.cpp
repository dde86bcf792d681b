#include "processing/workers/TWorkerFourier.h"

#include "common/UnitTexts.h"
#include "data/arrays/ArrayNewGainOffset.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/KernelLevel.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"
#include "foundation/EnumItemInfo.h"
#include "platform/vector/VectorLayer.h"
#include "processing/workers/MeasurementDataRange.h"
#include "processing/workers/ProcessingWorkersRegistration.h"
#include "processing/workers/SpectrumMagnitudes.h"
#include "processing/workers/TWorkerLog.h"
#include "support/CatalogueTexts.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kelvara {
namespace {

class TWorkerFourierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        Worker = NewWorker<TWorkerFourier>();
    }
    void TearDown() override
    {
        Worker->Free();
        DoneUnitTexts();
    }

    // Samples on a time axis of step delta seconds.
    static TComPtr<IJXData> Record(TComPtr<IArrayNew> array, double delta = 1e-3)
    {
        TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(/*continuous=*/true);
        axis->SetDelta(delta);
        axis->SetUnit(UnitTime);
        if (array) {
            axis->SetArray(axis->GetArray()->Slice(0, array->GetLength()));
        }
        TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
        data->SetArray(std::move(array));
        data->SetBase(axis);
        data->SetUnit(u"V");
        return data;
    }
    static TComPtr<IJXData> Record(const std::vector<double> &values, double delta = 1e-3)
    {
        return Record(TJXArray::CreateOfRaw(
                          vtFloat64, values.data(), static_cast<std::int32_t>(values.size()), 0),
                      delta);
    }
    static std::vector<double> Sine(std::int32_t n, double cycles, double amplitude = 1)
    {
        std::vector<double> v(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) {
            v[i] = amplitude * std::sin(2 * std::numbers::pi * cycles * i / n);
        }
        return v;
    }
    TComPtr<IJXData> Run(IJXData *input)
    {
        TComPtr<IJXData> result;
        Worker->Process(result, input);
        return result;
    }
    static std::vector<double> Values(IJXData *data)
    {
        TComPtr<IArrayNew> array = data->GetArray();
        std::vector<double> values(static_cast<std::size_t>(array->GetLength()));
        if (!values.empty()) {
            auto accessor = array->GetAccessor();
            const auto *v = static_cast<const double *>(accessor->GetDataPointer());
            std::copy(v, v + values.size(), values.begin());
        }
        return values;
    }
    static double Step(IJXData *data) { return Query<IJXDataLinear>(data->GetBase())->GetDelta(); }

    TComPtr<TWorkerFourier> Worker;
};

TEST_F(TWorkerFourierTest, ASineReadsItsAmplitudeInItsBin)
{
    const TComPtr<IJXData> result = Run(Record(Sine(1000, 100)).Get());
    ASSERT_TRUE(result);
    const std::vector<double> spectrum = Values(result.Get());
    ASSERT_EQ(spectrum.size(), 500u);
    EXPECT_NEAR(spectrum[100], 1, 1e-12);
    EXPECT_NEAR(spectrum[0], 0, 1e-12);
    for (std::size_t k = 1; k < spectrum.size(); ++k) {
        if (k != 100) {
            ASSERT_NEAR(spectrum[k], 0, 1e-12) << k;
        }
    }
    EXPECT_EQ(Worker->GetFFTInputLength(), 1000);
    EXPECT_EQ(result->GetFlags(), 5u);
    EXPECT_EQ(Query<IJXDataNumeric>(result)->GetUnit(), UnitDecibel);
    EXPECT_EQ(UnitDecibel, u"dB");
}

TEST_F(TWorkerFourierTest, AConstantReadsItsValueInBinZero)
{
    const std::vector<double> spectrum =
        Values(Run(Record(std::vector<double>(64, 3.0)).Get()).Get());
    ASSERT_EQ(spectrum.size(), 32u);
    EXPECT_NEAR(spectrum[0], 3, 1e-12);
    for (std::size_t k = 1; k < spectrum.size(); ++k) {
        ASSERT_NEAR(spectrum[k], 0, 1e-12) << k;
    }
}

// Bin k lies at k/(N·Δt), on an axis in the frequency unit when the time axis is in seconds,
// one value per bin below half the sample frequency.
TEST_F(TWorkerFourierTest, TheAxisStepsByTheBinWidth)
{
    struct TCase
    {
        std::int32_t Samples;
        bool Limit;
        std::int32_t N;
        double Delta;
        double Step;
    };
    const TCase cases[] = {{1000, false, 1000, 1e-6, 1000},
                           {1001, false, 1001, 1e-3, 1 / 1.001},
                           {1001, true, 512, 1e-3, 1000.0 / 512},
                           {1, false, 1, 1, 1}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Samples);
        Worker->SetLimitTo2Powers(c.Limit);
        const TComPtr<IJXData> result = Run(Record(Sine(c.Samples, 3), c.Delta).Get());
        EXPECT_EQ(Worker->GetFFTInputLength(), c.N);
        EXPECT_EQ(result->GetArray()->GetLength(), c.N / 2);
        const TComPtr<IJXData> axis = result->GetBase();
        EXPECT_NEAR(Step(result.Get()), c.Step, 1e-9 * c.Step);
        EXPECT_EQ(Query<IJXDataLinear>(axis)->GetStart(), 0);
        EXPECT_EQ(axis->GetArray()->GetLength(), c.N / 2);
        EXPECT_EQ(axis->GetArray()->GetLow(), 0);
        EXPECT_EQ(Query<IJXDataNumeric>(axis)->GetUnit(), UnitFrequency);
        EXPECT_EQ(axis->GetFlags() & 1, 1u);
    }
}

// An empty record gives an empty spectrum on an axis of step 1/Δt; a step that is no finite
// positive time and input without a linear base have none.
TEST_F(TWorkerFourierTest, EmptyAndUnusableInput)
{
    const TComPtr<IJXData> empty = Run(Record(TJXArray::Create(vtFloat64, 0, 0), 1e-3).Get());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetArray()->GetLength(), 0);
    EXPECT_NEAR(Step(empty.Get()), 1000, 1e-9);
    Worker->SetLimitTo2Powers(true);
    EXPECT_EQ(Run(Record(TJXArray::Create(vtFloat64, 0, 0)).Get())->GetArray()->GetLength(), 0);

    for (double delta : {0.0, -1e-3, std::nan(""), HUGE_VAL}) {
        SCOPED_TRACE(delta);
        TComPtr<IJXData> result = Record(Sine(8, 1));
        EXPECT_THROW(Worker->Process(result, Record(Sine(8, 1), delta).Get()),
                     EJXDUnsupportedInputData);
        EXPECT_FALSE(result);
    }
    TComPtr<TJXDataNumeric> noBase = NewData<TJXDataNumeric>();
    noBase->SetArray(TJXArray::Create(vtFloat64, 8, 0));
    TComPtr<TJXDataNumeric> notLinear = NewData<TJXDataNumeric>();
    notLinear->SetArray(TJXArray::Create(vtFloat64, 8, 0));
    notLinear->SetBase(noBase);
    for (IJXData *input :
         {static_cast<IJXData *>(noBase.Get()), static_cast<IJXData *>(notLinear.Get())}) {
        try {
            Run(input);
            ADD_FAILURE();
        } catch (const EJXDUnsupportedInputData &e) {
            EXPECT_STREQ(e.what(), "Unsupported input data.");
        }
    }
    // Elements without a numeric reading would leave the buffer's old contents as spectrum.
    TComPtr<IJXData> flags = Record(TJXArray::Create(vtBool8, 8, 0));
    EXPECT_THROW(Run(flags.Get()), EJXDUnsupportedInputDataType);
}

// Samples behind a gain view read as the physical values they stand for.
TEST_F(TWorkerFourierTest, ScaledIntegerSamplesGiveThePhysicalSpectrum)
{
    using enum TWindowType;
    const std::int32_t n = 4096;
    std::vector<std::int16_t> codes(n);
    std::vector<double> volts(n);
    const std::vector<double> sine = Sine(n, 200, 30000);
    for (std::int32_t i = 0; i < n; ++i) {
        codes[i] = static_cast<std::int16_t>(std::lround(sine[i] + 7));
    }
    const TComPtr<IArrayNew> raw = TJXArray::CreateOfRaw(vtInt16, codes.data(), n, 0);
    const TComPtr<IArrayNew> view = CreateArrayGainOffset(raw.Get(), 0.001, 0.5, /*bMerge=*/true);
    const TComPtr<IArrayNewGainOffset> scaling = Query<IArrayNewGainOffset>(view);
    ASSERT_TRUE(scaling);
    for (std::int32_t i = 0; i < n; ++i) {
        volts[i] = codes[i] * scaling->GetGain() + scaling->GetOffset();
    }
    for (TWindowType window : {wtRectangle, wtHanning, wtFlatTop}) {
        SCOPED_TRACE(static_cast<int>(window));
        Worker->SetWindowType(window);
        const std::vector<double> fromView = Values(Run(Record(view).Get()).Get());
        const std::vector<double> fromVolts = Values(Run(Record(volts).Get()).Get());
        ASSERT_EQ(fromView.size(), fromVolts.size());
        for (std::size_t k = 0; k < fromView.size(); ++k) {
            ASSERT_NEAR(fromView[k], fromVolts[k], 1e-12) << k;
        }
        EXPECT_NEAR(fromView[200], 30, 0.3);
    }
}

// The window is applied before the transform: a flat-top window reads a sine between two
// bins at its amplitude.
TEST_F(TWorkerFourierTest, TheFlatTopWindowReadsASineBetweenBins)
{
    using enum TWindowType;
    Worker->SetWindowType(wtFlatTop);
    const std::vector<double> spectrum = Values(Run(Record(Sine(2048, 300.5, 2)).Get()).Get());
    const double peak = *std::max_element(spectrum.begin(), spectrum.end());
    EXPECT_NEAR(peak, 2, 0.02);
    EXPECT_EQ(TWorkerFourier::Perform(Record(Sine(2048, 300.5, 2)).Get(), wtFlatTop)
                  ->GetArray()
                  ->GetLength(),
              1024);
}

// 2^21 − 1 samples transform the first 2^20 of them and read no further.
TEST_F(TWorkerFourierTest, LimitToPowersOfTwoTransformsTheLargestFittingLength)
{
    const std::int32_t length = (1 << 21) - 1;
    Worker->SetLimitTo2Powers(true);
    std::vector<double> values = Sine(1 << 20, 1000);
    values.resize(static_cast<std::size_t>(length), 5.0);
    const TComPtr<IJXData> result = Run(Record(values).Get());
    EXPECT_EQ(Worker->GetFFTInputLength(), 1 << 20);
    const std::vector<double> spectrum = Values(result.Get());
    ASSERT_EQ(spectrum.size(), std::size_t{1} << 19);
    EXPECT_NEAR(spectrum[1000], 1, 1e-9);
    EXPECT_NEAR(spectrum[0], 0, 1e-9);
}

// Records of one length reuse the buffer and the plan.
TEST_F(TWorkerFourierTest, RecordsOfOneLengthMakeOnePlan)
{
    FinalizeVectorLayer();
    const std::int64_t before = RealDftStatistics().nPlansMade;
    for (int record = 0; record < 16; ++record) {
        const std::vector<double> spectrum =
            Values(Run(Record(Sine(3000, 10 + record)).Get()).Get());
        ASSERT_NEAR(spectrum[10 + record], 1, 1e-12) << record;
    }
    EXPECT_EQ(RealDftStatistics().nPlansMade - before, 1);
}

// The decibel spectrum made in the amplitudes' pass equals the logarithm worker (gain 20,
// base 10) run on the amplitude spectrum, bit for bit: lengths of one bin up to several
// pieces of the logarithm with a short tail, powers of two and others, every window, plain
// and scaled samples (a negative gain among them) and silence (−1000 in every bin).
TEST_F(TWorkerFourierTest, DecibelsEqualTheLogarithmWorkerOnTheAmplitudes)
{
    enum TInput { Plain, ScaledCodes, Silence };
    TComPtr<TWorkerFourier> amplitudes = NewWorker<TWorkerFourier>();
    Worker->SetDecibels(true);
    for (const std::int32_t n : {2, 3, 7, 1000, 2048, 2049, 4096, 5001}) {
        for (std::size_t w = 0; w < WindowTypeNames.size(); ++w) {
            const auto window = static_cast<TWindowType>(w);
            for (const TInput kind : {Plain, ScaledCodes, Silence}) {
                SCOPED_TRACE(::testing::Message() << n << " window " << w << " input " << kind);
                std::vector<double> volts = Sine(n, n / 7.3, 2.5);
                TComPtr<IJXData> record;
                if (kind == ScaledCodes) {
                    std::vector<std::int16_t> codes(volts.size());
                    for (std::size_t i = 0; i < volts.size(); ++i) {
                        codes[i] = static_cast<std::int16_t>(std::lround(volts[i] * 1000 + 11));
                    }
                    const TComPtr<IArrayNew> raw =
                        TJXArray::CreateOfRaw(vtInt16, codes.data(), n, 0);
                    record =
                        Record(CreateArrayGainOffset(raw.Get(), -0.002, 0.25, /*bMerge=*/true));
                } else {
                    for (double &v : volts) {
                        v = kind == Silence ? 0 : v + 0.75;
                    }
                    record = Record(volts);
                }
                amplitudes->SetWindowType(window);
                Worker->SetWindowType(window);
                TComPtr<IJXData> spectrum;
                amplitudes->Process(spectrum, record.Get());
                const std::vector<double> expected =
                    Values(TWorkerLog::Perform(spectrum.Get(), 20, 10).Get());
                const std::vector<double> fused = Values(Run(record.Get()).Get());
                ASSERT_EQ(fused.size(), static_cast<std::size_t>(n / 2));
                ASSERT_EQ(fused, expected);
                if (kind == Silence) {
                    EXPECT_EQ(fused, std::vector<double>(fused.size(), -1000));
                }
            }
        }
    }
    amplitudes->Free();
    FinalizeVectorLayer();
}

// Decibels left to the owner: written afterwards, or taken a range of bins at a time in
// pieces (with or without a target fetched ahead), they have the bits of Process with
// Decibels set, for ranges that start and end inside pieces, on them, at bin 0 and at the
// end; bins outside the range are not handed.
TEST_F(TWorkerFourierTest, DecibelsLeftToTheOwnerHaveTheBitsOfProcess)
{
    using enum TWindowType;
    Worker->SetDecibels(true);
    Worker->SetWindowType(wtFlatTop);
    TComPtr<TWorkerFourier> owned = NewWorker<TWorkerFourier>();
    owned->SetDecibels(true);
    owned->SetWindowType(wtFlatTop);
    for (const std::int32_t n : {7, 2048, 5001}) {
        const TComPtr<IJXData> record = Record(Sine(n, n / 7.3, 2.5));
        const std::vector<double> expected = Values(Run(record.Get()).Get());
        const auto count = static_cast<std::int32_t>(expected.size());
        TComPtr<IJXData> left;
        owned->ProcessLeavingDecibels(left, record.Get());
        ASSERT_TRUE(left);
        ASSERT_EQ(left->GetArray()->GetLength(), count);
        const std::vector<std::pair<std::int32_t, std::int32_t>> ranges{
            {0, count}, {1, count - 1}, {1023, 1025}, {1024, count}, {1500, 2000}, {count, count}};
        for (const auto &[first, last] : ranges) {
            SCOPED_TRACE(::testing::Message() << n << " bins " << first << " … " << last);
            const std::int32_t from = std::clamp(first, 0, count);
            const std::int32_t to = std::clamp(last, from, count);
            // Without a target, and with one whose values are fetched ahead of the pieces.
            const std::vector<double> target(static_cast<std::size_t>(std::max(to - from, 1)));
            for (const double *where : {static_cast<const double *>(nullptr), target.data()}) {
                std::vector<double> handed;
                std::int32_t next = from;
                owned->DecibelPieces(
                    first,
                    last,
                    [&](const double *values, std::int32_t bin, std::int32_t pieceCount) {
                        EXPECT_EQ(bin, next);
                        EXPECT_GT(pieceCount, 0);
                        handed.insert(handed.end(), values, values + pieceCount);
                        next = bin + pieceCount;
                    },
                    where);
                EXPECT_EQ(handed,
                          std::vector<double>(expected.begin() + from, expected.begin() + to));
            }
        }
        owned->WriteDecibels();
        EXPECT_EQ(Values(left.Get()), expected);
        // Process itself writes them.
        owned->Process(left, record.Get());
        EXPECT_EQ(Values(left.Get()), expected);
    }
    owned->Free();
    FinalizeVectorLayer();
}

// The vector kernels of the conversion with the window, the window alone and the magnitudes
// give the plain loops' bits: lengths around the vector widths (the window is read from both
// ends, four or eight values at a time, and the two ends meet in the middle) and a longer odd
// one, windows with and without a constant, plain values, values behind views that the
// one-pass conversion takes and that it leaves to the checked conversion, and scaled codes,
// amplitudes and decibels.
TEST_F(TWorkerFourierTest, VectorKernelsGiveThePlainLoopsBits)
{
    using enum TWindowType;
    const TKernelLevel saved = ActiveKernelLevel();
    for (const bool decibels : {false, true}) {
        Worker->SetDecibels(decibels);
        for (const std::int32_t n :
             {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 15, 16, 17, 23, 24, 31, 32, 33, 1001}) {
            for (TWindowType window : {wtRectangle, wtHanning, wtFlatTop}) {
                SCOPED_TRACE(::testing::Message() << n << " window " << static_cast<int>(window)
                                                  << " decibels " << decibels);
                Worker->SetWindowType(window);
                const std::vector<double> volts = Sine(n, n / 3.1, 1.25);
                std::vector<std::int16_t> codes(volts.size());
                for (std::size_t i = 0; i < volts.size(); ++i) {
                    codes[i] = static_cast<std::int16_t>(std::lround(volts[i] * 20000));
                }
                const TComPtr<IArrayNew> raw = TJXArray::CreateOfRaw(vtInt16, codes.data(), n, 0);
                const TComPtr<IArrayNew> doubles =
                    TJXArray::CreateOfRaw(vtFloat64, volts.data(), n, 0);
                // Plain values, values behind views of a negative gain and of a gain above 1
                // with an offset, and codes behind views with and without an offset, one of
                // them with a negative gain.
                for (const TComPtr<IJXData> &record :
                     {Record(volts),
                      Record(CreateArrayGainOffset(doubles.Get(), -0.75, 0, /*bMerge=*/true)),
                      Record(CreateArrayGainOffset(doubles.Get(), 3e6, 0.5, /*bMerge=*/true)),
                      Record(CreateArrayGainOffset(raw.Get(), 0.001, 0, /*bMerge=*/true)),
                      Record(CreateArrayGainOffset(raw.Get(), -0.002, 0.3, /*bMerge=*/true))}) {
                    ASSERT_TRUE(SetActiveKernelLevel(TKernelLevel::Baseline));
                    const std::vector<double> plain = Values(Run(record.Get()).Get());
                    for (const TKernelLevel level :
                         {TKernelLevel::X86_64_V3, TKernelLevel::X86_64_V4}) {
                        if (SetActiveKernelLevel(level)) {
                            EXPECT_EQ(Values(Run(record.Get()).Get()), plain);
                        }
                    }
                }
            }
        }
    }
    SetActiveKernelLevel(saved);
    FinalizeVectorLayer();
}

TEST_F(TWorkerFourierTest, SettingsAndEmptyResult)
{
    using enum TWindowType;
    std::vector<std::string> changes;
    struct TListener : TObject
    {
        std::vector<std::string> *Changes;
        void Changed(TObject *, std::string_view name) { Changes->emplace_back(name); }
    } listener;
    listener.Changes = &changes;
    Worker->FOnPropertyChanged = TOnPropertyChanged(&listener, &TListener::Changed);
    Worker->SetWindowType(wtRectangle);
    Worker->SetWindowType(wtHamming);
    Worker->SetWindowType(wtHamming);
    Worker->SetLimitTo2Powers(true);
    EXPECT_EQ(changes, std::vector<std::string>{"WindowType"});
    EXPECT_EQ(Worker->GetWindowType(), wtHamming);

    ASSERT_TRUE(Worker->HasEmptyResult());
    const TComPtr<IJXData> empty = Worker->GetEmptyResult();
    EXPECT_EQ(empty->GetArray()->GetElementType(), vtIJXData);
    EXPECT_EQ(empty->GetArray()->GetLength(), 0);
}

TEST(ProcessingWorkersRegistrationTest, RegistersTheWindowAndDataRangeTexts)
{
    RegisterProcessingWorkers();
    const std::uint32_t windows[] = {
        0x100198, 0x10036E, 0x10036F, 0x100370, 0x100371, 0x100372, 0x100373, 0x100374, 0x100375};
    for (std::uint32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(GetEnumItemStringIDInfo().GetID(&TypeInfoWindowType, i), windows[i]);
    }
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(GetEnumItemStringIDInfo().GetID(&TypeInfoMeasurementDataRange, i), 0x10042F + i);
    }
    test::FillTextTablesFromCatalogue();
    EXPECT_EQ(GetEnumItemText(&TypeInfoWindowType, 8), u"Flat top");
    EXPECT_EQ(GetEnumItemText(&TypeInfoMeasurementDataRange, 0), u"All samples");
    EXPECT_EQ(WindowTypeTraceNames[7], "Blackman-Harris");
    EXPECT_EQ(MeasurementDataRangeTraceNames[1], "PostSamplesOnly");
}

// The magnitudes at every kernel level are the correctly rounded roots of the sums of
// squares, bit for bit: pairs over a wide range of sizes and signs, pairs whose sum of
// squares lies next to a square or next to the middle between two neighbouring roots (where
// a root that is not rounded exactly would show), and zeros, the smallest and largest
// values, sums that overflow, infinities and NaN.
TEST(SpectrumMagnitudesTest, EveryLevelGivesTheRoundedRoots)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> bins;
    std::mt19937_64 engine(2024);
    std::uniform_real_distribution<double> mantissa(1, 2);
    std::uniform_int_distribution<int> exponent(-500, 500);
    const auto random = [&] { return std::ldexp(mantissa(engine), exponent(engine)); };
    for (int i = 0; i < 40000; ++i) {
        const double y = random();
        const double gap = std::nextafter(y, inf) - y;
        const double re = (i % 2 != 0) ? -y : y;
        switch (i % 4) {
        case 0:
            bins.insert(bins.end(), {re, random() * ((i % 3 != 0) ? 1 : -1)});
            break;
        case 1:
            bins.insert(bins.end(), {re, 0.0});
            break;
        default:
            // re² + im² ≈ y² + y·gap: the root lies near y + gap/2.
            bins.insert(bins.end(),
                        {re, std::sqrt(y * gap) * (1 + (mantissa(engine) - 1.5) * 1e-9)});
            break;
        }
    }
    for (const double v : {0.0,
                           -0.0,
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::min(),
                           0x1p-480,
                           0x1p-481,
                           1.0,
                           0x1p500,
                           std::numeric_limits<double>::max(),
                           inf,
                           -inf,
                           nan}) {
        bins.insert(bins.end(), {v, v, v, 0.0, 0.0, v, v, 1.0});
    }
    const auto count = static_cast<std::int32_t>(bins.size() / 2);
    const TKernelLevel saved = ActiveKernelLevel();
    std::vector<double> expected(static_cast<std::size_t>(count));
    for (std::int32_t k = 1; k < count; ++k) {
        expected[k] = std::sqrt(bins[2 * k] * bins[2 * k] + bins[2 * k + 1] * bins[2 * k + 1]);
    }
    for (const TKernelLevel level : KernelLevels) {
        if (!SetActiveKernelLevel(level)) {
            continue;
        }
        SCOPED_TRACE(static_cast<int>(level));
        std::vector<double> got(static_cast<std::size_t>(count));
        HalvedZeroBinMagnitudes(bins.data(), got.data(), count);
        std::int32_t wrong = 0;
        for (std::int32_t k = 1; k < count; ++k) {
            if (std::bit_cast<std::uint64_t>(got[k]) != std::bit_cast<std::uint64_t>(expected[k])
                && !(std::isnan(got[k]) && std::isnan(expected[k])) && ++wrong <= 5) {
                ADD_FAILURE() << "bin " << k << ": " << bins[2 * k] << ", " << bins[2 * k + 1]
                              << " gives " << got[k] << ", not " << expected[k];
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    SetActiveKernelLevel(saved);
}

} // namespace
} // namespace kelvara
