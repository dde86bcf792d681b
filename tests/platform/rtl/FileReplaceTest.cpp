#include "platform/rtl/FileReplace.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemIniFile.h"
#include "support/LateWriteErrors.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kelvara {
namespace {

// A settings or scheme file written anew is an ordinary file of the user's: a new one gets
// what the umask gives, a replaced one keeps the mode it had (shared or private).
TEST(ReplaceFileContents, NewFilesFollowTheUmaskReplacedFilesKeepTheirMode)
{
    struct TCase
    {
        mode_t Umask;
        int OldMode; // -1: no file before
        mode_t Expected;
    };
    const TCase cases[] = {
        {022, -1, 0644},
        {077, -1, 0600},
        {027, 0664, 0664},
        {022, 0600, 0600},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << std::oct << c.Umask << " " << c.OldMode);
        kelvara::testing::TTemporaryFolder folder;
        const std::filesystem::path path = folder / "Kelvara.ini";
        if (c.OldMode >= 0) {
            kelvara::testing::TTemporaryFolder::WriteFile(path, "old");
            std::filesystem::permissions(path, static_cast<std::filesystem::perms>(c.OldMode));
        }
        const mode_t before = ::umask(c.Umask);
        ReplaceFileContents(WideString(path.u16string()), "[Section]\r\n");
        ::umask(before);
        EXPECT_EQ(kelvara::testing::TTemporaryFolder::Mode(path), c.Expected);
        // Nothing but the file itself is left in the folder.
        EXPECT_EQ(kelvara::testing::TTemporaryFolder::EntryCount(folder.Path()), 1);
    }
}

// The settings file on a disk that refuses it, at once (full) or when the data is flushed:
// the error names the file and the system's reason, and the old file stays alone.
TEST(ReplaceFileContents, ARefusedIniFileNamesItselfAndTheReason)
{
    kelvara::testing::TTemporaryFolder folder;
    const std::filesystem::path path = folder / "Kelvara.ini";
    kelvara::testing::TTemporaryFolder::WriteFile(path, "[Old]\r\n");
    TMemIniFile ini(WideString(path.u16string()));
    ini.WriteString(u"Section", u"Key", WideString(200, u'x'));
    const WideString prefix = u"Cannot write file \"" + WideString(path.u16string()) + u"\". ";
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late);
        WideString message;
        try {
            const test::TRefusingDisk disk(late, 16);
            ini.UpdateFile();
        } catch (const EWriteError &e) {
            message = e.Message();
        }
        EXPECT_EQ(message, prefix + (late ? u"No space left on device" : u"File too large"));
        EXPECT_EQ(kelvara::testing::TTemporaryFolder::ReadFile(path), "[Old]\r\n");
        EXPECT_EQ(kelvara::testing::TTemporaryFolder::EntryCount(folder.Path()), 1);
    }
}

} // namespace
} // namespace kelvara
