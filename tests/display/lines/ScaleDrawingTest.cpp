/*
 * Checks a scale from its computed layout down to its pixels. The layout tests pass sizes and
 * positions straight to ComputeScaleLayout, while the picture tests draw a scale into an image, or
 * take a snapshot of it, and read pixels back. In a vertical scale positions count up from the
 * bottom but image rows count down from the top, so expected rows are the height less the
 * position. The drawing helper computes label positions for the image's height before it draws.
 */
#include "ScaleFixture.h"
#include "common/ui/CanvasDrawing.h"
#include "display/lines/ScaleLayout.h"
#include "display/lines/TCustomScale.h"
#include "platform/gui/TCanvas.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

// Keeps the order in which the layout placed the texts, so a comparison also shows that both end
// labels come before the middle ones.
std::vector<std::size_t> DrawnLabels(const TScaleLayout &layout)
{
    std::vector<std::size_t> drawn;
    for (const auto &text : layout.Texts) {
        drawn.push_back(text.Index);
    }
    return drawn;
}

TEST(ScaleLayoutTest, EndLabelPushedInwardsHidesTheMiddleLabelItTouches)
{
    const TDoubleArray labels{0, 0.2, 0.5, 1};
    const std::vector<TPoint> sizes(4, TPoint{20, 12});
    const TDoubleArray grid{0.5};
    TScaleLayoutInput input{.Orientation = TObjectOrientation::ooVertical,
                            .BR = {0, 0, 50, 100},
                            .GR = {0, 0, 50, 100},
                            .Labels = labels,
                            .TextSizes = sizes,
                            .MaxLabelWidth = 20,
                            .ShowBars = true,
                            .ShowUnit = true,
                            .UnitSize = {10, 12},
                            .GridPos = grid};
    TScaleLayout layout = ComputeScaleLayout(input);
    // h = 6: the first label moves from row 100 up to 92, its bar covers rows 84..100 and
    // hides the label at row 80 (text rows 74..86); the last label moves down to 8.
    ASSERT_TRUE(layout.HasBars);
    EXPECT_EQ(layout.BeginBar, (TRect{1, 84, 49, 100}));
    // Bar ranges count from the bottom, unlike the rectangles: rows 84..100 of a strip 100 high
    // become 0..16.
    EXPECT_EQ(layout.BarBegin, (TMinMax{0, 16}));
    EXPECT_EQ(layout.EndBar, (TRect{1, 0, 49, 16}));
    EXPECT_EQ(layout.BarEnd, (TMinMax{84, 100}));
    EXPECT_EQ(DrawnLabels(layout), (std::vector<std::size_t>{0, 3, 2}));
    // The text is centred on row 92, so it starts at 92 - 6 = 86. Its right edge is 27 + 20 = 47,
    // 3 pixels inside the strip.
    EXPECT_EQ(layout.Texts[0].Pos, (TPoint{27, 86}));
    // The unit does not fit above the last bar: it goes between the last grid line and the
    // top.
    ASSERT_TRUE(layout.UnitPos.has_value());
    // The last grid line is at row 50, so the middle of the gap to the top is row 25, and half the
    // unit's height of 12 takes it to 19.
    EXPECT_EQ(*layout.UnitPos, (TPoint{19, 19}));

    // Without bars the first label moves by half its text only (rows 88..100) and touches
    // nothing.
    input.ShowBars = false;
    layout = ComputeScaleLayout(input);
    EXPECT_FALSE(layout.HasBars);
    EXPECT_EQ(DrawnLabels(layout), (std::vector<std::size_t>{0, 3, 1, 2}));
}

TEST(ScaleLayoutTest, UnitIsLeftOutWhereItWouldOverlapOrLeaveTheStrip)
{
    const TDoubleArray labels{0, 1};
    const std::vector<TPoint> sizes(2, TPoint{20, 12});
    TScaleLayoutInput input{.Orientation = TObjectOrientation::ooVertical,
                            .BR = {0, 0, 50, 40},
                            .GR = {0, 0, 50, 40},
                            .Labels = labels,
                            .TextSizes = sizes,
                            .MaxLabelWidth = 20,
                            .ShowUnit = true,
                            .UnitSize = {10, 12},
                            .GridPos = {}};
    EXPECT_FALSE(ComputeScaleLayout(input).UnitPos.has_value());

    // Horizontal: right of the last label when there is room, else nothing.
    input.Orientation = TObjectOrientation::ooHorizontal;
    input.BR = {0, 0, 200, 20};
    input.GR = {0, 0, 150, 20};
    // Last label at 150, bar 138..162 (25 wide): x = 150 + 12 + 7.
    ASSERT_TRUE(ComputeScaleLayout(input).UnitPos.has_value());
    // The unit is 10 wide and ends at 179, inside the strip's 200. Vertically it is centred: (20 -
    // 12) / 2 = 4.
    EXPECT_EQ(*ComputeScaleLayout(input).UnitPos, (TPoint{169, 4}));
    // Only the outer strip shrinks, so the last label stays at 150. The unit would still end at
    // 179, now beyond 175, and is dropped.
    input.BR.Right = 175;
    EXPECT_FALSE(ComputeScaleLayout(input).UnitPos.has_value());
}

// A scale drawn by hand onto an image, as its Paint draws it, with its label positions
// computed for the image's height and the grid of eight divisions.
class TScalePicture : public testing::TScaleFixture
{
protected:
    TScalePicture()
    {
        // Seven inner positions, 1/8 to 7/8; together with the two ends the scale gets nine
        // labels.
        for (int i = 1; i < 8; ++i) {
            Grid.push_back(i / 8.0);
        }
        Free.SetGridPos(&Grid);
        Free.Font.Name = u"DejaVu Sans";
        Free.Font.Height = 13;
    }

    // The label positions must be computed for the same height the image has, or the ticks would
    // land on other rows. The grey fill makes a pixel the scale fails to paint stand out from the
    // expected colours, and the canvas gets the scale's own font so that drawn and measured texts
    // agree.
    QImage Draw(std::int32_t width, std::int32_t height)
    {
        Free.resize(width, height);
        Free.CalcLabelPositions(Free.MeasureCanvas(), height);
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::gray);
        TCanvas canvas(image);
        canvas.Font = Free.Font;
        Free.DrawTo(canvas, {0, 0, width, height}, {0, 0, width, height}, nullptr, nullptr);
        return image;
    }
    // Converts Qt's colour order to that of TColor, so pixels can be compared directly with TColor
    // constants.
    static TColor At(const QImage &image, int x, int y)
    {
        const QRgb rgb = image.pixel(x, y);
        return ColorFromRGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
    }

    // Free is given a pointer to this array, so the array stays declared first: it is then
    // destroyed after Free.
    TDoubleArray Grid;
    // Without a parent the scale keeps the size the test gives it.
    testing::TTestScale Free;
};

TEST_F(TScalePicture, EmptyScaleDrawsOnlyItsTickLines)
{
    Free.Settings()->SetBackGndColor(0x102030);
    Free.Settings()->SetDefaultTextColor(0x00FF00);
    const QImage image = Draw(40, 101);
    // Rows GR.Bottom - Round(x × 101) of the labels 0, 1/8 .. 7/8, 1: row 101 lies below
    // the image.
    std::vector<int> rows;
    for (const double x : Free.LabelPos()) {
        // Halves round to the even number, as std::nearbyint does by default: 0.5 × 101 = 50.5
        // gives 50 and so row 51, while 1/8 gives 12.625, then 13 and row 88.
        rows.push_back(101 - static_cast<int>(std::nearbyint(x * 101)));
    }
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows.front(), 101);
    EXPECT_EQ(rows.back(), 0);
    for (int y = 0; y < image.height(); ++y) {
        const bool tick = std::find(rows.begin(), rows.end(), y) != rows.end();
        for (int x = 0; x < image.width(); ++x) {
            ASSERT_EQ(At(image, x, y), tick ? 0x00FF00u : 0x102030u) << x << "," << y;
        }
    }
}

TEST_F(TScalePicture, VerticalScaleWithBarsFollowingTheGrid)
{
    Free.SetMinMaxVal(-1, 1);
    Free.SetEmpty(false);
    Free.SetShowUnit(false);
    const QImage image = Draw(60, 202);
    const TDoubleArray &labels = Free.LabelPos();
    ASSERT_EQ(labels.size(), 9u);
    // Half the text height is the unit for everything below: a text reaches h rows either side of
    // its label's row, and a bar h + 2.
    const std::int32_t h = TextHeightW(Free.MeasureCanvas(), Free.LabelText(0)) / 2;
    const auto rowOf = [](double x) { return 202 - static_cast<int>(std::nearbyint(x * 202)); };

    // The bars: rounded, white, outlined in grey, clamped into the strip.
    const TMinMax begin = Free.BarBegin();
    const TMinMax end = Free.BarEnd();
    // Bar ranges count from the bottom, so the middle of a bar is subtracted from the height to
    // get its image row.
    const int beginRow = 202 - (begin.Min + begin.Max) / 2;
    const int endRow = 202 - (end.Min + end.Max) / 2;
    EXPECT_EQ(begin.Max - begin.Min, 2 * h + 4);
    EXPECT_EQ(begin.Min, 0);
    EXPECT_EQ(end.Max, 202);
    // The bar keeps one column free on each side of the 60, which puts its outline in columns 1
    // and 58 and its white fill between them.
    for (const int row : {beginRow, endRow}) {
        EXPECT_EQ(At(image, 1, row), 0x808080u) << row;
        EXPECT_EQ(At(image, 3, row), clWhite) << row;
        EXPECT_EQ(At(image, 58, row), 0x808080u) << row;
    }
    // The end labels are black text inside their bars.
    const auto blackBetween = [&](int top, int bottom, int left) {
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x < 58; ++x) {
                if (At(image, x, y) == clBlack) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(blackBetween(beginRow - h, beginRow + h, 2));
    EXPECT_TRUE(blackBetween(endRow - h, endRow + h, 2));

    // White text near each middle label's row that keeps clear of the bars (a text whose
    // rows touch a bar is left out), nowhere else outside the bars.
    const auto whiteIn = [&](int top, int bottom) {
        for (int y = std::max(top, 0); y <= std::min(bottom, 201); ++y) {
            for (int x = 0; x < 60; ++x) {
                if (At(image, x, y) == clWhite) {
                    return true;
                }
            }
        }
        return false;
    };
    std::vector<int> rows{beginRow, endRow};
    int drawn = 0;
    for (std::size_t i = 1; i + 1 < labels.size(); ++i) {
        const int row = rowOf(labels[i]);
        // A text reaching h rows and a bar reaching h + 2 rows touch when their middles are at
        // most 2 * h + 2 apart, and such a label must not be drawn.
        const bool clear =
            std::abs(row - beginRow) > 2 * h + 2 && std::abs(row - endRow) > 2 * h + 2;
        if (clear) {
            rows.push_back(row);
            ++drawn;
            EXPECT_TRUE(whiteIn(row - h, row + h)) << "label " << i << " at row " << row;
        } else {
            const bool nearBegin = std::abs(row - beginRow) <= 2 * h + 2;
            // The bar itself is white, so the search for a left-out label covers only the rows its
            // text would have had outside the bar: above the begin bar, or below the end bar.
            const int barEdge = nearBegin ? beginRow - h - 3 : endRow + h + 3;
            EXPECT_FALSE(nearBegin ? whiteIn(row - h, barEdge) : whiteIn(barEdge, row + h))
                << "label " << i << " at row " << row;
        }
    }
    // Of the seven middle labels at most two may be lost to the bars. This also keeps the test
    // from passing with hardly any label drawn.
    EXPECT_GE(drawn, 5);
    for (int y = 0; y < 202; ++y) {
        for (int x = 0; x < 60; ++x) {
            if (At(image, x, y) != clWhite) {
                continue;
            }
            const bool nearLabel = std::any_of(
                rows.begin(), rows.end(), [&](int row) { return std::abs(y - row) <= h + 2; });
            ASSERT_TRUE(nearLabel) << x << "," << y;
        }
    }
    // Between two labels the strip is black.
    const int between = (rowOf(labels[3]) + rowOf(labels[4])) / 2;
    for (int x = 0; x < 60; ++x) {
        EXPECT_EQ(At(image, x, between), clBlack) << x;
    }
}

TEST_F(TScalePicture, PaintLabelsTheClientAreaLessTheSpaces)
{
    Parent.show();
    Scale->SetGridPos(&Grid);
    Scale->Settings()->SetDefaultTextColor(0x00FF00);
    Scale->resize(40, 120);
    Scale->show();
    Scale->SetSpaces(3, 4);
    Scale->SetMinMax(0.25, 0.75);
    const QImage shown = Scale->Snapshot();
    const TRect client = Scale->ClientRect();
    QImage expected(client.Width(), client.Height(), QImage::Format_RGB32);
    TCanvas canvas(expected);
    // The begin space of 3 comes off the bottom and the end space of 4 off the top, while the
    // background still covers the whole client area.
    Scale->DrawTo(canvas, client, {0, 4, client.Right, client.Bottom - 3}, nullptr, nullptr);
    ASSERT_EQ(shown.size(), expected.size());
    int ticks = 0;
    for (int y = 0; y < shown.height(); ++y) {
        ASSERT_EQ(At(shown, 0, y), At(expected, 0, y)) << y;
        ticks += At(shown, 0, y) == 0x00FF00 ? 1 : 0;
    }
    // Two columns without a single tick would also match, so the comparison means something only
    // if some ticks were found.
    EXPECT_GE(ticks, 3);
}

TEST_F(TScalePicture, ScaleWithoutLabelPositionsPaintsItsBackground)
{
    Free.SetEmpty(false);
    // A null grid is valid even for a scale that is not empty: no label, bar or tick appears and
    // only the black background is left.
    Free.SetGridPos(nullptr);
    const QImage image = Draw(30, 50);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 30; ++x) {
            ASSERT_EQ(At(image, x, y), clBlack);
        }
    }
}

TEST_F(TScalePicture, PrintingUsesLabelsOfItsOwn)
{
    Free.SetEmpty(false);
    Draw(60, 202);
    const TDoubleArray shown = Free.LabelPos();
    QImage paper(60, 402, QImage::Format_RGB32);
    TCanvas canvas(paper);
    Free.PrintTo(canvas, {0, 0, 60, 402}, {0, 0, 60, 401}, nullptr);
    // Printing on a taller page must not disturb the positions shown on screen. The bar range is
    // different: afterwards it describes the page, with its top at 402.
    EXPECT_EQ(Free.LabelPos(), shown);
    EXPECT_EQ(Free.BarEnd().Max, 402);
}

TEST_F(TScalePicture, SizesFollowTheTexts)
{
    TCanvas &canvas = Free.MeasureCanvas();
    Free.SetEmpty(false);
    Draw(60, 202);
    // This is a text height despite its letter. Half of it plus 2 is the begin space, the same as
    // half a bar, and the whole of it plus 5 is the thickness of a horizontal scale.
    const std::int32_t w = TextHeightW(canvas, u"W");
    EXPECT_EQ(Free.CalcRequiredSize(canvas), Free.MaxLabelWidth(canvas) + 5);
    EXPECT_EQ(Free.RequiredBeginSpace(canvas), w / 2 + 2);
    Free.SetOrientation(TObjectOrientation::ooHorizontal);
    EXPECT_EQ(Free.CalcRequiredSize(canvas), w + 5);
    EXPECT_EQ(Free.RequiredEndSpace(canvas), TextWidthW(canvas, u"200.000 MaV") / 2);
}

TEST_F(TScalePicture, BarPixelsCountFromTheControlsEdges)
{
    Free.resize(30, 101);
    Free.SetSpaces(5, 5);
    Free.SetClip(false);
    // The data run from 0 to 1 in a range 2 wide, so they start at 0.5 / 2 = 0.25 and end at 0.75.
    // Clipping is switched off first because the range reaches beyond the data.
    Free.SetMinMax(-0.5, 1.5); // the data fill the middle half
    // Round(0.25 × 90) = Round(22.5) = 22 and Round(67.5) = 68: halves to even.
    EXPECT_EQ(Free.nMinBarPos(), 101 - 5 - 22 - 1);
    EXPECT_EQ(Free.nMaxBarPos(), 101 - 5 - 68 - 1);
    Free.SetOrientation(TObjectOrientation::ooHorizontal);
    // The long side has to be 101 again after the turn, so that the same 22 applies. It now counts
    // from the left edge after the begin space, giving 27.
    Free.resize(101, 30);
    EXPECT_EQ(Free.nMinBarPos(), 5 + 22);
}

} // namespace
} // namespace kelvara
