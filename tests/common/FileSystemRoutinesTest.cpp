#include "common/FileSystemRoutines.h"

#include "common/QuickSortRoutines.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileReplace.h"
#include "support/LateWriteErrors.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kelvara {
namespace {

using testing::TTemporaryFolder;

TEST(FileSystemRoutinesTest, TrailingDelimiter)
{
    EXPECT_EQ(IncludeTrailingBackslash(""), "");
    EXPECT_EQ(IncludeTrailingBackslash("/a/b"), "/a/b/");
    EXPECT_EQ(IncludeTrailingBackslash("/a/b/"), "/a/b/");
    EXPECT_EQ(IncludeTrailingBackslashW(u""), u"");
    EXPECT_EQ(IncludeTrailingBackslashW(u"a"), u"a/");
    EXPECT_EQ(IncludeTrailingBackslashW(u"/"), u"/");
}

std::vector<WideString> Sorted(std::vector<WideString> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileSystemRoutinesTest, ListFilesWithEachOption)
{
    TTemporaryFolder folder;
    TTemporaryFolder::WriteFile(folder / "Data.TXT", "x");
    TTemporaryFolder::WriteFile(folder / ".hidden.txt", "x");
    TTemporaryFolder::WriteFile(folder / "other.bin", "x");
    std::filesystem::create_directory(folder / "sub.txt");
    std::filesystem::create_directory(folder / ".git");
    std::filesystem::create_directory_symlink(folder / "sub.txt", folder / "link");
    const WideString path = Utf8ToWide(folder.Path().string());
    struct TCase
    {
        std::int32_t Options;
        const char16_t *Mask;
        std::vector<WideString> Expected;
    };
    const TCase cases[] = {
        {0, u"*.*", {u"Data.TXT", u"link", u"other.bin", u"sub.txt"}},
        {lfFilesOnly, u"*.*", {u"Data.TXT", u"other.bin"}},
        {lfFoldersOnly, u"*", {u"link", u"sub.txt"}},
        {lfHidden,
         u"*.*",
         {u".git", u".hidden.txt", u"Data.TXT", u"link", u"other.bin", u"sub.txt"}},
        {lfDotEntries | lfFilesOnly, u"*.*", {u".", u"..", u"Data.TXT", u"other.bin"}},
        {lfDotEntries | lfFoldersOnly | lfHidden,
         u"*",
         {u".", u"..", u".git", u"link", u"sub.txt"}},
        {0, u"*.txt", {u"Data.TXT", u"sub.txt"}},
        {lfHidden | lfFilesOnly, u"*.TXT", {u".hidden.txt", u"Data.TXT"}},
        {0, u"?ata.*", {u"Data.TXT"}},
        {0, u"d*t", {u"Data.TXT"}},
        {0, u"", {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Options << " " << WideToUtf8(c.Mask));
        EXPECT_EQ(Sorted(ListFiles(path, c.Options, c.Mask)), c.Expected);
        EXPECT_EQ(Sorted(ListFiles(path + u"/", c.Options, c.Mask)), c.Expected);
    }
    EXPECT_TRUE(ListFiles(path + u"/missing", 0, u"*.*").empty());
}

// A link also counts as the file it points to for RegularFileExists.
TEST(FileSystemRoutinesTest, LinksResolveToTheFileTheyFinallyPointTo)
{
    namespace fs = std::filesystem;
    TTemporaryFolder folder;
    const fs::path file = folder / "data.bin";
    TTemporaryFolder::WriteFile(file, "x");
    fs::create_directory(folder / "sub");
    fs::create_symlink(file, folder / "direct");
    fs::create_symlink("../direct", folder / "sub" / "chained"); // relative, link to a link
    fs::create_symlink(folder / "missing.bin", folder / "dangling");
    fs::create_symlink(folder / "loop2", folder / "loop1");
    fs::create_symlink(folder / "loop1", folder / "loop2");

    const struct
    {
        fs::path Name;
        fs::path Expected;
        bool Exists;
    } cases[] = {
        {file, file, true},
        {folder / "direct", file, true},
        {folder / "sub" / "chained", file, true},
        {folder / "sub", folder / "sub", false},
        {folder / "dangling", {}, false},
        {folder / "loop1", {}, false},
        {folder / "not-there", folder / "not-there", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name.string());
        EXPECT_EQ(ResolveFileLink(c.Name.u16string()), c.Expected.u16string());
        EXPECT_EQ(RegularFileExists(c.Name.u16string()), c.Exists);
    }
    EXPECT_FALSE(RegularFileExists(u""));
}

TEST(FileSystemRoutinesTest, NaturalOrder)
{
    struct TCase
    {
        const char16_t *A;
        const char16_t *B;
        int Ascending;  // sign
        int Descending; // sign with numbers descending
    };
    const TCase cases[] = {
        {u"Meas_2", u"Meas_10", -1, 1},
        {u"Meas_10k", u"Meas_999", 1, -1},
        {u"Meas_1m", u"Meas_1", -1, 1},
        {u"a_b", u"a.b", 0, 0},
        {u"a b.txt", u"a_b_txt", 0, 0},
        {u"Meas_2.jxd", u"Meas_2.jxd", 0, 0},
        {u"Meas_2a", u"Meas_2b", -1, -1}, // equal numbers: the rest as text
        {u"Meas_x", u"Meas_2", 1, 1},     // x is no number: text, not reversed
        {u"B_1", u"A_2", 1, 1},
        {u"Meas_2_b", u"Meas_10", -1, 1},
        {u"007", u"7", 0, 0},
    };
    const auto sign = [](std::int32_t v) { return (v > 0) - (v < 0); };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.A) + " / " + WideToUtf8(c.B));
        EXPECT_EQ(sign(CompareFileNamesNatural(c.A, c.B, false)), c.Ascending);
        EXPECT_EQ(sign(CompareFileNamesNatural(c.B, c.A, false)), -c.Ascending);
        EXPECT_EQ(sign(CompareFileNamesNatural(c.A, c.B, true)), c.Descending);
    }
    std::vector<WideString> names = {u"Meas_10", u"Meas_2", u"Meas_1k", u"Meas_1"};
    QuickSortWideStrings(names, CompareFileNamesAscending);
    EXPECT_EQ(names, (std::vector<WideString>{u"Meas_1", u"Meas_2", u"Meas_10", u"Meas_1k"}));
    QuickSortWideStrings(names, CompareFileNamesDescending);
    EXPECT_EQ(names, (std::vector<WideString>{u"Meas_1k", u"Meas_10", u"Meas_2", u"Meas_1"}));

    // Template folder names: channel counts by value, time bases by their SI values.
    std::vector<WideString> folders = {u"10Ch", u"500us", u"2Ch", u"1ms", u"4Ch"};
    SortNamesNaturalAscending(folders);
    EXPECT_EQ(folders, (std::vector<WideString>{u"500us", u"1ms", u"2Ch", u"4Ch", u"10Ch"}));
    SortNamesNaturalDescending(folders);
    EXPECT_EQ(folders, (std::vector<WideString>{u"10Ch", u"4Ch", u"2Ch", u"1ms", u"500us"}));
    EXPECT_LT(CompareNaturalNames(u"500us", u"1ms"), 0);
}

TEST(FileSystemRoutinesTest, RelativePathsExpandLexically)
{
    EXPECT_TRUE(IsPathRelative(u""));
    EXPECT_TRUE(IsPathRelative(u"../x"));
    EXPECT_FALSE(IsPathRelative(u"/x"));

    TTemporaryFolder folder;
    std::filesystem::create_directories(folder / "Prog/Bin");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder / "Prog/Bin");
    const WideString root = Utf8ToWide(std::filesystem::current_path().parent_path().string());
    struct TCase
    {
        WideString Path;
        WideString Expected;
    };
    const WideString longName(300, u'n');
    const TCase cases[] = {
        {u"../Templates", root + u"/Templates"},
        {u"./a/../b/", root + u"/Bin/b"},
        {u".", root + u"/Bin"},
        {u"/abs/../kept", u"/abs/../kept"},
        {longName + u"/" + longName, root + u"/Bin/" + longName + u"/" + longName}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Path));
        WideString path = c.Path;
        EXPECT_TRUE(ExpandRelativePath(path));
        EXPECT_EQ(path, c.Expected);
    }
    std::filesystem::current_path(previous);
}

TEST(FileSystemRoutinesTest, TemporaryFileNamesAreNewEmptyFiles)
{
    TTemporaryFolder folder;
    const char *previous = std::getenv("TMPDIR");
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("TMPDIR", folder.Path().c_str(), 1);
    const WideString a = GetTempFileNameText();
    const WideString b = GetTempFileNameText();
    ::setenv("TMPDIR", (folder / "missing").c_str(), 1);
    const WideString none = GetTempFileNameText();
    if (previous != nullptr) {
        ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    const std::filesystem::path path(WideToUtf8(a));
    EXPECT_EQ(path.parent_path(), folder.Path());
    EXPECT_TRUE(path.filename().string().starts_with("JX"));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    EXPECT_TRUE(none.empty());
}

// A desktop or object file saved through a temporary is an ordinary file of the user's: new,
// it gets what the umask gives; saved again, it keeps the mode (shared or private) and the
// group it had, also when the save starts from a copy of it.
TEST(FileSystemRoutinesTest, ReplacingAFileKeepsItsModeAndGroupANewOneFollowsTheUmask)
{
    struct TCase
    {
        mode_t Umask;
        int OldMode; // -1: no file before
        bool CopyOriginal;
        mode_t Expected;
    };
    const TCase cases[] = {
        {022, -1, false, 0644},
        {077, -1, false, 0600},
        {022, 0664, false, 0664},
        {027, 0640, true, 0640},
        {022, 0600, false, 0600},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << std::oct << c.Umask << " " << c.OldMode);
        TTemporaryFolder folder;
        const std::filesystem::path path = folder / "setup.jxs";
        if (c.OldMode >= 0) {
            TTemporaryFolder::WriteFile(path, "old");
            std::filesystem::permissions(path, static_cast<std::filesystem::perms>(c.OldMode));
        }
        const mode_t before = ::umask(c.Umask);
        WriteFileReplacing(
            WideString(path.u16string()),
            c.CopyOriginal,
            [](const WideString &temporary) {
                // As the savers do: the temporary is opened again by name and emptied.
                TTemporaryFolder::WriteFile(WideToUtf8(temporary), "new");
            },
            [](int) { ADD_FAILURE() << "not saved"; });
        ::umask(before);
        EXPECT_EQ(TTemporaryFolder::Mode(path), c.Expected);
        EXPECT_EQ(TTemporaryFolder::EntryCount(folder.Path()), 1);
    }

    // A file of one of the user's other groups (a group's shared folder) stays that group's.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(static_cast<std::size_t>(
        std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    const auto other = std::find_if(
        groups.begin(), groups.end(), [](gid_t group) { return group != ::getegid(); });
    if (other == groups.end()) {
        return;
    }
    TTemporaryFolder folder;
    const std::filesystem::path path = folder / "shared.jxs";
    TTemporaryFolder::WriteFile(path, "old");
    ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), *other), 0);
    WriteFileReplacing(
        WideString(path.u16string()),
        false,
        [](const WideString &temporary) {
            TTemporaryFolder::WriteFile(WideToUtf8(temporary), "new");
        },
        [](int) { ADD_FAILURE() << "not saved"; });
    struct stat info
    {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_gid, *other);
    EXPECT_EQ(TTemporaryFolder::EntryCount(folder.Path()), 1);
}

// A writer's error names the file the user chose, not the temporary beside it; data the
// disk refuses when it is flushed is reported the same way. The old file stays alone.
TEST(FileSystemRoutinesTest, AReplacementThatFailsNamesTheChosenFile)
{
    TTemporaryFolder folder;
    const std::filesystem::path path = folder / "setup.jxs";
    TTemporaryFolder::WriteFile(path, "old");
    const WideString name(path.u16string());
    const auto message = [&](bool late) {
        std::optional<test::TLateWriteError> refused;
        if (late) {
            refused.emplace(EIO);
        }
        try {
            WriteFileReplacing(
                name,
                false,
                [&](const WideString &temporary) {
                    TTemporaryFolder::WriteFile(WideToUtf8(temporary), "new");
                    if (!late) {
                        throw MakeWriteError(temporary, ENOSPC);
                    }
                },
                [](int) { ADD_FAILURE() << "reported as not created"; });
        } catch (const EWriteError &e) {
            return e.Message();
        }
        return WideString(u"saved");
    };
    EXPECT_EQ(message(false), u"Cannot write file \"" + name + u"\". No space left on device");
    EXPECT_EQ(message(true), u"Cannot write file \"" + name + u"\". Input/output error");
    EXPECT_EQ(TTemporaryFolder::ReadFile(path), "old");
    EXPECT_EQ(TTemporaryFolder::EntryCount(folder.Path()), 1);
}

// The two ways a file is saved whole: bytes at once (settings, logs, exports) and a writer
// that fills the temporary by name (desktops, data files). Both answer the file's content.
struct TReplacingSave
{
    const char *Name;
    void (*Save)(const WideString &fileName, const std::string &bytes);
};

const TReplacingSave ReplacingSaves[] = {
    {"bytes",
     [](const WideString &fileName, const std::string &bytes) {
         ReplaceFileContents(fileName, bytes);
     }},
    {"writer",
     [](const WideString &fileName, const std::string &bytes) {
         WriteFileReplacing(
             fileName,
             false,
             [&](const WideString &temporary) {
                 TTemporaryFolder::WriteFile(WideToUtf8(temporary), bytes);
             },
             [&](int error) { throw MakeCreateError(fileName, error); });
     }},
};

ino_t Inode(const std::filesystem::path &path)
{
    struct stat info
    {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}

// A file saved through a link, or a chain of links, replaces the file the links lead to in
// that file's folder, keeping its mode (and its owner where the process may give it); the
// links stay links, and a link that leads nowhere gets its file. The rename is put on the
// disk with its folder, and a save that fails leaves the file as it was and nothing new
// beside it.
TEST(FileSystemRoutinesTest, ASaveThroughALinkReplacesTheFileTheLinkLeadsTo)
{
    namespace fs = std::filesystem;
    const struct
    {
        const char *Name;
        // Link, what it holds; a name from "/" is taken from the test's folder.
        std::vector<std::pair<std::string, std::string>> Links;
        std::string Saved;  // the name saved under
        std::string Target; // the file it reaches
        bool Exists;
    } cases[] = {
        {"absolute", {{"links/a", "/data/a.txt"}}, "links/a", "data/a.txt", true},
        {"relative chain",
         {{"links/b", "../links/sub/b"}, {"links/sub/b", "../../data/b.txt"}},
         "links/b",
         "data/b.txt",
         true},
        {"dangling", {{"links/c", "../data/c.txt"}}, "links/c", "data/c.txt", false},
    };
    for (const TReplacingSave &save : ReplacingSaves) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(save.Name) + ", " + c.Name);
            TTemporaryFolder folder;
            fs::create_directories(folder / "links" / "sub");
            fs::create_directory(folder / "data");
            const fs::path target = folder / c.Target;
            // Run by the administrator, the save gives the file back to its owner.
            const bool otherOwner = c.Exists && ::geteuid() == 0;
            if (c.Exists) {
                TTemporaryFolder::WriteFile(target, "old");
                fs::permissions(target, static_cast<fs::perms>(0640));
                if (otherOwner) {
                    ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
                }
            }
            for (const auto &[link, to] : c.Links) {
                fs::create_symlink(to.starts_with('/') ? folder.Path().string() + to : to,
                                   folder / link);
            }
            const int syncsBefore = test::gFolderSyncs;
            const mode_t umaskBefore = ::umask(022);
            save.Save(WideString((folder / c.Saved).u16string()), "new");
            ::umask(umaskBefore);

            for (const auto &[link, to] : c.Links) {
                EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / link))) << link;
            }
            EXPECT_EQ(TTemporaryFolder::ReadFile(target), "new");
            EXPECT_EQ(TTemporaryFolder::Mode(target), c.Exists ? 0640u : 0644u);
            if (otherOwner) {
                struct stat info
                {};
                ASSERT_EQ(::stat(target.c_str(), &info), 0);
                EXPECT_EQ(info.st_uid, 4321u);
                EXPECT_EQ(info.st_gid, 4322u);
            }
            EXPECT_EQ(TTemporaryFolder::EntryCount(folder / "data"), 1);
            EXPECT_GT(test::gFolderSyncs, syncsBefore);
            EXPECT_EQ(test::gLastFolderSynced, Inode(folder / "data"));

            // Refused when its data is flushed: the file keeps the content saved before.
            {
                const test::TLateWriteError refused(EIO);
                EXPECT_THROW(save.Save(WideString((folder / c.Saved).u16string()), "newer"),
                             EWriteError);
            }
            EXPECT_EQ(TTemporaryFolder::ReadFile(target), "new");
            EXPECT_EQ(TTemporaryFolder::EntryCount(folder / "data"), 1);
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / c.Saved)));
        }
    }
}

} // namespace
} // namespace kelvara
