#pragma once

#include "chunkfiles/TIFFStream.h"
#include "foundation/TInterfacedHideObject.h"
#include "foundation/TOwnInterfacedObject.h"
#include "signals/IMSMO.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// Which sink of a container's sub-objects is connected to which sources, by position, so that
// the connections can be saved with the container and made again between new objects.
// Indexes must lie within the list.
class IConnectionList : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{3544036D-B38A-4230-9AB9-AD3C01154D42}");

    virtual std::int32_t GetSinkCount() = 0;
    virtual TObjectIndices GetSinkIndices(std::int32_t nIndex) = 0;
    virtual std::int32_t GetConnectionCount(std::int32_t nIndex) = 0;
    virtual TObjectIndices GetSourceIndices(std::int32_t nIndex, std::int32_t nConnectionIndex) = 0;
    virtual std::uint32_t
    LoadFromIFFStream(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) = 0;
    virtual std::uint32_t SaveToIFFStream(TIFFStream *aIFF,
                                          PChunkItem &aChunk,
                                          bool &bParentChunk,
                                          std::uint32_t dwOptions) = 0;

protected:
    ~IConnectionList() = default;
};

// The result of a connection list's load that did not read its chunk whole.
inline constexpr std::uint32_t ConnectionListIncomplete = 1;

// A connection list saved as one CLST data chunk: the number of entries, then per entry the
// sink's position, the number of its sources and their positions (little-endian 32-bit
// integers). Made for one save or one load; it does not follow later changes.
class TCustomConnectionList : public TInterfaced<TInterfacedHideObject, IConnectionList>
{
public:
    KELVARA_CLASS_GUID("{A85BF14E-5C2B-427C-917A-073BDCB7654D}")

    using TInterfaced::TInterfaced;

    std::int32_t GetSinkCount() override;
    TObjectIndices GetSinkIndices(std::int32_t nIndex) override;
    std::int32_t GetConnectionCount(std::int32_t nIndex) override;
    TObjectIndices GetSourceIndices(std::int32_t nIndex, std::int32_t nConnectionIndex) override;
    std::int32_t TotalConnectionCount() const noexcept;

    // Reads the entries that lie wholly inside the chunk; an entry with a negative sink
    // position is skipped as damage. Result 0 when the chunk held exactly the entries its
    // count names, else ConnectionListIncomplete (a count the bytes do not reach, an entry
    // cut short, bytes over, a skipped entry, or data that cannot be read).
    std::uint32_t
    LoadFromIFFStream(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override;
    // With bParentChunk appends a CLST chunk to aChunk, else writes aChunk itself (removing it
    // when the list is empty). An empty list writes nothing. Result 0.
    std::uint32_t SaveToIFFStream(TIFFStream *aIFF,
                                  PChunkItem &aChunk,
                                  bool &bParentChunk,
                                  std::uint32_t dwOptions) override;

protected:
    void AddEntry(const TObjectIndices &aSink);
    void AddSource(const TObjectIndices &aSource);

private:
    std::vector<TObjectIndices> FSinkIndices;
    std::vector<std::vector<TObjectIndices>> FConnections;
};

// The connection list of a live container's sub-objects: every sink that is a sub-object or
// a sink of a sub-object sink container, with the leading run of its sources that lie inside
// the container (a source outside ends the run).
class TMSMOConnectionList : public TCustomConnectionList
{
public:
    KELVARA_CLASS_GUID("{EB85002F-E111-45D7-A742-8F25B81052BA}")

    explicit TMSMOConnectionList(IMSMO *aMSMO);

private:
    void RecordSink(IMSMO *aMSMO, ISink *aSink, const TObjectIndices &aIndex);
};

// Connects the live sub-objects of aMSMO as the list says, positions translated through
// aIndices. A sink's producers are connected before the sink uses their outputs; each entry
// is made once (a cycle ends there) and every entry is tried. True when every connection was
// made.
bool ApplyConnections(IMSMO *aMSMO, IConnectionList *aConnections, INewObjectIndices *aIndices);

} // namespace kelvara
