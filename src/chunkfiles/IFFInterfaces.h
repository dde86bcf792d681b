#pragma once

#include "foundation/ChunkIdentifiers.h"
#include "platform/com/IInterface.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <span>

namespace kelvara {

class TStream;
class IIFFNode;
class IIFFAttribute;

// The typed values an attribute holds, little-endian with nothing before or after: the
// kind's name and its C++ type. The three boolean kinds hold the caller's value and read any non-zero value as true; the
// strings take the whole data (8-bit characters, or UTF-16LE code units).
#define KELVARA_IFF_VALUE_KINDS(X)                                                                 \
    X(Bool8, std::uint8_t)                                                                         \
    X(Bool16, std::uint16_t)                                                                       \
    X(Bool32, std::uint32_t)                                                                       \
    X(Int8, std::int8_t)                                                                           \
    X(Int16, std::int16_t)                                                                         \
    X(Int32, std::int32_t)                                                                         \
    X(Int64, std::int64_t)                                                                         \
    X(UInt8, std::uint8_t)                                                                         \
    X(UInt16, std::uint16_t)                                                                       \
    X(UInt32, std::uint32_t)                                                                       \
    X(UInt64, std::uint64_t)                                                                       \
    X(Float32, float)                                                                              \
    X(Float64, double)                                                                             \
    X(AnsiString, AnsiString)                                                                      \
    X(WideString, WideString)

// A chunk of an open chunk stream as an object: a container (node) or a data chunk
// (attribute). Every wrapper keeps its stream alive and holds no state but its chunk, so
// each call goes straight to the stream; a call on a wrapper whose chunk was removed raises
// EIFFError. Main thread only.
class IIFFChunk : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{E7BD92C9-DD76-4964-B212-52F3932F95E2}");

    virtual TFourChars GetID() = 0;
    virtual void SetID(TFourChars value) = 0;
    // The data size; EIFFError for the virtual root.
    virtual std::uint32_t GetSize() = 0;
    // The next sibling, as an attribute for a data chunk, else as a node; nil at the last.
    virtual TComPtr<IIFFChunk> Next() = 0;
    // The first later sibling whose ID is one of `ids`; nil when none.
    virtual TComPtr<IIFFAttribute> NextAttribute(std::span<const TFourChars> ids) = 0;
    // The first later sibling whose (ID, type ID) is one of the pairs in `ids`.
    virtual TComPtr<IIFFNode> NextNode(std::span<const TFourChars> ids) = 0;
    // Removes the chunk with its subtree; the wrapper then refers to no chunk.
    virtual void Remove() = 0;

protected:
    ~IIFFChunk() = default;
};

#define KELVARA_IFF_NODE_KIND_METHODS(Kind, Type)                                                  \
    virtual Type ReadAttribute##Kind(TFourChars id) = 0;                                           \
    virtual bool TryReadAttribute##Kind(TFourChars id, Type &value) = 0;                           \
    virtual Type ReadAttribute##Kind##Def(TFourChars id, const Type &defaultValue) = 0;            \
    virtual void WriteAttribute##Kind(TFourChars id, const Type &value) = 0;                       \
    virtual void WriteAttribute##Kind##Def(TFourChars id, const Type &value, const Type &defaultValue) = 0;

// A container chunk, or the virtual root. Searches look at the direct children only and
// take the first child in file order that matches any of the IDs given; lists of node IDs
// hold (group ID, type ID) pairs one after the other.
//
// Typed attributes: ReadAttributeX raises EIFFAttributeNotFound when the attribute is
// missing or too short; TryReadAttributeX gives false then, ReadAttributeXDef the default.
// An empty string attribute is present and empty. WriteAttributeXDef removes the attribute
// when the value equals the default (booleans by truth, numbers by value: a NaN is never
// equal, -0.0 equals 0.0; strings by their characters).
class IIFFNode : public IIFFChunk
{
public:
    static constexpr TGUID IID = TGUID::FromText("{C216D8DD-27C5-45C3-B10D-A34965FD6A33}");

    virtual TFourChars GetTypeID() = 0;
    // EIFFError for a container too small to hold a type ID.
    virtual void SetTypeID(TFourChars value) = 0;
    // The child at that index from 0, always as a node (also a data chunk, whose type ID
    // then reads as zero); nil outside the children.
    virtual TComPtr<IIFFChunk> GetChild(std::int32_t index) = 0;
    virtual std::int32_t GetChildCount() = 0;
    // Appends an empty data chunk, or an empty container, as the last child.
    virtual TComPtr<IIFFAttribute> AddAttribute(TFourChars id) = 0;
    virtual TComPtr<IIFFNode> AddNode(TFourChars id, TFourChars typeID) = 0;
    // Each removes one child and gives false when there is none.
    virtual bool RemoveChunk(std::int32_t index) = 0;
    virtual bool RemoveAttribute(TFourChars id) = 0;
    virtual bool RemoveNode(TFourChars id, TFourChars typeID) = 0;
    // As the TryFind forms, raising EIFFChunkNotFound when nothing is found.
    virtual TComPtr<IIFFAttribute> FindAttribute(std::span<const TFourChars> ids) = 0;
    virtual TComPtr<IIFFNode> FindNode(std::span<const TFourChars> ids) = 0;
    virtual bool TryFindAttribute(std::span<const TFourChars> ids,
                                  TComPtr<IIFFAttribute> &attribute) = 0;
    virtual bool TryFindNode(std::span<const TFourChars> ids, TComPtr<IIFFNode> &node) = 0;
    virtual TComPtr<IIFFAttribute> FindOrAddAttribute(TFourChars id) = 0;
    virtual TComPtr<IIFFNode> FindOrAddNode(TFourChars id, TFourChars typeID) = 0;
    // IIFFAttribute::Read and Write of the first attribute with that ID; the write adds it
    // when missing, the read gives false.
    virtual bool
    ReadAttribute(TFourChars id, void *buffer, std::uint32_t size, std::uint32_t offset) = 0;
    virtual bool WriteAttribute(TFourChars id,
                                const void *buffer,
                                std::uint32_t size,
                                std::uint32_t offset) = 0;

    KELVARA_IFF_VALUE_KINDS(KELVARA_IFF_NODE_KIND_METHODS)

protected:
    ~IIFFNode() = default;
};

#define KELVARA_IFF_ATTRIBUTE_KIND_METHODS(Kind, Type)                                             \
    virtual Type Read##Kind() = 0;                                                                 \
    virtual bool TryRead##Kind(Type &value) = 0;                                                   \
    virtual void Write##Kind(const Type &value) = 0;

// A data chunk. Typed reads take the kind's width from offset 0: a longer chunk gives its
// leading bytes, a shorter one false (ReadX raises EIFFReadError); strings take the whole
// data, an empty chunk being the empty text.
class IIFFAttribute : public IIFFChunk
{
public:
    static constexpr TGUID IID = TGUID::FromText("{B6C01FF4-47C3-4468-8276-20F629400A62}");

    // Sets the data size: following data moves, an odd size gets a pad byte.
    virtual void SetSize(std::uint32_t value) = 0;
    // Reads `size` bytes from data offset `offset`; false when the offset is not below the
    // data size or fewer bytes remain (those that remain are read).
    virtual bool Read(void *buffer, std::uint32_t size, std::uint32_t offset) = 0;
    // Sets the data size to `size`, then writes at `offset` what fits; false when not all
    // of it fits. A write of 0 bytes empties the chunk and gives false.
    virtual bool Write(const void *buffer, std::uint32_t size, std::uint32_t offset) = 0;
    // Copies the whole data to the stream's position; false, copying nothing, when empty.
    virtual bool ReadStream(TStream &stream) = 0;
    // Replaces the data with the whole stream from its start; false, changing nothing, for
    // a stream of 4 GiB - 1 bytes or more.
    virtual bool WriteStream(TStream &stream) = 0;

    KELVARA_IFF_VALUE_KINDS(KELVARA_IFF_ATTRIBUTE_KIND_METHODS)

protected:
    ~IIFFAttribute() = default;
};

} // namespace kelvara
