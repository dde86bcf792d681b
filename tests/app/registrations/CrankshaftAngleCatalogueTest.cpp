/*
 * Takes the crankshaft-angle block from registration through the menu to its output values. The
 * catalogue fills the registration table, the table feeds the registry of available signals, and
 * the menu model makes the block from that registry. A demonstration channel then drives the
 * block, whose output goes to a recording sink while the event loop advances. The checks cover the
 * shape of the output and the range of the angles, not the angle at a given moment.
 */
#include "app/registrations/ObjectCatalogue.h"
#include "app/registrations/ProgramCatalogueScope.h"
#include "app/registrations/TAvailableSignalsMenuModel.h"
#include "instruments/demo/DemoScopeTestSupport.h"
#include "processing/workers/TWorkerResample.h"
#include "protocols/decoders/TIOCrankshaftAngle.h"
#include "protocols/decoders/TWorkerCrankshaftAngle.h"
#include "protocols/elements/TElementTranslatorClasses.h"
#include "signals/TActiveSignals.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace kelvara::test {
namespace {

// The block as the user meets it: offered by the add-object menu, made by a click, giving
// the angle of a demonstration oscilloscope's block wave.
TEST_F(DemoScopeFixture, TheCrankshaftAngleIsOfferedMadeByAClickAndGivesAnAnglePerSample)
{
    // Declared ahead of the registration, so it is destroyed after the menu model, the block and
    // the channel pointer made below.
    TProgramCatalogueRelease unregister;
    RegisterObjectCatalogue(ProgramObjectCatalogueBindings());
    // The first call fills the registration table and this one hands the table to the registry, so
    // the order matters: the menu model reads the registry.
    RegisterAvailableSignals();
    const auto &table = SignalRegistrationTable();
    const auto row = std::find_if(table.begin(), table.end(), [](const TRegisterLocalSignalInfo &info) {
        return info.ClassType.ClassGUID == TIOCrankshaftAngle::ClassGUID();
    });
    ASSERT_NE(row, table.end());
    EXPECT_EQ(row->Tags, std::vector<WideString>{u"Velmor"});
    EXPECT_EQ(row->dwType, SignalTypeProcessing);
    EXPECT_EQ(row->nImageIndex, 29);
    TAvailableSignalsMenuModel model(GetAvailableSignals());
    const std::vector<TGUIDMenuEntry> blocks = model.DropDownEntries(SignalTypeProcessing);
    EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(), [](const TGUIDMenuEntry &e) {
        return e.GUID == TIOCrankshaftAngle::ClassGUID();
    }));

    const TComPtr<ISignal> made = model.ItemClick(TIOCrankshaftAngle::ClassGUID());
    ASSERT_TRUE(made);
    auto *crank = dynamic_cast<TIOCrankshaftAngle *>(made.Get());
    ASSERT_TRUE(crank);
    // The wave set up below runs from 0 V to 5 V (offset 2.5, amplitude 2.5), so this level lies
    // halfway and both edges cross it.
    crank->WorkerCrankshaftAngle()->SetMidLevel(2.5);

    MakeScope(u"CS31");
    Channel(0).SetSignalTypeDemo(TDemoSignalKind::dkBlock);
    Channel(0).SetFrequencyDemo(1000);
    Channel(0).SetAmplitudeDemo(2.5);
    Channel(0).SetOffsetDemo(2.5);
    // At 100 kHz each 1 kHz period spans 100 samples.
    Instrument().SetSampleFrequency(100000);
    const TComPtr<IMIMO> block = Query<IMIMO>(made.Get());
    const TComPtr<ISource> channel = Query<ISource>(Scope->ChannelObject(0)->Self());
    ASSERT_EQ(block->ConnectSource(channel.Get()), 0);
    auto *output = CreateObject<TRecordingSink>();
    output->Clock = &Loop;
    Sinks.emplace_back(output);
    ASSERT_EQ(output->ConnectSource(crank->GetOutput(0).Get()), 0);

    EXPECT_EQ(Instrument().Put(instrument_index::MeasureCount, 3), S_OK);
    Loop.AdvanceTime(2000);
    std::int64_t angles = 0;
    std::int64_t outside = 0;
    for (const TRecordingSink::TEntry &entry : output->Entries) {
        // An entry without data or array is passed over here, so the total count of angles has to
        // be checked after the loop.
        if (!entry.Data || !entry.Data->GetArray()) {
            continue;
        }
        const TComPtr<IArrayNew> array = entry.Data->GetArray();
        EXPECT_EQ(array->GetElementType(), vtFloat64);
        // The block gives one angle per input sample, so its output is as long as the channel's
        // record.
        EXPECT_EQ(array->GetLength(), channel->GetDataSize());
        const TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(entry.Data.Get());
        for (std::int64_t i = array->GetLow(); i <= array->GetHigh(); ++i) {
            const double v = numeric->GetValue(i);
            // The valid range is half open and covers two revolutions: 719.9 is inside, 720 is
            // not. A NaN fails both comparisons and counts as outside. Counting gives one failure
            // at the end instead of one for each bad sample.
            outside += v >= 0 && v < 720 ? 0 : 1;
            ++angles;
        }
    }
    // Without any angle the check for values outside the range would pass on nothing.
    EXPECT_GT(angles, 0);
    EXPECT_EQ(outside, 0);
    (void)block->DisconnectSources();
}

} // namespace
} // namespace kelvara::test
