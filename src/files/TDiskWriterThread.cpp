#include "files/TDiskWriterThread.h"

#include "files/FileRoutines.h"
#include "files/IDiskWriterFiles.h"
#include "files/TPendingFileNames.h"
#include "platform/rtl/CategoryLog.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace kelvara {

namespace {

// Spare runs are kept for reuse, so that a writer that falls behind for a while and catches
// up again, or the next recording, does not fault fresh pages in. When a writer goes idle or
// away, the spare runs beyond this many give their pages to the system lazily: it takes
// them back only when it needs memory, and until then reusing them costs nothing.
constexpr std::size_t IdleSpareRuns = (std::size_t(4) << 20) / TDiskWriterThread::RunBytes;

constexpr std::size_t RunBytes = TDiskWriterThread::RunBytes;
// Runs are cut from pieces of this size, aligned to it, so that a piece can lie on one huge
// page: fewer page faults for fresh memory and fewer translation misses while copying.
constexpr std::size_t PieceBytes = std::size_t(2) << 20;
constexpr std::size_t RunsPerPiece = PieceBytes / RunBytes;
static_assert(RunsPerPiece >= 1 && PieceBytes % RunBytes == 0);

// A fresh piece of RunsPerPiece runs, one after the other.
std::uint8_t *AllocatePiece()
{
    void *mapped = ::mmap(nullptr, 2 * PieceBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + PieceBytes - 1) & ~std::uintptr_t(PieceBytes - 1);
    if (aligned > start) {
        ::munmap(mapped, aligned - start);
    }
    const std::uintptr_t end = start + 2 * PieceBytes;
    if (end > aligned + PieceBytes) {
        ::munmap(reinterpret_cast<void *>(aligned + PieceBytes), end - aligned - PieceBytes);
    }
    auto *piece = reinterpret_cast<std::uint8_t *>(aligned);
    ::madvise(piece, PieceBytes, MADV_HUGEPAGE);
    return piece;
}

void FreeRun(std::uint8_t *run) noexcept
{
    ::munmap(run, RunBytes);
}

} // namespace

// The spare runs of all disk writers, held also by every run, so that a run let go after its
// writer is gone still finds its way back. The least recently used ones lie at the front;
// the first FLazy of them have had their pages offered to the system.
class TDiskWriterThread::TRunPool
{
public:
    ~TRunPool()
    {
        for (std::uint8_t *run : FSpare) {
            FreeRun(run);
        }
    }
    std::uint8_t *Take()
    {
        {
            const std::lock_guard lock(FLock);
            if (!FSpare.empty()) {
                std::uint8_t *run = FSpare.back();
                FSpare.pop_back();
                FLazy = std::min(FLazy, FSpare.size());
                return run;
            }
        }
        std::uint8_t *piece = AllocatePiece();
        // The other runs of the piece wait at the bottom: the runs given back most recently,
        // still in the cache, are taken first.
        for (std::size_t i = 1; i < RunsPerPiece; ++i) {
            Give(piece + i * RunBytes, true);
        }
        return piece;
    }
    void Give(std::uint8_t *run, bool unused = false) noexcept
    {
        std::uint8_t *surplus = nullptr;
        try {
            const std::lock_guard lock(FLock);
            if (unused) {
                // Below the lazily offered ones: it holds nothing the system could take.
                FSpare.insert(FSpare.begin(), run);
                ++FLazy;
            } else {
                FSpare.push_back(run);
            }
            // The deepest queue a writer ever had is not kept: the least recently used run
            // beyond the limit goes back to the system at once.
            if (FSpare.size() > TDiskWriterThread::MaxSpareRuns) {
                surplus = FSpare.front();
                FSpare.erase(FSpare.begin());
                FLazy -= FLazy > 0 ? 1 : 0;
            }
        } catch (...) {
            surplus = run;
        }
        if (surplus != nullptr) {
            FreeRun(surplus);
        }
    }
    void Trim() noexcept
    {
        const std::lock_guard lock(FLock);
        const std::size_t keep = std::min(FSpare.size(), IdleSpareRuns);
        for (std::size_t i = FLazy; i + keep < FSpare.size(); ++i) {
            ::madvise(FSpare[i], RunBytes, MADV_FREE);
        }
        FLazy = std::max(FLazy, FSpare.size() - keep);
    }

private:
    std::mutex FLock;
    std::vector<std::uint8_t *> FSpare;
    std::size_t FLazy = 0;
};

namespace {

std::shared_ptr<TDiskWriterThread::TRunPool> SharedRunPool()
{
    static const auto pool = std::make_shared<TDiskWriterThread::TRunPool>();
    return pool;
}

} // namespace

TDiskWriterThread::TDiskWriterThread(std::unique_ptr<IDiskWriterFiles> files,
                                     std::int64_t budgetBytes,
                                     std::function<void()> onFailure)
    : FFiles(std::move(files))
    , FBudget(budgetBytes)
    , FOnFailure(std::move(onFailure))
    , FRuns(SharedRunPool())
{}

TDiskWriterThread::~TDiskWriterThread()
{
    if (FThread.joinable()) {
        TCommand stop;
        stop.Kind = TKind::Stop;
        Push(std::move(stop));
        FThread.join();
    }
    FRuns->Trim();
}

std::uint32_t TDiskWriterThread::OpenFile(const std::string &path, bool replace)
{
    if (!FThread.joinable()) {
        FThread = std::thread([this] { Run(); });
    }
    TCommand command;
    command.Kind = TKind::Open;
    command.File = FNextFile++;
    command.Path = path;
    command.Replace = replace;
    const std::uint32_t file = command.File;
    Push(std::move(command));
    return file;
}

void TDiskWriterThread::Write(std::uint32_t file,
                              std::int64_t offset,
                              TRun run,
                              const std::uint8_t *bytes,
                              std::int64_t count,
                              std::int64_t commitSize)
{
    if (count <= 0) {
        if (commitSize >= 0) {
            Commit(file, commitSize);
        }
        return;
    }
    TCommand command;
    command.Kind = TKind::Write;
    command.File = file;
    command.Offset = offset;
    command.Count = count;
    command.CommitSize = commitSize;
    command.Bytes = bytes;
    command.Run = std::move(run);
    Push(std::move(command));
}

void TDiskWriterThread::SetSize(std::uint32_t file, std::int64_t size)
{
    PushFileCommand(TKind::SetSize, file, size);
}

void TDiskWriterThread::Commit(std::uint32_t file, std::int64_t size)
{
    PushFileCommand(TKind::Commit, file, size);
}

void TDiskWriterThread::CloseFile(std::uint32_t file)
{
    PushFileCommand(TKind::Close, file, 0);
}

void TDiskWriterThread::PushFileCommand(TKind kind, std::uint32_t file, std::int64_t value)
{
    TCommand command;
    command.Kind = kind;
    command.File = file;
    command.Offset = value;
    Push(std::move(command));
}

bool TDiskWriterThread::Reserve(std::int64_t bytes)
{
    {
        const std::lock_guard lock(FLock);
        const std::int64_t taken = FQueued + FReserved;
        if (taken == 0 || taken + bytes <= FBudget) {
            FReserved += std::max<std::int64_t>(bytes, 0);
            return true;
        }
        if (!FWriterWaiting) {
            return false;
        }
    }
    // Refused while the writer idles over a few small writes: they go now.
    FWork.notify_one();
    return false;
}

void TDiskWriterThread::ReleaseReservation() noexcept
{
    const std::lock_guard lock(FLock);
    FReserved = 0;
}

std::int64_t TDiskWriterThread::QueuedBytes() const
{
    const std::lock_guard lock(FLock);
    return FQueued;
}

void TDiskWriterThread::Drain()
{
    std::unique_lock lock(FLock);
    if (FWriterWaiting && !FQueue.empty()) {
        FWork.notify_one();
    }
    FIdle.wait(lock, [this] { return FQueue.empty() && !FBusy; });
}

void TDiskWriterThread::WaitForRoom(std::int64_t bytes)
{
    std::unique_lock lock(FLock);
    if (FQueued <= bytes) {
        return;
    }
    if (FWriterWaiting) {
        FWork.notify_one();
    }
    FRoomWanted = true;
    FIdle.wait(lock, [&] { return FQueued <= bytes; });
    FRoomWanted = false;
}

std::vector<TDiskWriterFailure> TDiskWriterThread::TakeFailures()
{
    const std::lock_guard lock(FLock);
    return std::exchange(FFailures, {});
}

TDiskWriterThread::TRun TDiskWriterThread::TakeRun()
{
    std::shared_ptr<TRunPool> pool = FRuns;
    std::uint8_t *run = pool->Take();
    return TRun(run, [pool](std::uint8_t *memory) { pool->Give(memory); });
}

bool TDiskWriterThread::HasFailures() const
{
    const std::lock_guard lock(FLock);
    return !FFailures.empty();
}

void TDiskWriterThread::Push(TCommand command)
{
    {
        const std::lock_guard lock(FLock);
        FQueued += command.Count;
        FReserved = std::max<std::int64_t>(FReserved - command.Count, 0);
        const bool data = command.Kind == TKind::Write || command.Kind == TKind::Commit;
        FQueue.push_back(std::move(command));
        // A writer at work takes the command without being woken; an idle one gathers a
        // few small writes first.
        const bool wake = FWriterWaiting
                          && (FWriterAsleep || !data || FQueued >= static_cast<std::int64_t>(RunBytes)
                              || FQueued + FReserved >= FBudget / 2);
        if (!wake) {
            return;
        }
    }
    FWork.notify_one();
}

void TDiskWriterThread::WaitForCommand(std::unique_lock<std::mutex> &lock)
{
    FWriterWaiting = true;
    auto idleSince = std::chrono::steady_clock::now();
    while (FQueue.empty()) {
        if (FWriterAsleep) {
            FWork.wait(lock);
        } else if (FWork.wait_for(lock, IdleWake) == std::cv_status::timeout && FQueue.empty()
                   && std::chrono::steady_clock::now() - idleSince >= IdleSleep) {
            FWriterAsleep = true;
            lock.unlock();
            FRuns->Trim();
            lock.lock();
        }
    }
    FWriterWaiting = false;
    FWriterAsleep = false;
}

void TDiskWriterThread::Run()
{
    for (;;) {
        TCommand command;
        {
            std::unique_lock lock(FLock);
            if (FQueue.empty()) {
                WaitForCommand(lock);
            }
            command = std::move(FQueue.front());
            FQueue.pop_front();
            FBusy = true;
        }
        if (command.Kind == TKind::Stop) {
            for (auto &[file, state] : FOpenFiles) {
                CloseHandle(file, state);
            }
            FOpenFiles.clear();
            const std::lock_guard lock(FLock);
            FBusy = false;
            FIdle.notify_all();
            return;
        }
        Execute(command);
        // The run goes back outside the lock: its pool has a lock of its own.
        command.Run.reset();
        const std::lock_guard lock(FLock);
        FQueued -= command.Count;
        FBusy = false;
        if (FQueue.empty() || FRoomWanted) {
            FIdle.notify_all();
        }
    }
}

void TDiskWriterThread::Execute(TCommand &command)
{
    // A failing file operation leaves its reason here (Fail).
    errno = 0;
    if (command.Kind == TKind::Open) {
        TFileState state;
        state.Handle = CreateFile(command, state.Path);
        FOpenFiles.emplace_back(command.File, std::move(state));
        if (FOpenFiles.back().second.Handle < 0) {
            Fail(command.File, FOpenFiles.back().second, /*notCreated=*/true);
        }
        return;
    }
    const auto found = std::find_if(FOpenFiles.begin(), FOpenFiles.end(),
                                    [&](const auto &entry) { return entry.first == command.File; });
    if (found == FOpenFiles.end()) {
        return;
    }
    TFileState &state = found->second;
    switch (command.Kind) {
    case TKind::Write:
        if (state.Failed) {
            break;
        }
        if (!FFiles->WriteAt(state.Handle, command.Offset, command.Bytes, command.Count)) {
            Fail(command.File, state);
            break;
        }
        state.Size = std::max(state.Size, command.Offset + command.Count);
        if (command.CommitSize >= 0) {
            state.Committed = command.CommitSize;
        }
        break;
    case TKind::SetSize:
        if (!state.Failed && !FFiles->Truncate(state.Handle, command.Offset)) {
            Fail(command.File, state);
        } else if (!state.Failed) {
            state.Size = command.Offset;
        }
        break;
    case TKind::Commit:
        if (!state.Failed) {
            state.Committed = command.Offset;
        }
        break;
    case TKind::Close:
    {
        const bool made = state.Handle >= 0;
        CloseHandle(command.File, state);
        // Named as made: another program may have taken the name first asked for.
        if (made) {
            LogLine("diskwriter", "closed " + state.Path + ", " + std::to_string(state.Size) + " bytes");
        }
        FOpenFiles.erase(found);
        break;
    }
    default:
        break;
    }
}

std::int64_t TDiskWriterThread::CreateFile(const TCommand &command, std::string &path)
{
    // Names tried stay claimed until the end, so that a name refused for a link that leads
    // nowhere, which no check of the disk sees as taken, is not offered again.
    constexpr int MaxNames = 1000;
    std::vector<std::string> claimed{command.Path};
    path = command.Path;
    std::int64_t handle = FFiles->Create(path, command.Replace);
    for (int tried = 1; handle < 0 && errno == EEXIST && tried < MaxNames; ++tried) {
        path =
            WideToUtf8(UnusedFileName(Utf8ToWide(command.Path), {}, &TPendingFileNames::Shared()));
        claimed.push_back(path);
        handle = FFiles->Create(path, false);
        if (handle >= 0) {
            LogLine("diskwriter",
                    command.Path + " was made by another program meanwhile; recording into "
                        + path);
        }
    }
    const int error = errno;
    // The file is on the disk now (or will never be): its names are no longer pending.
    for (const std::string &name : claimed) {
        TPendingFileNames::Shared().Release(name);
    }
    errno = error;
    return handle;
}

void TDiskWriterThread::CloseHandle(std::uint32_t file, TFileState &state)
{
    errno = 0;
    const std::int64_t handle = std::exchange(state.Handle, -1);
    // Closed, the file can no longer be cut back: the failure names what it had committed.
    if (handle >= 0 && !FFiles->Close(handle) && !state.Failed) {
        Fail(file, state);
    }
}

void TDiskWriterThread::Fail(std::uint32_t file, TFileState &state, bool notCreated)
{
    // A double of the disk may fail without a reason: a failure still has one.
    const int error = errno != 0 ? errno : EIO;
    state.Failed = true;
    if (state.Handle >= 0) {
        FFiles->Truncate(state.Handle, state.Committed);
    }
    {
        const std::lock_guard lock(FLock);
        FFailures.push_back({file, state.Path, state.Committed, error, notCreated});
    }
    if (FOnFailure) {
        FOnFailure();
    }
}

} // namespace kelvara
