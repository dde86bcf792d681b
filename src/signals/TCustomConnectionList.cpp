/*
 * Holds a container's internal connections as two parallel vectors: one sink position per entry
 * and, at the same index, the positions of its sources. The lists are filled either from live
 * sub-objects by TMSMOConnectionList or from a chunk by LoadFromIFFStream; both go through
 * AddEntry first and then AddSource for that entry. SaveToIFFStream writes the same byte layout
 * that the load reads. ApplyConnections goes the other way and connects real sinks to real
 * sources, producers before their consumers.
 */
#include "signals/TCustomConnectionList.h"

#include "signals/IMIMO.h"
#include "signals/IndexChunks.h"
#include "signals/SignalChunkIDs.h"
#include "signals/TObjectIndices.h"

#include <algorithm>
#include <functional>
#include <map>

namespace kelvara {

namespace {

// The sink's two indices take 8 bytes and the source count 4, which gives 12; the load finds the
// count at offset 8.
constexpr std::size_t EntryHeaderSize = 12;
constexpr std::size_t IndicesSize = 8;

} // namespace

std::int32_t TCustomConnectionList::GetSinkCount()
{
    return static_cast<std::int32_t>(FSinkIndices.size());
}

TObjectIndices TCustomConnectionList::GetSinkIndices(std::int32_t nIndex)
{
    // A negative index turns into a huge unsigned value in the cast, so at() throws
    // std::out_of_range for it just as for an index past the end.
    return FSinkIndices.at(static_cast<std::size_t>(nIndex));
}

std::int32_t TCustomConnectionList::GetConnectionCount(std::int32_t nIndex)
{
    return static_cast<std::int32_t>(FConnections.at(static_cast<std::size_t>(nIndex)).size());
}

TObjectIndices TCustomConnectionList::GetSourceIndices(std::int32_t nIndex,
                                                       std::int32_t nConnectionIndex)
{
    return FConnections.at(static_cast<std::size_t>(nIndex))
        .at(static_cast<std::size_t>(nConnectionIndex));
}

std::int32_t TCustomConnectionList::TotalConnectionCount() const noexcept
{
    std::size_t total = 0;
    for (const auto &sources : FConnections) {
        total += sources.size();
    }
    return static_cast<std::int32_t>(total);
}

void TCustomConnectionList::AddEntry(const TObjectIndices &aSink)
{
    // Both vectors grow together; SaveToIFFStream indexes FConnections by positions in
    // FSinkIndices and relies on equal lengths.
    FSinkIndices.push_back(aSink);
    FConnections.emplace_back();
}

void TCustomConnectionList::AddSource(const TObjectIndices &aSource)
{
    // Goes to the newest entry. AddEntry must have been called before, as back() on an empty
    // vector is undefined.
    FConnections.back().push_back(aSource);
}

std::uint32_t TCustomConnectionList::LoadFromIFFStream(TIFFStream *aIFF,
                                                       PChunkItem aChunk,
                                                       std::uint32_t /*dwOptions*/)
{
    FSinkIndices.clear();
    FConnections.clear();
    const std::uint32_t size = aIFF->GetChunkSize(aChunk);
    std::vector<unsigned char> bytes(size);
    // The count alone takes 4 bytes. The old entries are already gone here, so a failed read
    // leaves an empty list.
    if (size < 4 || !aIFF->ReadChunkData(aChunk, bytes.data(), size, 0)) {
        return ConnectionListIncomplete;
    }
    // Counts are bounded by the bytes that are there; an entry cut short ends the list.
    const std::uint32_t count = GetUInt32(bytes.data());
    std::size_t pos = 4;
    std::uint32_t entry = 0;
    bool skipped = false;
    // pos never passes bytes.size(), so the unsigned subtraction cannot wrap.
    for (; entry < count && bytes.size() - pos >= EntryHeaderSize; ++entry) {
        const TObjectIndices sink = GetIndices(&bytes[pos]);
        const std::uint32_t sources = GetUInt32(&bytes[pos + 8]);
        pos += EntryHeaderSize;
        // Dividing the remaining bytes avoids the overflow that multiplying a large count by 8
        // could cause. With 20 bytes left and 3 sources named, 20 / 8 is 2, so the loop ends
        // before the entry is added.
        if (sources > (bytes.size() - pos) / IndicesSize) {
            break;
        }
        // An unusable entry is still stepped over source by source, which keeps pos at the start
        // of the next header.
        const bool usable = sink.nObjectIndex >= 0;
        skipped = skipped || !usable;
        if (usable) {
            AddEntry(sink);
        }
        for (std::uint32_t i = 0; i < sources; ++i, pos += IndicesSize) {
            if (usable) {
                AddSource(GetIndices(&bytes[pos]));
            }
        }
    }
    // One entry with one source takes 4 + 12 + 8 = 24 bytes. In a 28-byte chunk with count 1, pos
    // stops at 24 and the result is incomplete, yet the entry stays in the list.
    return entry == count && pos == bytes.size() && !skipped ? 0 : ConnectionListIncomplete;
}

std::uint32_t TCustomConnectionList::SaveToIFFStream(TIFFStream *aIFF,
                                                     PChunkItem &aChunk,
                                                     bool &bParentChunk,
                                                     std::uint32_t /*dwOptions*/)
{
    std::vector<unsigned char> bytes;
    PutInt32(bytes, static_cast<std::uint32_t>(FSinkIndices.size()));
    for (std::size_t i = 0; i < FSinkIndices.size(); ++i) {
        PutIndices(bytes, FSinkIndices[i]);
        PutInt32(bytes, static_cast<std::uint32_t>(FConnections[i].size()));
        for (const TObjectIndices &source : FConnections[i]) {
            PutIndices(bytes, source);
        }
    }
    const auto size = static_cast<std::uint32_t>(bytes.size());
    // Four bytes are just the count, so the list has no entries.
    if (size <= 4) {
        if (!bParentChunk) {
            // The removal gets a local copy, so the caller's aChunk variable keeps its value.
            PChunkItem chunk = aChunk;
            aIFF->RemoveChunk(chunk);
        }
        return 0;
    }
    PChunkItem target = aChunk;
    if (bParentChunk) {
        target = aIFF->AddChunkIn(aChunk, SignalChunkConnections, size);
    } else {
        aIFF->SetChunkSize(target, size);
    }
    (void)aIFF->WriteChunkData(target, bytes.data(), size, 0);
    return 0;
}

TMSMOConnectionList::TMSMOConnectionList(IMSMO *aMSMO)
{
    const std::int32_t count = aMSMO->GetSubObjectCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const TComPtr<IInterface> object = aMSMO->GetSubObject(i);
        // An object that answers to both interfaces is recorded as a plain sink, and its inner
        // sinks are not visited. An index of -1 in second place marks the object itself.
        if (const TComPtr<ISink> sink = Query<ISink>(object.Get())) {
            RecordSink(aMSMO, sink.Get(), {i, -1});
        } else if (const TComPtr<ISinkContainer> sinks = Query<ISinkContainer>(object.Get())) {
            for (std::int32_t j = 0; j < sinks->GetSinkCount(); ++j) {
                const TComPtr<ISink> inner = sinks->GetSink(j);
                RecordSink(aMSMO, inner.Get(), {i, j});
            }
        }
    }
}

namespace {

// The position of the sub-object that is `source`, or that holds it; -1 outside.
std::int32_t InsidePosition(IMSMO *aMSMO, ISource *source, bool &bItself)
{
    bItself = true;
    const std::int32_t position = aMSMO->IndexOfSubObject(source);
    if (position >= 0) {
        return position;
    }
    bItself = false;
    const TComPtr<IInterface> container = source->GetContainer();
    return container ? aMSMO->IndexOfSubObject(container.Get()) : -1;
}

} // namespace

void TMSMOConnectionList::RecordSink(IMSMO *aMSMO, ISink *aSink, const TObjectIndices &aIndex)
{
    if (aSink == nullptr) {
        return;
    }
    const std::int32_t count = aSink->GetSourceCount();
    bool itself = false;
    std::int32_t first = 0;
    // Leading outside sources are passed over. For sources outside, A, B, outside, C the search
    // stops at A, the loop below records A and B, and C is left out.
    while (first < count) {
        const TComPtr<ISource> source = aSink->GetSource(first);
        if (source && InsidePosition(aMSMO, source.Get(), itself) >= 0) {
            break;
        }
        ++first;
    }
    if (first == count) {
        return;
    }
    AddEntry(aIndex);
    for (std::int32_t k = first; k < count; ++k) {
        const TComPtr<ISource> source = aSink->GetSource(k);
        const std::int32_t position = source ? InsidePosition(aMSMO, source.Get(), itself) : -1;
        if (position < 0) {
            break;
        }
        // Without an ISourceContainer the source is passed over, but the run goes on.
        if (itself) {
            AddSource({position, -1});
        } else if (const TComPtr<ISourceContainer> container =
                       Query<ISourceContainer>(source->GetContainer().Get())) {
            AddSource({position, container->IndexOfOutput(source.Get())});
        }
    }
}

bool ApplyConnections(IMSMO *aMSMO, IConnectionList *aConnections, INewObjectIndices *aIndices)
{
    const std::int32_t count = aConnections->GetSinkCount();
    // The entries of each sink object, in entry order; keyed by the stored object index,
    // so that a large index read from a file allocates nothing for the numbers below it.
    std::map<std::int32_t, std::vector<std::int32_t>> groups;
    for (std::int32_t e = 0; e < count; ++e) {
        const std::int32_t object = aConnections->GetSinkIndices(e).nObjectIndex;
        if (object >= 0) {
            groups[object].push_back(e);
        }
    }
    std::vector<bool> done(static_cast<std::size_t>(count), false);

    std::function<bool(std::int32_t)> connectEntry = [&](std::int32_t e) -> bool {
        if (done[static_cast<std::size_t>(e)]) {
            return true;
        }
        // Marked before the recursion, so a cycle ends. If entry 0 needs entry 1 and entry 1 needs
        // entry 0, the inner call for 0 returns true at once, 1 is connected, then 0.
        done[static_cast<std::size_t>(e)] = true;
        const TComPtr<ISink> sink =
            ObjectIndexToSink(aConnections->GetSinkIndices(e), aMSMO, aIndices);
        if (!sink) {
            return false;
        }
        bool result = true;
        for (std::int32_t s = 0; s < aConnections->GetConnectionCount(e); ++s) {
            const TObjectIndices index = aConnections->GetSourceIndices(e, s);
            // Matched by object index alone, so all recorded sinks of the producing object are
            // connected, whichever of its outputs is used here.
            if (const auto group = groups.find(index.nObjectIndex); group != groups.end()) {
                for (const std::int32_t producer : group->second) {
                    // The call stands left of && so that an earlier failure does not short-circuit
                    // it.
                    result = connectEntry(producer) && result;
                }
            }
            const TComPtr<ISource> source = ObjectIndexToSource(index, aMSMO, aIndices);
            if (!source || sink->ConnectSource(source.Get()) != 0) {
                result = false;
            }
        }
        return result;
    };

    bool result = true;
    for (std::int32_t e = 0; e < count; ++e) {
        result = connectEntry(e) && result;
    }
    return result;
}

} // namespace kelvara
