/*
 * Builds the shown name and passes Enabled and Visible changes to the item's event source; the
 * field is written before the event, so a sink that reads it back sees the new state.
 */
#include "foundation/TCustomJxInterfaceItem.h"

#include "foundation/TJxInterfaceItemEventsSrc.h"

namespace kelvara {

TCustomJxInterfaceItem::TCustomJxInterfaceItem(IInterface *controller)
    : TInterfaced(controller)
    , FInterfaceItemEventsSrc(
          std::make_unique<TJxInterfaceItemEventsSrc>(Self(), ConnectionPoints()))
{}

TCustomJxInterfaceItem::~TCustomJxInterfaceItem() = default;

WideString TCustomJxInterfaceItem::GetItemDisplayName()
{
    WideString text = FItemDisplayName.empty() ? Utf8ToWide(FItemName) : FItemDisplayName;
    // A name already ending in the dots is kept: "Options..." does not gain a second set.
    if (ShowsDialog() && !text.ends_with(u"...")) {
        text += u"...";
    }
    return text;
}

void TCustomJxInterfaceItem::SetEnabled(bool value)
{
    if (value != FEnabled) {
        FEnabled = value;
        FInterfaceItemEventsSrc->DoEnabledChanged(value);
    }
}

void TCustomJxInterfaceItem::SetVisible(bool value)
{
    if (value != FVisible) {
        FVisible = value;
        FInterfaceItemEventsSrc->DoVisibleChanged(value);
    }
}

} // namespace kelvara
