/*
 * Drives a real about box on a hand-cranked message loop, so its picture change is tested to the
 * millisecond without waiting. The fixture swaps in global state, the text table and the current
 * message loop, which each test's box then uses. Shell requests and dialogs are recorded by scopes
 * instead of reaching the desktop.
 */
#include "app/services/ui/TAboutBox.h"

#include "common/SystemRoutines.h"
#include "common/TextTable.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "support/CatalogueTexts.h"
#include "support/RecordingShellService.h"
#include "support/ScriptedDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TMakerValues TestMaker()
{
    TMakerValues maker;
    maker.WebAddress = u"https://example.org";
    maker.EmailAddress = u"info@example.org";
    maker.PostalLines = {u"Example Ltd",
                         u"1 Example Road",
                         u"12345 Example Town",
                         u"Exampleland",
                         u"Phone 0",
                         u"Fax 0"};
    return maker;
}

class TAboutBoxTest : public ::testing::Test
{
protected:
    TAboutBoxTest()
    {
        UITexts = TJXIDWideStrings();
        test::AddEnglishCatalogueTexts(UITexts);
        // The loop must be current before a test creates its box, because the box's timers are
        // counted and advanced through FLoop.
        SetCurrentMessageLoop(&FLoop);
    }
    ~TAboutBoxTest() override
    {
        // FLoop is destroyed after this body has run, so the global pointer to it is cleared
        // first.
        SetCurrentMessageLoop(nullptr);
        UITexts = TJXIDWideStrings();
    }

    // Whether the picture shown equals `number`'s everywhere.
    static bool Shows(const TAboutBox &box, std::int32_t number)
    {
        return box.ShownImage() == TAboutBox::AboutPicture(number);
    }

    TManualMessageLoop FLoop;
    testing::TShellServiceScope FShell;
    testing::TScriptedDialogs FDialogs;
};

TEST_F(TAboutBoxTest, ShowsTheProgramsTextsTheMakersAddressesAndItsLayout)
{
    TAboutBox box(nullptr, TestMaker());
    box.show();
    EXPECT_EQ(box.windowTitle().toStdU16String(), UITexts.GetItem(0x100001));
    EXPECT_EQ(box.ProductName->text().toStdU16String(), UITexts.GetItem(0x100002));
    EXPECT_EQ(box.editVersion->text().toStdU16String(),
              UITexts.GetItem(0x100004) + u" " + GetFileVersionText());
    EXPECT_TRUE(box.editVersion->isReadOnly());
    EXPECT_EQ(box.CompanyName->text().toStdU16String(), UITexts.GetItem(0x100000));
    EXPECT_EQ(box.OKButton->text().toStdU16String(), UITexts.GetItem(0x10001C));
    EXPECT_EQ(box.WebSite->text(), QStringLiteral("https://example.org"));
    // Six postal lines are joined by five line breaks, with none after the last.
    EXPECT_EQ(box.Memo1->toPlainText().count(QLatin1Char('\n')), 5);

    // The sizes fit together: 8 + 676 + 8 = 692 wide, 360 + 27 + 8 = 395 high, and the button is
    // centred at (692 - 118) / 2 = 287.
    EXPECT_EQ(box.size(), QSize(692, 395));
    EXPECT_EQ(box.Bevel1->geometry(), QRect(8, 8, 676, 344));
    EXPECT_EQ(box.OKButton->geometry(), QRect(287, 360, 118, 27));
    EXPECT_EQ(box.ProgramIcon->geometry(), QRect(16, 16, 500, 312));
    EXPECT_EQ(box.ProductName->x(), 524);
    // QRect::bottom() is the last row inside the rectangle, so + 2 leaves one free row between the
    // two labels.
    EXPECT_EQ(box.editVersion->y(), box.ProductName->geometry().bottom() + 2);
    EXPECT_EQ(box.Memo1->geometry().bottom() + 1, 16 + 312 + 18);
    EXPECT_TRUE(Shows(box, 1));
}

TEST_F(TAboutBoxTest, EmptyMakerValuesHideTheirLines)
{
    TAboutBox box(nullptr, TMakerValues());
    // Children of a hidden window count as invisible too, so the checks below mean something only
    // once the box is shown.
    box.show();
    EXPECT_FALSE(box.WebSite->isVisible());
    EXPECT_FALSE(box.Email->isVisible());
    EXPECT_FALSE(box.Memo1->isVisible());
    box.WebSiteClick();
    box.EmailClick();
    EXPECT_TRUE(FShell.Service().Requests.empty());
}

TEST_F(TAboutBoxTest, TheNextPictureDissolvesInTenPassesEveryTwoSeconds)
{
    TAboutBox box(nullptr, TestMaker());
    box.show();
    FLoop.AdvanceTime(1999);
    EXPECT_TRUE(Shows(box, 1));
    FLoop.AdvanceTime(1);
    EXPECT_EQ(box.Dissolve().ActiveImage(), 2);
    // Each round looks before it advances: at 2450 ms the picture is still mixed, and the tenth
    // step, to 2500 ms, completes it.
    for (int pass = 1; pass <= 10; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_FALSE(Shows(box, 2));
        FLoop.AdvanceTime(50);
    }
    EXPECT_TRUE(Shows(box, 2));
    EXPECT_TRUE(box.Dissolve().DissolveComplete());
    FLoop.AdvanceTime(2000 + 10 * 50);
    EXPECT_TRUE(Shows(box, 3));
}

TEST_F(TAboutBoxTest, OKAndClosingStopTheTimers)
{
    {
        TAboutBox box(nullptr, TestMaker());
        box.show();
        // 2100 ms falls inside the dissolve, which runs from 2000 to 2500 ms, so closing has to
        // end a change that is under way.
        FLoop.AdvanceTime(2100);
        box.OKButton->click();
        EXPECT_EQ(box.result(), QDialog::Accepted);
        EXPECT_TRUE(box.Dissolve().DissolveComplete());
        EXPECT_EQ(FLoop.TimerCount(), 0u);
    }
    TAboutBox box(nullptr, TestMaker());
    box.show();
    FLoop.AdvanceTime(2100);
    box.reject();
    EXPECT_EQ(FLoop.TimerCount(), 0u);
}

// Their failures are reported as those of every link (LinkFailuresTest).
TEST_F(TAboutBoxTest, LinksOpenThroughTheShell)
{
    TAboutBox box(nullptr, TestMaker());
    box.show();
    box.WebSiteClick();
    box.EmailClick();
    EXPECT_EQ(
        FShell.Service().Requests,
        (std::vector<std::string>{"open https://example.org", "open mailto:info@example.org"}));
    EXPECT_TRUE(FDialogs.Messages.empty());
}

} // namespace
} // namespace kelvara
