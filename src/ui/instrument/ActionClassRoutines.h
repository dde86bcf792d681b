#pragma once

#include "common/ShortCutRoutines.h"
#include "common/StringRoutines.h"
#include "platform/rtl/CategoryLog.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TOwnActionManager.h"

#include <cstdint>
#include <exception>
#include <string>

namespace kelvara::action_classes {

// Makes, names and binds one action of a registered class and adds it to `list`: its object
// name is the class name, prefixed for channel `channelNr` when that is 0 or more; `bind`
// gives it its object; with `modifiers` 0 or more its short cuts get that channel's
// modifiers. An action that cannot be made or bound is left out with one log line of
// category "devices" that names `kind`.
template <class TClass, class TBind>
void CreateClassAction(const TClass &actionClass,
                       TOwnActionManager &list,
                       const char *kind,
                       std::int32_t channelNr,
                       std::int32_t modifiers,
                       TBind bind)
{
    const auto leftOut = [&](const char *what) {
        LogLine("devices", std::string(kind) + " " + actionClass.ClassName + " left out: " + what);
    };
    decltype(actionClass.Create(nullptr)) action = nullptr;
    try {
        action = actionClass.Create(&list);
    } catch (const std::exception &e) {
        leftOut(e.what());
        return;
    }
    try {
        WideString name = Utf8ToWide(actionClass.ClassName);
        if (channelNr >= 0) {
            name = ChannelPrefixedName(name, channelNr);
        }
        action->setObjectName(ToQString(name));
        bind(*action);
        if (modifiers >= 0) {
            action->ShortCut = ShortCutWithModifiers(action->ShortCut, modifiers);
            if constexpr (requires { action->SecondaryShortCuts; }) {
                for (TShortCut &shortCut : action->SecondaryShortCuts) {
                    shortCut = ShortCutWithModifiers(shortCut, modifiers);
                }
            }
        }
        list.AddAction(action, action->ShortCut);
        if constexpr (requires { action->SecondaryShortCuts; }) {
            for (TShortCut shortCut : action->SecondaryShortCuts) {
                list.AddSecondaryShortCut(action, shortCut);
            }
        }
    } catch (const std::exception &e) {
        list.RemoveAction(action);
        delete action;
        leftOut(e.what());
    }
}

} // namespace kelvara::action_classes
