/*
 * Holds what the streaming formats share: the open streams by index, the room checks, the closing
 * order and the rollback of failed blocks. A format opens a stream with OpenStream, writes and
 * commits through it, and can run its writing inside WrittenOrRolledBack, which cuts the file back
 * to the last commit on failure. The keys of FStreams follow the source positions, so removing a
 * source renumbers them; -1 is the key of a file shared by all sources.
 */
#include "files/TCustomStreamFormat.h"

#include "files/MATFields.h"
#include "files/TSinkDiskWriter.h"
#include "files/TWriteBehindStream.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/Exception.h"
#include "signals/ISource.h"
#include "signals/SignalListRoutines.h"

#include <algorithm>
#include <string>

namespace kelvara {

TStreamFormatOptionFrame::~TStreamFormatOptionFrame() = default;

TCustomStreamFormat::TCustomStreamFormat(TSinkDiskWriter &diskWriter)
    : FDiskWriter(diskWriter)
{}

// Closes the streams directly, because the derived part is already gone and CloseFile is pure
// virtual here.
TCustomStreamFormat::~TCustomStreamFormat()
{
    for (auto &[index, stream] : FStreams) {
        stream->Close();
    }
}

TStreamFormatOptionFrame *TCustomStreamFormat::OptionFrame()
{
    return nullptr;
}

// Tests a trial list of the present sources plus the new one; nothing is added here. The first
// source has nothing to match and is accepted.
bool TCustomStreamFormat::CanAddSource(ISource *aSource)
{
    const std::int32_t count = SourceCount();
    if (!Synchronous() || count == 0) {
        return true;
    }
    std::vector<TComPtr<ISource>> sources;
    for (std::int32_t i = 0; i < count; ++i) {
        sources.push_back(FDiskWriter.GetSource(i));
    }
    sources.emplace_back(aSource);
    return SourceListHasEqualTiming(sources);
}

bool TCustomStreamFormat::DiskHasRoom(std::int64_t bytes) const
{
    const std::int64_t free = FDiskWriter.GetFreeDiskSpace();
    return free < 0 || free >= bytes;
}

bool TCustomStreamFormat::FileHasRoom(std::int32_t nIndex,
                                      std::int64_t bytes,
                                      std::int64_t unit) const
{
    TWriteBehindStream *stream = Stream(nIndex);
    // Rounds up to whole units: 1000 bytes in units of 128 count as (1000 + 127) / 128 * 128 =
    // 1024. Without a stream the file counts as empty.
    const std::int64_t size = stream != nullptr ? (stream->Size() + unit - 1) / unit * unit : 0;
    return size + bytes <= FDiskWriter.FileSizeLimit() && DiskHasRoom(bytes);
}

void TCustomStreamFormat::SourceAdded(std::int32_t /*nIndex*/) {}

void TCustomStreamFormat::SourceRemoved(std::int32_t nIndex)
{
    CloseChunk(nIndex);
    CloseFile(nIndex);
    if (nIndex < 0) {
        return;
    }
    // The key has to be free before the later ones move down. Removing 1 from keys 0, 1, 2 turns 2
    // into 1; if the old 1 were still there, emplace would refuse the moved stream and it would be
    // lost. Key -1 stays as it is.
    CloseStream(nIndex);
    // The later sources move up one place.
    std::map<std::int32_t, std::unique_ptr<TWriteBehindStream>> moved;
    for (auto &[index, stream] : FStreams) {
        moved.emplace(index > nIndex ? index - 1 : index, std::move(stream));
    }
    FStreams = std::move(moved);
}

bool TCustomStreamFormat::CanCreateFile(std::int32_t /*nIndex*/)
{
    return true;
}

bool TCustomStreamFormat::CanAddChunk(std::int32_t /*nIndex*/)
{
    return true;
}

void TCustomStreamFormat::CloseChunk(std::int32_t /*nIndex*/) {}

bool TCustomStreamFormat::CanAppendToChunk(std::int32_t nIndex)
{
    return CanAddChunk(nIndex);
}

std::uint32_t TCustomStreamFormat::LoadSettings(TIFFStream *, PChunkItem, std::uint32_t)
{
    return 0;
}

std::uint32_t TCustomStreamFormat::SaveSettings(TIFFStream *, PChunkItem, std::uint32_t)
{
    return 0;
}

void TCustomStreamFormat::InitializeOptionsFrame() {}

void TCustomStreamFormat::FinalizeOptionsFrame(bool /*bUseOptions*/) {}

std::int32_t TCustomStreamFormat::GetFileTypeID() const
{
    return 0;
}

bool TCustomStreamFormat::KeepsOwnElementTimes() const
{
    return false;
}

std::int64_t TCustomStreamFormat::BlockByteCount(std::int32_t /*nIndex*/)
{
    return 0;
}

std::vector<TComPtr<ISource>> TCustomStreamFormat::SourcesOf(std::int32_t nIndex) const
{
    std::vector<TComPtr<ISource>> sources;
    if (nIndex >= 0) {
        sources.push_back(FDiskWriter.GetSource(nIndex));
    } else {
        for (std::int32_t i = 0; i < SourceCount(); ++i) {
            sources.push_back(FDiskWriter.GetSource(i));
        }
    }
    // Missing sources are dropped, so a position in the result need not be the source's index.
    std::erase_if(sources, [](const auto &s) { return !s; });
    return sources;
}

// The raw pointers are valid only while `held` keeps its references, so the caller has to keep it
// as long as the result. Sources without samples are accepted if all are empty.
std::vector<ISource *> TCustomStreamFormat::BlockSources(std::int32_t nIndex,
                                                         std::vector<TComPtr<ISource>> &held) const
{
    held = SourcesOf(nIndex);
    std::vector<ISource *> sources = MATRawSources(held);
    if (sources.empty()) {
        return {};
    }
    const std::int64_t n = sources[0]->GetDataSize();
    if (n < 0 || n > INT32_MAX || std::any_of(sources.begin(), sources.end(), [&](ISource *s) {
            return s->GetDataSize() != n;
        })) {
        return {};
    }
    return sources;
}

bool TCustomStreamFormat::WrittenOrRolledBack(std::int32_t nIndex,
                                              const std::function<bool()> &write,
                                              const char *failure)
{
    // A false answer is rolled back without a log line. Exceptions of types not derived from
    // Exception pass through, and then no rollback happens.
    try {
        if (write()) {
            return true;
        }
    } catch (const Exception &e) {
        LogLine("diskwriter", std::string(failure) + ": " + WideToUtf8(e.Message()));
    }
    RollBack(nIndex);
    return false;
}

// The cut comes first because closing the file may remove the stream. With 300 bytes committed and
// 5000 written, the file goes back to 300.
void TCustomStreamFormat::RollBack(std::int32_t nIndex)
{
    if (TWriteBehindStream *stream = Stream(nIndex)) {
        stream->SetSize(stream->CommittedSize());
    }
    CloseChunk(nIndex);
    CloseFile(nIndex);
}

bool TCustomStreamFormat::AllSourcesInOne() const
{
    return FMaxSourcesPerFile != 1 && FDiskWriter.GetAllSourcesInOne();
}

bool TCustomStreamFormat::AllChunksInOne() const
{
    return FMaxChunksPerFile != 1 && FDiskWriter.GetAllChunksInOne();
}

// Without sources nothing is closed, not even for -1. The calls through the member pointer are
// virtual and reach the format's own overrides.
void TCustomStreamFormat::CloseEach(bool together, void (TCustomStreamFormat::*close)(std::int32_t))
{
    const std::int32_t count = SourceCount();
    if (count == 0) {
        return;
    }
    if (together) {
        (this->*close)(-1);
        return;
    }
    for (std::int32_t i = count - 1; i >= 0; --i) {
        (this->*close)(i);
    }
}

void TCustomStreamFormat::CloseAllChunks()
{
    // Chunks and files can differ: in a shared file whose sources need not be synchronous, chunks
    // are closed one by one but the file once, with -1.
    CloseEach(Synchronous(), &TCustomStreamFormat::CloseChunk);
}

void TCustomStreamFormat::CloseAllFiles()
{
    CloseEach(AllSourcesInOne(), &TCustomStreamFormat::CloseFile);
}

void TCustomStreamFormat::CloseAll()
{
    CloseAllChunks();
    CloseAllFiles();
}

std::int32_t TCustomStreamFormat::IndexOfFile(std::uint32_t file) const
{
    for (const auto &[index, stream] : FStreams) {
        if (stream->File() == file) {
            return index;
        }
    }
    // -1 cannot mean "none", as it is the index of the shared file.
    return -2;
}

// The returned reference stays good until the stream of this index is closed or replaced;
// renumbering in SourceRemoved moves only the owning pointer, not the stream.
TWriteBehindStream &TCustomStreamFormat::OpenStream(std::int32_t nIndex, const WideString &fileName)
{
    CloseStream(nIndex);
    auto stream = std::make_unique<TWriteBehindStream>(
        FDiskWriter.Writer(), WideToUtf8(fileName), FDiskWriter.MayReplace(fileName));
    FDiskWriter.FileCreated(fileName);
    TWriteBehindStream &result = *stream;
    FStreams[nIndex] = std::move(stream);
    return result;
}

std::string TCustomStreamFormat::OpenFileName(std::int32_t nIndex) const
{
    // A stream that is closed but still in the map counts as not open.
    const TWriteBehindStream *stream = Stream(nIndex);
    return stream != nullptr && !stream->IsClosed() ? stream->Path() : std::string();
}

TWriteBehindStream *TCustomStreamFormat::Stream(std::int32_t nIndex) const
{
    const auto found = FStreams.find(nIndex);
    return found == FStreams.end() ? nullptr : found->second.get();
}

void TCustomStreamFormat::CloseStream(std::int32_t nIndex)
{
    const auto found = FStreams.find(nIndex);
    if (found == FStreams.end()) {
        return;
    }
    // The writer thread logs the file's close under the name it was made with.
    found->second->Close();
    FStreams.erase(found);
}

std::int32_t TCustomStreamFormat::SourceCount() const
{
    return FDiskWriter.GetSourceCount();
}

std::vector<TStreamFormatClass> &StreamFormatClasses()
{
    // Built on the first call, so formats may register during static initialization whatever the
    // order of the source files.
    static std::vector<TStreamFormatClass> classes;
    return classes;
}

void FreeStreamFormatClasses() noexcept
{
    StreamFormatClasses().clear();
}

} // namespace kelvara
