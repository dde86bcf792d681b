/*
 * Gives objects a reference-counted interface to a tree of chunks, so that they can find, read,
 * add, replace and remove chunks without depending on the class that implements it. Callers start
 * at GetRoot or at a chunk they were handed, narrow down with the find operations, and pass the
 * resulting PChunkItem to the operations on sizes, data and structure. The interface reference
 * counts for the stream alone; a PChunkItem is a plain pointer with no count of its own.
 */
#pragma once

#include "foundation/ChunkIdentifiers.h"
#include "platform/com/IInterface.h"

#include <cstdint>
#include <span>

namespace kelvara {

class TStream;
// Declared only by name here, so users of the interface can pass chunk pointers around but cannot
// read a chunk's fields without the full type.
struct TChunkItem;
using PChunkItem = TChunkItem *;

// A chunk stream as objects reach it; keeps the stream alive by reference counting. Each
// operation does what the operation of the same name of TIFFStream does.
class IIFFStream : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{27EB435A-93C7-421B-BBF8-372C29E40538}");

    virtual PChunkItem GetRoot() = 0;
    virtual TStream *GetStream() = 0;
    virtual void Clear() = 0;
    virtual PChunkItem FindChunkAtPos(PChunkItem chunkItem, std::int64_t pos) = 0;
    virtual PChunkItem
    FindChunkIn(PChunkItem chunkItem, std::span<const TFourChars> ids, std::int32_t maxDepth) = 0;
    virtual PChunkItem FindChunkBelow(PChunkItem chunkItem,
                                      std::span<const TFourChars> ids,
                                      std::int32_t maxDepth) = 0;
    virtual PChunkItem FindStdChunkIn(PChunkItem chunkItem,
                                      std::span<const TFourChars> ids,
                                      std::int32_t maxDepth) = 0;
    virtual PChunkItem FindStdChunkBelow(PChunkItem chunkItem,
                                         std::span<const TFourChars> ids,
                                         std::int32_t maxDepth) = 0;
    virtual std::int32_t GetChildCount(PChunkItem chunkItem, std::int32_t maxDepth) = 0;
    virtual PChunkItem GetChunk(PChunkItem chunkItem, std::int32_t subIndex) = 0;
    // The 32-bit result can express at most 4,294,967,295 bytes; GetChunkSizeLarge has the range
    // for anything bigger.
    virtual std::uint32_t GetChunkSize(PChunkItem chunkItem) = 0;
    virtual std::int64_t GetChunkSizeLarge(PChunkItem chunkItem) = 0;
    virtual void SetChunkSize(PChunkItem chunkItem, std::uint32_t size) = 0;
    virtual PChunkItem AddChunkIn(PChunkItem chunkItem, TFourChars newID, std::uint32_t size) = 0;
    virtual PChunkItem
    AddStdChunkIn(PChunkItem chunkItem, TFourChars groupID, TFourChars typeID) = 0;
    virtual PChunkItem
    AddStdChunkBelow(PChunkItem chunkItem, TFourChars groupID, TFourChars typeID) = 0;
    virtual PChunkItem WriteChunkIn(PChunkItem chunkItem,
                                    TFourChars id,
                                    const void *buffer,
                                    std::uint32_t size,
                                    bool replace) = 0;
    virtual PChunkItem WriteChunkBelow(PChunkItem chunkItem,
                                       TFourChars id,
                                       const void *buffer,
                                       std::uint32_t size) = 0;
    // Size and offset are both 32-bit here, unlike the 64-bit offset of SetStreamPosition.
    virtual bool WriteChunkData(PChunkItem chunkItem,
                                const void *buffer,
                                std::uint32_t size,
                                std::uint32_t offset) = 0;
    virtual bool
    ReadChunkData(PChunkItem chunkItem, void *buffer, std::uint32_t size, std::uint32_t offset) = 0;
    virtual bool
    ReadChunkFrom(PChunkItem chunkItem, TFourChars id, void *buffer, std::uint32_t size) = 0;
    virtual PChunkItem
    AddChunkBelow(PChunkItem chunkItem, TFourChars newID, std::uint32_t size) = 0;
    // Takes the caller's pointer by reference, so the call can change that variable; other copies
    // of the pointer are not reached and must not be used for the removed chunk.
    virtual void RemoveChunk(PChunkItem &chunkItem) = 0;
    virtual void ReplaceChunk(PChunkItem chunkItem, TFourChars newID, std::uint32_t size) = 0;
    virtual void ChangeChunkID(PChunkItem chunkItem, TFourChars newID) = 0;
    virtual void ChangeChunkTypeID(PChunkItem chunkItem, TFourChars newID) = 0;
    virtual void Extract(PChunkItem chunkItem, TStream &target) = 0;
    virtual std::int64_t GetChunkPosition(PChunkItem chunkItem) = 0;
    virtual void SetStreamPosition(PChunkItem chunkItem, std::int64_t offset) = 0;

protected:
    // Protected and not virtual: deleting through an IIFFStream pointer does not compile, so a
    // holder gives up the stream by releasing its reference.
    ~IIFFStream() = default;
};

} // namespace kelvara
