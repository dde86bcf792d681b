/*
 * Drives the general graph page and the cursor window page through the settings window's buttons
 * and checks three places where a value can live: the page's controls, the program-wide value in
 * force and the ini. Edits stay in the controls until Apply or OK moves them into the program, and
 * OK also writes the ini. Cancel puts back the values loaded from the ini, in the program as well
 * as in the controls. The program-wide values outlive a test, so the fixture resets them on both
 * sides.
 */
#include "display/graph/core/TValueCollection.h"
#include "display/lines/GraphOptions.h"
#include "ui/settings/ui/SettingsPageFixture.h"
#include "ui/settings/ui/TCursorWindowFrame.h"
#include "ui/settings/ui/TSetGraphGeneral.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace kelvara {
namespace {

// Each test starts from and leaves the program-wide values of a fresh start.
class TGraphPagesTest : public testing::TSettingsPageTest
{
protected:
    TGraphPagesTest() { ResetProgram(); }
    ~TGraphPagesTest() override { ResetProgram(); }

    // Runs before and after a test because these values belong to the process: a size of 64 left
    // by one test would break another that expects 24 in force.
    static void ResetProgram()
    {
        GraphIconSize = 24;
        IgnoreRefDataRange = IgnoreRefBaseRange = false;
        SetGlobalAutoDigitCount(true);
    }
};

TEST_F(TGraphPagesTest, GeneralGraphPageAppliesAndSavesATypedIconSize)
{
    TSetGraphGeneral &page = Show<TSetGraphGeneral>("TSetGraphGeneral", u"");
    EXPECT_EQ(page.GetHelpContext(), 788);
    EXPECT_EQ(page.cbIconSize->currentText(), "24");
    EXPECT_EQ(page.cbIconSize->count(), 7);
    EXPECT_FALSE(page.GetModified());
    std::int32_t applied = 0;
    // Reads the global inside the callback, not after the click, so 40 here proves that the page
    // had written GraphIconSize before the owner was told.
    Window.OnFrameApply = [&](TSettingsWindow &, TSettingsFrame &) { applied = GraphIconSize; };

    page.cbIconSize->setEditText(QStringLiteral("40"));
    page.chkIgnoreRefBaseRange->setChecked(true);
    EXPECT_TRUE(page.GetModified());
    EXPECT_TRUE(Window.btApply->isEnabled());
    Window.btApply->click();
    EXPECT_EQ(applied, 40) << "the owner sees the new size when it hears of the page";
    EXPECT_TRUE(IgnoreRefBaseRange);
    EXPECT_FALSE(IgnoreRefDataRange);
    EXPECT_FALSE(Window.btApply->isEnabled());
    EXPECT_TRUE(page.GetModified()) << "still differs from what was loaded";

    Window.btOK->click();
    EXPECT_EQ(Ini.ReadInteger(u"GraphGeneral", u"IconSize", 0), 40);
    EXPECT_TRUE(Ini.ReadBool(u"GraphGeneral", u"IgnoreRefBaseRange", false));

    // Feeds the text that OK has just stored into a new page. Loading sets the new baseline, so
    // the size of 40 that counted as a change before is now unmodified.
    TSetGraphGeneral &again = Show<TSetGraphGeneral>("TSetGraphGeneral", Ini.GetText());
    EXPECT_EQ(again.cbIconSize->currentText(), "40");
    EXPECT_TRUE(again.chkIgnoreRefBaseRange->isChecked());
    EXPECT_FALSE(again.GetModified());
}

TEST_F(TGraphPagesTest, GeneralGraphPageNeitherAppliesNorSavesWhatIsNoIconSize)
{
    TSetGraphGeneral &page =
        Show<TSetGraphGeneral>("TSetGraphGeneral", u"[GraphGeneral]\nIconSize=32\n");
    // Covers text that is no number, a size too small, one too large and an empty box. Apply and
    // Save are called directly because the disabled button would not reach them. The ini holds 32
    // while 24 is in force, so the two checks can tell a kept program value from a kept ini entry.
    for (const char *text : {"big", "0", "5000", ""}) {
        SCOPED_TRACE(text);
        page.cbIconSize->setEditText(QString::fromLatin1(text));
        EXPECT_FALSE(page.GetModified());
        EXPECT_FALSE(Window.btApply->isEnabled());
        page.Apply();
        EXPECT_EQ(GraphIconSize, 24) << "the size in force stays";
        page.Save(&Ini);
        EXPECT_EQ(Ini.ReadInteger(u"GraphGeneral", u"IconSize", 0), 32);
    }
}

TEST_F(TGraphPagesTest, GeneralGraphPageCancelShowsAndAppliesTheLoadedValues)
{
    TSetGraphGeneral &page = Show<TSetGraphGeneral>(
        "TSetGraphGeneral", u"[GraphGeneral]\nIconSize=48\nIgnoreRefDataRange=1\n");
    page.cbIconSize->setEditText(QStringLiteral("64"));
    page.chkIgnoreRefDataRange->setChecked(false);
    Window.btApply->click();
    EXPECT_EQ(GraphIconSize, 64);
    EXPECT_FALSE(IgnoreRefDataRange);
    // Cancel goes back to what the page loaded, not to what was in force before it opened: the
    // size runs 24, then 64 on Apply, then 48 on Cancel.
    Window.btCancel->click();
    EXPECT_EQ(GraphIconSize, 48);
    EXPECT_TRUE(IgnoreRefDataRange);
    EXPECT_EQ(Ini.ReadInteger(u"GraphGeneral", u"IconSize", 0), 48) << "cancel saves nothing";
}

TEST_F(TGraphPagesTest, CursorWindowPageFollowsTheBoxAndCancelRestoresTheLoadedChoice)
{
    TCursorWindowFrame &page =
        Show<TCursorWindowFrame>("TCursorWindowFrame", u"[CursorWindow]\nAutoDigitCount=1\n");
    EXPECT_EQ(page.GetHelpContext(), 792);
    EXPECT_TRUE(page.chkAutoDigitCount->isChecked());
    EXPECT_FALSE(Window.btApply->isEnabled());

    page.chkAutoDigitCount->setChecked(false);
    EXPECT_TRUE(page.GetModified());
    EXPECT_TRUE(Window.btApply->isEnabled());
    // Made before the click, while the global is still true, so the change seen below reaches a
    // collection that already exists.
    TValueCollection collection;
    Window.btApply->click();
    EXPECT_FALSE(GetGlobalAutoDigitCount());
    EXPECT_FALSE(collection.AutoDigitCount()) << "open cursor windows follow";
    EXPECT_FALSE(Window.btApply->isEnabled());

    Window.btCancel->click();
    EXPECT_TRUE(GetGlobalAutoDigitCount());
    EXPECT_TRUE(collection.AutoDigitCount());
    EXPECT_TRUE(page.chkAutoDigitCount->isChecked());

    TCursorWindowFrame &saving = Show<TCursorWindowFrame>("TCursorWindowFrame", u"");
    saving.chkAutoDigitCount->setChecked(false);
    Window.btOK->click();
    // The fallback is true, so a missing entry would fail here; false can come only from a written
    // key.
    EXPECT_FALSE(Ini.ReadBool(u"CursorWindow", u"AutoDigitCount", true));
}

} // namespace
} // namespace kelvara
