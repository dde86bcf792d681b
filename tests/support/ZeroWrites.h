#pragma once

#include <atomic>
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Writes that take nothing, for tests of what a writer reports then. A write call to a
// regular file answers 0 without an error only in rare cases (some file systems when their
// disk is full), which a test cannot make happen. The definitions below take the place of
// the C library's write and pwrite for the whole test program that includes this header
// (weak, so several sources may include it); they pass every call on to the next
// definition (the sanitizer's or the C library's) unless a TZeroWrites is alive.

namespace kelvara::test {

inline std::atomic<bool> gZeroWrites{false};

// While alive, every write and pwrite of the program to a regular file answers 0 and
// leaves errno alone.
class TZeroWrites
{
public:
    TZeroWrites() { gZeroWrites = true; }
    ~TZeroWrites() { gZeroWrites = false; }
    TZeroWrites(const TZeroWrites &) = delete;
    TZeroWrites &operator=(const TZeroWrites &) = delete;
};

} // namespace kelvara::test

namespace kelvara::test::zero_write_detail {

inline bool TakesNothing(int fd)
{
    if (!gZeroWrites) {
        return false;
    }
    struct stat info
    {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

template <class TFunction>
TFunction *Next(const char *name)
{
    return reinterpret_cast<TFunction *>(::dlsym(RTLD_NEXT, name));
}

} // namespace kelvara::test::zero_write_detail

extern "C" __attribute__((weak)) ssize_t write(int fd, const void *buffer, size_t count)
{
    using namespace kelvara::test::zero_write_detail;
    if (TakesNothing(fd)) {
        return 0;
    }
    static const auto next = Next<ssize_t(int, const void *, size_t)>("write");
    return next(fd, buffer, count);
}

extern "C" __attribute__((weak)) ssize_t
pwrite(int fd, const void *buffer, size_t count, off_t offset)
{
    using namespace kelvara::test::zero_write_detail;
    if (TakesNothing(fd)) {
        return 0;
    }
    static const auto next = Next<ssize_t(int, const void *, size_t, off_t)>("pwrite");
    return next(fd, buffer, count, offset);
}
