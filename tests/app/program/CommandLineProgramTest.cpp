// The program run from scripts: saves named on the command line, their errors and the exit
// status, and a second start that hands its saves to a running instance.

#include "app/program/ProgramRun.h"

#include <QImage>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <vector>

namespace {

using namespace kelvara::program_test;

// The root form of a chunk file ("RIFF", length, form); empty for anything else.
std::string RootForm(const fs::path &file)
{
    std::error_code error;
    if (!fs::is_regular_file(file, error)) {
        return {};
    }
    const std::string bytes = TTemporaryFolder::ReadFile(file);
    return bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 ? bytes.substr(8, 4)
                                                                  : std::string();
}

// The rows of a CSV file (columns split at ';') whose every field is a number; the header
// lines are not.
std::vector<std::vector<double>> NumberRows(const fs::path &file)
{
    std::vector<std::vector<double>> rows;
    std::istringstream lines(TTemporaryFolder::ReadFile(file));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::vector<double> row;
        std::istringstream fields(line);
        std::string field;
        bool numbers = !line.empty();
        while (numbers && std::getline(fields, field, ';')) {
            char *end = nullptr;
            const double value = std::strtod(field.c_str(), &end);
            numbers = !field.empty() && end == field.c_str() + field.size();
            row.push_back(value);
        }
        if (numbers) {
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

// A run in the folders: the output once the command-line operations are done and the status
// after SIGTERM.
struct TRun
{
    std::string Text;
    int Status = -1;
};
TRun RunToEnd(const TRunFolders &folders, const std::vector<std::string> &arguments)
{
    TProgram program(folders, arguments);
    EXPECT_TRUE(program.WaitForLine("[commandline] operations done", 60s)) << program.Text();
    program.Signal(SIGTERM);
    TRun run;
    run.Status = program.Wait(20s);
    run.Text = program.Text();
    return run;
}

// The folder "out" below the run's working folder, created.
fs::path OutputFolder(const TRunFolders &folders)
{
    const fs::path out = folders.Path("cwd") / "out";
    fs::create_directories(out);
    return out;
}

// The line colour of the first graph's line `index` ("colour=$BBGGRR") as an RGB value.
QRgb LineColour(const std::string &text, int index)
{
    const std::string line =
        LineStarting(text, "[graph] line shown graph=1 index=" + std::to_string(index) + " ",
                     " channel=");
    const std::size_t at = line.find("colour=$");
    if (at == std::string::npos) {
        return 0;
    }
    const unsigned long bgr = std::stoul(line.substr(at + 8, 6), nullptr, 16);
    return qRgb(static_cast<int>(bgr & 0xFF),
                static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

int PixelsOf(const QImage &image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
        }
    }
    return count;
}

TEST(CommandLineProgramTest, SavesTheDesktopTheOscilloscopeAndAGraphPicture)
{
    TRunFolders folders;
    const fs::path out = OutputFolder(folders);

    const TRun first = RunToEnd(folders, {"-SaveAll", "out/bench"});
    EXPECT_EQ(first.Status, 0) << first.Text;
    EXPECT_EQ(RootForm(out / "bench.jxs"), "DESK") << first.Text;

    const TRun second = RunToEnd(folders,
                                 {"-d",
                                  "out/bench.jxs",
                                  "-SaveScp",
                                  "out/scope.jxs,Index=1",
                                  "-SaveScp",
                                  "out/settings.jxs,Index=1,NoData",
                                  "-SaveScp",
                                  "out/ch.csv,Index=1",
                                  "-SaveImg",
                                  "out/g1.png,Index=1,w=1024,h=768"});
    EXPECT_EQ(second.Status, 0) << second.Text;
    // The saves waited for measured data: the oscilloscope's form with its blocks is well
    // larger than the one with its settings alone.
    EXPECT_EQ(RootForm(out / "scope.jxs"), "INST") << second.Text;
    EXPECT_EQ(RootForm(out / "settings.jxs"), "INST") << second.Text;
    EXPECT_GT(fs::file_size(out / "scope.jxs"), fs::file_size(out / "settings.jxs") + 1000);

    // The CSV file holds the measured block: rows of numbers below the header, the
    // channel's column not all one value.
    const std::vector<std::vector<double>> rows = NumberRows(out / "ch.csv");
    ASSERT_GT(rows.size(), 100u) << second.Text;
    std::set<double> values;
    for (const std::vector<double> &row : rows) {
        values.insert(row.back());
    }
    EXPECT_GT(values.size(), 1u);

    const QImage image(QString::fromStdString((out / "g1.png").string()));
    ASSERT_FALSE(image.isNull()) << second.Text;
    EXPECT_EQ(image.width(), 1024);
    EXPECT_EQ(image.height(), 768);
    // The desktop keeps the channel's colour; the first run showed it.
    const QRgb colour = LineColour(first.Text, 0);
    ASSERT_NE(colour, 0u) << first.Text;
    EXPECT_GT(PixelsOf(image, colour), image.width() / 3);
}

TEST(CommandLineProgramTest, ReportsWhatItCannotLoadOrSaveAndEndsWithStatusOne)
{
    TRunFolders folders;
    const fs::path out = OutputFolder(folders);
    const TRun run = RunToEnd(
        folders,
        {"-d", "out/missing.jxs", "-SaveImg", "out/g.xyz,Index=1", "-SaveScp", "out/s.jxs,Index=5"});
    EXPECT_EQ(run.Status, 1) << run.Text;
    const std::string missing = LineStarting(run.Text, "error: ");
    EXPECT_NE(missing.find("\"out/missing.jxs\""), std::string::npos) << run.Text;
    EXPECT_NE(LineStarting(run.Text, "error: ", "-SaveImg out/g.xyz"), "") << run.Text;
    EXPECT_NE(LineStarting(run.Text, "error: ", "-SaveScp out/s.jxs,Index=5"), "") << run.Text;
    EXPECT_TRUE(fs::is_empty(out));
}

TEST(CommandLineProgramTest, ADamagedDesktopIsNamedAndItsSavesLeaveEveryFileAsItWas)
{
    TRunFolders folders;
    const fs::path out = OutputFolder(folders);
    const TRun saved = RunToEnd(folders, {"-SaveAll", "out/bench"});
    ASSERT_EQ(saved.Status, 0) << saved.Text;
    const std::string whole = TTemporaryFolder::ReadFile(out / "bench.jxs");
    const std::string half = whole.substr(0, whole.size() / 2);
    TTemporaryFolder::WriteFile(out / "half.jxs", half);

    const TRun run = RunToEnd(
        folders,
        {"-d", "out/half.jxs", "-SaveAll", "out/half.jxs", "-SaveImg", "out/g.png,Index=1"});
    EXPECT_EQ(run.Status, 1) << run.Text;
    const std::string after = TTemporaryFolder::ReadFile(out / "half.jxs");
    EXPECT_TRUE(after == half) << "the file now has " << after.size() << " bytes";
    EXPECT_FALSE(fs::exists(out / "g.png"));
    const std::string damaged = LineStarting(run.Text, "error: ", "half.jxs");
    EXPECT_NE(damaged.find("damaged or incomplete"), std::string::npos) << run.Text;
    EXPECT_EQ(damaged.find("Unknown file kind"), std::string::npos) << run.Text;
    for (const char *save : {"-SaveAll out/half.jxs", "-SaveImg out/g.png,Index=1"}) {
        EXPECT_NE(LineStarting(run.Text, "error: ", save).find("half.jxs\" did not load"),
                  std::string::npos)
            << save << "\n"
            << run.Text;
    }
}

// A desktop that is not there saves nothing: the file a save names stays as it was.
TEST(CommandLineProgramTest, AMissingDesktopLeavesTheSaveTargetsAsTheyWere)
{
    TRunFolders folders;
    const fs::path out = OutputFolder(folders);
    TTemporaryFolder::WriteFile(out / "keep.jxs", "kept");
    const TRun run = RunToEnd(
        folders,
        {"-d", "no-such.jxs", "-SaveAll", "out/keep.jxs", "-SaveImg", "out/g.png,Index=1"});
    EXPECT_EQ(run.Status, 1) << run.Text;
    EXPECT_NE(LineStarting(run.Text, "error: ", "\"no-such.jxs\""), "") << run.Text;
    const std::string kept = TTemporaryFolder::ReadFile(out / "keep.jxs");
    EXPECT_TRUE(kept == "kept") << "the file now has " << kept.size() << " bytes";
    EXPECT_FALSE(fs::exists(out / "g.png"));
    for (const char *save : {"-SaveAll out/keep.jxs", "-SaveImg out/g.png,Index=1"}) {
        EXPECT_NE(LineStarting(run.Text, "error: ", save).find("no-such.jxs\" did not load"),
                  std::string::npos)
            << save << "\n"
            << run.Text;
    }
}

// The system asks the program to end while the box of a save's error waits on a display: no
// later save begins, and the run says once that its saves were not done.
TEST(CommandLineProgramTest, AnEndRequestDuringASaveBoxGivesUpTheSavesNotBegun)
{
    if (!TVirtualDisplay::Available()) {
        GTEST_SKIP() << "no virtual X server installed";
    }
    TRunFolders folders;
    const fs::path out = OutputFolder(folders);
    const TVirtualDisplay server;
    ASSERT_FALSE(server.Display().empty()) << "the virtual X server did not start";
    TProgram program(folders,
                     {"-SaveScp", "out/s.jxs,Index=9", "-SaveImg", "out/g.png,Index=1"},
                     server.Display());
    ASSERT_TRUE(program.WaitForLine("[prompts] window waits for an answer: ", 60s))
        << program.Text();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(20s), 1) << program.Text();
    const std::string &text = program.Text();
    EXPECT_TRUE(program.Contains("[startup] end requested by the system")) << text;
    const std::string notDone = "error: The program ended before the command-line saves were done.";
    const std::size_t first = text.find(notDone);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(notDone, first + 1), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(out / "g.png"));
    EXPECT_FALSE(fs::exists(out / "s.jxs"));
}

// The number of entries in a folder.
std::ptrdiff_t EntriesIn(const fs::path &folder)
{
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

// A save switch's value the program does not take - a number that is not whole or lies out of
// range, a picture size it cannot make within its memory bound - is refused on an error line
// of that save, naming what was asked (and for a picture the largest allowed); the save is
// not done: nothing falls back to a default, nothing is written, a file there stays.
TEST(CommandLineProgramTest, RefusesSaveValuesItDoesNotTake)
{
    TRunFolders folders;
    const fs::path out = OutputFolder(folders);
    TTemporaryFolder::WriteFile(out / "kept.csv", "kept");
    TTemporaryFolder::WriteFile(out / "g.png", "kept");
    struct TSave
    {
        std::string Switch;
        std::string Value;
        std::vector<std::string> Says;
    };
    const std::vector<std::string> notWhole{"is not a whole number"};
    const TSave saves[] = {
        {"-SaveScp", "out/kept.csv,Index=abc", notWhole},
        {"-SaveScp", "out/s1.csv,Index=1.5", notWhole},
        {"-SaveScp", "out/s2.csv,Index=2147483648", notWhole},
        {"-SaveScp", "out/s3.csv,Index=4294967297", notWhole},
        {"-SaveScp", "out/s4.csv,Index=99999999999", notWhole},
        {"-SaveAll", "out/d.jxs,NoData=2", notWhole},
        {"-SaveImg", "out/g1.png,Index=1,w=abc", notWhole},
        {"-SaveImg", "out/g2.png,Index=1,w=800,h=1.5", notWhole},
        {"-SaveImg",
         "out/g.png,Index=1,w=60000,h=60000",
         {"60000 x 60000", "the largest has ", " pixels a side and ", " pixels in all"}},
    };
    std::vector<std::string> arguments;
    for (const TSave &save : saves) {
        arguments.push_back(save.Switch);
        arguments.push_back(save.Value);
    }
    const TRun run = RunToEnd(folders, arguments);
    EXPECT_EQ(run.Status, 1) << run.Text;
    for (const TSave &save : saves) {
        const std::string line = LineStarting(run.Text, "error: ", save.Switch + " " + save.Value);
        for (const std::string &part : save.Says) {
            EXPECT_NE(line.find(part), std::string::npos)
                << save.Value << ": " << part << "\n" << run.Text;
        }
    }
    EXPECT_EQ(TTemporaryFolder::ReadFile(out / "kept.csv"), "kept");
    EXPECT_EQ(TTemporaryFolder::ReadFile(out / "g.png"), "kept");
    EXPECT_EQ(EntriesIn(out), 2);
}

// The system asks the program to end while a large picture is written: the save stops soon,
// the file there stays as it was and no temporary file is left.
TEST(CommandLineProgramTest, AnEndRequestStopsALongPictureSave)
{
    TRunFolders folders;
    const fs::path out = OutputFolder(folders);
    TTemporaryFolder::WriteFile(out / "big.png", "kept");
    TProgram program(folders, {"-SaveImg", "out/big.png,Index=1,w=12000,h=12000"});
    ASSERT_TRUE(program.WaitForLine("[graph] picture drawn, writing", 60s)) << program.Text();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(20s), 1) << program.Text();
    EXPECT_TRUE(
        program.Contains("error: The program ended before the command-line saves were done."))
        << program.Text();
    EXPECT_FALSE(program.Contains("[commandline] saved ")) << program.Text();
    EXPECT_EQ(TTemporaryFolder::ReadFile(out / "big.png"), "kept");
    EXPECT_EQ(EntriesIn(out), 1);
}

// In the program's process before it starts: without the superuser's right to read and
// search whatever the modes say, so that a file without read permission cannot be read.
// A superuser that cannot give up the right ends with 77.
void WithoutTheRightToReadAnyFile()
{
    const bool dropped = ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0
                         && ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) == 0;
    if (!dropped && ::geteuid() == 0) {
        ::_exit(77);
    }
}

// A desktop the program cannot read is named with the cause - a folder as a folder, else
// the system's reason - and the saves leave every file as it was.
TEST(CommandLineProgramTest, ADesktopThatCannotBeReadIsNamedWithTheCause)
{
    TRunFolders folders;
    const fs::path out = OutputFolder(folders);
    fs::create_directory(out / "folder.jxs");
    TTemporaryFolder::WriteFile(out / "file.jxs", "RIFF");
    fs::create_symlink("loop.jxs", out / "loop.jxs");
    TTemporaryFolder::WriteFile(out / "locked.jxs", "RIFF");
    fs::permissions(out / "locked.jxs", fs::perms::none);
    const auto cannotRead = [](const std::string &path, int error) {
        return "error: The file \"" + path + "\" cannot be read. " + std::strerror(error);
    };
    struct TCase
    {
        std::string Desktop;
        std::string Message;
    };
    const TCase cases[] = {
        {"out/folder.jxs", "error: \"out/folder.jxs\" is a folder, not a file."},
        {"out/file.jxs/desk.jxs", cannotRead("out/file.jxs/desk.jxs", ENOTDIR)},
        {"out/loop.jxs", cannotRead("out/loop.jxs", ELOOP)},
        {"out/locked.jxs", cannotRead("out/locked.jxs", EACCES)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Desktop);
        TTemporaryFolder::WriteFile(out / "keep.jxs", "kept");
        TProgram program(folders,
                         {"-d", c.Desktop, "-SaveAll", "out/keep.jxs", "-SaveImg", "out/g.png"},
                         {},
                         "cwd",
                         KELVARA_PROGRAM,
                         &WithoutTheRightToReadAnyFile);
        const bool done = program.WaitForLine("[commandline] operations done", 60s);
        program.Signal(SIGTERM);
        const int status = program.Wait(20s);
        if (status == 77) {
            GTEST_SKIP() << "the superuser's right to read any file cannot be given up here, "
                            "so a file without read permission stays readable";
        }
        EXPECT_TRUE(done) << program.Text();
        EXPECT_EQ(status, 1) << program.Text();
        EXPECT_NE(LineStarting(program.Text(), c.Message), "") << program.Text();
        EXPECT_FALSE(program.Contains("Unknown file kind")) << program.Text();
        EXPECT_FALSE(program.Contains("These files do not exist")) << program.Text();
        EXPECT_EQ(TTemporaryFolder::ReadFile(out / "keep.jxs"), "kept");
        EXPECT_FALSE(fs::exists(out / "g.png"));
    }
    fs::permissions(out / "locked.jxs", fs::perms::owner_all);
}

TEST(CommandLineProgramTest, ASecondStartHasTheRunningInstanceSaveInItsOwnFolder)
{
    TRunFolders folders;
    fs::create_directories(folders.Path("second"));
    TTemporaryFolder::WriteFile(folders.Path("second") / "Kelvara.ini",
                                TTemporaryFolder::ReadFile(folders.Path("cwd") / "Kelvara.ini"));
    TProgram first(folders, {});
    ASSERT_TRUE(first.WaitForLine("[startup] deferred start-up done", 60s)) << first.Text();

    TProgram second(folders, {"-SaveImg", "rel.png,Index=1"}, {}, "second");
    EXPECT_EQ(second.Wait(20s), 0) << second.Text();
    ASSERT_TRUE(first.WaitUntil(
        [](const std::string &text) {
            return text.find("[commandline] saved ") != std::string::npos
                   && text.rfind("[commandline] operations done") > text.find("saved ");
        },
        60s))
        << first.Text();
    EXPECT_TRUE(fs::is_regular_file(folders.Path("second") / "rel.png")) << first.Text();
    EXPECT_FALSE(fs::exists(folders.Path("cwd") / "rel.png"));

    // A file switch naming no file there is reported by the second start as well.
    TProgram third(folders, {"-l", "gone.jxo"}, {}, "second");
    EXPECT_EQ(third.Wait(20s), 1) << third.Text();
    EXPECT_NE(LineStarting(third.Text(), "error: ", "\"gone.jxo\""), "") << third.Text();

    // So are a folder and a file that cannot be read, each with its cause, and the saves
    // refused for their values, each on its line; the files there stay as they were.
    const fs::path there = folders.Path("second");
    fs::create_directory(there / "folder.jxs");
    TTemporaryFolder::WriteFile(there / "locked.jxo", "RIFF");
    fs::permissions(there / "locked.jxo", fs::perms::none);
    TTemporaryFolder::WriteFile(there / "s.csv", "kept");
    TTemporaryFolder::WriteFile(there / "g.png", "kept");
    TProgram fourth(folders,
                    {"-d",
                     "folder.jxs",
                     "-l",
                     "locked.jxo",
                     "-SaveScp",
                     "s.csv,Index=abc",
                     "-SaveImg",
                     "g.png,Index=1,w=60000,h=60000"},
                    {},
                    "second",
                    KELVARA_PROGRAM,
                    &WithoutTheRightToReadAnyFile);
    const int fourthStatus = fourth.Wait(20s);
    if (fourthStatus != 77) {
        EXPECT_EQ(fourthStatus, 1) << fourth.Text();
        const std::string expected[] = {
            "error: \"folder.jxs\" is a folder, not a file.",
            "error: The file \"locked.jxo\" cannot be read. " + std::string(std::strerror(EACCES)),
            "error: The value of Index is not a whole number from 1 to 2147483647, so this was "
            "not saved: -SaveScp s.csv,Index=abc",
            "error: A picture of 60000 x 60000 pixels is too large: ",
        };
        for (const std::string &line : expected) {
            EXPECT_NE(LineStarting(fourth.Text(), line), "") << line << "\n" << fourth.Text();
        }
        EXPECT_NE(LineStarting(fourth.Text(), expected[3], "-SaveImg g.png,Index=1,w=60000"), "")
            << fourth.Text();
        EXPECT_FALSE(fourth.Contains("Unknown file kind")) << fourth.Text();
        ASSERT_TRUE(first.WaitUntil(
            [](const std::string &text) {
                const std::size_t handedOver = text.find("Index=abc");
                return handedOver != std::string::npos
                       && text.find("[commandline] operations done", handedOver)
                              != std::string::npos;
            },
            60s))
            << first.Text();
    }
    EXPECT_EQ(TTemporaryFolder::ReadFile(there / "s.csv"), "kept");
    EXPECT_EQ(TTemporaryFolder::ReadFile(there / "g.png"), "kept");
    fs::permissions(there / "locked.jxo", fs::perms::owner_all);

    first.Signal(SIGTERM);
    // The first instance reported the missing file too, which marks its run as failed.
    EXPECT_EQ(first.Wait(20s), 1) << first.Text();
}

} // namespace
