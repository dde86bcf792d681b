#include "processing/blocks/TIOClipper.h"
#include "processing/blocks/TIOGainOffset.h"

#include "BlockTestSupport.h"
#include "support/CatalogueTexts.h"
#include "common/UnitTexts.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/rtl/Exception.h"
#include "processing/workers/FloatValuePrompt.h"
#include "signals/SignalFlags.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvara {
namespace {

using block_test::Input;
using block_test::NewBlock;
using block_test::TMemoryChunks;
using block_test::TSampleSource;
using block_test::TUnlink;

TEST(GainClipDerivativeTest, GainAndOffsetsScaleTheSamplesAndTheRange)
{
    TComPtr<TIOGainOffset> block = NewBlock<TIOGainOffset>();
    TComPtr<TSampleSource> input = Input({0.5, -1, 1});
    const TUnlink unlink{block.Get()};
    block->Output()->SetOutputRangeSnapToStd(false);
    ASSERT_EQ(0, block->ConnectSource(input.Get()));
    EXPECT_EQ((std::vector<double>{0.5, -1, 1}), block->Data());
    block->SetInputOffset(1);
    block->SetGain(-2);
    block->SetOutputOffset(3);
    EXPECT_EQ((std::vector<double>{0, 3, -1}), block->Data());
    EXPECT_DOUBLE_EQ(-1, block->GetOutput(0)->GetMinVal());
    EXPECT_DOUBLE_EQ(3, block->GetOutput(0)->GetMaxVal());
}

TEST(GainClipDerivativeTest, TheDefaultRecordIsWrittenInFull)
{
    TComPtr<TIOGainOffset> block = NewBlock<TIOGainOffset>();
    TMemoryChunks chunks;
    const std::vector<std::uint8_t> expected{
        0, 0, 0, 0, 0, 0, 0,    0,    // input offset 0.0
        0, 0, 0, 0, 0, 0, 0xF0, 0x3F, // gain 1.0
        0, 0, 0, 0, 0, 0, 0,    0,    // output offset 0.0
        0, 0, 0, 0,                   // automatic gain off
        0, 0, 0, 0,                   // reserved
        0, 0, 0, 0};                  // neutralisation count
    EXPECT_EQ(expected, chunks.Field(chunks.Save(block.Get()), "GAOF"));
}

TEST(GainClipDerivativeTest, AutomaticNeutralisationOutputsTheNextBlockWithoutItsMean)
{
    TComPtr<TIOGainOffset> block = NewBlock<TIOGainOffset>();
    TComPtr<TSampleSource> input = Input({1, 2, 3});
    const TUnlink unlink{block.Get()};
    ASSERT_EQ(0, block->ConnectSource(input.Get()));
    block->SetAutoNeutralizeInputOffset(true);
    input->SetBlock({4, 6, 8});
    input->Announce(ChangeNewData);
    EXPECT_DOUBLE_EQ(-6, block->GetInputOffset());
    EXPECT_EQ((std::vector<double>{-2, 0, 2}), block->Data());
    EXPECT_FALSE(block->GetAutoNeutralizeInputOffset());
}

TEST(GainClipDerivativeTest, SpectralDensityFollowsTheBinsPerHertz)
{
    test::FillTextTablesFromCatalogue();
    InitUnitTexts();
    TComPtr<TIOGainOffset> block = NewBlock<TIOGainOffset>();
    TComPtr<TIOGainOffset> timeBlock = NewBlock<TIOGainOffset>();
    TComPtr<TSampleSource> spectrum = Input({1, 2});
    TComPtr<TSampleSource> signal = Input({1, 2});
    spectrum->SetDomain(TDomain::dmFrequency);
    spectrum->SetBinsPerHz(4);
    spectrum->SetUnit(u"V");
    const TUnlink unlink{block.Get(), timeBlock.Get()};
    ASSERT_EQ(0, block->ConnectSource(spectrum.Get()));
    block->SetAutoGain(TAutoGainSetting::agSpec2Dens);
    EXPECT_DOUBLE_EQ(4, block->GetGain());
    EXPECT_EQ((std::vector<double>{4, 8}), block->Data());
    EXPECT_EQ(u"V/" + UnitFrequency, block->GetOutput(0)->GetUnit());
    EXPECT_FALSE(block->InterfaceItems().InterfaceItemOf("Gain")->GetEnabled());
    spectrum->SetBinsPerHz(2);
    spectrum->Announce(ChangeBinsPerHz);
    EXPECT_DOUBLE_EQ(2, block->GetGain());
    block->SetAutoGain(TAutoGainSetting::agOff);
    EXPECT_DOUBLE_EQ(2, block->GetGain());

    ASSERT_EQ(0, timeBlock->ConnectSource(signal.Get()));
    timeBlock->SetAutoGain(TAutoGainSetting::agSpec2Dens);
    EXPECT_EQ(TAutoGainSetting::agOff, timeBlock->GetAutoGain());
    DoneUnitTexts();
}

// Answers every value prompt with 75.
bool AnswerSeventyFive(const WideString &, double, double, double &value)
{
    value = 75;
    return true;
}

TEST(GainClipDerivativeTest, LoadingAForceSetupAsksForTheMass)
{
    InitUnitTexts();
    TComPtr<TIOGainOffset> saved = NewBlock<TIOGainOffset>();
    saved->SetGain(3);
    saved->Output()->SetUnit(GlobalUnitText(0x100125));
    TMemoryChunks chunks;
    const PChunkItem chunk = chunks.Save(saved.Get());
    TComPtr<TIOGainOffset> headless = NewBlock<TIOGainOffset>();
    (void)headless->LoadFromIFFStream(chunks.IFF, chunk, LoadSaveAskMass);
    EXPECT_EQ(3, headless->GetGain());
    SetFloatValuePrompt(&AnswerSeventyFive);
    TComPtr<TIOGainOffset> asked = NewBlock<TIOGainOffset>();
    (void)asked->LoadFromIFFStream(chunks.IFF, chunk, LoadSaveAskMass);
    SetFloatValuePrompt(nullptr);
    EXPECT_EQ(75, asked->GetGain());
    DoneUnitTexts();
}

TEST(GainClipDerivativeTest, ClipperLimitsSamplesAndRange)
{
    TComPtr<TIOClipper> block = NewBlock<TIOClipper>();
    TComPtr<TSampleSource> input = Input({2, -3, 0.5}, 0, -10, 10);
    const TUnlink unlink{block.Get()};
    block->Output()->SetOutputRangeSnapToStd(false);
    ASSERT_EQ(0, block->ConnectSource(input.Get()));
    EXPECT_EQ((std::vector<double>{1, -1, 0.5}), block->Data());
    EXPECT_DOUBLE_EQ(-1, block->GetOutput(0)->GetMinVal());
    EXPECT_DOUBLE_EQ(1, block->GetOutput(0)->GetMaxVal());
    input->SetMinMaxVal(2, 5, true);
    input->Announce(ChangeOutputRange);
    EXPECT_DOUBLE_EQ(2, block->GetOutput(0)->GetMinVal());
    EXPECT_DOUBLE_EQ(5, block->GetOutput(0)->GetMaxVal());

    block->SetClipBounds(1, 1);
    block->SetClipBounds(2, 1);
    EXPECT_EQ(-1, block->GetMinLimit());
    block->SetLimits(Variant(WideString(u"0..5")));
    EXPECT_EQ(0, block->GetMinLimit());
    EXPECT_EQ(5, block->GetMaxLimit());
    EXPECT_EQ((std::vector<double>{2, 0, 0.5}), block->Data());
    EXPECT_ANY_THROW(block->SetLimits(Variant(WideString(u"5"))));
    EXPECT_EQ(0, block->GetMinLimit());
    EXPECT_EQ(5, block->GetMaxLimit());
}

TEST(GainClipDerivativeTest, SavedScalingBlocksComputeTheSameAfterLoading)
{
    TComPtr<TSampleSource> input = Input({0.5, 2, 8, -1}, 0, -10, 10);
    TComPtr<TIOClipper> clipper = NewBlock<TIOClipper>();
    TComPtr<TIOClipper> clipperCopy = NewBlock<TIOClipper>();
    TComPtr<TIOGainOffset> gain = NewBlock<TIOGainOffset>();
    TComPtr<TIOGainOffset> gainCopy = NewBlock<TIOGainOffset>();
    const TUnlink unlink{clipper.Get(), clipperCopy.Get(), gain.Get(), gainCopy.Get()};
    clipper->SetClipBounds(0, 3);
    gain->SetGain(-2);
    gain->SetOutputOffset(1);
    ASSERT_EQ(0, clipper->ConnectSource(input.Get()));
    ASSERT_EQ(0, gain->ConnectSource(input.Get()));
    TMemoryChunks chunks;
    const PChunkItem clipperChunk = chunks.Save(clipper.Get(), LoadSaveInputsInside);
    EXPECT_TRUE(chunks.Has(clipperChunk, "BNDS"));
    EXPECT_FALSE(TMemoryChunks::HasSamples(clipperChunk));
    TMemoryChunks gainChunks;
    const PChunkItem gainChunk = gainChunks.Save(gain.Get(), LoadSaveInputsInside);
    EXPECT_FALSE(TMemoryChunks::HasSamples(gainChunk));
    (void)clipperCopy->LoadFromIFFStream(chunks.IFF, clipperChunk, 0);
    (void)gainCopy->LoadFromIFFStream(gainChunks.IFF, gainChunk, 0);
    ASSERT_EQ(0, clipperCopy->ConnectSource(input.Get()));
    ASSERT_EQ(0, gainCopy->ConnectSource(input.Get()));
    EXPECT_EQ(clipper->Data(), clipperCopy->Data());
    EXPECT_EQ(gain->Data(), gainCopy->Data());
}

TEST(GainClipDerivativeTest, DerivativeOfARampContinuesWithoutASeam)
{
    TComPtr<TIODifferentiate> block = NewBlock<TIODifferentiate>();
    TComPtr<TSampleSource> input = Input({0, 1, 2, 3, 4});
    const TUnlink unlink{block.Get()};
    ASSERT_EQ(0, block->ConnectSource(input.Get()));
    // The block at connecting ends its stream; a stream starts with the next one.
    input->Announce(ChangeNewData);
    input->HoldChanges(false);
    input->SetBlock({5, 6, 7});
    input->Announce(ChangeNewData | ChangeStreamContinues);
    input->ReleaseChanges();
    const TComPtr<ISource> out = block->GetOutput(0);
    ASSERT_EQ(3, out->GetDataSize());
    const auto *values = static_cast<const double *>(out->GetDataPointer());
    ASSERT_NE(nullptr, values);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(values[0], values[i]) << i;
    }
    EXPECT_GT(values[0], 0);
}

} // namespace
} // namespace kelvara
