#include "files/TWriteBehindStream.h"

#include "files/TDiskWriterThread.h"

#include <algorithm>

namespace kelvara {

namespace {

// A gathered run this long is handed over without waiting for a commit.
constexpr std::size_t HandOverBytes = std::size_t(1) << 20;

} // namespace

TWriteBehindStream::TWriteBehindStream(TDiskWriterThread &writer, const std::string &path)
    : FWriter(writer)
    , FPath(path)
    , FFile(writer.OpenFile(path))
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
    if (!FPending.empty() && FPosition != FPendingOffset + static_cast<std::int64_t>(FPending.size())) {
        Flush();
    }
    if (FPending.empty()) {
        FPendingOffset = FPosition;
        if (FPending.capacity() == 0) {
            FPending = FWriter.TakeBuffer();
        }
    }
    const auto *bytes = static_cast<const std::uint8_t *>(buffer);
    FPending.insert(FPending.end(), bytes, bytes + count);
    FPosition += count;
    FSize = std::max(FSize, FPosition);
    if (FPending.size() >= HandOverBytes) {
        Flush();
    }
    return count;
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
    Flush();
    FWriter.Commit(FFile, FSize);
    FCommittedSize = FSize;
}

void TWriteBehindStream::Close()
{
    if (FClosed) {
        return;
    }
    Flush();
    FWriter.CloseFile(FFile);
    FClosed = true;
}

void TWriteBehindStream::Flush()
{
    if (FPending.empty()) {
        return;
    }
    FWriter.Write(FFile, FPendingOffset, std::move(FPending));
    FPending = {};
}

} // namespace kelvara
