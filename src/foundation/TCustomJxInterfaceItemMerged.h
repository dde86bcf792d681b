#pragma once

#include "foundation/TCustomJxInterfaceItem.h"
#include "foundation/TOwned.h"

#include <memory>
#include <vector>

namespace kelvara {

class TJxInterfaceItemEventsSinkMulti;
class TObjectReferences;

// Base of the merged items: one item standing for the same-named items (sub-items) of
// several selected objects. It takes name, display name and category from its first
// sub-item, is enabled (visible) only while every sub-item is, and hides itself when its
// last sub-item goes. Sub-items are weak references: an item that hides drops out. Made
// through CreateObject, held by its merged list through counted references. Main thread.
class TCustomJxInterfaceItemMerged : public TCustomJxInterfaceItem
{
public:
    explicit TCustomJxInterfaceItemMerged(IInterface *controller = nullptr);
    ~TCustomJxInterfaceItemMerged() override;

    // Takes `item` as a sub-item: always the first one; later ones only with the same item
    // name and when both are groupable. True also when it is a sub-item already.
    virtual bool Add(IJxInterfaceItem *item);
    // Drops the sub-item and recomputes Enabled and Visible.
    void Remove(IJxInterfaceItem *item);
    // Drops every sub-item and the name; Enabled False, Visible True.
    void Clear();
    // Enabled (Visible) is True without sub-items, else True only when every sub-item is;
    // always False after MarkMergeInvalid.
    void UpdateEnabled();
    void UpdateVisible();

    std::int32_t SubItemCount() const noexcept;
    TComPtr<IJxInterfaceItem> SubItem(std::int32_t index) const;
    bool HasSubItem(IInterface *item) const noexcept;

protected:
    void BeforeDestruction() noexcept override;

    // The sub-items cannot be presented as one (their attributes or ranges do not merge):
    // the merged item stays disabled and invisible, whatever its sub-items do later.
    void MarkMergeInvalid();

    // A sub-item hides: it leaves the execute list.
    virtual void OnSubItemHiding(TObject *sender, IInterface *object);
    // A sub-item left: without sub-items the merged item hides.
    virtual void OnSubItemRemoved(TObject *sender, IInterface *object, std::int32_t index);

    // Runs `action` once for every sub-item, in reference order, through the execute list:
    // a sub-item that hides meanwhile is skipped. The list starts empty on every run.
    template <class F>
    void ForEachSubItem(F &&action)
    {
        const TComPtr<IInterface> keep(Self());
        FillExecuteList();
        while (!FExecuteList.empty()) {
            const TComPtr<IInterface> entry = TakeFirstToExecute();
            action(entry.Get());
        }
    }

private:
    void OnSubItemEnabledChanged(TObject *sender, IInterface *item, bool value);
    void OnSubItemVisibleChanged(TObject *sender, IInterface *item, bool value);
    void FillExecuteList();
    TComPtr<IInterface> TakeFirstToExecute();
    template <class Get>
    bool AllSubItems(Get get) const;

    TOwned<TObjectReferences> FSubInterfaceItemRefs;
    std::unique_ptr<TJxInterfaceItemEventsSinkMulti> FSubInterfaceItemEventsSink;
    std::vector<TComPtr<IInterface>> FExecuteList;
    bool FMergeInvalid = false;
};

} // namespace kelvara
