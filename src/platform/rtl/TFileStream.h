#pragma once

#include "platform/rtl/TStream.h"
#include "platform/rtl/WideString.h"

#include <cstdint>

namespace kelvara {

// File-mode words of TFileStream. The low two bits give the access to an existing file;
// fmCreate creates the file (or empties an existing one) for reading and writing;
// fmCreate | fmCreateNew creates it only where no entry of that name exists (a link that
// leads nowhere included) and raises EFCreateError with ErrorCode EEXIST otherwise, so that
// no file the caller did not make is ever cut. The share flags are accepted and have no
// effect here.
constexpr std::uint16_t fmOpenRead = 0x0000;
constexpr std::uint16_t fmOpenWrite = 0x0001;
constexpr std::uint16_t fmOpenReadWrite = 0x0002;
constexpr std::uint16_t fmShareExclusive = 0x0010;
constexpr std::uint16_t fmShareDenyWrite = 0x0020;
constexpr std::uint16_t fmShareDenyNone = 0x0040;
constexpr std::uint16_t fmCreate = 0xFF00;
constexpr std::uint16_t fmCreateNew = 0x0004;

// A stream over an open file, which it closes with Close or when destroyed. Positions and
// sizes are 64-bit. Read and Write answer short counts when the system call fails;
// WriteBuffer and CopyFrom then raise EWriteError naming the file and the system's reason
// ("Cannot write file "<name>". No space left on device").
class TFileStream : public TStream
{
public:
    // Opens or creates `fileName` with the file-mode word `mode`. Raises EFCreateError
    // (fmCreate) or EFOpenError naming the file and giving the system's reason. A folder
    // cannot be opened.
    TFileStream(const WideString &fileName, std::uint16_t mode);
    ~TFileStream() override;

    const WideString &FileName() const noexcept { return FFileName; }

    std::int64_t Read(void *buffer, std::int64_t count) override;
    std::int64_t Write(const void *buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override;
    // EOSError naming the file and the system's reason when the system refuses the size.
    void SetSize(std::int64_t newSize) override;

    // Ends the work on the file so that a failure the system reports only now (a full disk,
    // a lost network share) reaches the caller: when anything was written, the data goes to
    // the disk first; then the file is closed. EWriteError naming the file and the system's
    // reason; the file is closed also then. Afterwards nothing more moves (reads and writes
    // answer 0) and closing again does nothing. The destructor closes a file still open,
    // without a word about failures: call Close where a file is reported complete.
    void Close();

protected:
    [[noreturn]] void RaiseWriteError() override;

private:
    WideString FFileName;
    int FHandle = -1;
    bool FWritten = false;
    // Why the last short Write stopped (errno).
    int FWriteError = 0;
};

} // namespace kelvara
