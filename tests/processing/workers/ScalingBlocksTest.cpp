/*
 * Exercises the gain and offset block TIOGainOffset2 and the clipper TIOClipper2 inside a small
 * signal graph: what they are made with, what they do to samples, and how their settings pass
 * through a chunk stream. A test gets blocks from Make, feeds them through Connect and reads them
 * with OutputValues; for storage, the chunk from Save is loaded into a second, fresh block. The
 * fixture holds the stream, one shared source and the references that keep the blocks alive. It
 * also sets up the texts that the tests rely on and, at the end, takes back the prompt and the
 * unit texts.
 */
#include "processing/workers/FloatValuePrompt.h"
#include "processing/workers/TIOClipper2.h"
#include "processing/workers/TIOGainOffset2.h"

#include "RecordTestData.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RangeVariant.h"
#include "common/TextTable.h"
#include "common/UnitTexts.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/rtl/TMemoryStream.h"
#include "platform/rtl/TPublishedObject.h"
#include "signals/SignalFlags.h"
#include "signals/TCustomBaseOutput.h"
#include "signals/TJXDataOutputBase.h"
#include "support/CatalogueTexts.h"
#include "support/SignalGraphTestSupport.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

using graph_test::TSampleSource;

// Identifiers of the settings fields in a saved chunk: 36 bytes for the gain and offset block
// (three doubles, then three 32-bit values) and two doubles for the clipper.
constexpr TFourChars ChunkGainOffset = TFourChars::FromText("GAOF");
constexpr TFourChars ChunkClipBounds = TFourChars::FromText("BNDS");

// Blocks of one test with their source, a chunk stream for saving and loading, and the texts.
class ScalingBlocksTest : public ::testing::Test
{
protected:
    ScalingBlocksTest()
        : IFF(CreateObject<TIFFStream>(&Stream, false, false))
    {
        // The tests compare block names with UITexts and use a unit text, so both must be filled
        // before a test body runs.
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        RegisterRangeVariantType();
    }
    ~ScalingBlocksTest() override
    {
        // Sources are disconnected while References still holds the blocks. Blocks has plain
        // pointers, which must not be used once the references are gone.
        for (TCustomMIMO *block : Blocks) {
            (void)block->DisconnectSources();
        }
        Blocks.clear();
        References.clear();
        SourceRef = nullptr;
        // IFF works on Stream, which is a member and therefore still exists here; it is destroyed
        // only after this body.
        IFF->Free();
        // The prompt is set outside the fixture, so an answer function left in place would reach
        // later tests.
        SetFloatValuePrompt(nullptr);
        DoneUnitTexts();
    }

    template <class T>
    T *Make()
    {
        T *block = CreateObject<T>();
        // The reference keeps the block alive until the fixture ends; the plain pointer returned
        // to the test is for calls only.
        References.emplace_back(static_cast<IMIMO *>(block));
        Blocks.push_back(block);
        return block;
    }
    void Connect(TCustomMIMO *block, std::vector<double> samples)
    {
        // One source serves the whole test, so a second Connect replaces the samples that earlier
        // blocks read from as well.
        if (!Source) {
            Source = CreateObject<TSampleSource>();
            SourceRef = TComPtr<ISource>(Source);
        }
        // The samples go in before the connection is made, because tests read the output right
        // after Connect without announcing anything.
        Source->SetBlock(std::move(samples));
        // Zero means connected. A failed ASSERT leaves only this method, and the test body carries
        // on.
        ASSERT_EQ(block->ConnectSource(SourceRef.Get()), 0);
    }
    static std::vector<double> OutputValues(TCustomMIMO *block)
    {
        const TComPtr<IJXData> data =
            static_cast<TJXDataOutputBase *>(block->GetOutputObj(0))->GetData();
        // Without data the list is empty, so a comparison with expected samples fails instead of
        // following a null pointer.
        return data ? test::ValuesOf(data.Get()) : std::vector<double>{};
    }
    static TComPtr<IJxInterfaceItem> Item(TCustomMIMO *block, std::string_view name)
    {
        return block->InterfaceItems().InterfaceItemOf(name);
    }
    PChunkItem Save(TCustomSignal *block)
    {
        PChunkItem chunk = IFF->Root();
        bool parent = true;
        (void)block->SaveToIFFStream(IFF, chunk, parent, 0);
        return chunk;
    }
    std::vector<unsigned char> Field(PChunkItem chunk, TFourChars id)
    {
        TIFFHelper fields(IFF, chunk);
        // The buffer takes the stored size, so comparing the bytes also checks the length of the
        // field.
        std::vector<unsigned char> bytes(fields.GetSize(id));
        EXPECT_TRUE(fields.Read(id, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
        return bytes;
    }

    // Declared before IFF because members are built in this order and the constructor hands the
    // address of Stream to IFF.
    TMemoryStream Stream;
    TIFFStream *IFF;
    TSampleSource *Source = nullptr;
    TComPtr<ISource> SourceRef;
    std::vector<TComPtr<IMIMO>> References;
    std::vector<TCustomMIMO *> Blocks;
};

TEST_F(ScalingBlocksTest, GainOffsetBlockIsMadeWithItsItems)
{
    TIOGainOffset2 *block = Make<TIOGainOffset2>();
    EXPECT_EQ(block->GetImageIndex(), 44);
    EXPECT_EQ(block->GetHelpContext(), 663);
    EXPECT_EQ(block->GetPlainName(), UITexts.GetItem(0x10004C));
    EXPECT_EQ(block->GetClassGUID(), TGUID::FromText("{75CDE129-8BEC-4D01-87E6-C45719A50811}"));
    TCustomBaseOutput *output = block->GetOutputObj(0);
    EXPECT_TRUE(output->GetOutputRangeSnapToStd());
    EXPECT_TRUE(output->InterfaceItems().InterfaceItemOf("OutputRangeSnapToStd")->GetVisible());
    for (const char *name : {"InputOffset",
                             "NeutralizeInputOffset",
                             "AutoNeutralizeInputOffset",
                             "Gain",
                             "AutoGain",
                             "OutputOffset"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Item(block, name));
    }
    EXPECT_EQ(ReadPublishedProperty(*block, "GainMax").AsDouble(), 1e9);
    // The query starts from the IMIMO side of the block and must arrive at the IGainOffset part of
    // the same object.
    EXPECT_EQ(Query<IGainOffset>(TComPtr<IInterface>(static_cast<IMIMO *>(block))).Get(),
              static_cast<IGainOffset *>(block));
}

TEST_F(ScalingBlocksTest, GainOffsetBlockScalesItsSource)
{
    TIOGainOffset2 *block = Make<TIOGainOffset2>();
    block->SetGain(2);
    block->SetInputOffset(1);
    block->SetOutputOffset(3);
    Connect(block, {5, 0});
    // Each sample becomes (x + input offset) · gain + output offset: (5 + 1) · 2 + 3 = 15 and (0 +
    // 1) · 2 + 3 = 5.
    EXPECT_EQ(OutputValues(block), (std::vector<double>{15, 5}));

    // Neutralising once: the mean 0.25 of the next block becomes the input offset.
    WritePublishedProperty(*block, "AutoNeutralizeInputOffset", Variant(true));
    Source->SetBlock({0, 0.5, 0, 0.5});
    Source->Announce(ChangeNewData | ChangeStreamEnds);
    // The offset is added to the samples, so it is the mean with its sign turned. The same block
    // is already scaled with it: (0 - 0.25) · 2 + 3 = 2.5 and (0.5 - 0.25) · 2 + 3 = 3.5.
    EXPECT_EQ(block->GetInputOffset(), -0.25);
    // The switch turns itself off after one run, so later blocks keep this offset.
    EXPECT_FALSE(ReadPublishedProperty(*block, "AutoNeutralizeInputOffset").AsBoolean());
    EXPECT_EQ(OutputValues(block), (std::vector<double>{2.5, 3.5, 2.5, 3.5}));
}

TEST_F(ScalingBlocksTest, DensityNeedsASpectrum)
{
    TIOGainOffset2 *block = Make<TIOGainOffset2>();
    Connect(block, {1, 2});
    // The source's data lies on a time axis.
    block->SetAutoGain(TAutoGainSetting::agSpec2Dens);
    // The setting is refused without an error and the block stays at agOff.
    EXPECT_EQ(block->GetAutoGain(), TAutoGainSetting::agOff);
    EXPECT_FALSE(block->CanAutoGain(TAutoGainSetting::agSpec2Dens));
    EXPECT_TRUE(block->CanAutoGain(TAutoGainSetting::agOff));
}

TEST_F(ScalingBlocksTest, GainOffsetFieldOfTheDefaults)
{
    TIOGainOffset2 *block = Make<TIOGainOffset2>();
    // The layout is little-endian, so the double 1 ends in f0 3f. Changing the order or width of a
    // value changes the format of stored settings.
    const std::vector<unsigned char> expected{
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // InputOffset 0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf0, 0x3f, // Gain 1
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // OutputOffset 0
        0x00, 0x00, 0x00, 0x00,                         // AutoGain agOff
        0x00, 0x00, 0x00, 0x00,                         // reserved
        0x00, 0x00, 0x00, 0x00};                        // neutralising runs
    EXPECT_EQ(Field(Save(block), ChunkGainOffset), expected);
}

TEST_F(ScalingBlocksTest, GainOffsetSettingsSurviveSavingAndShortFieldsKeepDefaults)
{
    TIOGainOffset2 *saved = Make<TIOGainOffset2>();
    // All values differ from the defaults, so a setting that is not stored or not loaded shows up.
    saved->SetGain(-4);
    saved->SetInputOffset(0.5);
    saved->SetOutputOffset(7);
    // No source is connected here, so the setting is accepted, unlike on the time axis in
    // DensityNeedsASpectrum.
    saved->SetAutoGain(TAutoGainSetting::agSpec2Dens);
    saved->SetAutoNeutralizeInputOffsetCount(3);
    PChunkItem chunk = Save(saved);
    TIOGainOffset2 *loaded = Make<TIOGainOffset2>();
    (void)loaded->LoadFromIFFStream(IFF, chunk, 0);
    EXPECT_EQ(loaded->GetGain(), -4);
    EXPECT_EQ(loaded->GetInputOffset(), 0.5);
    EXPECT_EQ(loaded->GetOutputOffset(), 7);
    EXPECT_EQ(loaded->GetAutoGain(), TAutoGainSetting::agSpec2Dens);
    EXPECT_EQ(loaded->GetAutoNeutralizeInputOffsetCount(), 3u);

    // 24 bytes reach the three doubles only.
    std::vector<unsigned char> bytes = Field(chunk, ChunkGainOffset);
    bytes.resize(24);
    TIFFHelper(IFF, chunk).Write(ChunkGainOffset, bytes.data(), 24, /*replaceIfPresent=*/true);
    TIOGainOffset2 *shortLoaded = Make<TIOGainOffset2>();
    // The count is set to 5 first to show that loading a short field puts the missing settings
    // back to their defaults, here 0, and does not keep what the block had.
    shortLoaded->SetAutoNeutralizeInputOffsetCount(5);
    (void)shortLoaded->LoadFromIFFStream(IFF, chunk, 0);
    EXPECT_EQ(shortLoaded->GetGain(), -4);
    EXPECT_EQ(shortLoaded->GetAutoGain(), TAutoGainSetting::agOff);
    EXPECT_EQ(shortLoaded->GetAutoNeutralizeInputOffsetCount(), 0u);
}

// Stands in for the user at the mass prompt. Answer is static and has no object, so the captions
// go to a static list that outlives a test and must be cleared before use. The value comes in as
// the loaded gain, 3, and goes out as the answer, 2.5.
struct TPromptLog
{
    static inline std::vector<WideString> Captions;
    static bool Answer(const WideString &caption, double min, double max, double &value)
    {
        Captions.push_back(caption);
        EXPECT_EQ(min, 0.01);
        EXPECT_EQ(max, 100000);
        EXPECT_EQ(value, 3);
        value = 2.5;
        return true;
    }
};

TEST_F(ScalingBlocksTest, LoadingForceSetupsAsksForTheMass)
{
    TIOGainOffset2 *saved = Make<TIOGainOffset2>();
    saved->SetGain(3);
    saved->GetOutputObj(0)->SetUnit(GlobalUnitText(0x100125));
    PChunkItem chunk = Save(saved);

    // Without a prompt the gain stays as loaded.
    TIOGainOffset2 *unasked = Make<TIOGainOffset2>();
    (void)unasked->LoadFromIFFStream(IFF, chunk, LoadSaveAskMass);
    EXPECT_EQ(unasked->GetGain(), 3);

    TPromptLog::Captions.clear();
    // With a prompt installed, the load flag decides: loading with 0 asks nothing and keeps 3,
    // while LoadSaveAskMass asks once and takes the answer as the gain.
    SetFloatValuePrompt(&TPromptLog::Answer);
    TIOGainOffset2 *plain = Make<TIOGainOffset2>();
    (void)plain->LoadFromIFFStream(IFF, chunk, 0);
    EXPECT_EQ(plain->GetGain(), 3);
    EXPECT_TRUE(TPromptLog::Captions.empty());
    TIOGainOffset2 *asked = Make<TIOGainOffset2>();
    (void)asked->LoadFromIFFStream(IFF, chunk, LoadSaveAskMass);
    EXPECT_EQ(TPromptLog::Captions, (std::vector<WideString>{u"Enter mass [kg]"}));
    EXPECT_EQ(asked->GetGain(), 2.5);
}

TEST_F(ScalingBlocksTest, ClipperBlockIsMadeWithItsLimits)
{
    TIOClipper2 *block = Make<TIOClipper2>();
    EXPECT_EQ(block->GetImageIndex(), 53);
    EXPECT_EQ(block->GetHelpContext(), 664);
    EXPECT_EQ(block->GetPlainName(), UITexts.GetItem(0x10020B));
    EXPECT_EQ(block->GetClassGUID(), TGUID::FromText("{D6E8AB04-403B-4C1F-8C06-220B9B418252}"));
    EXPECT_TRUE(Item(block, "Limits"));
    EXPECT_EQ(block->GetMinLimit(), -1);
    EXPECT_EQ(block->GetMaxLimit(), 1);
    EXPECT_TRUE(block->GetOutputObj(0)->InterfaceItems().InterfaceItemOf("OutputRange")->GetVisible());
}

TEST_F(ScalingBlocksTest, ClipperBoundsTakeOnlyOrderedChanges)
{
    TIOClipper2 *block = Make<TIOClipper2>();
    Connect(block, {0.5, 2, -3});
    EXPECT_EQ(OutputValues(block), (std::vector<double>{0.5, 1, -1}));
    struct TCase
    {
        double Min;
        double Max;
        double ExpectedMin;
        double ExpectedMax;
    };
    // The cases share one block, so each starts from the limits the one before left. Equal and
    // reversed pairs are refused as a whole: {3, -2} leaves -2 and 3 from the case before it.
    const TCase cases[] = {{1, 1, -1, 1}, {2, 1, -1, 1}, {-2, 3, -2, 3}, {3, -2, -2, 3}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Min);
        block->SetClipBounds(c.Min, c.Max);
        EXPECT_EQ(block->GetMinLimit(), c.ExpectedMin);
        EXPECT_EQ(block->GetMaxLimit(), c.ExpectedMax);
    }
    // New limits take effect on the block already received, without an announcement: 2 now lies
    // below the upper limit 3, and -3 is cut to -2.
    EXPECT_EQ(OutputValues(block), (std::vector<double>{0.5, 2, -2})) << "processed again";

    WritePublishedProperty(*block, "Limits", VarRangeCreate(-0.5, 0.25));
    EXPECT_EQ(block->GetMinLimit(), -0.5);
    EXPECT_EQ(block->GetMaxLimit(), 0.25);
    // The property takes a range written as text as well as a range variant.
    WritePublishedProperty(*block, "Limits", Variant(WideString(u"-4..6")));
    EXPECT_EQ(block->GetMinLimit(), -4);
    EXPECT_EQ(block->GetMaxLimit(), 6);
    const Variant limits = ReadPublishedProperty(*block, "Limits");
    EXPECT_EQ(VarRangeLow(limits), -4);
    EXPECT_EQ(VarRangeHigh(limits), 6);
    // A single limit follows the same rule: -5 lies below the lower limit -4 and is refused, while
    // a lower limit of 5 still fits under 6.
    block->SetMaxLimit(-5);
    EXPECT_EQ(block->GetMaxLimit(), 6);
    block->SetMinLimit(5);
    EXPECT_EQ(block->GetMinLimit(), 5);
}

TEST_F(ScalingBlocksTest, ClipperLimitsSurviveSaving)
{
    TIOClipper2 *saved = Make<TIOClipper2>();
    saved->SetClipBounds(-0.25, 8);
    PChunkItem chunk = Save(saved);
    std::array<double, 2> stored{};
    ASSERT_TRUE(TIFFHelper(IFF, chunk).Read(ChunkClipBounds, stored.data(), sizeof stored));
    // The field holds the lower limit first, then the upper one.
    EXPECT_EQ(stored, (std::array<double, 2>{-0.25, 8}));
    TIOClipper2 *loaded = Make<TIOClipper2>();
    (void)loaded->LoadFromIFFStream(IFF, chunk, 0);
    EXPECT_EQ(loaded->GetMinLimit(), -0.25);
    EXPECT_EQ(loaded->GetMaxLimit(), 8);

    // Without the field the limits stay.
    TIFFHelper(IFF, chunk).Remove(ChunkClipBounds);
    TIOClipper2 *kept = Make<TIOClipper2>();
    // 2 and 3 are neither the defaults -1 and 1 nor the saved limits, so the checks can tell kept
    // limits from reset or loaded ones.
    kept->SetClipBounds(2, 3);
    (void)kept->LoadFromIFFStream(IFF, chunk, 0);
    EXPECT_EQ(kept->GetMinLimit(), 2);
    EXPECT_EQ(kept->GetMaxLimit(), 3);
}

} // namespace
} // namespace kelvara
