/*
 * Drives a TWorkerGainOffset through its setters and Process, then checks both the resulting
 * records and the property names it reports. The fixture gives each test a fresh worker, Run
 * passes one record through it, and Changes gathers the reported names in order. Worker state
 * carries over between Run calls, which the neutralize test depends on.
 */
#include "processing/workers/TWorkerGainOffset.h"

#include "RecordTestData.h"
#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "data/objects/JXDataCreation.h"
#include "support/CatalogueTexts.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using test::NumericRecord;
using test::ValuesOf;

class TWorkerGainOffsetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        Worker = NewWorker<TWorkerGainOffset>();
        Worker->FOnPropertyChanged = TOnPropertyChanged(this, &TWorkerGainOffsetTest::Changed);
    }
    void TearDown() override
    {
        // Free runs while Changes still exists: members are destroyed in reverse order, so Changes
        // goes before Worker and could not take a later notification.
        Worker->Free();
        DoneUnitTexts();
    }
    void Changed(TObject *, std::string_view name) { Changes.emplace_back(name); }

    TComPtr<IJXData> Run(IJXData *input)
    {
        TComPtr<IJXData> result;
        Worker->Process(result, input);
        return result;
    }

    TComPtr<TWorkerGainOffset> Worker;
    std::vector<std::string> Changes;
};

TEST_F(TWorkerGainOffsetTest, ScalesAsAViewOverTheSameSamples)
{
    EXPECT_EQ(Worker->GetGain(), 1);
    EXPECT_EQ(Worker->GetUnit_(), u"?");
    Worker->SetGain(2);
    Worker->SetInputOffset(1);
    Worker->SetOutputOffset(3);
    // Setting an unchanged value reports nothing, so OutputOffset is listed once.
    Worker->SetOutputOffset(3);
    EXPECT_EQ(Changes, (std::vector<std::string>{"Gain", "InputOffset", "OutputOffset"}));
    const TComPtr<IJXData> input = NumericRecord<double>({5, -1});
    const TComPtr<IJXData> result = Run(input.Get());
    ASSERT_TRUE(result);
    // The input offset applies before the gain, the output offset after it: (5 + 1) * 2 + 3 = 15
    // and (-1 + 1) * 2 + 3 = 3.
    EXPECT_EQ(ValuesOf(result.Get()), (std::vector<double>{15, 3}));
    // No sample copied: the view's plain data holds the input's very array.
    EXPECT_EQ(GetUnscaledData(result.Get())->GetArray().Get(), input->GetArray().Get());
    EXPECT_EQ(Query<IJXDataNumeric>(result)->GetUnit(), u"V");
}

TEST_F(TWorkerGainOffsetTest, AutoNeutralizeTakesTheMeanOnce)
{
    Worker->SetAutoNeutralizeCount(1);
    // Drops the setter's own report, leaving those made by Process.
    Changes.clear();
    Run(NumericRecord<double>({0, 0.5, 0, 0.5}).Get());
    // The record's mean is 0.25, so its negative becomes the offset. The count is then 0, and the
    // next record is shifted by -0.25, not by its own mean.
    EXPECT_EQ(Worker->GetInputOffset(), -0.25);
    EXPECT_EQ(Worker->GetAutoNeutralizeCount(), 0u);
    EXPECT_EQ(Changes, (std::vector<std::string>{"InputOffset", "AutoNeutralizeCount"}));
    const TComPtr<IJXData> next = Run(NumericRecord<double>({1, 1}).Get());
    EXPECT_EQ(ValuesOf(next.Get()), (std::vector<double>{0.75, 0.75}));
    EXPECT_EQ(Worker->GetInputOffset(), -0.25);
}

TEST_F(TWorkerGainOffsetTest, SpectrumBecomesADensity)
{
    Worker->SetAutoGain(TAutoGainSetting::agSpec2Dens);
    const TComPtr<IJXData> spectrum = NumericRecord<double>({1, 2}, 10, 0, u"V", UnitFrequency);
    const TComPtr<IJXData> result = Run(spectrum.Get());
    EXPECT_DOUBLE_EQ(Worker->GetGain(), 0.1);
    EXPECT_EQ(Query<IJXDataNumeric>(result)->GetUnit(), UnitDivide(u"V", UnitFrequency, true));
    // A unit the user fixed stays.
    Worker->SetUnit_(u"A");
    EXPECT_EQ(Query<IJXDataNumeric>(Run(spectrum.Get()))->GetUnit(), u"A");
}

TEST_F(TWorkerGainOffsetTest, BlockOutsideAStreamDoesNotContinueOne)
{
    Worker->SetGain(2);
    // Bit 4 is removed and bit 2 added: without bit 4 the result loses bit 2. The second record
    // gets both and keeps it.
    const TComPtr<IJXData> first = DataChangeFlags(NumericRecord<double>({1}).Get(), 4, 2);
    EXPECT_EQ(Run(first.Get())->GetFlags() & 2u, 0u);
    const TComPtr<IJXData> second = DataChangeFlags(NumericRecord<double>({1}).Get(), 0, 6);
    EXPECT_EQ(Run(second.Get())->GetFlags() & 2u, 2u);
}

} // namespace
} // namespace kelvara
