/*
 * Checks a registry that keeps ordered lists of translator classes under element types and record
 * GUIDs, and the comparison a translator inherits from its base. The fake translators differ only
 * in their GUID, so the lists can be compared as GUID vectors. The registry test is one long
 * sequence: every removal works on what the earlier steps left, so its steps can't be reordered.
 * The comparison test uses no registry and hands cells straight to a translator.
 */
#include "protocols/elements/TElementTranslatorClasses.h"

#include "data/arrays/JXRecords.h"
#include "data/arrays/JXVarTypeTranslate.h"
#include "data/arrays/TJXArray.h"

#include <cmath>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

// A translator that shows a number and has a value for elements that say so.
template <char Id>
class TFakeTranslator : public TCustomElementTranslator
{
public:
    static constexpr TGUID ClassGUID() noexcept
    {
        TGUID guid = TGUID::FromText("{5D0F6B1C-2E3A-4B7C-8D9E-0F1A2B3C4D00}");
        // Only the last GUID byte varies: 'a' stores 0x61 there and 'b' 0x62, so each
        // instantiation gets its own class GUID at compile time.
        guid.D4[7] = static_cast<std::uint8_t>(Id);
        return guid;
    }
    TGUID GetClassGUID() const noexcept override { return ClassGUID(); }
};

// Elements are pairs of (value or NaN, text).
struct TCell
{
    double Value;
    const char16_t *Text;
};

// Shares its GUID with the 'c' fake but is used directly, not through a registry. Both overrides
// cast pElement to TCell without checking the element type, so callers must pass cells.
class TCellTranslator : public TFakeTranslator<'c'>
{
public:
    WideString GetString(PElementInfo info) override
    {
        return static_cast<const TCell *>(info->pElement)->Text;
    }
    double GetValue(PElementInfo info) override
    {
        return static_cast<const TCell *>(info->pElement)->Value;
    }
};

const TElementTranslatorClass A = ElementTranslatorClassOf<TFakeTranslator<'a'>>();
const TElementTranslatorClass B = ElementTranslatorClassOf<TFakeTranslator<'b'>>();
const TElementTranslatorClass C = ElementTranslatorClassOf<TFakeTranslator<'c'>>();

std::vector<TGUID> GUIDs(const TCustomElementTranslatorClassDynArray &classes)
{
    std::vector<TGUID> guids;
    for (const TElementTranslatorClass &c : classes) {
        guids.push_back(c.ClassGUID);
    }
    return guids;
}

TEST(TElementTranslatorClassesTest, ClassesComeBackInAddedOrderPerElementTypeAndPerRecord)
{
    TElementTranslatorClasses registry;
    registry.Add(vtFloat32, A);
    registry.Add(GUID_TCANMessage, B);
    registry.Add(vtInt16, C);
    registry.Add(GUID_TCANMessage, A);
    registry.Add(vtFloat32, B);
    // The repeat is kept as a third entry, not folded into the first.
    registry.Add(vtFloat32, A); // listed twice

    using TGUIDs = std::vector<TGUID>;
    const TGUID a = A.ClassGUID, b = B.ClassGUID, c = C.ClassGUID;
    EXPECT_EQ(GUIDs(registry.GetTranslatorClasses(vtFloat32)), (TGUIDs{a, b, a}));
    EXPECT_EQ(GUIDs(registry.GetTranslatorClasses(GUID_TCANMessage)), (TGUIDs{b, a}));
    EXPECT_TRUE(registry.GetTranslatorClasses(vtUInt64).empty());
    EXPECT_TRUE(registry.GetTranslatorClasses(GUID_TSPIMessage).empty());

    // Arrays of records go by their record description, others by their element type.
    const TComPtr<IArrayNew> messages =
        TJXArray::CreateEx(vtRecord, TypeInfoToRecordInfo(ElementTypeInfoOf<TCANMessage>), 1, 0);
    EXPECT_EQ(GUIDs(registry.GetTranslatorClasses(messages.Get())), (TGUIDs{b, a}));
    EXPECT_EQ(
        GUIDs(registry.GetTranslatorClasses(TJXArray::CreateEx(vtInt16, nullptr, 1, 0).Get())),
        (TGUIDs{c}));

    // Element types are searched before records; an unknown GUID gives nothing.
    EXPECT_EQ(registry.GetTranslatorClassFromClassGUID(c),
              &registry.GetTranslatorClasses(vtInt16)[0]);
    EXPECT_EQ(registry.GetTranslatorClassFromClassGUID(TGUID{}), nullptr);
    EXPECT_EQ(registry.CreateTranslatorFromClassGUID(b)->GetClassGUID(), b);
    EXPECT_EQ(registry.CreateTranslatorFromClassGUID(TGUID{}), nullptr);

    // A class under several keys is found at its first key.
    EXPECT_EQ(registry.GetTranslatorClassFromClassGUID(a),
              &registry.GetTranslatorClasses(vtFloat32)[0]);
    EXPECT_EQ(registry.GetTranslatorClassFromClassGUID(b),
              &registry.GetTranslatorClasses(vtFloat32)[1]);

    // Removes one entry, the first match: {a, b, a} becomes {b, a}, not {b}.
    registry.Remove(vtFloat32, A);
    EXPECT_EQ(GUIDs(registry.GetTranslatorClasses(vtFloat32)), (TGUIDs{b, a}));
    // Emptying a record key removes it; the next record key keeps its classes.
    registry.Add(GUID_TSPIMessage, C);
    registry.Remove(GUID_TCANMessage, B);
    registry.Remove(GUID_TCANMessage, A);
    EXPECT_TRUE(registry.GetTranslatorClasses(GUID_TCANMessage).empty());
    EXPECT_TRUE(registry.GetTranslatorClasses(messages.Get()).empty());
    EXPECT_EQ(GUIDs(registry.GetTranslatorClasses(GUID_TSPIMessage)), (TGUIDs{c}));
    registry.Remove(vtInt16, C);
    registry.Remove(vtInt16, C); // absent: nothing
    EXPECT_TRUE(registry.GetTranslatorClasses(vtInt16).empty());
    // Now found under its record key only.
    EXPECT_EQ(registry.GetTranslatorClassFromClassGUID(c),
              &registry.GetTranslatorClasses(GUID_TSPIMessage)[0]);
    // The class was left under this key alone, so the search by GUID now comes back empty.
    registry.Remove(GUID_TSPIMessage, C);
    EXPECT_EQ(registry.GetTranslatorClassFromClassGUID(c), nullptr);
}

TEST(TElementTranslatorClassesTest, TheBaseComparisonOrdersByValueElseByText)
{
    TCellTranslator translator;
    const double nan = std::nan("");
    struct TCase
    {
        TCell First, Second;
        std::int32_t Sign;
    };
    // Two numbers are compared by value alone: 1 sorts before 2 although "b" follows "a", and two
    // 2s tie even though their texts differ. One NaN on either side is enough to switch to the
    // text, which is why NaN with "a" sorts before 1 with "b".
    const TCase cases[] = {
        {{1, u"b"}, {2, u"a"}, -1},
        {{2, u"a"}, {2, u"b"}, 0},
        {{3, u"a"}, {-1, u"a"}, 1},
        {{nan, u"a"}, {1, u"b"}, -1},
        {{1, u"b"}, {nan, u"a"}, 1},
        {{nan, u"a"}, {nan, u"a"}, 0},
    };
    for (const TCase &c : cases) {
        const TElementInfo first{&c.First, vtRecord}, second{&c.Second, vtRecord};
        const std::int32_t result = translator.Compare(&first, &second);
        // Only the sign of the result counts, so it is reduced to -1, 0 or 1 first; a result of 5
        // would count as 1. The values are printed because the cases have no names.
        EXPECT_EQ((result > 0) - (result < 0), c.Sign) << c.First.Value << " " << c.Second.Value;
    }
    // The cell translator overrides neither method, so these are the defaults of the base.
    EXPECT_EQ(translator.Alignment(), TAlignment::taLeftJustify);
    EXPECT_TRUE(translator.Visible());
}

} // namespace
} // namespace kelvara
