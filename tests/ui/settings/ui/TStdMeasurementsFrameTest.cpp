/*
 * Checks the two measurement pages, one for meters and one for cursor windows, which share the
 * frame class TStdMeasurementsFrame and differ in the rows they offer, their ini section and the
 * default set they change. Ticked rows form a set that is compared with the loaded one to decide
 * whether the page is modified. Apply makes that set the program's default, OK also stores it, and
 * Cancel applies the loaded set again.
 */
#include "ui/settings/ui/TStdMeasurementsFrame.h"

#include "display/graph/core/StdMeasurements.h"
#include "display/graph/core/TValueCollection.h"
#include "display/meters/TSinkMeter.h"
#include "ui/settings/StdMeasurementSets.h"
#include "ui/settings/ui/SettingsPageFixture.h"

#include <QPushButton>
#include <QTreeWidget>

namespace kelvara {
namespace {

class TStdMeasurementsFrameTest : public testing::TSettingsPageTest
{
protected:
    // The default sets are program-wide, so they are put back for the tests that follow.
    ~TStdMeasurementsFrameTest() override
    {
        SetDefaultMeterStdMeasurements(MeterMeasurementsDefault);
        SetDefaultCursorStdMeasurements(CursorMeasurementsDefault);
    }

    // Finds a row by its caption, as positions differ between the pages. Gives null when the page
    // does not offer the measurement.
    static QTreeWidgetItem *Row(const TStdMeasurementsFrame &page, TStdMeasurement m)
    {
        const QString caption = ToQString(StdMeasurementCaption(m));
        for (int i = 0; i < page.lvMeasurements->topLevelItemCount(); ++i) {
            if (page.lvMeasurements->topLevelItem(i)->text(0) == caption) {
                return page.lvMeasurements->topLevelItem(i);
            }
        }
        return nullptr;
    }
};

TEST_F(TStdMeasurementsFrameTest, OffersTheAllowedMeasurementsInOrder)
{
    using enum TStdMeasurement;
    struct TCase
    {
        const char *Page;
        int Rows;
        TStdMeasurement First;
        int HelpContext;
    };
    // The cursor page offers seven rows more than the meter page, 30 against 23, and starts with a
    // different one, but both end with the same.
    const TCase cases[] = {
        {"TMeterStdMeasurementsFrame", 23, smMax, 796},
        {"TCursorWindowStdMeasurementsFrame", 30, smLeft, 793},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Page);
        TStdMeasurementsFrame &page = Show<TStdMeasurementsFrame>(c.Page, u"");
        EXPECT_EQ(page.GetHelpContext(), c.HelpContext);
        ASSERT_EQ(page.lvMeasurements->topLevelItemCount(), c.Rows);
        EXPECT_EQ(page.lvMeasurements->topLevelItem(0)->text(0),
                  ToQString(StdMeasurementCaption(c.First)));
        EXPECT_EQ(page.lvMeasurements->topLevelItem(c.Rows - 1)->text(0),
                  ToQString(StdMeasurementCaption(smEdgeCountFalling)));
        EXPECT_EQ(Row(page, smRMS)->checkState(0), Qt::Checked);
        EXPECT_EQ(Row(page, smMin)->checkState(0), Qt::Unchecked);
    }
}

TEST_F(TStdMeasurementsFrameTest, UntickingAndTickingAgainLeavesThePageUnchanged)
{
    using enum TStdMeasurement;
    TStdMeasurementsFrame &page =
        Show<TStdMeasurementsFrame>("TMeterStdMeasurementsFrame", u"[MeterMeasurements]\nMin=1\n");
    QTreeWidgetItem *min = Row(page, smMin);
    ASSERT_NE(min, nullptr);
    EXPECT_EQ(min->checkState(0), Qt::Checked);
    min->setCheckState(0, Qt::Unchecked);
    EXPECT_TRUE(page.GetModified());
    EXPECT_TRUE(Window.btApply->isEnabled());
    // Back at the loaded set, both the modified mark and the wish to apply go away; a flag set on
    // a click would stay.
    min->setCheckState(0, Qt::Checked);
    EXPECT_FALSE(page.GetModified());
    EXPECT_FALSE(page.GetCanApply());
    EXPECT_FALSE(Window.btApply->isEnabled());
}

TEST_F(TStdMeasurementsFrameTest, ApplyAndOkSetTheDefaultAndStoreTheOfferedKeys)
{
    using enum TStdMeasurement;
    TStdMeasurementsFrame &cursor =
        Show<TStdMeasurementsFrame>("TCursorWindowStdMeasurementsFrame", u"");
    Row(cursor, smFrequency)->setCheckState(0, Qt::Unchecked);
    Window.btApply->click();
    // Nothing but the unticked Frequency leaves the set that an empty ini gives.
    EXPECT_EQ(GetDefaultCursorStdMeasurements(), (TStdMeasurements{smMaxMinMin, smRMS}));
    EXPECT_FALSE(cursor.GetCanApply());
    EXPECT_TRUE(cursor.GetModified());

    // Left and Slope have no row on this page. Left=1 still joins the set, while the Slope entry
    // does not.
    TStdMeasurementsFrame &meter = Show<TStdMeasurementsFrame>(
        "TMeterStdMeasurementsFrame", u"[MeterMeasurements]\nLeft=1\nSlope=yes\n");
    Row(meter, smPower)->setCheckState(0, Qt::Checked);
    Window.btOK->click();
    EXPECT_EQ(GetDefaultMeterStdMeasurements(), (TStdMeasurements{smLeft, smRMS, smMean, smPower}))
        << "a key the page does not offer keeps what the ini holds";
    EXPECT_EQ(Ini.ReadString(u"MeterMeasurements", u"Power", u""), u"1");
    // Offered rows that are unticked are written as "0", not left out; the empty fallback would
    // reveal a missing key.
    EXPECT_EQ(Ini.ReadString(u"MeterMeasurements", u"Max", u""), u"0");
    EXPECT_EQ(Ini.ReadString(u"MeterMeasurements", u"Slope", u""), u"yes") << "never written";
    EXPECT_EQ(Ini.ReadString(u"MeterMeasurements", u"SignalDutyCycleInverted", u""), u"0");
}

TEST_F(TStdMeasurementsFrameTest, CancelAppliesTheLoadedSetAgain)
{
    using enum TStdMeasurement;
    TStdMeasurementsFrame &page =
        Show<TStdMeasurementsFrame>("TCursorWindowStdMeasurementsFrame", u"");
    Row(page, smMin)->setCheckState(0, Qt::Checked);
    Window.btApply->click();
    EXPECT_TRUE(GetDefaultCursorStdMeasurements().Contains(smMin));
    Window.btCancel->click();
    EXPECT_EQ(GetDefaultCursorStdMeasurements(), CursorMeasurementsDefault);
    // Neither Apply nor Cancel writes to the ini, so the section does not even come into being.
    EXPECT_FALSE(Ini.SectionExists(u"CursorWindowMeasurements"));
}

} // namespace
} // namespace kelvara
