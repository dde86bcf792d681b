#include "files/TDiskWriterThread.h"

#include "files/IDiskWriterFiles.h"

#include <algorithm>
#include <utility>

namespace kelvara {

namespace {

// Written buffers are kept for reuse up to this many bytes, so that a writer that falls
// behind for a while and catches up again does not give their pages back only to fault
// them in anew.
constexpr std::size_t MaxSpareBytes = std::size_t(32) << 20;

} // namespace

TDiskWriterThread::TDiskWriterThread(std::unique_ptr<IDiskWriterFiles> files,
                                     std::int64_t budgetBytes,
                                     std::function<void()> onFailure)
    : FFiles(std::move(files))
    , FBudget(budgetBytes)
    , FOnFailure(std::move(onFailure))
{}

TDiskWriterThread::~TDiskWriterThread()
{
    if (FThread.joinable()) {
        TCommand stop;
        stop.Kind = TKind::Stop;
        Push(std::move(stop));
        FThread.join();
    }
}

std::uint32_t TDiskWriterThread::OpenFile(const std::string &path)
{
    if (!FThread.joinable()) {
        FThread = std::thread([this] { Run(); });
    }
    TCommand command;
    command.Kind = TKind::Open;
    command.File = FNextFile++;
    command.Path = path;
    const std::uint32_t file = command.File;
    Push(std::move(command));
    return file;
}

void TDiskWriterThread::Write(std::uint32_t file, std::int64_t offset, std::vector<std::uint8_t> bytes)
{
    if (bytes.empty()) {
        return;
    }
    TCommand command;
    command.Kind = TKind::Write;
    command.File = file;
    command.Offset = offset;
    command.Bytes = std::move(bytes);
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
    const std::lock_guard lock(FLock);
    const std::int64_t taken = FQueued + FReserved;
    if (taken > 0 && taken + bytes > FBudget) {
        return false;
    }
    FReserved += std::max<std::int64_t>(bytes, 0);
    return true;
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
    FIdle.wait(lock, [this] { return FQueue.empty() && !FBusy; });
}

std::vector<TDiskWriterFailure> TDiskWriterThread::TakeFailures()
{
    const std::lock_guard lock(FLock);
    return std::exchange(FFailures, {});
}

std::vector<std::uint8_t> TDiskWriterThread::TakeBuffer()
{
    const std::lock_guard lock(FLock);
    if (FSpareBuffers.empty()) {
        return {};
    }
    std::vector<std::uint8_t> buffer = std::move(FSpareBuffers.back());
    FSpareBuffers.pop_back();
    FSpareBytes -= buffer.capacity();
    return buffer;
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
        const auto size = static_cast<std::int64_t>(command.Bytes.size());
        FQueued += size;
        FReserved = std::max<std::int64_t>(FReserved - size, 0);
        FQueue.push_back(std::move(command));
        // A writer that is not waiting takes the command without being woken.
        if (!FWriterWaiting) {
            return;
        }
    }
    FWork.notify_one();
}

void TDiskWriterThread::Run()
{
    for (;;) {
        TCommand command;
        {
            std::unique_lock lock(FLock);
            if (FQueue.empty()) {
                FWriterWaiting = true;
                FWork.wait(lock, [this] { return !FQueue.empty(); });
                FWriterWaiting = false;
            }
            command = std::move(FQueue.front());
            FQueue.pop_front();
            FBusy = true;
        }
        if (command.Kind == TKind::Stop) {
            for (auto &[file, state] : FOpenFiles) {
                if (state.Handle >= 0) {
                    FFiles->Close(state.Handle);
                }
            }
            FOpenFiles.clear();
            const std::lock_guard lock(FLock);
            FBusy = false;
            FIdle.notify_all();
            return;
        }
        Execute(command);
        const std::lock_guard lock(FLock);
        FQueued -= static_cast<std::int64_t>(command.Bytes.size());
        if (command.Bytes.capacity() > 0 && FSpareBytes + command.Bytes.capacity() <= MaxSpareBytes) {
            FSpareBytes += command.Bytes.capacity();
            command.Bytes.clear();
            FSpareBuffers.push_back(std::move(command.Bytes));
        }
        FBusy = false;
        if (FQueue.empty()) {
            FIdle.notify_all();
        }
    }
}

void TDiskWriterThread::Execute(TCommand &command)
{
    if (command.Kind == TKind::Open) {
        TFileState state;
        state.Path = command.Path;
        state.Handle = FFiles->Create(command.Path);
        FOpenFiles.emplace_back(command.File, std::move(state));
        if (FOpenFiles.back().second.Handle < 0) {
            Fail(command.File, FOpenFiles.back().second);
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
        if (!state.Failed
            && !FFiles->WriteAt(state.Handle, command.Offset, command.Bytes.data(),
                                static_cast<std::int64_t>(command.Bytes.size()))) {
            Fail(command.File, state);
        }
        break;
    case TKind::SetSize:
        if (!state.Failed && !FFiles->Truncate(state.Handle, command.Offset)) {
            Fail(command.File, state);
        }
        break;
    case TKind::Commit:
        if (!state.Failed) {
            state.Committed = command.Offset;
        }
        break;
    case TKind::Close:
        if (state.Handle >= 0) {
            FFiles->Close(state.Handle);
        }
        FOpenFiles.erase(found);
        break;
    default:
        break;
    }
}

void TDiskWriterThread::Fail(std::uint32_t file, TFileState &state)
{
    state.Failed = true;
    if (state.Handle >= 0) {
        FFiles->Truncate(state.Handle, state.Committed);
    }
    {
        const std::lock_guard lock(FLock);
        FFailures.push_back({file, state.Path, state.Committed});
    }
    if (FOnFailure) {
        FOnFailure();
    }
}

} // namespace kelvara
