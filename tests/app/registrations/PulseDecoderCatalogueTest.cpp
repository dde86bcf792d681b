/*
 * Takes two decoder blocks from the catalogue through the menu and runs the pulse decoder on live
 * demonstration signals. Two channels of a demo oscilloscope feed the decoder, its output feeds a
 * recording sink, and AddSteps turns the recorded counts into numbers of steps and the distances
 * between them. The measurement runs twice, before and after the inputs are swapped, to show that
 * the swap reverses the counting direction.
 */
#include "app/registrations/ObjectCatalogue.h"
#include "app/registrations/ProgramCatalogueScope.h"
#include "app/registrations/TAvailableSignalsMenuModel.h"
#include "instruments/demo/DemoScopeTestSupport.h"
#include "processing/workers/TWorkerResample.h"
#include "protocols/decoders/TIOBaseSectionToIndex.h"
#include "protocols/decoders/TIOPulseDecoder.h"
#include "protocols/elements/TElementTranslatorClasses.h"
#include "signals/TActiveSignals.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace kelvara::test {
namespace {

// The steps of a count: +1 or -1 between neighbouring elements (0 where it stood still).
struct TSteps
{
    std::int64_t up = 0;
    std::int64_t down = 0;
    // Takes jumps of more than one as well as steps of 0, so a value of 0 here means that the
    // count moved by exactly one each time.
    std::int64_t other = 0;
    std::vector<double> spacings;
};

// Adds to steps instead of resetting it, so the data of several recorded entries can be summed.
// The difference across the border between two entries is not counted.
void AddSteps(IJXData *counts, TSteps &steps)
{
    const TComPtr<IArrayNew> array = counts->GetArray();
    const TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(counts);
    const TComPtr<IArrayNew> positions = counts->GetBase()->GetArray();
    // Starts at the second element, since each step needs a predecessor; an array of one element
    // adds nothing.
    for (std::int64_t i = array->GetLow() + 1; i <= array->GetHigh(); ++i) {
        const double step = numeric->GetValue(i) - numeric->GetValue(i - 1);
        (step == 1 ? steps.up : step == -1 ? steps.down : steps.other) += 1;
        // GetItemRaw writes the stored element as it is, so these variables must match the 32-bit
        // integers in which the positions are held.
        std::int32_t p0 = 0;
        std::int32_t p1 = 0;
        // The two arrays may start at different indices, so the index is made relative to one and
        // then shifted to the other. With counts from 10 and positions from 0, i = 11 reads
        // positions 0 and 1.
        positions->GetItemRaw(i - 1 - array->GetLow() + positions->GetLow(), &p0);
        positions->GetItemRaw(i - array->GetLow() + positions->GetLow(), &p1);
        steps.spacings.push_back(p1 - p0);
    }
}

// Both blocks as the user meets them: offered by the add-object menus, made by a click; the
// pulse decoder counting two channels of a demonstration oscilloscope.
TEST_F(DemoScopeFixture, ThePulseDecoderIsOfferedMadeByAClickAndCountsTwoChannels)
{
    // Declared before anything is registered, so a failing ASSERT also frees the catalogue.
    TProgramCatalogueRelease unregister;
    RegisterObjectCatalogue(ProgramObjectCatalogueBindings());
    RegisterAvailableSignals();
    struct TRow
    {
        TGUID id;
        std::vector<WideString> path;
        std::int32_t image;
    } const rows[] = {
        {TIOPulseDecoder::ClassGUID(), {u"Velmor", u"Analyzer"}, 66},
        {TIOBaseSectionToIndex::ClassGUID(), {u"Velmor", u"Transformation"}, 25},
    };
    TAvailableSignalsMenuModel model(GetAvailableSignals());
    const std::vector<TGUIDMenuEntry> blocks = model.DropDownEntries(SignalTypeProcessing);
    for (const TRow &r : rows) {
        const auto &table = SignalRegistrationTable();
        const auto row = std::find_if(table.begin(), table.end(), [&](const TRegisterLocalSignalInfo &info) {
            return info.ClassType.ClassGUID == r.id;
        });
        ASSERT_NE(row, table.end());
        EXPECT_EQ(row->Tags, r.path);
        EXPECT_EQ(row->dwType, SignalTypeProcessing);
        EXPECT_EQ(row->nImageIndex, r.image);
        EXPECT_TRUE(std::any_of(
            blocks.begin(), blocks.end(), [&](const TGUIDMenuEntry &e) { return e.GUID == r.id; }));
    }
    EXPECT_TRUE(model.ItemClick(TIOBaseSectionToIndex::ClassGUID()));

    const TComPtr<ISignal> made = model.ItemClick(TIOPulseDecoder::ClassGUID());
    ASSERT_TRUE(made);
    auto *decoder = dynamic_cast<TIOPulseDecoder *>(made.Get());
    ASSERT_TRUE(decoder);

    // Block waves of 1 kHz from 0 V to 3.3 V, channel 2 a quarter period behind channel 1.
    MakeScope(u"CS31");
    // The levels come from offset minus and plus amplitude: 1.65 - 1.65 = 0 V and 1.65 + 1.65 =
    // 3.3 V.
    for (const std::int32_t c : {0, 1}) {
        Channel(c).SetSignalTypeDemo(TDemoSignalKind::dkBlock);
        Channel(c).SetFrequencyDemo(1000);
        Channel(c).SetAmplitudeDemo(1.65);
        Channel(c).SetOffsetDemo(1.65);
    }
    // With this shift the edges of the two channels never coincide. Two edges per channel give
    // four evenly spaced edges a period, which is where the four steps checked below come from.
    Channel(1).SetPhaseDemo(-0.25);
    Instrument().SetSampleFrequency(100000);
    ASSERT_GE(Instrument().GetSampleFrequency(), 100000);
    // Uses the frequency the instrument really took, which may be higher than asked. At 100 kHz a
    // period has 100 samples, so the steps should lie 25 apart, give or take 2.
    const double samplesPerPeriod = Instrument().GetSampleFrequency() / 1000;
    const TComPtr<IMIMO> block = Query<IMIMO>(made.Get());
    for (const std::int32_t c : {0, 1}) {
        ASSERT_EQ(block->ConnectSource(Query<ISource>(Scope->ChannelObject(c)->Self()).Get()), 0);
    }
    auto *output = CreateObject<TRecordingSink>();
    output->Clock = &Loop;
    Sinks.emplace_back(output);
    ASSERT_EQ(output->ConnectSource(decoder->GetOutput(0).Get()), 0);

    // Clears the earlier recordings first, so that each call returns the steps of its own three
    // measurements only.
    const auto measure = [&]() -> TSteps {
        output->Entries.clear();
        EXPECT_EQ(Instrument().Put(instrument_index::MeasureCount, 3), S_OK);
        Loop.AdvanceTime(2000);
        TSteps steps;
        for (const TRecordingSink::TEntry &entry : output->Entries) {
            if (entry.Data && entry.Data->GetArray()) {
                AddSteps(entry.Data.Get(), steps);
            }
        }
        return steps;
    };
    const TSteps first = measure();
    // Three measurements with four steps a period and at least five periods each make 60 steps.
    EXPECT_GE(first.up + first.down, 3 * 4 * 5);
    EXPECT_EQ(first.other, 0);
    // One direction only, four steps a period.
    EXPECT_EQ(std::min(first.up, first.down), 0);
    for (const double spacing : first.spacings) {
        EXPECT_NEAR(spacing, samplesPerPeriod / 4, 2);
    }

    decoder->SwapInputs();
    const TSteps swapped = measure();
    EXPECT_GE(swapped.up + swapped.down, 3 * 4 * 5);
    // The direction must be the opposite of the first run, whichever that was. If the first run
    // counted only up, first.down is 0 and swapped.up must be 0, while swapped.down must equal the
    // total.
    EXPECT_EQ(swapped.up, first.down > 0 ? swapped.up + swapped.down : 0);
    EXPECT_EQ(swapped.down, first.up > 0 ? swapped.up + swapped.down : 0);
    (void)block->DisconnectSources();
}

} // namespace
} // namespace kelvara::test
