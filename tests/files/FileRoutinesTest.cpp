#include "files/FileRoutines.h"

#include "ScriptedPrompts.h"
#include "common/TextTable.h"
#include "files/TPendingFileNames.h"
#include "support/CatalogueTexts.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kelvara {
namespace {

using disk_test::TScriptedPrompts;

constexpr TFileNameOptions Number{TFileNameOption::fnoNumber};
constexpr TFileNameOptions Stamp{TFileNameOption::fnoDateTime};

WideString Wide(const std::filesystem::path &path)
{
    return Utf8ToWide(path.string());
}

TEST(FileRoutines, StoredFormOfTheOptions)
{
    EXPECT_EQ(FileNameOptionsToInt({}), 0);
    EXPECT_EQ(FileNameOptionsToInt(Number), 1);
    EXPECT_EQ(FileNameOptionsToInt(Stamp), 2);
    EXPECT_EQ(IntToFileNameOptions(3), (TFileNameOptions{TFileNameOption::fnoNumber, TFileNameOption::fnoDateTime}));
    EXPECT_EQ(IntToFileNameOptions(0x7FFFFFFC), TFileNameOptions{});
    EXPECT_EQ(IntToFileNameOptions(-1 & ~1), Stamp);
    EXPECT_EQ(CompleteFileNameOptions({}), Number);
    EXPECT_EQ(CompleteFileNameOptions(Stamp), Stamp);
}

TEST(FileRoutines, BaseNamesRefusedWithTheirMessages)
{
    test::FillTextTablesFromCatalogue();
    testing::TTemporaryFolder folder;
    TScriptedPrompts prompts;
    EXPECT_FALSE(IsValidBaseFileName(u"", true));
    EXPECT_TRUE(prompts.Texts.empty());
    EXPECT_FALSE(IsValidBaseFileName(Wide(folder / "ru?n"), true));
    ASSERT_EQ(prompts.Texts.size(), 1u);
    EXPECT_NE(prompts.Texts[0].find(Wide(folder / "ru?n")), WideString::npos);
    // Without the dialog a bad character is refused silently, a missing folder never is.
    EXPECT_FALSE(IsValidBaseFileName(Wide(folder / "a|b"), false));
    EXPECT_FALSE(IsValidBaseFileName(Wide(folder / "missing" / "run"), false));
    EXPECT_FALSE(IsValidBaseFileName(u"run", false));
    ASSERT_EQ(prompts.Texts.size(), 3u);
    EXPECT_NE(prompts.Texts[1].find(u"\"" + Wide(folder / "missing") + u"/\""), WideString::npos);
    // A name without a folder is named as typed, with what it lacks.
    EXPECT_EQ(prompts.Texts[2],
              u"\"run\" names no folder. Type the folder of the files, \"/\" and the base name of "
              u"the files, for example \"/home/me/data/rec\".");
    EXPECT_TRUE(IsValidBaseFileName(Wide(folder / "run"), true));
    EXPECT_EQ(prompts.Texts.size(), 3u);
}

TEST(FileRoutines, FilesInUseAndTheQuestion)
{
    test::FillTextTablesFromCatalogue();
    testing::TTemporaryFolder folder;
    const WideString base = Wide(folder / "run");
    struct Case
    {
        const char *File;
        bool InUse;
    };
    const Case cases[] = {
        {"other.csv", false}, {"run.txt", false},   {"Run_01_000.csv", false}, {"run", false},
        {"run.csv", true},    {"run_01.csv", true}, {"run7.csv", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.File);
        testing::TTemporaryFolder::WriteFile(folder / c.File, "x");
        EXPECT_EQ(BaseFileNameInUse(base, u".csv", Number), c.InUse);
        EXPECT_FALSE(BaseFileNameInUse(base, u".csv", Stamp));
        std::filesystem::remove(folder / c.File);
    }
    // A folder matching the pattern is no file in use.
    std::filesystem::create_directory(folder / "run_x.csv");
    EXPECT_FALSE(BaseFileNameInUse(base, u".csv", Number));

    testing::TTemporaryFolder::WriteFile(folder / "run_01_000.csv", "x");
    TScriptedPrompts prompts;
    prompts.Answers = {PromptNo, PromptYes};
    EXPECT_FALSE(CheckBaseFileName(base, u".csv", Number, true, u"Q: "));
    EXPECT_TRUE(CheckBaseFileName(base, u".csv", Number, true, u"Q: "));
    ASSERT_EQ(prompts.Texts.size(), 2u);
    EXPECT_EQ(prompts.Texts[0].substr(0, 3), u"Q: ");
    EXPECT_NE(prompts.Texts[0].find(base), WideString::npos);
    EXPECT_TRUE(CheckBaseFileName(Wide(folder / "fresh"), u".csv", Number, true, u""));
    EXPECT_EQ(prompts.Texts.size(), 2u);
}

// A writer replaces only the files of its base name that existed when the user agreed, each
// once; a file it made itself or one that appeared later is kept apart with "_1", "_2", ...
TEST(FileRoutines, OnlyTheFilesAgreedToAreReplacedAndEachOnce)
{
    testing::TTemporaryFolder folder;
    for (const char *file :
         {"run_01_000.csv", "run_01_001.csv", "run.csv", "other.csv", "run_01_000.bin"}) {
        testing::TTemporaryFolder::WriteFile(folder / file, "old");
    }
    std::filesystem::create_directory(folder / "run_x.csv");
    // The names keep the base's spelling of its folder.
    const WideString base = Wide(folder.Path()) + u"//run";
    std::set<WideString> replaceable = FilesOfBaseName(base, u".csv");
    EXPECT_EQ(replaceable,
              (std::set<WideString>{base + u".csv", base + u"_01_000.csv", base + u"_01_001.csv"}));

    EXPECT_EQ(UnusedFileName(base + u"_01_000.csv", replaceable), base + u"_01_000.csv");
    replaceable.erase(base + u"_01_000.csv");
    EXPECT_EQ(UnusedFileName(base + u"_01_000.csv", replaceable), base + u"_01_000_1.csv");
    testing::TTemporaryFolder::WriteFile(folder / "run_01_000_1.csv", "made");
    EXPECT_EQ(UnusedFileName(base + u"_01_000.csv", replaceable), base + u"_01_000_2.csv");
    testing::TTemporaryFolder::WriteFile(folder / "run_01_002.csv", "later");
    EXPECT_EQ(UnusedFileName(base + u"_01_002.csv", replaceable), base + u"_01_002_1.csv");
    EXPECT_EQ(UnusedFileName(base + u"_01_003.csv", replaceable), base + u"_01_003.csv");
    EXPECT_EQ(UnusedFileName(base + u"_01_001.csv", {}), base + u"_01_001_1.csv");
    // A file some writer named and whose thread has not created it yet is never free, however
    // that writer spells the folder, nor is one that may be replaced; a name given is held.
    TPendingFileNames pending;
    ASSERT_TRUE(pending.Claim((folder / "run_01_004.csv").string()));
    ASSERT_TRUE(pending.Claim((folder / "run_01_001.csv").string()));
    EXPECT_EQ(UnusedFileName(base + u"_01_004.csv", replaceable, &pending),
              base + u"_01_004_1.csv");
    EXPECT_TRUE(pending.Holds((folder / "run_01_004_1.csv").string()));
    EXPECT_EQ(UnusedFileName(base + u"_01_004.csv", replaceable, &pending),
              base + u"_01_004_2.csv");
    EXPECT_EQ(UnusedFileName(base + u"_01_001.csv", replaceable, &pending),
              base + u"_01_001_1.csv");
    pending.Release(WideToUtf8(base + u"_01_004.csv"));
    EXPECT_EQ(UnusedFileName(base + u"_01_004.csv", replaceable, &pending), base + u"_01_004.csv");
    // A name that is taken on the disk, even by a link that leads nowhere, is not free, and
    // it is not left held.
    std::filesystem::create_symlink(folder / "gone.csv", folder / "run_01_005.csv");
    EXPECT_EQ(UnusedFileName(base + u"_01_005.csv", {}, &pending), base + u"_01_005_1.csv");
    EXPECT_FALSE(pending.Holds((folder / "run_01_005.csv").string()));
    EXPECT_TRUE(FilesOfBaseName(Wide(folder / "fresh"), u".csv").empty());
}

// Writers on two threads asking for the same names each get a name of their own: every
// name is given once, and names let go may be given again.
TEST(FileRoutines, PendingNamesAreGivenOnceAcrossThreads)
{
    TPendingFileNames pending;
    constexpr int Names = 500;
    std::vector<int> taken[2];
    const auto claimAll = [&pending](std::vector<int> &mine) {
        for (int i = 0; i < Names; ++i) {
            if (pending.Claim("/records/run_" + std::to_string(i) + ".csv")) {
                mine.push_back(i);
            }
        }
    };
    std::thread other(claimAll, std::ref(taken[1]));
    claimAll(taken[0]);
    other.join();
    EXPECT_EQ(taken[0].size() + taken[1].size(), static_cast<std::size_t>(Names));
    EXPECT_EQ(pending.Count(), static_cast<std::size_t>(Names));
    std::thread releasing([&pending] {
        for (int i = 0; i < Names; ++i) {
            pending.Release("/records/./run_" + std::to_string(i) + ".csv");
        }
    });
    releasing.join();
    EXPECT_EQ(pending.Count(), 0u);
    EXPECT_TRUE(pending.Claim("/records/run_0.csv"));
}

TEST(FileRoutines, WithoutPromptsQuestionsAnswerNo)
{
    testing::TTemporaryFolder folder;
    testing::TTemporaryFolder::WriteFile(folder / "run.bin", "x");
    ASSERT_EQ(UserPrompts(), nullptr);
    EXPECT_FALSE(CheckBaseFileName(Wide(folder / "run"), u".bin", Number, true, u""));
}

} // namespace
} // namespace kelvara
