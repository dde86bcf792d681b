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
    TIFFChunk(IIFFStream *iff, PChunkItem chunk) noexcept
        : FIFF(iff)
        , FChunk(chunk)
    {}

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override;

    TFourChars GetID() override;
    void SetID(TFourChars value) override;
    std::uint32_t GetSize() override;
    TComPtr<IIFFChunk> Next() override;
    TComPtr<IIFFAttribute> NextAttribute(std::span<const TFourChars> ids) override;
    TComPtr<IIFFNode> NextNode(std::span<const TFourChars> ids) override;
    void Remove() override;

protected:
    // The chunk item; EIFFError when the wrapper refers to no living chunk.
    PChunkItem Item() const;

    TComPtr<IIFFStream> FIFF;
    PChunkItem FChunk;
};

#define KELVARA_IFF_NODE_KIND_OVERRIDES(Kind, Type)                                                \
    Type ReadAttribute##Kind(TFourChars id) override;                                              \
    bool TryReadAttribute##Kind(TFourChars id, Type &value) override;                              \
    Type ReadAttribute##Kind##Def(TFourChars id, const Type &defaultValue) override;               \
    void WriteAttribute##Kind(TFourChars id, const Type &value) override;                          \
    void WriteAttribute##Kind##Def(TFourChars id, const Type &value, const Type &defaultValue)     \
        override;

// A container chunk, or the virtual root, as an IIFFNode.
class TIFFNode final : public TIFFChunk<IIFFNode>
{
public:
    using TIFFChunk::TIFFChunk;

    TFourChars GetTypeID() override;
    void SetTypeID(TFourChars value) override;
    TComPtr<IIFFChunk> GetChild(std::int32_t index) override;
    std::int32_t GetChildCount() override;
    TComPtr<IIFFAttribute> AddAttribute(TFourChars id) override;
    TComPtr<IIFFNode> AddNode(TFourChars id, TFourChars typeID) override;
    bool RemoveChunk(std::int32_t index) override;
    bool RemoveAttribute(TFourChars id) override;
    bool RemoveNode(TFourChars id, TFourChars typeID) override;
    TComPtr<IIFFAttribute> FindAttribute(std::span<const TFourChars> ids) override;
    TComPtr<IIFFNode> FindNode(std::span<const TFourChars> ids) override;
    bool TryFindAttribute(std::span<const TFourChars> ids,
                          TComPtr<IIFFAttribute> &attribute) override;
    bool TryFindNode(std::span<const TFourChars> ids, TComPtr<IIFFNode> &node) override;
    TComPtr<IIFFAttribute> FindOrAddAttribute(TFourChars id) override;
    TComPtr<IIFFNode> FindOrAddNode(TFourChars id, TFourChars typeID) override;
    bool
    ReadAttribute(TFourChars id, void *buffer, std::uint32_t size, std::uint32_t offset) override;
    bool WriteAttribute(TFourChars id,
                        const void *buffer,
                        std::uint32_t size,
                        std::uint32_t offset) override;

    KELVARA_IFF_VALUE_KINDS(KELVARA_IFF_NODE_KIND_OVERRIDES)

private:
    template <class T>
    bool TryReadValue(TFourChars id, T &value);
};

#define KELVARA_IFF_ATTRIBUTE_KIND_OVERRIDES(Kind, Type)                                           \
    Type Read##Kind() override;                                                                    \
    bool TryRead##Kind(Type &value) override;                                                      \
    void Write##Kind(const Type &value) override;

// A data chunk as an IIFFAttribute.
class TIFFAttribute final : public TIFFChunk<IIFFAttribute>
{
public:
    using TIFFChunk::TIFFChunk;

    void SetSize(std::uint32_t value) override;
    bool Read(void *buffer, std::uint32_t size, std::uint32_t offset) override;
    bool Write(const void *buffer, std::uint32_t size, std::uint32_t offset) override;
    bool ReadStream(TStream &stream) override;
    bool WriteStream(TStream &stream) override;

    KELVARA_IFF_VALUE_KINDS(KELVARA_IFF_ATTRIBUTE_KIND_OVERRIDES)

    // The value of a typed read of any kind; strings take the whole data.
    template <class T>
    bool TryReadValue(T &value);
    template <class T>
    void WriteValue(const T &value);
};

extern template class TIFFChunk<IIFFNode>;
extern template class TIFFChunk<IIFFAttribute>;

} // namespace kelvara
