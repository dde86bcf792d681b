#pragma once

#include "files/StreamData.h"

#include <cstdint>
#include <exception>
#include <memory>

namespace kelvara {

class TDiskWriterThread;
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
    static constexpr std::int64_t DefaultBudget = std::int64_t(8) << 20;

    explicit TWriteBehindSave(TStream &target, std::int64_t budgetBytes = DefaultBudget);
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

    // Waits until everything written is in the target; raises the target's error.
    void Finish();

private:
    class TTargetFiles;

    // Waits while more than the budget is queued; raises the target's error.
    void Pace();
    void RaiseFailure();

    std::int64_t FBudget;
    // Owned by the writer; its error is read after the writer reported the failure.
    TTargetFiles *FFiles = nullptr;
    std::unique_ptr<TDiskWriterThread> FWriter;
    std::unique_ptr<TWriteBehindStream> FStream;
};

} // namespace kelvara
