/*
 * Checks how the user's documents folder is found and which folder receives new files. The folder
 * comes from the XDG_DOCUMENTS_DIR entry of a user-dirs text, with Documents below the home folder
 * as the default. New files go to that folder if it exists, otherwise to an existing home folder,
 * and otherwise to a given fallback.
 */
#include "common/XdgUserDirs.h"

#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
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
    // A relative path counts as no entry and gives the default. Without a home folder, $HOME
    // cannot be resolved and the result is empty rather than /Dokumente.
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

TEST(XdgUserDirsTest, NewDocumentsGoToTheFirstExistingFolder)
{
    testing::TTemporaryFolder folder;
    std::filesystem::create_directories(folder.Path() / "home/Documents");
    const WideString home = Utf8ToWide((folder.Path() / "home").string());
    const WideString documents = home + u"/Documents";
    const WideString missing = home + u"/missing";
    struct TCase
    {
        WideString Documents;
        WideString Home;
        WideString Expected;
    };
    // Only home and its Documents folder are created, so missing stands for a folder that does not
    // exist.
    const TCase cases[] = {
        {documents, home, documents},
        {missing, home, home},
        {u"", home, home},
        {missing, missing, u"/work"},
        {u"", u"", u"/work"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Documents + u"|" + c.Home));
        EXPECT_EQ(DocumentsFolderForNewFiles(c.Documents, c.Home, u"/work"), c.Expected);
    }
}

TEST(XdgUserDirsTest, TheHomeFolderIsAbsoluteAlsoWithoutHomeInTheEnvironment)
{
    {
        // The block ends the change to HOME before the loop sets its own values.
        const testing::TScopedEnvironment home("HOME", "/home/given");
        EXPECT_EQ(UserHomeFolderOfSystem(), u"/home/given");
    }
    for (const char *value : {"", "relative/home"}) {
        SCOPED_TRACE(value);
        const testing::TScopedEnvironment home("HOME", value);
        const WideString found = UserHomeFolderOfSystem();
        // HOME is unusable here and the result depends on the system, so either an absolute path
        // or nothing is accepted.
        EXPECT_TRUE(found.empty() || found.starts_with(u'/')) << WideToUtf8(found);
        EXPECT_TRUE(DocumentsFolderForNewFilesOfSystem().starts_with(u'/'));
    }
}

} // namespace
} // namespace kelvara
