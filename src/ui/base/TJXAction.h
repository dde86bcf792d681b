#pragma once

#include "platform/rtl/TShortCut.h"
#include "platform/rtl/WideString.h"

#include <QAction>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {

// The program's action: the base of every menu and toolbar action. Choosing it (a menu
// entry, a button, its short cut) runs Execute as a user command, so a failure is shown
// and never leaves the slot. Its short cut acts only while it is enabled; a disabled action
// leaves the key to other handlers. Main thread.
class TJXAction : public QAction
{
public:
    explicit TJXAction(QObject *owner = nullptr);

    // The class name used in messages.
    virtual const char *ClassName() const noexcept { return "TJXAction"; }

    // The execute event; the plain action runs it.
    std::function<void(TJXAction &)> OnExecute;
    // While set (the default), an action without execute event stays disabled whatever
    // SetEnabled asks; binding the event later through SetOnExecute applies the asked state.
    bool DisableIfNoHandler = true;
    QString Category;
    std::int32_t HelpContext = 0;
    // A number that one handler shared by several actions reads to tell them apart.
    std::int32_t Tag = 0;
    // The picture in the image list of the toolbars that show the action; -1: none. Set it
    // through SetImageIndex once the action is shown, so its views follow.
    std::int32_t ImageIndex = -1;

    // Runs the action; true when it was handled (the plain action: when it has an execute
    // event).
    virtual bool Execute();
    // The action's short cut was pressed: false, and nothing done, while it is disabled.
    bool HandleShortCut();

    // The enabled state asked for, shown only when the no-handler rule allows it; `reason`
    // says why the action is disabled. Each time the action turns disabled, or its reason
    // changes while it is, the log (category "actions") says "disabled: <name>: <reason>";
    // an action without execute event gives the reason "no handler".
    void SetEnabled(bool value, std::string_view reason = {});
    bool EnabledWanted() const noexcept { return FEnabledWanted; }
    // Why the action is disabled; empty while it is enabled, and for a disabled action whose
    // caller gave no reason.
    const std::string &DisabledReason() const noexcept { return FDisabledReason; }
    void SetDisableIfNoHandler(bool value);
    void SetOnExecute(std::function<void(TJXAction &)> onExecute);
    // A new picture: every button and menu entry of the action shows it at once.
    void SetImageIndex(std::int32_t value);

private:
    void ApplyEnabled();

    bool FEnabledWanted = true;
    std::string FWantedReason;
    std::string FDisabledReason;
};

// A new action owned by `actionList` (the list is any owner; its children are its
// actions) with caption, category and execute event.
TJXAction *CreateAction(QObject &actionList,
                        const WideString &caption,
                        const QString &category,
                        std::function<void(TJXAction &)> onExecute);

// A menu entry without owner with caption, short cut, click handler, help context (the
// property "helpContext"), check mark, enabled state and object name.
QAction *CreateMenuItem(const WideString &caption,
                        TShortCut shortCut,
                        bool checked,
                        bool enabled,
                        std::function<void()> onClick,
                        std::int32_t helpContext,
                        const QString &name);

// Frees each object from the first to the last, clearing its element before it goes (nil
// elements are skipped), so that no element names a freed object.
template <class T>
void FreeObjectArray(std::vector<T *> &objects)
{
    for (T *&element : objects) {
        T *object = element;
        element = nullptr;
        delete object;
    }
}

} // namespace kelvara
