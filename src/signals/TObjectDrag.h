#pragma once

#include "signals/SignalListRoutines.h"

#include <cstdint>

namespace kelvara {

class ISink;

// The payload of a drag of signal objects between views (object tree, toolbars, windows):
// the dragged objects in the order added, counted, duplicates kept. The window layer makes
// one when a drag starts and carries it in its drag events; a drop target reads the objects
// and decides what they mean to it. Owned by whoever starts the drag; main thread only.
class TObjectDrag
{
public:
    TObjectDrag() = default;

    void Clear() noexcept { FObjects.clear(); }
    // Nil is ignored.
    void AddObject(IInterface *aObject);
    // Every entry in order, nil entries included.
    void AddObjects(const TInterfaceList &aInterfaceList);
    // Nil outside 0 .. count-1.
    TComPtr<IInterface> GetObject(std::int32_t nIndex) const;
    std::int32_t GetObjectCount() const noexcept;
    // The list itself, for filling it directly.
    TInterfaceList &ObjectList() noexcept { return FObjects; }
    const TInterfaceList &ObjectList() const noexcept { return FObjects; }

private:
    TInterfaceList FObjects;
};

// Appends to aDest the sources the dragged objects stand for (ExpandSources): dragged
// sources as they are, each source container's outputs in index order.
void GetObjectDragSources(const TObjectDrag &aDrag, TInterfaceList &aDest);

// Whether the drag carries sources and `aSink` takes every one of them (Compatible): a drop
// target accepts such a drag as a whole or not at all.
bool DragSourcesCompatible(const TObjectDrag &aDrag, ISink &aSink);
// Connects each source the drag carries to `aSink`; the single results are not reported.
void ConnectDragSources(const TObjectDrag &aDrag, ISink &aSink);

} // namespace kelvara
