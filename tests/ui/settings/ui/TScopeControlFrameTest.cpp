/*
 * Checks the scope control page, whose one setting is the highest frame rate. Typed text is
 * validated as it changes and steers OK and Apply; a valid rate goes into the program's control
 * defaults on Apply and also into the ini on OK. Cancel restores the program's earlier rate, but
 * only if something was applied before.
 */
#include "ui/settings/ui/TScopeControlFrame.h"

#include "instruments/InstrumentsRegistration.h"
#include "support/NoKeepAwake.h"
#include "ui/settings/ScopeControlSettings.h"
#include "ui/settings/ui/SettingsPageFixture.h"

#include <QComboBox>
#include <QPushButton>

namespace kelvara {
namespace {

constexpr const char *ScopeControlPage = "TScopeControlFrame";

class TScopeControlFrameTest : public testing::TSettingsPageTest
{
protected:
    TScopeControlFrameTest() { RegisterInstruments(std::make_unique<testing::TNoKeepAwake>()); }
    ~TScopeControlFrameTest() override { UnregisterInstruments(); }

    static double ProgramRate() { return ControlDefaultSettings()->GetMaxFrameRate(); }
};

TEST_F(TScopeControlFrameTest, ShowsTheStoredRateAndRefusesWhatIsNoRate)
{
    TScopeControlFrame &page = Show<TScopeControlFrame>(ScopeControlPage, u"");
    EXPECT_EQ(page.GetHelpContext(), 797);
    EXPECT_EQ(page.cbMaxFrameRate->currentText(), "30");
    EXPECT_EQ(page.cbMaxFrameRate->count(), 10);
    struct TCase
    {
        const char *Text;
        bool Valid;
    };
    // A rate must be a finite number above zero, and fractions such as 12.5 are accepted. Valid
    // entries stand between refused ones to show that the buttons recover. Refused text still
    // counts as modified.
    const TCase cases[] = {
        {"fast", false}, {"20", true}, {"0", false}, {"-5", false}, {"INF", false}, {"12.5", true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        page.cbMaxFrameRate->setEditText(QString::fromLatin1(c.Text));
        EXPECT_EQ(page.GetValid(), c.Valid);
        EXPECT_EQ(Window.btOK->isEnabled(), c.Valid);
        EXPECT_EQ(Window.btApply->isEnabled(), c.Valid);
        EXPECT_TRUE(page.GetModified());
    }
    page.cbMaxFrameRate->setEditText(QStringLiteral("30"));
    EXPECT_FALSE(page.GetModified());

    // A stored rate is shown; saving writes the entry.
    Ini.SetText(u"");
    // Writes 40 through the settings' own writer, so the page is tested against the real ini
    // format, and loads it into the page already shown.
    TControlDefaultSettings stored;
    stored.SetMaxFrameRate(40);
    WriteControlDefaults(Ini, stored);
    page.Load(&Ini);
    EXPECT_EQ(page.cbMaxFrameRate->currentText(), "40");
    page.cbMaxFrameRate->setEditText(QStringLiteral("15"));
    Window.btOK->click();
    TControlDefaultSettings saved;
    ASSERT_TRUE(ReadControlDefaults(saved, Ini));
    EXPECT_EQ(saved.GetMaxFrameRate(), 15);
    EXPECT_EQ(ProgramRate(), 15) << "OK applies before it saves";
}

TEST_F(TScopeControlFrameTest, CancelAfterApplyRestoresTheRateInForceWhenOpened)
{
    // Sets a rate of its own, so a restored 20 cannot be mistaken for the 30 the page shows by
    // default.
    ControlDefaultSettings()->SetMaxFrameRate(20);
    int applied = 0;
    Window.OnFrameApply = [&](TSettingsWindow &, TSettingsFrame &) { ++applied; };
    TScopeControlFrame &page = Show<TScopeControlFrame>(ScopeControlPage, u"");
    page.cbMaxFrameRate->setEditText(QStringLiteral("50"));
    // Called directly, before an Apply, to show that the callback stays silent; the later Cancel
    // follows an Apply and raises the count from 1 to 2.
    page.Cancel();
    EXPECT_EQ(applied, 0) << "nothing was applied, nothing to restore";
    page.cbMaxFrameRate->setEditText(QStringLiteral("40"));
    Window.btApply->click();
    EXPECT_EQ(ProgramRate(), 40);
    EXPECT_EQ(applied, 1);
    Window.btCancel->click();
    EXPECT_EQ(ProgramRate(), 20);
    EXPECT_EQ(applied, 2) << "the owner hears of the restored rate";
}

} // namespace
} // namespace kelvara
