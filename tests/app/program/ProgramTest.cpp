// The program itself: started as a separate process without a display, and on a virtual X
// display where the X server is installed, each run in its own working folder with its own
// settings file and XDG folders.

#include "app/program/ProgramRun.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace kelvara::program_test;

// The platform the program runs on: empty for none, else an X display.
class ProgramRunTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (GetParam()) {
            if (!TVirtualDisplay::Available()) {
                GTEST_SKIP() << "no virtual X server installed";
            }
            FServer = std::make_unique<TVirtualDisplay>();
            ASSERT_FALSE(FServer->Display().empty()) << "the virtual X server did not start";
        }
    }
    std::string Display() const { return FServer ? FServer->Display() : std::string(); }

private:
    std::unique_ptr<TVirtualDisplay> FServer;
};

TEST_P(ProgramRunTest, RunsUntilTheSystemAsksItToEndAndKeepsItsWindowSettings)
{
    TRunFolders folders;
    TProgram program(folders, {}, Display());
    // Without instruments the program opens its demonstration instruments and measures. A
    // release build does this in well under a second; the bound leaves room for sanitizers on a
    // loaded machine.
    const auto deadline = Clock::now() + 30s;
    const auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    };
    EXPECT_TRUE(program.WaitForLine("[devices] opened oscilloscope Demo CS31", left()));
    EXPECT_TRUE(program.WaitForLine(
        "(demonstration): output on, frequency 100000 Hz, amplitude 2, offset 0, running", left()));
    EXPECT_TRUE(program.Contains("[devices] opened generator Demo CS31"));
    // The generator's signal type item shows the catalogue's text of its value.
    EXPECT_TRUE(program.Contains("running, signal Sine")) << program.Text();
    ASSERT_TRUE(program.WaitForLine("[measure] Demo Corvascope CS31", left())) << program.Text();
    EXPECT_TRUE(program.Contains("(demonstration)"));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(10s), 0) << program.Text();
    EXPECT_TRUE(program.Contains("[devices] closing oscilloscope Demo CS31"));
    EXPECT_TRUE(program.Contains("[devices] closing generator Demo CS31"));
    const std::string ini = folders.Ini();
    for (const char *key :
         {"[ApplicationGeneral]",
          "Left=",
          "Top=",
          "Width=",
          "Height=",
          "State=",
          // The menu bar and the View toolbar are shown in the main dock's first row.
          "[Main toolbars]",
          "Main menu=1",
          "Main menu row=1",
          "View=1",
          "View row=1",
          // The demonstration generator's window keeps its place.
          "[AWG control window for "}) {
        EXPECT_NE(ini.find(key), std::string::npos) << key << "\n" << ini;
    }
    // The data collectors' folder lies in the documents of the home folder.
    EXPECT_TRUE(fs::is_directory(folders.Path("home") / "Documents/Velmor/Kelvara"));
}

INSTANTIATE_TEST_SUITE_P(Platforms,
                         ProgramRunTest,
                         ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "VirtualDisplay" : "Offscreen";
                         });


// The measured sine lights more pixels of the first line's colour than half the columns of
// the first graph's draw rect. Only graphs showing two lines count: the generator window's
// preview graph is the first of its own window too.
bool FirstLineLightsHalfTheColumns(const std::string &text)
{
    for (std::size_t at = text.find("[graph] pixels graph=1 "); at != std::string::npos;
         at = text.find("[graph] pixels graph=1 ", at + 1)) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            break;
        }
        const std::string line = text.substr(at, end - at);
        if (Field(line, "line1") >= 0 && Field(line, "line0") > Field(line, "width") / 2) {
            return true;
        }
    }
    return false;
}

TEST(ProgramTest, TheFirstGraphShowsTheDemonstrationScopesChannels)
{
    TRunFolders folders;
    TProgram program(folders, {});
    const auto deadline = Clock::now() + 30s;
    const auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    };
    ASSERT_TRUE(program.WaitForLine("[graph] line shown graph=1 index=1 ", left()))
        << program.Text();
    // The scope's channels; the generator window's preview shows a line in a graph 1 of its own.
    const std::string first =
        LineStarting(program.Text(), "[graph] line shown graph=1 index=0 ", " channel=");
    const std::string second =
        LineStarting(program.Text(), "[graph] line shown graph=1 index=1 ", " channel=");
    EXPECT_NE(first.find(" side=left "), std::string::npos) << first;
    EXPECT_NE(first.find(" channel=1"), std::string::npos) << first;
    EXPECT_NE(second.find(" side=right "), std::string::npos) << second;
    EXPECT_NE(second.find(" channel=2"), std::string::npos) << second;

    EXPECT_TRUE(program.WaitUntil(FirstLineLightsHalfTheColumns, left())) << program.Text();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(10s), 0) << program.Text();
}

TEST(ProgramTest, WithoutAScreenTheTemplateWindowIsSkippedAndTheDemonstrationMeasures)
{
    TRunFolders folders;
    fs::create_directories(folders.Path("templates"));
    TTemporaryFolder::WriteFile(folders.Path("cwd") / "Kelvara.ini",
                                "[CheckForUpdates]\nEnabled=0\n[UsageStatistics]\nEnabled=0\n"
                                "[Paths]\nMeasurementTemplates="
                                    + folders.Path("templates").string() + "\n");
    TProgram program(folders, {});
    const auto deadline = Clock::now() + 30s;
    const auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    };
    ASSERT_TRUE(program.WaitForLine("[startup] deferred start-up done", left())) << program.Text();
    EXPECT_NE(program.Text().find("[startup] the measurement-template window is skipped"),
              std::string::npos)
        << program.Text();
    EXPECT_TRUE(program.WaitUntil(FirstLineLightsHalfTheColumns, left())) << program.Text();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(10s), 0) << program.Text();
}

TEST(ProgramTest, TheStoredWorkingCopyOfTheChannelColoursColoursTheChannels)
{
    TRunFolders folders;
    TTemporaryFolder::WriteFile(folders.Path("cwd") / "Kelvara.ini",
                                "[CheckForUpdates]\nEnabled=0\n[UsageStatistics]\nEnabled=0\n"
                                "[Schemes]\nChannelColors=\x7FUnsaved\n"
                                "[Schemes.ChannelColors]\n\x7FUnsaved=$123456;$654321\n");
    TProgram program(folders, {});
    ASSERT_TRUE(program.WaitForLine("[graph] line shown graph=1 index=1 ", 30s)) << program.Text();
    const std::string first =
        LineStarting(program.Text(), "[graph] line shown graph=1 index=0 ", " channel=");
    const std::string second =
        LineStarting(program.Text(), "[graph] line shown graph=1 index=1 ", " channel=");
    EXPECT_NE(first.find(" colour=$123456 "), std::string::npos) << first;
    EXPECT_NE(second.find(" colour=$654321 "), std::string::npos) << second;
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(10s), 0) << program.Text();
}

// The main dock's logo window draws the maker's logo in one of its heights.
bool LogoDrawn(const std::string &text)
{
    for (std::size_t at = text.find("[startup] main logo "); at != std::string::npos;
         at = text.find("[startup] main logo ", at + 1)) {
        const std::size_t end = text.find('\n', at);
        if (end != std::string::npos && Field(text.substr(at, end - at), "height") > 0) {
            return true;
        }
    }
    return false;
}

TEST(ProgramTest, TheMainDocksLogoWindowHoldsTheLogo)
{
    TRunFolders folders;
    TProgram program(folders, {});
    EXPECT_TRUE(program.WaitUntil(LogoDrawn, 30s)) << program.Text();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(10s), 0) << program.Text();
}

TEST(ProgramTest, TheAutomaticDesktopOfOneRunIsRestoredByTheNext)
{
    TRunFolders folders;
    // Portable: the automatic files lie beside this build's program, apart from other tests.
    TTemporaryFolder::WriteFile(folders.Path("cwd") / "Kelvara.ini",
                                folders.Ini()
                                    + "[Paths]\nPortable=1\n[AutoFiles]\nAutoSaveDesktop=1\n"
                                      "AutoLoadLastAutoSavedDesktop=1\n");
    const fs::path autoSaved = fs::path(KELVARA_PROGRAM).parent_path() / "AutoSave/AutoSaved.jxs";
    fs::remove(autoSaved);
    {
        TProgram first(folders, {});
        ASSERT_TRUE(first.WaitForLine("[graph] line shown graph=1 index=1 ", 30s)) << first.Text();
        first.Signal(SIGTERM);
        EXPECT_EQ(first.Wait(10s), 0) << first.Text();
        EXPECT_FALSE(first.Contains("[startup] loading desktop"));
    }
    ASSERT_TRUE(fs::is_regular_file(autoSaved));

    // No instrument is connected: the desktop's demonstration scope measures again and the
    // restored graph draws its sine.
    TProgram second(folders, {});
    const auto deadline = Clock::now() + 30s;
    const auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    };
    EXPECT_TRUE(second.WaitForLine("[startup] loading desktop " + autoSaved.string(), left()))
        << second.Text();
    EXPECT_TRUE(second.WaitUntil(FirstLineLightsHalfTheColumns, left())) << second.Text();
    EXPECT_TRUE(second.Contains("[files] " + autoSaved.string() + " switch d: chunk form DESK"))
        << second.Text();
    second.Signal(SIGTERM);
    EXPECT_EQ(second.Wait(10s), 0) << second.Text();

    // A desktop named with -d goes through the same file load.
    const fs::path named = folders.Path("named.jxs");
    fs::copy_file(autoSaved, named, fs::copy_options::overwrite_existing);
    TProgram third(folders, {"-d", named.string()});
    EXPECT_TRUE(third.WaitForLine("[files] " + named.string() + " switch d: chunk form DESK", 30s))
        << third.Text();
    third.Signal(SIGTERM);
    EXPECT_EQ(third.Wait(10s), 0) << third.Text();
    fs::remove(autoSaved);
}

TEST(ProgramTest, ASecondStartHandsItsCommandLineToTheFirst)
{
    TRunFolders folders;
    TProgram first(folders, {});
    ASSERT_TRUE(first.WaitForLine("[startup] deferred start-up done", 30s)) << first.Text();

    // Status 0 means the running instance took the command line within the guard's 5 s;
    // the process's own start is not timed, as a loaded machine slows it at will.
    TProgram second(folders, {"-title", "x y"});
    EXPECT_EQ(second.Wait(20s), 0) << second.Text();
    EXPECT_TRUE(
        first.WaitForLine("[commandline] new command line (2 items): \"-title\" \"x y\"", 5s))
        << first.Text();
    EXPECT_FALSE(second.Contains("[startup] creating the main window"));

    // A stopped first instance does not answer: the next start gives up with an error.
    first.Signal(SIGSTOP);
    // (Its switch stays by design, so the late delivery reports nothing.)
    TProgram third(folders, {"-CC"});
    EXPECT_EQ(third.Wait(20s), 1) << third.Text();
    EXPECT_TRUE(third.Contains("error: the running instance does not answer")) << third.Text();
    first.Signal(SIGCONT);
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(10s), 0) << first.Text();
}

} // namespace

namespace {

// The number of lines of the output that begin with `start`.
int LinesStarting(const std::string &text, const std::string &start)
{
    int count = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        count += text.compare(at, start.size(), start) == 0 ? 1 : 0;
        at = end + 1;
    }
    return count;
}

} // namespace

TEST(ProgramTest, ACommandLineThatCannotBeCarriedOutEndsWithStatusOne)
{
    struct TCase
    {
        std::vector<std::string> Arguments;
        int ErrorLines;
        int Status;
    };
    const TCase cases[] = {
        {{"-l", "no-such-file.jxo"}, 1, 1},
        {{}, 0, 0},
    };
    for (const TCase &c : cases) {
        TRunFolders folders;
        TTemporaryFolder::WriteFile(folders.Path("cwd") / "Kelvara.ini",
                                    "[CheckForUpdates]\nEnabled=0\n[UsageStatistics]\nEnabled=0\n"
                                    "[ApplicationGeneral]\nMultiple instances=1\n");
        TProgram program(folders, c.Arguments);
        ASSERT_TRUE(program.WaitForLine("[commandline] operations done", 30s)) << program.Text();
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(10s), c.Status) << program.Text();
        EXPECT_EQ(LinesStarting(program.Text(), "error: "), c.ErrorLines) << program.Text();
        if (c.ErrorLines > 0) {
            EXPECT_NE(LineStarting(program.Text(), "error: ", "no-such-file.jxo"), "")
                << program.Text();
        }
    }
}
