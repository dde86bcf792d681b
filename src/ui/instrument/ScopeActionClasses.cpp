/*
 * Keeps the two lists of dock-bar action classes, one for instruments and one for channels, and
 * creates actions from them. The short forms pass the registered list to the "Of" forms, which
 * loop over it and leave making, naming, binding and error handling to CreateClassAction. One
 * class that fails therefore does not stop the rest.
 */
#include "ui/instrument/ScopeActionClasses.h"

#include "ui/instrument/ActionClassRoutines.h"
#include "ui/instrument/TCustomActionScope.h"

#include <memory>

namespace kelvara {

namespace {

std::unique_ptr<TScopeActionClassList> GScopeActionClasses;
std::unique_ptr<TScopeActionClassList> GChannelActionClasses;

} // namespace

TScopeActionClassList &ScopeActionClasses()
{
    return RegisteredClassListOf(GScopeActionClasses);
}

TScopeActionClassList &ChannelActionClasses()
{
    return RegisteredClassListOf(GChannelActionClasses);
}

void FreeScopeActionClasses() noexcept
{
    GScopeActionClasses.reset();
    GChannelActionClasses.reset();
}

void CreateScopeActionsOf(const TScopeActionClassList &classes,
                          TOwnActionManager &list,
                          IInterface *scopeHW)
{
    // Held for the whole loop, so the interface stays referenced while each action is bound. The
    // two -1 arguments mean no channel prefix and unchanged short cuts.
    const TComPtr<IScopeHW> bound = Query<IScopeHW>(scopeHW);
    for (const TScopeActionClass &actionClass : classes) {
        action_classes::CreateClassAction(actionClass, list, "dock-bar action", -1, -1,
                                          [&bound](TCustomActionScope &action) { action.SetScopeHW(bound.Get()); });
    }
}

void CreateChannelActionsOf(const TScopeActionClassList &classes,
                            TOwnActionManager &list,
                            IChannel *channel)
{
    // Without a channel the actions are still named and given short cuts as for channel number 0,
    // but are bound to null.
    const std::int32_t channelNr = channel ? channel->GetChannelNr() : 0;
    for (const TScopeActionClass &actionClass : classes) {
        action_classes::CreateClassAction(actionClass, list, "dock-bar action", channelNr, channelNr,
                                          [channel](TCustomActionScope &action) { action.SetScopeHW(channel); });
    }
}

void CreateScopeActions(TOwnActionManager &list, IInterface *scopeHW)
{
    CreateScopeActionsOf(ScopeActionClasses(), list, scopeHW);
}

void CreateChannelActions(TOwnActionManager &list, IChannel *channel)
{
    CreateChannelActionsOf(ChannelActionClasses(), list, channel);
}

} // namespace kelvara
