#include "foundation/TObjectRef.h"

#include <exception>

namespace kelvara {

TObjectRef::TObjectRef(IInterface *object, bool keepAlive)
    : FKeepAlive(keepAlive)
{
    SetIFace(object);
}

TObjectRef::~TObjectRef()
{
    MarkEnding();
    try {
        SetIFace(nullptr);
    } catch (...) {
        // An owner's handler cannot stop the reference's end.
    }
}

void TObjectRef::Free() noexcept
{
    FreeWhenIdle();
}

void TObjectRef::EndConnections() noexcept
{
    // The connection point holds the sink: disconnect first, so the reference goes now and
    // no event reaches an owner that has let go of it.
    try {
        SetIFace(nullptr);
    } catch (...) {
        // An owner's handler cannot stop the reference's end.
    }
}

void TObjectRef::SetIFace(IInterface *object)
{
    const TBusyScope busy(*this);
    Disconnect();
    // An owner that freed the reference in its events wants no new object.
    if (object && !FreePending()) {
        Connect(object);
    }
}

void TObjectRef::SetKeepAlive(bool value)
{
    if (value == FKeepAlive) {
        return;
    }
    FKeepAlive = value;
    if (IInterface *object = Source()) {
        if (value) {
            object->_AddRef();
        } else {
            object->_Release();
        }
    }
}

HRESULT TObjectRef::OnHiding(IInterface *)
{
    if (FProcessing) {
        return S_OK;
    }
    const TBusyScope busy(*this);
    FProcessing = true;
    std::exception_ptr error;
    try {
        DoObjectHiding();
    } catch (...) {
        error = std::current_exception();
    }
    // Disconnect completes even when a handler raises, so the reference never outlives
    // its object.
    try {
        SetIFace(nullptr);
    } catch (...) {
        if (!error) {
            error = std::current_exception();
        }
    }
    FProcessing = false;
    // A Free from the handlers ends the reference as the busy scope closes.
    return error ? E_UNEXPECTED : S_OK;
}

void TObjectRef::DoObjectHiding()
{
    if (OnObjectHiding) {
        OnObjectHiding(this);
    }
}

void TObjectRef::DoObjectRemoving()
{
    if (OnObjectRemoving) {
        OnObjectRemoving(this);
    }
}

void TObjectRef::DoObjectRemoved()
{
    if (OnObjectRemoved) {
        OnObjectRemoved(this);
    }
}

void TObjectRef::DoConnected()
{
    // The sink's own reference is given back: a weak reference leaves the count alone.
    if (!FKeepAlive) {
        Source()->_Release();
    }
}

void TObjectRef::DoDisconnecting()
{
    // The count is restored before the handler runs, so a raising handler cannot unbalance
    // the release that follows.
    if (!FKeepAlive) {
        Source()->_AddRef();
    }
    DoObjectRemoving();
}

void TObjectRef::DoDisconnected()
{
    DoObjectRemoved();
}

} // namespace kelvara
