#include "DemoScopeTestSupport.h"
#include "platform/vector/VectorLayer.h"
#include "processing/workers/TWorkerEMI.h"
#include "processing/workers/TWorkerFourier.h"
#include "processing/workers/TWorkerLog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>

namespace kelvara::test {
namespace {

// The spectrum worker on the demonstration oscilloscope's records of a 100 kHz sine of 2 V
// amplitude from the demonstration generator: through the flat-top window the largest bin
// lies at 100 kHz and reads the amplitude.
TEST_F(DemoScopeFixture, TheSpectrumOfTheGeneratorsSineShowsItsFrequencyAndAmplitude)
{
    MakeScope(u"CS31");
    const TGenerator generator = FeedChannelFromGenerator(u"CS31", 2, 100000);
    TRecordingSink *sink = Connect(0);
    ASSERT_EQ(Instrument().Put(instrument_index::MeasureCount, -1), S_OK);
    Loop.AdvanceTime(1000);
    ASSERT_GT(sink->Entries.size(), 8u);

    TComPtr<TWorkerFourier> worker = NewWorker<TWorkerFourier>();
    worker->SetWindowType(TWindowType::wtFlatTop);
    // The first blocks are taken while the range still narrows; the later ones at 4 V.
    for (std::size_t b = sink->Entries.size() - 3; b < sink->Entries.size(); ++b) {
        SCOPED_TRACE(b);
        TComPtr<IJXData> spectrum;
        worker->Process(spectrum, sink->Entries[b].Data.Get());
        ASSERT_TRUE(spectrum);
        const std::vector<double> values = Samples(spectrum.Get());
        ASSERT_GT(values.size(), 100u);
        const auto peak = std::max_element(values.begin(), values.end());
        const double step = GetLinearBase(spectrum.Get())->GetDelta();
        const double frequency = static_cast<double>(peak - values.begin()) * step;
        EXPECT_NEAR(frequency, 100000, step);
        EXPECT_NEAR(*peak, 2, 0.02);
    }
    worker->Free();
    ASSERT_EQ(Instrument(TSettingsGroup::sgCur).Put(instrument_index::RemainingMeasureCount, 0),
              S_OK);
    FinalizeVectorLayer();
}

// The EMI worker on the same records in dBV: the 100 kHz bin reads 2 V as 20·log10(2) − 3.01,
// and every bin equals the spectrum and logarithm workers run one after another.
TEST_F(DemoScopeFixture, TheEMISpectrumOfTheGeneratorsSineReadsItsLevelInDBV)
{
    MakeScope(u"CS31");
    const TGenerator generator = FeedChannelFromGenerator(u"CS31", 2, 100000);
    TRecordingSink *sink = Connect(0);
    ASSERT_EQ(Instrument().Put(instrument_index::MeasureCount, -1), S_OK);
    Loop.AdvanceTime(1000);
    ASSERT_GT(sink->Entries.size(), 8u);

    TComPtr<TWorkerEMI> worker = NewWorker<TWorkerEMI>();
    worker->SetOutputUnit(TWorkerEMIOutputUnit::WorkerEMIOutputUnit_dBV);
    constexpr double offsetDBV = -3.010299957;
    for (std::size_t b = sink->Entries.size() - 3; b < sink->Entries.size(); ++b) {
        SCOPED_TRACE(b);
        IJXData *block = sink->Entries[b].Data.Get();
        std::array<TComPtr<IJXData>, 3> results;
        worker->Process(block, std::array<PIJXData, 3>{&results[0], &results[1], &results[2]});
        ASSERT_TRUE(results[0]);
        const TComPtr<IJXDataNumeric> spectrum = Query<IJXDataNumeric>(results[0]);
        const TComPtr<IArrayNew> bins = results[0]->GetArray();
        const TComPtr<IJXDataLinear> axis = GetLinearBase(GetUnscaledData(results[0].Get()).Get());
        ASSERT_TRUE(axis);
        // Bins below FrequencyMin are gone; the others keep their indices on the axis.
        const std::int64_t at100k = std::llround(100000 / axis->GetDelta());
        EXPECT_EQ(bins->GetLow(), at100k);
        EXPECT_NEAR(spectrum->GetValue(at100k), 3.01, 0.1);

        TComPtr<IJXData> amplitudes;
        TComPtr<TWorkerFourier> fourier = NewWorker<TWorkerFourier>();
        fourier->SetWindowType(TWindowType::wtFlatTop);
        fourier->Process(amplitudes, block);
        fourier->Free();
        const TComPtr<IJXData> decibels = TWorkerLog::Perform(amplitudes.Get(), 20, 10);
        const std::vector<double> separate = Samples(decibels.Get());
        ASSERT_EQ(static_cast<std::int64_t>(separate.size()), bins->GetHigh() + 1);
        for (std::int64_t i = bins->GetLow(); i <= bins->GetHigh(); ++i) {
            ASSERT_NEAR(
                spectrum->GetValue(i), separate[static_cast<std::size_t>(i)] + offsetDBV, 1e-9)
                << i;
        }
    }
    worker->Free();
    ASSERT_EQ(Instrument(TSettingsGroup::sgCur).Put(instrument_index::RemainingMeasureCount, 0),
              S_OK);
    FinalizeVectorLayer();
}

} // namespace
} // namespace kelvara::test
