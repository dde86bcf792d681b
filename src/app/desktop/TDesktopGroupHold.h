#pragma once

#include "app/desktop/Desktop_p.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFStream.h"
#include "platform/rtl/CategoryLog.h"
#include "signals/IMSMO.h"
#include "signals/TCustomConnectionList.h"
#include "signals/TCustomMSMO.h"
#include "signals/TObjectIndices.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kelvara {

inline bool AnyConnection(IConnectionList &aList)
{
    for (std::int32_t i = 0; i < aList.GetSinkCount(); ++i) {
        if (aList.GetConnectionCount(i) > 0) {
            return true;
        }
    }
    return false;
}

// Whether the "CLST" chunk directly inside aParent, when there is one, holds a whole
// connection list.
inline bool ConnectionChunkWhole(TIFFStream *aIFF, PChunkItem aParent, std::uint32_t dwOptions)
{
    PChunkItem chunk = aIFF->FindChunkIn(aParent, TFourChars::FromText("CLST"), 0);
    const TComPtr<IConnectionList> connections(CreateObject<TCustomConnectionList>());
    return chunk == nullptr || connections->LoadFromIFFStream(aIFF, chunk, dwOptions) == 0;
}

// Whether every sink and source the list names is an object of the group: false when a
// stored position names an object that was left out (a form that could not be made, a
// device record nothing took) or none at all.
inline bool
ConnectionEndsPresent(IMSMO *aGroup, IConnectionList &aConnections, INewObjectIndices *aIndices)
{
    for (std::int32_t e = 0; e < aConnections.GetSinkCount(); ++e) {
        if (!ObjectIndexToSink(aConnections.GetSinkIndices(e), aGroup, aIndices)) {
            return false;
        }
        for (std::int32_t s = 0; s < aConnections.GetConnectionCount(e); ++s) {
            if (!ObjectIndexToSource(aConnections.GetSourceIndices(e, s), aGroup, aIndices)) {
                return false;
            }
        }
    }
    return true;
}

// Connects the group's objects as the "CLST" chunk directly inside aParent says, stored
// positions translated through aIndices; nothing without the chunk. False when the list was
// not read whole or names an object that is not there (the connections that can be made
// are made). A connection that its sink refuses is the sink's to report: it asked the user
// or said why, so it is only logged here.
[[nodiscard]] inline bool ApplyConnectionChunk(TIFFStream *aIFF,
                                               PChunkItem aParent,
                                               IMSMO *aGroup,
                                               INewObjectIndices *aIndices,
                                               std::uint32_t dwOptions)
{
    PChunkItem chunk = aIFF->FindChunkIn(aParent, TFourChars::FromText("CLST"), 0);
    if (chunk == nullptr) {
        return true;
    }
    const TComPtr<IConnectionList> connections(CreateObject<TCustomConnectionList>());
    const bool whole = connections->LoadFromIFFStream(aIFF, chunk, dwOptions) == 0;
    const bool present = ConnectionEndsPresent(aGroup, *connections, aIndices);
    if (!ApplyConnections(aGroup, connections.Get(), aIndices) && whole && present) {
        LogLine("files", "a stored connection was refused by its sink");
    }
    return whole && present;
}

// The temporary group of a desktop save or load: holds its updates from the start and
// empties it on every way out.
class TDesktopGroupHold
{
public:
    TDesktopGroupHold()
        : FHold(CreateObject<TCustomSignalGroup>())
    {
        Group().BeginUpdate();
    }
    ~TDesktopGroupHold()
    {
        if (FUpdating) {
            Group().EndUpdate();
        }
        Group().Clear();
    }
    TDesktopGroupHold(const TDesktopGroupHold &) = delete;
    TDesktopGroupHold &operator=(const TDesktopGroupHold &) = delete;

    TCustomSignalGroup &Group() const { return *static_cast<TCustomSignalGroup *>(FHold.Get()); }
    IMSMO *MSMO() const { return FHold.Get(); }
    void EndUpdate()
    {
        FUpdating = false;
        Group().EndUpdate();
    }
    // A signal made from a stored form joins the group and `aCreated`; its stored place in
    // `aIndices` is present only when it was made. Answers whether it was made.
    [[nodiscard]] bool AddLoadedSignal(const TComPtr<ISignal> &aSignal,
                                       TObjectIndicesLoadToLive &aIndices,
                                       std::vector<TComPtr<ISignal>> &aCreated)
    {
        aIndices.Add(static_cast<bool>(aSignal));
        if (aSignal) {
            Group().Add(aSignal.Get());
            aCreated.push_back(aSignal);
        }
        return static_cast<bool>(aSignal);
    }
    // Ends the update and connects the group's objects as ApplyConnectionChunk does, with its
    // answer.
    [[nodiscard]] bool LoadConnections(TIFFStream *aIFF,
                                       PChunkItem aParent,
                                       INewObjectIndices *aIndices,
                                       std::uint32_t dwOptions)
    {
        EndUpdate();
        return ApplyConnectionChunk(aIFF, aParent, MSMO(), aIndices, dwOptions);
    }
    // Ends the update and writes the connections between the group's objects into aChunk;
    // nothing when no sink of the group is connected.
    void SaveConnections(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
    {
        EndUpdate();
        const TComPtr<IConnectionList> connections(CreateObject<TMSMOConnectionList>(MSMO()));
        if (AnyConnection(*connections)) {
            PChunkItem target = aChunk;
            bool parent = true;
            (void)connections->SaveToIFFStream(aIFF, target, parent, dwOptions);
        }
    }

private:
    TComPtr<IMSMO> FHold;
    bool FUpdating = true;
};

// A form of a signal object: a source, a block, a sink or a group.
inline bool IsSignalForm(PChunkItem aChunk)
{
    return aChunk->sID == kIFFRiffID
           && std::ranges::find(desktop_files::SignalForms, aChunk->sTypeID)
                  != desktop_files::SignalForms.end();
}

} // namespace kelvara
