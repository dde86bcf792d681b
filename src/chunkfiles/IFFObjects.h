/*
 * Gives callers counted objects for the chunks of an IFF stream in place of raw items. A shared
 * template holds the stream reference and the item pointer and implements what both kinds of chunk
 * can do; two final classes add the handling of children on one side and of data bytes on the
 * other. The objects keep no copy of a chunk's data or size, so two wrappers of one chunk see each
 * other's changes. Typed calls on a container end in the typed templates of the attribute class,
 * which is why both classes offer the same set of kinds.
 */
#pragma once

#include "chunkfiles/IFFInterfaces.h"
#include "chunkfiles/IIFFStream.h"
#include "platform/com/TInterfacedObject.h"

namespace kelvara {

// The part of every chunk wrapper that IIFFChunk describes, for the interface `I` the
// wrapper implements. Holds a counted reference to the stream and the chunk's item (not
// owned); after Remove, or when the chunk was removed elsewhere, every call raises EIFFError.
// As with any counted object, a stream that wrappers have referenced ends with its last
// reference: its creator keeps a TComPtr<IIFFStream> to it while it uses it.
template <class I>
class TIFFChunk : public TInterfacedObject<I>
{
public:
    // Checks nothing: a null item is accepted and shows up only when a later call raises, while a
    // null stream must not be passed, since the methods call through it without a test.
    TIFFChunk(IIFFStream *iff, PChunkItem chunk) noexcept
        : FIFF(iff)
        , FChunk(chunk)
    {}

    // Adds the parent interface to what the base class answers, so that a holder of a node or
    // attribute can ask for it as a plain IIFFChunk.
    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override;

    TFourChars GetID() override;
    void SetID(TFourChars value) override;
    // Asked of the stream on every call, so it is current even after another wrapper has resized
    // the chunk.
    std::uint32_t GetSize() override;
    // Returns the neighbour as a new object and leaves this one where it is. A walk assigns the
    // result back to its variable until it is null, and must fetch the next chunk before removing
    // the current one, because a removed wrapper raises.
    TComPtr<IIFFChunk> Next() override;
    // The search starts below this chunk, so passing the same IDs to each result in turn visits
    // the further matches. Null means there are none left.
    TComPtr<IIFFAttribute> NextAttribute(std::span<const TFourChars> ids) override;
    TComPtr<IIFFNode> NextNode(std::span<const TFourChars> ids) override;
    // Clears the pointer in this wrapper only. Other wrappers of the same chunk find out through
    // the dead mark on the item, the next time they call Item().
    void Remove() override;

protected:
    // The chunk item; EIFFError when the wrapper refers to no living chunk.
    PChunkItem Item() const;

    // Keeps the stream alive for as long as a wrapper exists, even if the wrapped chunk has been
    // removed.
    TComPtr<IIFFStream> FIFF;
    // Null after Remove on this object. Methods should reach it through Item(), which makes the
    // check, and not use it directly.
    PChunkItem FChunk;
};

// A container chunk, or the virtual root, as an IIFFNode.
class TIFFNode final : public TIFFChunk<IIFFNode>
{
public:
    using TIFFChunk::TIFFChunk;

    TFourChars GetTypeID() override;
    // The kind of wrapper is chosen when the object is made, so this one remains a node whatever
    // type ID it is given.
    void SetTypeID(TFourChars value) override;
    TComPtr<IIFFChunk> GetChild(std::int32_t index) override;
    std::int32_t GetChildCount() override;
    // Does not look for an existing attribute with this ID. Use FindOrAddAttribute where one chunk
    // per ID is wanted.
    TComPtr<IIFFAttribute> AddAttribute(TFourChars id) override;
    TComPtr<IIFFNode> AddNode(TFourChars id, TFourChars typeID) override;
    // False for a negative index or when there is no such child; in both cases nothing is removed.
    bool RemoveChunk(std::int32_t index) override;
    bool RemoveAttribute(TFourChars id) override;
    bool RemoveNode(TFourChars id, TFourChars typeID) override;
    // For children that must be there: a miss raises EIFFChunkNotFound, so the result needs no
    // null test. The TryFind forms suit optional children.
    TComPtr<IIFFAttribute> FindAttribute(std::span<const TFourChars> ids) override;
    TComPtr<IIFFNode> FindNode(std::span<const TFourChars> ids) override;
    bool TryFindAttribute(std::span<const TFourChars> ids,
                          TComPtr<IIFFAttribute> &attribute) override;
    bool TryFindNode(std::span<const TFourChars> ids, TComPtr<IIFFNode> &node) override;
    // The base of the attribute writes on a node, so writing to an ID that isn't there yet creates
    // it.
    TComPtr<IIFFAttribute> FindOrAddAttribute(TFourChars id) override;
    TComPtr<IIFFNode> FindOrAddNode(TFourChars id, TFourChars typeID) override;
    bool
    ReadAttribute(TFourChars id, void *buffer, std::uint32_t size, std::uint32_t offset) override;
    // The attribute is added before the write is tried, so it stays in the node even when the
    // result is false.
    bool WriteAttribute(TFourChars id,
                        const void *buffer,
                        std::uint32_t size,
                        std::uint32_t offset) override;

    // The bodies of the typed methods from here on come from a macro in the source file, so the
    // names and parameter types must follow its pattern exactly. Bool kinds return the stored
    // integer unchanged: a stored 2 is read as 2, not 1.
    std::uint8_t ReadAttributeBool8(TFourChars id) override;
    bool TryReadAttributeBool8(TFourChars id, std::uint8_t &value) override;
    // The default also stands in for an attribute that exists but cannot be read, so it does not
    // prove that the attribute is missing.
    std::uint8_t ReadAttributeBool8Def(TFourChars id, const std::uint8_t &defaultValue) override;
    void WriteAttributeBool8(TFourChars id, const std::uint8_t &value) override;
    // Compares by truth, so any nonzero value with a nonzero default removes the attribute.
    void WriteAttributeBool8Def(TFourChars id,
                                const std::uint8_t &value,
                                const std::uint8_t &defaultValue) override;
    std::uint16_t ReadAttributeBool16(TFourChars id) override;
    bool TryReadAttributeBool16(TFourChars id, std::uint16_t &value) override;
    std::uint16_t ReadAttributeBool16Def(TFourChars id, const std::uint16_t &defaultValue) override;
    void WriteAttributeBool16(TFourChars id, const std::uint16_t &value) override;
    void WriteAttributeBool16Def(TFourChars id,
                                 const std::uint16_t &value,
                                 const std::uint16_t &defaultValue) override;
    std::uint32_t ReadAttributeBool32(TFourChars id) override;
    bool TryReadAttributeBool32(TFourChars id, std::uint32_t &value) override;
    std::uint32_t ReadAttributeBool32Def(TFourChars id, const std::uint32_t &defaultValue) override;
    void WriteAttributeBool32(TFourChars id, const std::uint32_t &value) override;
    void WriteAttributeBool32Def(TFourChars id,
                                 const std::uint32_t &value,
                                 const std::uint32_t &defaultValue) override;
    // The chunk does not record which kind was written. An Int8 of -1 is the byte 0xFF, and
    // reading it as UInt8 gives 255, so both sides must use the same kind.
    std::int8_t ReadAttributeInt8(TFourChars id) override;
    bool TryReadAttributeInt8(TFourChars id, std::int8_t &value) override;
    std::int8_t ReadAttributeInt8Def(TFourChars id, const std::int8_t &defaultValue) override;
    void WriteAttributeInt8(TFourChars id, const std::int8_t &value) override;
    void WriteAttributeInt8Def(TFourChars id,
                               const std::int8_t &value,
                               const std::int8_t &defaultValue) override;
    std::int16_t ReadAttributeInt16(TFourChars id) override;
    bool TryReadAttributeInt16(TFourChars id, std::int16_t &value) override;
    std::int16_t ReadAttributeInt16Def(TFourChars id, const std::int16_t &defaultValue) override;
    void WriteAttributeInt16(TFourChars id, const std::int16_t &value) override;
    void WriteAttributeInt16Def(TFourChars id,
                                const std::int16_t &value,
                                const std::int16_t &defaultValue) override;
    std::int32_t ReadAttributeInt32(TFourChars id) override;
    bool TryReadAttributeInt32(TFourChars id, std::int32_t &value) override;
    std::int32_t ReadAttributeInt32Def(TFourChars id, const std::int32_t &defaultValue) override;
    void WriteAttributeInt32(TFourChars id, const std::int32_t &value) override;
    void WriteAttributeInt32Def(TFourChars id,
                                const std::int32_t &value,
                                const std::int32_t &defaultValue) override;
    std::int64_t ReadAttributeInt64(TFourChars id) override;
    bool TryReadAttributeInt64(TFourChars id, std::int64_t &value) override;
    std::int64_t ReadAttributeInt64Def(TFourChars id, const std::int64_t &defaultValue) override;
    void WriteAttributeInt64(TFourChars id, const std::int64_t &value) override;
    void WriteAttributeInt64Def(TFourChars id,
                                const std::int64_t &value,
                                const std::int64_t &defaultValue) override;
    std::uint8_t ReadAttributeUInt8(TFourChars id) override;
    bool TryReadAttributeUInt8(TFourChars id, std::uint8_t &value) override;
    std::uint8_t ReadAttributeUInt8Def(TFourChars id, const std::uint8_t &defaultValue) override;
    void WriteAttributeUInt8(TFourChars id, const std::uint8_t &value) override;
    void WriteAttributeUInt8Def(TFourChars id,
                                const std::uint8_t &value,
                                const std::uint8_t &defaultValue) override;
    std::uint16_t ReadAttributeUInt16(TFourChars id) override;
    bool TryReadAttributeUInt16(TFourChars id, std::uint16_t &value) override;
    std::uint16_t ReadAttributeUInt16Def(TFourChars id, const std::uint16_t &defaultValue) override;
    void WriteAttributeUInt16(TFourChars id, const std::uint16_t &value) override;
    void WriteAttributeUInt16Def(TFourChars id,
                                 const std::uint16_t &value,
                                 const std::uint16_t &defaultValue) override;
    std::uint32_t ReadAttributeUInt32(TFourChars id) override;
    bool TryReadAttributeUInt32(TFourChars id, std::uint32_t &value) override;
    std::uint32_t ReadAttributeUInt32Def(TFourChars id, const std::uint32_t &defaultValue) override;
    void WriteAttributeUInt32(TFourChars id, const std::uint32_t &value) override;
    void WriteAttributeUInt32Def(TFourChars id,
                                 const std::uint32_t &value,
                                 const std::uint32_t &defaultValue) override;
    std::uint64_t ReadAttributeUInt64(TFourChars id) override;
    bool TryReadAttributeUInt64(TFourChars id, std::uint64_t &value) override;
    std::uint64_t ReadAttributeUInt64Def(TFourChars id, const std::uint64_t &defaultValue) override;
    void WriteAttributeUInt64(TFourChars id, const std::uint64_t &value) override;
    void WriteAttributeUInt64Def(TFourChars id,
                                 const std::uint64_t &value,
                                 const std::uint64_t &defaultValue) override;
    // Stored as the raw bytes of the float. The Def write compares exactly, without a tolerance,
    // so a value that differs from the default by rounding is written.
    float ReadAttributeFloat32(TFourChars id) override;
    bool TryReadAttributeFloat32(TFourChars id, float &value) override;
    float ReadAttributeFloat32Def(TFourChars id, const float &defaultValue) override;
    void WriteAttributeFloat32(TFourChars id, const float &value) override;
    void
    WriteAttributeFloat32Def(TFourChars id, const float &value, const float &defaultValue) override;
    double ReadAttributeFloat64(TFourChars id) override;
    bool TryReadAttributeFloat64(TFourChars id, double &value) override;
    double ReadAttributeFloat64Def(TFourChars id, const double &defaultValue) override;
    void WriteAttributeFloat64(TFourChars id, const double &value) override;
    void WriteAttributeFloat64Def(TFourChars id,
                                  const double &value,
                                  const double &defaultValue) override;
    // An empty attribute reads as an empty string without an error, while a missing one raises.
    // The Def form likewise returns the empty string, not the default, when the attribute exists
    // but is empty.
    AnsiString ReadAttributeAnsiString(TFourChars id) override;
    bool TryReadAttributeAnsiString(TFourChars id, AnsiString &value) override;
    AnsiString ReadAttributeAnsiStringDef(TFourChars id, const AnsiString &defaultValue) override;
    void WriteAttributeAnsiString(TFourChars id, const AnsiString &value) override;
    void WriteAttributeAnsiStringDef(TFourChars id,
                                     const AnsiString &value,
                                     const AnsiString &defaultValue) override;
    // The length is counted in wide characters, so data written as an AnsiString is not converted:
    // its bytes are simply taken in groups of one wide character.
    WideString ReadAttributeWideString(TFourChars id) override;
    bool TryReadAttributeWideString(TFourChars id, WideString &value) override;
    WideString ReadAttributeWideStringDef(TFourChars id, const WideString &defaultValue) override;
    void WriteAttributeWideString(TFourChars id, const WideString &value) override;
    void WriteAttributeWideStringDef(TFourChars id,
                                     const WideString &value,
                                     const WideString &defaultValue) override;

private:
    // Shared by the three reading forms of each kind. It is defined in the source file, so it can
    // be used only there.
    template <class T>
    bool TryReadValue(TFourChars id, T &value);
};

// A data chunk as an IIFFAttribute.
class TIFFAttribute final : public TIFFChunk<IIFFAttribute>
{
public:
    using TIFFChunk::TIFFChunk;

    // Changes the size without writing any data; the writing methods set the size themselves, so
    // there is no need to call this before them.
    void SetSize(std::uint32_t value) override;
    bool Read(void *buffer, std::uint32_t size, std::uint32_t offset) override;
    // Sets the size of the whole chunk to `size`, so it cannot be used to patch a few bytes in the
    // middle of longer data.
    bool Write(const void *buffer, std::uint32_t size, std::uint32_t offset) override;
    // Copies out of the chunk into the given stream, and returns false without touching that
    // stream when the chunk is empty.
    bool ReadStream(TStream &stream) override;
    // Replaces the chunk's data with the whole of the given stream, which is rewound first, so its
    // position before the call does not matter.
    bool WriteStream(TStream &stream) override;

    // These work on the chunk itself, with no search, so holding the attribute saves a lookup when
    // it is read or written repeatedly.
    std::uint8_t ReadBool8() override;
    bool TryReadBool8(std::uint8_t &value) override;
    void WriteBool8(const std::uint8_t &value) override;
    std::uint16_t ReadBool16() override;
    bool TryReadBool16(std::uint16_t &value) override;
    void WriteBool16(const std::uint16_t &value) override;
    std::uint32_t ReadBool32() override;
    bool TryReadBool32(std::uint32_t &value) override;
    void WriteBool32(const std::uint32_t &value) override;
    std::int8_t ReadInt8() override;
    bool TryReadInt8(std::int8_t &value) override;
    void WriteInt8(const std::int8_t &value) override;
    // The chunk size is not compared with the width of the kind: on a four-byte chunk this asks
    // for the first two bytes only.
    std::int16_t ReadInt16() override;
    bool TryReadInt16(std::int16_t &value) override;
    void WriteInt16(const std::int16_t &value) override;
    // Raises EIFFReadError on failure; the Try form returns false instead, after the output has
    // been set to zero.
    std::int32_t ReadInt32() override;
    bool TryReadInt32(std::int32_t &value) override;
    void WriteInt32(const std::int32_t &value) override;
    std::int64_t ReadInt64() override;
    bool TryReadInt64(std::int64_t &value) override;
    void WriteInt64(const std::int64_t &value) override;
    std::uint8_t ReadUInt8() override;
    bool TryReadUInt8(std::uint8_t &value) override;
    void WriteUInt8(const std::uint8_t &value) override;
    std::uint16_t ReadUInt16() override;
    bool TryReadUInt16(std::uint16_t &value) override;
    void WriteUInt16(const std::uint16_t &value) override;
    std::uint32_t ReadUInt32() override;
    bool TryReadUInt32(std::uint32_t &value) override;
    void WriteUInt32(const std::uint32_t &value) override;
    std::uint64_t ReadUInt64() override;
    bool TryReadUInt64(std::uint64_t &value) override;
    void WriteUInt64(const std::uint64_t &value) override;
    float ReadFloat32() override;
    bool TryReadFloat32(float &value) override;
    void WriteFloat32(const float &value) override;
    double ReadFloat64() override;
    bool TryReadFloat64(double &value) override;
    void WriteFloat64(const double &value) override;
    // Takes the whole chunk as text, so the string's length follows from the chunk size.
    AnsiString ReadAnsiString() override;
    bool TryReadAnsiString(AnsiString &value) override;
    void WriteAnsiString(const AnsiString &value) override;
    WideString ReadWideString() override;
    bool TryReadWideString(WideString &value) override;
    void WriteWideString(const WideString &value) override;

    // The value of a typed read of any kind; strings take the whole data.
    template <class T>
    bool TryReadValue(T &value);
    // Public, like the reading template, because TIFFNode calls both after casting the interface
    // pointer to this class.
    template <class T>
    void WriteValue(const T &value);
};

// The member definitions are in the source file only. These lines tell other files to link to the
// instantiations there, and wrapping a further interface would need a line here and one there.
extern template class TIFFChunk<IIFFNode>;
extern template class TIFFChunk<IIFFAttribute>;

} // namespace kelvara
