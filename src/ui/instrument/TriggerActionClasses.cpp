/*
 * Keeps two program-wide lists of trigger command classes, one for an instrument's trigger system
 * and one for channel triggers, and turns either list into actions bound to one trigger.
 * RegisterTriggerActionClasses has to run before the Create functions, which otherwise find empty
 * lists. Both Create functions share CreateTriggerActionsOf and differ in the list they pass and
 * in whether the actions are named after a channel.
 */
#include "ui/instrument/TriggerActionClasses.h"

#include "instruments/hw/HWObjectInterfaces.h"
#include "ui/instrument/ActionClassRoutines.h"
#include "ui/instrument/TCustomActionTrigger.h"

#include <memory>

namespace kelvara {

namespace {

std::unique_ptr<TTriggerActionClassList> GTriggerActionClasses;
std::unique_ptr<TTriggerActionClassList> GChannelTriggerActionClasses;

} // namespace

TTriggerActionClassList &TriggerActionClasses()
{
    return RegisteredClassListOf(GTriggerActionClasses);
}

TTriggerActionClassList &ChannelTriggerActionClasses()
{
    return RegisteredClassListOf(GChannelTriggerActionClasses);
}

void RegisterTriggerActionClasses()
{
    // The order of these calls is the order in which the actions are created later.
    // TActionTriggerProperties goes into both lists, so each kind of trigger gets its own command
    // for the window.
    TTriggerActionClassList &system = TriggerActionClasses();
    Register<TActionTriggerForce>(system, "TActionTriggerForce");
    Register<TActionTriggerPreSamplesDown>(system, "TActionTriggerPreSamplesDown");
    Register<TActionTriggerPreSamplesUp>(system, "TActionTriggerPreSamplesUp");
    Register<TActionTriggerTimeOut0>(system, "TActionTriggerTimeOut0");
    Register<TActionTriggerTimeOut1>(system, "TActionTriggerTimeOut1");
    Register<TActionTriggerTimeOutInf>(system, "TActionTriggerTimeOutInf");
    Register<TActionTriggerProperties>(system, "TActionTriggerProperties");
    TTriggerActionClassList &channel = ChannelTriggerActionClasses();
    Register<TActionTriggerLevelDown>(channel, "TActionTriggerLevelDown");
    Register<TActionTriggerLevelUp>(channel, "TActionTriggerLevelUp");
    Register<TActionTriggerHysteresisDown>(channel, "TActionTriggerHysteresisDown");
    Register<TActionTriggerHysteresisUp>(channel, "TActionTriggerHysteresisUp");
    Register<TActionTriggerSource>(channel, "TActionTriggerSource");
    Register<TActionTriggerProperties>(channel, "TActionTriggerProperties");
}

void FreeTriggerActionClasses() noexcept
{
    GTriggerActionClasses.reset();
    GChannelTriggerActionClasses.reset();
}

void CreateTriggerActionsOf(const TTriggerActionClassList &classes,
                            TOwnActionManager &list,
                            IInterface *trigger,
                            bool channelNaming)
{
    const TComPtr<ITrigger> bound = Query<ITrigger>(trigger);
    std::int32_t channelNr = -1;
    std::int32_t modifiers = -1;
    // A channel at position 2 passes 2 for both numbers. An object that is no channel passes -1
    // and 0, and the trigger-system list passes -1 for both; neither gets a channel prefix.
    if (channelNaming) {
        const TComPtr<IChannel> channel = Query<IChannel>(trigger);
        channelNr = channel ? channel->GetChannelNr() : -1;
        modifiers = channel ? channelNr : 0;
    }
    for (const TTriggerActionClass &actionClass : classes) {
        // The callback holds `bound` by reference, so it may run only within this loop.
        action_classes::CreateClassAction(actionClass, list, "trigger action", channelNr, modifiers,
                                          [&bound](TCustomActionTrigger &action) { action.SetTrigger(bound.Get()); });
    }
}

void CreateTriggerActions(TOwnActionManager &list, IInterface *trigger)
{
    CreateTriggerActionsOf(TriggerActionClasses(), list, trigger, false);
}

void CreateChannelTriggerActions(TOwnActionManager &list, IInterface *trigger)
{
    CreateTriggerActionsOf(ChannelTriggerActionClasses(), list, trigger, true);
}

} // namespace kelvara
