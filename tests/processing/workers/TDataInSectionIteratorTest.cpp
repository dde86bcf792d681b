#include "processing/workers/TDataInSectionIterator.h"

#include "SectionTestData.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TArrayNew.h"
#include "data/objects/JXDataCreation.h"
#include "signals/TJXDataDeque.h"

#include <gtest/gtest.h>
#include <random>
#include <random>

namespace kelvara {
namespace {

using test::Samples;

struct TVisit
{
    std::int64_t Begin, End;
    bool FirstData;
    std::int32_t Length;
    bool HasData;
    friend bool operator==(const TVisit &, const TVisit &) = default;
};

std::vector<TVisit> WalkWith(TDataInSectionIterator &iterator, TSection64 section)
{
    std::vector<TVisit> visits;
    iterator.SelectSection(section);
    while (iterator.Next()) {
        visits.push_back({iterator.CurrentDataSection().nBegin,
                          iterator.CurrentDataSection().nEnd,
                          iterator.FirstData(),
                          iterator.DataLength(),
                          iterator.CurrentInfo().Data != nullptr});
    }
    return visits;
}

class TDataInSectionIteratorTest : public ::testing::Test
{
protected:
    TJXDataDeque Queue;
    TDataInSectionIterator Iterator{&Queue};

    std::vector<TVisit> Walk(TSection64 section) { return WalkWith(Iterator, section); }
};

TEST_F(TDataInSectionIteratorTest, VisitsThePartsOfTheBlocksInsideASection)
{
    Queue.PushBack(Samples(10, 19).Get());
    Queue.PushBack(Samples(20, 19).Get()); // empty array inside the section
    Queue.PushBack(Samples(20, 29).Get());
    Queue.PushBack(Samples(40, 49).Get());
    Iterator.Access();
    struct TCase
    {
        TSection64 Section;
        std::vector<TVisit> Visits;
    };
    const TCase cases[] = {
        // began before the front block: continues a cached value
        {{5, 12}, {{10, 12, false, 3, true}}},
        {{12, 24}, {{12, 19, true, 8, true}, {20, 24, false, 5, true}}},
        // consecutive section starting in the block the last one ended in
        {{25, 42}, {{25, 29, true, 5, true}, {40, 42, false, 3, true}}},
        // wholly in the gap between two blocks
        {{31, 38}, {}},
        {{50, 60}, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Section.nBegin);
        EXPECT_EQ(Walk(c.Section), c.Visits);
    }
    // Rewind walks the same blocks again.
    Iterator.SelectSection({12, 24});
    while (Iterator.Next()) {
    }
    Iterator.Rewind();
    ASSERT_TRUE(Iterator.Next());
    EXPECT_EQ(Iterator.DataStart(), 2);
    Iterator.UnAccess();
}

// A section selected right after another is looked for first in the block the other ended
// in; it must visit what a search over all blocks visits, also where that block is empty,
// the front block is cut, blocks leave gaps, a section spans several blocks, or the next
// section lies before the last (as the pending section's span is followed by its sections).
TEST_F(TDataInSectionIteratorTest, ConsecutiveSectionsVisitWhatASearchOverAllBlocksVisits)
{
    std::mt19937 random(97);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        Queue.Clear();
        std::int64_t at = 0;
        for (int b = 0; b < 6; ++b) {
            if (random() % 3 == 0) {
                at += static_cast<std::int64_t>(random() % 4); // a gap
            }
            const auto length = static_cast<std::int64_t>(random() % 9); // 0: an empty block
            Queue.PushBack(Samples(at, at + length - 1).Get());
            at += length;
        }
        const std::int64_t from =
            random() % 2 == 0 ? UnsetIndex : static_cast<std::int64_t>(random() % 6);
        TDataInSectionIterator reference(&Queue);
        Iterator.SetFrontFrom(from);
        reference.SetFrontFrom(from);
        Iterator.Access();
        reference.Access();
        for (std::int64_t begin = -2, step = 0; begin <= at + 2 && step < 200; ++step) {
            const std::int64_t end = begin + static_cast<std::int64_t>(random() % 12) - 1;
            SCOPED_TRACE(begin);
            SCOPED_TRACE(end);
            // An empty section makes the reference forget the block of the last one.
            reference.SelectSection(EmptySection64);
            EXPECT_EQ(Walk({begin, end}), WalkWith(reference, {begin, end}));
            begin = random() % 4 == 0 ? begin - static_cast<std::int64_t>(random() % 10)
                                      : std::max(begin, end) + 1;
        }
        reference.UnAccess();
        Iterator.UnAccess();
    }
}

TEST_F(TDataInSectionIteratorTest, NumericDataWithoutArrayIsVisitedWithoutRawElements)
{
    Queue.PushBack(CreateNumericData(u"V").Get());
    Iterator.Access();
    EXPECT_EQ(Iterator.Infos()[0].ElementType, vtFloat64);
    EXPECT_EQ(Iterator.Infos()[0].Data, nullptr);
    EXPECT_TRUE(Walk({0, 5}).empty()); // an empty range: nothing inside
    Iterator.UnAccess();
}

TEST_F(TDataInSectionIteratorTest, RawAccessIsReleasedAfterUnAccessAndOnErrors)
{
    TComPtr<TJXDataNumeric> block = Samples(0, 9);
    auto *stored = static_cast<TArrayNew<double> *>(block->GetArray().Get());
    Queue.PushBack(block.Get());
    Iterator.Access();
    EXPECT_EQ(stored->AccessCount(), 1);
    Iterator.UnAccess();
    EXPECT_EQ(stored->AccessCount(), 0);

    // A block the iterator cannot read: what was taken before it is released.
    Queue.PushBack(CreateEmptyData().Get());
    EXPECT_THROW(Iterator.Access(), EJXDUnsupportedData);
    EXPECT_EQ(stored->AccessCount(), 0);

    // A kernel raising between Access and UnAccess.
    Queue.PopFront();
    Queue.Clear();
    Queue.PushBack(block.Get());
    try {
        Iterator.Access();
        struct TRelease
        {
            TDataInSectionIterator &It;
            ~TRelease() { It.UnAccess(); }
        } release{Iterator};
        throw EJXDInvalidData();
    } catch (const EJXDInvalidData &) {
    }
    EXPECT_EQ(stored->AccessCount(), 0);
}

} // namespace
} // namespace kelvara
