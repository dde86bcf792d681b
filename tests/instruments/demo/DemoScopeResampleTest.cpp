/*
 * Puts a resampling block between a channel of the demonstration scope and a recording sink, while
 * a second sink listens to the same channel directly. Both sinks record the same run, so entry b
 * of one list is compared with entry b of the other. The workers have to be registered before the
 * block is created, and the block is disconnected before the method list is freed at the end.
 */
#include "DemoScopeTestSupport.h"
#include "foundation/IJxProperty.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "processing/workers/ProcessingWorkersRegistration.h"
#include "processing/workers/TIOResample.h"
#include "processing/workers/TWorkerResample.h"

#include <gtest/gtest.h>

namespace kelvara::test {
namespace {

// The resampling block on channel 1 of the demonstration oscilloscope at ratio 0.5: every
// block of its output holds half the samples of the channel's block, and the output sample
// frequency it shows is half the scope's.
TEST_F(DemoScopeFixture, TheResamplingBlockOnAChannelHalvesItsBlocks)
{
    RegisterProcessingWorkers();
    MakeScope(u"CS31");
    auto *block = CreateObject<TIOResample>();
    const TComPtr<IMIMO> blockRef(static_cast<IMIMO *>(block));
    block->WorkerResample()->SetRatio(0.5);
    TRecordingSink *input = Connect(0);
    ASSERT_EQ(blockRef->ConnectSource(Query<ISource>(Scope->ChannelObject(0)->Self()).Get()), 0);
    auto *output = CreateObject<TRecordingSink>();
    Sinks.emplace_back(output);
    ASSERT_EQ(output->ConnectSource(block->GetOutput(0).Get()), 0);

    ASSERT_EQ(Instrument().Put(instrument_index::MeasureCount, 3), S_OK);
    Loop.AdvanceTime(1000);
    ASSERT_GE(output->Entries.size(), 3u);
    ASSERT_EQ(output->Entries.size(), input->Entries.size());
    for (std::size_t b = 0; b < output->Entries.size(); ++b) {
        SCOPED_TRACE(b);
        const double in = static_cast<double>(input->Entries[b].Data->GetArray()->GetLength());
        const double out = static_cast<double>(output->Entries[b].Data->GetArray()->GetLength());
        ASSERT_GT(in, 100);
        // One sample of tolerance covers rounding of odd lengths: 101 samples halve to 50.5, so 50
        // and 51 both pass.
        EXPECT_NEAR(out, in / 2, 1);
    }
    const double delta = GetLinearBase(input->Entries.back().Data.Get())->GetDelta();
    // The delta is the time between two input samples, so 1 / delta is the scope's sample
    // frequency; a delta of 1 µs gives 500 kHz here.
    EXPECT_DOUBLE_EQ(block->WorkerResample()->GetOutputSampleFrequency(), 0.5 / delta);
    const TComPtr<IJxProperty> shown =
        Query<IJxProperty>(block->InterfaceItems().InterfaceItemOf("OutputSampleFrequency"));
    ASSERT_TRUE(shown);
    EXPECT_DOUBLE_EQ(shown->GetValue().AsDouble(), 0.5 / delta);

    (void)blockRef->DisconnectSources();
    TWorkerResample::FreeAvailableMethods();
}

} // namespace
} // namespace kelvara::test
