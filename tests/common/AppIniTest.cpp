/*
 * Checks which ini file the program settles on, how its users share one loaded copy, and where the
 * data folders lie. A fixture lays out a current folder, a program folder, a config folder and a
 * home inside a temporary folder, and the tests hand these in as locations. The ini in use, its
 * user count and the writable check are shared by the whole process, so the file name and the
 * check are set before the first use and the fixture clears up after each test.
 */
#include "common/AppIni.h"

#include "common/TAppFolders.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

using testing::TTemporaryFolder;
namespace fs = std::filesystem;

WideString Wide(const fs::path &path)
{
    return Utf8ToWide(path.string());
}

class AppIniTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(FFolder / "cwd");
        fs::create_directories(FFolder / "prog/bin");
        // The order is current folder, program folder, config home, home. The last two are not
        // created, so a test that needs them sees them being made.
        FLocation = {Wide(FFolder / "cwd"),
                     Wide(FFolder / "prog/bin"),
                     Wide(FFolder / "config"),
                     Wide(FFolder / "home")};
    }
    void TearDown() override
    {
        // Runs after a test's own TAppIniUse objects have gone out of scope. Without both resets,
        // the next test would inherit this one's file or its stubbed check.
        FinalizeAppIni();
        SetFileWritableCheck(nullptr);
    }

    TTemporaryFolder FFolder;
    TAppIniLocation FLocation;
};

TEST_F(AppIniTest, LocationRule)
{
    EXPECT_EQ(ChooseAppIniFileName(FLocation), Wide(FFolder / "config/Velmor/Kelvara.ini"));
    TAppIniLocation noConfig = FLocation;
    noConfig.ConfigHome.clear();
    EXPECT_EQ(ChooseAppIniFileName(noConfig), Wide(FFolder / "home/.config/Velmor/Kelvara.ini"));

    // Beside the program only when it says it is portable.
    TTemporaryFolder::WriteFile(FFolder / "prog/bin/Kelvara.ini", "[Paths]\nPortable=0\n");
    EXPECT_EQ(ChooseAppIniFileName(FLocation), Wide(FFolder / "config/Velmor/Kelvara.ini"));
    TTemporaryFolder::WriteFile(FFolder / "prog/bin/Kelvara.ini", "[Paths]\nPortable=1\n");
    EXPECT_EQ(ChooseAppIniFileName(FLocation), Wide(FFolder / "prog/bin/Kelvara.ini"));
    // The current folder's file wins over both.
    TTemporaryFolder::WriteFile(FFolder / "cwd/Kelvara.ini", "");
    // An empty file is enough here: in the current folder it counts by being there, whereas beside
    // the program it must contain Portable=1.
    EXPECT_EQ(ChooseAppIniFileName(FLocation), Wide(FFolder / "cwd/Kelvara.ini"));
}

TEST_F(AppIniTest, CountedUsesShareOneIniAndReloadAfterTheLast)
{
    const fs::path file = FFolder / "config/Velmor/Kelvara.ini";
    SetAppIniFileName(Wide(file));
    TMemIniFile &first = GetAppIni();
    EXPECT_TRUE(fs::exists(file)); // made empty, with its folders
    TMemIniFile &second = GetAppIni();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(AppIniUserCount(), 2);
    first.WriteInteger(u"S", u"Kept", 1);
    first.UpdateFile();
    // Written after UpdateFile, so it lives in memory only. The second user still sees it after
    // one release, but the last release drops it unsaved, and the next use reads just "Kept" from
    // the file.
    first.WriteInteger(u"S", u"Lost", 1);
    ReleaseAppIni();
    EXPECT_TRUE(second.ValueExists(u"S", u"Lost"));
    ReleaseAppIni();
    ReleaseAppIni(); // one too many does nothing
    EXPECT_EQ(AppIniUserCount(), 0);

    const TAppIniUse use;
    EXPECT_EQ(use.Ini().ReadInteger(u"S", u"Kept", 0), 1);
    EXPECT_FALSE(use.Ini().ValueExists(u"S", u"Lost"));
    EXPECT_EQ(AppIniFileInUse(), Wide(file));
}

TEST_F(AppIniTest, UnwritableFileIsReplacedByATemporaryCopy)
{
    const fs::path file = FFolder / "cwd/Kelvara.ini";
    TTemporaryFolder::WriteFile(file, "[S]\nValue=1\n");
    SetAppIniFileName(Wide(file));
    // The stub refuses every path, so the test does not depend on the rights of the user running
    // it.
    SetFileWritableCheck([](const WideString &) { return false; });
    WideString temporary;
    {
        const TAppIniUse use;
        temporary = AppIniFileInUse();
        EXPECT_NE(temporary, Wide(file));
        EXPECT_EQ(use.Ini().ReadInteger(u"S", u"Value", 0), 1);
        use.Ini().WriteInteger(u"S", u"Value", 2);
        // Goes to the temporary copy; the user's file keeps Value=1.
        use.Ini().UpdateFile();
    }
    {
        // The copy serves the rest of the run.
        const TAppIniUse use;
        EXPECT_EQ(AppIniFileInUse(), temporary);
        EXPECT_EQ(use.Ini().ReadInteger(u"S", u"Value", 0), 2);
    }
    EXPECT_EQ(TTemporaryFolder::ReadFile(file), "[S]\nValue=1\n");
    FinalizeAppIni();
    EXPECT_FALSE(fs::exists(WideToUtf8(temporary)));
}

TEST_F(AppIniTest, UncreatableFileIsReplacedByATemporaryFile)
{
    // A plain file cannot be a parent folder, so creating the ini fails whatever the access
    // rights. With nothing to copy, the replacement starts without sections.
    TTemporaryFolder::WriteFile(FFolder / "blocker", "");
    SetAppIniFileName(Wide(FFolder / "blocker/Kelvara.ini"));
    const TAppIniUse use;
    EXPECT_NE(AppIniFileInUse(), Wide(FFolder / "blocker/Kelvara.ini"));
    EXPECT_FALSE(AppIniFileInUse().empty());
    EXPECT_TRUE(use.Ini().ReadSections().empty());
}

TEST_F(AppIniTest, DataRootsAndFolders)
{
    TAppFoldersLocation location{
        Wide(FFolder / "prog/bin"), Wide(FFolder / "data"), Wide(FFolder / "home")};
    const WideString prog = Wide(FFolder / "prog/bin");
    EXPECT_EQ(GetGlobalAppDataRoot(location, false, false), Wide(FFolder / "data/Velmor/Kelvara"));
    EXPECT_EQ(GetUserAppDataRoot(location, false, false), Wide(FFolder / "data/Velmor/Kelvara"));
    // Portable, the first flag, wins over the development build, the second: with both set the
    // root is the program folder itself.
    EXPECT_EQ(GetGlobalAppDataRoot(location, true, true), prog);
    EXPECT_EQ(GetGlobalAppDataRoot(location, false, true), prog + u"/../GlobalAppData");
    EXPECT_EQ(GetUserAppDataRoot(location, false, true), prog + u"/../UserAppData");
    location.DataHome.clear();
    EXPECT_EQ(GetUserAppDataRoot(location, false, false),
              Wide(FFolder / "home/.local/share/Velmor/Kelvara"));

    TMemIniFile ini;
    ini.WriteBool(u"Paths", u"Portable", true);
    const TAppFolders portable(ini, location, /*developmentBuild=*/true);
    EXPECT_EQ(portable.GlobalAppDataRoot(), prog);
    EXPECT_EQ(portable.AutoFiles(), prog + u"/AutoSave");
    EXPECT_EQ(portable.MeasurementTemplates(), prog + u"/Measurements/Velmor");
    EXPECT_EQ(portable.UsageStatisticsCache(), prog + u"/UsageStatisticsCache");
    EXPECT_TRUE(portable.AutoFilesAvailable());
    EXPECT_TRUE(fs::is_directory(FFolder / "prog/bin/AutoSave"));
    // Only the folder for automatic files is made on disk; this one is merely named.
    EXPECT_FALSE(fs::exists(FFolder / "prog/bin/UsageStatisticsCache"));

    const auto previous = fs::current_path();
    // A relative template path is resolved against the current folder, so "../Templates" lands
    // beside "cwd". The expected path is built from fs::current_path() because the system may
    // spell it differently from FFolder, for instance behind a symbolic link.
    fs::current_path(FFolder / "cwd");
    ini.WriteString(u"Paths", u"MeasurementTemplates", u"../Templates");
    ini.WriteBool(u"Paths", u"Portable", false);
    fs::create_directory(FFolder / "home");
    TTemporaryFolder::WriteFile(FFolder / "home/.local", ""); // the data folder cannot be made
    const TAppFolders installed(ini, location, /*developmentBuild=*/false);
    EXPECT_EQ(installed.MeasurementTemplates(),
              Wide(fs::current_path().parent_path() / "Templates"));
    // DataHome is still empty from above, so the root falls under home/.local, which is a plain
    // file now. The failure shows as a flag, not as an exception.
    EXPECT_FALSE(installed.AutoFilesAvailable());
    // The current folder belongs to the process and would otherwise carry over into later tests.
    fs::current_path(previous);
}

} // namespace
} // namespace kelvara
