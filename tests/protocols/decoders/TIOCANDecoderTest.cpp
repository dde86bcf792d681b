/*
 * Checks a CAN decoder block from outside: its defaults, its level and rate settings, how they are
 * stored in an IFF chunk, and the frames it delivers for a sampled reference signal. Each test
 * gets a new block, changes it through the block or its worker, and reads the result from the
 * worker, the saved chunk or output 0. Decoding needs a connected source that has announced its
 * data, so the output is read after that call.
 */
#include "protocols/decoders/TIOCANDecoder.h"

#include "DecoderTestSupport.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "foundation/TJxAttributeList.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"
#include "protocols/decoders/CanReferenceSignal.h"
#include "protocols/decoders/TWorkerCANDecoder.h"
#include "protocols/decoders/TWorkerSectionToBits.h"
#include "protocols/decoders/TWorkerSplitSections.h"
#include "signals/SignalFlags.h"
#include "signals/SourceDataTestSupport.h"
#include "signals/TJXDataOutputBase.h"
#include "support/SignalGraphTestSupport.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace kelvara {
namespace {

using graph_test::TSampleSource;
using signal_test::Make;
using signal_test::TUnitTextsScope;
using test::TBytes;

constexpr TFourChars CAND = TFourChars::FromText("CAND");

// Holds one block twice: BlockRef owns the reference, while Block is the plain pointer used for
// calls outside the interface. Block may therefore not be used once BlockRef has been cleared.
class TIOCANDecoderTest : public ::testing::Test
{
protected:
    TIOCANDecoderTest()
        : IFF(CreateObject<TIFFStream>(&Stream, false, false))
    {
        // The texts are set up before the block is made, because a test expects the finished unit
        // "bit/s" on its BitRate item.
        EnglishTexts.AddItem(0x1000A0, u"bit");
        InitUnitTexts();
        BlockRef = Make<TIOCANDecoder, IMIMO>(Block);
    }
    ~TIOCANDecoderTest() override
    {
        // The block is released first, then the IFF stream; the memory stream beneath goes last,
        // as a member destroyed after this body.
        BlockRef = nullptr;
        IFF->Free();
    }

    TWorkerCANDecoder &Worker() const { return *Block->WorkerCANDecoder(); }
    PChunkItem Save(TIOCANDecoder *block)
    {
        // Saving starts with the root as the parent chunk. The variable is returned as the call
        // leaves it, and the tests look for the block's fields there.
        PChunkItem chunk = IFF->Root();
        bool parent = true;
        (void)block->SaveToIFFStream(IFF, chunk, parent, 0);
        return chunk;
    }
    // The item must exist and be a property object, since the cast result is used unchecked. A
    // missing attribute fails the test but returns an empty Variant, so the index -1 never reaches
    // GetAttribute.
    Variant Attribute(std::string_view item, std::string_view name) const
    {
        TJxAttributeList &attributes =
            dynamic_cast<TJxPropertyObject *>(Block->InterfaceItems().InterfaceItemObjectOf(item))->Attributes();
        const std::int32_t index = attributes.IndexOf(name);
        EXPECT_NE(index, -1) << item << " " << name;
        return index < 0 ? Variant() : attributes.GetAttribute(index)->GetValue();
    }
    TComPtr<IJXData> OutputData() const
    {
        return static_cast<TJXDataOutputBase *>(Block->GetOutputObj(0))->GetData();
    }

    TUnitTextsScope Units;
    TMemoryStream Stream;
    TIFFStream *IFF;
    TIOCANDecoder *Block = nullptr;
    TComPtr<IMIMO> BlockRef;
};

TEST_F(TIOCANDecoderTest, ANewBlockDecodesAt500kbitWithMidLevel07)
{
    EXPECT_EQ(Worker().GetBitRate(), 500000);
    EXPECT_DOUBLE_EQ(Block->GetMidLevel(), 0.7);
    // Both times follow from the rate: one bit at 500000 bit/s lasts 2 µs, and the minimum
    // distance is eight bits, 16 µs.
    EXPECT_DOUBLE_EQ(Worker().SplitSections()->GetMinDistance(), 16e-6);
    EXPECT_DOUBLE_EQ(Worker().SectionToBits()->GetBitDuration(), 2e-6);
    EXPECT_TRUE(Supports<IIOCANDecoder>(BlockRef.Get()));
    EXPECT_EQ(Block->GetImageIndex(), 28);
    EXPECT_EQ(Block->InterfaceItems().InterfaceItemObjectOf("ColorAndColorMode"), nullptr);
    EXPECT_EQ(Block->GetOutputObj(0)->InterfaceItems().InterfaceItemObjectOf("ColorAndColorMode"), nullptr);

    // Before any input the output holds no frames over no frame sections.
    const TComPtr<IJXData> empty = OutputData();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetArray()->GetLength(), 0);
    EXPECT_EQ(empty->GetFlags(), 4u);

    EXPECT_TRUE(Attribute("BitRate", "Unit") == Variant(WideString(u"bit/s")));
    EXPECT_TRUE(Attribute("BitRate", "Min") == Variant(0.001));
    EXPECT_TRUE(Attribute("MidLevel", "MidLevelUnit") == Variant(WideString(u"V")));
}

TEST_F(TIOCANDecoderTest, MidLevelSetsBothLevelsAndRefusesNaN)
{
    Block->SetMidLevel(1.2);
    EXPECT_EQ(Worker().GetHighLevel(), 1.2);
    EXPECT_EQ(Worker().GetLowLevel(), 1.2);
    EXPECT_DOUBLE_EQ(Block->GetMidLevel(), 1.2);
    Block->SetMidLevel(0.7);
    // A refused value has to leave the old one in place, hence the check for 0.7 after the catch.
    // Without ADD_FAILURE a call that simply returned would pass unnoticed.
    try {
        Block->SetMidLevel(std::numeric_limits<double>::quiet_NaN());
        ADD_FAILURE() << "NaN accepted";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "Invalid property value!");
    }
    EXPECT_DOUBLE_EQ(Block->GetMidLevel(), 0.7);
    // This rate lies below the item's minimum of 0.001. Only the state after the next, valid rate
    // is checked: 8 µs per bit and eight times that, 64 µs.
    Worker().SetBitRate(0.0005);
    Worker().SetBitRate(125000);
    EXPECT_DOUBLE_EQ(Worker().SplitSections()->GetMinDistance(), 64e-6);
    EXPECT_DOUBLE_EQ(Worker().SectionToBits()->GetBitDuration(), 8e-6);
}

TEST_F(TIOCANDecoderTest, SettingsAreSavedAsCANDWithoutOutputDataAndLoadBack)
{
    Worker().SetBitRate(125000);
    Block->SetMidLevel(1.5);
    const PChunkItem chunk = Save(Block);
    TIFFHelper fields(IFF, chunk);
    // The size is asserted first, as the read below asks for exactly 24 bytes: three eight-byte
    // numbers, the rate, the high level and the low level.
    ASSERT_EQ(fields.GetSize(CAND), 24u);
    TBytes bytes(24);
    (void)fields.Read(CAND, bytes.data(), 24);
    EXPECT_EQ(bytes, (TBytes{0, 0, 0, 0, 0x80, 0x84, 0xFE, 0x40, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F,
                             0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));

    // Stored bytes with the settings expected after loading. A chunk may end after any field shown
    // here or be absent; what it does not supply falls back to the default, 500000 or 0.7.
    struct TCase
    {
        const char *name;
        TBytes stored;
        double rate;
        double high;
        double low;
    } const cases[] = {
        {"all three fields",
         {0, 0, 0, 0, 0x80, 0x84, 0x0E, 0x41, 0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xEC, 0x3F,
          0, 0, 0, 0, 0, 0, 0xE0, 0x3F},
         250000, 0.9, 0.5},
        {"the bit rate only", {0, 0, 0, 0, 0x80, 0x84, 0x0E, 0x41}, 250000, 0.7, 0.7},
        {"no chunk", {}, 500000, 0.7, 0.7},
        {"a level that is no number keeps the default",
         {0, 0, 0, 0, 0x80, 0x84, 0x0E, 0x41, 0, 0, 0, 0, 0, 0, 0xF8, 0x7F}, 250000, 0.7, 0.7},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored.empty()) {
            fields.Remove(CAND);
        } else {
            (void)fields.Write(CAND, c.stored.data(), static_cast<std::uint32_t>(c.stored.size()), true);
        }
        TIOCANDecoder *copy = nullptr;
        const TComPtr<IMIMO> copyRef = Make<TIOCANDecoder, IMIMO>(copy);
        // Values that are neither defaults nor stored ones show that loading resets missing fields
        // instead of leaving the former setting.
        copy->WorkerCANDecoder()->SetBitRate(10000);
        copy->SetMidLevel(3);
        (void)copy->LoadFromIFFStream(IFF, chunk, 0);
        EXPECT_EQ(copy->WorkerCANDecoder()->GetBitRate(), c.rate);
        EXPECT_EQ(copy->WorkerCANDecoder()->GetHighLevel(), c.high);
        EXPECT_EQ(copy->WorkerCANDecoder()->GetLowLevel(), c.low);
    }
    // The loop ended with the chunk of the last case, so the first is written again. Its levels
    // differ, and the mid level is their mean: (0.9 + 0.5) / 2 = 0.7.
    TIOCANDecoder *loaded = nullptr;
    const TComPtr<IMIMO> loadedRef = Make<TIOCANDecoder, IMIMO>(loaded);
    (void)fields.Write(CAND, cases[0].stored.data(), 24, true);
    (void)loaded->LoadFromIFFStream(IFF, chunk, 0);
    EXPECT_DOUBLE_EQ(loaded->GetMidLevel(), 0.7);
}

TEST_F(TIOCANDecoderTest, ASourceOfTheReferenceSignalGivesSixRecords)
{
    TSampleSource *source = nullptr;
    const TComPtr<ISource> sourceRef = Make<TSampleSource, ISource>(source);
    source->SetSampleFrequency(test::SampleRate);
    source->SetBlock(test::ReferenceVolts());
    ASSERT_EQ(BlockRef->ConnectSource(sourceRef.Get()), 0);
    source->Announce(ChangeNewData | ChangeStreamEnds);
    const TComPtr<IJXData> data = OutputData();
    ASSERT_TRUE(data);
    const TComPtr<IArrayNew> records = data->GetArray();
    ASSERT_EQ(records->GetLength(), 6);
    for (std::int64_t i = 0; i < 6; ++i) {
        TCANMessage m{};
        // Indices count from the array's own lower bound, which need not be zero.
        records->GetItemRaw(records->GetLow() + i, &m);
        EXPECT_EQ(m.dwID, test::ReferenceFrames()[static_cast<std::size_t>(i)].nID) << i;
    }
    EXPECT_EQ(data->GetBase()->GetArray()->GetLength(), 6);
    // A saved block keeps its settings, not its decoded frames.
    const PChunkItem chunk = Save(Block);
    EXPECT_TRUE(TIFFHelper(IFF, chunk).Contains(CAND));
    EXPECT_EQ(IFF->FindChunkIn(chunk, TFourChars::FromText("DATA"), 8), nullptr);
    EXPECT_EQ(IFF->FindChunkIn(chunk, TFourChars::FromText("FMT "), 8), nullptr);

    // A change of the bit rate decodes the current block again.
    Worker().SetBitRate(250000);
    const TComPtr<IJXData> again = OutputData();
    ASSERT_TRUE(again);
    // The first result is still held by data, so its address cannot be reused and a different
    // pointer does mean a new object.
    EXPECT_NE(again.Get(), data.Get());
    (void)BlockRef->DisconnectSources();
}

} // namespace
} // namespace kelvara
