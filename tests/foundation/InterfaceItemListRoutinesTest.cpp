/*
 * Checks the routines that sort, fold, select, append and merge lists of interface items. The
 * fixture builds items with a chosen name, category and group, gathers them into lists, and turns
 * results into names or bracketed text so that a whole order can be compared at once. The routines
 * return their result and, where checked, leave the input list unchanged. A null list is accepted
 * as input throughout.
 */
#include "foundation/InterfaceItemListRoutines.h"

#include "PropertyFakes.h"
#include "foundation/TJxInterfaceItemList.h"
#include "platform/rtl/Variant.h"

#include <functional>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

// Items are made over the fixture's objects by path, such as "Ch1.Level", so the dotted name
// decides the folding while category and group decide the order.
class InterfaceItemListRoutinesTest : public test::TPresentationTest
{
protected:
    // A property item over A's Level with the given name, category and group.
    IJxInterfaceItem *Item(std::string name, TUICategory category = 0, std::uint32_t group = 0)
    {
        TJxPropertyObject *item = Items.Property(A, std::move(name));
        item->SetCategory(category);
        item->SetGroupID(group);
        return static_cast<TCustomJxInterfaceItem *>(item);
    }
    static TComPtr<IJxInterfaceItemList> ListOf(std::initializer_list<IJxInterfaceItem *> items)
    {
        TComPtr<TJxInterfaceItemList> list(CreateObject<TJxInterfaceItemList>());
        for (IJxInterfaceItem *item : items) {
            list->Add(TComPtr<IInterface>(item));
        }
        return TComPtr<IJxInterfaceItemList>(list.Get());
    }
    // The tree written out: items by name, nested trees in brackets.
    static std::string Dump(TJxInterfaceItemList &tree)
    {
        std::string text;
        for (std::int32_t i = 0; i < tree.GetCount(); ++i) {
            text += i > 0 ? " " : "";
            TComPtr<IJxInterfaceItem> item;
            // An entry is tried as an item first. What is not an item is taken for a nested list,
            // and the cast below is not tested, so trees must hold nothing else.
            if (Supports(tree.Get(i).Get(), item)) {
                text += item->GetItemName();
            } else {
                TComPtr<IJxInterfaceItemList> nested;
                Supports(tree.Get(i).Get(), nested);
                text += "[" + Dump(*dynamic_cast<TJxInterfaceItemList *>(nested.Get())) + "]";
            }
        }
        return text;
    }
};

TEST_F(InterfaceItemListRoutinesTest, SortsByCategoryThenGathersGroups)
{
    struct TCase
    {
        std::vector<TUICategory> Categories;
        std::vector<std::uint32_t> Groups;
        std::vector<std::string> Expected;
    };
    // Sorting by category keeps the order of equal entries: 5, 1, 5, 1 gives L1, L3, L0, L2. Then
    // members of a group move up behind its first member: in the second case L2 shares group 9
    // with L0 and passes L1 despite its higher category. Negative categories come before 0.
    const TCase cases[] = {
        {{5, 1, 5, 1}, {0, 7, 0, 7}, {"L1.Level", "L3.Level", "L0.Level", "L2.Level"}},
        {{1, 2, 3}, {9, 0, 9}, {"L0.Level", "L2.Level", "L1.Level"}},
        {{3, -1, 3, 0}, {0, 0, 0, 0}, {"L1.Level", "L3.Level", "L0.Level", "L2.Level"}},
        {{1, 1, 2, 2, 3},
         {4, 5, 4, 5, 0},
         {"L0.Level", "L2.Level", "L1.Level", "L3.Level", "L4.Level"}},
        {{}, {}, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Categories.size());
        TComPtr<TJxInterfaceItemList> list(CreateObject<TJxInterfaceItemList>());
        for (std::size_t i = 0; i < c.Categories.size(); ++i) {
            // The number in the name is the position in the input, so the expected lists show
            // directly where an entry came from.
            list->Add(TComPtr<IInterface>(
                Item("L" + std::to_string(i) + ".Level", c.Categories[i], c.Groups[i])));
        }
        EXPECT_EQ(test::ItemNames(SortInterfaceItemList(list.Get()).Get()), c.Expected);
    }
}

TEST_F(InterfaceItemListRoutinesTest, TreesFoldCommonPathPartsAndSortByAverageCategory)
{
    // The two folders have the average (10 + 20) / 2 = 15 and so follow Count with its 5. Being
    // equal, Ch1 stays before Ch2.
    TComPtr<IJxInterfaceItemList> list = ListOf({Item("Ch1.Level", 10),
                                                 Item("Ch1.Coupling", 20),
                                                 Item("Ch2.Level", 10),
                                                 Item("Ch2.Coupling", 20),
                                                 Item("Count", 5)});
    TComPtr<TJxInterfaceItemList> tree = CreateInterfaceItemTree(list.Get());
    EXPECT_EQ(Dump(*tree), "Count [Ch1.Level Ch1.Coupling] [Ch2.Level Ch2.Coupling]");
    // A folder counts as one entry with its own average, and 35 / 3 is cut to 11.
    EXPECT_EQ(GetAverageCategory(*tree), 11); // (5 + 15 + 15) / 3
    // Count has no dot in its name and therefore no path part, unlike the entries of the folder
    // below.
    EXPECT_EQ(GetFirstItemPathPart(*tree, 0), "");
    TComPtr<IJxInterfaceItemList> nested;
    ASSERT_TRUE(Supports(tree->Get(1).Get(), nested));
    EXPECT_EQ(GetFirstItemPathPart(*dynamic_cast<TJxInterfaceItemList *>(nested.Get()), 0), "Ch1");

    struct TCase
    {
        std::vector<std::string> Names;
        std::string Expected;
    };
    // A single item gets no folder, and "Ch1" and "CH1" do not fold together because case counts.
    // Folding repeats at each level: all three names share A, and two of them share A.B inside it.
    // The categories are equal here, and the expected order follows the names, not the order of
    // adding.
    const TCase cases[] = {
        {{"Ch1.Level"}, "Ch1.Level"},
        {{"Ch1.Level", "CH1.Count"}, "CH1.Count Ch1.Level"},
        {{"A.Ratio", "A.B.Level", "A.B.Count"}, "[[A.B.Count A.B.Level] A.Ratio]"},
        {{}, ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Expected);
        TComPtr<TJxInterfaceItemList> items(CreateObject<TJxInterfaceItemList>());
        for (const std::string &name : c.Names) {
            items->Add(TComPtr<IInterface>(Item(name)));
        }
        TComPtr<TJxInterfaceItemList> result = CreateInterfaceItemTree(items.Get());
        EXPECT_EQ(Dump(*result), c.Expected);
    }
}

TEST_F(InterfaceItemListRoutinesTest, AverageCategoryTruncatesTowardZero)
{
    TComPtr<TJxInterfaceItemList> tree(CreateObject<TJxInterfaceItemList>());
    // An empty list gives 0 instead of dividing by its count, and an index without an entry gives
    // an empty path part.
    EXPECT_EQ(GetAverageCategory(*tree), 0);
    EXPECT_EQ(GetFirstItemPathPart(*tree, 0), "");
    tree->Add(TComPtr<IInterface>(Item("Level", -1)));
    tree->Add(TComPtr<IInterface>(Item("Count", 0)));
    // (-1 + 0) / 2 is -0.5 and becomes 0, where rounding down would give -1.
    EXPECT_EQ(GetAverageCategory(*tree), 0);
    tree->Add(TComPtr<IInterface>(Item("Ratio", -4)));
    // (-1 + 0 - 4) / 3 is about -1.67 and becomes -1, not -2.
    EXPECT_EQ(GetAverageCategory(*tree), -1);
}

TEST_F(InterfaceItemListRoutinesTest, Selections)
{
    IJxInterfaceItem *level = Item("Ch1.Level", 3);
    IJxInterfaceItem *coupling = Item("Ch1.Coupling", 7);
    // Shares its first letters with "Ch1" but is another path part, so the selection by path must
    // leave it out.
    IJxInterfaceItem *other = Item("Ch12.Level", 5);
    TComPtr<IJxInterfaceItemList> list = ListOf({level, coupling, other});
    const Variant ch1[] = {Variant(u"Ch1")};
    EXPECT_EQ(test::ItemNames(SelectInterfaceItemsByPath(list.Get(), ch1).Get()),
              (std::vector<std::string>{"Ch1.Level", "Ch1.Coupling"}));
    // An empty path selects nothing, not everything.
    EXPECT_EQ(SelectInterfaceItemsByPath(list.Get(), {}).Get()->GetCount(), 0);
    // The upper bound belongs to the range: category 7 is taken, and 3 lies below it.
    EXPECT_EQ(test::ItemNames(SelectInterfaceItemsByCategory(list.Get(), 4, 7).Get()),
              (std::vector<std::string>{"Ch1.Coupling", "Ch12.Level"}));
    // The result follows the order of the names asked for. A repeated name yields its item twice
    // and an unknown one is skipped.
    const std::string names[] = {"Ch12.Level", "Nothing", "Ch12.Level"};
    EXPECT_EQ(test::ItemNames(SelectInterfaceItemsByName(list.Get(), names).Get()),
              (std::vector<std::string>{"Ch12.Level", "Ch12.Level"}));
    // With nothing to append the same list comes back, not a copy.
    EXPECT_EQ(AppendInterfaceItem(list.Get(), nullptr).Get(), list.Get());
    // Here a new list is made. An item already in it is added again, as duplicates are not
    // filtered.
    TComPtr<IJxInterfaceItemList> appended = AppendInterfaceItem(list.Get(), level);
    EXPECT_EQ(test::ItemNames(appended.Get()),
              (std::vector<std::string>{"Ch1.Level", "Ch1.Coupling", "Ch12.Level", "Ch1.Level"}));
    EXPECT_EQ(list->GetCount(), 3) << "the input stays";
}

TEST_F(InterfaceItemListRoutinesTest, ANilListReadsAsAnEmptyOne)
{
    IJxInterfaceItem *level = Item("Level");
    const Variant parts[] = {Variant(u"Level")};
    const std::string names[] = {"Level"};
    struct TCase
    {
        const char *Routine;
        std::function<TComPtr<IJxInterfaceItemList>()> Run;
        std::vector<std::string> Expected;
    };
    // The lambdas give routines with different parameters one common form. They capture the locals
    // above by reference, which is fine as they run inside this test. The tree routine returns a
    // pointer to the class, so its result is wrapped as the interface first.
    const TCase cases[] = {
        {"Append", [&] { return AppendInterfaceItem(nullptr, level); }, {"Level"}},
        {"ByPath", [&] { return SelectInterfaceItemsByPath(nullptr, parts); }, {}},
        {"ByCategory", [&] { return SelectInterfaceItemsByCategory(nullptr, -1, 10000); }, {}},
        {"ByName", [&] { return SelectInterfaceItemsByName(nullptr, names); }, {}},
        {"Sort", [&] { return SortInterfaceItemList(nullptr); }, {}},
        {"Tree",
         [&] { return TComPtr<IJxInterfaceItemList>(CreateInterfaceItemTree(nullptr).Get()); },
         {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Routine);
        const TComPtr<IJxInterfaceItemList> result = c.Run();
        // The result must be a real list even when it is empty, so callers can use it without a
        // null check.
        ASSERT_TRUE(result) << "a new list";
        EXPECT_EQ(test::ItemNames(result.Get()), c.Expected);
    }
    EXPECT_FALSE(AppendInterfaceItem(nullptr, nullptr)) << "nothing to append: the nil list";
}

TEST_F(InterfaceItemListRoutinesTest, MergedListOfASelection)
{
    EXPECT_FALSE(CreateMergedInterfaceItemList(nullptr));
    TComPtr<IJxInterfaceItemList> first = ListOf({Item("Level"), Item("Count")});
    const std::vector<TComPtr<IInterface>> one{TComPtr<IInterface>(first.Get())};
    // A selection of one object gets that object's own list back, without a copy, so changing the
    // result would change the original.
    EXPECT_EQ(CreateMergedInterfaceItemList(&one).Get(), first.Get());

    // An object without an item list does not narrow the result: Level and Count both remain, but
    // in a new list, because two objects are selected.
    TComPtr<test::TProbe> noItems(CreateObject<test::TProbe>());
    const std::vector<TComPtr<IInterface>> two{TComPtr<IInterface>(noItems->Self()),
                                               TComPtr<IInterface>(first.Get())};
    TComPtr<IJxInterfaceItemList> merged = CreateMergedInterfaceItemList(&two);
    EXPECT_NE(merged.Get(), first.Get());
    EXPECT_EQ(test::ItemNames(merged.Get()), (std::vector<std::string>{"Level", "Count"}));

    // The second object offers Level alone. Count is not found in both lists and drops out, and
    // the two Level items become one entry.
    TJxPropertyObject *bLevel = Items.Property(B, "Level");
    TComPtr<IJxInterfaceItemList> second = ListOf({static_cast<TCustomJxInterfaceItem *>(bLevel)});
    const std::vector<TComPtr<IInterface>> both{TComPtr<IInterface>(first.Get()),
                                                TComPtr<IInterface>(second.Get())};
    EXPECT_EQ(test::ItemNames(CreateMergedInterfaceItemList(&both).Get()),
              (std::vector<std::string>{"Level"}));
}

} // namespace
} // namespace kelvara
