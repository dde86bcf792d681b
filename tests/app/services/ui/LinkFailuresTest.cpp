/*
 * Opens links from an about box, a logo and a notification bar while a recording shell service
 * reports failure, and checks the error message that follows. Each case triggers one widget, the
 * service records the address and answers, and the prompts pass the error to scripted dialogs that
 * keep its text. Texts, message loop and prompts are global, so they are set before the widgets
 * are made and put back at the end.
 */
#include "app/services/ui/TAboutBox.h"
#include "app/services/ui/TNotification.h"
#include "app/services/ui/TVelmorLogo.h"
#include "common/TextTable.h"
#include "common/tasks/IShellService.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "support/CatalogueTexts.h"
#include "support/RecordingShellService.h"
#include "support/ScriptedDialogs.h"
#include "ui/base/TDialogUserPrompts.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include <functional>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

// Every link of the main window's small services, opened while the desktop has no program
// for it, tells the user once with the address and the reason, though the service answers
// twice (as one that tries a second program would).
TEST(LinkFailuresTest, EachLinkThatCannotBeOpenedIsReportedOnce)
{
    UITexts = TJXIDWideStrings();
    test::AddEnglishCatalogueTexts(UITexts);
    TManualMessageLoop loop;
    SetCurrentMessageLoop(&loop);
    testing::TShellServiceScope shell;
    testing::TScriptedDialogs dialogs;
    // Sends reports through the dialog prompts, so that they end up in the scripted dialogs; the
    // former prompts are kept for the end.
    IUserPrompts *before = SetUserPrompts(&DialogUserPrompts());
    shell.Service().ExitCode = 3;
    shell.Service().Answers = 2;

    TMakerValues maker;
    maker.WebAddress = u"https://example.org";
    maker.EmailAddress = u"info@example.org";
    TAboutBox about(nullptr, maker);
    about.show();
    TVelmorLogo logo(nullptr, u"https://example.org/maker");
    logo.resize(100, 30);
    logo.show();
    TNotification bar(u"A new version is ready.");
    bar.AddLink(u"Download", u"https://example.org/download");

    struct TCase
    {
        const char *Path;
        std::function<void()> Click;
        WideString Address;
    };
    const TCase cases[] = {
        {"about box web site", [&] { about.WebSiteClick(); }, u"https://example.org"},
        {"about box e-mail", [&] { about.EmailClick(); }, u"mailto:info@example.org"},
        {"logo",
         [&] {
             // The logo reacts to the release of the left button, so no press is sent. The point
             // lies inside its 100 by 30 area.
             QMouseEvent release(QEvent::MouseButtonRelease,
                                 QPointF(5, 5),
                                 QPointF(5, 5),
                                 Qt::LeftButton,
                                 Qt::NoButton,
                                 Qt::NoModifier);
             QApplication::sendEvent(&logo, &release);
         },
         u"https://example.org/maker"},
        {"notification link",
         [&] {
             // Emits the label's own signal, which spares the test from finding the link's
             // position in the text.
             emit bar.LinkLabels().at(0)->linkActivated(
                 QStringLiteral("https://example.org/download"));
         },
         u"https://example.org/download"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Path);
        // Both records are emptied for each case, so the counts below belong to this click alone.
        shell.Service().Requests.clear();
        dialogs.Messages.clear();
        c.Click();
        EXPECT_EQ(shell.Service().Requests,
                  std::vector<std::string>{"open " + WideToUtf8(c.Address)});
        // Fatal, as the lines below read the first message.
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Messages[0].DlgType, TMsgDlgType::mtError);
        const WideString &text = dialogs.Messages[0].Text;
        EXPECT_NE(text.find(u"\"" + c.Address + u"\""), WideString::npos) << WideToUtf8(text);
        EXPECT_NE(text.find(u"(No program is set up to open it.)"), WideString::npos)
            << WideToUtf8(text);
    }

    // The loop is a local of this test, so the global pointer to it must be cleared before it goes
    // out of scope.
    SetUserPrompts(before);
    SetCurrentMessageLoop(nullptr);
    UITexts = TJXIDWideStrings();
}

} // namespace
} // namespace kelvara
