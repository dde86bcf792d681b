#include "DemoScopeTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace kelvara::test {
namespace {

namespace ins = instrument_index;

TEST_F(DemoScopeFixture, GeneratorFeedsTheScopeWhichMeasuresContinuously)
{
    MakeScope(u"CS31");
    TDemoFG *generator = CreateObject<TDemoFG>(u"CS31");
    TComPtr<IInterface> generatorHold = generator->Self();
    TComPtr<IFGSettings> fg;
    generator->GetCurrent(fg);
    fg->SetOutputOn(true);
    fg->SetAmplitude(2);
    fg->SetFrequency(100000);
    fg->SetOffset(0);
    fg->StartCount(-1);

    Scope->SetDemoGenerator(generator);
    Channel(0).SetDemoSignalSource(TDemoSignalSource::dssFunctionGenerator);
    EXPECT_EQ(Channel(0).GetAmplitudeDemo(), 2);
    EXPECT_EQ(Channel(0).GetFrequencyDemo(), 100000);
    TRecordingSink *sink = Connect(0);
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, -1), S_OK);
    Loop.AdvanceTime(2000);

    ASSERT_GT(sink->Entries.size(), 10u);
    const std::int64_t dataSize = Instrument(TSettingsGroup::sgCur).GetDataSize();
    for (const auto &entry : sink->Entries) {
        EXPECT_EQ(entry.Changes & 0xE0000000u, 0xA0000000u);
        ASSERT_TRUE(entry.Data);
        EXPECT_EQ(entry.Data->GetArray()->GetLength(), dataSize);
    }
}

} // namespace
} // namespace kelvara::test
