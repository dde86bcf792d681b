/*
 * Checks how element indices are carried between data and the axis its bases lead to. The cases
 * build short chains with Over, which puts an array on a base: floats over sections or index
 * positions, and those over an axis. Going down a chain yields a position in the axis; going up
 * turns an axis position into the element that covers it, clamped to the elements present. A
 * single section directly on an axis keeps the axis's index space, while several sections or index
 * positions form a new one. Empty arrays and null data are checked beside the ordinary cases.
 */
#include "NestedDataTestSupport.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXRecords.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/TJXDataLinear.h"
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using data_test::Make;
using data_test::Axis;
using data_test::Over;
using data_test::MessageOf;

TEST(DataIndexRoutinesTest, BaseKindsAndRanges)
{
    EXPECT_EQ(GetArrayBaseStructType(Make<TIndex64>({{1}}).Get()), bstIndex64);
    EXPECT_EQ(GetArrayBaseStructType(Make<TSectionFloat64>({{1, 2}}).Get()), bstSectionFloat64);
    EXPECT_EQ(GetArrayBaseStructType(Make<float>({1}).Get()), bstUnknown);
    EXPECT_EQ(GetBaseStructType(nullptr), bstUnknown);

    // The last argument of IntersectIndexRanges is the highest array index to use, not a count.
    // With 1 both ranges take part, so {0, 10} and {5, 20} give 5..10; with 0 only the first does,
    // and with -1 none, which gives 0..-1.
    const TIndexRange ranges[] = {{0, 10}, {5, 20}};
    TIndexRange out;
    EXPECT_EQ(IntersectIndexRanges(out, ranges, 1), MakeIndexRange(5, 10));
    EXPECT_EQ(out, MakeIndexRange(5, 10));
    const TIndexRange apart[] = {{0, 4}, {5, 9}};
    EXPECT_EQ(IntersectIndexRanges(out, apart, 1), TIndexRange{});
    EXPECT_EQ(IntersectIndexRanges(out, apart, 0), MakeIndexRange(0, 4));
    EXPECT_EQ(IntersectIndexRanges(out, apart, -1), MakeIndexRange(0, -1));
    // The first half lands in the low 32 bits as a bare bit pattern. The -1 must not be
    // sign-extended over the high half, which has to stay 2.
    EXPECT_EQ(MakeInt64({-1, 2}), std::int64_t{0x00000002FFFFFFFF});
}

TEST(DataIndexRoutinesTest, PlainSectionsAreOneSectionOverOtherData)
{
    TComPtr<IJXData> axis = Axis();
    TComPtr<IJXData> section = Over(axis, Make<TSection32>({{100, 199}}));
    // A section over another section is still a section of its data, but not of a base, so the two
    // queries below disagree about it.
    TComPtr<IJXData> nested = Over(section, Make<TSection64>({{5, 6}}));
    TComPtr<IJXData> many = Over(axis, Make<TSection32>({{0, 9}, {20, 29}}));
    TIndexRange range;
    EXPECT_TRUE(IsSectionOfBase(section.Get(), range));
    EXPECT_EQ(range, MakeIndexRange(100, 199));
    EXPECT_FALSE(IsSectionOfBaseData(nested.Get()));
    EXPECT_TRUE(GetSectionOfData(nested.Get(), range));
    EXPECT_FALSE(IsSectionOfBaseData(many.Get()));
    EXPECT_TRUE(IsUsableIndexBase(section.Get()));
    EXPECT_FALSE(IsUsableIndexBase(many.Get()));
    EXPECT_FALSE(IsUsableIndexBase(nested.Get()));
    // Having no base at all counts as usable, unlike a base with several sections or with a
    // section over a section.
    EXPECT_TRUE(IsUsableIndexBase(nullptr));
    // Only a plain section is stepped over. Two sections cannot be skipped without losing the
    // mapping, so that data comes back itself.
    EXPECT_EQ(SkipSectionBase(section.Get()), axis);
    EXPECT_EQ(SkipSectionBase(many.Get()), many);
}

TEST(DataIndexRoutinesTest, IndexRangesOverAPlainSection)
{
    TComPtr<IJXData> axis = Axis();
    TComPtr<IJXData> section = Over(axis, Make<TSection32>({{100, 199}}));
    // The second argument of Make is the low index. The 100 floats therefore run from 100 to 199
    // and line up with the section they lie on.
    TComPtr<IJXData> data = Over(section, Make<float>(std::vector<float>(100), 100));
    EXPECT_EQ(GetFirstIndexIn(data.Get(), axis.Get()), 100);
    EXPECT_EQ(GetLastIndexIn(data.Get(), axis.Get(), false), 199);
    EXPECT_EQ(GetIndexCountIn(data.Get(), axis.Get()), 100);
    EXPECT_EQ(GetFirstIndexOfData(data.Get()), 100);
    TIndexRange range;
    EXPECT_TRUE(GetDataIndexRange(data.Get(), range));
    EXPECT_EQ(range, MakeIndexRange(100, 199));
    // Counted in its own space, a plain section is its section.
    EXPECT_TRUE(GetIndexRangeIn(section.Get(), range, nullptr, false));
    EXPECT_EQ(range, MakeIndexRange(100, 199));

    TComPtr<IJXData> many = Over(axis, Make<TSection32>({{0, 9}, {20, 29}}));
    // Two sections leave a gap from 10 to 19, so no single range describes them, and both calls
    // throw instead of returning an enclosing range.
    EXPECT_THROW(GetFirstIndexIn(many.Get(), nullptr), EJXDUnsupportedInputDataType);
    EXPECT_THROW(GetIndexRangeIn(many.Get(), range, nullptr, false), EJXDUnsupportedInputDataType);
    // Empty data is an ordinary false result, not an exception, and it resets the range left over
    // from the checks above.
    EXPECT_FALSE(GetIndexRangeIn(CreateEmptyData().Get(), range, nullptr, false));
    EXPECT_EQ(range, TIndexRange{});
    EXPECT_EQ(GetLastIndexIn(CreateEmptyData().Get(), nullptr, false), -1);

    EXPECT_EQ(GetValueVariant(data.Get(), 150), Variant(0.0));
    // Index 99 lies just below the low index 100. Reading outside the data gives an empty variant
    // rather than throwing.
    EXPECT_TRUE(VarIsEmpty(GetValueVariant(data.Get(), 99)));
}

// One row of the translation table: the element to translate, how to translate it, and the axis
// position expected.
struct TranslateCase
{
    std::int64_t nIndex;
    // Selects which end of the element's extent is wanted, the lower one when true. It also
    // decides the result for an index outside the data: 0 for the lower end, -1 for the upper.
    bool bFirst;
    // Widens the element over the free space up to its neighbours, so that it starts right after
    // the previous index position and ends right before the next.
    bool bSpread;
    // Puts the index positions on section 5..40 of the axis instead of on the axis itself, which
    // gives the outermost elements a limit to spread to.
    bool bOverSection;
    // Passed on to the float data. The table uses 4 and 5, and only with 5 does an element reach
    // up to the next index position without spreading.
    std::uint32_t flags;
    std::int64_t expected;
};

class TranslateThroughIndexData : public ::testing::TestWithParam<TranslateCase>
{};

TEST_P(TranslateThroughIndexData, GivesThePositionInTheAxis)
{
    const TranslateCase &c = GetParam();
    TComPtr<IJXData> axis = Axis();
    TComPtr<IJXData> indexBase = c.bOverSection ? Over(axis, Make<TSection32>({{5, 40}})) : axis;
    // Elements 0, 1 and 2 sit at axis positions 10, 20 and 30, which are the numbers the expected
    // values derive from.
    TComPtr<IJXData> index = Over(indexBase, Make<TIndex32>({{10}, {20}, {30}}));
    TComPtr<IJXData> data = Over(index, Make<float>({1, 2, 3}), c.flags);
    EXPECT_EQ(TranslateIndexToBase(data.Get(), c.nIndex, c.bFirst, axis.Get(), c.bSpread),
              c.expected);
}

// Element 1 sits at 20, so spreading makes it 11..29, between its neighbours at 10 and 30. Element
// 0 has no predecessor: its lower end stays at 10, or becomes 5 when the section supplies a limit.
// Element 2 likewise ends at 30 or at 40. With flags 5 element 1 already covers 20..29, and
// spreading no longer moves its start back to 11.
INSTANTIATE_TEST_SUITE_P(DataIndexRoutinesTest,
                         TranslateThroughIndexData,
                         ::testing::Values(TranslateCase{1, true, false, false, 4, 20},
                                           TranslateCase{1, false, false, false, 4, 20},
                                           TranslateCase{1, true, true, false, 4, 11},
                                           TranslateCase{1, false, true, false, 4, 29},
                                           TranslateCase{0, true, true, false, 4, 10},
                                           TranslateCase{0, true, true, true, 4, 5},
                                           TranslateCase{2, false, true, true, 4, 40},
                                           TranslateCase{2, false, true, false, 4, 30},
                                           // Continuous data reaches the next index.
                                           TranslateCase{1, false, false, false, 5, 29},
                                           TranslateCase{1, true, true, false, 5, 20},
                                           TranslateCase{7, true, false, false, 4, 0},
                                           TranslateCase{7, false, false, false, 4, -1}));

TEST(DataIndexRoutinesTest, TranslationEdges)
{
    TComPtr<IJXData> axis = Axis();
    TComPtr<IJXData> index = Over(axis, Make<TIndexFloat64>({{1.5}, {2.5}}));
    TComPtr<IJXData> data = Over(index, Make<float>({1, 2}));
    // Without a target base there is nothing to translate to, so the index is returned as given.
    EXPECT_EQ(TranslateIndexToBase(data.Get(), 1, true, nullptr, false), 1);
    // Positions 1.5 and 2.5 both become 2. Halves go to the even neighbour; plain rounding up
    // would give 3 for the second.
    EXPECT_EQ(TranslateIndexToBaseEx(data.Get(), 0, true, axis.Get()), 2);
    EXPECT_EQ(TranslateIndexToBaseEx(data.Get(), 1, true, axis.Get()), 2);
    TComPtr<IJXData> sections = Over(axis, Make<TSection64>({{0, 9}, {20, 29}}));
    TComPtr<IJXData> overSections = Over(sections, Make<float>({1, 2}));
    EXPECT_EQ(TranslateIndexToBaseEx(overSections.Get(), 1, true, axis.Get()), 20);
    EXPECT_EQ(TranslateIndexToBaseEx(overSections.Get(), 1, false, axis.Get()), 29);
    // Spreading also closes gaps between sections: element 1 starts at 10, right after 9, and
    // element 0 ends at 19, right before 20.
    EXPECT_EQ(TranslateIndexToBase(overSections.Get(), 1, true, axis.Get(), true), 10);
    EXPECT_EQ(TranslateIndexToBase(overSections.Get(), 0, false, axis.Get(), true), 19);
    TComPtr<IJXData> empty = Over(axis, nullptr);
    EXPECT_EQ(TranslateIndexRecursive(empty.Get(), 5, true, axis.Get(), {}), 0);
}

struct BaseIndexCase
{
    std::int64_t nBaseIndex;
    bool bLow;
    std::int64_t expected;
};

TEST(DataIndexRoutinesTest, BaseIndexOverSectionsAndIndices)
{
    // The section elements are numbered from 3, so the results are 3, 4 and 5. Position 25 lies
    // inside element 4. Position 15 lies in a gap, where bLow picks the element before it and
    // otherwise the one after. Positions outside all sections clamp to the first or last element.
    TComPtr<IJXData> sections = Over(Axis(), Make<TSection32>({{0, 9}, {20, 29}, {40, 49}}, 3));
    const BaseIndexCase sectionCases[] = {{25, true, 4},
                                          {25, false, 4},
                                          {15, true, 3},
                                          {15, false, 4},
                                          {-5, true, 3},
                                          {-5, false, 3},
                                          {45, false, 5},
                                          {99, false, 5},
                                          {35, false, 5}};
    for (const BaseIndexCase &c : sectionCases) {
        SCOPED_TRACE(c.nBaseIndex);
        EXPECT_EQ(GetBaseIndex(sections.Get(), c.nBaseIndex, c.bLow), c.expected);
    }
    // An index covers the positions up to the next index.
    TComPtr<IJXData> indices = Over(Axis(), Make<TIndex64>({{10}, {20}, {30}}));
    const BaseIndexCase indexCases[] = {
        {19, false, 0}, {21, false, 1}, {20, false, 1}, {31, true, 2}, {5, true, 0}};
    for (const BaseIndexCase &c : indexCases) {
        SCOPED_TRACE(c.nBaseIndex);
        EXPECT_EQ(GetBaseIndex(indices.Get(), c.nBaseIndex, c.bLow), c.expected);
    }
    // With no index positions the result is one below the low index, 7 - 1 = 6, which is not a
    // valid element.
    EXPECT_EQ(GetBaseIndex(Over(Axis(), Make<TIndex32>({}, 7)).Get(), 3, true), 6);
    EXPECT_EQ(MessageOf([] { GetBaseIndex(nullptr, 0, true); }),
              "GetBaseIndexRecursive ASubBase not found");
    EXPECT_EQ(MessageOf([] { GetBaseIndex(Over(Axis(), Make<float>({1})).Get(), 0, true); }),
              "GetBaseIndex can not handle sub base");
}

TEST(DataIndexRoutinesTest, ClampIndexToDataCarriesUpAndClamps)
{
    TComPtr<IJXData> axis = Axis();
    TComPtr<IJXData> sections = Over(axis, Make<TSection32>({{0, 9}, {20, 29}, {40, 49}}));
    TComPtr<IJXData> data = Over(sections, Make<float>({1, 2, 3}));
    EXPECT_EQ(ClampIndexToData(data.Get(), 25, axis.Get(), true), 1);
    EXPECT_EQ(ClampIndexToData(data.Get(), 15, axis.Get(), false), 1);
    EXPECT_EQ(ClampIndexToData(data.Get(), 500, axis.Get(), false), 2);
    // With a null base the index is already in the data's own space and is only clamped to 0..2.
    EXPECT_EQ(ClampIndexToData(data.Get(), 7, nullptr, false), 2);
    EXPECT_EQ(ClampIndexToData(data.Get(), -7, nullptr, false), 0);
    // A plain section on the way keeps the index space.
    TComPtr<IJXData> section = Over(axis, Make<TSection32>({{100, 199}}));
    TComPtr<IJXData> overSection = Over(section, Make<float>(std::vector<float>(100), 100));
    EXPECT_EQ(ClampIndexToData(overSection.Get(), 150, axis.Get(), true), 150);
    EXPECT_EQ(ClampIndexToData(overSection.Get(), 250, axis.Get(), true), 199);

    // An empty array with low index 5 has nothing to clamp to. The lower answer is 5 and the upper
    // 4, which together describe an empty range.
    TComPtr<IJXData> empty = Over(axis, Make<float>({}, 5));
    EXPECT_EQ(ClampIndexToData(empty.Get(), 9, nullptr, true), 5);
    EXPECT_EQ(ClampIndexToData(empty.Get(), 9, nullptr, false), 4);
    // A delta of 0.5 keeps this axis from matching the one in the chain, so the walk runs out of
    // bases and throws.
    auto otherAxis = NewData<TJXDataLinear>(/*continuous=*/true);
    otherAxis->SetDelta(0.5);
    EXPECT_EQ(MessageOf([&] { ClampIndexToData(data.Get(), 1, otherAxis.Get(), true); }),
              "GetBaseIndexRecursive ASubBase not found");
}

TEST(DataIndexRoutinesTest, CheckIndexBaseWantsOrderedIndices)
{
    // Equal neighbours are allowed, so index positions need only be non-decreasing; a single step
    // down, as from 5 to 4, is refused.
    TComPtr<IJXData> ordered = Over(Axis(), Make<TIndex32>({{1}, {1}, {4}}));
    TComPtr<IJXData> unordered = Over(Axis(), Make<TIndex32>({{5}, {4}}));
    EXPECT_TRUE(CheckIndexBase(ordered.Get()));
    EXPECT_FALSE(CheckIndexBase(unordered.Get()));
    EXPECT_FALSE(CheckBaseOfData(Over(unordered, Make<float>({1, 2})).Get()));
    EXPECT_TRUE(CheckBaseOfData(nullptr));
}

} // namespace
} // namespace kelvara
