#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/TObject.h"

#include <QWidget>

#include <cstdint>

namespace kelvara {

class TJXAction;

// The base of the program's floating tool windows. It adds an always-on-top switch (a
// window hint, applied again whenever it changes while the window is shown; off, the window
// does not stay above its owner's window either), a task-bar
// button (a normal window has one, a tool window has none, as far as the window manager
// follows), a help command, a command that brings the window to the user, and the change
// event of AlwaysOnTop. Closing the window frees it. The window claims every key at the
// short-cut stage, so short cuts of its own menus and widgets never run from Qt's short-cut
// map; its owner routes keys to the action managers (TOwnActionManagersKeyFilter) instead.
// AlwaysOnTop and ShowOnTaskBar are published properties, FormToFront and Help published
// methods, so owners register them as interface items bound by name to the window. Main
// thread.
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

    // Fired with "AlwaysOnTop" after that changed.
    TNotifyString OnPropertyChanged;

protected:
    bool event(QEvent *event) override;

private:
    void ApplyWindowFlags();
    // Keeps the window above its owner's window only while it is on top.
    void ApplyOwnerWindow();

    bool FAlwaysOnTop = false;
    bool FShowOnTaskBar = true;
    TJXAction *FAcAlwaysOnTop;
    TJXAction *FAcHelp;
};

} // namespace kelvara
