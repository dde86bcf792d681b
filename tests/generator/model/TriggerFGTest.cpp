/*
 * Builds generators from description text and checks which trigger inputs and outputs they offer
 * as named interface items, and how an input's settings pass through a chunk container. The
 * fixture holds one reference to the current generator and hands out a plain pointer, and a filter
 * picks the trigger items out of the generator's full item list. Making a second generator lets go
 * of the first one's reference, so a test must finish with one before it makes the next.
 */
#include "foundation/IJxInterfaceItem.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "generator/model/GeneratorFakes.h"
#include "generator/model/TValidFG.h"
#include "instruments/TextTablesFixture.h"
#include "instruments/trigger/TTriggerInputSettings.h"
#include "instruments/trigger/TriggerTexts.h"
#include "instruments/valid/InstrumentDescription.h"

namespace kelvara::test {
namespace {

// A validated generator of a given product.
class TProductFG final : public TValidFG
{
public:
    // The base constructor has already run with the text when the product is set, so a name that
    // depends on the product cannot be settled during that construction.
    TProductFG(const WideString &text, std::uint32_t productID)
        : TValidFG(text)
    {
        FProductID = productID;
    }
};

struct TriggerFGTest : TextTablesFixture
{
    TComPtr<IInterface> Hold;

    // The returned pointer is borrowed from Hold and is good until the next Make or the end of the
    // fixture.
    TValidFG *Make(const WideString &text, std::uint32_t productID = 0)
    {
        auto *generator = CreateObject<TProductFG>(text, productID);
        Hold = generator->Self();
        return generator;
    }
    static std::vector<std::string> TriggerItemNames(TValidFG &generator)
    {
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < generator.GetCount(); ++i) {
            const std::string name = generator.GetInterfaceItem(i)->GetItemName();
            // The number before the first dot tells the groups apart: the tests below expect
            // 1048715 on input items and 1049360 on output items.
            if (name.starts_with("1048715.") || name.starts_with("1049360.")) {
                names.push_back(name);
            }
        }
        return names;
    }
};

TEST_F(TriggerFGTest, GeneratorWithoutTriggerPartsHasNoLists)
{
    TValidFG *generator = Make(u"");
    EXPECT_EQ(generator->TriggerInputs(), nullptr);
    EXPECT_FALSE(Query<ITriggerInputs>(Hold.Get()));
    EXPECT_FALSE(Query<ITriggerOutputs>(Hold.Get()));
    EXPECT_TRUE(Query<ITrigger>(Hold.Get()));
    EXPECT_TRUE(TriggerItemNames(*generator).empty());
}

TEST_F(TriggerFGTest, InputItemsAreNamedAfterTheInputAndItsKinds)
{
    const WideString text = u"[Generator]\r\nTriggerInputCount=2\r\nTriggerOutputCount=1\r\n"
                            u"[TriggerInput1]\r\nID=$300100\r\nTriggerKinds=RISING;FALLING\r\n"
                            u"[TriggerInput2]\r\nID=$300200\r\nTriggerKinds=RISING\r\n"
                            u"[TriggerOutput1]\r\nID=$300100\r\nTriggerEvents=GENERATOR_STOP\r\n";
    const WideString input1 = TriggerInputName(0x300100, {}, true);
    const WideString input2 = TriggerInputName(0x300200, {}, true);
    const WideString output1 = TriggerOutputName(0x300100, {}, true);
    auto path = [](const char *base, const WideString &name, const char *member) {
        return std::string(base) + "." + WideToAnsi(name) + "." + member;
    };

    TValidFG *generator = Make(text);
    EXPECT_EQ(TriggerItemNames(*generator),
              (std::vector<std::string>{path("1048715", input1, "Used"),
                                        path("1048715", input1, "Kind"),
                                        path("1048715", input2, "Used"),
                                        path("1049360", output1, "Enabled"),
                                        path("1049360", output1, "Event")}));
    // An input with one kind has only its Used item, shown under the input's name.
    EXPECT_EQ(generator->InterfaceItems()
                  .InterfaceItemOf(path("1048715", input2, "Used"))
                  ->GetItemDisplayName(),
              input2);
    EXPECT_EQ(generator->TriggerOutputs()->GetOutputObject(0)->GetEvent(),
              TTriggerOutputEvent::toeGeneratorStop);

    TValidFG *named = Make(text, 13);
    const WideString own = EnglishTexts.GetItem(0x10043E);
    // Product 13 is the only difference from the first generator, yet the second input now takes
    // its name from the text table. Index 2 is that input's Used item, after the two items of the
    // first input.
    EXPECT_EQ(TriggerItemNames(*named)[2], path("1048715", own, "Used"));
}

TEST_F(TriggerFGTest, InputSettingsTravelWithTheContainer)
{
    const WideString cs31(ScopeTypeShortName(TScopeType::stCS31));
    TValidFG *generator = Make(cs31);
    auto input = [&](TValidFG *g) {
        return g->TriggerInputs()->GetInputObject(2)->GetCurrentTriggerSettings();
    };
    input(generator)->SetUsed(true);
    input(generator)->SetKind(TTriggerKind::tkFallingEdge);
    TContainer saved;
    // Saving works on a copy of the chunk pointer, so saved.Chunk still names the container for
    // the load.
    PChunkItem chunk = saved.Chunk;
    bool parent = false;
    (void)generator->SaveToIFFStream(saved.IFF, chunk, parent, 0);

    TValidFG *loaded = Make(cs31);
    // The input is unused before the load, so the values checked afterwards come from the
    // container.
    EXPECT_FALSE(input(loaded)->GetUsed());
    (void)loaded->LoadFromIFFStream(saved.IFF, saved.Chunk, 0);
    EXPECT_TRUE(input(loaded)->GetUsed());
    EXPECT_EQ(input(loaded)->GetKind(), TTriggerKind::tkFallingEdge);
}

} // namespace
} // namespace kelvara::test
