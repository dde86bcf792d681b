#include "ui/instrument/TriggerActionClasses.h"

#include "common/ShortCutRoutines.h"
#include "common/StringRoutines.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/rtl/CategoryLog.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TOwnActionManager.h"
#include "ui/instrument/TCustomActionTrigger.h"

#include <exception>
#include <memory>
#include <string>

namespace kelvara {

namespace {

std::unique_ptr<TTriggerActionClassList> GTriggerActionClasses;
std::unique_ptr<TTriggerActionClassList> GChannelTriggerActionClasses;

TTriggerActionClassList &ListOf(std::unique_ptr<TTriggerActionClassList> &list)
{
    if (!list) {
        list = std::make_unique<TTriggerActionClassList>();
    }
    return *list;
}

void LogLeftOut(const TTriggerActionClass &actionClass, const char *what)
{
    LogLine("devices",
            std::string("trigger action ") + actionClass.ClassName + " left out: " + what);
}

// Makes, names and binds one action; `channelNr` < 0 for the plain class name and short cut.
void CreateAction(const TTriggerActionClass &actionClass,
                  TOwnActionManager &list,
                  ITrigger *trigger,
                  std::int32_t channelNr,
                  std::int32_t modifiers)
{
    TCustomActionTrigger *action = nullptr;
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
        action->SetTrigger(trigger);
        if (modifiers >= 0) {
            action->ShortCut = ShortCutWithModifiers(action->ShortCut, modifiers);
        }
        list.AddAction(action, action->ShortCut);
    } catch (const std::exception &e) {
        list.RemoveAction(action);
        delete action;
        LogLeftOut(actionClass, e.what());
    }
}

template <class T>
void Register(TTriggerActionClassList &list, const char *className)
{
    list.push_back(TriggerActionClassOf<T>(className));
}

} // namespace

TTriggerActionClassList &TriggerActionClasses()
{
    return ListOf(GTriggerActionClasses);
}

TTriggerActionClassList &ChannelTriggerActionClasses()
{
    return ListOf(GChannelTriggerActionClasses);
}

void RegisterTriggerActionClasses()
{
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
    if (channelNaming) {
        const TComPtr<IChannel> channel = Query<IChannel>(trigger);
        channelNr = channel ? channel->GetChannelNr() : -1;
        modifiers = channel ? channelNr : 0;
    }
    for (const TTriggerActionClass &actionClass : classes) {
        CreateAction(actionClass, list, bound.Get(), channelNr, modifiers);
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
