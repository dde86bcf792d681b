/*
 * Checks how link labels and mail sending reach the shell service, and how text is escaped for
 * markup. The shell scope records requests instead of leaving the test to a real browser or mail
 * program, and it returns the exit code and system error that a case prescribes. SendMail turns
 * those into a message box, which the scripted dialogs of the base fixture collect.
 */
#include "UiBaseFixture.h"
#include "support/RecordingShellService.h"
#include "ui/base/SendMail.h"
#include "ui/base/TLinkLabelRoutines.h"

#include <QLabel>

#include <cerrno>

namespace kelvara {
namespace {

using test::TUiBaseTest;

class LinkLabelAndMailTest : public TUiBaseTest
{
protected:
    testing::TShellServiceScope Shell;
};

TEST_F(LinkLabelAndMailTest, LinkLabelsOpenTheirURLLinksOnly)
{
    QLabel label(QStringLiteral("<a href=\"https://example.org/p\">privacy</a>"));
    MakeURLLinkLabel(label);
    emit label.linkActivated(QStringLiteral("https://example.org/p"));
    // This link is of the ID kind and must leave no request, so the single entry expected below
    // comes from the activated signal.
    TLinkLabelRoutines::OpenURL(&label, u"https://example.org/id", TSysLinkType::sltID);
    EXPECT_EQ(Shell.Service().Requests, std::vector<std::string>{"open https://example.org/p"});
}

TEST_F(LinkLabelAndMailTest, HTMLEscapedWritesMarkupCharactersAsEntities)
{
    // The ampersands of the entities are not escaped again: "<" becomes "&lt;", not "&amp;lt;".
    EXPECT_EQ(HTMLEscaped(u"a<b>&\"c'"), u"a&lt;b&gt;&amp;&quot;c&#39;");
    EXPECT_EQ(HTMLEscaped(u"plain"), u"plain");
}

// A failure shows the mail error with its code, the missing mail program's being 1, and
// the reason after it.
TEST_F(LinkLabelAndMailTest, SendMailComposesAndShowsAnErrorWithItsReasonOnlyForAFailure)
{
    struct TCase
    {
        std::int32_t ExitCode;
        std::int32_t SystemError;
        const char16_t *Message;
    };
    // Exit codes 3 and 1 both show the number 1, so the reason text is what tells them apart. Code
    // 3 has two reasons, chosen by whether a system error came with it.
    const TCase cases[] = {
        {0, 0, nullptr},
        {3, 0, u"Error sending mail (1). No mail program is set up."},
        {3, ENOENT, u"Error sending mail (1). xdg-open could not be started: "},
        {4, 0, u"Error sending mail (4). The program that should open it failed."},
        {1, 0, u"Error sending mail (1). The address was not understood."},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.ExitCode);
        // One fixture serves all cases, so both records are emptied or the counts below would
        // include earlier rounds.
        Shell.Service().Requests.clear();
        Dialogs.Messages.clear();
        Shell.Service().ExitCode = c.ExitCode;
        Shell.Service().SystemError = c.SystemError;
        SendMail(u"Setup",
                 u"See the file",
                 u"/tmp/a.kdf",
                 u"Me",
                 u"me@example.org",
                 u"You",
                 u"you@example.org");
        // The request carries subject, text, attachment and the recipient's address; the sender
        // and the recipient's name do not appear in it.
        EXPECT_EQ(Shell.Service().Requests,
                  std::vector<std::string>{"mail Setup|See the file|/tmp/a.kdf|you@example.org"});
        if (c.Message == nullptr) {
            EXPECT_TRUE(Dialogs.Messages.empty());
            continue;
        }
        // An assertion that ends the test, since the next line reads element 0.
        ASSERT_EQ(Dialogs.Messages.size(), 1u);
        const WideString &shown = Dialogs.Messages[0].Text;
        // The system's wording of a failed start is its own; the rest is exact.
        if (c.SystemError != 0) {
            EXPECT_TRUE(shown.starts_with(c.Message)) << WideToUtf8(shown);
            // Being longer than the prefix proves that some reason follows the colon.
            EXPECT_GT(shown.size(), std::u16string_view(c.Message).size());
        } else {
            EXPECT_EQ(shown, c.Message);
        }
        EXPECT_EQ(Dialogs.Messages[0].DlgType, TMsgDlgType::mtError);
    }
}

} // namespace
} // namespace kelvara
