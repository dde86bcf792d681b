#include "DemoScopeTestSupport.h"
#include "platform/vector/VectorLayer.h"
#include "processing/workers/TWorkerFourier.h"

#include <algorithm>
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

} // namespace
} // namespace kelvara::test
