/*
 * Checks where a grid puts its lines, when its positions go stale and what it paints, mostly
 * through a fixture whose grid reads a drawing area kept by the test. Division counts or a
 * logarithmic scale become fractions from 0 to 1 (FrX, FrY), and these become pixel offsets
 * (FnXLabel, FnY) for the size of the area. Generate computes positions without drawing, while
 * Draw also leaves the grid valid. Two counters record the redraw and horizontal-change
 * notifications, so tests can tell a real change from one that alters nothing.
 */
#include "display/graph/TGrid.h"

#include "display/lines/ScaleFixture.h"
#include "display/lines/TCustomScale.h"
#include "platform/gui/TCanvas.h"

#include <QImage>

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

// A grid over a drawing area, counting its notifications.
class TGridFixture : public ::testing::Test
{
protected:
    TGridFixture()
    {
        // The grid keeps the address of Area, so a test resizes by changing Area and calling
        // Resize.
        Grid.SetRect(&Area);
        Grid.OnRedrawNeeded = TNotifyEvent(this, &TGridFixture::Redraw);
        Grid.OnXChanged = TNotifyEvent(this, &TGridFixture::XChanged);
    }
    void Redraw(TObject *) { ++Redraws; }
    void XChanged(TObject *) { ++XChanges; }

    TRect Area{0, 0, 401, 301}; // 402 × 302 pixels, edges included
    TGrid Grid;
    int Redraws = 0;
    int XChanges = 0;
};

// Label lists leave out both ends, while fine lists include them. The size check comes first and
// returns from this helper, so a short array is not read past its end.
void ExpectFractions(const TDoubleArray &actual, std::size_t count, double first, double step)
{
    ASSERT_EQ(actual.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_NEAR(actual[i], first + i * step, 1e-12) << i;
    }
}

TEST_F(TGridFixture, DefaultDivisionsAndTheirPixels)
{
    EXPECT_FALSE(Grid.Valid());
    Grid.Generate();
    // Ten divisions have 9 inner borders. Five fine steps in each give 10 × 5 + 1 = 51 positions,
    // and eight vertical divisions give 7 and 41 in the same way.
    ExpectFractions(Grid.FrXLabel(), 9, 0.1, 0.1);
    ExpectFractions(Grid.FrX(), 51, 0, 0.02);
    ExpectFractions(Grid.FrYLabel(), 7, 0.125, 0.125);
    ExpectFractions(Grid.FrY(), 41, 0, 0.025);
    // The span is 400 pixels, so 0.1 lands on 40. Halves round to the even number: 0.125 × 300 =
    // 37.5 becomes 38, and 300 - 38 = 262, while 112.5 becomes 112 and gives 188.
    EXPECT_EQ(Grid.FnXLabel(), (TLongIntArray{40, 80, 120, 160, 200, 240, 280, 320, 360}));
    // Vertical offsets count from the top: 300 rows between the ends.
    EXPECT_EQ(Grid.FnYLabel(), (TLongIntArray{262, 225, 188, 150, 112, 75, 38}));
    EXPECT_EQ(Grid.FnY().front(), 300);
    EXPECT_EQ(Grid.FnY().back(), 0);

    Area.Right = 201;
    Grid.Resize();
    EXPECT_EQ(Grid.FnXLabel().front(), 20);
    EXPECT_EQ(Grid.FnYLabel().front(), 262);
}

TEST_F(TGridFixture, DivisionCountsBelowOneStandForOneAndInvalidate)
{
    Grid.Generate();
    for (const int divisions : {0, -3}) {
        SCOPED_TRACE(divisions);
        // Going to 4 first makes each round a real change. Otherwise -3 would find the count
        // already at 1, left there by the round for 0.
        Grid.SetHorDivs(4);
        Grid.SetHorDivs(divisions);
        EXPECT_EQ(Grid.nHorDivs(), 1);
        Grid.Generate();
        EXPECT_TRUE(Grid.FrXLabel().empty());
        ExpectFractions(Grid.FrX(), 6, 0, 0.2);
    }
    // Only a valid grid asks for a redraw.
    EXPECT_EQ(Redraws, 0);
    QImage image(410, 310, QImage::Format_RGB32);
    TCanvas canvas(image);
    Grid.Draw(canvas, {0, 0});
    EXPECT_TRUE(Grid.Valid());
    // Draw has made the grid valid, so this change counts. The earlier ones, made after Generate
    // alone, left Redraws at 0.
    Grid.SetVerDivs(5);
    EXPECT_FALSE(Grid.Valid());
    EXPECT_EQ(Redraws, 1);
}

TEST_F(TGridFixture, SquaredTakesTheVerticalCountAtOnce)
{
    Grid.Generate();
    XChanges = 0;
    Grid.SetSquared(true);
    EXPECT_EQ(XChanges, 1);
    // The horizontal count follows the vertical 8 without a call to Generate: 7 labels, 1/8 apart.
    ExpectFractions(Grid.FrXLabel(), 7, 0.125, 0.125);
    Grid.SetHorDivs(8);
    Grid.SetSquared(false); // equal counts: nothing to regenerate
    EXPECT_EQ(XChanges, 1);
}

TEST_F(TGridFixture, LogarithmicScaleGivesDecadePositions)
{
    auto *scale = new TCustomScale;
    scale->SetMinMaxVal(14.5, 14500);
    scale->SetAxisType(TAxisType::atLog);
    Grid.SetScaleX(scale);
    Grid.Generate();
    const double a = std::log10(14.5);
    const double span = 3;
    // Turns a fraction back into a value. The range 14.5 to 14500 spans exactly three decades, so
    // p = 1/3 stands for 145.
    const auto valueOf = [&](double p) { return std::pow(10, a + p * span); };
    std::vector<double> majors;
    for (const double p : Grid.FrXLabel()) {
        majors.push_back(std::round(valueOf(p) * 1000) / 1000);
    }
    std::vector<double> expected;
    for (const double decade : {10, 100, 1000}) {
        // The first decade starts at 20, because 10 lies below the scale's minimum of 14.5.
        for (int i = decade == 10 ? 2 : 1; i <= 9; ++i) {
            expected.push_back(i * decade);
        }
    }
    expected.push_back(10000);
    EXPECT_EQ(majors, expected);

    std::vector<double> fine;
    for (const double p : Grid.FrX()) {
        const double v = valueOf(p);
        // The small addend keeps a power of ten that came out slightly low in its own decade, with
        // mantissa 1 and not almost 10. The check then shows that 110, 1100 and 11000 get no fine
        // line, although 120 does.
        const double mantissa = v / std::pow(10, std::floor(std::log10(v) + 1e-12));
        EXPECT_GT(std::fabs(mantissa - 1.1), 1e-6) << v;
        fine.push_back(v);
    }
    for (const double v : {15.0, 16.0, 17.0, 18.0, 19.0, 120.0, 9900.0}) {
        EXPECT_TRUE(std::any_of(fine.begin(), fine.end(), [v](double f) {
            return std::fabs(f - v) < 1e-6 * v;
        })) << v;
    }

    // The grid lets go of a scale that ends.
    Grid.Draw(*std::make_unique<TCanvas>(*std::make_unique<QImage>(1, 1, QImage::Format_RGB32)),
              {0, 0});
    // The test owns the scale and deletes it while the grid still refers to it. The grid was valid
    // after Draw, so the loss asks for one redraw.
    delete scale;
    EXPECT_EQ(Grid.ScaleX(), nullptr);
    EXPECT_FALSE(Grid.Valid());
    EXPECT_EQ(Redraws, 1);
}

TEST(LogGridPositionsTest, RangesThatAreNotPositiveAndFiniteGiveNothing)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (const auto &[lo, hi] : std::vector<std::pair<double, double>>{
             {0, 10}, {-1, 5}, {1, inf}, {5, 5}, {10, 1}, {std::nan(""), 10}}) {
        EXPECT_TRUE(LogGridPositions(lo, hi, true).empty()) << lo << ".." << hi;
    }
    // Both ends are left out: 2 to 9 make 8 positions and 10 to 90 by tens make 9.
    EXPECT_EQ(LogGridPositions(1, 100, false).size(), 17u);
}

TEST_F(TGridFixture, DrawsDotsAtTheDivisionsAndPrintsTicks)
{
    Area = {0, 0, 11, 9}; // 12 × 10
    Grid.SetHorDivs(2);
    Grid.SetVerDivs(2);
    Grid.Settings()->SetColor(0x00FF00);
    QImage image(14, 12, QImage::Format_RGB32);
    image.fill(Qt::black);
    TCanvas canvas(image);
    // Two divisions give 11 fine positions over spans of 10 and 8 pixels, so the dots touch and
    // look like solid lines. The offset moves x 5 to column 6 and y 4 to row 6.
    Grid.Draw(canvas, {1, 2});
    // One dotted vertical line at x 5 and one dotted horizontal line at y 4, shifted by
    // the offset: the fine offsets are 0..10 across and 0..8 down.
    std::vector<std::string> picture;
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x) {
            row += canvas.Pixel(x, y) == 0x00FF00 ? '#' : '.';
        }
        picture.push_back(row);
    }
    const std::vector<std::string> expected{
        "..............",
        "..............",
        "......#.......",
        "......#.......",
        "......#.......",
        "......#.......",
        ".###########..",
        "......#.......",
        "......#.......",
        "......#.......",
        "......#.......",
        "..............",
    };
    EXPECT_EQ(picture, expected);

    image.fill(Qt::black);
    // The ticks take the canvas's pen colour, unlike the dots, which take theirs from the
    // settings.
    canvas.Pen.Color = clWhite;
    Grid.PrintTo(canvas, {1, 1, 13, 11});
    // Ticks stay inside the rectangle and cross at the middle division.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (canvas.Pixel(x, y) == clWhite) {
                EXPECT_TRUE(x >= 1 && x < 13 && y >= 1 && y < 11) << x << "," << y;
            }
        }
    }
    // Width 11 and height 9 between the ends: x 1 + Round(5.5), y 11 - Round(4.5) - 1.
    EXPECT_EQ(canvas.Pixel(7, 6), clWhite);
}

TEST(TGridSettingsTest, ColourChangeAsksForARedrawButKeepsThePositions)
{
    TGrid grid;
    testing::TEventCounter redraws;
    grid.OnRedrawNeeded = redraws.Event();
    TGridSettings looks;
    EXPECT_EQ(looks.Color(), 0xC0C0C0u);
    looks.SetColor(0x0000FF);
    // This grid was never drawn and still asks for a redraw, so a colour change does not depend on
    // validity as a division change does. Setting the same colour again asks for nothing.
    grid.SetSettings(looks);
    EXPECT_EQ(grid.Settings()->Color(), 0x0000FFu);
    EXPECT_EQ(redraws.Count, 1);
    grid.Settings()->SetColor(0x0000FF);
    EXPECT_EQ(redraws.Count, 1);
}

} // namespace
} // namespace kelvara
