/*
 * Checks the queries about the running program and about file sizes against what the file system
 * reports and against each other. The size test builds its own temporary folder and removes it at
 * the end.
 */
#include "common/SystemRoutines.h"

#include "common/StringConversionRoutines.h"
#include "platform/rtl/Exception.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace kelvara {
namespace {

namespace fs = std::filesystem;

TEST(SystemRoutinesTest, ProgramFileAndVersion)
{
    const WideString self = GetModuleFileNameText();
    ASSERT_FALSE(self.empty());
    const fs::path path(WideToUtf8(self));
    EXPECT_TRUE(path.is_absolute());
    // Ties the test to the name of its executable; renaming the build target breaks this line.
    EXPECT_EQ(path.filename(), "kelvara_common_tests");
    EXPECT_EQ(GetFileSize64(self), static_cast<std::int64_t>(fs::file_size(path)));

    const WideString version = GetFileVersionText();
    EXPECT_NE(version, u"Unknown");
    EXPECT_NE(GetFileVersion64(), 0u);
    EXPECT_EQ(GetFileVersion64(), StrToVersion(version));
    EXPECT_EQ(VersionToStr(GetFileVersion64()), version);

    EXPECT_GE(GetProcessorCount(), 1);
}

TEST(SystemRoutinesTest, FileSizeOfFilesOnly)
{
    std::string pattern = (fs::temp_directory_path() / "kelvara-size-XXXXXX").string();
    // mkdtemp replaces the X characters in the buffer itself, so the folder path can be taken from
    // the pattern only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder(pattern);
    std::ofstream(folder / "f\xc3\xa9.bin", std::ios::binary) << "12345";
    fs::create_symlink(folder / "f\xc3\xa9.bin", folder / "link");

    EXPECT_EQ(GetFileSize64(Utf8ToWide((folder / "f\xc3\xa9.bin").string())), 5);
    // A link gives the size of its target, not its own.
    EXPECT_EQ(GetFileSize64(Utf8ToWide((folder / "link").string())), 5);
    EXPECT_EQ(GetFileSize64(Utf8ToWide(folder.string())), 0);
    EXPECT_EQ(GetFileSize64(Utf8ToWide((folder / "missing").string())), 0);
    EXPECT_THROW(GetFileSize64(u""), ERangeError);
    fs::remove_all(folder);
}

} // namespace
} // namespace kelvara
