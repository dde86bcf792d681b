#pragma once

#include <atomic>
#include <cerrno>
#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// Failures of writing on demand, for tests of what a save reports.
//
// Late errors: a disk that fills up or a network share that goes away often fails a write
// only when the data goes to the disk, after write() took the bytes: fsync or fdatasync
// (and close) report it. The definitions below take the place of the C library's fsync and
// fdatasync for the whole test program that includes this header (weak, so several sources
// may include it); they pass every call on to the system unless a TLateWriteError is alive.
// They also note the folders whose entries were put on the disk (a rename lasts only once
// its folder is synced).

namespace kelvara::test {

inline std::atomic<int> gLateWriteError{0};
inline std::atomic<int> gFlushCalls{0};
// The folders synced so far, and the inode of the last one.
inline std::atomic<int> gFolderSyncs{0};
inline std::atomic<ino_t> gLastFolderSynced{0};

// While alive, every fsync and fdatasync of the program fails with `error` (EIO unless
// given) and is counted.
class TLateWriteError
{
public:
    explicit TLateWriteError(int error = EIO)
    {
        gFlushCalls = 0;
        gLateWriteError = error;
    }
    ~TLateWriteError() { gLateWriteError = 0; }
    TLateWriteError(const TLateWriteError &) = delete;
    TLateWriteError &operator=(const TLateWriteError &) = delete;

    static int FlushCalls() noexcept { return gFlushCalls; }
};

// While alive, no file of the program grows beyond `bytes`: writes past it fail at once
// (EFBIG), as on a full disk. The signal the system sends with it is ignored meanwhile.
class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        FHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &FBefore);
        rlimit limit = FBefore;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &FBefore);
        std::signal(SIGXFSZ, FHandler);
    }
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

private:
    rlimit FBefore{};
    void (*FHandler)(int) = nullptr;
};

// While alive, a disk that refuses what is written: with `late` only when the data is
// flushed (TLateWriteError with `error`), else at once beyond `bytes` (TFileSizeLimit).
class TRefusingDisk
{
public:
    TRefusingDisk(bool late, rlim_t bytes, int error = ENOSPC)
    {
        if (late) {
            FLate.emplace(error);
        } else {
            FFull.emplace(bytes);
        }
    }

private:
    std::optional<TFileSizeLimit> FFull;
    std::optional<TLateWriteError> FLate;
};

} // namespace kelvara::test

namespace kelvara::test::late_write_detail {

inline int Flush(long call, int fd)
{
    struct stat info
    {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ++gFolderSyncs;
        gLastFolderSynced = info.st_ino;
    }
    if (const int error = gLateWriteError; error != 0) {
        ++gFlushCalls;
        errno = error;
        return -1;
    }
    return static_cast<int>(::syscall(call, fd));
}

} // namespace kelvara::test::late_write_detail

extern "C" __attribute__((weak)) int fsync(int fd)
{
    return kelvara::test::late_write_detail::Flush(SYS_fsync, fd);
}

extern "C" __attribute__((weak)) int fdatasync(int fd)
{
    return kelvara::test::late_write_detail::Flush(SYS_fdatasync, fd);
}
