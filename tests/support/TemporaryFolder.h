#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace kelvara::testing {

// A new empty folder below the system's temporary folder, removed with its content when
// the object goes.
class TTemporaryFolder
{
public:
    TTemporaryFolder()
    {
        std::string name =
            (std::filesystem::temp_directory_path() / "kelvara-test-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            ADD_FAILURE() << "no temporary folder";
        }
        FPath = name;
    }
    ~TTemporaryFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(FPath, error);
    }
    TTemporaryFolder(const TTemporaryFolder &) = delete;
    TTemporaryFolder &operator=(const TTemporaryFolder &) = delete;

    const std::filesystem::path &Path() const noexcept { return FPath; }
    std::filesystem::path operator/(const std::string &name) const { return FPath / name; }

    static void WriteFile(const std::filesystem::path &path, const std::string &bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string ReadFile(const std::filesystem::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The permission bits of a file (with set-id and sticky bits).
    static unsigned Mode(const std::filesystem::path &path)
    {
        struct stat info
        {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }
    // The number of entries of a folder.
    static std::ptrdiff_t EntryCount(const std::filesystem::path &folder)
    {
        return std::distance(std::filesystem::directory_iterator(folder),
                             std::filesystem::directory_iterator());
    }

private:
    std::filesystem::path FPath;
};

} // namespace kelvara::testing
