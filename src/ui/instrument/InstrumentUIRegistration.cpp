/*
 * Connects the instrument dock bars to the rest of the program at start-up and disconnects them at
 * the end. RegisterInstrumentUI fills the class lists from which actions and items are later
 * created, then hands menu builders, a window opener and a symbol factory to code that calls back
 * through them. UnregisterInstrumentUI withdraws those callbacks first and then frees the lists,
 * shared values and pictures. The order of the Register calls matters, because it becomes the
 * order of the buttons on a fresh dock bar.
 */
#include "ui/instrument/InstrumentUIRegistration.h"

#include "display/graph/TMinMaxScrollBar.h"
#include "display/lines/TCoupledScale.h"
#include "ui/base/TriggerWindowHook.h"
#include "ui/instrument/ScopeActionClasses.h"
#include "ui/instrument/ScopeItemClasses.h"
#include "ui/instrument/SettingQMenus.h"
#include "ui/instrument/TActionScopeAutoRangingToggle.h"
#include "ui/instrument/TActionScopeAutoSetup.h"
#include "ui/instrument/TActionScopeDisconnectAll.h"
#include "ui/instrument/TActionScopeMeasureMode.h"
#include "ui/instrument/TActionScopeTimePerDiv.h"
#include "ui/instrument/TCustomActionConnectionTest.h"
#include "ui/instrument/TCustomActionScopeCoupling.h"
#include "ui/instrument/TCustomActionScopeDataSize.h"
#include "ui/instrument/TCustomActionScopeProbeSettings.h"
#include "ui/instrument/TCustomActionScopeRange.h"
#include "ui/instrument/TCustomActionScopeSampleFrequency.h"
#include "ui/instrument/TCustomActionScopeStart.h"
#include "ui/instrument/TTriggerSymbol.h"
#include "ui/instrument/TriggerKindImages.h"
#include "ui/instrument/TriggerActionClasses.h"
#include "ui/instrument/TriggerPropertiesForms.h"
#include "ui/instrument/TriggerToolbarItems.h"
#include "ui/instrument/core/TCustomScopeValueMemory.h"
#include "ui/instrument/core/TTriggerTimeOutMemory.h"

namespace kelvara {

namespace {

// The step buttons of the instrument's dock bar, after the measure mode.
void RegisterScopeStepActions(TScopeActionClassList &scope)
{
    // Each Down class comes directly before its Up class, which places the two buttons side by
    // side. The text given with a class becomes the object name of its actions, so it has to match
    // the class it stands for.
    Register<TActionScopeSampleFrequencyDown>(scope, "TActionScopeSampleFrequencyDown");
    Register<TActionScopeSampleFrequencyUp>(scope, "TActionScopeSampleFrequencyUp");
    Register<TActionScopeDataSizeDown>(scope, "TActionScopeDataSizeDown");
    Register<TActionScopeDataSizeUp>(scope, "TActionScopeDataSizeUp");
    Register<TActionScopeTimeResolutionDown>(scope, "TActionScopeTimeResolutionDown");
    Register<TActionScopeTimeResolutionUp>(scope, "TActionScopeTimeResolutionUp");
    Register<TActionScopeTimePerDivDown>(scope, "TActionScopeTimePerDivDown");
    Register<TActionScopeTimePerDivUp>(scope, "TActionScopeTimePerDivUp");
    Register<TActionScopeResolutionDown>(scope, "TActionScopeResolutionDown");
    Register<TActionScopeResolutionUp>(scope, "TActionScopeResolutionUp");
}

// The range steps and switches that open a channel's dock bar.
void RegisterChannelSwitchActions(TScopeActionClassList &channel)
{
    // These come first in the channel list, ahead of the disconnect, meter and connection actions
    // that RegisterInstrumentUI adds after this call.
    Register<TActionScopeRangeDown>(channel, "TActionScopeRangeDown");
    Register<TActionScopeRangeUp>(channel, "TActionScopeRangeUp");
    Register<TActionScopeAutoRangingToggle>(channel, "TActionScopeAutoRangingToggle");
    Register<TActionScopeSafeGroundEnabledToggle>(channel, "TActionScopeSafeGroundEnabledToggle");
    Register<TActionScopeCouplingDC>(channel, "TActionScopeCouplingDC");
    Register<TActionScopeCouplingAC>(channel, "TActionScopeCouplingAC");
    Register<TActionScopeCouplingDCACToggle>(channel, "TActionScopeCouplingDCACToggle");
}

} // namespace

void RegisterInstrumentUI()
{
    // The reference points into a list that lives until FreeScopeActionClasses, so it must not be
    // kept beyond UnregisterInstrumentUI.
    TScopeActionClassList &scope = ScopeActionClasses();
    Register<TActionScopeStart>(scope, "TActionScopeStart");
    Register<TActionScopeOneShot>(scope, "TActionScopeOneShot");
    Register<TActionScopeAutoSetup>(scope, "TActionScopeAutoSetup");
    Register<TActionScopeMeasureMode>(scope, "TActionScopeMeasureMode");
    // Called at this point so that the step buttons land between the measure mode and the
    // connection test; moving the call moves all ten of them.
    RegisterScopeStepActions(scope);
    Register<TActionInstrumentConnectionTestEnable>(scope, "TActionInstrumentConnectionTestEnable");
    Register<TActionInstrumentConnectionTestWindow>(scope, "TActionInstrumentConnectionTestWindow");

    // Channel actions have a list of their own, since they are created once for a channel, with
    // its prefix in their names and its modifiers on their short cuts, while the instrument's
    // actions get neither.
    TScopeActionClassList &channel = ChannelActionClasses();
    RegisterChannelSwitchActions(channel);
    Register<TActionScopeDisconnectAll>(channel, "TActionScopeDisconnectAll");
    Register<TActionScopeCreateMeter>(channel, "TActionScopeCreateMeter");
    Register<TActionChannelConnection>(channel, "TActionChannelConnection");
    // Last of the channel's actions.
    Register<TActionScopeProbeGainInvert>(channel, "TActionScopeProbeGainInvert");

    // Items are registered apart from actions: they go into other lists and are created into a
    // TToolbarItemStore instead of an action manager.
    RegisterScopeItemClasses();
    // The trigger commands and items of the instrument and channel dock bars.
    RegisterTriggerActionClasses();
    RegisterTriggerItemClasses();
    // The graph scroll bar's menus of sample frequency, record length and pre-trigger.
    TMinMaxScrollBar::SetMenuBuilders({&BuildInstrumentSettingQMenu, &BuildTriggerSettingQMenu});
    // The trigger windows, for the windows that stand below this library.
    SetTriggerWindowOpener(&ShowTriggerPropertiesForm);
    // The trigger-level markers beside the coupled scales of channels with a trigger.
    TCoupledScale::SetTriggerSymbolFactory(
        [](TCoupledScale &scale, IChannelTrigger *trigger) -> TScaleTriggerSymbol * {
            // The lambda captures nothing, so the factory can be kept and called long after this
            // function has returned. The symbol gets its scale as parent before it gets the
            // trigger, and the scale's code receives it as a plain pointer.
            auto *symbol = new TTriggerSymbol();
            symbol->SetParent(&scale);
            symbol->SetTrigger(trigger);
            return symbol;
        });
}

void UnregisterInstrumentUI() noexcept
{
    // Empty values replace the three callbacks before anything is freed, so the scroll bar, the
    // window hook and the coupled scale no longer lead back here while the shared objects go away.
    TMinMaxScrollBar::SetMenuBuilders({});
    SetTriggerWindowOpener(nullptr);
    TCoupledScale::SetTriggerSymbolFactory({});
    // Empties the instrument list and the channel list together; the item lists follow in the same
    // way with the next call.
    FreeScopeActionClasses();
    FreeScopeItemClasses();
    // Asking for CouplingImages() after this would build the pictures anew, and nothing later in
    // this routine would free them.
    FreeCouplingImages();
    FreeScopeValueMemories();
    FreeTriggerActionClasses();
    FreeTriggerItemClasses();
    FreeTriggerValueMemories();
    FreeTriggerKindImages();
}

} // namespace kelvara
