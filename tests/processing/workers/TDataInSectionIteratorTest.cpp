#include "processing/workers/TDataInSectionIterator.h"

#include "SectionTestData.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TArrayNew.h"
#include "data/objects/JXDataCreation.h"
#include "signals/TJXDataDeque.h"

#include <gtest/gtest.h>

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

class TDataInSectionIteratorTest : public ::testing::Test
{
protected:
    TJXDataDeque Queue;
    TDataInSectionIterator Iterator{&Queue};

    std::vector<TVisit> Walk(TSection64 section)
    {
        std::vector<TVisit> visits;
        Iterator.SelectSection(section);
        while (Iterator.Next()) {
            visits.push_back({Iterator.CurrentDataSection().nBegin,
                              Iterator.CurrentDataSection().nEnd,
                              Iterator.FirstData(),
                              Iterator.DataLength(),
                              Iterator.CurrentInfo().Data != nullptr});
        }
        return visits;
    }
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
