#pragma once

#include "files/StreamData.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <exception>
#include <memory>

namespace kelvara {

class TDiskWriterThread;
class TFileStream;
class TWriteBehindStream;

// The stream of a one-off save whose bytes reach their file on a writer thread while the
// caller goes on producing them, so that converting samples and writing the file overlap.
// Write-only and seekable like TWriteBehindStream: it keeps position and size itself.
// At most `budgetBytes` wait in memory; a write beyond waits for the disk.
//
// The target is used by the writer thread alone until Finish returns or the object goes.
// When the target refuses a write, nothing more reaches it, and the next Write, LendSpace
// or Finish raises the target's own exception: a caller sees the error a direct write
// raises.
class TWriteBehindSave : public TSpaceLendingStream
{
public:
    // Room for the caller to run well ahead of a writer that waits for the system, as when
    // an existing file is emptied; as much memory as the disk writers keep for reuse.
    static constexpr std::int64_t DefaultBudget = std::int64_t(32) << 20;

    explicit TWriteBehindSave(TStream &target, std::int64_t budgetBytes = DefaultBudget);
    // Saves into the file `fileName`, opened here and closed after the last write. The
    // file is created or emptied as TFileStream's fmCreate does, and opening fails with
    // the same error on this thread; but an existing regular file is emptied by the writer
    // thread as its first step: emptying a file whose old contents the system is still
    // writing out waits for those writes, and the caller goes on producing bytes meanwhile.
    explicit TWriteBehindSave(const WideString &fileName, std::int64_t budgetBytes = DefaultBudget);
    // Lets everything written reach the target; errors are dropped (call Finish where they
    // matter).
    ~TWriteBehindSave() override;

    // Always 0: the file is not read back.
    std::int64_t Read(void *buffer, std::int64_t count) override;
    std::int64_t Write(const void *buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override;
    void SetSize(std::int64_t newSize) override;
    std::uint8_t *LendSpace(std::int64_t count) override;
    void KeepSpace(std::int64_t count) override;

    // Waits until everything written is in the target and closes a file opened by name
    // (TFileStream::Close); raises the target's error.
    void Finish();

private:
    class TTargetFiles;
    struct TOpenedFile;

    TWriteBehindSave(TOpenedFile file, std::int64_t budgetBytes);
    static TOpenedFile OpenFile(const WideString &fileName);
    void Start(TStream &target);

    // Waits while more than the budget is queued; raises the target's error.
    void Pace();
    void RaiseFailure();

    std::int64_t FBudget;
    // The file opened by name; closed after the writer ended.
    std::unique_ptr<TFileStream> FOwnedFile;
    // Owned by the writer; its error is read after the writer reported the failure.
    TTargetFiles *FFiles = nullptr;
    std::unique_ptr<TDiskWriterThread> FWriter;
    std::unique_ptr<TWriteBehindStream> FStream;
};

} // namespace kelvara
