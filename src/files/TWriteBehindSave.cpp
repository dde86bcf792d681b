#include "files/TWriteBehindSave.h"

#include "files/IDiskWriterFiles.h"
#include "files/TDiskWriterThread.h"
#include "files/TWriteBehindStream.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TFileStream.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kelvara {

// The one file of a save: the target stream, written at the offsets the writer hands over.
// A failing write keeps what reached the target (no cut back) and remembers its exception.
class TWriteBehindSave::TTargetFiles final : public IDiskWriterFiles
{
public:
    explicit TTargetFiles(TStream &target)
        : FTarget(target)
    {}
    std::int64_t Create(const std::string &, bool) override { return 0; }
    bool WriteAt(std::int64_t, std::int64_t offset, const void *data, std::int64_t count) override
    {
        try {
            if (offset != FPosition) {
                FTarget.Seek(offset, soBeginning);
            }
            FTarget.WriteBuffer(data, count);
            FPosition = offset + count;
            return true;
        } catch (...) {
            Error = std::current_exception();
            return false;
        }
    }
    bool Truncate(std::int64_t, std::int64_t size) override
    {
        // Called for SetSize and, after a failed write, to cut back to the last commit,
        // which a save never makes: what was written then stays as a direct write leaves it.
        if (Error) {
            return true;
        }
        try {
            FTarget.SetSize(size);
            FPosition = -1;
            return true;
        } catch (...) {
            Error = std::current_exception();
            return false;
        }
    }
    // The save's owner closes the target (Finish).
    bool Close(std::int64_t) override { return true; }

    std::exception_ptr Error;

private:
    TStream &FTarget;
    std::int64_t FPosition = -1;
};

struct TWriteBehindSave::TOpenedFile
{
    std::unique_ptr<TFileStream> Stream;
    // An existing file opened with its contents, to be emptied.
    bool HasContents = false;
};

TWriteBehindSave::TWriteBehindSave(TStream &target, std::int64_t budgetBytes)
    : FBudget(std::max<std::int64_t>(budgetBytes, 1))
{
    Start(target);
}

TWriteBehindSave::TWriteBehindSave(const WideString &fileName, std::int64_t budgetBytes)
    : TWriteBehindSave(OpenFile(fileName), budgetBytes)
{}

TWriteBehindSave::TWriteBehindSave(TOpenedFile file, std::int64_t budgetBytes)
    : FBudget(std::max<std::int64_t>(budgetBytes, 1))
    , FOwnedFile(std::move(file.Stream))
{
    Start(*FOwnedFile);
    if (file.HasContents) {
        FStream->SetSize(0);
    }
}

TWriteBehindSave::TOpenedFile TWriteBehindSave::OpenFile(const WideString &fileName)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(std::filesystem::path(WideToUtf8(fileName)), error)) {
        try {
            // Read and write, as fmCreate opens it: the same files are refused.
            return {std::make_unique<TFileStream>(fileName, fmOpenReadWrite), true};
        } catch (const EFOpenError &) {
            // Gone or refused: creating it gives the error as before.
        }
    }
    return {std::make_unique<TFileStream>(fileName, fmCreate), false};
}

void TWriteBehindSave::Start(TStream &target)
{
    auto files = std::make_unique<TTargetFiles>(target);
    FFiles = files.get();
    FWriter = std::make_unique<TDiskWriterThread>(std::move(files), FBudget);
    FStream = std::make_unique<TWriteBehindStream>(*FWriter, std::string());
}

TWriteBehindSave::~TWriteBehindSave()
{
    // The stream closes the file, then the writer writes what is queued and ends.
    FStream.reset();
    FWriter.reset();
}

std::int64_t TWriteBehindSave::Read(void *, std::int64_t)
{
    return 0;
}

std::int64_t TWriteBehindSave::Write(const void *buffer, std::int64_t count)
{
    Pace();
    return FStream->Write(buffer, count);
}

std::uint8_t *TWriteBehindSave::LendSpace(std::int64_t count)
{
    Pace();
    return FStream->LendSpace(count);
}

void TWriteBehindSave::KeepSpace(std::int64_t count)
{
    FStream->KeepSpace(count);
}

void TWriteBehindSave::Pace()
{
    if (FWriter->QueuedBytes() > FBudget) {
        FWriter->WaitForRoom(FBudget / 2);
    }
    if (FWriter->HasFailures()) {
        RaiseFailure();
    }
}

std::int64_t TWriteBehindSave::Seek(std::int64_t offset, TSeekOrigin origin)
{
    return FStream->Seek(offset, origin);
}

std::int64_t TWriteBehindSave::Size()
{
    return FStream->Size();
}

void TWriteBehindSave::SetSize(std::int64_t newSize)
{
    FStream->SetSize(newSize);
}

void TWriteBehindSave::Finish()
{
    FStream->Close();
    FWriter->Drain();
    if (FWriter->HasFailures()) {
        RaiseFailure();
    }
    if (FOwnedFile) {
        FOwnedFile->Close();
    }
}

void TWriteBehindSave::RaiseFailure()
{
    if (FFiles->Error) {
        std::rethrow_exception(FFiles->Error);
    }
    throw EWriteError();
}

} // namespace kelvara
