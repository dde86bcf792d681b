/*
 * Tests the sources that cut an index range into sections: an explicit list, one section growing
 * with its stream, and a linear axis. A source is created or fed, prepared for a data range and
 * then read; clearing the processed sections comes before the next preparation. The pending
 * section is the one the range has not yet completed. The last test covers the rounding helper of
 * the trigger worker.
 */
#include "processing/workers/TBaseSections.h"

#include "SectionTestData.h"
#include "data/arrays/TArrayNew.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataLinear.h"
#include "platform/rtl/Exception.h"
#include "processing/workers/TCustomWorkerDataTrigger.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using test::IndexBase;
using test::Samples;

using TPair = std::pair<std::int64_t, std::int64_t>;

// Makes a section comparable and printable as one value, so a failed check shows both bounds.
TPair P(const TSection64 &s)
{
    const std::int64_t begin = s.nBegin;
    const std::int64_t end = s.nEnd;
    return {begin, end};
}

// The prepared sections and the pending one, read inside Access.
struct TPrepared
{
    std::vector<TSection64> Sections;
    TSection64 Pending;
};

// Copies everything out before UnAccess, so the tests can look at it afterwards. GetSection takes
// an offset from 0, not the running section number.
TPrepared Read(TBaseSections &sections)
{
    TPrepared result;
    sections.Access();
    for (std::int32_t i = 0; i < sections.SectionCount(); ++i) {
        result.Sections.push_back(sections.GetSection(i));
    }
    result.Pending = sections.PendingSection();
    sections.UnAccess();
    return result;
}

TEST(TBaseSectionsTest, IndexListCountsCompleteSectionsAndNamesThePendingOne)
{
    std::unique_ptr<TBaseSections> sections;
    ASSERT_TRUE(TBaseSectionsExplicit::TryCreate(IndexBase({10, 20, 30}).Get(), sections));
    // Three entries bound two sections, [10, 19] and [20, 29]. Data up to 25 completes only the
    // first.
    ASSERT_TRUE(sections->Prepare(0, 25));
    const TPrepared prepared = Read(*sections);
    ASSERT_EQ(prepared.Sections.size(), 1u);
    EXPECT_EQ(P(prepared.Sections[0]), TPair(10, 19));
    EXPECT_EQ(P(prepared.Pending), TPair(20, 29));
    EXPECT_EQ(sections->SectionsLow(), 0);

    // After the evaluated section the list starts at its closing entry.
    sections->ClearProcessedSections();
    ASSERT_TRUE(sections->Prepare(20, 40));
    const TPrepared next = Read(*sections);
    ASSERT_EQ(next.Sections.size(), 1u);
    EXPECT_EQ(P(next.Sections[0]), TPair(20, 29));
    EXPECT_EQ(sections->SectionsLow(), 1);
}

TEST(TBaseSectionsTest, SectionListSkipsAnEmptyEntryAfterTheLastCompleteOne)
{
    // The third entry ends before it begins, which makes it empty, so it must not count although
    // the data reaches far beyond it.
    const std::vector<TSection64> entries{{0, 9}, {10, 19}, {30, 20}};
    TComPtr<TJXCustomData> base = NewData<TJXCustomData>();
    base->SetArray(TJXArray::CreateOfRaw(vtSection64, entries.data(), 3, 0));
    std::unique_ptr<TBaseSections> sections;
    ASSERT_TRUE(TBaseSectionsExplicit::TryCreate(base.Get(), sections));
    ASSERT_TRUE(sections->Prepare(0, 100));
    EXPECT_EQ(sections->SectionCount(), 2);
}

TEST(TBaseSectionsTest, FractionalIndexBaseRaisesWhenPrepared)
{
    TComPtr<IArrayNewOf<TIndexFloat64>> starts = TArrayNew<TIndexFloat64>::Create(3, 0);
    TComPtr<TJXCustomData> base = NewData<TJXCustomData>();
    base->SetArray(starts);
    std::unique_ptr<TBaseSections> sections;
    // Creation accepts the fractional list; the element type is refused only by Prepare, so
    // callers must expect the exception there.
    ASSERT_TRUE(TBaseSectionsExplicit::TryCreate(base.Get(), sections));
    try {
        sections->Prepare(0, 100);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"StripBaseSections invalid data");
    }
}

TEST(TBaseSectionsTest, SingleSectionGrowsWithTheStreamAndRestartsOnABlock)
{
    TBaseSectionsSingle single;
    struct TStep
    {
        std::int64_t First, Last;
        std::uint32_t Flags;
        TSection64 Expected;
        bool Incomplete;
    };
    // The second step continues the stream and keeps the begin at 0. The third lacks the continue
    // flag, so it starts afresh at 300, and its end flag makes the section complete.
    const TStep steps[] = {
        {0, 99, 0, {0, 99}, true},
        {100, 199, DataFlagContinues, {0, 199}, true},
        {300, 349, DataFlagEnds, {300, 349}, false},
    };
    for (const TStep &step : steps) {
        SCOPED_TRACE(step.First);
        ASSERT_TRUE(single.AppendBaseFromData(Samples(step.First, step.Last, step.Flags).Get()));
        ASSERT_TRUE(single.Prepare(step.Expected.nBegin, step.Last));
        const TPrepared prepared = Read(single);
        ASSERT_EQ(prepared.Sections.size(), 1u);
        EXPECT_EQ(P(prepared.Sections[0]), P(step.Expected));
        EXPECT_EQ(single.LastSectionIncomplete(), step.Incomplete);
        // Holds after the last step too: the end of the data is not reported as the end of the
        // base.
        EXPECT_FALSE(single.BaseEnds());
        // Clearing must not forget an incomplete section, or the second step would begin at 100
        // instead of 0.
        single.ClearProcessedSections();
    }
}

TEST(TBaseSectionsTest, LinearSectionsAreTheSamplesOfTheAxis)
{
    TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(/*continuous=*/true);
    // The axis now begins at index 5, so section numbers and offsets differ.
    axis->SetArray(axis->GetArray()->SliceFromTo(5, 104));
    std::unique_ptr<TBaseSections> sections;
    ASSERT_TRUE(TBaseSectionsLinear::TryCreate(axis.Get(), sections));
    EXPECT_FALSE(TBaseSectionsLinear::CompatibleBase(IndexBase({0, 1}).Get()));
    ASSERT_TRUE(sections->Prepare(0, 50));
    EXPECT_EQ(sections->SectionsLow(), 5);
    // The range asked for starts at 0 but the axis at 5: samples 5 to 50 give 46 sections. Offset
    // 3 is then sample 8, and the pending section is the next sample, 51.
    EXPECT_EQ(sections->SectionCount(), 46);
    EXPECT_EQ(P(sections->GetSection(3)), TPair(8, 8));
    EXPECT_EQ(P(sections->PendingSection()), TPair(51, 51));
}

TEST(TBaseSectionsTest, BelowIsTheLargestIntegerStrictlyBelow)
{
    // A whole number maps to its predecessor, 5.0 to 4, while 5.3 maps to 5. Negative values go
    // away from zero: -1.5 gives -2.
    const std::pair<double, std::int64_t> cases[] = {
        {5.0, 4}, {5.3, 5}, {-1.5, -2}, {-2.0, -3}, {0.0, -1}};
    for (const auto &[x, expected] : cases) {
        EXPECT_EQ(TCustomWorkerDataTrigger::Below(x), expected) << x;
    }
    // Saturates instead of wrapping.
    EXPECT_EQ(TCustomWorkerDataTrigger::Below(-1e300), INT64_MIN);
    // The upper limit stays one short of the maximum, so adding one to the result cannot overflow.
    EXPECT_EQ(TCustomWorkerDataTrigger::Below(1e300), INT64_MAX - 1);
}

} // namespace
} // namespace kelvara
