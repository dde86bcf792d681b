#pragma once

#include "foundation/EventMethodTypes.h"

#include <memory>

namespace kelvara {

class IInterface;
class TJxInterfaceItemEventsSinkSingle;
class TObjectRef;

// The tie of a window's entry (an action, a menu entry, a popup menu) to the one interface
// item it shows: a reference that keeps the item alive and drops it when the item ends,
// and the item's enabled and visible events. `onHiding` runs when the item ends, with the
// reference as sender; `onEnabled` and `onVisible` on the item's state changes. The owner
// holds it as a member. Main thread.
class TInterfaceItemBinding
{
public:
    TInterfaceItemBinding(const TNotifyEvent &onHiding,
                          const TNotifyBool &onEnabled,
                          const TNotifyBool &onVisible);
    ~TInterfaceItemBinding();
    TInterfaceItemBinding(const TInterfaceItemBinding &) = delete;
    TInterfaceItemBinding &operator=(const TInterfaceItemBinding &) = delete;

    // The bound item; nil when none is bound or it has ended.
    IInterface *IFace() const noexcept;
    // Binds to `item`, dropping the one before; nil unbinds.
    void SetIFace(IInterface *item);
    // Stops the state events of an item that is ending; the reference drops it by itself.
    void StopEvents();

private:
    TObjectRef *FItemRef;
    std::unique_ptr<TJxInterfaceItemEventsSinkSingle> FEventsSink;
};

} // namespace kelvara
