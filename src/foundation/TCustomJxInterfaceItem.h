#pragma once

#include "foundation/TCustomJxPublishedItem.h"

#include <memory>

namespace kelvara {

class TJxInterfaceItemEventsSrc;

// An interface item: display name, group, category and the Enabled and Visible states,
// whose changes its sinks learn through the item's own connection points.
class TCustomJxInterfaceItem : public TInterfaced<TCustomJxPublishedItem, IJxInterfaceItem>
{
public:
    explicit TCustomJxInterfaceItem(IInterface *controller);
    ~TCustomJxInterfaceItem() override;

    std::string GetItemName() override { return FItemName; }
    // The display name, else the item name; an item that opens a dialog of its own (not
    // groupable) shows "..." after it.
    WideString GetItemDisplayName() override;
    std::uint32_t GetGroupID() override { return FGroupID; }
    TUICategory GetCategory() override { return FCategory; }
    bool GetEnabled() override { return FEnabled; }
    bool GetVisible() override { return FVisible; }
    bool GetGroupable() override { return FGroupable; }

    void SetItemDisplayName(WideString value) { FItemDisplayName = std::move(value); }
    void SetGroupID(std::uint32_t value) noexcept { FGroupID = value; }
    void SetCategory(TUICategory value) noexcept { FCategory = value; }
    // A real change is announced once to the item's sinks.
    void SetEnabled(bool value);
    void SetVisible(bool value);
    bool ShowsDialog() const noexcept { return !FGroupable; }

protected:
    WideString FItemDisplayName;
    std::uint32_t FGroupID = 0;
    TUICategory FCategory = 0;
    bool FEnabled = true;
    bool FVisible = true;

private:
    std::unique_ptr<TJxInterfaceItemEventsSrc> FInterfaceItemEventsSrc;
};

} // namespace kelvara
