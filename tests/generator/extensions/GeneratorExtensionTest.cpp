/*
 * Checks how a generator extension merges update requests and how its published fields travel
 * through the INIS settings text. A small extension counts its DoUpdate calls, so a test can tell
 * one merged update from several. Time comes from a manual message loop that the fixture installs
 * as the current one, so a delay passes when a test advances it.
 */
#include "generator/extensions/TCustomGeneratorExtension.h"
#include "generator/extensions/TCustomGeneratorExtensionData.h"
#include "generator/model/GeneratorFakes.h"
#include "instruments/TextTablesFixture.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/PublishedMembers.h"

namespace kelvara::test {
namespace {

// An extension with one parameter it keeps and one it only reports, counting its updates.
class TCountingExtension final : public TCustomGeneratorExtension
{
public:
    KELVARA_PUBLISHED_CLASS

    using TCustomGeneratorExtension::TCustomGeneratorExtension;

    int Updates = 0;
    double FLevel = 0.25;
    std::int32_t ReadOnly() const { return 7; }
    // Opens the base's flag to the tests; with it set, the closing EndUpdate runs the update
    // itself and the loop need not be advanced.
    void SetImmediate(bool value) { FForceImmediateUpdate = value; }

protected:
    void DoUpdate() override { ++Updates; }
};

// Level has a reader and a writer. ReadOnly has a getter alone, which keeps it out of the saved
// text.
constexpr TPublishedProperty CountingExtensionProperties[] = {
    PublishedProperty<&TCountingExtension::FLevel, &TCountingExtension::FLevel>("Level",
                                                                                TypeInfoDouble),
    PublishedProperty<&TCountingExtension::ReadOnly>("ReadOnly", TypeInfoInteger),
};
constinit const TPublishedClass TCountingExtension::Published{
    &TObject::Published, CountingExtensionProperties, {}};

struct GeneratorExtensionTest : TextTablesFixture
{
    TManualMessageLoop Loop;
    TCountingExtension Extension{nullptr};

    // The destructor body runs before the members are destroyed, so the current-loop pointer is
    // cleared while Loop still exists.
    GeneratorExtensionTest() { SetCurrentMessageLoop(&Loop); }
    ~GeneratorExtensionTest() override { SetCurrentMessageLoop(nullptr); }
};

TEST_F(GeneratorExtensionTest, HeldRequestsGiveOneUpdateAtTheEnd)
{
    Extension.SetImmediate(true);
    Extension.BeginUpdate();
    Extension.BeginUpdate();
    for (int i = 0; i < 3; ++i) {
        Extension.RequestUpdate();
    }
    // Two holds are open, so this only lowers the nesting; the three requests become one update
    // when the second hold closes.
    Extension.EndUpdate();
    EXPECT_EQ(Extension.Updates, 0);
    Extension.EndUpdate();
    EXPECT_EQ(Extension.Updates, 1);
    Extension.EndUpdate(); // unbalanced: nothing pending, nothing runs
    EXPECT_EQ(Extension.Updates, 1);
}

TEST_F(GeneratorExtensionTest, RequestsWithinTheDelayGiveOneUpdate)
{
    Extension.RequestUpdate();
    Loop.AdvanceTime(600);
    // This request restarts the wait: 999 later nothing has run, although 1599 have passed since
    // the first one.
    Extension.RequestUpdate();
    Loop.AdvanceTime(999);
    EXPECT_EQ(Extension.Updates, 0);
    Loop.AdvanceTime(1);
    EXPECT_EQ(Extension.Updates, 1);
}

TEST_F(GeneratorExtensionTest, SettingsTextKeepsOtherSectionsAndSkipsReadOnlyKeys)
{
    TContainer container;
    container.Helper().WriteAnsiString(
        TFourChars::FromText("INIS"), "[TOther]\r\nKey=1\r\n", /*replaceIfPresent=*/false);
    Extension.FLevel = 0.5;
    PChunkItem chunk = container.Chunk;
    bool parent = true;
    Extension.SaveToIFFStream(container.IFF, chunk, parent, 0);
    const AnsiString text = container.Helper().ReadAnsiString(TFourChars::FromText("INIS"), {});
    EXPECT_NE(text.find("[TOther]\r\nKey=1"), AnsiString::npos) << text;
    EXPECT_NE(text.find("[TCountingExtension]\r\nLevel=0.5\r\n"), AnsiString::npos) << text;
    EXPECT_EQ(text.find("ReadOnly"), AnsiString::npos) << text;

    container.Helper().WriteAnsiString(TFourChars::FromText("INIS"),
                                       "[TCountingExtension]\r\nLevel=0.125\r\nReadOnly=3\r\n",
                                       /*replaceIfPresent=*/true);
    // In immediate mode a wrongly made request would show at once, so the zero below needs no
    // waiting.
    Extension.SetImmediate(true);
    Extension.LoadFromIFFStream(container.IFF, container.Chunk, 0);
    EXPECT_EQ(Extension.FLevel, 0.125);
    EXPECT_EQ(Extension.Updates, 0); // loading sets fields, it requests nothing
}

} // namespace
} // namespace kelvara::test
