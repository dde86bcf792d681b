#pragma once

#include "ui/base/DialogTypes.h"

#include <QPointer>

#include <vector>

class QDialog;
class QWidget;

namespace kelvara {

// While one lives, the program's shown windows that stay on top of others (a pinned tool
// window, the generator window) no longer do, so that the modal window opened meanwhile
// stands above them; when it ends, those of them that still exist stay on top again. Only the
// window system's side of the windows changes: each window keeps its own flags
// (windowFlags()), and it is pinned again only when these still ask for it. One inside
// another lowers what the outer left pinned (the outer modal window itself, say). Every modal
// window of the program opens inside one (ExecModal, TProgressForm). Main thread.
class TPinnedWindowsLowered
{
public:
    // `modal` is the window about to open (nullptr when it is not a widget of the program,
    // or not made yet); it stays as it is.
    explicit TPinnedWindowsLowered(const QWidget *modal = nullptr);
    ~TPinnedWindowsLowered();
    TPinnedWindowsLowered(const TPinnedWindowsLowered &) = delete;
    TPinnedWindowsLowered &operator=(const TPinnedWindowsLowered &) = delete;

private:
    std::vector<QPointer<QWidget>> FLowered;
};

// Runs `dialog` modally (QDialog::exec) with the pinned windows lowered, and answers exec's
// result. The one way the program runs a modal dialog on the screen. When no window may wait
// for an answer (RunsUnattended) the dialog is not shown: one "cancelled: " line on the
// standard error stream names it, and the answer is QDialog::Rejected.
int ExecModal(QDialog &dialog);

// How the program's modal windows (the trigger source window, the connection test, the
// settings window, the about box) reach the screen: the program runs them as Qt dialogs
// (the default); tests install a scripted presenter that works the window's controls and
// answers, so no modal loop runs in a test. Main thread.
class TModalWindowPresenter
{
public:
    virtual ~TModalWindowPresenter() = default;
    // Runs `form` until it ends and answers its modal result.
    virtual TModalResult ShowModal(QDialog &form) = 0;
};

// The installed presenter, else the Qt one.
TModalWindowPresenter &ModalWindows();
// Installs `presenter` (not owned; nullptr restores the Qt one) and answers the one
// installed before.
TModalWindowPresenter *SetModalWindowPresenter(TModalWindowPresenter *presenter) noexcept;

} // namespace kelvara
