#pragma once

#include "ui/base/OwnActionManager.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

class QAction;

namespace kelvara {

// An action manager of the program: its actions' short cuts are executed only through the
// manager list (see TOwnActionManagersKeyFilter), never by Qt's short-cut map; the actions
// show them for display. Destroying the manager frees the actions it owns (its children)
// and leaves every other listed action alive. Main thread.
class TOwnActionManager : public QObject, public TCustomOwnActionManager
{
public:
    explicit TOwnActionManager(QObject *owner = nullptr,
                               TOwnActionManagers &list = OwnActionManagers());
    ~TOwnActionManager() override;

    // Lists `action` with `shortCut` (0: none) and shows the short cut on it.
    void AddAction(QAction *action, TShortCut shortCut);
    // Lets a listed `action` answer `shortCut` too; the action keeps showing its first one.
    void AddSecondaryShortCut(QAction *action, TShortCut shortCut);
    void RemoveAction(QAction *action);
    // The listed actions that still exist, in the order they were listed, each once however
    // many short cuts it answers.
    std::vector<QAction *> Actions() const;

protected:
    bool FindShortCut(TShortCut shortCut) const override;
    bool ExecuteShortCut(TShortCut shortCut) override;

private:
    struct TEntry
    {
        QPointer<QAction> Action;
        TShortCut ShortCut;
    };
    QAction *EnabledAction(TShortCut shortCut) const;

    std::vector<TEntry> FActions;
};

// The program-wide key route: installed on the application, it offers a key pressed in
// the main window or in a floating window of the program to the registered managers; the
// first enabled action with that short cut runs once and the key goes no further. Keys
// that a focused text field edits with, and those a focused list or tree moves its selection
// with, stay with it; other windows (dialogs) keep theirs.
class TOwnActionManagersKeyFilter : public QObject
{
public:
    explicit TOwnActionManagersKeyFilter(TOwnActionManagers &list = OwnActionManagers(),
                                         QObject *parent = nullptr);

    void SetMainWindow(QWidget *window) { FMainWindow = window; }
    void AddFloatingWindow(QWidget *window);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool Routed(QWidget *window) const;

    TOwnActionManagers &FList;
    QPointer<QWidget> FMainWindow;
    std::vector<QPointer<QWidget>> FFloatingWindows;
};

// The short cut of a key event: the virtual key with Shift, Ctrl and Alt; 0 for a
// modifier key alone or a key without a virtual key.
TShortCut ShortCutFromKey(int qtKey, Qt::KeyboardModifiers modifiers) noexcept;

} // namespace kelvara
