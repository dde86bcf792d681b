#include "platform/rtl/FileReplace.h"

#include "platform/rtl/Exception.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvara {

namespace {

[[noreturn]] void RaiseCreateError(const WideString &fileName, int error)
{
    throw EFCreateError(u"Cannot create file \"" + fileName + u"\". "
                        + Utf8ToWide(std::strerror(error)));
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
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

void ReplaceFileContents(const WideString &fileName, std::string_view bytes)
{
    if (fileName.empty()) {
        RaiseCreateError(fileName, ENOENT);
    }
    const std::string path = WideToUtf8(fileName);
    std::string temporary = path + ".XXXXXX";
    const int handle = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (handle < 0) {
        RaiseCreateError(fileName, errno);
    }
    struct stat old
    {};
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? old.st_mode & 07777 : 0644;
    int error = 0;
    if (!WriteAll(handle, bytes) || ::fchmod(handle, mode) != 0 || ::fsync(handle) != 0) {
        error = errno != 0 ? errno : EIO;
    }
    if (::close(handle) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        RaiseCreateError(fileName, error);
    }
}

} // namespace kelvara
