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
    list.push_back({className, [](QObject *owner) -> QAction * {
                        return new TJxTBItemAction(std::make_unique<T>(), owner);
                    }});
}

void RegisterScopeItems(TScopeItemClassList &scope)
{
    RegisterScopeItemClass<TItemScopeLabelName>(scope, "TItemScopeLabelName");
    RegisterScopeItemClass<TItemScopeLabelNameShort>(scope, "TItemScopeLabelNameShort");
    RegisterScopeItemClass<TItemScopeLabelSampleFrequency>(scope, "TItemScopeLabelSampleFrequency");
    RegisterScopeItemClass<TItemScopeLabelDataSize>(scope, "TItemScopeLabelDataSize");
    RegisterScopeItemClass<TItemScopeLabelMeasurementTime>(scope, "TItemScopeLabelMeasurementTime");
    RegisterScopeItemClass<TItemScopeLabelTimePerDiv>(scope, "TItemScopeLabelTimePerDiv");
    RegisterScopeItemClass<TItemScopeLabelResolution>(scope, "TItemScopeLabelResolution");
    RegisterScopeItemClass<TItemScopePanelNameSerial>(scope, "TItemScopePanelNameSerial");
    RegisterScopeItemClass<TItemScopePanelNameShortSerial>(scope, "TItemScopePanelNameShortSerial");
    RegisterScopeItemClass<TItemScopePanelTimebase>(scope, "TItemScopePanelTimebase");
    RegisterScopeItemClass<TItemScopePanelSizeFreqRes>(scope, "TItemScopePanelSizeFreqRes");
    RegisterScopeItemClass<TItemScopePanelSizeFreq>(scope, "TItemScopePanelSizeFreq");
}

void RegisterChannelItems(TScopeItemClassList &channel)
{
    RegisterProperty<TJxPropertyToolbarLabelItemBandwidth>(channel,
                                                           "TJxPropertyToolbarLabelItemBandwidth");
    RegisterProperty<TJxPropertyToolbarLabelItemProbeGain>(channel,
                                                           "TJxPropertyToolbarLabelItemProbeGain");
    RegisterProperty<TJxPropertyToolbarLabelItemSignalTypeAndSourceDemo>(
        channel, "TJxPropertyToolbarLabelItemSignalTypeAndSourceDemo");
    RegisterScopeItemClass<TItemScopeName>(channel, "TItemScopeName");
    RegisterScopeItemClass<TItemScopeCouplings>(channel, "TItemScopeCouplings");
    RegisterScopeItemClass<TItemScopeBandwidths>(channel, "TItemScopeBandwidths");
    RegisterScopeItemClass<TItemScopeBandwidthUpDown>(channel, "TItemScopeBandwidthUpDown");
    RegisterScopeItemClass<TItemScopeLabelBandwidth>(channel, "TItemScopeLabelBandwidth");
    RegisterScopeItemClass<TItemScopeRanges>(channel, "TItemScopeRanges");
    RegisterScopeItemClass<TItemScopeRangeUpDown>(channel, "TItemScopeRangeUpDown");
    RegisterScopeItemClass<TItemScopeLabelRange>(channel, "TItemScopeLabelRange");
    RegisterScopeItemClass<TItemScopeLabelUnitPerDiv>(channel, "TItemScopeLabelUnitPerDiv");
}

} // namespace

void RegisterScopeItemClasses()
{
    RegisterScopeItems(ScopeItemClasses());
    RegisterChannelItems(ChannelItemClasses());
}

} // namespace kelvara
