#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/IHide.h"
#include "foundation/TBaseMultiSink.h"
#include "foundation/TEventSink.h"

namespace kelvara {

// Weak references to a list of objects that have hide points: an object that hides leaves
// the list by itself, whatever number of times it was added. Events tell the owner
// (Sender = the list). Objects keep their counts unless KeepAlive is set.
// Owned by its creator, who ends it with Free (also allowed inside its own events: it then
// goes when the operation that fired them is over). Main thread only.
class TObjectReferences : public TEventSink<TBaseMultiSink, IHideEvents>
{
public:
    explicit TObjectReferences(bool keepAlive = false);
    ~TObjectReferences() override;

    // Deletes the list, or marks it to go when the operation under way is over.
    void Free() noexcept;

    // Adds `object` (raising the connection error when it has no hide points); an object
    // already listed only gains a connection.
    void Add(IInterface *object);
    // Removes one connection of `object`; false when it is not listed.
    bool Remove(IInterface *object);
    void Clear();

    std::int32_t Count() const noexcept { return SourceCount(); }
    IInterface *Objects(std::int32_t index) const { return Source(index); }
    bool KeepAlive() const noexcept { return FKeepAlive; }
    // Adds or releases one count on every listed object, in list order.
    void SetKeepAlive(bool value);

    TNotifyIUnknown OnObjectHiding;
    TNotifyIUnknownIndex OnObjectAdded;
    TNotifyIUnknownIndex OnObjectRemoving;
    TNotifyIUnknownIndex OnObjectRemoved;

    // The object hides: removes it entirely. The removal completes even when an event
    // handler raises; the handler's exception then gives E_UNEXPECTED.
    HRESULT OnHiding(IInterface *source) override;

protected:
    virtual void DoObjectHiding(IInterface *object);
    virtual void DoObjectAdded(IInterface *object, std::int32_t index);
    virtual void DoObjectRemoving(IInterface *object, std::int32_t index);
    virtual void DoObjectRemoved(IInterface *object, std::int32_t index);

    void DoSourceAdded(IInterface *source, std::int32_t index) override;
    void DoSourceRemoving(IInterface *source, std::int32_t index) override;
    void DoSourceRemoved(IInterface *source, std::int32_t index) override;

    void EndConnections() noexcept override;

private:
    bool FKeepAlive;
};

} // namespace kelvara
