#include "files/IDiskWriterFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kelvara {

namespace {

class TSystemFiles final : public IDiskWriterFiles
{
public:
    std::int64_t Create(const std::string &path) override
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        return fd;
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
                return false;
            }
            bytes += written;
            offset += written;
            count -= written;
        }
        return true;
    }
    bool Truncate(std::int64_t handle, std::int64_t size) override
    {
        return ::ftruncate(static_cast<int>(handle), size) == 0;
    }
    void Close(std::int64_t handle) override { ::close(static_cast<int>(handle)); }
};

} // namespace

std::unique_ptr<IDiskWriterFiles> CreateSystemDiskWriterFiles()
{
    return std::make_unique<TSystemFiles>();
}

} // namespace kelvara
