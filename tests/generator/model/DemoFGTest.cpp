/*
 * Builds demo generators from description texts and checks what comes out: names, picture, product
 * IDs, limits, sweep extension, saved chunks and device enumeration. A text that is a model's
 * short name selects that model, while an INI text gives a custom generator of type gtNone. The
 * fixture registers a message loop and a sweep extension factory through global setters and clears
 * both again in its destructor. The factory counts its calls in a namespace variable, which the
 * tests compare with the extensions found on the generator.
 */
#include "generator/extensions/TCustomGeneratorExtensionData.h"
#include "generator/model/GeneratorFakes.h"
#include "generator/model/TDemoFG.h"
#include "instruments/TextTablesFixture.h"
#include "instruments/devices/IEnumDevice.h"
#include "instruments/valid/InstrumentDescription.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"

namespace kelvara::test {
namespace {

// An extension that remembers the generator it reaches as one with arbitrary data.
class TDataExtension : public TCustomGeneratorExtensionData
{
public:
    using TCustomGeneratorExtensionData::TCustomGeneratorExtensionData;
    TValidFGJXData *DataGenerator() const noexcept { return FGeneratorJXData; }
};

// The factory is a free function with no way to reach the fixture, so its call count lives at
// namespace scope and has to be zeroed by hand.
int GFactoryCalls = 0;

std::unique_ptr<TCustomGeneratorExtension> MakeDataExtension(TValidFGJXData *generator)
{
    ++GFactoryCalls;
    return std::make_unique<TDataExtension>(generator);
}

struct DemoFGTest : TextTablesFixture
{
    TManualMessageLoop Loop;

    DemoFGTest()
    {
        // Registers the address of a fixture member, so the destructor must take it back before
        // Loop goes away. Its body runs before members are destroyed, which gives that order.
        SetCurrentMessageLoop(&Loop);
        GFactoryCalls = 0;
        SetSweepExtensionFactory(&MakeDataExtension);
    }
    ~DemoFGTest() override
    {
        SetSweepExtensionFactory(nullptr);
        SetCurrentMessageLoop(nullptr);
    }
};

WideString ShortNameOf(TGeneratorType type)
{
    return WideString(ScopeTypeShortName(ScopeTypeOf(type)));
}

TEST_F(DemoFGTest, ModelsAndCustomTextsGiveNamesPicturesSweepAndModelChunk)
{
    // Sweep tells whether the factory must have run exactly once. A ModelChunk of "skip" leaves
    // out the save checks for that row, while an empty one demands that no model chunk content is
    // saved.
    struct TCase
    {
        WideString Text;
        TGeneratorType Type;
        WideString Name;
        WideString NameShort;
        std::int32_t ImageIndex;
        bool Sweep;
        std::string ModelChunk;
    };
    const auto model = [](TGeneratorType type) { return ScopeTypeOf(type); };
    // Lays two 32-bit numbers out as eight raw bytes in the host's byte order, a before b. On a
    // little-endian machine 1 and 2 become 01 00 00 00 02 00 00 00.
    const auto words = [](std::uint32_t a, std::uint32_t b) {
        return std::string(reinterpret_cast<const char *>(&a), 4)
               + std::string(reinterpret_cast<const char *>(&b), 4);
    };
    const TProductID cs31 =
        ScopeProductIDs[static_cast<std::size_t>(model(TGeneratorType::gtCS31))];
    const TCase cases[] = {
        {ShortNameOf(TGeneratorType::gtCS31),
         TGeneratorType::gtCS31,
         u"Demo " + WideString(ScopeTypeDisplayName(model(TGeneratorType::gtCS31))),
         u"Demo " + ShortNameOf(TGeneratorType::gtCS31),
         GetDeviceImageIndex(model(TGeneratorType::gtCS31), {TDeviceKind::dkGenerator}),
         true,
         words(static_cast<std::uint32_t>(cs31.ProductID),
               static_cast<std::uint32_t>(cs31.BrandCode))},
        {ShortNameOf(TGeneratorType::gtCS11),
         TGeneratorType::gtCS11,
         u"Demo " + WideString(ScopeTypeDisplayName(model(TGeneratorType::gtCS11))),
         u"Demo " + ShortNameOf(TGeneratorType::gtCS11),
         GetDeviceImageIndex(model(TGeneratorType::gtCS11), {TDeviceKind::dkGenerator}),
         false,
         "skip"},
        {u"[Generator]\r\nResolution=12\r\n",
         TGeneratorType::gtNone,
         u"Demo generator",
         u"Demo",
         6,
         false,
         ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Text));
        // Without this reset the call counted for the CS31 row would still be there in the CS11
        // row, which expects 0.
        GFactoryCalls = 0;
        TDemoFG *generator = CreateObject<TDemoFG>(c.Text);
        TComPtr<IInterface> hold = generator->Self();
        EXPECT_EQ(generator->GeneratorType(), c.Type);
        EXPECT_EQ(generator->GetName(0, TNameFlags{TNameFlag::nfNoNumber}), c.Name);
        EXPECT_EQ(generator->GetNameShort(), c.NameShort);
        EXPECT_EQ(generator->GetImageIndex(), c.ImageIndex);
        EXPECT_EQ(generator->GetProductID(), 1u);
        EXPECT_EQ(generator->GetSubID(), 2u);
        EXPECT_EQ(GFactoryCalls, c.Sweep ? 1 : 0);
        EXPECT_EQ(generator->Extensions().size(), c.Sweep ? 1u : 0u);
        if (c.Sweep) {
            auto *extension = dynamic_cast<TDataExtension *>(generator->Extensions()[0].get());
            ASSERT_TRUE(extension);
            // Proves that the generator handed itself to the factory, rather than some other
            // object with arbitrary data.
            EXPECT_EQ(extension->DataGenerator(), generator);
        }
        if (c.ModelChunk != "skip") {
            TContainer saved;
            PChunkItem chunk = saved.Chunk;
            bool parent = false;
            (void)generator->SaveToIFFStream(saved.IFF, chunk, parent, 0);
            EXPECT_EQ(saved.Child("DMID"), c.ModelChunk);
            // The two chunks exclude each other: a recognised model is saved by its ID, a custom
            // generator by its text. The trailing blank in the name pads it to the four characters
            // of an IFF chunk ID.
            EXPECT_EQ(saved.Child("INI ").empty(), c.Type != TGeneratorType::gtNone);
        }
    }
}

TEST_F(DemoFGTest, WithoutAFactoryNoSweepIsAddedAndTheEnumeratorGivesOneRecord)
{
    // Takes back the factory the fixture's constructor installed. The destructor sets nullptr
    // anyway, so nothing has to be restored here.
    SetSweepExtensionFactory(nullptr);
    TDemoFG *generator = CreateObject<TDemoFG>(ShortNameOf(TGeneratorType::gtCS31));
    TComPtr<IInterface> hold = generator->Self();
    EXPECT_TRUE(generator->Extensions().empty());
    // Index 1 is the sample-frequency mode, as the limit arrays are indexed by generator mode.
    EXPECT_EQ(generator->Limits().narDataSizeMax[1], 64000000);

    TComPtr<IEnumDevice> enumerator = generator->GetEnumDevice();
    ASSERT_TRUE(enumerator);
    std::unique_ptr<std::byte[]> records;
    std::uint32_t fetched = 0;
    EXPECT_EQ(enumerator->Next(1, records, &fetched), S_OK);
    EXPECT_EQ(fetched, 1u);
}

} // namespace
} // namespace kelvara::test
