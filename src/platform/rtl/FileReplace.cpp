#include "platform/rtl/FileReplace.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/SystemErrors.h"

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

} // namespace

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
            // The group first: a change of owner may clear the set-id bits the mode restores.
            // Neither may be allowed (another user's file, a file system without modes); the
            // new file then keeps what it got.
            if (old.st_gid != ::getegid()) {
                (void)::fchown(handle, static_cast<uid_t>(-1), old.st_gid);
            }
            (void)::fchmod(handle, old.st_mode & 07777);
        }
        return handle;
    }
    errno = EEXIST;
    return -1;
}

void ReplaceFileContents(const WideString &fileName, std::string_view bytes)
{
    if (fileName.empty()) {
        RaiseCreateError(fileName, ENOENT);
    }
    const std::string path = WideToUtf8(fileName);
    std::string temporary;
    const int handle = CreateReplacementFile(path, temporary);
    if (handle < 0) {
        RaiseCreateError(fileName, errno);
    }
    int error = 0;
    if (!WriteAll(handle, bytes) || ::fsync(handle) != 0) {
        error = errno != 0 ? errno : EIO;
    }
    if (::close(handle) != 0 && error == 0 && errno != EINTR) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        // The user knows the file by its own name, not by the temporary's.
        throw MakeWriteError(fileName, error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
        ::unlink(temporary.c_str());
        RaiseCreateError(fileName, error);
    }
}

} // namespace kelvara
