#include "platform/rtl/TFileStream.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/SystemErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvara {

static_assert(sizeof(off_t) >= sizeof(std::int64_t), "file positions must be 64-bit");

namespace {

// One system call moves at most this much, well below SSIZE_MAX on every platform.
constexpr std::int64_t kMaxTransfer = std::int64_t(1) << 30;

// Moves `count` bytes through `transfer` (read or write) in calls of at most kMaxTransfer,
// repeating interrupted calls; answers the bytes moved, fewer at the end of the file or
// after an error. Stopped short, `stopError` is the system's reason, 0 when a call moved
// nothing without one.
template <class TByte, class TTransfer>
std::int64_t
TransferAll(int handle, TByte *bytes, std::int64_t count, TTransfer transfer, int &stopError)
{
    stopError = 0;
    std::int64_t done = 0;
    while (done < count) {
        const std::int64_t step = count - done < kMaxTransfer ? count - done : kMaxTransfer;
        const ssize_t n = transfer(handle, bytes + done, static_cast<std::size_t>(step));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            stopError = n < 0 ? errno : 0;
            break;
        }
        done += n;
    }
    return done;
}

} // namespace

TFileStream::TFileStream(const WideString &fileName, std::uint16_t mode)
    : FFileName(fileName)
{
    const bool create = (mode & fmCreate) == fmCreate;
    int flags = O_CLOEXEC;
    int error = 0;
    if (create) {
        flags |= O_RDWR | O_CREAT | ((mode & fmCreateNew) != 0 ? O_EXCL : O_TRUNC);
    } else if ((mode & 3) == fmOpenRead) {
        flags |= O_RDONLY;
    } else if ((mode & 3) == fmOpenWrite) {
        flags |= O_WRONLY;
    } else if ((mode & 3) == fmOpenReadWrite) {
        flags |= O_RDWR;
    } else {
        error = EINVAL;
    }
    if (error == 0) {
        const std::string path = WideToUtf8(fileName);
        do {
            FHandle = ::open(path.c_str(), flags, 0666);
        } while (FHandle < 0 && errno == EINTR);
        if (FHandle < 0) {
            error = errno;
        } else {
            // Opening a folder read-only succeeds on POSIX systems but gives no file.
            struct stat info
            {};
            if (::fstat(FHandle, &info) == 0 && S_ISDIR(info.st_mode)) {
                ::close(FHandle);
                FHandle = -1;
                error = EISDIR;
            }
        }
    }
    if (error != 0) {
        if (create) {
            throw MakeCreateError(fileName, error);
        }
        throw EFOpenError(FileErrorMessage(u"Cannot open", fileName, error));
    }
}

TFileStream::~TFileStream()
{
    if (FHandle >= 0) {
        ::close(FHandle);
    }
}

void TFileStream::Close()
{
    if (FHandle < 0) {
        return;
    }
    const int handle = FHandle;
    FHandle = -1;
    int error = 0;
    // Devices and pipes take no flush; what they were given is theirs.
    if (FWritten && ::fsync(handle) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
        error = errno;
    }
    // A failed close has closed the handle all the same; it must not be closed again.
    if (::close(handle) != 0 && error == 0 && errno != EINTR) {
        error = errno;
    }
    if (error != 0) {
        throw MakeWriteError(FFileName, error);
    }
}

std::int64_t TFileStream::Read(void *buffer, std::int64_t count)
{
    int stopError = 0;
    return TransferAll(FHandle, static_cast<char *>(buffer), count, ::read, stopError);
}

std::int64_t TFileStream::Write(const void *buffer, std::int64_t count)
{
    int stopError = 0;
    const std::int64_t done =
        TransferAll(FHandle, static_cast<const char *>(buffer), count, ::write, stopError);
    if (done > 0) {
        FWritten = true;
    }
    if (done < count) {
        FWriteError = ShortWriteReason(stopError);
    }
    return done;
}

void TFileStream::RaiseWriteError()
{
    throw MakeWriteError(FFileName, FWriteError != 0 ? FWriteError : EIO);
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    int whence = SEEK_SET;
    if (origin == soCurrent) {
        whence = SEEK_CUR;
    } else if (origin == soEnd) {
        whence = SEEK_END;
    }
    return ::lseek(FHandle, static_cast<off_t>(offset), whence);
}

std::int64_t TFileStream::Size()
{
    struct stat info
    {};
    if (::fstat(FHandle, &info) != 0) {
        return TStream::Size();
    }
    return info.st_size;
}

void TFileStream::SetSize(std::int64_t newSize)
{
    if (::ftruncate(FHandle, static_cast<off_t>(newSize)) != 0) {
        const int error = errno;
        throw EOSError(FileErrorMessage(u"Cannot write", FFileName, error), error);
    }
    FWritten = true;
    if (Position() > newSize) {
        Seek(newSize, soBeginning);
    }
}

} // namespace kelvara
