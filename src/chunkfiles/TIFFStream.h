#pragma once

#include "chunkfiles/IIFFStream.h"
#include "foundation/ChunkIdentifiers.h"
#include "foundation/EventMethodTypes.h"
#include "foundation/TOwnInterfacedObject.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

namespace kelvara {

class TIFFStream;

// One node of a chunk stream's tree: where the chunk's header lies and what it is called.
// Sizes and data stay in the stream. Items belong to their TIFFStream; an item whose chunk
// was removed, recycled, merged or replaced is kept, marked dead, until the stream goes, so
// that using it raises EIFFError instead of touching freed memory.
struct TChunkItem
{
    std::int64_t nPosition = 0; // stream position of the 8-byte header
    TFourChars sID;
    TFourChars sTypeID;           // four zero bytes for a data chunk
    PChunkItem pParent = nullptr; // nil only for the virtual root
    PChunkItem pDeeper = nullptr; // first child
    PChunkItem pLower = nullptr;  // next sibling
    const TIFFStream *pOwner = nullptr;
    std::int32_t nDepth = 0; // 0 for the virtual root, 1 for top-level chunks
    bool bDead = false;
};

// A tree of IFF/RIFF chunks kept over a byte stream and edited in place.
//
// Created with CreateObject<TIFFStream>: reads the chunk headers that follow the stream's
// position into the tree (the stream must then hold a chunk stream whose first chunk is a
// container, or fewer than 12 bytes; otherwise EFCreateError "This is not a valid IFF
// stream."). The virtual root stands for the whole stream and has the top-level chunks as
// its children. Every edit leaves stream and tree consistent; nothing is buffered. Numbers
// are little-endian under every container ID. Main thread only; every operation moves the
// stream position.
//
// Reading is bounded: a chunk is part of the tree only when its whole header lies inside its
// container and inside the stream and its declared size fits its container; containers
// nest at most kMaxDepth deep. What is not read stays in the stream as plain bytes.
//
// Edits keep the tree equal to what a reader finds in the stream, malformed input included.
// The first top-level chunk stays a container and further ones are containers or free
// space; removing the first chunk takes the free space behind it along. Unread bytes move
// with their surroundings but never become chunks: an edit that would put them where a
// reader takes them for chunks (at the start of the stream, behind a first chunk added to
// an empty tree) or leave a stream too short to be read raises EIFFError before anything
// changes. A stream that ends inside its last chunk gets the missing bytes (zeros) before a
// chunk is resized, and a container whose size leaves out its last child's pad byte counts
// it in.
class TIFFStream final : public TInterfaced<TOwnInterfacedObject, IIFFStream>
{
public:
    static constexpr std::int32_t kMaxDepth = 64;

    // `stream` is borrowed unless `ownsStream`; finalizing allows closing to trim trailing
    // free space and add a missing final pad byte. Starts with the program-wide root
    // handlers (SetDefaultRootHandlers).
    TIFFStream(TStream *stream, bool ownsStream, bool finalizingAllowed);
    TIFFStream(TStream *stream,
               TNotifyEvent newRootHandler,
               TNotifyEvent rootOpenedHandler,
               bool ownsStream,
               bool finalizingAllowed);
    ~TIFFStream() override;

    PChunkItem Root() const noexcept { return FRoot; }
    TStream *Stream() const noexcept { return FStream; }
    bool FinalizingAllowed() const noexcept { return FFinalizingAllowed; }
    void SetFinalizingAllowed(bool value) noexcept { FFinalizingAllowed = value; }
    bool ClearJunkBeforeClosing() const noexcept { return FClearJunkBeforeClosing; }
    void SetClearJunkBeforeClosing(bool value) noexcept { FClearJunkBeforeClosing = value; }
    // The program-wide root handlers: every stream made afterwards without handlers of its
    // own starts with them (the program stamps its version into new files this way). Empty
    // handlers remove them. Set at start-up, before any stream is made.
    static void SetDefaultRootHandlers(TNotifyEvent newRootHandler,
                                       TNotifyEvent rootOpenedHandler) noexcept;
    const TNotifyEvent &OnNewRoot() const noexcept { return FOnNewRoot; }
    void SetOnNewRoot(TNotifyEvent handler) noexcept { FOnNewRoot = handler; }
    const TNotifyEvent &OnRootOpened() const noexcept { return FOnRootOpened; }
    void SetOnRootOpened(TNotifyEvent handler) noexcept { FOnRootOpened = handler; }

    // Runs the closing step now so that its errors reach the caller (errors of the
    // operating system are ignored): when finalizing is allowed, removes free space when
    // asked to, then removes a trailing "JUNK" chunk or extends the stream to the last
    // chunk's padded end. Then a file stream the chunk stream owns is closed
    // (TFileStream::Close), so that the system's last word on the writes is heard; the
    // stream is not used afterwards. Destruction runs it when it has not run, swallowing
    // every error.
    void Close();

    PChunkItem GetRoot() override { return FRoot; }
    TStream *GetStream() override { return FStream; }

    // Navigation. A nil item gives nil (or 0). Depth 0 and 1 search the direct children,
    // n > 1 searches n levels, a negative depth has no limit; the direct children are all
    // compared before any grandchild.
    PChunkItem FindChunkAtPos(PChunkItem chunkItem, std::int64_t pos) override;
    PChunkItem FindChunkIn(PChunkItem chunkItem,
                           std::span<const TFourChars> ids,
                           std::int32_t maxDepth) override;
    PChunkItem FindChunkIn(PChunkItem chunkItem, TFourChars id, std::int32_t maxDepth);
    // As FindChunkIn over the siblings that follow `chunkItem`.
    PChunkItem FindChunkBelow(PChunkItem chunkItem,
                              std::span<const TFourChars> ids,
                              std::int32_t maxDepth) override;
    PChunkItem FindChunkBelow(PChunkItem chunkItem, TFourChars id, std::int32_t maxDepth);
    // `ids` holds (group ID, type ID) pairs one after the other.
    PChunkItem FindStdChunkIn(PChunkItem chunkItem,
                              std::span<const TFourChars> ids,
                              std::int32_t maxDepth) override;
    PChunkItem FindStdChunkBelow(PChunkItem chunkItem,
                                 std::span<const TFourChars> ids,
                                 std::int32_t maxDepth) override;
    std::int32_t GetChildCount(PChunkItem chunkItem, std::int32_t maxDepth) override;
    // The child at that index from 0 (a negative index gives the first); nil when fewer.
    PChunkItem GetChunk(PChunkItem chunkItem, std::int32_t subIndex) override;

    // The size field from the stream; EIFFError for the virtual root.
    std::uint32_t GetChunkSize(PChunkItem chunkItem) override;
    // For the virtual root the sum of size + 8 over the top-level chunks.
    std::int64_t GetChunkSizeLarge(PChunkItem chunkItem) override;
    std::int64_t GetChunkPosition(PChunkItem chunkItem) override;
    // Positions the stream at the chunk's data start plus `offset`.
    void SetStreamPosition(PChunkItem chunkItem, std::int64_t offset) override;
    // Reads from data offset `offset`: false for nil, for an offset not below the size, and
    // when fewer than `size` bytes remain (those that remain are read).
    bool ReadChunkData(PChunkItem chunkItem,
                       void *buffer,
                       std::uint32_t size,
                       std::uint32_t offset) override;
    bool
    ReadChunkFrom(PChunkItem chunkItem, TFourChars id, void *buffer, std::uint32_t size) override;
    // The first chunk, `chunkItem` itself or one inside it in file order, that the stream
    // does not hold whole: its data runs past the stream's end (a missing last pad byte does
    // not count), it is a container too short for its type, or it is a container whose
    // children leave bytes over that the reader could not take as chunks (nesting deeper
    // than kMaxDepth included). Nil when all of it is whole, and for nil.
    PChunkItem FirstIncompleteChunk(PChunkItem chunkItem);
    // A reader that finds a record shorter than the least its content needs, or a stored value
    // it cannot take (NoteUnlessTaken), notes it here, takes its defaults and reads on; a load
    // that hands the stream to many readers asks afterwards whether any record was damaged.
    void NoteShortRecord() noexcept { FShortRecord = true; }
    // Whether a short record was noted since the last call; clears the note.
    bool TakeShortRecordNote() noexcept { return std::exchange(FShortRecord, false); }
    // The data as UTF-16LE (an odd last byte is dropped); false and empty for nil.
    bool ReadChunkDataWS(PChunkItem chunkItem, WideString &text);
    // Copies header and data (size + 8 bytes) to `target` at its position.
    void Extract(PChunkItem chunkItem, TStream &target) override;

    // "ID<index>" for data chunks, "ID.TYPE<index>" for containers, per level, joined by
    // "\"; empty for nil and the virtual root.
    AnsiString GetPath(PChunkItem chunkItem);
    // The inverse of GetPath; the virtual root for four characters or less; nil for a
    // malformed path or a missing chunk.
    PChunkItem ChunkFromPath(std::string_view path);

    // Editing. Items passed in must be alive (EIFFError otherwise).
    PChunkItem AddChunkIn(PChunkItem chunkItem, TFourChars newID, std::uint32_t size) override;
    PChunkItem AddChunkBelow(PChunkItem chunkItem, TFourChars newID, std::uint32_t size) override;
    PChunkItem AddFirstChunkIn(PChunkItem chunkItem, TFourChars newID, std::uint32_t size);
    PChunkItem AddStdChunkIn(PChunkItem chunkItem, TFourChars groupID, TFourChars typeID) override;
    PChunkItem
    AddStdChunkBelow(PChunkItem chunkItem, TFourChars groupID, TFourChars typeID) override;
    PChunkItem WriteChunkIn(PChunkItem chunkItem,
                            TFourChars id,
                            const void *buffer,
                            std::uint32_t size,
                            bool replace) override;
    PChunkItem WriteChunkBelow(PChunkItem chunkItem,
                               TFourChars id,
                               const void *buffer,
                               std::uint32_t size) override;
    // Writes into existing data only, never changing the size; false as ReadChunkData.
    bool WriteChunkData(PChunkItem chunkItem,
                        const void *buffer,
                        std::uint32_t size,
                        std::uint32_t offset) override;
    void SetChunkSize(PChunkItem chunkItem, std::uint32_t size) override;
    void RemoveChunk(PChunkItem &chunkItem) override;
    void RemoveChunkFrom(PChunkItem chunkItem, TFourChars id);
    // Turns the chunk into free space, merged with neighbouring free space, moving no data.
    void RecycleChunk(PChunkItem &chunkItem);
    void RecycleChunkFrom(PChunkItem chunkItem, TFourChars id);
    void ReplaceChunk(PChunkItem chunkItem, TFourChars newID, std::uint32_t size) override;
    void ChangeChunkID(PChunkItem chunkItem, TFourChars newID) override;
    void ChangeChunkTypeID(PChunkItem chunkItem, TFourChars newID) override;
    // Removes top-level free space unless that would move more than 10 MiB of following
    // data that is also at least as large as the free space.
    virtual void ClearJunk(bool rootJunkOnly);
    // Drops every chunk and cuts the stream back to where the chunk stream starts.
    void Clear() override;

    // Writes the tree for the debugger, one chunk a line indented by depth: "ID.TYPE" for
    // containers, "ID" for data chunks, the header's position and the size field; bytes
    // outside printable ASCII as \xNN. The stream position is kept.
    void Dump(std::ostream &out);

protected:
    void AfterConstruction() override;
    void BeforeDestruction() noexcept override;
    virtual void DoNewRoot();
    virtual void DoRootOpened();

private:
    struct THeader
    {
        TFourChars ID;
        std::uint32_t Size = 0;
    };

    PChunkItem NewItem(PChunkItem parent, std::int64_t position, TFourChars id);
    void CheckAlive(PChunkItem chunkItem) const;
    void Kill(PChunkItem chunkItem) noexcept;
    void KillChildren(PChunkItem chunkItem) noexcept;
    void Unlink(PChunkItem chunkItem) noexcept;

    THeader ReadHeader(std::int64_t position);
    void WriteHeader(std::int64_t position, TFourChars id, std::uint32_t size);
    void WriteFourChars(std::int64_t position, TFourChars value);
    void WriteSizeField(PChunkItem chunkItem, std::int64_t size);
    void ReadChunkItem(PChunkItem item, std::uint32_t size, std::int64_t streamSize);
    void ReadTree();

    void ResizeChunk(PChunkItem chunkItem, std::int64_t delta);
    void CoverLastPadBytes(PChunkItem chunkItem);
    // The padded end of the last top-level chunk; FStartPos for an empty tree.
    std::int64_t TopLevelEnd();
    // Extends a stream that ends inside its last top-level chunk (a reader accepts a first
    // chunk lacking its last byte) to that chunk's padded end and reads what that completes.
    void CompleteStream();
    void CheckFirstRemovable();
    void UpdateListType(PChunkItem container, TFourChars newType);
    void WriteNewChunk(PChunkItem item, std::uint32_t size);
    void Finalize();

    std::unique_ptr<TStream> FOwnedStream;
    TStream *FStream;
    std::int64_t FStartPos = 0;
    bool FFinalizingAllowed;
    bool FClearJunkBeforeClosing = false;
    bool FOpened = false;
    bool FClosed = false;
    bool FShortRecord = false;
    TNotifyEvent FOnNewRoot;
    TNotifyEvent FOnRootOpened;
    std::deque<TChunkItem> FItems;
    PChunkItem FRoot;
};

} // namespace kelvara
