/*
 * Exercises in-memory item collections through their interfaces: texts keyed by a 32-bit
 * identifier, a plain list of 32-bit numbers, and a group whose entries are themselves
 * collections. Small helpers build the collections and the variant arrays used as indexes, so a
 * test sends in an index and checks the value, array or HRESULT that comes back. Misses and
 * refused values are mostly reported with S_OK plus an empty value or a negative index, while
 * malformed index arrays fail the call. The group tests use subclasses that count live and created
 * objects, because there the lifetimes of group and entry depend on each other. The last tests
 * fill a lookup table from a collection.
 */
#include "chunkfiles/TGroupItems.h"
#include "chunkfiles/TIDWideStringItems.h"
#include "chunkfiles/TJXDWORDItems.h"
#include "common/OleCheck.h"
#include "common/TJXIDWideStrings.h"
#include "platform/rtl/NumberFormat.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace kelvara {
namespace {

using TEntries = std::vector<std::pair<std::uint32_t, const char16_t *>>;

// Builds a text collection and hands over the reference that keeps it alive. Add answers S_OK even
// when it refuses an entry, so the index is checked too: a repeated identifier or an empty text in
// the entries fails the calling test here.
TComPtr<IIDItems> MakeTexts(const TEntries &entries, IObjectContainer *container = nullptr)
{
    auto *texts = CreateObject<TIDWideStringItems>(container);
    // The smart pointer takes hold at once, so the raw pointer stays usable for the calls below
    // without being released by hand.
    TComPtr<IIDItems> items(texts);
    for (const auto &[id, text] : entries) {
        std::int32_t index = 0;
        EXPECT_EQ(texts->Add(id, Variant(text), index), S_OK);
        EXPECT_GE(index, 0);
    }
    return items;
}

// The result is a second reference to the same collection, so changes made through it show up in
// reads through the original pointer.
TComPtr<IIDItemsWrite> Writer(const TComPtr<IIDItems> &items)
{
    return Query<IIDItemsWrite>(items.Get());
}

// Makes a list index whose lower bound can be chosen. With low 1 and three values the bounds are
// 1..3, which lets a test tell the bounds of the question from those of the answer.
Variant Array1D(std::int32_t low, std::initializer_list<Variant> values)
{
    Variant array =
        VarArrayCreate({low, low + static_cast<std::int32_t>(values.size()) - 1}, VT_VARIANT);
    std::int32_t i = low;
    for (const Variant &value : values) {
        VarArrayPut(array, value, {i++});
    }
    return array;
}

// Makes a range index, told apart from a list of indexes by its second dimension. Element (0,0)
// holds the first value and (1,0) the last, both included, so Range(2, 4) asks for 2, 3 and 4.
Variant Range(std::int32_t first, std::int32_t last)
{
    Variant array = VarArrayCreate({0, 1, 0, 0}, VT_VARIANT);
    VarArrayPut(array, Variant(first), {0, 0});
    VarArrayPut(array, Variant(last), {1, 0});
    return array;
}

// Elements of a one-dimensional answer as Variants, after checking its bounds 0..n-1.
std::vector<Variant> Elements(const Variant &array)
{
    EXPECT_TRUE(VarIsArray(array));
    EXPECT_EQ(VarArrayDimCount(array), 1);
    EXPECT_EQ(VarArrayLowBound(array, 1), 0);
    std::vector<Variant> result;
    // An empty array has the upper bound -1, so the loop does not run and the result is empty.
    for (std::int32_t i = 0; i <= VarArrayHighBound(array, 1); ++i) {
        result.push_back(VarArrayGet(array, {i}));
    }
    return result;
}

// GoogleTest builds a new fixture object for each test, so changes cannot leak between tests. No
// identifier equals a valid position, which keeps a mix-up of the two from giving a right answer.
class ItemCollections : public ::testing::Test
{
protected:
    // Positions 0..4; one identifier with the top bit set.
    TComPtr<IIDItems> FItems =
        MakeTexts({{10, u"a"}, {20, u"b"}, {30, u"c"}, {40, u"d"}, {0x80000000u, u"e"}});
};

TEST_F(ItemCollections, OrdinalIndexGivesOneValueOrEmpty)
{
    // One index with the text and the identifier expected for it; an empty Variant marks a
    // position that does not exist.
    struct TCase
    {
        Variant Index;
        Variant Item;
        Variant ID;
    };
    // A single identifier comes back signed, so 0x80000000 is expected as -2147483648. It is
    // written as -2147483647 - 1 because 2147483648 does not fit an int before the minus is
    // applied. False counts as position 0.
    const TCase cases[] = {
        {Variant(std::int32_t{1}), Variant(u"b"), Variant(std::int32_t{20})},
        {Variant(std::uint8_t{4}), Variant(u"e"), Variant(std::int32_t{-2147483647 - 1})},
        {Variant(std::int64_t{0}), Variant(u"a"), Variant(std::int32_t{10})},
        {Variant(false), Variant(u"a"), Variant(std::int32_t{10})},
        {Variant(true), Variant(), Variant()}, // True is -1
        {Variant(std::int32_t{5}), Variant(), Variant()},
        {Variant(std::int32_t{-1}), Variant(), Variant()},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "index " << VarToStr(c.Index).size() << " type " << c.Index.Type());
        // Starting from a stale text proves that a miss overwrites the output with an empty value
        // instead of leaving it untouched.
        Variant value(u"stale");
        ASSERT_EQ(FItems->Get_Items(c.Index, value), S_OK);
        // The type is checked separately, so the test does not depend on how equality treats
        // variants of different types.
        EXPECT_EQ(value.Type(), c.Item.Type());
        EXPECT_TRUE(value == c.Item);
        Variant id(u"stale");
        ASSERT_EQ(FItems->Get_IDs(c.Index, id), S_OK);
        EXPECT_EQ(id.Type(), c.ID.Type());
        EXPECT_TRUE(id == c.ID);
    }
}

TEST_F(ItemCollections, IdentifierLookupsTakeTheLow32BitsAndAnswerAbsenceWithoutFailing)
{
    Variant value;
    ASSERT_EQ(FItems->Get_FID(Variant(std::int32_t{30}), value), S_OK);
    EXPECT_TRUE(value == Variant(u"c"));
    // Only the low 32 bits count: 0x10000001E is cut to 0x1E, which is 30, and finds the third
    // text.
    ASSERT_EQ(FItems->Get_FID(Variant(std::int64_t{0x10000001E}), value), S_OK);
    EXPECT_TRUE(value == Variant(u"c"));
    // The signed value -2147483648 has the same 32 bits as identifier 0x80000000, so it finds the
    // last entry.
    ASSERT_EQ(FItems->Get_FID(Variant(std::int32_t{-2147483647 - 1}), value), S_OK);
    EXPECT_TRUE(value == Variant(u"e"));
    // An absent identifier is no error. The variable still holds "e" from the call before, so the
    // empty result shows that it was overwritten.
    ASSERT_EQ(FItems->Get_FID(Variant(std::int32_t{31}), value), S_OK);
    EXPECT_EQ(value.Type(), VT_EMPTY);
    // The same lookup is offered through a second, narrower interface of the same object.
    auto fromID = Query<IFromID>(FItems.Get());
    ASSERT_TRUE(fromID);
    ASSERT_EQ(fromID->Get_FID(Variant(std::int32_t{40}), value), S_OK);
    EXPECT_TRUE(value == Variant(u"d"));

    Variant index;
    ASSERT_EQ(FItems->Get_IndexOf(Variant(std::uint32_t{0x80000000u}), index), S_OK);
    EXPECT_TRUE(index == Variant(std::int32_t{4}));
    // IndexOf reports absence as -1, unlike Get_FID, which gives an empty value.
    ASSERT_EQ(FItems->Get_IndexOf(Variant(std::int32_t{31}), index), S_OK);
    EXPECT_TRUE(index == Variant(std::int32_t{-1}));
    ASSERT_EQ(FItems->Get_IndexOf(Variant(u"10"), index), S_OK); // a text is no index
    EXPECT_TRUE(index == Variant(std::int32_t{-1}));
    ASSERT_EQ(FItems->Get_IndexOf(Variant(1.0), index), S_OK);
    EXPECT_TRUE(index == Variant(std::int32_t{-1}));
}

TEST_F(ItemCollections, OtherArgumentsAnswerEmpty)
{
    // Position 1 exists, so the text "1" and the floating-point 1.0 would find an entry in
    // Get_Items and Get_IDs if they were converted. They are turned down by type, and the call
    // still succeeds.
    for (const Variant &index : {Variant(), Variant(u"1"), Variant(1.0), Variant::Null()}) {
        Variant value(u"stale");
        EXPECT_EQ(FItems->Get_Items(index, value), S_OK);
        EXPECT_EQ(value.Type(), VT_EMPTY);
        EXPECT_EQ(FItems->Get_IDs(index, value), S_OK);
        EXPECT_EQ(value.Type(), VT_EMPTY);
        EXPECT_EQ(FItems->Get_FID(index, value), S_OK);
        EXPECT_EQ(value.Type(), VT_EMPTY);
    }
}

TEST_F(ItemCollections, OneDimensionalIndexAnswersFromZero)
{
    // The index array starts at 1 and is neither sorted nor fully in range: positions 4, 0 and 7.
    // The answer keeps this order but counts its own elements from 0.
    const Variant index =
        Array1D(1, {Variant(std::int32_t{4}), Variant(std::int32_t{0}), Variant(std::int32_t{7})});
    Variant value;
    ASSERT_EQ(FItems->Get_Items(index, value), S_OK);
    EXPECT_EQ(value.Type(), VT_ARRAY | VT_VARIANT);
    auto items = Elements(value);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0] == Variant(u"e"));
    EXPECT_TRUE(items[1] == Variant(u"a"));
    EXPECT_EQ(items[2].Type(), VT_EMPTY);

    ASSERT_EQ(FItems->Get_IDs(index, value), S_OK);
    // A list of positions yields identifiers packed as unsigned 32-bit elements, not the signed
    // value given for a single index. Such an array cannot hold an empty element, so a missing
    // position reads as 0 and looks the same as an identifier 0.
    EXPECT_EQ(value.Type(), VT_ARRAY | VT_UI4);
    auto ids = Elements(value);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_TRUE(ids[0] == Variant(std::uint32_t{0x80000000u}));
    EXPECT_TRUE(ids[1] == Variant(std::uint32_t{10}));
    EXPECT_TRUE(ids[2] == Variant(std::uint32_t{0})); // position beyond Count
}

TEST_F(ItemCollections, OneDimensionalLookupsSkipFailingElementsButPositionsFailTheCall)
{
    // The elements cover the three outcomes: 20 is present, "x" cannot be read as an identifier,
    // and 99 is a proper identifier that is absent.
    const Variant index =
        Array1D(0, {Variant(std::int32_t{20}), Variant(u"x"), Variant(std::int32_t{99})});
    Variant value;
    ASSERT_EQ(FItems->Get_FID(index, value), S_OK);
    auto items = Elements(value);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0] == Variant(u"b"));
    EXPECT_EQ(items[1].Type(), VT_EMPTY);
    EXPECT_EQ(items[2].Type(), VT_EMPTY);

    // IndexOf keeps the two kinds of miss apart: the unreadable "x" leaves its element empty,
    // while the absent 99 answers -1.
    ASSERT_EQ(FItems->Get_IndexOf(index, value), S_OK);
    auto positions = Elements(value);
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_TRUE(positions[0] == Variant(std::int32_t{1}));
    EXPECT_EQ(positions[1].Type(), VT_EMPTY);
    EXPECT_TRUE(positions[2] == Variant(std::int32_t{-1}));

    // The same array now serves as positions, where the unreadable "x" fails the whole call. The
    // output is emptied even then, so a caller never sees the stale text.
    value = Variant(u"stale");
    EXPECT_EQ(FItems->Get_Items(index, value), E_UNEXPECTED);
    EXPECT_EQ(value.Type(), VT_EMPTY);
    EXPECT_EQ(FItems->Get_IDs(index, value), E_UNEXPECTED);
}

TEST_F(ItemCollections, RangeIndexAnswersEveryValueOfTheRange)
{
    Variant value;
    ASSERT_EQ(FItems->Get_Items(Range(2, 4), value), S_OK);
    auto items = Elements(value);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0] == Variant(u"c"));
    EXPECT_TRUE(items[2] == Variant(u"e"));

    // A range answers with variant elements, where a list of positions answers with packed
    // numbers. That is why position 5 can be empty here instead of 0.
    ASSERT_EQ(FItems->Get_IDs(Range(3, 5), value), S_OK);
    EXPECT_EQ(value.Type(), VT_ARRAY | VT_VARIANT);
    auto ids = Elements(value);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0].Type(), VT_UI4);
    EXPECT_TRUE(ids[1] == Variant(std::uint32_t{0x80000000u}));
    EXPECT_EQ(ids[2].Type(), VT_EMPTY); // position beyond Count

    // For lookups the range runs over identifiers, not positions: 20 is found and 21 is not.
    ASSERT_EQ(FItems->Get_FID(Range(20, 21), value), S_OK);
    auto byID = Elements(value);
    ASSERT_EQ(byID.size(), 2u);
    EXPECT_TRUE(byID[0] == Variant(u"b"));
    EXPECT_EQ(byID[1].Type(), VT_EMPTY);

    // Identifier 39 is absent and gives -1, while 40 sits at position 3.
    ASSERT_EQ(FItems->Get_IndexOf(Range(39, 40), value), S_OK);
    auto positions = Elements(value);
    EXPECT_TRUE(positions[0] == Variant(std::int32_t{-1}));
    EXPECT_TRUE(positions[1] == Variant(std::int32_t{3}));

    // A last value one below the first is a valid range of no elements, since 1 - 2 + 1 is 0.
    ASSERT_EQ(FItems->Get_Items(Range(2, 1), value), S_OK);
    EXPECT_TRUE(Elements(value).empty());
}

TEST_F(ItemCollections, MalformedRangesFailTheCall)
{
    Variant value;
    // From 2 to 0 the length would be 0 - 2 + 1, which is -1, so this is an error and not an empty
    // range.
    EXPECT_EQ(FItems->Get_Items(Range(2, 0), value), E_UNEXPECTED);
    // The full signed range has 4294967296 elements. A length kept in 32 bits would wrap to 0 and
    // pass for the valid empty range, so it has to be refused before any array is made.
    EXPECT_EQ(FItems->Get_IDs(Range(-2147483647 - 1, 2147483647), value), E_UNEXPECTED);
    EXPECT_EQ(FItems->Get_FID(Range(-2147483647 - 1, 2147483647), value), E_UNEXPECTED);
    // No element (1,0).
    Variant single = VarArrayCreate({0, 0, 0, 0}, VT_VARIANT);
    EXPECT_EQ(FItems->Get_IndexOf(single, value), E_UNEXPECTED);
    // The shape is right this time, but the last bound is a text that is no number.
    Variant text = Range(0, 1);
    VarArrayPut(text, Variant(u"x"), {1, 0});
    EXPECT_EQ(FItems->Get_FID(text, value), E_UNEXPECTED);
    EXPECT_EQ(value.Type(), VT_EMPTY);
}

TEST(TIDWideStringItems, AddKeepsTheFirstTextAndRefusesEmptyOrNonTextValues)
{
    TComPtr<IIDItems> items = MakeTexts({{7, u"first"}});
    auto writer = Writer(items);
    std::int32_t index = 99;
    // The first text for an identifier wins. The refusal shows only in the index, which becomes -1
    // while the HRESULT stays S_OK, so callers have to look at both.
    EXPECT_EQ(writer->Add(7, Variant(u"second"), index), S_OK);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(writer->Add(8, Variant(u""), index), S_OK);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(writer->Add(8, Array1D(0, {Variant(u"x")}), index), S_OK);
    EXPECT_EQ(index, -1);
    // The refused attempts must not leave identifier 8 behind, otherwise this Add would count as a
    // duplicate and answer -1 instead of position 1.
    EXPECT_EQ(writer->Add(8, Variant(std::int32_t{12}), index), S_OK); // numbers read as text
    EXPECT_EQ(index, 1);
    Variant value;
    ASSERT_EQ(items->Get_FID(Variant(std::int32_t{7}), value), S_OK);
    EXPECT_TRUE(value == Variant(u"first"));
    ASSERT_EQ(items->Get_FID(Variant(std::int32_t{8}), value), S_OK);
    EXPECT_TRUE(value == Variant(u"12"));
    std::int32_t count = 0;
    ASSERT_EQ(items->Get_Count(count), S_OK);
    EXPECT_EQ(count, 2);
}

TEST(TIDWideStringItems, ReplaceOverwritesRemovesOnEmptyTextAndReportsAbsence)
{
    TComPtr<IIDItems> items = MakeTexts({{1, u"a"}, {2, u"b"}, {3, u"c"}});
    auto writer = Writer(items);
    std::int32_t index = 0;
    // The index reports what Replace did: the position of an overwritten text, -1 when nothing
    // changed, or -2 when the entry was removed.
    ASSERT_EQ(writer->Replace(3, Variant(u"C"), index), S_OK);
    EXPECT_EQ(index, 2);
    ASSERT_EQ(writer->Replace(9, Variant(u"x"), index), S_OK);
    EXPECT_EQ(index, -1);
    // An array is not taken for an empty text: the entry stays, as the check for "C" at the end of
    // the test confirms.
    ASSERT_EQ(writer->Replace(3, Array1D(0, {Variant(u"x")}), index), S_OK);
    EXPECT_EQ(index, -1);
    ASSERT_EQ(writer->Replace(2, Variant(u""), index), S_OK);
    EXPECT_EQ(index, -2);

    std::int32_t count = 0;
    ASSERT_EQ(items->Get_Count(count), S_OK);
    EXPECT_EQ(count, 2);
    Variant ids;
    ASSERT_EQ(items->Get_IDs(Range(0, 1), ids), S_OK);
    auto idList = Elements(ids);
    EXPECT_TRUE(idList[0] == Variant(std::uint32_t{1}));
    EXPECT_TRUE(idList[1] == Variant(std::uint32_t{3})); // moved up one position
    Variant value;
    // Identifiers and texts have to move together. After the removal position 1 pairs identifier 3
    // with its own text "C", not with the removed "b".
    ASSERT_EQ(items->Get_Items(Variant(std::int32_t{1}), value), S_OK);
    EXPECT_TRUE(value == Variant(u"C"));
}

TEST(TIDWideStringItems, ClearEmptiesIdentifiersAndTextsTogether)
{
    TComPtr<IIDItems> items = MakeTexts({{1, u"old"}});
    auto writer = Writer(items);
    ASSERT_EQ(writer->Clear(), S_OK);
    std::int32_t index = 0;
    ASSERT_EQ(writer->Add(2, Variant(u"new"), index), S_OK);
    EXPECT_EQ(index, 0);
    Variant value;
    // If Clear dropped only the identifiers, the old text would still sit at position 0 and be
    // read as the text of identifier 2.
    ASSERT_EQ(items->Get_Items(Variant(std::int32_t{0}), value), S_OK);
    EXPECT_TRUE(value == Variant(u"new"));
}

TEST(TIDWideStringItems, RemoveOutsideTheListFailsOnlyAboveIt)
{
    auto *texts = CreateObject<TIDWideStringItems>();
    TComPtr<IIDItems> hold(texts);
    std::int32_t index = 0;
    ASSERT_EQ(texts->Add(5, Variant(u"a"), index), S_OK);
    // A negative position, such as the -1 of a failed lookup, is ignored.
    texts->Remove(-1);
    // With one entry the only valid position is 0, so 1 is the first position above the list and
    // throws.
    EXPECT_THROW(texts->Remove(1), EListError);
    // Removing an absent identifier is silent and leaves the count unchanged.
    texts->RemoveByID(6);
    EXPECT_EQ(texts->Count(), 1);
    texts->RemoveByID(5);
    EXPECT_EQ(texts->Count(), 0);
}

TEST(ItemCollectionKinds, EachClassAnswersItsKindAndInterfaces)
{
    auto *texts = CreateObject<TIDWideStringItems>();
    auto *dwords = CreateObject<TJXDWORDItems>();
    auto *group = CreateObject<TGroupItems>();
    // The base interface is used for holding because the number list does not answer IIDItems.
    // These references keep the raw pointers valid through the loop.
    TComPtr<IInterface> holds[] = {TComPtr<IInterface>(texts->Self()),
                                   TComPtr<IInterface>(dwords->Self()),
                                   TComPtr<IInterface>(group->Self())};
    struct TCase
    {
        TOwnInterfacedObject *Object;
        const char16_t *Kind;
        bool ByID, FromID, IDWrite, Container;
        TGUID MainIID;
    };
    // A kind is four characters long and padded with spaces, and the comparison includes that
    // padding. The flags state which interfaces a query must answer and which it must refuse.
    const TCase cases[] = {
        {texts, u"DWUS", true, true, true, false, IIDItems::IID},
        {dwords, u"DW  ", false, false, false, false, IItems::IID},
        {group, u"GRP ", true, false, false, true, IIDItems::IID},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Kind));
        auto items = Query<IItems>(c.Object->Self());
        ASSERT_TRUE(items);
        WideString kind;
        ASSERT_EQ(items->Get_ItemType(kind), S_OK);
        EXPECT_EQ(kind, c.Kind);
        EXPECT_EQ(static_cast<bool>(Query<IIDItems>(items.Get())), c.ByID);
        EXPECT_EQ(static_cast<bool>(Query<IFromID>(items.Get())), c.FromID);
        EXPECT_EQ(static_cast<bool>(Query<IIDItemsWrite>(items.Get())), c.IDWrite);
        EXPECT_EQ(static_cast<bool>(Query<IObjectContainer>(items.Get())), c.Container);
        EXPECT_FALSE(Query<IItemsWrite>(items.Get()));
        // The object is known here only by another base class, so the cast depends on its runtime
        // type. The reported IID is IIDItems for the collections with identifiers and IItems for
        // the number list.
        EXPECT_EQ(dynamic_cast<TJXItems *>(c.Object)->GetItemsIID(), c.MainIID);
        // The arbitrary 7 shows that the output is left alone when the call answers E_NOTIMPL.
        std::uint32_t typeInfoCount = 7;
        EXPECT_EQ(items->GetTypeInfoCount(&typeInfoCount), E_NOTIMPL);
        EXPECT_EQ(typeInfoCount, 7u);
    }
}

TEST(TJXDWORDItems, ValuesKeepTheirLow32BitsAndReadAsSignedIntegers)
{
    auto *dwords = CreateObject<TJXDWORDItems>();
    TComPtr<IInterface> hold(dwords->Self());
    std::int32_t index = 0;
    // The low 32 bits of 0x1FFFFFFFF are 0xFFFFFFFF, which reads back below as -1.
    ASSERT_EQ(dwords->Add(Variant(std::int64_t{0x1FFFFFFFF}), index), S_OK);
    EXPECT_EQ(index, 0);
    ASSERT_EQ(dwords->Add(Variant(std::int32_t{5}), index), S_OK);
    ASSERT_EQ(dwords->Add(Variant(u"5"), index), S_OK); // duplicates allowed
    EXPECT_EQ(index, 2);
    // Null and a word that is no number are refused with -1 and add nothing, so the list stays at
    // three values.
    ASSERT_EQ(dwords->Add(Variant::Null(), index), S_OK);
    EXPECT_EQ(index, -1);
    ASSERT_EQ(dwords->Add(Variant(u"five"), index), S_OK);
    EXPECT_EQ(index, -1);

    // The index goes both ways here: it carries the position in and the result out. It must
    // therefore be set again before each call.
    index = 1;
    ASSERT_EQ(dwords->Replace(Variant(std::uint32_t{0x80000000u}), index), S_OK);
    EXPECT_EQ(index, 1);
    // Position 3 is one past the last of the three values, so nothing is replaced or appended.
    index = 3;
    ASSERT_EQ(dwords->Replace(Variant(std::int32_t{1}), index), S_OK);
    EXPECT_EQ(index, -1);
    index = 0;
    ASSERT_EQ(dwords->Replace(Variant(u"x"), index), S_OK);
    EXPECT_EQ(index, -1);

    auto items = Query<IItems>(dwords->Self());
    Variant value;
    // The range reaches one position past each end of the list. Positions -1 and 3 come back empty
    // around the three stored values.
    ASSERT_EQ(items->Get_Items(Range(-1, 3), value), S_OK);
    auto values = Elements(value);
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0].Type(), VT_EMPTY);
    EXPECT_EQ(values[1].Type(), VT_I4);
    EXPECT_TRUE(values[1] == Variant(std::int32_t{-1}));
    EXPECT_TRUE(values[2] == Variant(std::int32_t{-2147483647 - 1}));
    EXPECT_TRUE(values[3] == Variant(std::int32_t{5}));
    EXPECT_EQ(values[4].Type(), VT_EMPTY);
    ASSERT_EQ(dwords->Clear(), S_OK);
    EXPECT_EQ(dwords->Count(), 0);
}

// Texts that count their live instances.
class TCountedTexts : public TIDWideStringItems
{
public:
    explicit TCountedTexts(IObjectContainer *container)
        : TIDWideStringItems(container)
    {
        ++Alive;
    }
    ~TCountedTexts() override { --Alive; }
    // The count is shared by all tests in the process, so exact expectations rely on earlier tests
    // having released their collections.
    static inline int Alive = 0;
};

// A group whose entries hold one text each, "entry <id>", and that records the kinds added.
class TTestGroup : public TGroupItems
{
public:
    using TGroupItems::Add;
    // The Variant form of Add ends up here once it has accepted the text as a kind. Recording
    // happens before the base class looks at the identifier, so kinds refused as duplicates are
    // logged too, but unreadable kinds are not.
    HRESULT Add(std::uint32_t id, TFourChars kind, std::int32_t &index) override
    {
        Kinds.push_back(kind);
        return TGroupItems::Add(id, kind, index);
    }
    std::vector<TFourChars> Kinds;
    int Created = 0;

protected:
    // Runs when an entry is requested and has no live collection, so Created tells a reused
    // collection from a new one.
    TComPtr<IItems> CreateItems(std::int32_t index) override
    {
        ++Created;
        // Passing the group as container ties the two together: the collection keeps the group
        // alive and clears its slot there when it goes.
        auto *texts = CreateObject<TCountedTexts>(this);
        // The reference is taken before the text is added, so the collection is released if
        // OleCheck throws.
        TComPtr<IItems> items = Query<IItems>(texts->Self());
        std::int32_t added = 0;
        const std::uint32_t id = FList[static_cast<std::size_t>(index)];
        OleCheck(
            texts->Add(id, Variant(u"entry " + IntToStr(static_cast<std::int32_t>(id))), added));
        return items;
    }
};

class GroupItems : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FGroup = CreateObject<TTestGroup>();
        FHold = Query<IIDItems>(FGroup->Self());
        FWriter = FHold;
        std::int32_t index = 0;
        ASSERT_EQ(FGroup->Add(1, Variant(u"DWUS"), index), S_OK);
        ASSERT_EQ(index, 0);
        ASSERT_EQ(FGroup->Add(2, Variant(u"DW"), index), S_OK);
        ASSERT_EQ(index, 1);
    }

    Variant Entry(std::int32_t index)
    {
        Variant value;
        EXPECT_EQ(FHold->Get_Items(Variant(index), value), S_OK);
        return value;
    }

    // The plain pointer is valid only while something holds the group. FHold and FWriter both
    // refer to that one object, so both must be dropped before the group can go.
    TTestGroup *FGroup = nullptr;
    TComPtr<IIDItems> FHold;
    TComPtr<IIDItems> FWriter;
};

TEST_F(GroupItems, AddTakesAKindOfAtMostFourCharacters)
{
    std::int32_t index = 0;
    ASSERT_EQ(FGroup->Add(3, Variant(u"DWUSX"), index), S_OK);
    EXPECT_EQ(index, -1);
    ASSERT_EQ(FGroup->Add(3, Variant(std::int32_t{4}), index), S_OK);
    EXPECT_EQ(index, -1);
    ASSERT_EQ(FGroup->Add(1, Variant(u"GRP "), index), S_OK); // present already
    EXPECT_EQ(index, -1);
    // An empty text is a valid kind of four zero bytes, so this entry is added at position 2.
    ASSERT_EQ(FGroup->Add(3, Variant(u""), index), S_OK);
    EXPECT_EQ(index, 2);
    // Two kinds come from SetUp, one from the duplicate identifier 1 and one from the empty text.
    // The five-character text and the number never became kinds.
    ASSERT_EQ(FGroup->Kinds.size(), 4u);
    EXPECT_EQ(FGroup->Kinds[0], TFourChars::FromText("DWUS"));
    // A short kind is filled up with zero bytes, not with spaces.
    EXPECT_EQ(FGroup->Kinds[1].Chars, (std::array<char, 4>{'D', 'W', 0, 0}));
    EXPECT_EQ(FGroup->Kinds[3].Value(), 0u);
}

TEST_F(GroupItems, EntriesAreCollectionsSharedWhileTheyLive)
{
    Variant first = Entry(1);
    ASSERT_EQ(first.Type(), VT_DISPATCH);
    auto items = Query<IIDItems>(first.AsInterface().Get());
    ASSERT_TRUE(items);
    Variant text;
    ASSERT_EQ(items->Get_FID(Variant(std::int32_t{2}), text), S_OK);
    EXPECT_TRUE(text == Variant(u"entry 2"));

    Variant again;
    ASSERT_EQ(FHold->Get_FID(Variant(std::int32_t{2}), again), S_OK);
    EXPECT_TRUE(again == first); // the same object
    // Access by position and by identifier share one slot, so the collection was created once.
    EXPECT_EQ(FGroup->Created, 1);
    EXPECT_EQ(Entry(2).Type(), VT_EMPTY);
    EXPECT_EQ(Entry(-1).Type(), VT_EMPTY);
}

TEST_F(GroupItems, ReleasingACollectionClearsItsSlotAndTheNextRequestMakesANewOne)
{
    Variant entry = Entry(0);
    ASSERT_EQ(TCountedTexts::Alive, 1);
    // This was the only reference. The group keeps none of its own, so the collection is destroyed
    // at once.
    entry.Clear();
    EXPECT_EQ(TCountedTexts::Alive, 0);
    Variant fresh = Entry(0);
    EXPECT_EQ(FGroup->Created, 2);
    Variant text;
    ASSERT_EQ(Query<IIDItems>(fresh.AsInterface().Get())->Get_Items(Variant(std::int32_t{0}), text),
              S_OK);
    EXPECT_TRUE(text == Variant(u"entry 1"));
}

TEST_F(GroupItems, ACollectionKeepsItsGroupAlive)
{
    Variant entry = Entry(0);
    FHold = nullptr;
    FWriter = nullptr;
    // Only the entry still holds the group here; without that, reading through the raw pointer
    // would touch a destroyed object.
    EXPECT_FALSE(FGroup->Destroying());
    // The new reference is taken before the variant lets go, so the collection never drops to zero
    // references in between.
    auto items = Query<IItems>(entry.AsInterface().Get());
    entry.Clear();
    std::int32_t count = 0;
    ASSERT_EQ(items->Get_Count(count), S_OK);
    EXPECT_EQ(count, 1);
    items = nullptr; // frees the collection, then the group (LeakSanitizer checks)
    EXPECT_EQ(TCountedTexts::Alive, 0);
}

TEST_F(GroupItems, ReplaceRemovesOnEmptyTextOnly)
{
    // Keeps the collection of identifier 1 alive across the removal of its entry.
    Variant live = Entry(0);
    std::int32_t index = 0;
    ASSERT_EQ(FGroup->Replace(2, Variant(u"DWDW"), index), S_OK);
    EXPECT_EQ(index, 1);
    // A value that is no kind still answers the position of the present entry, where the text
    // collection answers -1.
    ASSERT_EQ(FGroup->Replace(2, Array1D(0, {Variant(u"x")}), index), S_OK);
    EXPECT_EQ(index, 1);
    ASSERT_EQ(FGroup->Replace(9, Variant(u""), index), S_OK);
    EXPECT_EQ(index, -1);
    ASSERT_EQ(FGroup->Replace(1, Variant(u""), index), S_OK);
    EXPECT_EQ(index, -2);
    EXPECT_EQ(FGroup->Count(), 1);
    live.Clear(); // its slot is gone: nothing to clear
    // Identifier 2 has moved up to position 0 and can still make its own collection.
    EXPECT_EQ(Entry(0).Type(), VT_DISPATCH);
    Variant ids;
    ASSERT_EQ(FHold->Get_IDs(Variant(std::int32_t{0}), ids), S_OK);
    EXPECT_TRUE(ids == Variant(std::int32_t{2}));
    ASSERT_EQ(FGroup->Clear(), S_OK);
    EXPECT_EQ(Entry(0).Type(), VT_EMPTY);
}

TEST(TGroupItems, InMemoryGroupMakesNoCollections)
{
    auto *group = CreateObject<TGroupItems>();
    TComPtr<IIDItems> hold(group);
    std::int32_t index = 0;
    ASSERT_EQ(group->Add(4, TFourChars::FromText("DWUS"), index), S_OK);
    Variant value(u"stale");
    // The entry exists, but the plain group supplies no collection for it, so the value is empty
    // and the call succeeds.
    ASSERT_EQ(hold->Get_Items(Variant(std::int32_t{0}), value), S_OK);
    EXPECT_EQ(value.Type(), VT_EMPTY);
    EXPECT_THROW(group->Remove(1), EListError);
}

// Texts whose position 1 cannot be read.
class TFailingTexts : public TIDWideStringItems
{
public:
    Variant GetItem(std::int32_t index) override
    {
        if (index == 1) {
            throw EReadError();
        }
        return TIDWideStringItems::GetItem(index);
    }
};

TEST(TJXIDWideStrings, FillsFromACollectionInItsOrder)
{
    // The identifiers are out of numeric order and one has its top bit set, so lookups must
    // neither expect sorted input nor compare identifiers as signed.
    TComPtr<IIDItems> items =
        MakeTexts({{0x00100002, u"two"}, {0x80000001u, u"high"}, {0x00100001, u"one"}});
    TJXIDWideStrings table(items.Get());
    EXPECT_EQ(table.Count(), 3u);
    EXPECT_EQ(table.GetItem(0x00100001), u"one");
    EXPECT_EQ(table.GetItem(0x80000001u), u"high");
    EXPECT_EQ(TJXIDWideStrings(nullptr).Count(), 0u);
}

TEST(TJXIDWideStrings, AFailingCollectionRaises)
{
    auto *texts = CreateObject<TFailingTexts>();
    TComPtr<IIDItems> items(texts);
    std::int32_t index = 0;
    ASSERT_EQ(texts->Add(1, Variant(u"a"), index), S_OK);
    // This text lands at position 1, the one that throws, so the fill fails after the first text
    // was read.
    ASSERT_EQ(texts->Add(2, Variant(u"b"), index), S_OK);
    try {
        TJXIDWideStrings table(items.Get());
        FAIL() << "no exception";
    } catch (const EOleSysError &e) {
        // The read error does not cross the interface as an exception: it becomes E_UNEXPECTED
        // there, and the table raises that code again. An exception of another type would escape
        // the handler and fail the test.
        EXPECT_EQ(e.ErrorCode(), E_UNEXPECTED);
    }
}

} // namespace
} // namespace kelvara
