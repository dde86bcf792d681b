/*
 * Checks an SPI decoder block through its settings items, its saved form and the words it decodes.
 * The fixture makes one block and an IFF stream over memory; sample sources are connected to the
 * block's two inputs, and the decoded words are read back from output 0. Settings are followed
 * down to the worker objects beneath the block, so a value is checked where it takes effect.
 * Sources have to be filled before they are connected and disconnected before the block is
 * released.
 */
#include "protocols/decoders/TIOSPI.h"

#include "DecoderTestSupport.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RangeVariant.h"
#include "common/TextTable.h"
#include "data/arrays/JXRecords.h"
#include "foundation/PropertyDisplayText.h"
#include "foundation/TJxAttributeList.h"
#include "foundation/TJxChangedEventSinkSingle.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "platform/rtl/TMemoryStream.h"
#include "protocols/decoders/ProtocolDecodersRegistration.h"
#include "protocols/decoders/TWorkerBitsToWord.h"
#include "protocols/decoders/TWorkerDetectEdges.h"
#include "protocols/decoders/TWorkerSPI.h"
#include "protocols/decoders/TWorkerSynchronousDataDecoder.h"
#include "signals/SignalFlags.h"
#include "signals/SourceDataTestSupport.h"
#include "signals/TJXDataOutputBase.h"
#include "support/SignalGraphTestSupport.h"
#include "support/SignalRenderer.h"
#include "support/SpiEncoder.h"

#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

using graph_test::TSampleSource;
using signal_test::Make;
using signal_test::TUnitTextsScope;
using test::TBytes;

constexpr TFourChars SPIS = TFourChars::FromText("SPIS");

class TIOSPITest : public ::testing::Test
{
protected:
    TIOSPITest()
        : IFF(CreateObject<TIFFStream>(&Stream, false, false))
    {
        // The text tables are filled before the block is made, because the tests read these texts
        // back through it: "bit" as the unit of WordSize and "MSB first" as the display text of
        // BitOrder.
        EnglishTexts.AddItem(0x1000A0, u"bit");
        UITexts.AddItem(0x10045F, u"MSB first");
        UITexts.AddItem(0x10045E, u"LSB first");
        InitUnitTexts();
        RegisterRangeVariantType();
        RegisterProtocolDecoders();
        BlockRef = Make<TIOSPI, IMIMO>(Block);
    }
    ~TIOSPITest() override
    {
        // The sources go first, while the block is still referenced. The result is ignored, since
        // a test may already have disconnected one of them.
        for (TSampleSource *source : Sources) {
            (void)BlockRef->DisconnectSource(source);
        }
        BlockRef = nullptr;
        // Stream is a member and so is destroyed only after this body, which lets IFF be freed
        // while the memory under it still exists.
        IFF->Free();
    }

    TWorkerSPI &Worker() const { return *Block->WorkerSPI(); }
    TWorkerSynchronousDataDecoder &Decoder() const { return *Worker().SynchronousDataDecoder(); }
    TWorkerBitsToWord &BitsToWord() const { return *Worker().BitsToWord(); }
    PChunkItem Save(std::uint32_t options = 0)
    {
        // The call starts from the root, and whatever it leaves in chunk is returned, so that a
        // caller can look up fields such as SPIS beneath it.
        PChunkItem chunk = IFF->Root();
        bool parent = true;
        (void)Block->SaveToIFFStream(IFF, chunk, parent, options);
        return chunk;
    }
    TJxPropertyObject &Item(std::string_view name) const
    {
        // Needs the name of an existing item of this class, because the cast's result is
        // dereferenced without a null check.
        return *dynamic_cast<TJxPropertyObject *>(Block->InterfaceItems().InterfaceItemObjectOf(name));
    }
    Variant Attribute(std::string_view item, std::string_view name) const
    {
        TJxAttributeList &attributes = Item(item).Attributes();
        const std::int32_t index = attributes.IndexOf(name);
        // EXPECT does not end the helper, so a missing attribute is reported with its names and
        // the caller gets an empty Variant rather than a lookup at index -1.
        EXPECT_NE(index, -1) << item << " " << name;
        return index < 0 ? Variant() : attributes.GetAttribute(index)->GetValue();
    }
    bool SwapEnabled() const { return Block->InterfaceItems().InterfaceItemObjectOf("SwapInputs")->GetEnabled(); }
    // A source holding samples, connected to the block.
    TSampleSource *Connect(std::vector<double> samples)
    {
        TSampleSource *source = nullptr;
        // SourceRefs holds the counted reference; the raw pointer, also kept in Sources, stays
        // valid until the fixture's members are destroyed.
        SourceRefs.push_back(Make<TSampleSource, ISource>(source));
        source->SetSampleFrequency(10e6);
        // Filled before connecting, because connecting the second source already decodes what both
        // hold.
        source->SetBlock(std::move(samples));
        EXPECT_EQ(BlockRef->ConnectSource(SourceRefs.back().Get()), 0);
        Sources.push_back(source);
        return source;
    }
    // The words of the output, in order.
    std::vector<std::uint32_t> OutputWords() const
    {
        std::vector<std::uint32_t> words;
        const TComPtr<IJXData> data = static_cast<TJXDataOutputBase *>(Block->GetOutputObj(0))->GetData();
        // Before anything is decoded the output may have no data object; that counts as no words.
        if (!data) {
            return words;
        }
        const TComPtr<IArrayNew> records = data->GetArray();
        // Both bounds are inclusive: with 0 and 2 the loop reads three records, and a high bound
        // below the low one gives none.
        for (std::int64_t i = records->GetLow(); i <= records->GetHigh(); ++i) {
            TSPIMessage m{};
            // The record is copied as raw bytes, so TSPIMessage has to match the element type of
            // the output's array.
            records->GetItemRaw(i, &m);
            words.push_back(m.dwValue);
        }
        return words;
    }

    TUnitTextsScope Units;
    TMemoryStream Stream;
    TIFFStream *IFF;
    TIOSPI *Block = nullptr;
    TComPtr<IMIMO> BlockRef;
    std::vector<TComPtr<ISource>> SourceRefs;
    std::vector<TSampleSource *> Sources;
};

TEST_F(TIOSPITest, ANewBlockOffersTheSPISettings)
{
    EXPECT_TRUE(Supports<IIOSPI>(BlockRef.Get()));
    EXPECT_EQ(Block->GetImageIndex(), 74);
    EXPECT_EQ(Block->GetMaxSourceCount(), 2);
    EXPECT_EQ(Block->GetOutputObj(0)->InterfaceItems().InterfaceItemObjectOf("ColorAndColorMode"), nullptr);
    EXPECT_FALSE(SwapEnabled());

    WideString alias;
    // Mode 3 is binary 11, the upper bit giving CPOL and the lower CPHA.
    EXPECT_TRUE(TryGetAliasText(&Item("Mode"), Variant(3), alias));
    EXPECT_EQ(alias, u"3: CPOL=1, CPHA=1");
    EXPECT_TRUE(Attribute("Mode", "UserDefinedAllowed") == Variant(false));
    EXPECT_EQ(GetPropertyDisplayText(&Item("BitOrder")), u"MSB first");
    EXPECT_TRUE(Attribute("WordSize", "Min") == Variant(std::int64_t{2}));
    EXPECT_TRUE(Attribute("WordSize", "Max") == Variant(std::int64_t{32}));
    EXPECT_TRUE(Attribute("WordSize", "Unit") == Variant(WideString(u"bit")));
    EXPECT_TRUE(Attribute("SignalLevel", "Unit") == Variant(WideString(u"V")));
    EXPECT_EQ(VarRangeLow(Block->GetSignalLevel()), 0.8);
    EXPECT_EQ(VarRangeHigh(Block->GetSignalLevel()), 2.0);

    // Setting an item reaches the worker.
    Item("WordSize").SetValue(Variant(12));
    EXPECT_EQ(BitsToWord().GetWordSize(), 12);
    Item("Mode").SetValue(Variant(2));
    EXPECT_EQ(Worker().GetMode(), 2);
}

TEST_F(TIOSPITest, SignalLevelSetsBothDetectorsAndIsAnnouncedOnce)
{
    struct TCount
    {
        int changes = 0;
        void Changed(TObject *) { ++changes; }
    } count;
    TJxChangedEventSinkSingle sink(Block->InterfaceItems().InterfaceItemOf("SignalLevel").Get());
    sink.SetOnChanged(TNotifyEvent(&count, &TCount::Changed));
    // Two detectors with two limits each change here, yet the item may announce the setting only
    // once.
    Block->SetSignalLevel(VarRangeCreate(0.5, 1.5));
    EXPECT_EQ(count.changes, 1);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Decoder().DetectEdges(i)->GetLowLevel(), 0.5);
        EXPECT_EQ(Decoder().DetectEdges(i)->GetHighLevel(), 1.5);
    }
    // A text converts to a range.
    Block->SetSignalLevel(Variant(WideString(u"1..3")));
    EXPECT_EQ(Decoder().GetLowLevel(), 1);
    EXPECT_EQ(Decoder().GetHighLevel(), 3);
}

TEST_F(TIOSPITest, SettingsAreSavedAsSPISAndLoadOverTheDefaults)
{
    const PChunkItem chunk = Save();
    TIFFHelper fields(IFF, chunk);
    ASSERT_EQ(fields.GetSize(SPIS), 28u);
    TBytes bytes(28);
    (void)fields.Read(SPIS, bytes.data(), 28);
    // Little-endian fields: bytes 0 to 3 mode 0, 4 to 11 the high level 2.0, 12 to 19 the low
    // level 0.8, 20 to 23 bit order 0 (MSB first), 24 to 27 word size 8.
    EXPECT_EQ(bytes, (TBytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xE9, 0x3F,
                             0, 0, 0, 0, 8, 0, 0, 0}));

    // Mode 3, high 1.5, low 0.5 in the first 20 bytes.
    const TBytes twenty{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F};
    TBytes full = twenty;
    // Adds bit order 1 (LSB first) and word size 12, which brings the 20 bytes to 28.
    full.insert(full.end(), {1, 0, 0, 0, 12, 0, 0, 0});
    TBytes tooWide = full;
    tooWide[24] = 40;
    TBytes badMode = full;
    // Mode 9 and bit order 5 are outside their ranges, while the levels and the word size stay
    // valid.
    badMode[0] = 9;
    badMode[20] = 5;
    struct TCase
    {
        const char *name;
        TBytes stored;
        std::uint8_t mode;
        double high;
        double low;
        TWorkerBitsToWordBitOrder order;
        std::int32_t wordSize;
    };
    using O = TWorkerBitsToWordBitOrder;
    const TCase cases[] = {
        {"all fields", full, 3, 1.5, 0.5, O::boLSBFirst, 12},
        {"20 bytes: bit order and word size take the defaults", twenty, 3, 1.5, 0.5, O::boMSBFirst, 8},
        {"no chunk", {}, 0, 2.0, 0.8, O::boMSBFirst, 8},
        {"a word size of 40 leaves the word size", tooWide, 3, 1.5, 0.5, O::boLSBFirst, 24},
        {"a mode above 3 and an unknown bit order leave them", badMode, 1, 1.5, 0.5, O::boLSBFirst, 12},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty entry means that the chunk is absent, not that it has no bytes.
        if (c.stored.empty()) {
            fields.Remove(SPIS);
        } else {
            (void)fields.Write(SPIS, c.stored.data(), static_cast<std::uint32_t>(c.stored.size()), true);
        }
        TIOSPI *copy = nullptr;
        const TComPtr<IMIMO> copyRef = Make<TIOSPI, IMIMO>(copy);
        // Values unlike the defaults are set first, so that the three outcomes can be told apart.
        // For the word size, 12 was loaded, 8 is the default of a missing field, and 24 was left
        // alone because the stored 40 was refused.
        copy->WorkerSPI()->SetMode(1);
        copy->WorkerSPI()->BitsToWord()->SetBitOrder(O::boLSBFirst);
        copy->WorkerSPI()->BitsToWord()->SetWordSize(24);
        (void)copy->LoadFromIFFStream(IFF, chunk, 0);
        EXPECT_EQ(copy->WorkerSPI()->GetMode(), c.mode);
        EXPECT_EQ(copy->WorkerSPI()->SynchronousDataDecoder()->GetHighLevel(), c.high);
        EXPECT_EQ(copy->WorkerSPI()->SynchronousDataDecoder()->GetLowLevel(), c.low);
        EXPECT_EQ(copy->WorkerSPI()->BitsToWord()->GetBitOrder(), c.order);
        EXPECT_EQ(copy->WorkerSPI()->BitsToWord()->GetWordSize(), c.wordSize);
    }
}

// Sources that already hold their blocks (loaded data, a stopped measurement) are decoded
// together as soon as the second one is connected.
TEST_F(TIOSPITest, DecodesWhatItsSourcesHoldOnceBothAreConnected)
{
    test::TSpiSettings settings;
    const test::TSpiCapture capture = test::EncodeSpi(settings, {0x12, 0x34, 0xA5});
    Connect(capture.clock);
    EXPECT_EQ(OutputWords(), std::vector<std::uint32_t>{});
    Connect(capture.data);
    EXPECT_EQ(OutputWords(), (std::vector<std::uint32_t>{0x12, 0x34, 0xA5}));
}

TEST_F(TIOSPITest, DecodesTwoSourcesAndSwapsTheirRoles)
{
    test::TSpiSettings settings;
    const test::TSpiCapture capture = test::EncodeSpi(settings, {0x12, 0x34, 0xA5});
    TSampleSource *clock = Connect(capture.clock);
    EXPECT_FALSE(SwapEnabled());
    Block->SwapInputs(); // one source: nothing happens
    EXPECT_EQ(Block->GetSource(0).Get(), static_cast<ISource *>(clock));
    TSampleSource *data = Connect(capture.data);
    EXPECT_TRUE(SwapEnabled());
    // Both blocks were already decoded on connection; announcing them again as ended streams has
    // to leave the three words once, not six.
    clock->Announce(ChangeNewData | ChangeStreamEnds);
    data->Announce(ChangeNewData | ChangeStreamEnds);
    EXPECT_EQ(OutputWords(), (std::vector<std::uint32_t>{0x12, 0x34, 0xA5}));

    // A block saved in a desktop while its sources are connected keeps no output data.
    EXPECT_EQ(IFF->FindChunkIn(Save(LoadSaveInputsInside), TFourChars::FromText("DATA"), 8), nullptr);

    // Swapped, the former data line is the clock from the next blocks on.
    Block->SwapInputs();
    EXPECT_EQ(Block->GetSource(0).Get(), static_cast<ISource *>(data));
    // A worker run directly gives the expected result, with the data line passed first, as the
    // swapped block now has it.
    TComPtr<TWorkerSPI> reference = NewWorker<TWorkerSPI>();
    const TFreeWorkerOnExit free(reference.Get());
    TComPtr<IJXData> expected;
    reference->Process(expected, std::array<TComPtr<IJXData>, 2>{test::SampleRecord(capture.data, 10e6, 4),
                                                                 test::SampleRecord(capture.clock, 10e6, 4)});
    data->Announce(ChangeNewData | ChangeStreamEnds);
    clock->Announce(ChangeNewData | ChangeStreamEnds);
    std::vector<std::uint32_t> swapped;
    if (expected) {
        for (std::int64_t i = 0; i < expected->GetArray()->GetLength(); ++i) {
            TSPIMessage m{};
            expected->GetArray()->GetItemRaw(i, &m);
            swapped.push_back(m.dwValue);
        }
    }
    EXPECT_EQ(OutputWords(), swapped);
    // Guards against a swap that changes the order of the sources but not the decoding.
    EXPECT_NE(OutputWords(), (std::vector<std::uint32_t>{0x12, 0x34, 0xA5}));

    (void)BlockRef->DisconnectSource(clock);
    EXPECT_FALSE(SwapEnabled());
}

} // namespace
} // namespace kelvara
