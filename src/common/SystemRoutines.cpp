/*
 * Answers questions about the running program and its machine: path, version, file sizes and
 * processor count. The numeric version is derived from the version text and cached in an atomic.
 * Failed system queries are answered with an empty text, 0 or 1 instead of an exception.
 */
#include "common/SystemRoutines.h"

#include "common/StringConversionRoutines.h"
#include "common/StringRoutines.h"
#include "platform/rtl/Exception.h"

#include <atomic>
#include <filesystem>
#include <system_error>
#include <thread>

namespace kelvara {

namespace fs = std::filesystem;

WideString GetModuleFileNameText()
{
    std::error_code error;
    const fs::path path = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return Utf8ToWide(path.string());
}

WideString GetFileVersionText()
{
    // The build gives the program its version (the project's version in CMake); the
    // program has no version resource to read it from.
#ifdef KELVARA_FILE_VERSION
    const WideString value = Utf8ToWide(KELVARA_FILE_VERSION);
#else
    const WideString value;
#endif
    const std::u16string_view text = Trim(value);
    return text.empty() ? WideString(u"Unknown") : WideString(text);
}

std::uint64_t GetFileVersion64()
{
    static std::atomic<std::uint64_t> cached{0};
    std::uint64_t version = cached.load(std::memory_order_relaxed);
    // Zero doubles as "not computed yet". Threads that race here work out the same value, and
    // nothing else is published with it, so relaxed order is enough.
    if (version == 0) {
        version = StrToVersion(GetFileVersionText());
        cached.store(version, std::memory_order_relaxed);
    }
    return version;
}

std::int64_t GetFileSize64(std::u16string_view fileName)
{
    if (fileName.empty()) {
        throw ERangeError();
    }
    std::error_code error;
    const fs::path path(WideToUtf8(fileName));
    if (!fs::is_regular_file(path, error)) {
        return 0;
    }
    const std::uintmax_t size = fs::file_size(path, error);
    // On failure file_size returns the largest unsigned value, which must not reach the caller as
    // a size.
    return error ? 0 : static_cast<std::int64_t>(size);
}

std::int32_t GetProcessorCount()
{
    const unsigned count = std::thread::hardware_concurrency();
    // The standard library answers 0 when the count cannot be determined.
    return count == 0 ? 1 : static_cast<std::int32_t>(count);
}

} // namespace kelvara
