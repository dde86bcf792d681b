#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/TObject.h"
#include "platform/gui/WindowManagerStateRules.h"
#include "ui/base/ToolWindowPlacement.h"

#include <QSize>
#include <QWidget>

#include <cstdint>

namespace kelvara {

class TJXAction;

// The base of the program's floating tool windows. It adds an always-on-top switch (on, the
// window is owned by its owner's window, or by the main window without an owner, and stays
// above that window but not above other programs' windows; off, any window may cover it;
// applied again whenever it changes while the window is shown), a task-bar button that
// ShowOnTaskBar switches off whether the window is on top or not (as far as the window manager
// follows; ToolWindowStacking.h, TaskBarButton.h), a help command, a command that brings
// the window to the user, and the change event of AlwaysOnTop. Closing the window
// frees it. A window shown without a place of its own opens over the main window's work
// area, clear of its menu bar and on the screen (ToolWindowPlacement.h); one given a place
// before it is shown (a stored one) keeps it as far as it lies inside the screen, and is moved
// (and shrunk, where it is larger) into the screen's available area otherwise. A window the user
// opens takes the keyboard; one that the program opens on its own (TQuietToolWindows) leaves it
// where it is. A window that the window manager lets go late, after the program hid it and showed
// it again (a hide and a show of the window, or new window flags, that crossed the manager's
// handling of them), is shown again, once per showing (TLateWithdrawalRule); a window the user
// minimised, sent to another desktop or closed, or another client withdrew, stays so. The task-bar
// state is asked again each time the manager takes the window. The window claims every key at the
// short-cut stage, so short cuts of its own menus and widgets never run from Qt's short-cut map;
// its owner routes keys to the action managers (TOwnActionManagersKeyFilter) instead. AlwaysOnTop
// and ShowOnTaskBar are published properties, FormToFront and Help published methods, so owners
// register them as interface items bound by name to the window. Main thread.
class TOwnForm : public QWidget, public TObject
{
public:
    KELVARA_PUBLISHED_CLASS

    // Without owner the window belongs to the application.
    explicit TOwnForm(QWidget *owner = nullptr);
    ~TOwnForm() override;

    bool AlwaysOnTop() const noexcept { return FAlwaysOnTop; }
    void SetAlwaysOnTop(bool value);
    bool ShowOnTaskBar() const noexcept { return FShowOnTaskBar; }
    void SetShowOnTaskBar(bool value);

    // Restores a minimised window to its state before, or activates a shown one; nothing
    // for a hidden window.
    void FormToFront();
    // Opens the help topic GetHelpContext through the application's help services.
    void Help();
    // The form's help topic.
    virtual std::int32_t GetHelpContext() const { return HelpContext; }
    std::int32_t HelpContext = 0;

    // Toggles AlwaysOnTop; its check mark shows it.
    TJXAction &AlwaysOnTopAction() const noexcept { return *FAcAlwaysOnTop; }
    // Runs Help; enabled when the application had help services when the form was made.
    TJXAction &HelpAction() const noexcept { return *FAcHelp; }

    // Raises the window's smallest client size: a smaller window grows to it, and a shown
    // window that then passes the right or bottom edge of its screen moves back onto it.
    void SetMinimumSizeOnScreen(const QSize &minimum);

    void setVisible(bool visible) override;

    // Moves the window inside the available area of its screen, shrunk where it is larger,
    // not below its minimum size (FitWindowOnScreen); a window inside stays where it is. Each
    // showing does it before the window system shows the window.
    void FitOnScreen();

    // The program's main window, which tool windows without an owner belong to: its shown
    // main window, also while that is minimised; nil without one.
    static QWidget *MainWindow();

    // Fired with "AlwaysOnTop" after that changed.
    TNotifyString OnPropertyChanged;

protected:
    bool event(QEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void ApplyWindowFlags();
    // Keeps the window above its owner's window, or the main window, only while it is on top.
    void ApplyOwnerWindow();
    // Asks the window system for a task-bar button, or for none, as ShowOnTaskBar says:
    // before the window is mapped and while it is shown.
    void ApplyTaskBarButton();
    // The first time the window is shown without a place of its own.
    void PlaceNewWindow();
    // The frame the window system puts around the window: its own once shown, else the main
    // window's; none without either.
    TFrameMargins FrameMargins() const;

    bool FAlwaysOnTop = false;
    bool FShowOnTaskBar = true;
    bool FShown = false;
    // Whether a withdrawal by the window manager is answered by showing the window again.
    TLateWithdrawalRule FWithdrawals;
    TJXAction *FAcAlwaysOnTop;
    TJXAction *FAcHelp;
};

// While one lives, the tool windows that open leave the keyboard where it is: the program
// holds one while it opens windows on its own at start-up. Nests. Main thread.
class TQuietToolWindows
{
public:
    TQuietToolWindows() noexcept;
    ~TQuietToolWindows();
    TQuietToolWindows(const TQuietToolWindows &) = delete;
    TQuietToolWindows &operator=(const TQuietToolWindows &) = delete;

    // Whether tool windows open without taking the keyboard now: while a scope lives or the
    // program loads a setup.
    static bool Active() noexcept;
};

} // namespace kelvara
