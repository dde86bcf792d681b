#pragma once

#include <QAction>
#include <QPointer>

namespace kelvara {

// A menu entry that mirrors an action: caption, icon, tip, short cut, enabled, visible,
// checkable and checked follow the action, and choosing the entry triggers it. Owned by
// whoever takes it (a menu, or the caller); main thread.
class TActionMenuItem : public QAction
{
public:
    explicit TActionMenuItem(QAction *action);

    // The action; nil once it is gone.
    QAction *Action() const noexcept { return FAction.data(); }

private:
    void Update();

    QPointer<QAction> FAction;
};

// A mirroring menu entry that deletes itself when its action is deleted, so that a menu
// built from the actions of objects never holds an entry whose action is gone. A radio
// entry shows its checked state as a radio mark.
class TActionLeaveMenuItem : public TActionMenuItem
{
public:
    TActionLeaveMenuItem(QAction *action, bool radioItem);
};

// New entries bound to `action`, owned by nobody until a menu or the caller takes them.
TActionMenuItem *NewActionMenuItem(QAction *action);
TActionLeaveMenuItem *NewActionLeaveMenuItem(QAction *action, bool radioItem);

} // namespace kelvara
