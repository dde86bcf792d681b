/*
 * Implements the disk writer's file interface in memory, so tests can inspect what was written and
 * provoke failures. TMemoryDisk holds contents, handles, gate and failure settings, and belongs to
 * the test; TMemoryDiskFiles is a thin adapter that keeps a reference to it, so the disk must
 * outlive the adapter. One mutex guards the state between the writer thread and the test. Set the
 * failure fields, which have no locking setters, before writing starts.
 */
#pragma once

#include "files/IDiskWriterFiles.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kelvara::disk_test {

// Files in memory, shared with the test: the writer thread writes them, the test reads them
// after draining. May hold every write until the test opens the gate, and may fail once a
// number of bytes was written.
class TMemoryDisk
{
public:
    // Returns a copy taken under the lock, so the test can look at it without holding up the
    // writer.
    std::vector<std::uint8_t> Content(const std::string &path)
    {
        const std::lock_guard lock(Lock);
        return Files[path];
    }
    bool Exists(const std::string &path)
    {
        const std::lock_guard lock(Lock);
        return Files.count(path) != 0;
    }
    std::vector<std::string> Names()
    {
        const std::lock_guard lock(Lock);
        std::vector<std::string> names;
        for (const auto &entry : Files) {
            names.push_back(entry.first);
        }
        return names;
    }
    void Stall()
    {
        const std::lock_guard lock(Lock);
        Open = false;
    }
    void Release()
    {
        {
            const std::lock_guard lock(Lock);
            Open = true;
        }
        // Notifies after the lock is given up, so a woken writer does not run straight into a
        // mutex still held here.
        Gate.notify_all();
    }

    std::mutex Lock;
    std::condition_variable Gate;
    bool Open = true;
    std::int64_t FailAfter = -1; // bytes of FailPath (empty: any file); -1 never
    std::string FailPath;
    // Closing this file reports that its data did not reach the disk.
    std::string FailClosePath;
    // This file cannot be created; the system's reason is CreateError.
    std::string FailCreatePath;
    int CreateError = ENOENT;
    // Counts bytes stored in files that FailPath selects; writes to other files do not use up the
    // allowance.
    std::int64_t Written = 0;
    std::int64_t WriteCalls = 0;
    std::map<std::string, std::vector<std::uint8_t>> Files;
    // A handle is an index into this list. Entries stay after Close, so the numbers of other
    // handles do not shift.
    std::vector<std::string> Handles;
};

class TMemoryDiskFiles final : public IDiskWriterFiles
{
public:
    explicit TMemoryDiskFiles(TMemoryDisk &disk)
        : FDisk(disk)
    {}
    std::int64_t Create(const std::string &path, bool replace) override
    {
        const std::lock_guard lock(FDisk.Lock);
        if (path == FDisk.FailCreatePath) {
            // The interface returns just -1, so the reason travels in errno, as with system calls.
            errno = FDisk.CreateError;
            return -1;
        }
        if (!replace && FDisk.Files.count(path) != 0) {
            errno = EEXIST;
            return -1;
        }
        FDisk.Files[path].clear();
        FDisk.Handles.push_back(path);
        return static_cast<std::int64_t>(FDisk.Handles.size()) - 1;
    }
    bool WriteAt(std::int64_t handle, std::int64_t offset, const void *data, std::int64_t count) override
    {
        std::unique_lock lock(FDisk.Lock);
        // Waiting releases the mutex, so the test can still read files and call Release while a
        // write is held.
        FDisk.Gate.wait(lock, [this] { return FDisk.Open; });
        std::int64_t take = count;
        bool ok = true;
        const std::string &path = FDisk.Handles[static_cast<std::size_t>(handle)];
        const bool failing = FDisk.FailPath.empty() || FDisk.FailPath == path;
        if (failing && FDisk.FailAfter >= 0 && FDisk.Written + count > FDisk.FailAfter) {
            // Stores the part that still fits, like a disk running full: with FailAfter 100,
            // Written 80 and count 50, 20 bytes are kept and the call fails. The next write stores
            // none.
            take = std::max<std::int64_t>(FDisk.FailAfter - FDisk.Written, 0);
            ok = false;
        }
        ++FDisk.WriteCalls;
        auto &file = FDisk.Files[path];
        if (static_cast<std::int64_t>(file.size()) < offset + take) {
            // A write beyond the end fills the gap with zeros: 4 bytes at offset 16 of a 10-byte
            // file make it 20 long.
            file.resize(static_cast<std::size_t>(offset + take));
        }
        // With nothing to store the vector may have no memory, and memcpy must not get a null
        // pointer even for zero bytes.
        if (take > 0) {
            std::memcpy(file.data() + offset, data, static_cast<std::size_t>(take));
        }
        if (failing) {
            FDisk.Written += take;
        }
        return ok;
    }
    bool Truncate(std::int64_t handle, std::int64_t size) override
    {
        const std::lock_guard lock(FDisk.Lock);
        FDisk.Files[FDisk.Handles[static_cast<std::size_t>(handle)]].resize(static_cast<std::size_t>(size));
        return true;
    }
    bool Close(std::int64_t handle) override
    {
        const std::lock_guard lock(FDisk.Lock);
        // A failing close changes nothing else: the contents remain readable by the test.
        return FDisk.FailClosePath != FDisk.Handles[static_cast<std::size_t>(handle)];
    }

private:
    TMemoryDisk &FDisk;
};

} // namespace kelvara::disk_test
