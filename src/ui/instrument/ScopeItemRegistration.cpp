/*
 * Fills the two class lists from which dock-bar items are made by class name: one for the whole
 * instrument, one for a channel. RegisterScopeItemClasses passes each list to its own helper,
 * which adds one entry per class. An entry pairs the name with a way to create the item for a
 * given owner. Names are spelled out as strings, so a renamed class needs its string checked too.
 */
#include "ui/base/TJxTBItemAction.h"
#include "ui/instrument/ScopeItemClasses.h"
#include "ui/instrument/ScopeListItems.h"
#include "ui/instrument/ScopePropertyItems.h"
#include "ui/instrument/ScopeTextItems.h"

#include <memory>

namespace kelvara {

namespace {

// A property item inside the toolbar action that shows it.
template <class T>
void RegisterProperty(TScopeItemClassList &list, const char *className)
{
    // The item type is fixed by the template, so the lambda captures nothing. The action takes
    // over the property item through the unique_ptr, while `owner` becomes the owner of the
    // action.
    list.push_back({className, [](QObject *owner) -> QAction * {
                        return new TJxTBItemAction(std::make_unique<T>(), owner);
                    }});
}

void RegisterScopeItems(TScopeItemClassList &scope)
{
    Register<TItemScopeLabelName>(scope, "TItemScopeLabelName");
    Register<TItemScopeLabelNameShort>(scope, "TItemScopeLabelNameShort");
    Register<TItemScopeLabelSampleFrequency>(scope, "TItemScopeLabelSampleFrequency");
    Register<TItemScopeLabelDataSize>(scope, "TItemScopeLabelDataSize");
    Register<TItemScopeLabelMeasurementTime>(scope, "TItemScopeLabelMeasurementTime");
    Register<TItemScopeLabelTimePerDiv>(scope, "TItemScopeLabelTimePerDiv");
    Register<TItemScopeLabelResolution>(scope, "TItemScopeLabelResolution");
    Register<TItemScopePanelNameSerial>(scope, "TItemScopePanelNameSerial");
    Register<TItemScopePanelNameShortSerial>(scope, "TItemScopePanelNameShortSerial");
    Register<TItemScopePanelTimebase>(scope, "TItemScopePanelTimebase");
    Register<TItemScopePanelSizeFreqRes>(scope, "TItemScopePanelSizeFreqRes");
    Register<TItemScopePanelSizeFreq>(scope, "TItemScopePanelSizeFreq");
}

void RegisterChannelItems(TScopeItemClassList &channel)
{
    // These three are property items without an owner parameter and need the wrapping action; the
    // classes below take the owner themselves.
    RegisterProperty<TJxPropertyToolbarLabelItemBandwidth>(channel,
                                                           "TJxPropertyToolbarLabelItemBandwidth");
    RegisterProperty<TJxPropertyToolbarLabelItemProbeGain>(channel,
                                                           "TJxPropertyToolbarLabelItemProbeGain");
    RegisterProperty<TJxPropertyToolbarLabelItemSignalTypeAndSourceDemo>(
        channel, "TJxPropertyToolbarLabelItemSignalTypeAndSourceDemo");
    Register<TItemScopeName>(channel, "TItemScopeName");
    Register<TItemScopeCouplings>(channel, "TItemScopeCouplings");
    Register<TItemScopeBandwidths>(channel, "TItemScopeBandwidths");
    Register<TItemScopeBandwidthUpDown>(channel, "TItemScopeBandwidthUpDown");
    Register<TItemScopeLabelBandwidth>(channel, "TItemScopeLabelBandwidth");
    Register<TItemScopeRanges>(channel, "TItemScopeRanges");
    Register<TItemScopeRangeUpDown>(channel, "TItemScopeRangeUpDown");
    Register<TItemScopeLabelRange>(channel, "TItemScopeLabelRange");
    Register<TItemScopeLabelUnitPerDiv>(channel, "TItemScopeLabelUnitPerDiv");
}

} // namespace

// Meant to run once: entries are appended with push_back, without a look for an existing name.
void RegisterScopeItemClasses()
{
    RegisterScopeItems(ScopeItemClasses());
    RegisterChannelItems(ChannelItemClasses());
}

} // namespace kelvara
