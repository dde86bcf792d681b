#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/IHide.h"
#include "foundation/TBaseOneSink.h"
#include "foundation/TEventSink.h"
#include "foundation/TOwned.h"

namespace kelvara {

// A weak reference to one object that has hide points: when the object hides, the
// reference drops it by itself and tells its owner (OnObjectHiding, OnObjectRemoving,
// OnObjectRemoved, Sender = the reference). It does not change the object's count unless
// KeepAlive is set, in which case it also holds a counted reference.
// Owned by its creator, who ends it with Free (also allowed inside any of its own events: it
// then goes when the operation that fired them, such as a hide notice or a retargeting, is
// over). Main thread only.
class TObjectRef : public TEventSink<TBaseOneSink, IHideEvents>
{
public:
    // Refers to `object` at once when not nil; raises the connection error when the object
    // has no hide points.
    explicit TObjectRef(IInterface *object = nullptr, bool keepAlive = false);
    ~TObjectRef() override;

    // Deletes the reference, or marks it to go when the operation under way is over.
    void Free() noexcept;

    IInterface *IFace() const noexcept { return Source(); }
    // Drops the current object, then refers to `object` (raising on failure) unless nil or
    // the reference was freed meanwhile.
    void SetIFace(IInterface *object);
    bool HasRef() const noexcept { return Source() != nullptr; }
    bool KeepAlive() const noexcept { return FKeepAlive; }
    void SetKeepAlive(bool value);

    TNotifyEvent OnObjectHiding;
    TNotifyEvent OnObjectRemoving;
    TNotifyEvent OnObjectRemoved;

    // The object hides: drops it, firing the three events. The disconnection completes even
    // when an event handler raises; the handler's exception then gives E_UNEXPECTED.
    HRESULT OnHiding(IInterface *source) override;

protected:
    virtual void DoObjectHiding();
    virtual void DoObjectRemoving();
    virtual void DoObjectRemoved();

    void DoConnected() override;
    void DoDisconnecting() override;
    void DoDisconnected() override;

    void EndConnections() noexcept override;

private:
    bool FKeepAlive;
    // A hide notice is being handled: a second one meanwhile is ignored.
    bool FProcessing = false;
};

} // namespace kelvara
