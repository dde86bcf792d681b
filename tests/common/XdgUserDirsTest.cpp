#include "common/XdgUserDirs.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(XdgUserDirsTest, DocumentsFolderFromTheUserDirsText)
{
    struct TCase
    {
        const char *Text;
        const char16_t *Home;
        const char16_t *Expected;
    };
    const TCase cases[] = {
        {"", u"/home/a", u"/home/a/Documents"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         u"/home/a",
         u"/home/a/Dokumente"},
        {"XDG_DOCUMENTS_DIR=\"/srv/docs\"\r\n", u"/home/a", u"/srv/docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", u"/home/a", u"/home/a"},
        {"XDG_DOCUMENTS_DIR=\"relative/docs\"\n", u"/home/a", u"/home/a/Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", u"", u""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(XdgDocumentsFolderFromText(c.Text, c.Home), c.Expected);
    }
}

TEST(XdgUserDirsTest, MissingFileGivesTheDocumentsBelowHome)
{
    EXPECT_EQ(XdgDocumentsFolder(u"/nonexistent/config", u"/home/b"), u"/home/b/Documents");
}

} // namespace
} // namespace kelvara
