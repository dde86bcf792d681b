/*
 * Runs actions as user commands and works out their enabled state. Every setter that touches the
 * wish, the handler or the no-handler rule ends in ApplyEnabled, which combines the three, logs
 * and then sets the Qt state. Code that assigns OnExecute or DisableIfNoHandler directly bypasses
 * that step.
 */
#include "ui/base/TJXAction.h"

#include "common/FieldReplace.h"
#include "common/ShortCutRoutines.h"
#include "platform/rtl/CategoryLog.h"
#include "ui/base/QtTexts.h"
#include "ui/base/UserCommands.h"

#include <utility>

namespace kelvara {

TJXAction::TJXAction(QObject *owner)
    : QAction(owner)
{
    connect(this, &QAction::triggered, this, [this] { RunUserCommand([this] { Execute(); }); });
}

bool TJXAction::Execute()
{
    if (!OnExecute) {
        return false;
    }
    OnExecute(*this);
    return true;
}

// Goes through trigger, so a short cut takes the same way through RunUserCommand as a click; the
// result tells the caller whether the key was used.
bool TJXAction::HandleShortCut()
{
    if (!isEnabled()) {
        return false;
    }
    trigger();
    return true;
}

void TJXAction::SetEnabled(bool value, std::string_view reason)
{
    FEnabledWanted = value;
    FWantedReason = value ? std::string() : std::string(reason);
    ApplyEnabled();
}

void TJXAction::SetDisableIfNoHandler(bool value)
{
    DisableIfNoHandler = value;
    ApplyEnabled();
}

void TJXAction::SetOnExecute(std::function<void(TJXAction &)> onExecute)
{
    OnExecute = std::move(onExecute);
    ApplyEnabled();
}

void TJXAction::SetImageIndex(std::int32_t value)
{
    if (!Replace(ImageIndex, value)) {
        return;
    }
    // QAction knows nothing of ImageIndex, so the signal that makes views refresh is sent by hand.
    emit changed();
}

// Without a handler, SetEnabled(true) still gives a disabled action with the reason "no handler";
// a later SetOnExecute enables it, because FEnabledWanted kept the wish.
void TJXAction::ApplyEnabled()
{
    const bool enabled = FEnabledWanted && (OnExecute || !DisableIfNoHandler);
    std::string reason;
    if (!enabled) {
        reason = FEnabledWanted ? std::string("no handler") : FWantedReason;
    }
    // isEnabled still gives the state before this call, so the log line must come before
    // setEnabled. Repeating the same reason logs nothing.
    if (!enabled && (isEnabled() || reason != FDisabledReason)) {
        const QString name = objectName().isEmpty() ? text() : objectName();
        LogLine("actions",
                "disabled: " + name.toStdString() + ": "
                    + (reason.empty() ? std::string("(no reason given)") : reason));
    }
    // Stored before setEnabled, whose changed signal may lead a listener to read DisabledReason.
    FDisabledReason = std::move(reason);
    setEnabled(enabled);
}

TJXAction *CreateAction(QObject &actionList,
                        const WideString &caption,
                        const QString &category,
                        std::function<void(TJXAction &)> onExecute)
{
    auto *action = new TJXAction(&actionList);
    action->setText(ToQString(caption));
    action->Category = category;
    action->OnExecute = std::move(onExecute);
    return action;
}

QAction *CreateMenuItem(const WideString &caption,
                        TShortCut shortCut,
                        bool checked,
                        bool enabled,
                        std::function<void()> onClick,
                        std::int32_t helpContext,
                        const QString &name)
{
    auto *item = new QAction;
    item->setText(ToQString(caption));
    if (shortCut != 0) {
        item->setShortcut(QKeySequence(ToQString(ShortCutToText(shortCut))));
    }
    if (onClick) {
        QObject::connect(item, &QAction::triggered, item, [onClick = std::move(onClick)] {
            RunUserCommand(onClick);
        });
    }
    item->setProperty("helpContext", helpContext);
    // An entry created unchecked is not checkable either, so clicking it sets no mark.
    item->setCheckable(checked);
    item->setChecked(checked);
    item->setEnabled(enabled);
    item->setObjectName(name);
    return item;
}

} // namespace kelvara
