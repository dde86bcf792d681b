/*
 * Gathers written bytes in a run of memory and passes them to the writer thread, so callers do not
 * wait here for the file itself. Write and the LendSpace/KeepSpace pair both start with
 * PrepareRun, which makes the run fit the current position, and both end by advancing the run, the
 * position and the size together. Flush is the one way out for gathered bytes; SetSize, Commit and
 * Close go through it first so the writer receives its requests in the order they were made.
 */
#include "files/TWriteBehindStream.h"

#include "files/TDiskWriterThread.h"

#include <algorithm>
#include <cstring>

namespace kelvara {

TWriteBehindStream::TWriteBehindStream(TDiskWriterThread &writer,
                                       const std::string &path,
                                       bool replace)
    : FWriter(writer)
    , FPath(path)
    , FFile(writer.OpenFile(path, replace))
{}

TWriteBehindStream::~TWriteBehindStream()
{
    Close();
}

std::int64_t TWriteBehindStream::Read(void *, std::int64_t)
{
    return 0;
}

std::int64_t TWriteBehindStream::Write(const void *buffer, std::int64_t count)
{
    if (count <= 0 || FClosed) {
        return 0;
    }
    const auto *bytes = static_cast<const std::uint8_t *>(buffer);
    for (std::int64_t left = count; left > 0;) {
        PrepareRun();
        const auto n = static_cast<std::size_t>(
            std::min<std::int64_t>(left, static_cast<std::int64_t>(TDiskWriterThread::RunBytes - FRunUsed)));
        std::memcpy(FRun.get() + FRunUsed, bytes, n);
        FRunUsed += n;
        bytes += n;
        left -= static_cast<std::int64_t>(n);
        FPosition += static_cast<std::int64_t>(n);
        if (FRunUsed == TDiskWriterThread::RunBytes) {
            Flush();
        }
    }
    FSize = std::max(FSize, FPosition);
    return count;
}

void TWriteBehindStream::PrepareRun()
{
    // Gathered bytes must form one contiguous piece of the file. With 100 bytes pending from
    // offset 0, position 100 continues them, but after a seek to 4 they have to go out first.
    if (FRunUsed > FPendingBegin
        && FPosition != FPendingOffset + static_cast<std::int64_t>(FRunUsed - FPendingBegin)) {
        Flush();
    }
    if (!FRun || FRunUsed == TDiskWriterThread::RunBytes) {
        // Let go of the full run first: when the writer is done with it, it is the spare
        // run taken again, still in the cache.
        FRun.reset();
        FRun = FWriter.TakeRun();
        FRunUsed = 0;
        FPendingBegin = 0;
    }
    // With nothing pending, the next piece may start at any offset, even in the middle of a partly
    // used run.
    if (FRunUsed == FPendingBegin) {
        FPendingOffset = FPosition;
    }
}

std::uint8_t *TWriteBehindStream::LendSpace(std::int64_t count)
{
    if (FClosed || count <= 0) {
        return nullptr;
    }
    // Must come before the room is measured, since it may replace a full run. The caller has to
    // handle null, which also comes back when the rest of the run is shorter than `count`.
    PrepareRun();
    if (static_cast<std::int64_t>(TDiskWriterThread::RunBytes - FRunUsed) < count) {
        return nullptr;
    }
    return FRun.get() + FRunUsed;
}

void TWriteBehindStream::KeepSpace(std::int64_t count)
{
    if (FClosed || count <= 0) {
        return;
    }
    // `count` is not checked against the run: it must not exceed what the preceding LendSpace
    // granted, with no Seek or other write in between.
    FRunUsed += static_cast<std::size_t>(count);
    FPosition += count;
    FSize = std::max(FSize, FPosition);
    if (FRunUsed == TDiskWriterThread::RunBytes) {
        Flush();
    }
}

std::int64_t TWriteBehindStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    std::int64_t target = offset;
    if (origin == soCurrent) {
        target += FPosition;
    } else if (origin == soEnd) {
        target += FSize;
    }
    if (target < 0) {
        return -1;
    }
    // Only the position moves; pending bytes stay until the next PrepareRun finds that they no
    // longer continue. Seeking past the end leaves the size alone until something is written
    // there.
    FPosition = target;
    return FPosition;
}

void TWriteBehindStream::SetSize(std::int64_t newSize)
{
    if (FClosed || newSize < 0) {
        return;
    }
    Flush();
    FWriter.SetSize(FFile, newSize);
    FSize = newSize;
    FPosition = std::min(FPosition, FSize);
}

void TWriteBehindStream::Commit()
{
    if (FClosed) {
        return;
    }
    // Flush calls the writer even when no bytes are pending, so the commit size is handed over in
    // that case too.
    Flush(FSize);
    FCommittedSize = FSize;
}

void TWriteBehindStream::Close()
{
    if (FClosed) {
        return;
    }
    Flush();
    FWriter.CloseFile(FFile);
    FRun.reset();
    FClosed = true;
}

void TWriteBehindStream::Flush(std::int64_t commitSize)
{
    const auto count = static_cast<std::int64_t>(FRunUsed - FPendingBegin);
    FWriter.Write(FFile, FPendingOffset, FRun, FRun ? FRun.get() + FPendingBegin : nullptr, count, commitSize);
    // Bytes handed over are not written to again; later ones go behind them in the same run until
    // it is full.
    FPendingBegin = FRunUsed;
    FPendingOffset += count;
}

} // namespace kelvara
