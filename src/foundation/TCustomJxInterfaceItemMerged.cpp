/*
 * Presents several items as one by holding weak references to them and listening to their state
 * events. An Enabled or Visible event recomputes the merged state from the whole set, not from the
 * one sender. The references do not keep sub-items alive but the events sink does, so Remove,
 * Clear and the hiding handler also disconnect them. MarkMergeInvalid overrides the recomputed
 * state until Clear.
 */
#include "foundation/TCustomJxInterfaceItemMerged.h"

#include "foundation/TJxInterfaceItemEventsSinkMulti.h"
#include "foundation/TObjectReferences.h"

#include <algorithm>

namespace kelvara {

TCustomJxInterfaceItemMerged::TCustomJxInterfaceItemMerged(IInterface *controller)
    : TCustomJxInterfaceItem(controller)
    , FSubInterfaceItemRefs(CreateOwned<TObjectReferences>(/*keepAlive=*/false))
    , FSubInterfaceItemEventsSink(std::make_unique<TJxInterfaceItemEventsSinkMulti>())
{
    FSubInterfaceItemRefs->OnObjectHiding =
        TNotifyIUnknown(this, &TCustomJxInterfaceItemMerged::OnSubItemHiding);
    FSubInterfaceItemRefs->OnObjectRemoved =
        TNotifyIUnknownIndex(this, &TCustomJxInterfaceItemMerged::OnSubItemRemoved);
    FSubInterfaceItemEventsSink->OnInterfaceItemEnabledChanged =
        TNotifyIUnknownBool(this, &TCustomJxInterfaceItemMerged::OnSubItemEnabledChanged);
    FSubInterfaceItemEventsSink->OnInterfaceItemVisibleChanged =
        TNotifyIUnknownBool(this, &TCustomJxInterfaceItemMerged::OnSubItemVisibleChanged);
}

TCustomJxInterfaceItemMerged::~TCustomJxInterfaceItemMerged() = default;

void TCustomJxInterfaceItemMerged::BeforeDestruction() noexcept
{
    // Cleared first, so a reference dropped during teardown cannot call HideNotify on a dying
    // object.
    FSubInterfaceItemRefs->OnObjectHiding = {};
    FSubInterfaceItemRefs->OnObjectRemoved = {};
    TCustomJxInterfaceItem::BeforeDestruction();
}

bool TCustomJxInterfaceItemMerged::Add(IJxInterfaceItem *item)
{
    if (HasSubItem(item)) {
        return true;
    }
    if (SubItemCount() == 0) {
        FSubInterfaceItemRefs->Add(item);
        FItemName = item->GetItemName();
        // The name taken over may already end in the dots of a dialog item; GetItemDisplayName
        // does not add them twice.
        FItemDisplayName = item->GetItemDisplayName();
        FCategory = item->GetCategory();
        SetEnabled(item->GetEnabled());
        SetVisible(item->GetVisible());
        FGroupable = item->GetGroupable();
    } else {
        // Checked before anything is stored, so a refused item leaves the merged one unchanged. An
        // ungroupable first item stays alone, since FGroupable then refuses later ones.
        if (item->GetItemName() != FItemName || !FGroupable || !item->GetGroupable()) {
            return false;
        }
        FSubInterfaceItemRefs->Add(item);
        UpdateEnabled();
        UpdateVisible();
    }
    FSubInterfaceItemEventsSink->Connect(item);
    return true;
}

void TCustomJxInterfaceItemMerged::Remove(IJxInterfaceItem *item)
{
    // Removing the last sub-item can end in HideNotify and lose the list's reference; the lines
    // below still need this object.
    const TComPtr<IInterface> keep(Self());
    if (FSubInterfaceItemEventsSink->IndexOf(item) >= 0) {
        FSubInterfaceItemEventsSink->Disconnect(item);
    }
    FSubInterfaceItemRefs->Remove(item);
    if (!Destroying()) {
        UpdateEnabled();
        UpdateVisible();
    }
}

void TCustomJxInterfaceItemMerged::Clear()
{
    const TComPtr<IInterface> keep(Self());
    FItemName.clear();
    FItemDisplayName.clear();
    FSubInterfaceItemEventsSink->DisconnectAll();
    FSubInterfaceItemRefs->Clear();
    FMergeInvalid = false;
    // Set directly: with no sub-items UpdateEnabled would find nothing disabled and give True.
    SetEnabled(false);
    SetVisible(true);
}

template <class Get>
bool TCustomJxInterfaceItemMerged::AllSubItems(Get get) const
{
    for (std::int32_t i = 0; i < SubItemCount(); ++i) {
        const TComPtr<IJxInterfaceItem> item = SubItem(i);
        // A reference without the item interface has no say. States True, True, False stop at the
        // third and give False.
        if (item && !get(*item)) {
            return false;
        }
    }
    return true;
}

void TCustomJxInterfaceItemMerged::UpdateEnabled()
{
    SetEnabled(!FMergeInvalid
               && AllSubItems([](IJxInterfaceItem &item) { return item.GetEnabled(); }));
}

void TCustomJxInterfaceItemMerged::UpdateVisible()
{
    SetVisible(!FMergeInvalid
               && AllSubItems([](IJxInterfaceItem &item) { return item.GetVisible(); }));
}

void TCustomJxInterfaceItemMerged::MarkMergeInvalid()
{
    // The flag outlasts this call: UpdateEnabled and UpdateVisible test it first and so cannot
    // turn the item on again before Clear.
    FMergeInvalid = true;
    SetEnabled(false);
    SetVisible(false);
}

std::int32_t TCustomJxInterfaceItemMerged::SubItemCount() const noexcept
{
    return FSubInterfaceItemRefs->Count();
}

TComPtr<IJxInterfaceItem> TCustomJxInterfaceItemMerged::SubItem(std::int32_t index) const
{
    TComPtr<IJxInterfaceItem> item;
    Supports(FSubInterfaceItemRefs->Objects(index), item);
    return item;
}

bool TCustomJxInterfaceItemMerged::HasSubItem(IInterface *item) const noexcept
{
    const TComPtr<IInterface> identity = Identity(item);
    for (std::int32_t i = 0; i < SubItemCount(); ++i) {
        if (FSubInterfaceItemRefs->Objects(i) == identity.Get()) {
            return true;
        }
    }
    return false;
}

void TCustomJxInterfaceItemMerged::OnSubItemHiding(TObject *, IInterface *object)
{
    const TComPtr<IInterface> identity = Identity(object);
    std::erase_if(FExecuteList,
                  [&](const TComPtr<IInterface> &entry) { return entry.Get() == identity.Get(); });
    // The events sink holds its sources: let go of one that is going away.
    if (FSubInterfaceItemEventsSink->IndexOf(object) >= 0) {
        FSubInterfaceItemEventsSink->Disconnect(object);
    }
}

void TCustomJxInterfaceItemMerged::OnSubItemRemoved(TObject *, IInterface *, std::int32_t)
{
    if (SubItemCount() == 0) {
        // Hiding lets the merged list drop its reference: keep this object for the call.
        const TComPtr<IInterface> keep(Self());
        HideNotify();
    }
}

void TCustomJxInterfaceItemMerged::OnSubItemEnabledChanged(TObject *, IInterface *, bool)
{
    // The reported value is not enough: one item turned on leaves the merged item disabled while
    // another is off.
    UpdateEnabled();
}

void TCustomJxInterfaceItemMerged::OnSubItemVisibleChanged(TObject *, IInterface *, bool)
{
    UpdateVisible();
}

void TCustomJxInterfaceItemMerged::FillExecuteList()
{
    FExecuteList.clear();
    for (std::int32_t i = 0; i < SubItemCount(); ++i) {
        // Counted references, unlike the list they are copied from: a sub-item waiting its turn
        // stays alive unless it hides.
        FExecuteList.emplace_back(FSubInterfaceItemRefs->Objects(i));
    }
}

TComPtr<IInterface> TCustomJxInterfaceItemMerged::TakeFirstToExecute()
{
    // The entry leaves the list before its action runs, so the hiding handler may erase from the
    // list meanwhile. The list must not be empty here; ForEachSubItem tests that.
    TComPtr<IInterface> entry = std::move(FExecuteList.front());
    FExecuteList.erase(FExecuteList.begin());
    return entry;
}

} // namespace kelvara
