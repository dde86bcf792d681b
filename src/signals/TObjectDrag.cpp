/*
 * Collects dragged objects and offers the sources among them to a sink. The check and the
 * connection each expand the list anew through GetObjectDragSources, so both judge the drag's
 * content at the time of their call. Neither calls the other; a caller wanting all or nothing asks
 * DragSourcesCompatible first.
 */
#include "signals/TObjectDrag.h"

#include "signals/ISink.h"
#include "signals/ISource.h"

namespace kelvara {

void TObjectDrag::AddObject(IInterface *aObject)
{
    if (aObject != nullptr) {
        FObjects.emplace_back(aObject);
    }
}

void TObjectDrag::AddObjects(const TInterfaceList &aInterfaceList)
{
    FObjects.insert(FObjects.end(), aInterfaceList.begin(), aInterfaceList.end());
}

TComPtr<IInterface> TObjectDrag::GetObject(std::int32_t nIndex) const
{
    if (nIndex < 0 || nIndex >= GetObjectCount()) {
        return nullptr;
    }
    return FObjects[static_cast<std::size_t>(nIndex)];
}

std::int32_t TObjectDrag::GetObjectCount() const noexcept
{
    return static_cast<std::int32_t>(FObjects.size());
}

void GetObjectDragSources(const TObjectDrag &aDrag, TInterfaceList &aDest)
{
    ExpandSources(aDrag.ObjectList(), aDest);
}

bool DragSourcesCompatible(const TObjectDrag &aDrag, ISink &aSink)
{
    TInterfaceList objects;
    GetObjectDragSources(aDrag, objects);
    // Without this test an empty list would pass the loop and count as compatible.
    if (objects.empty()) {
        return false;
    }
    for (const TComPtr<IInterface> &object : objects) {
        const TComPtr<ISource> source = Query<ISource>(object.Get());
        if (!source || !aSink.Compatible(source.Get())) {
            return false;
        }
    }
    return true;
}

void ConnectDragSources(const TObjectDrag &aDrag, ISink &aSink)
{
    TInterfaceList objects;
    GetObjectDragSources(aDrag, objects);
    for (const TComPtr<IInterface> &object : objects) {
        // An entry that is no source is skipped here, whereas the check above refuses the whole
        // drag for it.
        if (const TComPtr<ISource> source = Query<ISource>(object.Get())) {
            (void)aSink.ConnectSource(source.Get());
        }
    }
}

} // namespace kelvara
