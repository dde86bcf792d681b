/*
 * Checks where a scale puts its labels and how their texts read. LabelPositions gets grid
 * positions as fractions of the axis, a spacing and the two ends of the visible stretch, and the
 * tests compare the positions it returns; on logarithmic axes it also gets a function from
 * position to value. FormatLabelText gets a settings record, a position and a value, and must
 * return the exact text, including the fallback when a format does not suit the unit. The text
 * tests run in a fixture because the unit texts have to be set up first, while the position tests
 * need no setup.
 */
#include "display/lines/ScaleLabels.h"

#include "common/UnitTexts.h"
#include "support/CatalogueTexts.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

TEST(LabelPositionsTest, LinearLabelsSitOnGridLinesThatKeepTheSpacing)
{
    struct TCase
    {
        const char *name;
        TDoubleArray grid;
        double s, b, c;
        TDoubleArray expected;
    };
    const TCase cases[] = {
        {"no grid positions", {}, 0.15, 0.2, 0.9, {0.2, 0.9}},
        {"whole range", {0.1, 0.3, 0.5, 0.7, 0.9}, 0.15, 0, 1, {0, 0.3, 0.5, 0.7, 1}},
        {"zoomed out",
         {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9},
         0.08,
         0.25,
         0.75,
         {0.25, 0.4, 0.5, 0.6, 0.75}},
        {"all grid positions below b", {0.1, 0.2}, 0.1, 0.5, 1, {0.5, 1}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Linear labels need no values, so no value function is passed. The exact comparison holds
        // because labels are grid positions or ends passed through without arithmetic.
        EXPECT_EQ(LabelPositions(c.grid, c.s, c.b, c.c, TAxisType::atLinear, nullptr), c.expected);
    }
}

// Grid positions of 1..9 × 10^d on a logarithmic axis whose decades are `decade` long,
// starting at value 1 at position 0.
TDoubleArray LogGrid(double decade)
{
    TDoubleArray grid;
    // With a decade of 0.8 the pass d = 0 gives 2 at 0.241 up to 9 at 0.763, and d = 1 adds 10 at
    // 0.8; 20 would lie at 1.04 and is cut off. Value 1 at position 0 is left out too, so a label
    // there has to come from the start of the axis.
    for (int d = 0; d * decade < 1; ++d) {
        for (int i = 1; i <= 9; ++i) {
            const double g = (d + std::log10(i)) * decade;
            if (g > 0 && g < 1) {
                grid.push_back(g);
            }
        }
    }
    return grid;
}

// Turns positions back into values. Rounding to six decimals removes the noise of the logarithm
// and power, so that the results can be compared exactly with whole numbers such as 2 and 5.
std::vector<double> ValuesOf(const TDoubleArray &labels, double decade)
{
    std::vector<double> values;
    for (const double g : labels) {
        values.push_back(std::round(std::pow(10, g / decade) * 1e6) / 1e6);
    }
    return values;
}

TEST(LabelPositionsTest, LogarithmicLabelsGrowDenserWithLongerDecades)
{
    const double s = 0.1;
    struct TCase
    {
        double decade;
        std::vector<double> values;
    };
    // At 0.8 a decade, 2, 5 and 10 lie at 0.241, 0.559 and 0.8, and the last value is that of the
    // axis end, 10^1.25. At 2.0 the value 3 lies at 0.954, only 0.046 below the end, so the end
    // goes without a label.
    const TCase cases[] = {
        // Two and five fit, the others do not.
        {0.8, {1, 2, 5, 10, std::round(std::pow(10, 1.25) * 1e6) / 1e6}},
        // Every position that keeps the spacing; the end is too close to 3.
        {2.0, {1, 2, 3}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.decade);
        const auto valueAt = [&](double g) { return std::pow(10, g / c.decade); };
        const TDoubleArray labels =
            LabelPositions(LogGrid(c.decade), s, 0, 1, TAxisType::atLog, valueAt);
        EXPECT_EQ(ValuesOf(labels, c.decade), c.values);
    }

    // Short decades: decades only, ascending, each more than s beyond the one before.
    const double decade = 0.05;
    const auto valueAt = [&](double g) { return std::pow(10, g / decade); };
    const TDoubleArray labels = LabelPositions(LogGrid(decade), s, 0, 1, TAxisType::atLog, valueAt);
    // Three labels guarantee at least one between the two outer ones, so the check for whole
    // decades below has something to test.
    ASSERT_GE(labels.size(), 3u);
    EXPECT_TRUE(std::is_sorted(labels.begin(), labels.end()));
    for (std::size_t i = 1; i < labels.size(); ++i) {
        EXPECT_GT(labels[i] - labels[i - 1], s) << i;
        // The last label may be the end of the axis, which need not lie on a decade, so only the
        // labels before it must have a whole exponent, such as 0.15 / 0.05 = 3.
        if (i + 1 < labels.size()) {
            const double exponent = labels[i] / decade;
            EXPECT_NEAR(exponent, std::round(exponent), 1e-9) << labels[i];
        }
    }
}

TEST(LabelPositionsTest, LogarithmicStartLabelComesFirst)
{
    const auto valueAt = [](double g) { return std::pow(10, g / 0.3); };
    // The grid holds neither 0 nor 0.8; both labels come from the ends passed in.
    const TDoubleArray grid{0.3, 0.6};
    const TDoubleArray labels = LabelPositions(grid, 0.1, 0, 0.8, TAxisType::atLog, valueAt);
    EXPECT_EQ(labels, (TDoubleArray{0, 0.3, 0.6, 0.8}));
}

class LabelTextTest : public ::testing::Test
{
protected:
    LabelTextTest()
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
    }
    ~LabelTextTest() override { DoneUnitTexts(); }
};

TEST_F(LabelTextTest, FormatsWithTheirFallbacks)
{
    struct TCase
    {
        const char *name;
        TLabelTextSettings settings;
        double position;
        double value;
        std::u16string expected;
    };
    // Settings shared by most cases. An uncertainty of 0.001 is what makes 1.5 V read "1.500 V".
    const auto with = [](TTextFormat format, const WideString &unit) {
        TLabelTextSettings settings;
        settings.Format = format;
        settings.Unit = unit;
        settings.Uncertainty = 0.001;
        return settings;
    };
    TLabelTextSettings log = with(TTextFormat::tfScaled, u"V");
    log.AxisType = TAxisType::atLog;
    TLabelTextSettings dated = with(TTextFormat::tfDateTime, u"s");
    dated.DateTime = 45000; // 2023-03-15
    TLabelTextSettings angle = with(TTextFormat::tfDegrees, u"V");
    angle.HasAngleSource = true;
    angle.Uncertainty = 0.05;
    TLabelTextSettings exactAngle = angle;
    // An uncertainty of 0 gives no hint of the digits needed, and the degree text then shows
    // fifteen decimals; 0.05 gives two.
    exactAngle.Uncertainty = 0;
    TLabelTextSettings general = with(TTextFormat::tfGeneral, u"V");
    general.Uncertainty = 1e-12;
    TLabelTextSettings fixed2 = with(TTextFormat::tfFixed, u"V");
    fixed2.BeforeDot = 2;
    // Time formats apply only to seconds: 90 s reads 1:30.000, while volts fall back to the scaled
    // text. A date needs a start as well, otherwise the value reads as a duration. On the
    // logarithmic axis the position matters: 0.5 gives the short "2 kV", the end at 1 gives all
    // digits down to 0.001 V. The tiny negative value must read 0.000 without a minus sign.
    const TCase cases[] = {
        {"time on volts", with(TTextFormat::tfTime, u"V"), 0.5, 1.5, u"1.500 V"},
        {"time on seconds", with(TTextFormat::tfTime, u"s"), 0.5, 90, u"1:30.000"},
        {"date without start", with(TTextFormat::tfDateTime, u"s"), 0.5, 90, u"1:30.000"},
        {"date", dated, 0.5, 90.25, u"2023-03-15 00:01:30.250"},
        {"degrees without angles", with(TTextFormat::tfDegrees, u"V"), 0.5, 2, u"2.000 V"},
        {"degrees", angle, 0.5, 45.126, u"45.13°"},
        {"degrees, no uncertainty", exactAngle, 0.5, 1, u"1.000000000000000°"},
        {"scaled without unit",
         with(TTextFormat::tfScaledNoUnit, u"V"),
         0.5,
         1500,
         u"1.500\u2009000 k"},
        {"logarithmic interior", log, 0.5, 2000, u"2 kV"},
        {"logarithmic end", log, 1, 1234.5, u"1.234\u2009500 kV"},
        {"fixed", with(TTextFormat::tfFixed, u"V"), 0.5, 12.3456, u"12.35"},
        {"fixed, two before the dot", fixed2, 0.5, -0.00001, u"0.000"},
        {"fixed, too many digits", with(TTextFormat::tfFixed, u"V"), 0.5, 123456, u"1.2346E05"},
        {"general", general, 0.5, 1.5e-7, u"1.5E-07"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatLabelText(c.settings, c.position, c.value), c.expected);
    }
}

// A time axis whose first sample lies half a sample off a round time (a derivative) labels
// its divisions with the round times they lie at within a hundredth of a division, as the same
// axis of the channel does; a larger offset stays in the label.
TEST_F(LabelTextTest, LinearLabelsReadAsRoundValuesOfTheirStep)
{
    TLabelTextSettings wide; // 2 µs a division, 1 ns half a pixel
    wide.Format = TTextFormat::tfScaled;
    wide.Unit = u"s";
    wide.Uncertainty = 1e-9;
    // A hundredth of this step is about 20 ns. -3.995 µs is 5 ns off a round time and reads
    // -4.000, whereas -3.9 µs is 100 ns off and stays as it is.
    wide.DivisionStep = 1.999e-6;
    TLabelTextSettings coarse = wide; // 12.5 ns half a pixel
    coarse.Uncertainty = 12.5e-9;
    TLabelTextSettings noGrid = wide;
    // Without a division step there is nothing to round to, so the 5 ns offset stays visible.
    noGrid.DivisionStep = 0;
    struct TCase
    {
        // A reference, so the settings above must outlive the table.
        const TLabelTextSettings &Settings;
        double Value;
        std::u16string_view Text;
    };
    const TCase cases[] = {
        {wide, -3.995e-6, u"-4.000 \u00B5s"},
        {wide, -1.995e-6, u"-2.000 \u00B5s"},
        {wide, 4e-9, u"0 s"},
        {wide, 2.004e-6, u"2.000 \u00B5s"},
        {wide, 10.001e-6, u"10.000 \u00B5s"},
        {wide, -3.9e-6, u"-3.900 \u00B5s"},
        {coarse, -3.995e-6, u"-4.00 \u00B5s"},
        {coarse, 4e-9, u"0 s"},
        {noGrid, -3.995e-6, u"-3.995 \u00B5s"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(FormatLabelText(c.Settings, 0.5, c.Value), c.Text);
    }
}

} // namespace
} // namespace kelvara
