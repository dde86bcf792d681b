#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kelvara {

// The file operations of a disk writer's thread: create a file, write at an offset, cut it
// back, close it. Handles are the implementation's own; -1 is no file. A failing operation
// leaves the system's reason in errno. Called on the writer thread only. Tests put a double
// in the place of the disk.
class IDiskWriterFiles
{
public:
    virtual ~IDiskWriterFiles() = default;

    // Creates a new file (UTF-8 path) and never opens one that exists, so that no file the
    // writer did not make is ever cut: -1 with errno EEXIST when the name is taken (by a
    // link too, even one that leads nowhere). With `replace` a file of that name is removed
    // first and the new one takes its place; whoever still holds the old one keeps it whole.
    // -1 on any failure.
    virtual std::int64_t Create(const std::string &path, bool replace) = 0;
    // Writes all `count` bytes at `offset`; false when not all of them reached the file.
    virtual bool WriteAt(std::int64_t handle, std::int64_t offset, const void *data, std::int64_t count) = 0;
    virtual bool Truncate(std::int64_t handle, std::int64_t size) = 0;
    // Puts the file's data on the disk and closes it; false when the system reports that
    // written data did not reach the file. The handle is closed either way.
    virtual bool Close(std::int64_t handle) = 0;
};

// The files of the operating system. Data more than `writeBackLag` bytes (shared by the
// files open at the time) behind the end of its file is handed to the disk as it goes and
// leaves the page cache; by default a burst the size of a disk writer's whole queue stays
// in memory first.
constexpr std::int64_t DefaultWriteBackLag = std::int64_t(256) << 20;
std::unique_ptr<IDiskWriterFiles> CreateSystemDiskWriterFiles(std::int64_t writeBackLag = DefaultWriteBackLag);

} // namespace kelvara
