/*
 * Checks how the sweep page turns its three number boxes and its tick box into ini values and into
 * the global sweep limits. ShowSweep loads the page from an ini text, and OK or Cancel in the
 * shared Window then drives the result. The fixture starts from limits that differ from the page's
 * own values, so a test can tell applied numbers from untouched ones.
 */
#include "ui/settings/ui/TGeneratorSweepFrame.h"

#include "generator/extensions/SweepArithmetic.h"
#include "ui/settings/ui/SettingsPageFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

namespace kelvara {
namespace {

// An absent data length limit is held as the largest 32-bit value, not as zero or a flag.
constexpr std::int32_t NoLimit = std::numeric_limits<std::int32_t>::max();

class TGeneratorSweepFrameTest : public testing::TSettingsPageTest
{
protected:
    // The limits are global: recognizable values go in before each test and the default ones come
    // back after it.
    TGeneratorSweepFrameTest() { SetSweepLimits({7, 700, 7000}); }
    ~TGeneratorSweepFrameTest() override { SetSweepLimits({}); }

    TGeneratorSweepFrame &ShowSweep(std::u16string_view iniText)
    {
        return Show<TGeneratorSweepFrame>("TGeneratorSweepFrame", iniText);
    }
};

TEST_F(TGeneratorSweepFrameTest, UntickedLimitKeepsTheNumberAndLiftsTheLimit)
{
    TGeneratorSweepFrame &page = ShowSweep(u"[Sweep]\nSweepDataLengthLimit=123456\n");
    EXPECT_EQ(page.GetHelpContext(), 1109);
    EXPECT_EQ(page.edtSamplesPerPeriodMin->text(), "5");
    EXPECT_EQ(page.edtSamplesPerPeriodMax->text(), "1000");
    EXPECT_EQ(page.edtDataLengthLimit->text(), "123456");
    EXPECT_TRUE(page.chkLimitDataLength->isChecked());
    page.chkLimitDataLength->setChecked(false);
    // Unticking alone does not mark the page as modified or enable Apply, yet OK still writes the
    // tick box and applies it.
    EXPECT_FALSE(page.GetModified());
    EXPECT_FALSE(Window.btApply->isEnabled());
    Window.btOK->click();
    EXPECT_EQ(Ini.ReadString(u"Sweep", u"UseSweepDataLengthLimit", u""), u"0");
    EXPECT_EQ(Ini.ReadInteger(u"Sweep", u"SweepDataLengthLimit", 0), 123456);
    EXPECT_EQ(SweepLimits().DataLengthLimit, NoLimit);
    EXPECT_EQ(SweepDataLengthLimitOf(ReadGeneratorSweepSettings(Ini)), NoLimit);
}

TEST_F(TGeneratorSweepFrameTest, OnlyNumbersOfAtLeastOneAreSavedAndApplied)
{
    struct TCase
    {
        QString Min, Max, Limit;
        std::int32_t StoredMin, StoredMax, StoredLimit; // -1: not written
        TSweepLimits Applied;
    };
    // The first row shows the suffixes: "2k" is stored as 2000 and "2M" as 2000000. In the second,
    // "0", "-4" and "abc" are not written; the period limits stay at 7 and 700, but the data
    // length becomes unlimited. In the third, the empty minimum leaves 7 alone, while " 3 " is
    // read as 3 despite its spaces.
    const TCase cases[] = {
        {"10", "2k", "2M", 10, 2000, 2000000, {10, 2000, 2000000}},
        {"0", "-4", "abc", -1, -1, -1, {7, 700, NoLimit}},
        {"", " 3 ", "1", -1, 3, 1, {7, 3, 1}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Min.toStdString() + "/" + c.Max.toStdString() + "/" +
                     c.Limit.toStdString());
        // The row before has changed the global limits, so they are set again; otherwise its
        // numbers would show up as this row's untouched ones.
        SetSweepLimits({7, 700, 7000});
        TGeneratorSweepFrame &page = ShowSweep(u"");
        page.edtSamplesPerPeriodMin->setText(c.Min);
        page.edtSamplesPerPeriodMax->setText(c.Max);
        page.edtDataLengthLimit->setText(c.Limit);
        Window.btOK->click();
        EXPECT_EQ(Ini.ReadInteger(u"Sweep", u"SweepSamplesPerPeriodMin", -1), c.StoredMin);
        EXPECT_EQ(Ini.ReadInteger(u"Sweep", u"SweepSamplesPerPeriodMax", -1), c.StoredMax);
        EXPECT_EQ(Ini.ReadInteger(u"Sweep", u"SweepDataLengthLimit", -1), c.StoredLimit);
        // The tick box is saved as on in each row, even where the number beside it was refused.
        EXPECT_TRUE(Ini.ReadBool(u"Sweep", u"UseSweepDataLengthLimit", false));
        EXPECT_EQ(SweepLimits().SamplesPerPeriodMin, c.Applied.SamplesPerPeriodMin);
        EXPECT_EQ(SweepLimits().SamplesPerPeriodMax, c.Applied.SamplesPerPeriodMax);
        EXPECT_EQ(SweepLimits().DataLengthLimit, c.Applied.DataLengthLimit);
    }
}

TEST_F(TGeneratorSweepFrameTest, CancelRestoresAndAppliesTheLoadedValues)
{
    TGeneratorSweepFrame &page = ShowSweep(
        u"[Sweep]\nSweepSamplesPerPeriodMin=8\nSweepSamplesPerPeriodMax=80\n"
        u"SweepDataLengthLimit=800\nUseSweepDataLengthLimit=1\n");
    page.edtSamplesPerPeriodMin->setText("9");
    page.chkLimitDataLength->setChecked(false);
    Window.btCancel->click();
    EXPECT_EQ(page.edtSamplesPerPeriodMin->text(), "8");
    EXPECT_TRUE(page.chkLimitDataLength->isChecked());
    // The fixture had set 7, 700 and 7000, so finding 8, 80 and 800 shows that Cancel applies the
    // loaded values and does not merely leave the limits alone.
    EXPECT_EQ(SweepLimits().SamplesPerPeriodMin, 8);
    EXPECT_EQ(SweepLimits().SamplesPerPeriodMax, 80);
    EXPECT_EQ(SweepLimits().DataLengthLimit, 800);
    // Either outcome is accepted, a missing key or one that is true; only a stored false, the
    // unticked state that was cancelled, fails.
    EXPECT_FALSE(Ini.ValueExists(u"Sweep", u"UseSweepDataLengthLimit") &&
                 !Ini.ReadBool(u"Sweep", u"UseSweepDataLengthLimit", true));
}

} // namespace
} // namespace kelvara
