#include "platform/rtl/FileReplace.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/SystemErrors.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvara {

namespace {

[[noreturn]] void RaiseCreateError(const WideString &fileName, int error)
{
    throw MakeCreateError(fileName, error);
}

bool WriteAll(int handle, std::string_view bytes) noexcept
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(handle, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            errno = ShortWriteReason(n < 0 ? errno : 0);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The new file that is to replace the file `path` once written: created exclusively under a
// free name of the form `path` + "." + six characters, which goes into `temporary`. It gets
// the mode and the group of the file at `path` and, where the process may give it, its
// owner; without such a file what a new file gets under the user's umask. Answers the open
// handle (write-only, close-on-exec), or -1 with errno set.
int CreateReplacementFile(const std::string &path, std::string &temporary)
{
    static constexpr std::string_view Letters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<std::uint64_t> counter{0};
    struct stat old
    {};
    const bool replacing = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // Names need not be secret, only unlikely to meet: O_EXCL refuses a taken one.
    std::mt19937_64 random(
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
        ^ (static_cast<std::uint64_t>(::getpid()) << 32)
        ^ counter.fetch_add(0x9E3779B97F4A7C15, std::memory_order_relaxed));
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path + ".";
        for (int i = 0; i < 6; ++i) {
            temporary += Letters[random() % Letters.size()];
        }
        // Created with 0666, so the system applies the user's umask (and a folder's default
        // access list) as to any new file.
        const int handle = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (handle < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return -1;
        }
        if (replacing) {
            // Owner and group before the mode: a change of owner may clear the set-id bits
            // the mode restores. Only an administrator may give the file another owner, and
            // a user only a group of their own; what is not allowed (another user's file, a
            // file system without owners) the new file keeps as it got it.
            if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
                if (::fchown(handle, old.st_uid, old.st_gid) != 0) {
                    (void)::fchown(handle, static_cast<uid_t>(-1), old.st_gid);
                }
            }
            (void)::fchmod(handle, old.st_mode & 07777);
        }
        return handle;
    }
    errno = EEXIST;
    return -1;
}

// Puts the rename of a file in `path`'s folder on the disk. A folder that cannot be synced
// (a file system without it) leaves the rename to the system's own time: the new content
// is in place either way, so the save does not fail for it.
void SyncFolderOf(const std::string &path) noexcept
{
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle >= 0) {
        (void)::fsync(handle);
        ::close(handle);
    }
}

} // namespace

bool FollowFileLinks(const std::string &path, std::string &target)
{
    // As many links as the system follows itself before it reports a loop.
    constexpr int MaxLinks = 40;
    std::string current = path;
    for (int links = 0; links <= MaxLinks; ++links) {
        struct stat info
        {};
        // Whatever is not a link (a file, nothing, a name in a folder that cannot be
        // read) is the target: creating or replacing it tells its own error.
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            target = std::move(current);
            return true;
        }
        std::string link(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)) + 1, '\0');
        for (;;) {
            const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
            if (n < 0) {
                return false;
            }
            if (static_cast<std::size_t>(n) < link.size()) {
                link.resize(static_cast<std::size_t>(n));
                break;
            }
            // Changed since lstat: read it again with more room.
            link.resize(link.size() * 2);
        }
        if (link.empty() || link.front() == '/') {
            current = std::move(link);
        } else {
            const std::size_t slash = current.find_last_of('/');
            current =
                (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + link;
        }
    }
    errno = ELOOP;
    return false;
}

void ReplaceFile(const WideString &fileName,
                 const std::function<void(const std::string &temporary, int handle)> &write,
                 const std::function<void(int error)> &cannotCreate)
{
    std::string target;
    if (fileName.empty()) {
        cannotCreate(ENOENT);
        return;
    }
    if (!FollowFileLinks(WideToUtf8(fileName), target)) {
        cannotCreate(errno);
        return;
    }
    std::string temporary;
    const int handle = CreateReplacementFile(target, temporary);
    if (handle < 0) {
        cannotCreate(errno);
        return;
    }
    try {
        write(temporary, handle);
    } catch (...) {
        ::close(handle);
        ::unlink(temporary.c_str());
        throw;
    }
    // The file's data, whichever handle wrote it.
    int error = ::fsync(handle) != 0 ? errno : 0;
    if (::close(handle) != 0 && error == 0 && errno != EINTR) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        // The user knows the file by its own name, not by the temporary's.
        throw MakeWriteError(fileName, error);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
        ::unlink(temporary.c_str());
        cannotCreate(error);
        return;
    }
    SyncFolderOf(target);
}

void ReplaceFileContents(const WideString &fileName, std::string_view bytes)
{
    ReplaceFile(
        fileName,
        [&](const std::string &, int handle) {
            if (!WriteAll(handle, bytes)) {
                throw MakeWriteError(fileName, errno != 0 ? errno : EIO);
            }
        },
        [&](int error) { RaiseCreateError(fileName, error); });
}

} // namespace kelvara
