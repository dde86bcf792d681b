#pragma once

#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kelvara {

class ISource;
class TIFFStream;
struct TChunkItem;
using PChunkItem = TChunkItem *;
class TSinkDiskWriter;
class TWriteBehindStream;

// The options panel a format offers in the disk writer's control window. Core code knows
// it only by this base; the window code of a format gives the panel its widget.
class TStreamFormatOptionFrame
{
public:
    virtual ~TStreamFormatOptionFrame();
};

// The file format a disk writer streams in. The disk writer decides when files and chunks
// begin and end and calls the operations below in a fixed order; the format writes the
// bytes. A chunk is one continuous piece of a signal inside a file.
//
// Index convention: an operation's nIndex is the position of a source among the disk
// writer's sources when each source has its own file, and -1 for all sources together (in
// synchronous mode, where the state of index 0 stands for the shared file).
//
// The disk writer guarantees: SourceAdded after every connection and, after a format
// change, for each kept source; SourceRemoved before every disconnection; CreateFile only
// when no file of that index is open and CanCreateFile said yes; OpenChunk only into an
// open file after the previous chunk was closed; AppendToChunk only when IsChunkOpen and
// CanAppendToChunk said yes; CloseChunk before CloseFile of the same index.
//
// Formats write through the streams OpenStream hands out (write-behind: the bytes go to
// the disk writer's thread) and commit after the fields that follow a block's samples.
// They catch their own exceptions and answer false. Main thread only.
class TCustomStreamFormat
{
public:
    explicit TCustomStreamFormat(TSinkDiskWriter &diskWriter);
    // Formats are closed by the disk writer (CloseAll) before they go; the destructor only
    // closes the streams still open.
    virtual ~TCustomStreamFormat();
    TCustomStreamFormat(const TCustomStreamFormat &) = delete;
    TCustomStreamFormat &operator=(const TCustomStreamFormat &) = delete;

    // The operations in the order of their slots.
    virtual TStreamFormatOptionFrame *OptionFrame();
    virtual bool CanAddSource(ISource *aSource);
    virtual void SourceAdded(std::int32_t nIndex);
    // Closes the chunk and file of the index and drops the streams' record of it.
    virtual void SourceRemoved(std::int32_t nIndex);
    virtual bool CanCreateFile(std::int32_t nIndex);
    virtual bool CreateFile(std::int32_t nIndex, const WideString &wsFileName) = 0;
    virtual void CloseFile(std::int32_t nIndex) = 0;
    virtual bool IsFileOpen(std::int32_t nIndex) = 0;
    virtual bool CanAddChunk(std::int32_t nIndex);
    virtual bool OpenChunk(std::int32_t nIndex) = 0;
    virtual bool AppendToChunk(std::int32_t nIndex) = 0;
    virtual void CloseChunk(std::int32_t nIndex);
    virtual bool IsChunkOpen(std::int32_t nIndex) = 0;
    virtual bool CanAppendToChunk(std::int32_t nIndex);
    virtual std::uint32_t LoadSettings(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions);
    virtual std::uint32_t SaveSettings(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions);
    virtual WideString Format() const = 0;
    virtual void InitializeOptionsFrame();
    virtual void FinalizeOptionsFrame(bool bUseOptions);
    virtual std::int32_t GetFileTypeID() const;
    // The bytes the current block of the index will add to its file (samples and the
    // fields around them); the disk writer reserves them before the block is handed over.
    virtual std::int64_t BlockByteCount(std::int32_t nIndex);
    // Whether the format writes values that stand at times of their own (ElementTimes.h)
    // each at its time; the disk writer hands no such block to a format that keeps only a
    // start and an interval. False in the base.
    virtual bool KeepsOwnElementTimes() const;

    const WideString &Extension() const noexcept { return FExtension; }
    std::int64_t MaxFileSize() const noexcept { return FMaxFileSize; }
    std::int32_t MaxSourcesPerFile() const noexcept { return FMaxSourcesPerFile; }
    std::int32_t MaxChunksPerFile() const noexcept { return FMaxChunksPerFile; }
    bool NeedSyncSources() const noexcept { return FNeedSyncSources; }
    // False for one source per file, else the disk writer's wish.
    bool AllSourcesInOne() const;
    // False for one chunk per file, else the disk writer's wish.
    bool AllChunksInOne() const;
    bool Synchronous() const { return AllSourcesInOne() && FNeedSyncSources; }

    void CloseAllChunks();
    void CloseAllFiles();
    void CloseAll();

    // The index whose stream writes the file of the disk writer's thread; nullopt-like -2
    // when none does.
    std::int32_t IndexOfFile(std::uint32_t file) const;
    // The name (UTF-8 path) of the index's open file; empty when none is open.
    std::string OpenFileName(std::int32_t nIndex) const;

protected:
    // A new write-behind stream for the index (replacing one still open, which is closed).
    TWriteBehindStream &OpenStream(std::int32_t nIndex, const WideString &fileName);
    // The index's stream; nullptr when none is open.
    TWriteBehindStream *Stream(std::int32_t nIndex) const;
    // Closes the index's stream and logs the file with its size.
    void CloseStream(std::int32_t nIndex);
    std::int32_t SourceCount() const;
    // The state entry of an index: 0 for -1.
    static std::size_t Entry(std::int32_t nIndex) noexcept
    {
        return nIndex < 0 ? 0 : static_cast<std::size_t>(nIndex);
    }
    // Source nIndex alone, or all sources for -1.
    std::vector<TComPtr<ISource>> SourcesOf(std::int32_t nIndex) const;
    // The raw sources of the index's block, kept alive by `held`; empty unless all hold the
    // same number of samples, 0 to INT32_MAX.
    std::vector<ISource *> BlockSources(std::int32_t nIndex,
                                        std::vector<TComPtr<ISource>> &held) const;
    // Whether the disk has room for `bytes` more; an unknown free space does not stop writing
    // (the write itself then tells).
    bool DiskHasRoom(std::int64_t bytes) const;
    // Whether `bytes` more fit the index's file, its size counted in whole `unit`s, under the
    // disk writer's file size limit, and on the disk.
    bool FileHasRoom(std::int32_t nIndex, std::int64_t bytes, std::int64_t unit = 1) const;
    // Runs `write` for the index; a false answer or one of the program's exceptions (logged
    // with `failure`) rolls the file back (RollBack) and answers false.
    bool WrittenOrRolledBack(std::int32_t nIndex,
                             const std::function<bool()> &write,
                             const char *failure);
    // After a failed block: the index's file cut back to its last commit, then closed.
    virtual void RollBack(std::int32_t nIndex);

    TSinkDiskWriter &FDiskWriter;
    WideString FExtension = u"___";
    std::int64_t FMaxFileSize = INT64_MAX;
    std::int32_t FMaxSourcesPerFile = 1;
    std::int32_t FMaxChunksPerFile = 1;
    bool FNeedSyncSources = true;

private:
    // Calls `close` for -1 when together, else for every source index from the last.
    void CloseEach(bool together, void (TCustomStreamFormat::*close)(std::int32_t));

    std::map<std::int32_t, std::unique_ptr<TWriteBehindStream>> FStreams;
};

// A class of stream format: its display name, file-type identifier and how to make one.
struct TStreamFormatClass
{
    WideString (*Format)() = nullptr;
    std::int32_t (*GetFileTypeID)() = nullptr;
    std::unique_ptr<TCustomStreamFormat> (*Create)(TSinkDiskWriter &) = nullptr;
};

template <class T>
TStreamFormatClass StreamFormatClassOf() noexcept
{
    return {&T::FormatName, &T::FileTypeID,
            [](TSinkDiskWriter &writer) -> std::unique_ptr<TCustomStreamFormat> {
                return std::make_unique<T>(writer);
            }};
}

// The registered stream formats in registration order (MAT, binary, CSV, WAV), the order
// disk writers offer them in; each format's registration appends its class.
std::vector<TStreamFormatClass> &StreamFormatClasses();
void FreeStreamFormatClasses() noexcept;

} // namespace kelvara
