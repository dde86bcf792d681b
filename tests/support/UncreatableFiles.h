#pragma once

#include "support/TemporaryFolder.h"

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace kelvara::testing {

// A place where no file called `Path` can be made, with the reason the system gives.
struct TUncreatableFile
{
    std::string What;
    std::filesystem::path Path;
    std::string Reason;
};

// Places below `folder` where the file `name` cannot be created, for tests of what a save
// reports: in a folder that does not exist, below a regular file, under a name too long for
// the file system, and in a folder the user may not write to. Permission bits do not stop
// root, so run as root the last is left out; the others fail for every user.
inline std::vector<TUncreatableFile> UncreatableFiles(const std::filesystem::path &folder,
                                                      const std::string &name)
{
    std::vector<TUncreatableFile> places{
        {"missing folder", folder / "missing" / name, "No such file or directory"},
        {"below a file", folder / "plain" / name, "Not a directory"},
        {"name too long", folder / (std::string(300, 'n') + name), "File name too long"},
    };
    TTemporaryFolder::WriteFile(folder / "plain", "a file, not a folder");
    if (::geteuid() != 0) {
        const std::filesystem::path locked = folder / "locked";
        std::filesystem::create_directory(locked);
        std::filesystem::permissions(
            locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        places.push_back({"no permission", locked / name, "Permission denied"});
    }
    return places;
}

} // namespace kelvara::testing
