#include "app/registrations/ProgramCatalogueScope.h"
#include "app/registrations/TAvailableSignalsMenuModel.h"
#include "data/arrays/JXRecords.h"
#include "instruments/demo/DemoScopeTestSupport.h"
#include "protocols/decoders/TIOSPI.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvara::test {
namespace {

// The SPI decoder as the user meets it: offered by the add-object menus at the maker's root,
// made by a click, and decoding a clock on channel 1 and a data line on channel 2 of a
// demonstration oscilloscope.
TEST_F(DemoScopeFixture, TheSpiDecoderIsOfferedMadeByAClickAndDecodesTwoChannels)
{
    const TProgramCatalogueScope catalogue;
    const TGUID id = TIOSPI::ClassGUID();
    const TRegisterLocalSignalInfo *row = TProgramCatalogueScope::Row(id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Tags, (std::vector<WideString>{u"Velmor"}));
    EXPECT_EQ(row->dwType, SignalTypeProcessing);
    EXPECT_EQ(row->nImageIndex, 74);

    TAvailableSignalsMenuModel model(GetAvailableSignals());
    const std::vector<TGUIDMenuEntry> entries = model.DropDownEntries(SignalTypeProcessing);
    EXPECT_TRUE(std::any_of(
        entries.begin(), entries.end(), [&](const TGUIDMenuEntry &entry) { return entry.GUID == id; }));
    const TComPtr<ISignal> made = model.ItemClick(id);
    ASSERT_TRUE(made);
    auto *decoder = dynamic_cast<TIOSPI *>(made.Get());
    ASSERT_TRUE(decoder);

    // Block waves from 0 V to 3 V: a 100 kHz clock and a 25 kHz data line, so that every
    // byte reads two whole data periods.
    MakeScope(u"CS31");
    const std::pair<std::int32_t, double> lines[] = {{0, 100000}, {1, 25000}};
    for (const auto &[channel, frequency] : lines) {
        Channel(channel).SetSignalTypeDemo(TDemoSignalKind::dkBlock);
        Channel(channel).SetFrequencyDemo(frequency);
        Channel(channel).SetAmplitudeDemo(1.5);
        Channel(channel).SetOffsetDemo(1.5);
    }
    Instrument().SetSampleFrequency(10e6);
    ASSERT_GE(Instrument().GetSampleFrequency(), 1e6);
    const TComPtr<IMIMO> block = Query<IMIMO>(made.Get());
    for (const std::int32_t channel : {0, 1}) {
        ASSERT_EQ(block->ConnectSource(Query<ISource>(Scope->ChannelObject(channel)->Self()).Get()), 0);
    }
    auto *output = CreateObject<TRecordingSink>();
    output->Clock = &Loop;
    Sinks.emplace_back(output);
    ASSERT_EQ(output->ConnectSource(decoder->GetOutput(0).Get()), 0);

    ASSERT_EQ(Instrument().Put(instrument_index::MeasureCount, 3), S_OK);
    Loop.AdvanceTime(2000);
    std::size_t words = 0;
    std::size_t blocks = 0;
    for (const TRecordingSink::TEntry &entry : output->Entries) {
        if (!entry.Data || entry.Data->GetArray()->GetLength() == 0) {
            continue;
        }
        ++blocks;
        const TComPtr<IArrayNew> array = entry.Data->GetArray();
        TSPIMessage first{};
        array->GetItemRaw(array->GetLow(), &first);
        EXPECT_TRUE(first.dwValue == 0x33 || first.dwValue == 0x66 || first.dwValue == 0x99 || first.dwValue == 0xCC)
            << first.dwValue;
        for (std::int64_t i = array->GetLow(); i <= array->GetHigh(); ++i) {
            TSPIMessage m{};
            array->GetItemRaw(i, &m);
            EXPECT_EQ(m.dwValue, first.dwValue);
            EXPECT_EQ(m.byValueSize, 8);
            ++words;
        }
    }
    EXPECT_GE(blocks, 3u);
    EXPECT_GE(words, 3 * blocks);
    (void)block->DisconnectSources();
}

} // namespace
} // namespace kelvara::test
