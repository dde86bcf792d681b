/*
 * Makes an item appear elsewhere under a prefixed name by passing questions to a weakly held
 * contained item. Setting that item also connects the event sink, whose notifications go out again
 * through the forwarder's own event source. When the contained item hides, the forwarder frees
 * itself. CreateItemForwarder chooses between a property and an action forwarder, and the action
 * forwarder hands out the contained action itself when asked for IJxAction.
 */
#include "foundation/TJxInterfaceItemForwarder.h"

#include "foundation/IJxAttribute.h"
#include "foundation/IJxProperty.h"
#include "foundation/TJxInterfaceItemEventsSinkSingle.h"
#include "foundation/TJxInterfaceItemEventsSrc.h"
#include "foundation/TJxPropertyForwarder.h"
#include "foundation/TObjectRef.h"

namespace kelvara {

TJxPublishedItemForwarder::TJxPublishedItemForwarder(IInterface *controller)
    : TInterfaced(controller)
    , FContainedItemRef(CreateOwned<TObjectRef>(nullptr, /*keepAlive=*/false))
{
    FContainedItemRef->OnObjectHiding =
        TNotifyEvent(this, &TJxPublishedItemForwarder::ContainedItemHiding);
}

TJxPublishedItemForwarder::~TJxPublishedItemForwarder() = default;

void TJxPublishedItemForwarder::BeforeDestruction() noexcept
{
    // Unhooked before the base starts the teardown: a contained item hiding from then on would
    // otherwise call Free on an object already being destroyed.
    FContainedItemRef->OnObjectHiding = {};
    TInterfaced::BeforeDestruction();
}

IInterface *TJxPublishedItemForwarder::ContainedItem() const noexcept
{
    return FContainedItemRef->IFace();
}

std::string TJxPublishedItemForwarder::GetItemName()
{
    const TComPtr<IJxPublishedItem> item = ContainedPublishedItem();
    // With prefix "Pen." and a contained item "Color" the name is "Pen.Color"; without a contained
    // item it is just "Pen.".
    return item ? FItemNamePrefix + item->GetItemName() : FItemNamePrefix;
}

TComPtr<IJxPublishedItem> TJxPublishedItemForwarder::ContainedPublishedItem() const
{
    return Query<IJxPublishedItem>(ContainedItem());
}

void TJxPublishedItemForwarder::SetContainedPublishedItem(IInterface *item)
{
    FContainedItemRef->SetIFace(item);
}

void TJxPublishedItemForwarder::ContainedItemHiding(TObject * /*sender*/)
{
    // Nothing may touch the forwarder after this call.
    Free();
}

// Self and ConnectionPoints come from the bases, which are complete by the time the event source
// is built from them.
TJxInterfaceItemForwarder::TJxInterfaceItemForwarder(IInterface *controller)
    : TInterfaced(controller)
    , FInterfaceItemEventsSink(std::make_unique<TJxInterfaceItemEventsSinkSingle>())
    , FInterfaceItemEventsSrc(
          std::make_unique<TJxInterfaceItemEventsSrc>(Self(), ConnectionPoints()))
{
    FInterfaceItemEventsSink->OnInterfaceItemEnabledChanged =
        TNotifyBool(this, &TJxInterfaceItemForwarder::ContainedEnabledChanged);
    FInterfaceItemEventsSink->OnInterfaceItemVisibleChanged =
        TNotifyBool(this, &TJxInterfaceItemForwarder::ContainedVisibleChanged);
}

TJxInterfaceItemForwarder::~TJxInterfaceItemForwarder()
{
    // The event source is declared after the sink and so destroyed before it. Clearing the
    // handlers keeps a late notification from reaching the destroyed source.
    FInterfaceItemEventsSink->OnInterfaceItemEnabledChanged = {};
    FInterfaceItemEventsSink->OnInterfaceItemVisibleChanged = {};
}

TComPtr<IJxInterfaceItem> TJxInterfaceItemForwarder::ContainedInterfaceItem() const
{
    return Query<IJxInterfaceItem>(ContainedItem());
}

void TJxInterfaceItemForwarder::SetContainedPublishedItem(IInterface *item)
{
    // The reference is set first because the next line reads it back through ContainedItem. If
    // this raises, the sink is not touched; nil passes through both.
    TJxPublishedItemForwarder::SetContainedPublishedItem(item);
    FInterfaceItemEventsSink->SetIFace(ContainedItem());
}

WideString TJxInterfaceItemForwarder::GetItemDisplayName()
{
    // This getter and those below query the contained item on each call and cache nothing. The
    // second argument is the answer when there is none or it lacks the interface.
    return AskContained(&IJxInterfaceItem::GetItemDisplayName, WideString());
}

std::uint32_t TJxInterfaceItemForwarder::GetGroupID()
{
    return AskContained(&IJxInterfaceItem::GetGroupID, 0);
}

TUICategory TJxInterfaceItemForwarder::GetCategory()
{
    return AskContained(&IJxInterfaceItem::GetCategory, 0);
}

bool TJxInterfaceItemForwarder::GetEnabled()
{
    return AskContained(&IJxInterfaceItem::GetEnabled, false);
}

bool TJxInterfaceItemForwarder::GetVisible()
{
    return AskContained(&IJxInterfaceItem::GetVisible, false);
}

bool TJxInterfaceItemForwarder::GetGroupable()
{
    return AskContained(&IJxInterfaceItem::GetGroupable, false);
}

void TJxInterfaceItemForwarder::ContainedEnabledChanged(TObject * /*sender*/, bool newState)
{
    // Listeners receive the forwarder's controller as the source, not the contained item.
    FInterfaceItemEventsSrc->DoEnabledChanged(newState);
}

void TJxInterfaceItemForwarder::ContainedVisibleChanged(TObject * /*sender*/, bool newState)
{
    FInterfaceItemEventsSrc->DoVisibleChanged(newState);
}

HRESULT TJxActionForwarder::QueryInterface(const TGUID &iid, void **obj) noexcept
{
    // The returned interface belongs to the contained action, so querying it further does not lead
    // back to the forwarder. Once destruction has begun, the request goes to the base instead.
    if (iid == IJxAction::IID && !Destroying()) {
        IInterface *action = ContainedItem();
        // Without a contained item the request fails here and does not fall through to the base.
        if (action) {
            return action->QueryInterface(iid, obj);
        }
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    return TJxInterfaceItemForwarder::QueryInterface(iid, obj);
}

TComPtr<IJxAction> TJxActionForwarder::ContainedAction() const
{
    return Query<IJxAction>(ContainedItem());
}

TComPtr<IJxInterfaceItem>
CreateActionForwarder(IJxAction *action, IInterface *controller, std::string prefix)
{
    if (!action) {
        return {};
    }
    TJxActionForwarder *forwarder = CreateObject<TJxActionForwarder>(controller);
    // Taken before the calls below, so that a temporary reference released during them cannot free
    // the new forwarder. If one of them raises, this reference is released on the way out.
    const TComPtr<IJxInterfaceItem> result(static_cast<IJxInterfaceItem *>(forwarder));
    forwarder->SetItemNamePrefix(std::move(prefix));
    forwarder->SetContainedPublishedItem(action);
    return result;
}

TComPtr<IJxInterfaceItem>
CreateItemForwarder(IInterface *item, IInterface *controller, std::string prefix)
{
    // An attribute answers the property interface through its property (its controller).
    if (Supports<IJxAttribute>(item)) {
        return {};
    }
    // Tested before the action interface, so an object that supports both gets a property
    // forwarder.
    if (TComPtr<IJxProperty> property; Supports(item, property)) {
        const TComPtr<IJxProperty> forwarder =
            CreatePropertyForwarder(property.Get(), controller, std::move(prefix));
        return TComPtr<IJxInterfaceItem>(forwarder.Get());
    }
    if (TComPtr<IJxAction> action; Supports(item, action)) {
        return CreateActionForwarder(action.Get(), controller, std::move(prefix));
    }
    return {};
}

} // namespace kelvara
