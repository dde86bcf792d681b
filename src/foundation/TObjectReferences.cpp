#include "foundation/TObjectReferences.h"

#include <exception>

namespace kelvara {

TObjectReferences::TObjectReferences(bool keepAlive)
    : FKeepAlive(keepAlive)
{}

TObjectReferences::~TObjectReferences()
{
    MarkEnding();
    try {
        DisconnectAll();
    } catch (...) {
        // An owner's handler cannot stop the list's end.
    }
}

void TObjectReferences::Free() noexcept
{
    FreeWhenIdle();
}

void TObjectReferences::EndConnections() noexcept
{
    // The connection points hold the sink: disconnect first, so the list goes now and no
    // event reaches an owner that has let go of it.
    try {
        DisconnectAll();
    } catch (...) {
        // An owner's handler cannot stop the list's end.
    }
}

void TObjectReferences::Add(IInterface *object)
{
    const TBusyScope busy(*this);
    Connect(object);
}

bool TObjectReferences::Remove(IInterface *object)
{
    const TBusyScope busy(*this);
    return Disconnect(object);
}

void TObjectReferences::Clear()
{
    const TBusyScope busy(*this);
    DisconnectAll();
}

void TObjectReferences::SetKeepAlive(bool value)
{
    if (value == FKeepAlive) {
        return;
    }
    const TBusyScope busy(*this);
    FKeepAlive = value;
    // Copies, since a release may end an object, which then leaves the list.
    std::vector<TComPtr<IInterface>> objects;
    for (std::int32_t i = 0; i < Count(); ++i) {
        objects.emplace_back(Objects(i));
    }
    for (const TComPtr<IInterface> &object : objects) {
        if (value) {
            object->_AddRef();
        } else {
            object->_Release();
        }
    }
}

HRESULT TObjectReferences::OnHiding(IInterface *source)
{
    // Also nested, when a handler makes another listed object hide.
    const TBusyScope busy(*this);
    std::exception_ptr error;
    try {
        DoObjectHiding(source);
    } catch (...) {
        error = std::current_exception();
    }
    try {
        const std::int32_t index = IndexOf(source);
        if (index >= 0) {
            SetConnectionCount(index, 1);
            Disconnect(source);
        }
    } catch (...) {
        if (!error) {
            error = std::current_exception();
        }
    }
    // A Free from the handlers ends the list as the busy scope closes.
    return error ? E_UNEXPECTED : S_OK;
}

void TObjectReferences::DoObjectHiding(IInterface *object)
{
    if (OnObjectHiding) {
        OnObjectHiding(this, object);
    }
}

void TObjectReferences::DoObjectAdded(IInterface *object, std::int32_t index)
{
    if (OnObjectAdded) {
        OnObjectAdded(this, object, index);
    }
}

void TObjectReferences::DoObjectRemoving(IInterface *object, std::int32_t index)
{
    if (OnObjectRemoving) {
        OnObjectRemoving(this, object, index);
    }
}

void TObjectReferences::DoObjectRemoved(IInterface *object, std::int32_t index)
{
    if (OnObjectRemoved) {
        OnObjectRemoved(this, object, index);
    }
}

void TObjectReferences::DoSourceAdded(IInterface *source, std::int32_t index)
{
    // The list's own reference is given back: a weak list leaves the count alone.
    if (!FKeepAlive) {
        source->_Release();
    }
    DoObjectAdded(source, index);
}

void TObjectReferences::DoSourceRemoving(IInterface *source, std::int32_t index)
{
    if (!FKeepAlive) {
        source->_AddRef();
    }
    DoObjectRemoving(source, index);
}

void TObjectReferences::DoSourceRemoved(IInterface *source, std::int32_t index)
{
    DoObjectRemoved(source, index);
}

} // namespace kelvara
