#pragma once

#include "foundation/IJxAction.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/TInterfacedHideObject.h"
#include "foundation/TOwned.h"

#include <memory>
#include <string>
#include <type_traits>

namespace kelvara {

class TObjectRef;
class TJxInterfaceItemEventsSinkSingle;
class TJxInterfaceItemEventsSrc;

// An item that stands for the item of another object and republishes it elsewhere, by
// default under the contained item's name with a prefix in front. The contained item is a
// weak reference: when it ends, the forwarder first announces its own end and then frees
// itself, so lists holding it drop it. Without a contained item it answers nil or empty.
// Aggregated by a controller or stand-alone and reference counted. An aggregated one lives
// until its contained item ends or the controller frees it; either must happen before the
// controller goes. Main thread only.
class TJxPublishedItemForwarder : public TInterfaced<TInterfacedHideObject, IJxPublishedItem>
{
public:
    explicit TJxPublishedItemForwarder(IInterface *controller = nullptr);
    ~TJxPublishedItemForwarder() override;

    // ItemNamePrefix followed by the contained item's name.
    std::string GetItemName() override;

    const std::string &ItemNamePrefix() const noexcept { return FItemNamePrefix; }
    void SetItemNamePrefix(std::string value) { FItemNamePrefix = std::move(value); }
    TComPtr<IJxPublishedItem> ContainedPublishedItem() const;
    // Points the reference at `item` (nil drops it); raises when it has no hide points.
    virtual void SetContainedPublishedItem(IInterface *item);

protected:
    void BeforeDestruction() noexcept override;
    IInterface *ContainedItem() const noexcept;
    // What `get` answers for the contained item as an `I`, or `none` without one.
    template <class I, class R>
    R AskContained(R (I::*get)(), std::type_identity_t<R> none) const
    {
        const TComPtr<I> item = Query<I>(ContainedItem());
        return item ? (item.Get()->*get)() : none;
    }

private:
    void ContainedItemHiding(TObject *sender);

    TOwned<TObjectRef> FContainedItemRef;
    std::string FItemNamePrefix;
};

// A forwarded interface item: display name, group, category, Enabled, Visible and
// Groupable come from the contained item, whose Enabled and Visible events the forwarder
// fires again on its own connection points.
class TJxInterfaceItemForwarder : public TInterfaced<TJxPublishedItemForwarder, IJxInterfaceItem>
{
public:
    explicit TJxInterfaceItemForwarder(IInterface *controller = nullptr);
    ~TJxInterfaceItemForwarder() override;

    std::string GetItemName() override { return TJxPublishedItemForwarder::GetItemName(); }
    WideString GetItemDisplayName() override;
    std::uint32_t GetGroupID() override;
    TUICategory GetCategory() override;
    bool GetEnabled() override;
    bool GetVisible() override;
    bool GetGroupable() override;

    TComPtr<IJxInterfaceItem> ContainedInterfaceItem() const;
    void SetContainedPublishedItem(IInterface *item) override;

protected:
    TJxInterfaceItemEventsSrc &InterfaceItemEvents() noexcept { return *FInterfaceItemEventsSrc; }
    // The contained item's state changed: fires the forwarder's own event.
    virtual void ContainedEnabledChanged(TObject *sender, bool newState);
    virtual void ContainedVisibleChanged(TObject *sender, bool newState);

private:
    std::unique_ptr<TJxInterfaceItemEventsSinkSingle> FInterfaceItemEventsSink;
    std::unique_ptr<TJxInterfaceItemEventsSrc> FInterfaceItemEventsSrc;
};

// A forwarded action. Asking it for IJxAction gives the contained action itself (so
// executing runs the contained action); its IJxPublishedItem and IJxInterfaceItem report
// the prefixed name and pass Enabled and Visible through.
class TJxActionForwarder : public TJxInterfaceItemForwarder
{
public:
    using TJxInterfaceItemForwarder::TJxInterfaceItemForwarder;

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override;
    TComPtr<IJxAction> ContainedAction() const;
};

// A forwarder for `item`: a property forwarder for a property, an action forwarder for
// an action, nil for anything else (nil too).
TComPtr<IJxInterfaceItem>
CreateItemForwarder(IInterface *item, IInterface *controller, std::string prefix);
// Nil for a nil action; else the new forwarder's own IJxInterfaceItem (prefixed name),
// which leads to the contained action when asked for IJxAction.
TComPtr<IJxInterfaceItem>
CreateActionForwarder(IJxAction *action, IInterface *controller, std::string prefix);

} // namespace kelvara
