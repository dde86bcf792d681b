/*
 * Connects a meter to a channel of the demonstration oscilloscope and checks what its window
 * shows. One test looks at the form, its column and its tiles; the other compares displayed
 * measurements with values worked out from the recorded samples. In the second, a recording sink
 * listens on the same channel as the meter, so the expected figures come from the data that was
 * really delivered. The fixture registers unit texts and meter windows before a test and withdraws
 * them afterwards.
 */
#include "common/UnitTexts.h"
#include "display/meters/TSinkMeter.h"
#include "display/meters/ui/TCustomMeterDisplay.h"
#include "display/meters/ui/TMeterCaption.h"
#include "display/meters/ui/TMeterColumn.h"
#include "display/meters/ui/TMeterWindowForm.h"
#include "foundation/IJxProperty.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "instruments/demo/DemoScopeTestSupport.h"
#include "ui/base/TOwnForm.h"

#include <QCoreApplication>

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

class MeterDemoChannelTest : public test::DemoScopeFixture
{
protected:
    MeterDemoChannelTest()
    {
        InitUnitTexts();
        RegisterMeterWindows();
    }
    // Window deletions that Qt has deferred are carried out first, while the meter windows and
    // unit texts are still registered; the teardown then reverses the order of the constructor.
    ~MeterDemoChannelTest() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UnregisterMeterWindows();
        DoneUnitTexts();
    }
};

TEST_F(MeterDemoChannelTest, ADemonstrationChannelOpensOneFormWithTwoTilesUnderItsCaption)
{
    MakeScope(u"[Scope]\r\nChannelCount=2\r\n");
    TSinkMeter *meter = CreateObject<TSinkMeter>();
    // The meter is handed to the fixture's sinks as an ISink; the plain pointer stays for calls to
    // TSinkMeter itself.
    Sinks.emplace_back(static_cast<ISink *>(meter));
    ISource *channel = Query<ISource>(Scope->ChannelObject(0)->Self()).Get();
    ASSERT_EQ(meter->ConnectSource(channel), 0);
    TMeterWindowForm *window = MeterWindowForm(*meter);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->Form(), nullptr);
    EXPECT_TRUE(window->Form()->isVisible());
    ASSERT_EQ(window->ColumnWidgets().size(), 1u);
    const TMeterColumn &column = *window->ColumnWidgets()[0];
    EXPECT_FALSE(column.Caption().Caption().empty());
    EXPECT_GE(column.Caption().minimumWidth(), 16 + 12);
    ASSERT_EQ(column.Tiles().size(), 2u);
    EXPECT_EQ(column.Tiles()[0]->DisplayType(), 0u);
    EXPECT_EQ(column.Tiles()[1]->DisplayType(), 0u);
    (void)meter->DisconnectSources();
    // Losing its sources takes the window away, so the lookup yields null and `window` and
    // `column` must not be used from here on.
    EXPECT_EQ(MeterWindowForm(*meter), nullptr);
}

// 2 µs/div: ten divisions of 20 µs.
constexpr double RecordSampleFrequency = 50e6;
// 1000 samples at 50 MHz last 20 µs, which is two periods of a 100 kHz sine.
constexpr std::int64_t RecordLength = 1000;

// The value of the meter's first display of `measurement`.
double ShownValue(const TSinkMeter &meter, TStdMeasurement measurement)
{
    // The first entry of the first column that matches wins. A missing column or an empty display
    // list makes at() throw, which fails the test.
    for (const TDisplayMeasurement &entry : meter.Columns().at(0)->DisplayMeasurements) {
        if (entry.Measurment == measurement) {
            return entry.DisplayLst.at(0)->Value();
        }
    }
    // ADD_FAILURE marks the test as failed but does not leave the function, so a value must still
    // be returned.
    ADD_FAILURE() << "no display";
    return 0;
}

// Squares, averages, then takes the root: {3, 4} gives sqrt(25 / 2), about 3.54. An empty vector
// would divide zero by zero and give NaN, so callers pass at least one sample.
double RootMeanSquare(const std::vector<double> &values)
{
    double sum = 0;
    for (const double v : values) {
        sum += v * v;
    }
    return std::sqrt(sum / static_cast<double>(values.size()));
}

// The demonstration generator's sine of 2 V amplitude at 100 kHz on channel 1, at 2 µs/div:
// a record of 20 µs, two whole periods, part of them before the trigger.
TEST_F(MeterDemoChannelTest, ASineIsMeasuredAfterTheTriggerUntilTheMeterTakesAllSamples)
{
    MakeScope(u"CS31");
    const TGenerator generator = FeedChannelFromGenerator(u"CS31", 2, 100000);
    Instrument().SetSampleFrequency(RecordSampleFrequency);
    Instrument().SetDataSize(RecordLength);
    // Keeps the records of the channel, from which the expected values are computed.
    test::TRecordingSink *record = Connect(0);
    TSinkMeter *meter = CreateObject<TSinkMeter>();
    Sinks.emplace_back(static_cast<ISink *>(meter));
    ASSERT_EQ(meter->ConnectSource(Query<ISource>(Scope->ChannelObject(0)->Self()).Get()), 0);
    ASSERT_EQ(Instrument().Put(instrument_index::MeasureCount, -1), S_OK);
    Loop.AdvanceTime(1000);
    // The remaining count is put to 0 only after the loop has advanced, so that records have
    // arrived and the last one stays the last while it is compared.
    ASSERT_EQ(Instrument(TSettingsGroup::sgCur).Put(instrument_index::RemainingMeasureCount, 0),
              S_OK);
    ASSERT_FALSE(record->Entries.empty());
    IJXData *last = record->Entries.back().Data.Get();
    ASSERT_EQ(last->GetArray()->GetLength(), RecordLength);
    // The trigger has index 0 and the array starts at a negative index, so the negated low bound
    // is the number of samples before the trigger. With a low bound of -100, the first 100 samples
    // are skipped below.
    const std::int64_t pre = -last->GetArray()->GetLow();
    // Without samples before the trigger both data ranges would cover the same samples and the
    // test could not tell them apart.
    ASSERT_GT(pre, 0);
    const std::vector<double> samples = Samples(last);
    const std::vector<double> afterTrigger(samples.begin() + pre, samples.end());

    // As before: the samples from the trigger point on.
    EXPECT_NEAR(ShownValue(*meter, TStdMeasurement::smRMS), RootMeanSquare(afterTrigger), 1e-9);

    const TComPtr<IJxProperty> range =
        Query<IJxProperty>(meter->InterfaceItems().InterfaceItemOf("MeasurementDataRange"));
    ASSERT_TRUE(range);
    // The loop is not advanced after this, so the new figures have to come from data the meter
    // already has.
    range->SetValue(Variant(static_cast<std::int32_t>(TMeasurementDataRange::mdrAllSamples)));
    // Two whole periods of a 2 V sine: RMS 2 / sqrt(2) and mean 0, within the quantisation
    // of the 4 V range (8 V over 4096 steps) and the demonstration signal's noise.
    EXPECT_NEAR(ShownValue(*meter, TStdMeasurement::smRMS), 2 / std::sqrt(2.0), 0.01);
    EXPECT_NEAR(ShownValue(*meter, TStdMeasurement::smMean), 0, 0.01);
}

} // namespace
} // namespace kelvara
