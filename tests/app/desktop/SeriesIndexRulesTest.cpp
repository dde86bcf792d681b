/*
 * Checks how the text of a series index becomes numbers for a scrolling window over data files.
 * IndexText renders TSection values as text, ReadSeriesIndexText turns that into series with a
 * window size, step and last start, and those numbers then feed ClampSeriesPosition,
 * SeriesNavigationEnabled and SeriesFilesShown. The expected columns depend on each other, so
 * changing one section value usually moves several of them.
 */
#include "app/desktop/SeriesIndexRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kelvara {
namespace {

// One section of an index text; an empty value leaves the key out.
struct TSection
{
    std::string Name;
    std::string FileName;
    std::string FileCount;
    std::string DataSize;
    std::string SampleFrequency;
};

// Sections keep their list order, which the tests need when they address Series[0] and Series[1].
// Values go in as raw text, so malformed numbers reach the reader unchanged.
WideString IndexText(const std::vector<TSection> &sections)
{
    std::string text;
    for (const TSection &s : sections) {
        text += "[" + s.Name + "]\n";
        const auto key = [&](const char *name, const std::string &value) {
            if (!value.empty()) {
                text += std::string(name) + "=" + value + "\n";
            }
        };
        key("FileName", s.FileName);
        key("FileCount", s.FileCount);
        key("DataSize", s.DataSize);
        key("SampleFrequency", s.SampleFrequency);
    }
    return Utf8ToWide(text);
}

// The defaults give 10 files with a duration of 1000 / 1000 = 1 each. The name is used twice in
// the braces, so it is copied; moving it into the first field would spoil the stem.
TSection Series(std::string name,
                std::string count = "10",
                std::string size = "1000",
                std::string frequency = "1000")
{
    return {name, name + "_", std::move(count), std::move(size), std::move(frequency)};
}

TEST(SeriesIndexRules, TwoEqualSeriesGiveTheWindowAndTheFilesOfAPosition)
{
    TJXIDXIndex index;
    ASSERT_TRUE(ReadSeriesIndexText(IndexText({Series("A"), Series("B")}), index));
    ASSERT_EQ(index.Series.size(), 2U);
    EXPECT_EQ(index.Series[1].sName, u"B");
    EXPECT_EQ(index.Series[1].sFileName, u"B_");
    EXPECT_EQ(index.Series[0].nFileCount, 10);
    EXPECT_EQ(index.Series[0].nDataSize, 1000);
    EXPECT_DOUBLE_EQ(index.Series[0].dDuration, 1);
    // The window holds four files of duration 1, and the last start is 10 - 4 = 6.
    EXPECT_DOUBLE_EQ(index.ViewSize, 4);
    EXPECT_DOUBLE_EQ(index.ViewStep, 1);
    EXPECT_DOUBLE_EQ(index.PositionMax, 6);
    EXPECT_TRUE(index.LabelVisible);

    struct TCase
    {
        double Position;
        std::int32_t First, Last;
    };
    // At 2.5 the window reaches 6.5 and touches five files, 2 to 6. At 0 it ends exactly where
    // file 4 begins, and that file does not count.
    for (const TCase c : {TCase{0, 0, 3}, TCase{2.5, 2, 6}, TCase{6, 6, 9}}) {
        for (const TJXIDXInfo &series : index.Series) {
            const TSeriesFileRange range = SeriesFilesShown(series, c.Position, index.ViewSize);
            EXPECT_EQ(range.First, c.First) << c.Position;
            EXPECT_EQ(range.Last, c.Last) << c.Position;
        }
    }
    const TSeriesFileRange first = SeriesFilesShown(index.Series[0], 0, index.ViewSize);
    // File numbers are zero-based in the range but one-based in the caption.
    EXPECT_EQ(SeriesLabelCaption(u"%d to %d of %d", first.First, first.Last, 10), u"1 to 4 of 10");
}

TEST(SeriesIndexRules, TheWindowFollowsTheLargestSeries)
{
    struct TCase
    {
        const char *What;
        std::vector<TSection> Sections;
        double ViewSize, Step, PositionMax;
        bool LabelVisible;
    };
    // Capped window: a file lasts 20, the window 50,000,000 / 1,000,000 = 50, the last start is 10
    // x 20 - 50 = 150. Mixed maxima: the largest size 2000 over the largest frequency 4000 gives
    // step 0.5 and window 2, while the end comes from the longest series, 10 x 2 - 2 = 18. Two
    // files under a window of 4 give a last start of -2. The label stays visible only where the
    // series agree in count and duration.
    const std::vector<TCase> cases{
        // 4 x 20,000,000 samples are capped at 50,000,000.
        {"capped window", {Series("A", "10", "20000000", "1000000")}, 50, 20, 150, true},
        {"different durations",
         {Series("A", "10", "1000", "1000"), Series("B", "10", "500", "1000")},
         4,
         1,
         6,
         false},
        {"different counts", {Series("A", "10"), Series("B", "20")}, 4, 1, 16, false},
        // Size and frequency maxima from different series.
        {"mixed maxima",
         {Series("A", "10", "2000", "1000"), Series("B", "10", "1000", "4000")},
         2,
         0.5,
         18,
         false},
        {"shorter than the window", {Series("A", "2")}, 4, 1, -2, true},
    };
    for (const TCase &c : cases) {
        TJXIDXIndex index;
        ASSERT_TRUE(ReadSeriesIndexText(IndexText(c.Sections), index)) << c.What;
        EXPECT_DOUBLE_EQ(index.ViewSize, c.ViewSize) << c.What;
        EXPECT_DOUBLE_EQ(index.ViewStep, c.Step) << c.What;
        EXPECT_DOUBLE_EQ(index.PositionMax, c.PositionMax) << c.What;
        EXPECT_EQ(index.LabelVisible, c.LabelVisible) << c.What;
    }
}

TEST(SeriesIndexRules, MalformedIndexesAreRefused)
{
    struct TCase
    {
        const char *What;
        std::vector<TSection> Sections;
    };
    // Each row spoils one thing, and one bad section refuses the whole text. In the overflow row
    // both numbers are valid alone, but 9E18 / 1E-300 exceeds the range of a double. The stem rows
    // fill TSection directly because Series derives the stem from the name.
    const std::vector<TCase> cases{
        {"no section", {}},
        {"file count missing in one section", {Series("A"), Series("B", "")}},
        {"file count 0", {Series("A", "0")}},
        {"file count not a number", {Series("A", "ten")}},
        {"file count too large", {Series("A", "2000000000")}},
        {"file count above the limit", {Series("A", "10000001")}},
        {"data size missing", {Series("A", "10", "")}},
        {"data size negative", {Series("A", "10", "-5")}},
        {"frequency 0", {Series("A", "10", "1000", "0")}},
        {"frequency not finite", {Series("A", "10", "1000", "INF")}},
        {"frequency not a number", {Series("A", "10", "1000", "NAN")}},
        {"duration overflows", {Series("A", "10", "9000000000000000000", "1E-300")}},
        {"empty stem", {{"A", "", "10", "1000", "1000"}}},
        {"stem leaves the folder", {{"A", "../x", "10", "1000", "1000"}}},
        {"stem with a separator", {{"A", "sub/x", "10", "1000", "1000"}}},
        {"stem with a backslash", {{"A", "sub\\x", "10", "1000", "1000"}}},
        {"absolute stem", {{"A", "/tmp/x", "10", "1000", "1000"}}},
    };
    for (const TCase &c : cases) {
        TJXIDXIndex index;
        EXPECT_FALSE(ReadSeriesIndexText(IndexText(c.Sections), index)) << c.What;
    }
    // The largest accepted count, one below the refused 10000001, fixes the limit from both sides.
    TJXIDXIndex index;
    EXPECT_TRUE(ReadSeriesIndexText(IndexText({Series("A", "10000000")}), index));
}

TEST(SeriesIndexRules, PositionsStayInRangeAndSetTheNavigation)
{
    struct TCase
    {
        double Position, Max, Clamped;
        bool Back, Forward;
    };
    // NaN compares false with every number, so plain bound checks could let it through; it has to
    // end at a valid start like any other request.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<TCase> cases{
        {-1, 6, 0, false, true},
        {0, 6, 0, false, true},
        {2.5, 6, 2.5, true, true},
        {7, 6, 6, true, false},
        {nan, 6, 0, false, true},
        // A series shorter than the window: the lower bound is tested first, so the negative
        // maximum wins over every request, a step back below 0 included, and nothing moves.
        {-1, -2, -2, false, false},
        {-7, -2, -2, false, false},
        {0, -2, -2, false, false},
        {5, -2, -2, false, false},
        {nan, -2, -2, false, false},
        // A maximum start below the window's size can still be reached.
        {0, 3, 0, false, true},
        {3, 3, 3, true, false},
    };
    for (const TCase &c : cases) {
        const double p = ClampSeriesPosition(c.Position, c.Max);
        EXPECT_DOUBLE_EQ(p, c.Clamped) << c.Position << " " << c.Max;
        TJXIDXIndex index;
        index.ViewSize = 4;
        index.PositionMax = c.Max;
        // Navigation is asked about the clamped position, not the requested one: a request of 7
        // with maximum 6 becomes 6, where only going back is possible.
        const TSeriesNavigationState state = SeriesNavigationEnabled(index, p);
        EXPECT_EQ(state.Back, c.Back) << c.Position << " " << c.Max;
        EXPECT_EQ(state.Forward, c.Forward) << c.Position << " " << c.Max;
    }

    // The shorter series' window starts before the files: first is 0.
    TJXIDXIndex index;
    ASSERT_TRUE(ReadSeriesIndexText(IndexText({Series("A", "2")}), index));
    // The last start is 2 - 4 = -2, so the window spans -2 to 2 and covers both files.
    const TSeriesFileRange range = SeriesFilesShown(
        index.Series[0], ClampSeriesPosition(0, index.PositionMax), index.ViewSize);
    EXPECT_EQ(range.First, 0);
    EXPECT_EQ(range.Last, 1);
    // A window behind a shorter series shows none of its files.
    ASSERT_TRUE(ReadSeriesIndexText(IndexText({Series("A", "20"), Series("B", "3")}), index));
    // B ends at 3, before the window at 10 begins. The index is reused from the read above, so
    // this also needs the reader to replace the old series: if it appended, Series[1] would be A.
    EXPECT_TRUE(SeriesFilesShown(index.Series[1], 10, index.ViewSize).Empty());
}

TEST(SeriesIndexRules, NamesOfDataFilesAndObjects)
{
    TJXIDXInfo series;
    series.sName = u"Rec";
    series.sFileName = u"20240102_030405_Rec_";
    // Numbers are padded to six digits but longer ones are not cut, and a slash is added only if
    // the folder does not end with one.
    EXPECT_EQ(SeriesIndexDataFile(u"/data/series", series, 7),
              u"/data/series/20240102_030405_Rec_000007.jxo");
    EXPECT_EQ(SeriesIndexDataFile(u"/data/", series, 1234567),
              u"/data/20240102_030405_Rec_1234567.jxo");
    // The alias is built from the series name, not from the file stem.
    EXPECT_EQ(SeriesObjectAlias(series, 12), u"Rec.000012");
}

} // namespace
} // namespace kelvara
