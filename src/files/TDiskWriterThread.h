#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelvara {

class IDiskWriterFiles;

// A file whose writing failed on the writer thread: it was cut back to its last committed
// size and takes no further writes.
struct TDiskWriterFailure
{
    std::uint32_t File = 0;
    std::string Path;
    std::int64_t CommittedSize = 0;
    // The system's reason (errno).
    int Error = 0;
    // The file could not be created at all.
    bool NotCreated = false;
};

// The write-behind thread of one disk writer: takes (file, offset, bytes) writes in order
// from the main thread and puts them on disk, so a slow disk never holds up a measurement.
//
// The queue holds at most a budget of bytes. Before the main thread formats a block it
// reserves the block's bytes (Reserve); when that fails the block is not written at all.
// Writes then draw on the reservation; what a block writes beyond it is still queued (an
// admitted block is never cut), and ReleaseReservation drops what is left. A single block
// larger than the whole budget is admitted only into an empty queue.
//
// A write, creation or cut that fails cuts the file back to the size of its last Commit,
// drops the file's remaining writes and reports the failure; so does a close that finds the
// data did not reach the disk (without a cut). onFailure runs on the writer
// thread (it should only post to the main thread), TakeFailures then hands the records to
// the main thread.
//
// Bytes travel in runs of RunBytes: a stream copies what it writes into its run and hands
// parts of it over; a run goes back to the writer's spare runs once the stream moved on and
// its last part was written, and the run given back last is taken first, so admitting a
// block costs one copy into memory that is already in use and, while the writer keeps up,
// still in the cache. Runs are small, so that a stream whose writer keeps up cycles through
// little memory; they are cut in pairs from huge pages where the system offers them. At most
// MaxSpareRuns spare runs are kept.
//
// The writer is woken when RunBytes or more are queued, for file creation, closing and
// cuts, when a reservation is refused and to drain; smaller writes wait for it at most
// IdleWake. After IdleSleep without work it sleeps until the next command.
//
// A file is created new, never opened where a file of its name exists (IDiskWriterFiles), so
// that the writer never cuts a file it did not make. Where another program made a file of
// the name after the disk writer chose it, the file is made under the next free name of the
// naming rule (UnusedFileName: "_1", "_2", ... before the extension), which the failure
// record and the log then name. Once the thread created a file, or failed to, the names it
// tried leave the program's pending file names (TPendingFileNames), where they were claimed.
//
// The thread starts with the first file and is joined, after everything queued was
// written, when the object goes. All members are for the main thread except that
// QueuedBytes may be read anywhere.
class TDiskWriterThread
{
public:
    static constexpr std::int64_t DefaultBudget = std::int64_t(256) << 20;
    static constexpr std::size_t RunBytes = std::size_t(1) << 20;
    // The runs all writers together keep for reuse at most; a run given back beyond them
    // goes back to the system, so that memory follows the queue down again after a writer
    // fell behind, however long it records.
    static constexpr std::size_t MaxSpareRuns = 16;
    static constexpr std::chrono::milliseconds IdleWake{10};
    static constexpr std::chrono::milliseconds IdleSleep{1000};

    // A run of RunBytes; freed or kept for reuse when its last holder lets it go (on
    // either thread, also after the writer is gone).
    using TRun = std::shared_ptr<std::uint8_t[]>;

    explicit TDiskWriterThread(std::unique_ptr<IDiskWriterFiles> files,
                               std::int64_t budgetBytes = DefaultBudget,
                               std::function<void()> onFailure = {});
    ~TDiskWriterThread();
    TDiskWriterThread(const TDiskWriterThread &) = delete;
    TDiskWriterThread &operator=(const TDiskWriterThread &) = delete;

    // Queues the creation of a file (UTF-8 path) and answers its number. With `replace` a
    // file of that name, which the user agreed to replace, gives way to the new one.
    std::uint32_t OpenFile(const std::string &path, bool replace = false);
    // Queues `count` bytes at `bytes`, which lie in `run`, to be written at `offset`; with
    // `commitSize` >= 0 the file is consistent up to that size once they are written.
    void Write(std::uint32_t file,
               std::int64_t offset,
               TRun run,
               const std::uint8_t *bytes,
               std::int64_t count,
               std::int64_t commitSize = -1);
    void SetSize(std::uint32_t file, std::int64_t size);
    // The file is consistent up to `size` once every write queued before was done.
    void Commit(std::uint32_t file, std::int64_t size);
    void CloseFile(std::uint32_t file);

    bool Reserve(std::int64_t bytes);
    void ReleaseReservation() noexcept;

    // Bytes queued and not yet written.
    std::int64_t QueuedBytes() const;
    std::int64_t Budget() const noexcept { return FBudget; }
    // Waits until everything queued so far was done.
    void Drain();
    // Waits until at most `bytes` are queued (a save that fills the queue faster than the
    // disk takes it waits here instead of holding its whole file in memory).
    void WaitForRoom(std::int64_t bytes);
    std::vector<TDiskWriterFailure> TakeFailures();
    bool HasFailures() const;
    // A run for a stream to gather bytes in: a spare one, else fresh memory.
    TRun TakeRun();

private:
    enum class TKind : std::uint8_t { Open, Write, SetSize, Commit, Close, Stop };
    struct TCommand
    {
        TKind Kind = TKind::Write;
        std::uint32_t File = 0;
        std::int64_t Offset = 0; // write offset, new size or committed size
        std::int64_t Count = 0;
        std::int64_t CommitSize = -1;
        const std::uint8_t *Bytes = nullptr;
        TRun Run;
        std::string Path;
        bool Replace = false;
    };

public:
    class TRunPool;

private:
    // The writer thread's own record of a file.
    struct TFileState
    {
        std::int64_t Handle = -1;
        std::string Path;
        std::int64_t Committed = 0;
        // The file's size as written so far.
        std::int64_t Size = 0;
        bool Failed = false;
    };

    void Push(TCommand command);
    void PushFileCommand(TKind kind, std::uint32_t file, std::int64_t value);
    void WaitForCommand(std::unique_lock<std::mutex> &lock);
    void Run();
    void Execute(TCommand &command);
    // Creates the file of an Open command, under the next free name where another program
    // took its own meanwhile; answers the handle (-1 with errno set) and the name in `path`.
    std::int64_t CreateFile(const TCommand &command, std::string &path);
    void CloseHandle(std::uint32_t file, TFileState &state);
    void Fail(std::uint32_t file, TFileState &state, bool notCreated = false);

    std::unique_ptr<IDiskWriterFiles> FFiles;
    const std::int64_t FBudget;
    std::function<void()> FOnFailure;

    mutable std::mutex FLock;
    std::condition_variable FWork;
    std::condition_variable FIdle;
    std::deque<TCommand> FQueue;
    std::int64_t FQueued = 0;
    std::int64_t FReserved = 0;
    bool FBusy = false;
    bool FWriterWaiting = false;
    // The waiting writer takes commands only when woken.
    bool FWriterAsleep = false;
    // Set while the main thread waits in WaitForRoom.
    bool FRoomWanted = false;
    std::vector<TDiskWriterFailure> FFailures;
    std::shared_ptr<TRunPool> FRuns;

    std::uint32_t FNextFile = 1;
    // Writer thread only.
    std::vector<std::pair<std::uint32_t, TFileState>> FOpenFiles;
    std::thread FThread;
};

} // namespace kelvara
