#pragma once

#include "files/FileNameOptions.h"
#include "files/TCustomStreamFormat.h"
#include "foundation/EventMethodTypes.h"
#include "platform/rtl/TDateTime.h"
#include "signals/TCustomSink.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kelvara {

class IDiskWriterFiles;
class TCrossThreadPoster;
class TDiskWriterThread;
class TSinkDiskWriter;

// Opens the control window of a disk writer modally; installed by the window code. Answers
// whether the window closed with OK.
using TDiskWriterControlWindow = bool (*)(TSinkDiskWriter &diskWriter);
void SetDiskWriterControlWindow(TDiskWriterControlWindow window) noexcept;

// The largest file the file system of a folder takes (UTF-8 path): 4294967295 for FAT and
// when the file system cannot be told, else 2^63 - 1. Tests put their own query in place;
// nullptr restores the system's.
using TFileSystemLimitQuery = std::int64_t (*)(const std::string &folder);
void SetFileSystemLimitQuery(TFileSystemLimitQuery query) noexcept;

// The bytes free for the user on the volume of a folder (UTF-8 path); -1 when the system
// cannot tell. Tests put their own query in place; nullptr restores the system's.
using TFreeDiskSpaceQuery = std::int64_t (*)(const std::string &folder);
void SetFreeDiskSpaceQuery(TFreeDiskSpaceQuery query) noexcept;

// The disk writer: a sink that streams every new block of its sources to files while
// measuring runs, in the stream format it owns. It decides per source, or for all sources
// together, when a chunk continues, when a new chunk or file begins (size limit, free
// space, one chunk per file, a stream that ended) and composes the file names from the base
// file name, the source and chunk numbers or a time stamp.
//
// Formatting and all decisions happen on the main thread inside the change notification;
// only the bytes go to the writer thread, which the disk writer owns. A block the thread's
// queue cannot take is not written: its chunk ends, LostBlockCount grows, a log line names
// it and one message per stall tells the user. A file that fails on the writer thread
// disconnects its sources as a failed format operation does.
//
// The writer is idle until a base file name was accepted. A file that cannot be created or
// written stops the recording: the writer keeps its sources and name, and one posted error
// message says why (StopRecording). Other disconnections (a block before the last one was
// written, a source the format cannot take) are announced by one posted message (text
// 0x1002D6) at a time. In a run where nobody can
// answer, a loaded name that is refused opens no window: the writer keeps its sources and
// that name, records nothing and reports it (HoldRefusedBaseFileName).
class TSinkDiskWriter : public TCustomSink
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{99261F29-32F5-479F-A10F-A8AD4235999C}")

    explicit TSinkDiskWriter(IInterface *controller = nullptr);
    ~TSinkDiskWriter() override;

    bool Compatible(ISource *aSource) override;

    bool SetBaseFileNameCheck(const WideString &wsBaseFileName, bool bShowDialog);
    WideString GenerateFileName(const WideString &wsBaseFileName,
                                std::int32_t nFileNumber,
                                std::int32_t nSrcNumber,
                                std::int32_t nChunkNumber,
                                TDateTime aDateTime) const;
    // Bytes free on the volume of the base file name's folder less the bytes queued and not
    // yet written, at least 0; -1 when the query fails.
    std::int64_t GetFreeDiskSpace() const;
    // The format changed its sources per file: the number of sources taken follows it when
    // all sources share one file.
    void SourcesPerFileChanged();
    std::int32_t AutoDisconnectSource(ISource *aSource);
    std::int32_t AutoDisconnectSources();

    // Published actions.
    void ShowControlWindow();
    void CloseFiles();

    TCustomStreamFormat *StreamFormat() const noexcept { return FStreamFormat.get(); }
    const std::vector<TStreamFormatClass> &StreamFormats() const noexcept { return FStreamFormats; }
    std::int32_t GetFormatIndex() const noexcept { return FFormatIndex; }
    void SetFormatIndex(std::int32_t value);
    TFileNameOptions GetFileNameOptions() const noexcept { return FFileNameOptions; }
    void SetFileNameOptions(TFileNameOptions value);
    bool GetAllSourcesInOne() const noexcept { return FAllSourcesInOne; }
    void SetAllSourcesInOne(bool value);
    bool GetAllChunksInOne() const noexcept { return FAllChunksInOne; }
    void SetAllChunksInOne(bool value);
    std::int64_t GetUserFileSizeLimit() const noexcept { return FUserFileSizeLimit; }
    void SetUserFileSizeLimit(std::int64_t value);
    std::int64_t GetUserFileSizeLimitMax() const noexcept { return FMaxFileSize; }
    std::vector<std::uint32_t> GetUserFileSizeLimits() const { return FStdUserFileSizeLimits; }
    std::uint32_t GetStoreOneOfN() const noexcept { return FStoreOneOfN; }
    void SetStoreOneOfN(std::uint32_t value);
    const WideString &GetBaseFileName() const noexcept { return FBaseFileName; }
    void SetBaseFileName(const WideString &value);
    bool BaseFileNameValid() const noexcept { return FBaseFileNameValid; }
    std::int64_t GetLostBlockCount() const noexcept { return FLostBlockCount; }
    // The limit the formats test.
    std::int64_t FileSizeLimit() const noexcept { return FFileSizeLimit; }
    const std::vector<std::int32_t> &SourceNumbers() const noexcept { return FSourceNumbers; }

    // The writer thread of the files; made on first use.
    TDiskWriterThread &Writer();
    // Puts other file operations and another queue budget in place of the system's; only
    // before the first file.
    void UseDiskWriterFiles(std::unique_ptr<IDiskWriterFiles> files, std::int64_t budgetBytes);
    // Whether a file of that name exists that the user agreed to replace and that this
    // writer has not replaced yet: the new file takes its place. Any other file of a name
    // is never opened (TDiskWriterThread).
    bool MayReplace(const WideString &fileName) const;
    // A format made the file (for the replacing rule and the log).
    void FileCreated(const WideString &fileName);
    // The file names held for the naming rules: the files this writer may still replace and
    // the files of every writer whose threads have not created them yet (TPendingFileNames);
    // few, however long it records.
    std::size_t HeldFileNameCount() const;

    // Fired whenever the settings the control window shows change.
    TNotifyEvent FOnChange;

protected:
    void CreateSubObjects() override;
    void BeforeDestruction() noexcept override;
    TCustomSignal *NewInstance() const override;
    void SourceConnected() override;
    void SourceDisconnecting(std::int32_t nIndex) override;
    void SourceChanged(ISource *aSource, std::uint32_t dwChanges) override;
    KELVARA_JX_DATA_CHUNK_OVERRIDES;

    virtual WideString GetStreamFileName(std::int32_t nIndex);
    virtual void StreamFormatChanged();
    virtual void DoChange();

private:
    class THiddenWindow;

    bool Synchronous() const;
    void SetMaxFileSize(std::int64_t value);
    void UpdateFileSizeLimit();
    void HandleNewBlock(std::int32_t i, ISource *aSource, std::uint32_t dwChanges);
    void CloseAfterBlock(std::int32_t target, std::uint32_t dwChanges);
    bool Admit(std::int32_t target, ISource *aSource);
    // A file could not be created or written (`reason`): the writer closes its files and
    // records nothing more, but keeps its sources and its base file name, so that a setup
    // saved now records again once the cause is mended. The error message (text 0x180131
    // and the reason) is posted once per stop, and the run is marked as failed. Taking a
    // base file name or confirming the control window records again (Resume).
    void StopRecording(const WideString &reason);
    void ShowStopMessage();
    void Resume();
    // Creates the target's next file; `name` gets the name it was given.
    bool CreateFileFor(std::int32_t target, WideString &name);
    bool OpenChunkFor(std::int32_t target);
    WideString UnusedFileName(const WideString &name);
    // The files the naming rule may replace: none for time-stamped names.
    const std::set<WideString> &ReplaceableFiles() const;
    void PostDisconnectionMessage();
    void ShowDisconnectionMessage();
    void ShowLostBlocksMessage();
    // The writer is going: what could not be closed or written, shown at once.
    void ShowClosingFailures(const std::vector<WideString> &failures);
    void WriterFailed();
    void ReplaceFormat(std::int32_t value);
    // The stored base file name was refused while nobody can be asked for another (an
    // unattended run): the writer holds the name for the setup's next save but records
    // nothing, leaves the files of that name as they are, says so on one error line and
    // marks the run as failed. A name in force or an empty one is only logged.
    void HoldRefusedBaseFileName(const WideString &name);

    std::unique_ptr<THiddenWindow> FWindowHandle;
    std::vector<TStreamFormatClass> FStreamFormats;
    std::unique_ptr<TCustomStreamFormat> FStreamFormat;
    std::int32_t FFormatIndex = -1;
    bool FConnectingNewFormat = false;
    std::int64_t FMaxFileSize = INT64_MAX;
    std::int64_t FUserFileSizeLimit = 0;
    std::int64_t FFileSizeLimit = INT64_MAX;
    WideString FBaseFileName;
    bool FBaseFileNameValid = false;
    std::int32_t FNumberOffset = 1;
    std::vector<std::int32_t> FNextFileNumbers;
    std::vector<std::int32_t> FSourceNumbers;
    std::vector<std::int32_t> FNextChunkNumbers;
    TFileNameOptions FFileNameOptions{TFileNameOption::fnoNumber};
    std::vector<std::uint32_t> FChanges;
    std::uint32_t FStoreOneOfN = 1;
    std::vector<std::uint32_t> FStoreCounter;
    bool FAllSourcesInOne = false;
    bool FAllChunksInOne = false;
    std::vector<std::uint32_t> FStdUserFileSizeLimits;
    bool FDisconnectionMessagePending = false;
    // Stopped for a failure (StopRecording); the reason until the message was shown.
    bool FStopped = false;
    WideString FStopReason;

    // Write-behind.
    std::unique_ptr<IDiskWriterFiles> FFiles;
    std::int64_t FQueueBudget;
    std::unique_ptr<TDiskWriterThread> FWriter;
    std::unique_ptr<TCrossThreadPoster> FFailurePoster;
    std::int64_t FLostBlockCount = 0;
    bool FStalled = false;
    bool FLostMessagePending = false;
    // The files of the base name that the user agreed to replace and that were not replaced
    // yet; any other name in use gets a "_1", "_2", ... before its extension.
    std::set<WideString> FReplaceableFiles;
};

} // namespace kelvara
