/*
 * Exercises a resampling block through its settings, its stored form and its data path. Values are
 * set on the block's worker, whose mode decides which of the block's interface items is enabled,
 * while the method is chosen on the block by a numeric name. Storage tests save the block into a
 * chunk of an in-memory stream and load it into a block again. The data test connects a source and
 * a sink and announces changes by flags. The list of available methods is shared by all blocks, so
 * it is registered before use and freed after each test.
 */
#include "processing/workers/TIOResample.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "foundation/TJxAttributeList.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "platform/rtl/TMemoryStream.h"
#include "processing/workers/ProcessingWorkersRegistration.h"
#include "processing/workers/TWorkerResample.h"
#include "processing/workers/TWorkerResamplingMethodAverage.h"
#include "processing/workers/TWorkerResamplingMethodConstant.h"
#include "processing/workers/TWorkerResamplingMethodLinear.h"
#include "signals/SignalFlags.h"
#include "signals/SourceDataTestSupport.h"
#include "signals/TJXDataOutputBase.h"
#include "support/SignalGraphTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

using graph_test::TSampleSource;
using signal_test::Make;
using signal_test::TTestSink;
using signal_test::TUnitTextsScope;
using TBytes = std::vector<std::uint8_t>;

// Tag of the field that holds the block's settings inside its chunk.
constexpr TFourChars RSET = TFourChars::FromText("RSET");

// Registers the methods before creating the block, and gives each test an empty stream to save
// into.
class TIOResampleTest : public ::testing::Test
{
protected:
    TIOResampleTest()
        : IFF(CreateObject<TIFFStream>(&Stream, false, false))
    {
        RegisterProcessingWorkers();
        // BlockRef holds the reference that keeps the object alive; Block is a plain pointer to
        // the same object for calls outside the interface.
        BlockRef = Make<TIOResample, IMIMO>(Block);
    }
    ~TIOResampleTest() override
    {
        // Release the block first, while the methods it may use are still registered. The IFF
        // stream goes next, before the member Stream it was created on is destroyed.
        BlockRef = nullptr;
        IFF->Free();
        TWorkerResample::FreeAvailableMethods();
    }

    TWorkerResample &Worker() const { return *Block->WorkerResample(); }
    TGUID MethodClass() const { return Worker().GetMethodUp()->GetClassGUID(); }
    bool Enabled(std::string_view item) const
    {
        return Block->InterfaceItems().InterfaceItemObjectOf(item)->GetEnabled();
    }
    // Starts at the root and returns the chunk as it stands after the save; Settings and
    // LoadFromIFFStream take that same item.
    PChunkItem Save(TIOResample *block)
    {
        PChunkItem chunk = IFF->Root();
        bool parent = true;
        (void)block->SaveToIFFStream(IFF, chunk, parent, 0);
        return chunk;
    }
    TBytes Settings(PChunkItem chunk)
    {
        TIFFHelper fields(IFF, chunk);
        // Sized from the stored field, so comparing the result also checks the length.
        TBytes bytes(fields.GetSize(RSET));
        (void)fields.Read(RSET, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        return bytes;
    }

    TUnitTextsScope Units;
    // Declared before IFF, whose initializer takes its address.
    TMemoryStream Stream;
    TIFFStream *IFF;
    TIOResample *Block = nullptr;
    TComPtr<IMIMO> BlockRef;
};

TEST_F(TIOResampleTest, ANewBlockHoldsAndEnablesTheSettingOfItsMode)
{
    EXPECT_EQ(Block->GetMethodUp(), 0x1001DBu);
    EXPECT_EQ(MethodClass(), TWorkerResamplingMethodConstant::ClassGUID());
    EXPECT_EQ(Worker().GetMode(), rmRatio);
    EXPECT_EQ(Worker().GetRatio(), 1);
    EXPECT_EQ(Block->GetModes(), (TResampleModes{rmRatio, rmSampleFrequency}));
    EXPECT_TRUE(Enabled("Ratio"));
    EXPECT_FALSE(Enabled("OutputSampleFrequency"));

    // Setting a value also selects its mode: a frequency switches to rmSampleFrequency, a ratio
    // back to rmRatio, and the enabled item follows.
    Worker().SetOutputSampleFrequency(5000);
    EXPECT_EQ(Worker().GetMode(), rmSampleFrequency);
    EXPECT_FALSE(Enabled("Ratio"));
    EXPECT_TRUE(Enabled("OutputSampleFrequency"));
    Worker().SetRatio(0.5);
    EXPECT_EQ(Worker().GetMode(), rmRatio);
    EXPECT_TRUE(Enabled("Ratio"));

    // The mode item offers the block's modes; the method item the registered methods.
    auto attributes = [&](std::string_view item) -> TJxAttributeList & {
        return dynamic_cast<TJxPropertyObject *>(
                   Block->InterfaceItems().InterfaceItemObjectOf(item))
            ->Attributes();
    };
    EXPECT_NE(attributes("Mode").IndexOf("Modes"), -1);
    for (const char *name : {"s", "AliasKeyArray", "AliasStringOrIDArray", "UserDefinedAllowed"}) {
        EXPECT_NE(attributes("MethodUp").IndexOf(name), -1) << name;
    }
}

TEST_F(TIOResampleTest, AnotherMethodTakesOverModeRatioAndFrequency)
{
    // The ratio comes first and the frequency last, so the mode ends as rmSampleFrequency while
    // 0.25 is still held. All three then differ from a new block's settings.
    Worker().SetRatio(0.25);
    Worker().SetOutputSampleFrequency(3000);
    std::vector<std::string> changes;
    Block->SetMethodUp(0x1000B0);
    EXPECT_EQ(MethodClass(), TWorkerResamplingMethodLinear::ClassGUID());
    EXPECT_EQ(Block->GetMethodUp(), 0x1000B0u);
    EXPECT_EQ(Worker().GetMode(), rmSampleFrequency);
    EXPECT_EQ(Worker().GetRatio(), 0.25);
    EXPECT_EQ(Worker().GetOutputSampleFrequency(), 3000);

    // The new method's changes arrive as the worker's.
    Worker().SetRatio(2);
    // The frequency mode taken over had this item disabled, so enabling it needs the new method's
    // notification to reach the block.
    EXPECT_TRUE(Enabled("Ratio"));

    // An unknown name and the current one change nothing.
    TCustomWorkerResamplingMethod *held = Worker().GetMethodUp();
    Block->SetMethodUp(0x123456);
    Block->SetMethodUp(0x1000B0);
    EXPECT_EQ(Worker().GetMethodUp(), held);
}

TEST_F(TIOResampleTest, SettingsAreSavedAsTheirChunkAndLoadBack)
{
    Block->SetMethodUp(0x100047);
    Worker().SetOutputSampleFrequency(5000);
    const PChunkItem chunk = Save(Block);
    // The exact bytes are compared, so a changed layout fails here even if saving and loading
    // still agree with each other.
    EXPECT_EQ(Settings(chunk),
              (TBytes{0x01, 0, 0, 0, 0, 0,    0,    0,    0,    0, 0, 0, 0, 0, 0xf0, 0x3f,
                      0,    0, 0, 0, 0, 0x88, 0xb3, 0x40, 0x02, 0, 0, 0, 0, 0, 0,    0}));

    // A fresh block starts with the constant method in ratio mode, so the method, mode and
    // frequency checked below must come from the chunk.
    TIOResample *copy = nullptr;
    const TComPtr<IMIMO> copyRef = Make<TIOResample, IMIMO>(copy);
    (void)copy->LoadFromIFFStream(IFF, chunk, 0);
    EXPECT_EQ(copy->GetMethodUp(), 0x100047u);
    EXPECT_EQ(copy->WorkerResample()->GetMethodUp()->GetClassGUID(),
              TWorkerResamplingMethodAverage::ClassGUID());
    EXPECT_EQ(copy->WorkerResample()->GetMode(), rmSampleFrequency);
    EXPECT_EQ(copy->WorkerResample()->GetOutputSampleFrequency(), 5000);
    EXPECT_EQ(copy->WorkerResample()->GetRatio(), 1);
}

TEST_F(TIOResampleTest, StoredModesAndMethodsLoadAsTheirNearestSetting)
{
    struct TCase
    {
        const char *Name;
        TBytes Bytes;
        TResampleMode Mode;
        double Ratio;
        TGUID Method;
    };
    auto bytes = [](std::uint8_t mode, std::uint8_t method) {
        // Unset bytes stay 0; for these values only the two high bytes of each little-endian
        // double are needed.
        TBytes b(32, 0);
        b[0] = mode;
        b[14] = 0xE0; // ratio 0.5
        b[15] = 0x3F;
        b[22] = 0x8F; // output sample frequency 1000
        b[23] = 0x40;
        b[24] = method;
        return b;
    };
    // Mode 2 loads as the ratio mode and method 7 as the constant method. The last chunk is one
    // byte short of 32, so its bytes are not used and mode, ratio and method take their defaults.
    const TCase cases[] = {
        {"linear base", bytes(2, 1), rmRatio, 0.5, TWorkerResamplingMethodLinear::ClassGUID()},
        {"unknown method", bytes(0, 7), rmRatio, 0.5, TWorkerResamplingMethodConstant::ClassGUID()},
        {"short chunk", TBytes(31, 1), rmRatio, 1, TWorkerResamplingMethodConstant::ClassGUID()},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TIOResample *block = nullptr;
        const TComPtr<IMIMO> ref = Make<TIOResample, IMIMO>(block);
        // Average and frequency mode differ from every expected result, so a load that changed
        // nothing would fail.
        block->SetMethodUp(0x100047);
        block->WorkerResample()->SetOutputSampleFrequency(2000);
        // Saving first gives a chunk the block can load; only its settings field is then replaced.
        const PChunkItem chunk = Save(block);
        (void)TIFFHelper(IFF, chunk)
            .Write(RSET, c.Bytes.data(), static_cast<std::uint32_t>(c.Bytes.size()), true);
        (void)block->LoadFromIFFStream(IFF, chunk, 0);
        EXPECT_EQ(block->WorkerResample()->GetMode(), c.Mode);
        EXPECT_EQ(block->WorkerResample()->GetRatio(), c.Ratio);
        // The stored 1000 is not taken over when the ratio mode is loaded; the frequency set
        // before remains.
        EXPECT_EQ(block->WorkerResample()->GetOutputSampleFrequency(), 2000);
        EXPECT_EQ(block->WorkerResample()->GetMethodUp()->GetClassGUID(), c.Method);
    }
}

TEST_F(TIOResampleTest, ABlockOfItsSourceIsResampledAndAStreamEndIsPassedOn)
{
    TSampleSource *source = nullptr;
    const TComPtr<ISource> sourceRef = Make<TSampleSource, ISource>(source);
    // At ratio 0.5 the average method turns each pair into one value: (1 + 3) / 2 = 2, (5 + 7) / 2
    // = 6, (9 + 11) / 2 = 10.
    source->SetBlock({1, 3, 5, 7, 9, 11});
    TTestSink *sink = nullptr;
    const TComPtr<ISink> sinkRef = Make<TTestSink, ISink>(sink);
    Block->SetMethodUp(0x100047);
    Worker().SetRatio(0.5);
    ASSERT_EQ(BlockRef->ConnectSource(sourceRef.Get()), 0);
    ASSERT_EQ(sink->ConnectSource(Block->GetOutput(0).Get()), 0);

    source->Announce(ChangeNewData | ChangeStreamEnds);
    const TComPtr<IJXData> data =
        static_cast<TJXDataOutputBase *>(Block->GetOutputObj(0))->GetData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data_test::ValuesOf(data.Get()), (std::vector<double>{2, 6, 10}));
    EXPECT_EQ(Worker().GetOutputSampleFrequency(), 500);

    const int calls = sink->ChangedCalls;
    // No new data this time, yet the sink must still be told once that the stream ends.
    source->Announce(ChangeStreamEnds);
    EXPECT_EQ(sink->ChangedCalls, calls + 1);
    // The mask keeps the top three bits, so lower flags sent along do not matter.
    EXPECT_EQ(sink->LastChanges & 0xE0000000, ChangeStreamEnds);

    (void)sink->DisconnectSources();
    (void)BlockRef->DisconnectSources();
}

TEST(TWorkerResampleTest, TheMethodListHoldsTheThreeMethodsOnceWithBothCapabilities)
{
    RegisterProcessingWorkers();
    // The second registration must add nothing; the count below stays 3.
    RegisterProcessingWorkers();
    const TCustomWorkerResamplingMethodList &methods = TWorkerResample::AvailableMethods();
    const TGUID classes[] = {TWorkerResamplingMethodConstant::ClassGUID(),
                             TWorkerResamplingMethodLinear::ClassGUID(),
                             TWorkerResamplingMethodAverage::ClassGUID()};
    // In the same order as classes, since the loop checks both by position; these are the names
    // SetMethodUp takes.
    const std::uint32_t names[] = {0x1001DB, 0x1000B0, 0x100047};
    ASSERT_EQ(methods.GetCount(), 3);
    for (std::int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(methods.GetItems(i)->ClassType.ClassGUID, classes[i]);
        EXPECT_EQ(methods.GetItems(i)->dwNameID, names[i]);
        using enum TResampleCapability;
        EXPECT_EQ(methods.GetItems(i)->Capabilities, (TResampleCapabilities{rcDown, rcUp}));
    }
    // This test runs without the fixture, so it has to free the shared list itself.
    TWorkerResample::FreeAvailableMethods();
}

} // namespace
} // namespace kelvara
