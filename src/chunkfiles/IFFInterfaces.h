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
    virtual bool
    WriteAttribute(TFourChars id, const void *buffer, std::uint32_t size, std::uint32_t offset) = 0;

    // The typed attributes, one group of five a kind.
    virtual std::uint8_t ReadAttributeBool8(TFourChars id) = 0;
    virtual bool TryReadAttributeBool8(TFourChars id, std::uint8_t &value) = 0;
    virtual std::uint8_t ReadAttributeBool8Def(TFourChars id, const std::uint8_t &defaultValue) = 0;
    virtual void WriteAttributeBool8(TFourChars id, const std::uint8_t &value) = 0;
    virtual void WriteAttributeBool8Def(TFourChars id,
                                        const std::uint8_t &value,
                                        const std::uint8_t &defaultValue) = 0;
    virtual std::uint16_t ReadAttributeBool16(TFourChars id) = 0;
    virtual bool TryReadAttributeBool16(TFourChars id, std::uint16_t &value) = 0;
    virtual std::uint16_t ReadAttributeBool16Def(TFourChars id,
                                                 const std::uint16_t &defaultValue) = 0;
    virtual void WriteAttributeBool16(TFourChars id, const std::uint16_t &value) = 0;
    virtual void WriteAttributeBool16Def(TFourChars id,
                                         const std::uint16_t &value,
                                         const std::uint16_t &defaultValue) = 0;
    virtual std::uint32_t ReadAttributeBool32(TFourChars id) = 0;
    virtual bool TryReadAttributeBool32(TFourChars id, std::uint32_t &value) = 0;
    virtual std::uint32_t ReadAttributeBool32Def(TFourChars id,
                                                 const std::uint32_t &defaultValue) = 0;
    virtual void WriteAttributeBool32(TFourChars id, const std::uint32_t &value) = 0;
    virtual void WriteAttributeBool32Def(TFourChars id,
                                         const std::uint32_t &value,
                                         const std::uint32_t &defaultValue) = 0;
    virtual std::int8_t ReadAttributeInt8(TFourChars id) = 0;
    virtual bool TryReadAttributeInt8(TFourChars id, std::int8_t &value) = 0;
    virtual std::int8_t ReadAttributeInt8Def(TFourChars id, const std::int8_t &defaultValue) = 0;
    virtual void WriteAttributeInt8(TFourChars id, const std::int8_t &value) = 0;
    virtual void WriteAttributeInt8Def(TFourChars id,
                                       const std::int8_t &value,
                                       const std::int8_t &defaultValue) = 0;
    virtual std::int16_t ReadAttributeInt16(TFourChars id) = 0;
    virtual bool TryReadAttributeInt16(TFourChars id, std::int16_t &value) = 0;
    virtual std::int16_t ReadAttributeInt16Def(TFourChars id, const std::int16_t &defaultValue) = 0;
    virtual void WriteAttributeInt16(TFourChars id, const std::int16_t &value) = 0;
    virtual void WriteAttributeInt16Def(TFourChars id,
                                        const std::int16_t &value,
                                        const std::int16_t &defaultValue) = 0;
    virtual std::int32_t ReadAttributeInt32(TFourChars id) = 0;
    virtual bool TryReadAttributeInt32(TFourChars id, std::int32_t &value) = 0;
    virtual std::int32_t ReadAttributeInt32Def(TFourChars id, const std::int32_t &defaultValue) = 0;
    virtual void WriteAttributeInt32(TFourChars id, const std::int32_t &value) = 0;
    virtual void WriteAttributeInt32Def(TFourChars id,
                                        const std::int32_t &value,
                                        const std::int32_t &defaultValue) = 0;
    virtual std::int64_t ReadAttributeInt64(TFourChars id) = 0;
    virtual bool TryReadAttributeInt64(TFourChars id, std::int64_t &value) = 0;
    virtual std::int64_t ReadAttributeInt64Def(TFourChars id, const std::int64_t &defaultValue) = 0;
    virtual void WriteAttributeInt64(TFourChars id, const std::int64_t &value) = 0;
    virtual void WriteAttributeInt64Def(TFourChars id,
                                        const std::int64_t &value,
                                        const std::int64_t &defaultValue) = 0;
    virtual std::uint8_t ReadAttributeUInt8(TFourChars id) = 0;
    virtual bool TryReadAttributeUInt8(TFourChars id, std::uint8_t &value) = 0;
    virtual std::uint8_t ReadAttributeUInt8Def(TFourChars id, const std::uint8_t &defaultValue) = 0;
    virtual void WriteAttributeUInt8(TFourChars id, const std::uint8_t &value) = 0;
    virtual void WriteAttributeUInt8Def(TFourChars id,
                                        const std::uint8_t &value,
                                        const std::uint8_t &defaultValue) = 0;
    virtual std::uint16_t ReadAttributeUInt16(TFourChars id) = 0;
    virtual bool TryReadAttributeUInt16(TFourChars id, std::uint16_t &value) = 0;
    virtual std::uint16_t ReadAttributeUInt16Def(TFourChars id,
                                                 const std::uint16_t &defaultValue) = 0;
    virtual void WriteAttributeUInt16(TFourChars id, const std::uint16_t &value) = 0;
    virtual void WriteAttributeUInt16Def(TFourChars id,
                                         const std::uint16_t &value,
                                         const std::uint16_t &defaultValue) = 0;
    virtual std::uint32_t ReadAttributeUInt32(TFourChars id) = 0;
    virtual bool TryReadAttributeUInt32(TFourChars id, std::uint32_t &value) = 0;
    virtual std::uint32_t ReadAttributeUInt32Def(TFourChars id,
                                                 const std::uint32_t &defaultValue) = 0;
    virtual void WriteAttributeUInt32(TFourChars id, const std::uint32_t &value) = 0;
    virtual void WriteAttributeUInt32Def(TFourChars id,
                                         const std::uint32_t &value,
                                         const std::uint32_t &defaultValue) = 0;
    virtual std::uint64_t ReadAttributeUInt64(TFourChars id) = 0;
    virtual bool TryReadAttributeUInt64(TFourChars id, std::uint64_t &value) = 0;
    virtual std::uint64_t ReadAttributeUInt64Def(TFourChars id,
                                                 const std::uint64_t &defaultValue) = 0;
    virtual void WriteAttributeUInt64(TFourChars id, const std::uint64_t &value) = 0;
    virtual void WriteAttributeUInt64Def(TFourChars id,
                                         const std::uint64_t &value,
                                         const std::uint64_t &defaultValue) = 0;
    virtual float ReadAttributeFloat32(TFourChars id) = 0;
    virtual bool TryReadAttributeFloat32(TFourChars id, float &value) = 0;
    virtual float ReadAttributeFloat32Def(TFourChars id, const float &defaultValue) = 0;
    virtual void WriteAttributeFloat32(TFourChars id, const float &value) = 0;
    virtual void
    WriteAttributeFloat32Def(TFourChars id, const float &value, const float &defaultValue) = 0;
    virtual double ReadAttributeFloat64(TFourChars id) = 0;
    virtual bool TryReadAttributeFloat64(TFourChars id, double &value) = 0;
    virtual double ReadAttributeFloat64Def(TFourChars id, const double &defaultValue) = 0;
    virtual void WriteAttributeFloat64(TFourChars id, const double &value) = 0;
    virtual void
    WriteAttributeFloat64Def(TFourChars id, const double &value, const double &defaultValue) = 0;
    virtual AnsiString ReadAttributeAnsiString(TFourChars id) = 0;
    virtual bool TryReadAttributeAnsiString(TFourChars id, AnsiString &value) = 0;
    virtual AnsiString ReadAttributeAnsiStringDef(TFourChars id,
                                                  const AnsiString &defaultValue) = 0;
    virtual void WriteAttributeAnsiString(TFourChars id, const AnsiString &value) = 0;
    virtual void WriteAttributeAnsiStringDef(TFourChars id,
                                             const AnsiString &value,
                                             const AnsiString &defaultValue) = 0;
    virtual WideString ReadAttributeWideString(TFourChars id) = 0;
    virtual bool TryReadAttributeWideString(TFourChars id, WideString &value) = 0;
    virtual WideString ReadAttributeWideStringDef(TFourChars id,
                                                  const WideString &defaultValue) = 0;
    virtual void WriteAttributeWideString(TFourChars id, const WideString &value) = 0;
    virtual void WriteAttributeWideStringDef(TFourChars id,
                                             const WideString &value,
                                             const WideString &defaultValue) = 0;

protected:
    ~IIFFNode() = default;
};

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

    // The typed reads and writes, one group of three a kind. Each value is stored
    // little-endian with nothing before or after; the three boolean kinds hold the caller's
    // value and read any non-zero value as true; the strings take the whole data (8-bit
    // characters, or UTF-16LE code units).
    virtual std::uint8_t ReadBool8() = 0;
    virtual bool TryReadBool8(std::uint8_t &value) = 0;
    virtual void WriteBool8(const std::uint8_t &value) = 0;
    virtual std::uint16_t ReadBool16() = 0;
    virtual bool TryReadBool16(std::uint16_t &value) = 0;
    virtual void WriteBool16(const std::uint16_t &value) = 0;
    virtual std::uint32_t ReadBool32() = 0;
    virtual bool TryReadBool32(std::uint32_t &value) = 0;
    virtual void WriteBool32(const std::uint32_t &value) = 0;
    virtual std::int8_t ReadInt8() = 0;
    virtual bool TryReadInt8(std::int8_t &value) = 0;
    virtual void WriteInt8(const std::int8_t &value) = 0;
    virtual std::int16_t ReadInt16() = 0;
    virtual bool TryReadInt16(std::int16_t &value) = 0;
    virtual void WriteInt16(const std::int16_t &value) = 0;
    virtual std::int32_t ReadInt32() = 0;
    virtual bool TryReadInt32(std::int32_t &value) = 0;
    virtual void WriteInt32(const std::int32_t &value) = 0;
    virtual std::int64_t ReadInt64() = 0;
    virtual bool TryReadInt64(std::int64_t &value) = 0;
    virtual void WriteInt64(const std::int64_t &value) = 0;
    virtual std::uint8_t ReadUInt8() = 0;
    virtual bool TryReadUInt8(std::uint8_t &value) = 0;
    virtual void WriteUInt8(const std::uint8_t &value) = 0;
    virtual std::uint16_t ReadUInt16() = 0;
    virtual bool TryReadUInt16(std::uint16_t &value) = 0;
    virtual void WriteUInt16(const std::uint16_t &value) = 0;
    virtual std::uint32_t ReadUInt32() = 0;
    virtual bool TryReadUInt32(std::uint32_t &value) = 0;
    virtual void WriteUInt32(const std::uint32_t &value) = 0;
    virtual std::uint64_t ReadUInt64() = 0;
    virtual bool TryReadUInt64(std::uint64_t &value) = 0;
    virtual void WriteUInt64(const std::uint64_t &value) = 0;
    virtual float ReadFloat32() = 0;
    virtual bool TryReadFloat32(float &value) = 0;
    virtual void WriteFloat32(const float &value) = 0;
    virtual double ReadFloat64() = 0;
    virtual bool TryReadFloat64(double &value) = 0;
    virtual void WriteFloat64(const double &value) = 0;
    virtual AnsiString ReadAnsiString() = 0;
    virtual bool TryReadAnsiString(AnsiString &value) = 0;
    virtual void WriteAnsiString(const AnsiString &value) = 0;
    virtual WideString ReadWideString() = 0;
    virtual bool TryReadWideString(WideString &value) = 0;
    virtual void WriteWideString(const WideString &value) = 0;

protected:
    ~IIFFAttribute() = default;
};

} // namespace kelvara
