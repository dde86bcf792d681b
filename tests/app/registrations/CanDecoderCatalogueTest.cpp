/*
 * Follows the CAN decoder from its row in the program's catalogue through the add-object menu to
 * the records it decodes. The catalogue scope has to come first, because both the row lookup and
 * the menu model read what it registers. The clicked object is then wired between an oscilloscope
 * channel and a recording sink, a measurement is started, and advancing the event loop lets the
 * data flow. The sink's entries are checked last, comparing each record with the time section its
 * base holds for it.
 */
#include "app/registrations/ProgramCatalogueScope.h"
#include "app/registrations/TAvailableSignalsMenuModel.h"
#include "data/arrays/JXRecords.h"
#include "instruments/demo/DemoScopeTestSupport.h"
#include "protocols/decoders/TIOCANDecoder.h"
#include "protocols/decoders/TWorkerCANDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvara::test {
namespace {

// The CAN decoder as the user meets it: offered by the add-object menus under the analysers,
// made by a click, and decoding channel 1 of a demonstration oscilloscope.
TEST_F(DemoScopeFixture, TheCanDecoderIsOfferedMadeByAClickAndDecodesAChannel)
{
    const TProgramCatalogueScope catalogue;
    const TGUID id = TIOCANDecoder::ClassGUID();
    const TRegisterLocalSignalInfo *row = TProgramCatalogueScope::Row(id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Tags, (std::vector<WideString>{u"Velmor", u"Analyzer"}));
    EXPECT_EQ(row->dwType, SignalTypeProcessing);
    EXPECT_EQ(row->nImageIndex, 28);

    TAvailableSignalsMenuModel model(GetAvailableSignals());
    const std::vector<TGUIDMenuEntry> blocks = model.DropDownEntries(SignalTypeProcessing);
    EXPECT_TRUE(std::any_of(
        blocks.begin(), blocks.end(), [&](const TGUIDMenuEntry &entry) { return entry.GUID == id; }));
    const TComPtr<ISignal> made = model.ItemClick(id);
    ASSERT_TRUE(made);
    EXPECT_EQ(GetActiveSignals().GetCount(), 1);
    auto *decoder = dynamic_cast<TIOCANDecoder *>(made.Get());
    ASSERT_TRUE(decoder);
    // At 10000 bit/s one bit lasts 100 µs. The wave below is high for 1 ms of each 10 ms period,
    // which is the run of 10 bits.
    decoder->WorkerCANDecoder()->SetBitRate(10000);

    // A 100 Hz block wave from 0 V to 2 V, high for a tenth of its period: every period one
    // dominant run of 10 bits, a frame too short to be one.
    MakeScope(u"CS31");
    Channel(0).SetSignalTypeDemo(TDemoSignalKind::dkBlock);
    Channel(0).SetFrequencyDemo(100);
    Channel(0).SetSymmetryDemo(0.1);
    Channel(0).SetAmplitudeDemo(1);
    Channel(0).SetOffsetDemo(1);
    Instrument().SetSampleFrequency(100000);
    // The instrument may settle on another rate than the one asked for. At 100 kHz a bit covers 10
    // samples; a lower rate would leave fewer, so the test stops here.
    ASSERT_GE(Instrument().GetSampleFrequency(), 100000);
    const TComPtr<IMIMO> block = Query<IMIMO>(made.Get());
    ASSERT_EQ(block->ConnectSource(Query<ISource>(Scope->ChannelObject(0)->Self()).Get()), 0);
    auto *output = CreateObject<TRecordingSink>();
    output->Clock = &Loop;
    Sinks.emplace_back(output);
    ASSERT_EQ(output->ConnectSource(decoder->GetOutput(0).Get()), 0);

    ASSERT_EQ(Instrument().Put(instrument_index::MeasureCount, 3), S_OK);
    Loop.AdvanceTime(2000);
    std::size_t records = 0;
    for (const TRecordingSink::TEntry &entry : output->Entries) {
        ASSERT_TRUE(entry.Data);
        const TComPtr<IArrayNew> array = entry.Data->GetArray();
        const TComPtr<IJXData> base = entry.Data->GetBase();
        ASSERT_TRUE(base);
        // Sections count in samples, and the base's delta turns them into seconds.
        const double delta = GetLinearBase(base.Get())->GetDelta();
        TSection32 previous{};
        for (std::int64_t i = array->GetLow(); i <= array->GetHigh(); ++i) {
            TCANMessage m{};
            array->GetItemRaw(i, &m);
            EXPECT_EQ(m.dwFlags, CAN_ERR_INVALID | CAN_ERR_SIZE | CAN_ERR_CRC);
            TSection32 frame{};
            // The records and their sections are two arrays that may start at different low
            // bounds, so the index is moved from one range to the other.
            base->GetArray()->GetItemRaw(i - array->GetLow() + base->GetArray()->GetLow(), &frame);
            if (i > array->GetLow()) {
                // One period of 100 Hz is 0.01 s, which is 1000 samples at 100 kHz, give or take
                // two. The first record of an entry has no predecessor, so spacing is not checked
                // across entries.
                EXPECT_NEAR((frame.nBegin - previous.nBegin) * delta, 0.01, 2 * delta);
            }
            previous = frame;
            ++records;
        }
    }
    EXPECT_GE(records, 3 * output->Entries.size());
    // With no entries at all, the comparison above would hold as 0 >= 0; this bound rules that
    // out.
    EXPECT_GE(output->Entries.size(), 3u);
    (void)block->DisconnectSources();
}

} // namespace
} // namespace kelvara::test
