/*
 * Takes change notices from connected sources and has the selected stream format write their
 * blocks to files. SourceChanged collects each source's flags and passes a new block to
 * HandleNewBlock, which reserves queue space and then appends to the open chunk, opens a chunk or
 * creates a file first. A format that joins the sources is driven with target -1, once all of them
 * have delivered. The vectors kept per source run parallel to the source list and must change
 * together. Disk errors come back from the writer thread as posted messages and stop the recording
 * until Resume.
 */
#include "files/TSinkDiskWriter.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/FieldReplace.h"
#include "common/FileErrorTexts.h"
#include "common/IUserPrompts.h"
#include "common/RunStatus.h"
#include "common/TextTable.h"
#include "common/TimeRoutines.h"
#include "files/ElementTimes.h"
#include "files/FileRoutines.h"
#include "files/IDiskWriterFiles.h"
#include "files/TDiskWriterThread.h"
#include "files/TPendingFileNames.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TCrossThreadPoster.h"
#include "platform/messages/TMessageLoop.h"
#include "platform/messages/TMessageTarget.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/PublishedMembers.h"
#include "platform/rtl/TextFormat.h"
#include "signals/ISource.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace kelvara {

namespace {

// Bits of the change word a source sends: a new block, a block that continues the previous one,
// and the end of the data. They pile up in FChanges until the block has been handled.
constexpr std::uint32_t NewDataFlag = 0x80000000;
constexpr std::uint32_t ContinueFlag = 0x40000000;
constexpr std::uint32_t EndFlag = 0x20000000;
// Output range, sample frequency, unit: a block with one of these starts a new chunk.
constexpr std::uint32_t LayoutFlags = 0x13;

// Messages the writer posts to its own hidden window, so that prompts appear from the message loop
// and not in the middle of handling a block.
constexpr std::uint32_t MsgDisconnection = 0x401;
constexpr std::uint32_t MsgWriterFailed = 0x402;
constexpr std::uint32_t MsgLostBlocks = 0x403;
constexpr std::uint32_t MsgStopped = 0x404;

constexpr std::uint32_t TextDisconnection = 0x1002D6;
constexpr std::uint32_t TextLostBlocks = 0x180161;
constexpr std::uint32_t TextLostBlockCount = 0x180160;
constexpr std::uint32_t TextStopped = 0x180131;
constexpr std::uint32_t TextNotWritten = 0x180132;

// Logs a file the writer thread could not create or write and answers what the user is
// told of it: the file and the system's reason.
WideString LogDiskWriterFailure(const TDiskWriterFailure &failure)
{
    // The log line also tells how many bytes were kept; the text for the user leaves that out.
    const WideString file = Utf8ToWide(failure.Path);
    const WideString text = failure.NotCreated
                                ? FileNotCreatedText(FileNotCreatedTextID, file, failure.Error)
                                : FileErrorMessage(u"Cannot write", file, failure.Error);
    LogLine("diskwriter", "writing " + failure.Path + " failed; kept " + std::to_string(failure.CommittedSize)
                              + " bytes: " + WideToUtf8(text));
    return text;
}

// 2^32 - 1 bytes, the largest file a FAT file system can hold.
constexpr std::int64_t FatLimit = 4294967295LL;
// The closing 0 stands for no limit of the user's own, so SetMaxFileSize offers it whatever the
// file system allows.
constexpr std::array<std::uint32_t, 7> FileSizePresets{
    1000000, 10000000, 100000000, 1000000000, 2000000000, 4000000000u, 0};

constexpr TFourChars ChunkSettings = TFourChars::FromText("SIWR");
constexpr TFourChars ChunkFileName = TFourChars::FromText("FINA");
// StoreOneOfN, a field of its own beside the record, left out at 1.
constexpr TFourChars ChunkStoreOneOfN = TFourChars::FromText("SONE");
constexpr std::uint32_t MaxStoreOneOfN = 1000000;

// While this is null, ShowControlWindow does nothing.
TDiskWriterControlWindow gControlWindow = nullptr;

std::int64_t SystemFileSystemLimit(const std::string &folder)
{
    struct statfs info{};
    // A folder that cannot be queried gets the FAT limit as well: files that are split too early
    // can still be written, files that grow too large cannot.
    if (::statfs(folder.c_str(), &info) != 0 || info.f_type == MSDOS_SUPER_MAGIC) {
        return FatLimit;
    }
    return INT64_MAX;
}

TFileSystemLimitQuery gFileSystemLimit = &SystemFileSystemLimit;

std::int64_t SystemFreeDiskSpace(const std::string &folder)
{
    struct statvfs info
    {};
    if (::statvfs(folder.c_str(), &info) != 0) {
        // Negative means unknown, which callers must keep apart from 0, a full disk.
        return -1;
    }
    // Blocks open to ordinary users times the fragment size, multiplied in 64 bits: 1000 blocks of
    // 4096 bytes are 4096000 bytes.
    return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
}

TFreeDiskSpaceQuery gFreeDiskSpace = &SystemFreeDiskSpace;

// The stored settings.
struct TSettingsRecord
{
    // The record is stored byte for byte, so the order and width of the fields are the file
    // format. The padding puts the 64-bit limit at offset 16 and fills the record to 32 bytes.
    // FileNameOptions starts at 24, which is the length of the shorter records LoadData accepts.
    std::int32_t FileTypeID = 0;
    std::int32_t AllSourcesInOne = 0;
    std::int32_t AllChunksInOne = 0;
    std::int32_t Padding1 = 0;
    std::int64_t UserFileSizeLimit = 0;
    std::int32_t FileNameOptions = 1;
    std::int32_t Padding2 = 0;
};
static_assert(sizeof(TSettingsRecord) == 32);

WideString FolderOf(const WideString &name)
{
    const std::size_t slash = name.find_last_of(u'/');
    // The slash stays with the folder: "/data/run" gives "/data/", and a bare "run" gives ".".
    return slash == WideString::npos ? WideString(u".") : name.substr(0, slash + 1);
}

// The counter of the target, or every counter for -1.
void CountUp(std::vector<std::int32_t> &counters, std::int32_t target)
{
    // Joined sources share one file, so their counters move together.
    if (target == -1) {
        for (std::int32_t &n : counters) {
            ++n;
        }
    } else {
        ++counters[static_cast<std::size_t>(target)];
    }
}

} // namespace

void SetDiskWriterControlWindow(TDiskWriterControlWindow window) noexcept
{
    gControlWindow = window;
}

void SetFileSystemLimitQuery(TFileSystemLimitQuery query) noexcept
{
    // Null brings the system's own query back, so the pointer can be called without a test.
    gFileSystemLimit = query != nullptr ? query : &SystemFileSystemLimit;
}

void SetFreeDiskSpaceQuery(TFreeDiskSpaceQuery query) noexcept
{
    gFreeDiskSpace = query != nullptr ? query : &SystemFreeDiskSpace;
}

// The receiver of the disk writer's posted messages.
class TSinkDiskWriter::THiddenWindow final : public TMessageTarget
{
public:
    THiddenWindow(TMessageLoop &loop, TSinkDiskWriter &owner)
        : TMessageTarget(loop)
        , FOwner(owner)
    {}
    void HandleMessage(TMessage &message) override
    {
        // The handlers show prompts, during which the last outside reference to the writer may go.
        // This one keeps it alive until the handler returns.
        const TComPtr<IInterface> keepAlive(FOwner.Self());
        switch (message.Msg) {
        case MsgDisconnection: FOwner.ShowDisconnectionMessage(); break;
        case MsgWriterFailed: FOwner.WriterFailed(); break;
        case MsgLostBlocks: FOwner.ShowLostBlocksMessage(); break;
        case MsgStopped:
            FOwner.ShowStopMessage();
            break;
        default: break;
        }
    }

private:
    // Valid for the window's whole life, because the writer owns the window and drops it in
    // BeforeDestruction.
    TSinkDiskWriter &FOwner;
};

TSinkDiskWriter::TSinkDiskWriter(IInterface *controller)
    : TCustomSink(controller)
    , FQueueBudget(TDiskWriterThread::DefaultBudget)
{
    // Without a message loop there is no window. Messages are then shown directly, and failures of
    // the writer thread are picked up at the next source change.
    if (HasCurrentMessageLoop()) {
        FWindowHandle = std::make_unique<THiddenWindow>(CurrentMessageLoop(), *this);
    }
    FStreamFormats = StreamFormatClasses();
}

TSinkDiskWriter::~TSinkDiskWriter() = default;

TCustomSignal *TSinkDiskWriter::NewInstance() const
{
    return CreateObject<TSinkDiskWriter>();
}

void TSinkDiskWriter::CreateSubObjects()
{
    TCustomSink::CreateSubObjects();
    auto &items = InterfaceItems();
    items.RegisterInterfaceItem(this, "FileNameOptions", 0x10034A, 5500);
    if (auto *format = dynamic_cast<TJxPropertyObject *>(
            items.RegisterInterfaceItem(this, "FormatIndex", 0x10022A, 5500))) {
        // The property holds an index into FStreamFormats, and the aliases let the user see format
        // names. Position i in one list must match position i in the other.
        std::vector<std::int32_t> indices;
        std::vector<WideString> names;
        for (std::size_t i = 0; i < FStreamFormats.size(); ++i) {
            indices.push_back(static_cast<std::int32_t>(i));
            names.push_back(FStreamFormats[i].Format());
        }
        format->AddAttributeUserDefinedAllowed(false);
        format->AddAttributeAllowedSet(std::span<const std::int32_t>(indices));
        format->AddAttributeValueAliases(std::span<const std::int32_t>(indices),
                                         std::span<const WideString>(names));
    }
    items.RegisterInterfaceItem(this, "ShowControlWindow", 0x10022F, 10000);
    items.RegisterInterfaceItem(this, "AllSourcesInOne", 0x100227, 5500);
    items.RegisterInterfaceItem(this, "AllChunksInOne", 0x100228, 5500);
    if (auto *limit = dynamic_cast<TJxPropertyObject *>(
            items.RegisterInterfaceItem(this, "UserFileSizeLimit", 0x10022D, 5500))) {
        limit->AddAttributeIntMin(1);
        limit->AddAttributeJxUnit(u"B", false);
        // 0 lies below the minimum of 1, yet gets a text of its own because it switches the user's
        // limit off.
        const std::array<std::int32_t, 1> none{0};
        const std::array<std::uint32_t, 1> noneText{0x100378};
        limit->AddAttributeValueAliases(std::span<const std::int32_t>(none),
                                        std::span<const std::uint32_t>(noneText));
    }
    if (auto *store = dynamic_cast<TJxPropertyObject *>(
            items.RegisterInterfaceItem(this, "StoreOneOfN", 0x1002BD, 5500))) {
        store->AddAttributeIntMin(1);
        store->AddAttributeIntMax(MaxStoreOneOfN);
    }
    items.RegisterInterfaceItem(this, "CloseFiles", 0x100226, 5500);
    items.RegisterInterfaceItem(this, "LostBlockCount", TextLostBlockCount, 5500);

    FImageIndex = 90;
    SetSupportedDataTypesSI(0x801FFFFF);
    SetNameID(0x100229);
    SetDescriptionID(0x1003F8);
    SetHelpContext(678);
    SetMaxSourceCount(0);
    FStdUserFileSizeLimits.assign(FileSizePresets.begin(), FileSizePresets.end());
    // Done after the items are registered, because choosing a format enables or disables two of
    // them.
    if (!FStreamFormats.empty()) {
        SetFormatIndex(0);
    }
}

void TSinkDiskWriter::BeforeDestruction() noexcept
{
    TCustomSink::BeforeDestruction();
    // The files close with the format's streams whatever the format reports; what failed on
    // the way is still told, as while recording.
    std::vector<WideString> failures;
    try {
        // CloseAll can raise, and this method must not. The reason is kept in the list and told
        // further down.
        if (FStreamFormat) {
            FStreamFormat->CloseAll();
        }
    } catch (const Exception &error) {
        failures.push_back(error.Message());
    } catch (const std::exception &error) {
        failures.push_back(Utf8ToWide(error.what()));
    }
    // Dropped before the drain below, so that whatever the closing streams still queue is waited
    // for as well.
    FStreamFormat.reset();
    try {
        for (const WideString &failure : failures) {
            LogLine("diskwriter", "closing the files failed: " + WideToUtf8(failure));
        }
        if (FWriter) {
            // Failures can turn up until the last queued write is done, so they are collected only
            // after the queue has run empty.
            FWriter->Drain();
            for (const TDiskWriterFailure &failure : FWriter->TakeFailures()) {
                failures.push_back(LogDiskWriterFailure(failure));
            }
        }
        if (!failures.empty()) {
            ShowClosingFailures(failures);
        }
    } catch (...) {
        // Out of memory while telling: the files are closed all the same.
    }
    // Joined after everything queued was written; then no thread posts any more.
    FWriter.reset();
    // The thread's callback holds a bare pointer to the poster, and the poster refers to the
    // window. That fixes the order: thread, poster, window.
    FFailurePoster.reset();
    FWindowHandle.reset();
}

// ---- settings ----

bool TSinkDiskWriter::Synchronous() const
{
    // When true, all sources are written as one block with target -1, and a block waits until each
    // of them has delivered.
    return FStreamFormat && FStreamFormat->Synchronous();
}

void TSinkDiskWriter::DoChange()
{
    if (FOnChange) {
        FOnChange(this);
    }
}

void TSinkDiskWriter::SetFormatIndex(std::int32_t value)
{
    // An index out of range is ignored, as is the current one, so setting the same format again
    // does not close files.
    if (value == FFormatIndex || value < 0 || value >= static_cast<std::int32_t>(FStreamFormats.size())) {
        return;
    }
    ReplaceFormat(value);
    StreamFormatChanged();
    InterfaceItems().Changed("FormatIndex");
}

void TSinkDiskWriter::ReplaceFormat(std::int32_t value)
{
    // The old format finishes its files before the new one exists. The new format starts without
    // sources; StreamFormatChanged announces them.
    if (FStreamFormat) {
        FStreamFormat->CloseAll();
        FStreamFormat.reset();
    }
    FFormatIndex = value;
    FStreamFormat = FStreamFormats[static_cast<std::size_t>(value)].Create(*this);
}

void TSinkDiskWriter::SourcesPerFileChanged()
{
    // With a file for each source the format's limit does not matter, and 0 lifts it.
    SetMaxSourceCount(FStreamFormat->AllSourcesInOne() ? FStreamFormat->MaxSourcesPerFile() : 0);
}

void TSinkDiskWriter::StreamFormatChanged()
{
    auto &items = InterfaceItems();
    // A format limited to one source or one chunk per file leaves the user nothing to choose.
    items.SetEnabled("AllSourcesInOne", FStreamFormat->MaxSourcesPerFile() != 1);
    items.SetEnabled("AllChunksInOne", FStreamFormat->MaxChunksPerFile() != 1);
    // Sources dropped here or refused below were never announced to the new format.
    FConnectingNewFormat = true;
    try {
        SetMaxSourceCount(FStreamFormat->AllSourcesInOne() ? FStreamFormat->MaxSourcesPerFile() : 0);
        // The index moves on only past sources that stay. If the second of three is refused, the
        // third slides into its place and is looked at next.
        for (std::int32_t i = 0; i < GetSourceCount();) {
            const TComPtr<ISource> source = GetSource(i);
            if (FStreamFormat->CanAddSource(source.Get())) {
                FStreamFormat->SourceAdded(i);
                ++i;
            } else {
                const std::int32_t before = GetSourceCount();
                AutoDisconnectSource(source.Get());
                // A source that could not be disconnected is stepped over, or the loop would never
                // end.
                if (GetSourceCount() >= before) {
                    ++i;
                }
            }
        }
    } catch (...) {
        // Left set, the flag would keep later disconnections from reaching the format.
        FConnectingNewFormat = false;
        throw;
    }
    FConnectingNewFormat = false;
    // The new format may allow smaller or larger files than the old one.
    UpdateFileSizeLimit();
    DoChange();
}

void TSinkDiskWriter::SetAllSourcesInOne(bool value)
{
    if (value == FAllSourcesInOne) {
        return;
    }
    // The format has the last word on whether sources are joined, so its answer before and after
    // the change is compared, not the setting itself.
    const bool before = FStreamFormat && FStreamFormat->AllSourcesInOne();
    FAllSourcesInOne = value;
    const bool after = FStreamFormat && FStreamFormat->AllSourcesInOne();
    if (before != after) {
        // With a single source the open file holds the same data either way and can go on.
        if (GetSourceCount() > 1) {
            CloseFiles();
        }
        // Joined sources need common numbers. The highest is taken so that numbers already used do
        // not come back: chunk numbers 3, 5 and 4 all become 5.
        if (after && FStreamFormat->NeedSyncSources() && !FNextChunkNumbers.empty()) {
            const std::int32_t chunk = *std::max_element(FNextChunkNumbers.begin(), FNextChunkNumbers.end());
            const std::int32_t file = *std::max_element(FNextFileNumbers.begin(), FNextFileNumbers.end());
            std::fill(FNextChunkNumbers.begin(), FNextChunkNumbers.end(), chunk);
            std::fill(FNextFileNumbers.begin(), FNextFileNumbers.end(), file);
        }
        DoChange();
        SetMaxSourceCount(after ? FStreamFormat->MaxSourcesPerFile() : 0);
    }
    InterfaceItems().Changed("AllSourcesInOne");
}

void TSinkDiskWriter::SetAllChunksInOne(bool value)
{
    if (value == FAllChunksInOne) {
        return;
    }
    const bool before = FStreamFormat && FStreamFormat->AllChunksInOne();
    FAllChunksInOne = value;
    // No file is closed here. HandleNewBlock asks for the setting when the next chunk begins and
    // closes the file then if needed.
    if (FStreamFormat && FStreamFormat->AllChunksInOne() != before) {
        DoChange();
    }
    InterfaceItems().Changed("AllChunksInOne");
}

void TSinkDiskWriter::SetFileNameOptions(TFileNameOptions value)
{
    value = CompleteFileNameOptions(value);
    if (!Replace(FFileNameOptions, value)) {
        return;
    }
    DoChange();
    InterfaceItems().Changed("FileNameOptions");
}

void TSinkDiskWriter::SetStoreOneOfN(std::uint32_t value)
{
    value = std::clamp<std::uint32_t>(value, 1, MaxStoreOneOfN);
    if (!Replace(FStoreOneOfN, value)) {
        return;
    }
    // A counter of 0 means store the next block, so each source begins a new round with the new
    // value.
    std::fill(FStoreCounter.begin(), FStoreCounter.end(), 0u);
    InterfaceItems().Changed("StoreOneOfN");
}

void TSinkDiskWriter::SetUserFileSizeLimit(std::int64_t value)
{
    // Negative values become 0, which means no limit set by the user.
    value = std::max<std::int64_t>(value, 0);
    if (!Replace(FUserFileSizeLimit, value)) {
        return;
    }
    UpdateFileSizeLimit();
    InterfaceItems().Changed("UserFileSizeLimit");
}

void TSinkDiskWriter::SetMaxFileSize(std::int64_t value)
{
    if (!Replace(FMaxFileSize, value)) {
        return;
    }
    UpdateFileSizeLimit();
    FStdUserFileSizeLimits.clear();
    // Offers just the presets the file system can hold. A maximum of 1500000000 leaves the presets
    // up to 1000000000, and 0.
    for (const std::uint32_t preset : FileSizePresets) {
        if (preset == 0 || static_cast<std::int64_t>(preset) <= FMaxFileSize) {
            FStdUserFileSizeLimits.push_back(preset);
        }
    }
    InterfaceItems().AttributeChanged("UserFileSizeLimit", "s");
    InterfaceItems().AttributeChanged("UserFileSizeLimit", "Max");
}

void TSinkDiskWriter::UpdateFileSizeLimit()
{
    // The smallest of three limits wins: with a MAT format capped at 4294967295 bytes and a user
    // limit of 1000000, files end at 1000000 even where the file system sets no bound.
    std::int64_t limit = FMaxFileSize;
    if (FStreamFormat) {
        limit = std::min(limit, FStreamFormat->MaxFileSize());
    }
    if (FUserFileSizeLimit > 0) {
        limit = std::min(limit, FUserFileSizeLimit);
    }
    if (Replace(FFileSizeLimit, limit)) {
        InterfaceItems().Changed("UserFileSizeLimit");
    }
}

void TSinkDiskWriter::SetBaseFileName(const WideString &value)
{
    // The same name passes on if it is held but not valid, so that a refused name can be confirmed
    // later.
    if (value == FBaseFileName && FBaseFileNameValid) {
        return;
    }
    // The open files belong to the old name, so they close before the name changes and the
    // numbering starts again.
    CloseFiles();
    Resume();
    FBaseFileName = value;
    FBaseFileNameValid = true;
    // A name taken without the check replaces nothing.
    FReplaceableFiles.clear();
    std::fill(FNextFileNumbers.begin(), FNextFileNumbers.end(), 0);
    std::fill(FNextChunkNumbers.begin(), FNextChunkNumbers.end(), 0);
    // The new folder may lie on another file system with another size limit.
    SetMaxFileSize(gFileSystemLimit(WideToUtf8(FolderOf(value))));
    DoChange();
}

bool TSinkDiskWriter::SetBaseFileNameCheck(const WideString &wsBaseFileName, bool bShowDialog)
{
    // Names compare exactly, as the file system does.
    if (FBaseFileNameValid && wsBaseFileName == FBaseFileName) {
        return true;
    }
    const WideString extension = u"." + (FStreamFormat ? FStreamFormat->Extension() : WideString());
    if (!CheckBaseFileName(wsBaseFileName, extension, FFileNameOptions, bShowDialog, u"")) {
        return false;
    }
    // Files of the accepted name that exist now may be replaced: the user agreed to it.
    const bool inUse = BaseFileNameInUse(wsBaseFileName, extension, FFileNameOptions);
    // This clears the list of replaceable files, so the list is filled only afterwards.
    SetBaseFileName(wsBaseFileName);
    if (inUse) {
        FReplaceableFiles = FilesOfBaseName(wsBaseFileName, extension);
    }
    return true;
}

// ---- names ----

WideString TSinkDiskWriter::GenerateFileName(const WideString &wsBaseFileName,
                                             std::int32_t nFileNumber,
                                             std::int32_t nSrcNumber,
                                             std::int32_t nChunkNumber,
                                             TDateTime aDateTime) const
{
    // Parts are added in a fixed order: file number, source, chunk, time. Base name "run" gives
    // "run_01_000.mat" for source 1 and chunk 0 in separate files, and "run2.mat" for the third
    // file when sources and chunks are joined.
    const bool allChunks = FStreamFormat && FStreamFormat->AllChunksInOne();
    const bool allSources = FStreamFormat && FStreamFormat->AllSourcesInOne();
    WideString name = wsBaseFileName;
    // The first file, number 0, keeps the plain base name.
    if (allChunks && nFileNumber > 0) {
        name += Utf8ToWide(std::to_string(nFileNumber));
    }
    if (!allSources) {
        name += u"_" + PaddedNumber(nSrcNumber, 2);
    }
    if (!allChunks && FFileNameOptions.Contains(TFileNameOption::fnoNumber)) {
        name += u"_" + PaddedNumber(nChunkNumber, 3);
    }
    if (FFileNameOptions.Contains(TFileNameOption::fnoDateTime)) {
        // The time is in days, hence 86400 seconds for each; 0.5 becomes 43200. A time of 0 counts
        // as not given and the present time is used.
        name += u"_" + SecondsToFileStamp(aDateTime != 0 ? aDateTime * 86400.0 : GetNowSeconds());
    }
    return name + u"." + (FStreamFormat ? FStreamFormat->Extension() : WideString());
}

WideString TSinkDiskWriter::GetStreamFileName(std::int32_t nIndex)
{
    // The joined target -1 reads the numbers of the first source, which all sources share in that
    // case.
    const std::size_t i = static_cast<std::size_t>(std::max(nIndex, 0));
    const TComPtr<ISource> source = GetSource(static_cast<std::int32_t>(i));
    return GenerateFileName(FBaseFileName, FNextFileNumbers[i], FSourceNumbers[i], FNextChunkNumbers[i],
                            source ? source->GetDateTime() : 0);
}

const std::set<WideString> &TSinkDiskWriter::ReplaceableFiles() const
{
    static const std::set<WideString> none;
    // A name with a time stamp is meant to be new, so nothing is replaced then. The empty set is
    // static because a reference is returned.
    return FFileNameOptions.Contains(TFileNameOption::fnoDateTime) ? none : FReplaceableFiles;
}

WideString TSinkDiskWriter::UnusedFileName(const WideString &name)
{
    // The registry is passed along so that a name another writer has taken is avoided, though its
    // file may not be on the disk yet.
    return kelvara::UnusedFileName(name, ReplaceableFiles(), &TPendingFileNames::Shared());
}

bool TSinkDiskWriter::MayReplace(const WideString &fileName) const
{
    return ReplaceableFiles().count(fileName) != 0;
}

std::size_t TSinkDiskWriter::HeldFileNameCount() const
{
    return FReplaceableFiles.size() + TPendingFileNames::Shared().Count();
}

void TSinkDiskWriter::FileCreated(const WideString &fileName)
{
    // From now on the file belongs to this recording, and a later file of the same name must not
    // replace it.
    FReplaceableFiles.erase(fileName);
    LogLine("diskwriter", "created " + WideToUtf8(fileName));
}

std::int64_t TSinkDiskWriter::GetFreeDiskSpace() const
{
    // Queued bytes are not on the disk yet but will take up room, so they are subtracted. 100
    // bytes free with 30 queued leaves 70.
    const std::int64_t free = gFreeDiskSpace(WideToUtf8(FolderOf(FBaseFileName)));
    if (free < 0) {
        return -1;
    }
    // More queued than the disk takes is no room at all, not a free space nobody knows.
    return std::max<std::int64_t>(free - (FWriter ? FWriter->QueuedBytes() : 0), 0);
}

// ---- write-behind ----

TDiskWriterThread &TSinkDiskWriter::Writer()
{
    // The thread starts with its first use, so a writer that never records has none.
    if (!FWriter) {
        if (FWindowHandle && !FFailurePoster) {
            FFailurePoster = std::make_unique<TCrossThreadPoster>(*FWindowHandle, MsgWriterFailed);
        }
        // The callback gets a plain pointer, which may be null without a window. It only posts,
        // because the failure is handled later by WriterFailed and not inside the callback.
        TCrossThreadPoster *poster = FFailurePoster.get();
        FWriter = std::make_unique<TDiskWriterThread>(FFiles ? std::move(FFiles) : CreateSystemDiskWriterFiles(),
                                                      FQueueBudget, [poster] {
                                                          if (poster != nullptr) {
                                                              poster->Post();
                                                          }
                                                      });
    }
    return *FWriter;
}

void TSinkDiskWriter::UseDiskWriterFiles(std::unique_ptr<IDiskWriterFiles> files, std::int64_t budgetBytes)
{
    // The thread takes its files and budget when it is made, so a later call would have no effect
    // and is ignored.
    if (FWriter) {
        return;
    }
    FFiles = std::move(files);
    FQueueBudget = budgetBytes;
}

void TSinkDiskWriter::WriterFailed()
{
    if (!FWriter) {
        return;
    }
    // Every failure is logged, but only the first one stops the recording and supplies the reason,
    // since StopRecording keeps the earliest.
    for (const TDiskWriterFailure &failure : FWriter->TakeFailures()) {
        // The log names the file and the system's reason, and so does the message of the
        // stopped recording.
        const WideString reason = LogDiskWriterFailure(failure);
        if (FStreamFormat && GetSourceCount() > 0) {
            StopRecording(reason);
        }
    }
}

bool TSinkDiskWriter::Admit(std::int32_t target, ISource *aSource)
{
    // The format estimates the block's size. The reservation is held while the block is written,
    // and HandleNewBlock gives it back.
    const std::int64_t bytes = FStreamFormat->BlockByteCount(target);
    if (Writer().Reserve(bytes)) {
        FStalled = false;
        return true;
    }
    // The lost block leaves a gap in time, so the chunk ends here and the next block starts a new
    // one.
    if (FStreamFormat->IsChunkOpen(target)) {
        FStreamFormat->CloseChunk(target);
    }
    // A joined block of several sources counts as one lost block.
    ++FLostBlockCount;
    InterfaceItems().Changed("LostBlockCount");
    if (LogEnabled("diskwriter")) {
        const TComPtr<IJXObject> named = Query<IJXObject>(aSource);
        const std::string source =
            named ? WideToUtf8(named->GetName(0, {TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort})) : "?";
        LogLine("diskwriter", "lost block " + std::to_string(FLostBlockCount) + " of " + source + ", "
                                  + std::to_string(bytes) + " bytes");
    }
    // One warning is enough for a run of lost blocks: the flag falls only when a block is admitted
    // again. The second flag keeps another message from being posted while one is still waiting.
    if (!FStalled) {
        FStalled = true;
        if (!FLostMessagePending) {
            FLostMessagePending = true;
            if (FWindowHandle) {
                FWindowHandle->MessageLoop().PostMessage(*FWindowHandle, MsgLostBlocks);
            } else {
                ShowLostBlocksMessage();
            }
        }
    }
    return false;
}

void TSinkDiskWriter::ShowLostBlocksMessage()
{
    // Cleared before the prompt, so that a new stall while it is open can post its own message.
    // The count shown is the total at this moment.
    FLostMessagePending = false;
    const WideString name = GetName(0, {TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort});
    PromptMessage(WideFormat(UITexts.GetItem(TextLostBlocks), {Variant(name), Variant(FLostBlockCount)}),
                  TPromptType::ptWarning, TPromptButtons::pbOK, 0);
}

// ---- connections ----

bool TSinkDiskWriter::Compatible(ISource *aSource)
{
    // Without a format no source is accepted, as nothing could write it.
    return TCustomSink::Compatible(aSource) && FStreamFormat && FStreamFormat->CanAddSource(aSource);
}

void TSinkDiskWriter::SourceConnected()
{
    TCustomSink::SourceConnected();
    // A new source is the last in the list, so appending to the vectors keeps their positions in
    // step with it.
    const std::int32_t index = GetSourceCount() - 1;
    if (index < 0) {
        return;
    }
    // Every bit except new data. The layout bits make the first block start a chunk of its own,
    // while the source does not yet count as having delivered.
    FChanges.push_back(0x7FFFFFFF);
    FStoreCounter.push_back(0);
    FSourceNumbers.push_back(index + FNumberOffset);
    // A source joining a common file takes over the numbers of the first. The open file closes
    // because it was laid out for fewer sources.
    if (Synchronous() && index > 0) {
        FNextChunkNumbers.push_back(FNextChunkNumbers[0]);
        FNextFileNumbers.push_back(FNextFileNumbers[0]);
        CloseFiles();
    } else {
        FNextChunkNumbers.push_back(0);
        FNextFileNumbers.push_back(0);
    }
    if (FStreamFormat) {
        FStreamFormat->SourceAdded(index);
    }
    // A writer that holds a name nobody could agree to stays connected and idle.
    if (!FBaseFileNameValid && FBaseFileName.empty()) {
        // The user gets the chance to choose a name. If there is still none, there is nowhere to
        // record to and the sources are let go.
        ShowControlWindow();
        if (!FBaseFileNameValid) {
            AutoDisconnectSources();
        }
    }
}

void TSinkDiskWriter::SourceDisconnecting(std::int32_t nIndex)
{
    TCustomSink::SourceDisconnecting(nIndex);
    const auto i = static_cast<std::size_t>(nIndex);
    if (nIndex < 0 || i >= FChanges.size()) {
        return;
    }
    // Done while the source is still in the lists, because the common file was laid out with it.
    if (FStreamFormat && FStreamFormat->AllSourcesInOne()) {
        CloseFiles();
    }
    // While a new format is being connected, the source has not been announced to it, so there is
    // nothing to take back.
    if (FStreamFormat && !FConnectingNewFormat) {
        FStreamFormat->SourceRemoved(nIndex);
    }
    FChanges.erase(FChanges.begin() + nIndex);
    FStoreCounter.erase(FStoreCounter.begin() + nIndex);
    const bool numbersInUse =
        std::any_of(FNextFileNumbers.begin() + nIndex, FNextFileNumbers.end(), [](std::int32_t n) { return n > 0; });
    // Once files carry the numbers, the later sources keep theirs. With sources 0, 1, 2 and offset
    // 0, removing 1 leaves 0 and 2, and the raised offset gives the next source 2 + 1 = 3. Without
    // files the gap is closed, and the next source becomes 2.
    if (numbersInUse) {
        ++FNumberOffset;
    } else {
        for (std::size_t later = i + 1; later < FSourceNumbers.size(); ++later) {
            --FSourceNumbers[later];
        }
    }
    FNextFileNumbers.erase(FNextFileNumbers.begin() + nIndex);
    FSourceNumbers.erase(FSourceNumbers.begin() + nIndex);
    FNextChunkNumbers.erase(FNextChunkNumbers.begin() + nIndex);
}

std::int32_t TSinkDiskWriter::AutoDisconnectSource(ISource *aSource)
{
    const std::int32_t result = DisconnectSource(aSource);
    PostDisconnectionMessage();
    LogLine("diskwriter", "disconnected a source");
    return result;
}

std::int32_t TSinkDiskWriter::AutoDisconnectSources()
{
    const std::int32_t result = DisconnectSources();
    PostDisconnectionMessage();
    LogLine("diskwriter", "disconnected every source");
    return result;
}

void TSinkDiskWriter::PostDisconnectionMessage()
{
    // Several sources dropped in a row lead to one message.
    if (FDisconnectionMessagePending) {
        return;
    }
    FDisconnectionMessagePending = true;
    if (FWindowHandle) {
        FWindowHandle->MessageLoop().PostMessage(*FWindowHandle, MsgDisconnection);
    } else {
        ShowDisconnectionMessage();
    }
}

void TSinkDiskWriter::ShowDisconnectionMessage()
{
    const std::array<std::uint32_t, 1> ids{TextDisconnection};
    const std::array<Variant, 1> args{Variant(GetName(0, {TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort}))};
    PromptRememberedMessage(ids, TPromptType::ptInformation, TPromptButtons::pbOK, 0, args, true);
    // Reset after the prompt, so that sources dropped while it is open do not bring up a second
    // one.
    FDisconnectionMessagePending = false;
}

void TSinkDiskWriter::ShowClosingFailures(const std::vector<WideString> &failures)
{
    WideString text =
        WideFormat(UITexts.GetItem(TextDisconnection),
                   {Variant(GetName(0, {TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort}))});
    for (const WideString &failure : failures) {
        text += u"\n" + failure;
    }
    (void)PromptMessage(text, TPromptType::ptError, TPromptButtons::pbOK, 0);
}

void TSinkDiskWriter::ShowControlWindow()
{
    if (gControlWindow != nullptr) {
        // The window may run for a long time, and the writer must outlive it even if the caller's
        // reference goes.
        const TComPtr<IInterface> keepAlive(Self());
        // Confirmed settings record again after a stop.
        if (gControlWindow(*this)) {
            Resume();
        }
    }
}

void TSinkDiskWriter::CloseFiles()
{
    if (FStreamFormat) {
        FStreamFormat->CloseAll();
    }
}

// ---- blocks ----

void TSinkDiskWriter::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    TCustomSink::SourceChanged(aSource, dwChanges);
    const std::int32_t i = IndexOfSource(aSource);
    if (i < 0 || !FStreamFormat || static_cast<std::size_t>(i) >= FChanges.size()) {
        return;
    }
    if (FWriter && FWriter->HasFailures()) {
        // Without a message loop (command line) the failures are taken up here.
        WriterFailed();
        // Messages shown on the way may have led to changes in the source list, so the index is
        // checked before it is used again.
        if (IndexOfSource(aSource) != i) {
            return;
        }
    }
    const auto at = static_cast<std::size_t>(i);
    if (!FBaseFileNameValid || FStopped) {
        // While idle, new data and end are masked out but other changes are remembered, so a
        // change of layout in the meantime still starts a new chunk later.
        FChanges[at] |= dwChanges & 0x5FFFFFFF;
        return;
    }
    // The source sends a second block while its first still waits for the other sources. They are
    // out of step, so the common file is closed and this source is disconnected.
    if ((dwChanges & NewDataFlag) != 0 && (FChanges[at] & NewDataFlag) != 0) {
        if (Synchronous()) {
            FStreamFormat->CloseChunk(-1);
            FStreamFormat->CloseFile(-1);
        }
        AutoDisconnectSource(aSource);
        return;
    }
    if (FStoreOneOfN > 1 && (dwChanges & NewDataFlag) != 0) {
        // With N = 3 the counter goes from 0 to 3 and down to 2, and the block is stored. The next
        // two blocks bring it to 1 and 0 and are skipped, and the fourth is stored again.
        if (FStoreCounter[at] == 0) {
            FStoreCounter[at] = FStoreOneOfN;
        } else {
            // A skipped block loses its new data and continue bits and becomes an end. That closes
            // the open chunk, so blocks on either side of the gap are not joined.
            dwChanges = (dwChanges & 0x3FFFFFFF) | EndFlag;
        }
        --FStoreCounter[at];
    }
    FChanges[at] |= dwChanges;
    if ((dwChanges & NewDataFlag) != 0) {
        HandleNewBlock(i, aSource, dwChanges);
        return;
    }
    if ((dwChanges & EndFlag) != 0) {
        std::int32_t target = i;
        if (Synchronous()) {
            // A common file can end only when every source has ended; until then the flags wait in
            // FChanges.
            const bool allEnded = std::all_of(FChanges.begin(), FChanges.end(),
                                              [](std::uint32_t c) { return (c & EndFlag) != 0; });
            if (!allEnded) {
                return;
            }
            target = -1;
        }
        CloseAfterBlock(target, dwChanges);
    }
}

void TSinkDiskWriter::HandleNewBlock(std::int32_t i, ISource *aSource, std::uint32_t dwChanges)
{
    const auto at = static_cast<std::size_t>(i);
    // Only time data can be continued. A block of another domain is a whole of its own and gets a
    // new chunk.
    bool continues = (dwChanges & ContinueFlag) != 0 && aSource->GetDomain() == TDomain::dmTime;
    std::int32_t target = i;
    if (Synchronous()) {
        const bool allNew =
            std::all_of(FChanges.begin(), FChanges.end(), [](std::uint32_t c) { return (c & NewDataFlag) != 0; });
        // The flags of the sources that came first stay set, and the last one to deliver triggers
        // the write for all.
        if (!allNew) {
            return;
        }
        target = -1;
        // A changed layout in one source is enough to break the common chunk.
        continues = continues && std::none_of(FChanges.begin(), FChanges.end(),
                                              [](std::uint32_t c) { return (c & LayoutFlags) != 0; });
    } else {
        continues = continues && (FChanges[at] & LayoutFlags) == 0;
    }

    if (!FStreamFormat->KeepsOwnElementTimes()) {
        // Values at times of their own are not written as evenly spaced samples.
        std::vector<TComPtr<ISource>> sources{TComPtr<ISource>(aSource)};
        // A joined block holds the data of every source, so each of them has to be checked.
        if (target == -1) {
            sources.clear();
            for (std::int32_t s = 0; s < GetSourceCount(); ++s) {
                sources.push_back(GetSource(s));
            }
        }
        try {
            RefuseOwnElementTimes(sources, FStreamFormat->Format());
        } catch (const EOwnTimesNotKept &e) {
            StopRecording(e.Message());
            return;
        }
    }
    if (!Admit(target, aSource)) {
        if (target == -1) {
            // The lost block counts as handled; with the flag left set, the next one would look
            // like a source out of step.
            std::fill(FChanges.begin(), FChanges.end(), 0u);
        } else {
            FChanges[at] = 0;
        }
        CloseAfterBlock(target, dwChanges);
        return;
    }

    bool written = false;
    // The file the block was to go to, and for a file that could not be made the system's
    // reason (0 where the format gave none), for the message of a block not written.
    WideString file;
    int notCreated = -1;
    // Three outcomes from here: append to the open chunk, open a chunk in the open file, or create
    // a file and open a chunk in it. Each step down is taken when the one before is not possible.
    if (continues && FStreamFormat->IsChunkOpen(target) && FStreamFormat->CanAppendToChunk(target)) {
        file = Utf8ToWide(FStreamFormat->OpenFileName(target));
        written = FStreamFormat->AppendToChunk(target);
    } else {
        if (FStreamFormat->IsChunkOpen(target)) {
            FStreamFormat->CloseChunk(target);
        }
        // The file goes on only if chunks share a file and the format accepts another, which the
        // MAT format refuses for a full file or another domain.
        if (FStreamFormat->IsFileOpen(target)
            && (!FStreamFormat->AllChunksInOne() || !FStreamFormat->CanAddChunk(target))) {
            FStreamFormat->CloseFile(target);
        }
        if (!FStreamFormat->IsFileOpen(target)) {
            if (!FStreamFormat->CanCreateFile(target)) {
                // Formats refuse a new file only for want of room on the disk.
                file = kelvara::UnusedFileName(GetStreamFileName(target), ReplaceableFiles());
                notCreated = ENOSPC;
            } else if (!CreateFileFor(target, file)) {
                // The file could not be made, but there is no system error to name.
                notCreated = 0;
            }
        }
        // Asked again because the file may be an older one or the one just made. If creating it
        // failed, the block stays unwritten.
        if (FStreamFormat->IsFileOpen(target)) {
            file = Utf8ToWide(FStreamFormat->OpenFileName(target));
            written = OpenChunkFor(target);
        }
    }
    if (FWriter) {
        // Given back whether or not the write worked, since it was taken for this block alone.
        // StopRecording below can then close the files with the reservation already gone.
        FWriter->ReleaseReservation();
    }
    if (!written) {
        // Without a file the message says why none was made, otherwise which file did not take the
        // block.
        StopRecording(notCreated >= 0
                          ? FileNotCreatedText(FileNotCreatedTextID, file, notCreated)
                          : WideFormat(UITexts.GetItem(TextNotWritten), {Variant(file)}));
        return;
    }
    if (target == -1) {
        std::fill(FChanges.begin(), FChanges.end(), 0u);
    } else {
        FChanges[at] = 0;
    }
    // A block can carry the end bit itself, so the end is dealt with after its samples are
    // written.
    CloseAfterBlock(target, dwChanges);
}

void TSinkDiskWriter::CloseAfterBlock(std::int32_t target, std::uint32_t dwChanges)
{
    // Without the end bit, chunk and file stay open for the next block.
    if ((dwChanges & EndFlag) == 0) {
        return;
    }
    if (FStreamFormat->IsChunkOpen(target)) {
        FStreamFormat->CloseChunk(target);
    }
    // When chunks share a file, it stays open for the chunks to come.
    if (FStreamFormat->IsFileOpen(target) && !FStreamFormat->AllChunksInOne()) {
        FStreamFormat->CloseFile(target);
    }
}

void TSinkDiskWriter::StopRecording(const WideString &reason)
{
    // Files are closed even if the recording has stopped before, but the first reason is the one
    // kept and shown.
    if (FStreamFormat) {
        FStreamFormat->CloseAll();
    }
    std::fill(FChanges.begin(), FChanges.end(), 0u);
    if (FStopped) {
        return;
    }
    FStopped = true;
    FStopReason = reason;
    LogLine("diskwriter", "stopped recording: " + WideToUtf8(OneLine(reason)));
    // Something the run was to do was not done, also when a window tells it.
    MarkRunFailed();
    // Posted when there is a window, so that the prompt does not hold up the source that is
    // delivering data.
    if (FWindowHandle) {
        FWindowHandle->MessageLoop().PostMessage(*FWindowHandle, MsgStopped);
    } else {
        ShowStopMessage();
    }
}

void TSinkDiskWriter::ShowStopMessage()
{
    // Resume may have come between posting and showing, and then there is nothing left to tell.
    if (!FStopped || FStopReason.empty()) {
        return;
    }
    const WideString text =
        WideFormat(UITexts.GetItem(TextStopped),
                   {Variant(GetName(0, {TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort}))})
        + u"\n" + FStopReason;
    // Taken out before the prompt, so that a further message finds no reason and shows nothing.
    FStopReason.clear();
    (void)PromptMessage(text, TPromptType::ptError, TPromptButtons::pbOK, 0);
}

void TSinkDiskWriter::Resume()
{
    // Only the stop is lifted. The files were closed, so the next block creates a new one.
    FStopped = false;
    FStopReason.clear();
}

bool TSinkDiskWriter::CreateFileFor(std::int32_t target, WideString &name)
{
    // The caller gets the name even when creation fails, because its message to the user names the
    // file.
    name = UnusedFileName(GetStreamFileName(target));
    if (!FStreamFormat->CreateFile(target, name)) {
        // No file of that name is on its way: another writer may take the name.
        TPendingFileNames::Shared().Release(WideToUtf8(name));
        return false;
    }
    // Raised only once the file was made, so a failed attempt leaves no gap in the numbering.
    CountUp(FNextFileNumbers, target);
    return true;
}

bool TSinkDiskWriter::OpenChunkFor(std::int32_t target)
{
    if (!FStreamFormat->OpenChunk(target)) {
        return false;
    }
    // Counts chunks that were written. GenerateFileName uses the number for the next file when
    // chunks do not share one.
    CountUp(FNextChunkNumbers, target);
    return true;
}

// ---- settings chunk ----

std::uint32_t TSinkDiskWriter::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomSink::LoadData(aIFF, aChunk, dwOptions);
    TIFFHelper helper(aIFF, aChunk);
    // Older records end before the file name options.
    TSettingsRecord record;
    // Records from 24 bytes up are taken. Fields beyond the stored length are not relied on:
    // `full` below decides whether the name options count.
    const std::uint32_t stored = helper.ReadRecord(
        ChunkSettings, &record, sizeof record, offsetof(TSettingsRecord, FileNameOptions));
    const bool full = stored == sizeof record;
    // A format, options or a limit that this writer does not know load as the first format,
    // the known options and the nearest limit, and the load names the record as damaged.
    if (stored > 0) {
        // An unknown format type leaves the index at 0, the first format.
        std::int32_t index = 0;
        bool known = false;
        for (std::size_t i = 0; i < FStreamFormats.size() && !known; ++i) {
            if (FStreamFormats[i].GetFileTypeID() == record.FileTypeID) {
                index = static_cast<std::int32_t>(i);
                known = true;
            }
        }
        (void)NoteUnlessTaken(aIFF, known);
        (void)NoteUnlessTaken(aIFF, record.UserFileSizeLimit >= 0);
        (void)NoteUnlessTaken(
            aIFF,
            !full
                || FileNameOptionsToInt(IntToFileNameOptions(record.FileNameOptions))
                       == record.FileNameOptions);
        // The format comes first, because the setters after it ask the format whether sources and
        // chunks are joined and how large a file may be.
        SetFormatIndex(index);
        SetAllSourcesInOne(record.AllSourcesInOne != 0);
        SetAllChunksInOne(record.AllChunksInOne != 0);
        SetUserFileSizeLimit(record.UserFileSizeLimit);
        // A short record holds no name options, so the chunk number alone is used.
        SetFileNameOptions(full ? IntToFileNameOptions(record.FileNameOptions)
                                : TFileNameOptions{TFileNameOption::fnoNumber});
    }
    const std::uint32_t every = helper.ReadDWORD(ChunkStoreOneOfN, 1);
    (void)StoredInRange(aIFF, every, 1, MaxStoreOneOfN);
    SetStoreOneOfN(every);
    if (FStreamFormat) {
        (void)FStreamFormat->LoadSettings(aIFF, aChunk, dwOptions);
    }
    // If no name is stored, the current one is the default and stays.
    WideString name = helper.ReadWS(ChunkFileName, FBaseFileName);
    // A name cut inside a character (the reader notes it) would record under another name:
    // the name stays as it is.
    if (helper.GetSize(ChunkFileName) % 2 != 0) {
        // Characters take two bytes each, so an odd size means the last one is incomplete.
        name = FBaseFileName;
    }
    if (!SetBaseFileNameCheck(name, true)) {
        // Nobody can answer a window in an unattended run, so the refused name is held without
        // being valid and nothing is recorded under it.
        if (RunsUnattended()) {
            HoldRefusedBaseFileName(name);
        } else {
            ShowControlWindow();
        }
    }
    return result;
}

void TSinkDiskWriter::HoldRefusedBaseFileName(const WideString &name)
{
    // A valid name in use is not given up for a refused one, and an empty name is not worth
    // holding.
    if (FBaseFileNameValid || name.empty()) {
        LogLine("diskwriter", "stored base file name not taken: \"" + WideToUtf8(name) + "\"");
        return;
    }
    // The valid flag stays false, so SourceChanged writes nothing. As the name is no longer empty,
    // SourceConnected lets the sources stay connected.
    FBaseFileName = name;
    ReportBaseFileNameNotTaken(
        GetName(0, {TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort}), name, "diskwriter");
}

std::uint32_t TSinkDiskWriter::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomSink::SaveData(aIFF, aChunk, dwOptions);
    TIFFHelper helper(aIFF, aChunk);
    // The defaults of the record set the padding to 0, so the bytes written are the same for the
    // same settings.
    TSettingsRecord record;
    record.FileTypeID = FStreamFormat ? FStreamFormat->GetFileTypeID() : 0;
    // True is stored as -1; LoadData takes any value other than 0 as true.
    record.AllSourcesInOne = FAllSourcesInOne ? -1 : 0;
    record.AllChunksInOne = FAllChunksInOne ? -1 : 0;
    record.UserFileSizeLimit = FUserFileSizeLimit;
    record.FileNameOptions = FileNameOptionsToInt(FFileNameOptions);
    helper.Write(ChunkSettings, &record, sizeof record, true);
    helper.WriteWS(ChunkFileName, FBaseFileName, true);
    helper.WriteDWORDDef(ChunkStoreOneOfN, FStoreOneOfN, 1);
    // The format keeps its settings in the same chunk, and LoadData has it read them back after
    // the format was chosen.
    if (FStreamFormat) {
        (void)FStreamFormat->SaveSettings(aIFF, aChunk, dwOptions);
    }
    return result;
}

namespace {

constexpr TTypeInfo TypeInfoCardinalArray = DynArrayTypeInfo("TCardinalDynArray", TypeInfoCardinal);

// Makes the settings reachable by name. An entry with only a getter, such as LostBlockCount, can
// be read but not set, and the names shared with CreateSubObjects must stay the same in both
// places.
constexpr TPublishedProperty DiskWriterProperties[] = {
    PublishedProperty<&TSinkDiskWriter::GetFileNameOptions, &TSinkDiskWriter::SetFileNameOptions>(
        "FileNameOptions", TypeInfoFileNameOptions),
    PublishedProperty<&TSinkDiskWriter::GetFormatIndex, &TSinkDiskWriter::SetFormatIndex>("FormatIndex",
                                                                                          TypeInfoInteger),
    PublishedProperty<&TSinkDiskWriter::GetAllSourcesInOne, &TSinkDiskWriter::SetAllSourcesInOne>(
        "AllSourcesInOne", TypeInfoBoolean),
    PublishedProperty<&TSinkDiskWriter::GetAllChunksInOne, &TSinkDiskWriter::SetAllChunksInOne>(
        "AllChunksInOne", TypeInfoBoolean),
    PublishedProperty<&TSinkDiskWriter::GetUserFileSizeLimit, &TSinkDiskWriter::SetUserFileSizeLimit>(
        "UserFileSizeLimit", TypeInfoInt64),
    PublishedProperty<&TSinkDiskWriter::GetUserFileSizeLimitMax>("UserFileSizeLimitMax", TypeInfoInt64),
    PublishedProperty<&TSinkDiskWriter::GetUserFileSizeLimits>("UserFileSizeLimits", TypeInfoCardinalArray),
    PublishedProperty<&TSinkDiskWriter::GetStoreOneOfN, &TSinkDiskWriter::SetStoreOneOfN>("StoreOneOfN",
                                                                                          TypeInfoCardinal),
    PublishedProperty<&TSinkDiskWriter::GetBaseFileName, &TSinkDiskWriter::SetBaseFileName>(
        "BaseFileName", TypeInfoWideString),
    PublishedProperty<&TSinkDiskWriter::GetLostBlockCount>("LostBlockCount", TypeInfoInt64),
};
// Methods that can be called by name; both match items registered in CreateSubObjects.
constexpr TPublishedMethod DiskWriterMethods[] = {
    PublishedMethod<&TSinkDiskWriter::ShowControlWindow>("ShowControlWindow"),
    PublishedMethod<&TSinkDiskWriter::CloseFiles>("CloseFiles")};

} // namespace

// Links to the table of the base class, so that its published members are found as well.
constinit const TPublishedClass TSinkDiskWriter::Published{&TCustomSink::Published, DiskWriterProperties,
                                                           DiskWriterMethods};

} // namespace kelvara
