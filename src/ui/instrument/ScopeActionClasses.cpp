#include "ui/instrument/ScopeActionClasses.h"

#include "common/ShortCutRoutines.h"
#include "common/StringRoutines.h"
#include "platform/rtl/CategoryLog.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TOwnActionManager.h"
#include "ui/instrument/TCustomActionScope.h"

#include <exception>
#include <memory>
#include <string>

namespace kelvara {

namespace {

std::unique_ptr<TScopeActionClassList> GScopeActionClasses;
std::unique_ptr<TScopeActionClassList> GChannelActionClasses;

TScopeActionClassList &ListOf(std::unique_ptr<TScopeActionClassList> &list)
{
    if (!list) {
        list = std::make_unique<TScopeActionClassList>();
    }
    return *list;
}

void LogLeftOut(const TScopeActionClass &actionClass, const char *what)
{
    LogLine("devices",
            std::string("dock-bar action ") + actionClass.ClassName + " left out: " + what);
}

// Makes, names and binds one action; `channelNr` < 0 for an instrument action.
void CreateAction(const TScopeActionClass &actionClass,
                  TOwnActionManager &list,
                  IScopeHW *scopeHW,
                  std::int32_t channelNr)
{
    TCustomActionScope *action = nullptr;
    try {
        action = actionClass.Create(&list);
    } catch (const std::exception &e) {
        LogLeftOut(actionClass, e.what());
        return;
    }
    try {
        WideString name = Utf8ToWide(actionClass.ClassName);
        if (channelNr >= 0) {
            name = ChannelPrefixedName(name, channelNr);
        }
        action->setObjectName(ToQString(name));
        action->SetScopeHW(scopeHW);
        if (channelNr >= 0) {
            action->ShortCut = ShortCutWithModifiers(action->ShortCut, channelNr);
            for (TShortCut &shortCut : action->SecondaryShortCuts) {
                shortCut = ShortCutWithModifiers(shortCut, channelNr);
            }
        }
        list.AddAction(action, action->ShortCut);
        for (TShortCut shortCut : action->SecondaryShortCuts) {
            list.AddSecondaryShortCut(action, shortCut);
        }
    } catch (const std::exception &e) {
        list.RemoveAction(action);
        delete action;
        LogLeftOut(actionClass, e.what());
    }
}

} // namespace

TScopeActionClassList &ScopeActionClasses()
{
    return ListOf(GScopeActionClasses);
}

TScopeActionClassList &ChannelActionClasses()
{
    return ListOf(GChannelActionClasses);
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
    const TComPtr<IScopeHW> bound = Query<IScopeHW>(scopeHW);
    for (const TScopeActionClass &actionClass : classes) {
        CreateAction(actionClass, list, bound.Get(), -1);
    }
}

void CreateChannelActionsOf(const TScopeActionClassList &classes,
                            TOwnActionManager &list,
                            IChannel *channel)
{
    const std::int32_t channelNr = channel ? channel->GetChannelNr() : 0;
    for (const TScopeActionClass &actionClass : classes) {
        CreateAction(actionClass, list, channel, channelNr);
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
