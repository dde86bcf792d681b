#pragma once

#include "files/StreamData.h"
#include "files/TDiskWriterThread.h"

#include <cstdint>
#include <string>

namespace kelvara {

// The stream a stream format writes a file through: write-only and seekable, it keeps
// position and size itself and never reads the file. Consecutive writes are gathered in a
// run of the writer's memory and handed to the disk writer's thread as (file, offset,
// bytes) in order; a seek elsewhere, Commit, Close and a full run hand them over. Commit marks the file consistent
// up to its present size (formats commit after the fields that follow a block's samples);
// a failed write cuts the file back there. Main thread only; the thread outlives it.
class TWriteBehindStream : public TSpaceLendingStream
{
public:
    // Queues the creation of the file (UTF-8 path); with `replace` an existing file of that
    // name gives way to it (TDiskWriterThread::OpenFile).
    TWriteBehindStream(TDiskWriterThread &writer, const std::string &path, bool replace = false);
    ~TWriteBehindStream() override;

    // Always 0: the file is not read back.
    std::int64_t Read(void *buffer, std::int64_t count) override;
    std::int64_t Write(const void *buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return FSize; }
    void SetSize(std::int64_t newSize) override;
    // Room in the run the bytes are gathered in, when it holds `count` more.
    std::uint8_t *LendSpace(std::int64_t count) override;
    void KeepSpace(std::int64_t count) override;

    void Commit();
    // The size at the last Commit (0 before the first).
    std::int64_t CommittedSize() const noexcept { return FCommittedSize; }
    // Hands over what is gathered and closes the file; nothing is written after.
    void Close();

    const std::string &Path() const noexcept { return FPath; }
    std::uint32_t File() const noexcept { return FFile; }
    bool IsClosed() const noexcept { return FClosed; }

private:
    // Hands over what is gathered unless it continues at the position; takes a run when
    // the present one is full.
    void PrepareRun();
    // Hands over what is gathered; with `commitSize` >= 0 the file counts as consistent up
    // to it once that is written.
    void Flush(std::int64_t commitSize = -1);

    TDiskWriterThread &FWriter;
    std::string FPath;
    std::uint32_t FFile = 0;
    std::int64_t FPosition = 0;
    std::int64_t FSize = 0;
    std::int64_t FCommittedSize = 0;
    // The gathered bytes: [FPendingBegin, FRunUsed) of FRun, for the file from FPendingOffset.
    TDiskWriterThread::TRun FRun;
    std::size_t FRunUsed = 0;
    std::size_t FPendingBegin = 0;
    std::int64_t FPendingOffset = 0;
    bool FClosed = false;
};

} // namespace kelvara
