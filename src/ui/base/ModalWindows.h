#pragma once

#include "ui/base/DialogTypes.h"

class QDialog;

namespace kelvara {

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
