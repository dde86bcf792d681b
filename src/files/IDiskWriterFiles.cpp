#include "files/IDiskWriterFiles.h"

#include "platform/rtl/SystemErrors.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <unordered_map>

namespace kelvara {

namespace {

// Written data that lies more than a lag behind the end of its file (the lag shared by the
// files open at the time) is handed to the disk in runs of this many bytes, and the runs
// before the last one leave the page cache, instead of piling up as dirty pages until the
// system's own flushing starts: a long recording then does not make the system throttle
// the writer or reclaim memory under it, while a burst within the lag lands in memory at
// full speed.
constexpr std::int64_t WriteBackRun = std::int64_t(8) << 20;

class TSystemFiles final : public IDiskWriterFiles
{
public:
    explicit TSystemFiles(std::int64_t writeBackLag)
        : FWriteBackLag(writeBackLag)
    {}
    std::int64_t Create(const std::string &path, bool replace) override
    {
        // A file removed here that comes back before the open below is someone else's:
        // O_EXCL refuses it as any other.
        if (replace && ::unlink(path.c_str()) != 0 && errno != ENOENT) {
            return -1;
        }
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    bool WriteAt(std::int64_t handle, std::int64_t offset, const void *data, std::int64_t count) override
    {
        const auto *bytes = static_cast<const char *>(data);
        while (count > 0) {
            const ssize_t written = ::pwrite(static_cast<int>(handle), bytes, static_cast<size_t>(count), offset);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                errno = ShortWriteReason(written < 0 ? errno : 0);
                return false;
            }
            bytes += written;
            offset += written;
            count -= written;
        }
        WriteBack(handle, offset);
        return true;
    }
    bool Truncate(std::int64_t handle, std::int64_t size) override
    {
        return ::ftruncate(static_cast<int>(handle), size) == 0;
    }
    bool Close(std::int64_t handle) override
    {
        FRuns.erase(handle);
        const int fd = static_cast<int>(handle);
        // Errors of writing back that the system met after pwrite returned show only here.
        int error = ::fdatasync(fd) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
        if (::close(fd) != 0 && errno != EINTR && error == 0) {
            error = errno;
        }
        errno = error;
        return error == 0;
    }

private:
    // Where the run being gathered starts and where the previous one started.
    struct TRuns
    {
        std::int64_t Previous = 0;
        std::int64_t Current = 0;
    };

    // Once a run has gathered more than the lag before `end`, starts writing it back
    // (without waiting) and drops the previous run's pages that are on disk by now (the
    // system keeps pages that are not). Rewrites of earlier bytes, such as a header's size
    // fields, start nothing.
    void WriteBack(std::int64_t handle, std::int64_t end)
    {
        TRuns &runs = FRuns[handle];
        const std::int64_t settled = end - FWriteBackLag / static_cast<std::int64_t>(FRuns.size());
        if (settled - runs.Current < WriteBackRun) {
            return;
        }
        const int fd = static_cast<int>(handle);
        ::sync_file_range(fd, runs.Current, settled - runs.Current, SYNC_FILE_RANGE_WRITE);
        if (runs.Current > runs.Previous) {
            ::posix_fadvise(fd, runs.Previous, runs.Current - runs.Previous, POSIX_FADV_DONTNEED);
        }
        runs.Previous = runs.Current;
        runs.Current = settled;
    }

    const std::int64_t FWriteBackLag;
    std::unordered_map<std::int64_t, TRuns> FRuns;
};

} // namespace

std::unique_ptr<IDiskWriterFiles> CreateSystemDiskWriterFiles(std::int64_t writeBackLag)
{
    return std::make_unique<TSystemFiles>(std::max<std::int64_t>(writeBackLag, 0));
}

} // namespace kelvara
