#include "protocols/decoders/TIOCANDecoder.h"
#include "protocols/decoders/ui/AnalyzerWindowTestSupport.h"
#include "protocols/elements/TDataGridFrame.h"
#include "protocols/elements/TSinkDataGrid.h"
#include "signals/ISource2.h"

#include <gtest/gtest.h>

namespace kelvara::test {
namespace {

namespace ins = instrument_index;

using CanDecoderDemoScopeTest = AnalyzerDemoScopeFixture;

// The demonstration sine is no CAN traffic: it never shows the idle bus after a frame, so a
// CAN decoder on it reports no frame, block after block, and a data grid on it stays empty.
TEST_F(CanDecoderDemoScopeTest, TheDemoSineGivesNoFrame)
{
    RegisterObjectCatalogue(ProgramObjectCatalogueBindings());
    RegisterAvailableSignals();
    TAvailableSignalsMenuModel model(GetAvailableSignals());
    const TComPtr<IMIMO> decoder = Query<IMIMO>(model.ItemClick(TIOCANDecoder::ClassGUID()).Get());
    ASSERT_TRUE(decoder);
    const TComPtr<ISignal> gridMade = model.ItemClick(TSinkDataGrid::ClassGUID());
    auto *grid = dynamic_cast<TSinkDataGrid *>(gridMade.Get());
    ASSERT_NE(grid, nullptr);

    MakeScope(u"CS31");
    ASSERT_EQ(Instrument().Put(ins::Mode, 0), S_OK);
    // Single blocks of 4,000 samples, as the program first shows them.
    ASSERT_EQ(Instrument().Put(ins::DataSize, 4000), S_OK);
    const TRecordingSink *blocks = Connect(0);
    ASSERT_EQ(decoder->ConnectSource(Query<ISource>(Scope->ChannelObject(0)->Self()).Get()), 0);
    ASSERT_EQ(grid->ConnectSource(decoder->GetOutput(0).Get()), 0);
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, -1), S_OK);
    Loop.AdvanceTime(1000);

    EXPECT_GE(blocks->Entries.size(), 3u);
    const TComPtr<IJXData> frames = Query<ISource2>(decoder->GetOutput(0).Get())->GetData();
    ASSERT_TRUE(frames);
    EXPECT_EQ(frames->GetArray()->GetLength(), 0);
    ASSERT_NE(grid->Frame(), nullptr);
    EXPECT_EQ(grid->Frame()->RowCount(), 0);
    (void)grid->DisconnectSources();
    (void)decoder->DisconnectSources();
}

} // namespace
} // namespace kelvara::test
