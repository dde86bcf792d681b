/*
 * Binds toolbar items to a property that an instrument or channel publishes in its interface item
 * list. SetScopeHW finds the property by the ID given at construction, hands it to the base class
 * and then takes the trace prefix from the next settings group. The concrete items differ only in
 * ID and caption layout. IsSupportedScopeHW runs the same search without binding, so callers can
 * ask it before SetScopeHW, which throws when the property is missing.
 */
#include "ui/instrument/ScopePropertyItems.h"

#include "common/StringRoutines.h"
#include "common/TextTable.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/IJxProperty.h"
#include "foundation/InterfaceItemNames.h"
#include "platform/rtl/Exception.h"
#include "ui/base/TJxTBItemAction.h"
#include "ui/instrument/core/InstrumentResourceIDs.h"
#include "ui/instrument/core/ScopeActionRules.h"

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_ProbeGain = 0x100412;
constexpr std::uint32_t JXID_Signal = 0x100066;
constexpr std::uint32_t JXID_Sine = 0x100011;

// The property `propertyID` of the list: by its whole name, else by its member name.
TComPtr<IJxProperty> FindProperty(IJxInterfaceItemList *list, const std::string &propertyID)
{
    TComPtr<IJxInterfaceItem> item = FindInterfaceItem(list, propertyID);
    if (!item) {
        // "1048678.DemoSignalTypeAndSource" is thus also found in a list that leaves out the group
        // part. The whole name goes first, as it is the more exact match.
        item = FindInterfaceItem(list, GetItemMemberName(propertyID));
    }
    return Query<IJxProperty>(item);
}

} // namespace

TJxPropertyToolbarLabelItemScope::TJxPropertyToolbarLabelItemScope(std::string propertyID)
    : FPropertyID(std::move(propertyID))
{}

void TJxPropertyToolbarLabelItemScope::SetScopeHW(IScopeHW *value)
{
    if (value == FScopeHW.Get()) {
        return;
    }
    FScopeHW = value;
    const TComPtr<IJxInterfaceItemList> list = Query<IJxInterfaceItemList>(value);
    if (!list) {
        throw Exception(std::string(ClassName()) + ": Scope/Channel should have properties.");
    }
    const TComPtr<IJxProperty> property = FindProperty(list.Get(), FPropertyID);
    if (!property) {
        throw Exception(std::string(ClassName()) + ": Scope/Channel does not have property "
                        + FPropertyID + ".");
    }
    SetJxProperty(property.Get());
    if (const TComPtr<ISettings> next = value->GetNext()) {
        // An object without a prefix leaves TracePrefix as it was.
        if (std::optional<WideString> prefix = ScopeTracePrefix(*next)) {
            TracePrefix = std::move(*prefix);
        }
    }
}

bool TJxPropertyToolbarLabelItemScope::IsSupportedScopeHW(IInterface *scopeHW) const
{
    const TComPtr<IJxInterfaceItemList> list = Query<IJxInterfaceItemList>(scopeHW);
    return list && FindProperty(list.Get(), FPropertyID);
}

TJxPropertyToolbarLabelItemBandwidth::TJxPropertyToolbarLabelItemBandwidth()
    : TJxPropertyToolbarLabelItemScope("Bandwidth")
{
    SetShortCaption(true);
    // Sample caption for an item that has no property yet.
    SetCaption(UITexts.GetItem(JXID_Bandwidth) + u": 100 MHz");
}

TJxPropertyToolbarLabelItemProbeGain::TJxPropertyToolbarLabelItemProbeGain()
    : TJxPropertyToolbarLabelItemScope("ProbeGain")
{
    SetShortCaption(false);
    SetSeperateLines(true);
    SetCaption(UITexts.GetItem(JXID_ProbeGain) + u": 1x");
}

TJxPropertyToolbarLabelItemSignalTypeAndSourceDemo::
    TJxPropertyToolbarLabelItemSignalTypeAndSourceDemo()
    : TJxPropertyToolbarLabelItemScope("1048678.DemoSignalTypeAndSource")
{
    SetShortCaption(false);
    // Set before the caption, which is built from it.
    DisplayName = UITexts.GetItem(JXID_Signal);
    SetSeperateLines(true);
    SetCaption(DisplayName + u": " + UITexts.GetItem(JXID_Sine));
}

TJxPropertyToolbarLabelItemScope *PropertyItemOf(QAction &item)
{
    // Both casts can fail: the action may be of another kind, or it may hold another kind of item.
    // The action keeps ownership of the result.
    auto *action = dynamic_cast<TJxTBItemAction *>(&item);
    return action ? dynamic_cast<TJxPropertyToolbarLabelItemScope *>(&action->Item()) : nullptr;
}

} // namespace kelvara
