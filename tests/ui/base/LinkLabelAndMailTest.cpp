#include "UiBaseFixture.h"
#include "support/RecordingShellService.h"
#include "ui/base/SendMail.h"
#include "ui/base/TLinkLabelRoutines.h"

#include <QLabel>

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
    TLinkLabelRoutines::OpenURL(&label, u"https://example.org/id", TSysLinkType::sltID);
    EXPECT_EQ(Shell.Service().Requests, std::vector<std::string>{"open https://example.org/p"});
}

TEST_F(LinkLabelAndMailTest, HTMLEscapedWritesMarkupCharactersAsEntities)
{
    EXPECT_EQ(HTMLEscaped(u"a<b>&\"c'"), u"a&lt;b&gt;&amp;&quot;c&#39;");
    EXPECT_EQ(HTMLEscaped(u"plain"), u"plain");
}

TEST_F(LinkLabelAndMailTest, SendMailComposesAndShowsAnErrorOnlyForAFailure)
{
    struct TCase
    {
        std::int32_t ExitCode;
        const char16_t *Message;
    };
    const TCase cases[] = {
        {0, nullptr}, {4, u"Error sending mail (4)."}, {1, u"Error sending mail (1)."}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.ExitCode);
        Shell.Service().Requests.clear();
        Dialogs.Messages.clear();
        Shell.Service().ExitCode = c.ExitCode;
        SendMail(u"Setup",
                 u"See the file",
                 u"/tmp/a.kdf",
                 u"Me",
                 u"me@example.org",
                 u"You",
                 u"you@example.org");
        EXPECT_EQ(Shell.Service().Requests,
                  std::vector<std::string>{"mail Setup|See the file|/tmp/a.kdf|you@example.org"});
        if (c.Message == nullptr) {
            EXPECT_TRUE(Dialogs.Messages.empty());
        } else {
            ASSERT_EQ(Dialogs.Messages.size(), 1u);
            EXPECT_EQ(Dialogs.Messages[0].Text, c.Message);
            EXPECT_EQ(Dialogs.Messages[0].DlgType, TMsgDlgType::mtError);
        }
    }
}

} // namespace
} // namespace kelvara
