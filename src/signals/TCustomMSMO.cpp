/*
 * Bundles signal objects into one node that exposes some of their sinks and outputs, and saves and
 * loads the bundle with its connections. TCustomMSMO keeps three lists, the sub-objects, the
 * exposed sinks and the exposed outputs, and its file data name objects by their position in the
 * first. TCustomSignalGroup withdraws the exposed ends of a sub-object that leaves.
 * TCustomSignalCombiner instead rebuilds both end lists from the connections that cross the
 * boundary, and waits with that while an update is open. Loading creates the sub-objects before it
 * applies connections and ends, because these are resolved through the positions.
 */
#include "signals/TCustomMSMO.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "foundation/TObjectReferences.h"
#include "signals/IndexChunks.h"
#include "signals/SignalChunkIDs.h"
#include "signals/SignalFlags.h"
#include "signals/TCustomConnectionList.h"
#include "signals/TObjectIndices.h"

#include <algorithm>

namespace kelvara {

namespace {

// SIDX, RIDX and TIDX share one layout: a 32-bit count, then the entries. An entry takes 4 bytes
// in SIDX (one position) and 8 bytes in the other two (a pair of indices).
constexpr TFourChars ChunkSavedPositions = TFourChars::FromText("SIDX");
constexpr TFourChars ChunkSinkPositions = TFourChars::FromText("RIDX");
constexpr TFourChars ChunkOutputPositions = TFourChars::FromText("TIDX");
constexpr TFourChars GroupRIFF = TFourChars::FromText("RIFF");

// Tells the containers of sub-objects from the other children of the chunk. Saving removes old
// containers by this test and loading creates objects by it, so a container type that is not
// listed here would be passed over by both.
bool IsSubObjectChunk(PChunkItem chunk)
{
    static const TFourChars types[] = {TFourChars::FromText("SRC "),
                                       TFourChars::FromText("SINK"),
                                       TFourChars::FromText("MIMO"),
                                       TFourChars::FromText("MSMO")};
    return chunk->sID == GroupRIFF
           && std::find(std::begin(types), std::end(types), chunk->sTypeID) != std::end(types);
}

// The data of a direct child chunk; empty when there is none.
std::vector<unsigned char> ChildBytes(TIFFStream *aIFF, PChunkItem aChunk, TFourChars id)
{
    PChunkItem chunk = aIFF->FindChunkIn(aChunk, id, 1);
    if (chunk == nullptr) {
        return {};
    }
    // A failed read gives the same empty result as an absent chunk, which BoundedCount then turns
    // into zero entries.
    std::vector<unsigned char> bytes(aIFF->GetChunkSize(chunk));
    if (!aIFF->ReadChunkData(chunk, bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0)) {
        return {};
    }
    return bytes;
}

// The stored count, bounded by the entries the bytes hold.
std::size_t BoundedCount(const std::vector<unsigned char> &bytes, std::size_t entrySize)
{
    // Fewer than four bytes cannot even hold the count.
    if (bytes.size() < 4) {
        return 0;
    }
    // The stored count is not relied on alone, so a damaged one cannot lead to reads past the end.
    // With 20 bytes, 8-byte entries and a stored count of 5, (20 - 4) / 8 = 2 entries are used.
    return std::min<std::size_t>(GetUInt32(bytes.data()), (bytes.size() - 4) / entrySize);
}

std::vector<TObjectIndices> ReadIndices(TIFFStream *aIFF, PChunkItem aChunk, TFourChars id)
{
    const std::vector<unsigned char> bytes = ChildBytes(aIFF, aChunk, id);
    std::vector<TObjectIndices> indices(BoundedCount(bytes, 8));
    for (std::size_t i = 0; i < indices.size(); ++i) {
        // The 4 skips the count: entry 2 starts at byte 4 + 8 * 2 = 20.
        indices[i] = GetIndices(&bytes[4 + 8 * i]);
    }
    return indices;
}

// The translation of a load: stored positions count every sub-object at save time, the
// containers of the file only the saved ones; SIDX says which position each container had.
// Without a usable SIDX the k-th container stands for position k.
class TSavedPositionIndices final : public TObjectIndicesLoadToLive
{
public:
    // Entry k is the position that the k-th container had among all sub-objects at save time.
    std::vector<std::int32_t> SavedPositions;
    // Counts the containers met in the file, including those from which no object could be made.
    // LoadData must finish counting before the first translation, since GetCurrentIndex compares
    // this with the size of SavedPositions.
    std::int32_t Containers = 0;

    // Translates in two steps, from saved position to container number and from there, in the base
    // class, to the live index. If positions 0 and 2 were saved and 1 was not, SavedPositions is
    // {0, 2}, and saved position 2 becomes container 1 before the base class sees it.
    std::int32_t GetCurrentIndex(std::int32_t nOldObjectIndex) override
    {
        if (static_cast<std::int32_t>(SavedPositions.size()) != Containers) {
            return TObjectIndicesLoadToLive::GetCurrentIndex(nOldObjectIndex);
        }
        const auto found = std::find(SavedPositions.begin(), SavedPositions.end(), nOldObjectIndex);
        if (found == SavedPositions.end()) {
            // The sub-object at this position was not saved, so no container stands for it.
            return -1;
        }
        return TObjectIndicesLoadToLive::GetCurrentIndex(
            static_cast<std::int32_t>(found - SavedPositions.begin()));
    }
};

} // namespace

// All three lists keep their objects alive, so an exposed end is held by its own list as well as
// through its sub-object, and has to be removed from both to be let go.
TCustomMSMO::TCustomMSMO(IInterface *controller)
    : TSignalInterfaced(controller)
    , FSinks(new TObjectReferences(/*keepAlive=*/true))
    , FOutputs(new TObjectReferences(/*keepAlive=*/true))
    , FSubObjects(new TObjectReferences(/*keepAlive=*/true))
{}

TCustomMSMO::~TCustomMSMO()
{
    // The handlers of derived classes are gone already.
    FSubObjects->OnObjectAdded = {};
    FSubObjects->OnObjectRemoved = {};
    Clear();
    FSinks->Free();
    FOutputs->Free();
    FSubObjects->Free();
}

TComPtr<ISink> TCustomMSMO::GetSink(std::int32_t nIndex)
{
    return Query<ISink>(FSinks->Objects(nIndex));
}

std::int32_t TCustomMSMO::GetSinkCount()
{
    return FSinks->Count();
}

std::int32_t TCustomMSMO::IndexOfSink(IInterface *aSink)
{
    // One object can be reached through different interface pointers, but its IInterface is the
    // same each time, so the search compares that. A null argument gives -1.
    const TComPtr<IInterface> identity = aSink != nullptr ? Query<IInterface>(aSink) : nullptr;
    return identity ? FSinks->IndexOf(identity.Get()) : -1;
}

TComPtr<ISource> TCustomMSMO::GetOutput(std::int32_t nIndex)
{
    return Query<ISource>(FOutputs->Objects(nIndex));
}

std::int32_t TCustomMSMO::GetOutputCount()
{
    return FOutputs->Count();
}

std::int32_t TCustomMSMO::IndexOfOutput(IInterface *aOutput)
{
    const TComPtr<IInterface> identity = aOutput != nullptr ? Query<IInterface>(aOutput) : nullptr;
    return identity ? FOutputs->IndexOf(identity.Get()) : -1;
}

TComPtr<IInterface> TCustomMSMO::GetSubObject(std::int32_t nIndex)
{
    return TComPtr<IInterface>(FSubObjects->Objects(nIndex));
}

std::int32_t TCustomMSMO::GetSubObjectCount()
{
    return FSubObjects->Count();
}

std::int32_t TCustomMSMO::IndexOfSubObject(IInterface *aObject)
{
    const TComPtr<IInterface> identity = aObject != nullptr ? Query<IInterface>(aObject) : nullptr;
    return identity ? FSubObjects->IndexOf(identity.Get()) : -1;
}

// The end lists are emptied before the sub-objects, so a removal handler that runs for a
// sub-object finds no exposed ends left to withdraw or announce.
void TCustomMSMO::Clear()
{
    FSinks->Clear();
    FOutputs->Clear();
    FSubObjects->Clear();
}

// Changes the sub-object list only. Which ends are exposed is decided elsewhere, by LoadData or by
// the handlers of derived classes.
void TCustomMSMO::Add(ISignal *aSignal)
{
    FSubObjects->Add(aSignal);
}

void TCustomMSMO::AddSourceContainer(ISourceContainer *aSourceContainer)
{
    FSubObjects->Add(aSourceContainer);
}

void TCustomMSMO::AddSinkContainer(ISinkContainer *aSinkContainer)
{
    FSubObjects->Add(aSinkContainer);
}

void TCustomMSMO::Remove(IInterface *aObject)
{
    (void)FSubObjects->Remove(aObject);
}

// Updates nest: each call needs its own EndUpdate. This class only counts them;
// TCustomSignalCombiner is the one that acts when the count returns to zero.
void TCustomMSMO::BeginUpdate()
{
    ++FUpdateCount;
}

void TCustomMSMO::EndUpdate()
{
    // A surplus EndUpdate is ignored. If the count went to -1, the next BeginUpdate would only
    // bring it back to 0 and would hold nothing back.
    if (FUpdateCount > 0) {
        --FUpdateCount;
    }
}

// Called by LoadData when the registry makes no object from a container. Without a handler the
// result is null, and the class is then listed in FSkippedClasses.
TComPtr<ISignal> TCustomMSMO::DoCreateSignalFromIFFStream(TIFFStream *aIFF,
                                                          PChunkItem aChunk,
                                                          std::uint32_t dwOptions)
{
    return OnCreateSignalFromIFFStream ? OnCreateSignalFromIFFStream(this, aIFF, aChunk, dwOptions)
                                       : nullptr;
}

// A signal is inside when it is a sub-object itself or when its direct container is one, as with
// an output of a processing object in the list. Containers further out are not looked at, and null
// is not inside.
bool TCustomMSMO::IsInside(ISignal *aSignal)
{
    if (aSignal == nullptr) {
        return false;
    }
    if (IndexOfSubObject(aSignal) >= 0) {
        return true;
    }
    const TComPtr<IInterface> container = aSignal->GetContainer();
    return container && IndexOfSubObject(container.Get()) >= 0;
}

// A sink without sources answers false, since nothing inside feeds it.
bool TCustomMSMO::SourcesAllInside(ISink *aSink)
{
    const std::int32_t count = aSink->GetSourceCount();
    if (count == 0) {
        return false;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        if (!IsInside(aSink->GetSource(i).Get())) {
            return false;
        }
    }
    return true;
}

// An object that is itself a sink is judged by its own sources alone; only otherwise are the sinks
// it contains checked. An object that is neither has no inputs to fail the test and answers true.
bool TCustomMSMO::AllInputsInside(IInterface *aObject)
{
    if (const TComPtr<ISink> sink = Query<ISink>(aObject)) {
        return SourcesAllInside(sink.Get());
    }
    if (const TComPtr<ISinkContainer> sinks = Query<ISinkContainer>(aObject)) {
        for (std::int32_t i = 0; i < sinks->GetSinkCount(); ++i) {
            if (!SourcesAllInside(sinks->GetSink(i).Get())) {
                return false;
            }
        }
    }
    return true;
}

// Gives the address of an end as stored in the file: {3, -1} is sub-object 3 itself, {3, 1} is the
// end with index 1 inside sub-object 3, and {-1, -1} is an end that belongs to no sub-object.
TObjectIndices TCustomMSMO::PositionOf(IInterface *aEnd, bool bSink)
{
    const std::int32_t position = IndexOfSubObject(aEnd);
    if (position >= 0) {
        return {position, -1};
    }
    const TComPtr<ISignal> signal = Query<ISignal>(aEnd);
    const TComPtr<IInterface> container = signal ? signal->GetContainer() : nullptr;
    if (container) {
        const std::int32_t holder = IndexOfSubObject(container.Get());
        // The caller must say which kind of end it means, because a container can have both and
        // numbers them separately: its sink 0 and its output 0 are both stored as {holder, 0}.
        if (bSink) {
            if (const TComPtr<ISinkContainer> sinks = Query<ISinkContainer>(container.Get());
                sinks && holder >= 0) {
                return {holder, sinks->IndexOfSink(aEnd)};
            }
        } else if (const TComPtr<ISourceContainer> outputs =
                       Query<ISourceContainer>(container.Get());
                   outputs && holder >= 0) {
            return {holder, outputs->IndexOfOutput(aEnd)};
        }
    }
    return {-1, -1};
}

// Writes the position chunks, the connections and then one container per sub-object. Each part
// first replaces or removes what an earlier save left in the same chunk, so saving again does not
// mix two states.
std::uint32_t TCustomMSMO::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    // When embedded, the fields of the base class are not written and the result is 0; the chunks
    // below are written either way.
    const std::uint32_t result =
        FEmbedded ? 0 : TSignalInterfaced::SaveData(aIFF, aChunk, dwOptions);
    TIFFHelper fields(aIFF, aChunk);

    std::vector<unsigned char> saved;
    std::vector<std::int32_t> positions;
    for (std::int32_t i = 0; i < FSubObjects->Count(); ++i) {
        // Only an ISignal can be saved through SaveToIFFStream below. Other sub-objects still
        // occupy a position, so with a non-signal at position 1 of three the list becomes {0, 2}.
        if (Query<ISignal>(FSubObjects->Objects(i))) {
            positions.push_back(i);
        }
    }
    PutInt32(saved, static_cast<std::uint32_t>(positions.size()));
    for (const std::int32_t position : positions) {
        PutInt32(saved, static_cast<std::uint32_t>(position));
    }
    (void)fields.Write(
        ChunkSavedPositions, saved.data(), static_cast<std::uint32_t>(saved.size()), true);

    const auto writeEnds = [&](TObjectReferences &ends, TFourChars id, bool bSink) {
        // An empty list is stored as no chunk at all. The one from an earlier save has to go, or
        // loading would bring its ends back.
        if (ends.Count() == 0) {
            aIFF->RemoveChunkFrom(aChunk, id);
            return;
        }
        std::vector<unsigned char> bytes;
        PutInt32(bytes, static_cast<std::uint32_t>(ends.Count()));
        for (std::int32_t i = 0; i < ends.Count(); ++i) {
            PutIndices(bytes, PositionOf(ends.Objects(i), bSink));
        }
        (void)fields.Write(id, bytes.data(), static_cast<std::uint32_t>(bytes.size()), true);
    };
    writeEnds(*FSinks, ChunkSinkPositions, true);
    writeEnds(*FOutputs, ChunkOutputPositions, false);

    aIFF->RemoveChunkFrom(aChunk, SignalChunkConnections);
    const TComPtr<IConnectionList> connections(
        CreateObject<TMSMOConnectionList>(static_cast<IMSMO *>(this)));
    PChunkItem chunk = aChunk;
    bool parent = true;
    (void)connections->SaveToIFFStream(aIFF, chunk, parent, 0);

    // Over an earlier save the old sub-object containers go, or loading would find both sets.
    for (PChunkItem child = aChunk->pDeeper; child != nullptr;) {
        // The sibling is read before the removal, since the child may not be used afterwards.
        PChunkItem next = child->pLower;
        if (IsSubObjectChunk(child)) {
            aIFF->RemoveChunk(child);
        }
        child = next;
    }
    // Containers are written in the order of the positions in SIDX, which is what lets loading
    // match the k-th container with the k-th entry.
    for (const std::int32_t position : positions) {
        IInterface *object = FSubObjects->Objects(position);
        const TComPtr<ISignal> signal = Query<ISignal>(object);
        // Decided for each object on its own. The flag tells it that its inputs are saved beside
        // it, so that a TCustomMIMO, for example, can leave out samples that it computes again
        // after loading.
        const std::uint32_t options =
            dwOptions | (AllInputsInside(object) ? LoadSaveInputsInside : 0);
        // Set anew on each pass, so that every container starts from aChunk whatever the previous
        // call left in these variables.
        PChunkItem container = aChunk;
        bool parentChunk = true;
        (void)signal->SaveToIFFStream(aIFF, container, parentChunk, options);
    }
    return result;
}

// Replaces the whole content. The order matters: all containers are read first, so that the
// translation of positions is complete when connections and exposed ends are looked up through it.
std::uint32_t TCustomMSMO::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    Clear();
    FSkippedClasses.clear();
    const std::uint32_t result = TSignalInterfaced::LoadData(aIFF, aChunk, dwOptions);

    TComPtr<IConnectionList> connections;
    // The list is only read here. It is applied further down, once the objects it connects exist.
    if (PChunkItem chunk = aIFF->FindChunkIn(aChunk, SignalChunkConnections, 1)) {
        connections = TComPtr<IConnectionList>(CreateObject<TCustomConnectionList>());
        (void)connections->LoadFromIFFStream(aIFF, chunk, 0);
    }

    auto *indices = CreateObject<TSavedPositionIndices>();
    // Holds a reference for the rest of the method, while the raw pointer beside it gives access
    // to the fields of the class.
    const TComPtr<INewObjectIndices> holdIndices(indices);
    const std::vector<unsigned char> saved = ChildBytes(aIFF, aChunk, ChunkSavedPositions);
    indices->SavedPositions.resize(BoundedCount(saved, 4));
    for (std::size_t i = 0; i < indices->SavedPositions.size(); ++i) {
        indices->SavedPositions[i] = static_cast<std::int32_t>(GetUInt32(&saved[4 + 4 * i]));
    }

    TAvailableSignals &registry = GetAvailableSignals();
    for (PChunkItem child = aChunk->pDeeper; child != nullptr; child = child->pLower) {
        if (!IsSubObjectChunk(child)) {
            continue;
        }
        // Counted before the creation is tried, so that a container that yields no object still
        // keeps its place in the comparison with SavedPositions.
        ++indices->Containers;
        TComPtr<ISignal> signal = registry.CreateSignalFromIFFStream(aIFF, child, 0);
        if (!signal) {
            signal = DoCreateSignalFromIFFStream(aIFF, child, 0);
        }
        // Failures are recorded too. The translation thus has one entry per container, and an
        // object that could not be made does not shift the ones after it.
        indices->Add(static_cast<bool>(signal));
        if (signal) {
            Add(signal.Get());
        } else {
            // Keeps the class ID of the container, or an empty GUID when the field cannot be read.
            FSkippedClasses.push_back(
                TIFFHelper(aIFF, child).ReadGUID(SignalChunkClassID, TGUID{}));
        }
    }

    auto *self = static_cast<IMSMO *>(this);
    if (connections) {
        (void)ApplyConnections(self, connections.Get(), indices);
    }
    for (const TObjectIndices &index : ReadIndices(aIFF, aChunk, ChunkSinkPositions)) {
        // An end that resolves to nothing, for instance because its sub-object could not be
        // created, is left out, and the other ends still load.
        if (const TComPtr<ISink> sink = ObjectIndexToSink(index, self, indices)) {
            FSinks->Add(sink.Get());
        }
    }
    // The change is reported once, after all outputs are in, and only when the file has the chunk
    // at all.
    if (aIFF->FindChunkIn(aChunk, ChunkOutputPositions, 1) != nullptr) {
        for (const TObjectIndices &index : ReadIndices(aIFF, aChunk, ChunkOutputPositions)) {
            if (const TComPtr<ISource> output = ObjectIndexToSource(index, self, indices)) {
                FOutputs->Add(output.Get());
            }
        }
        Changed(ChangeOutputList);
    }
    return result;
}

TCustomSignalGroup::TCustomSignalGroup(IInterface *controller)
    : TCustomMSMO(controller)
{
    SubObjects().OnObjectRemoved =
        TNotifyIUnknownIndex(this, &TCustomSignalGroup::SubObjectRemoved);
}

TCustomSignalGroup::~TCustomSignalGroup()
{
    // The handler for additions can belong to a derived class, as in TCustomSignalCombiner, whose
    // part of the object has ended by now. The one for removals stays set for Clear, which has to
    // run here while the group that the handler uses still exists; the base destructor drops both
    // before it clears again.
    SubObjects().OnObjectAdded = {};
    Clear();
}

// Detaches a sub-object that has left the list and withdraws its ends. What counts as its ends
// depends on its kind, so the interfaces are tried from the broadest to the plainest.
void TCustomSignalGroup::SubObjectRemoved(TObject * /*sender*/,
                                          IInterface *aObject,
                                          std::int32_t /*nIndex*/)
{
    HoldChanges(false);
    struct TRelease
    {
        TCustomSignalGroup *Group;
        // The destructor pairs the hold with its release on every way out of the method, including
        // an exception.
        ~TRelease() { Group->ReleaseChanges(); }
    } release{this};

    const TComPtr<ISignal> signal = Query<ISignal>(aObject);
    if (signal) {
        const TComPtr<IInterface> container = signal->GetContainer();
        // The container is reset only if it is this group; an object that already belongs to
        // another one keeps it.
        if (container && container.Get() == Self()) {
            signal->SetContainer(nullptr);
        }
    }
    // Each output that leaves FOutputs is announced on its own; the hold above merges
    // them for the listeners.
    const auto removeOutput = [&](IInterface *output) {
        // Remove answers whether the output was exposed, so outputs that were never in the list
        // cause no announcement.
        if (output != nullptr && Outputs().Remove(output)) {
            Changed(ChangeOutputList);
        }
    };
    const auto removeSink = [&](IInterface *sink) {
        if (sink != nullptr) {
            (void)Sinks().Remove(sink);
        }
    };
    const auto removeOutputsOf = [&](ISourceContainer *outputs) {
        for (std::int32_t i = 0; i < outputs->GetOutputCount(); ++i) {
            removeOutput(outputs->GetOutput(i).Get());
        }
    };
    const auto removeSinksOf = [&](ISinkContainer *sinks) {
        for (std::int32_t i = 0; i < sinks->GetSinkCount(); ++i) {
            removeSink(sinks->GetSink(i).Get());
        }
    };
    // The order of the tests matters because an object can answer to several of them. A processing
    // object is also an ISink, so testing for a plain sink first would withdraw its input and
    // leave its outputs exposed.
    if (const TComPtr<IMSMO> msmo = Query<IMSMO>(aObject)) {
        for (std::int32_t i = 0; i < msmo->GetSinkCount(); ++i) {
            removeSink(msmo->GetSink(i).Get());
        }
        for (std::int32_t i = 0; i < msmo->GetOutputCount(); ++i) {
            removeOutput(msmo->GetOutput(i).Get());
        }
    } else if (const TComPtr<ISource> source = Query<ISource>(aObject)) {
        removeOutput(source.Get());
    } else if (const TComPtr<IMIMO> mimo = Query<IMIMO>(aObject)) {
        // The temporary pointer returned by Query lives until the call ends, so the raw pointer
        // passed on stays valid during it.
        removeSink(Query<ISink>(aObject).Get());
        if (const TComPtr<ISourceContainer> outputs = Query<ISourceContainer>(aObject)) {
            removeOutputsOf(outputs.Get());
        }
    } else if (const TComPtr<ISink> sink = Query<ISink>(aObject)) {
        removeSink(sink.Get());
    } else if (const TComPtr<ISourceContainer> outputs = Query<ISourceContainer>(aObject)) {
        removeOutputsOf(outputs.Get());
    } else if (const TComPtr<ISinkContainer> sinks = Query<ISinkContainer>(aObject)) {
        removeSinksOf(sinks.Get());
    }
}

TCustomSignalCombiner::TCustomSignalCombiner(IInterface *controller)
    : TCustomSignalGroup(controller)
{
    SubObjects().OnObjectAdded = TNotifyIUnknownIndex(this, &TCustomSignalCombiner::SubObjectAdded);
}

// The rebuild waits for the outermost EndUpdate. Ten additions between BeginUpdate and EndUpdate
// set the flag ten times and rebuild the lists once.
void TCustomSignalCombiner::EndUpdate()
{
    TCustomSignalGroup::EndUpdate();
    if (UpdateCount() == 0 && FUpdateInOutputListsNeeded) {
        UpdateInOutputLists();
    }
}

void TCustomSignalCombiner::SubObjectAdded(TObject *, IInterface *, std::int32_t)
{
    RequestUpdate();
}

void TCustomSignalCombiner::SubObjectRemoved(TObject *, IInterface *, std::int32_t)
{
    RequestUpdate();
}

// Rebuilds at once, or marks the need while an update is open.
void TCustomSignalCombiner::RequestUpdate()
{
    // During a load the end lists come from the file. A rebuild now would work on objects whose
    // connections have not been applied yet.
    if (IsLoading()) {
        return;
    }
    if (UpdateCount() > 0) {
        FUpdateInOutputListsNeeded = true;
    } else {
        UpdateInOutputLists();
    }
}

// One source from outside is enough. A sink without sources answers false, so an unconnected input
// is not exposed.
bool TCustomSignalCombiner::HasOutsideSource(ISink *aSink)
{
    for (std::int32_t i = 0; i < aSink->GetSourceCount(); ++i) {
        if (!IsInside(aSink->GetSource(i).Get())) {
            return true;
        }
    }
    return false;
}

// The mirror of HasOutsideSource: an output that nobody consumes, or that is consumed only inside,
// is not exposed.
bool TCustomSignalCombiner::HasOutsideSink(ISource *aOutput)
{
    for (std::int32_t i = 0; i < aOutput->GetSinkCount(); ++i) {
        if (!IsInside(aOutput->GetSink(i).Get())) {
            return true;
        }
    }
    return false;
}

// Works the two lists out afresh from the current connections. If A feeds B inside and C outside,
// A becomes an output, while B becomes a sink only if it has another source that lies outside.
void TCustomSignalCombiner::UpdateInOutputLists()
{
    Sinks().Clear();
    const std::int32_t before = Outputs().Count();
    Outputs().Clear();
    const auto exposeOutputs = [&](ISourceContainer *outputs) {
        for (std::int32_t i = 0; i < outputs->GetOutputCount(); ++i) {
            const TComPtr<ISource> output = outputs->GetOutput(i);
            if (output && HasOutsideSink(output.Get())) {
                Outputs().Add(output.Get());
            }
        }
    };
    for (std::int32_t n = 0; n < SubObjects().Count(); ++n) {
        IInterface *object = SubObjects().Objects(n);
        const bool isSignal = static_cast<bool>(Query<ISignal>(object));
        const TComPtr<ISource> source = Query<ISource>(object);
        const TComPtr<IMIMO> mimo = Query<IMIMO>(object);
        const TComPtr<ISink> sink = Query<ISink>(object);
        // Plain sources, processing objects and plain sinks are told apart in this order; a
        // processing object is a sink too and would lose its outputs in the sink branch. Whatever
        // is left is treated as a container of outputs, of sinks or of both.
        if (isSignal && source) {
            if (HasOutsideSink(source.Get())) {
                Outputs().Add(source.Get());
            }
        } else if (isSignal && mimo) {
            if (HasOutsideSource(sink.Get())) {
                Sinks().Add(sink.Get());
            }
            if (const TComPtr<ISourceContainer> outputs = Query<ISourceContainer>(object)) {
                exposeOutputs(outputs.Get());
            }
        } else if (isSignal && sink) {
            if (HasOutsideSource(sink.Get())) {
                Sinks().Add(sink.Get());
            }
        } else {
            if (const TComPtr<ISourceContainer> outputs = Query<ISourceContainer>(object)) {
                exposeOutputs(outputs.Get());
            }
            if (const TComPtr<ISinkContainer> sinks = Query<ISinkContainer>(object)) {
                for (std::int32_t i = 0; i < sinks->GetSinkCount(); ++i) {
                    const TComPtr<ISink> inner = sinks->GetSink(i);
                    if (inner && HasOutsideSource(inner.Get())) {
                        Sinks().Add(inner.Get());
                    }
                }
            }
        }
    }
    // Cleared after a direct rebuild as well, so that a later EndUpdate does not repeat the work.
    FUpdateInOutputListsNeeded = false;
    if (Outputs().Count() != before) {
        Changed(ChangeOutputList);
    }
}

void TCustomSinkContainer::Add(ISink *aSink)
{
    // Null and sinks already in the list are ignored, so each sink appears once and keeps its
    // first index.
    if (aSink != nullptr && IndexOf(aSink) < 0) {
        FSinkList.emplace_back(Query<ISink>(aSink));
    }
}

TComPtr<ISink> TCustomSinkContainer::GetSink(std::int32_t nIndex)
{
    // A negative index becomes a huge value in the cast, so at() throws std::out_of_range for it
    // just as for one past the end.
    return FSinkList.at(static_cast<std::size_t>(nIndex));
}

std::int32_t TCustomSinkContainer::GetSinkCount()
{
    return static_cast<std::int32_t>(FSinkList.size());
}

std::int32_t TCustomSinkContainer::IndexOf(IInterface *aSink)
{
    const TComPtr<IInterface> identity = aSink != nullptr ? Query<IInterface>(aSink) : nullptr;
    for (std::size_t i = 0; i < FSinkList.size(); ++i) {
        // Both sides are compared by their IInterface, so a sink is found whichever of its
        // interfaces the caller holds.
        if (Query<IInterface>(FSinkList[i].Get()).Get() == identity.Get()) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

} // namespace kelvara
