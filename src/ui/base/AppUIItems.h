#pragma once

#include "foundation/TMultiCastEvent.h"
#include "ui/base/JxInterfaceItemUIRoutines.h"

namespace kelvara {

class IJxInterfaceItemList;

// A provider of UI items: called with the asking code (the tree, a graph, the main window;
// an identity only), the objects the items are for and the items gathered so far. A
// provider that adds items replaces `items` with a new list of the old items and its own
// (AppendInterfaceItem) and never changes the list it received; `items` may be nil.
using TUIItemGetEvent = TDelegate<void(
    void *sender, const TInterfaceVector *objects, TComPtr<IJxInterfaceItemList> &items)>;

// The registry of UI-item providers, in registration order. Add appends (twice added runs
// twice); Remove drops the first registration equal to the delegate. Fire calls the
// providers registered when it starts, skips those removed meanwhile and swallows a
// provider's exception (what it had added stays). Main thread.
class TAppUIItems
    : public TMultiCastEvent<void *, const TInterfaceVector *, TComPtr<IJxInterfaceItemList> &>
{
public:
    // The object's own items (GetObjectUIItems), completed by the providers.
    TComPtr<IJxInterfaceItemList> GetUIItemsFor(IInterface *object, void *sender);
    // The items common (by name) to all the objects, completed by the providers.
    TComPtr<IJxInterfaceItemList> GetUIItemsFor(const TInterfaceVector *objects, void *sender);
};

// The program's registry; made by CreateAppUIItems at start-up. Raises Exception while
// there is none.
TAppUIItems &AppUIItems();
// The program's registry; nil while there is none.
TAppUIItems *FindAppUIItems() noexcept;
// Makes the registry when there is none.
void CreateAppUIItems();
void FreeAppUIItems() noexcept;

} // namespace kelvara
