#pragma once

#include "ui/base/ModalWindows.h"
#include "ui/instrument/TriggerSourceForm.h"

#include <functional>

namespace kelvara::testing {

// A presenter of the program's modal windows for tests, installed for its
// lifetime: it counts the windows, runs the test's script on each (which works the
// window's controls as the user would) and answers the window's result, without a modal
// loop.
class TScriptedModalWindows final : public TModalWindowPresenter
{
public:
    TScriptedModalWindows()
        : FPrevious(SetModalWindowPresenter(this))
    {}
    ~TScriptedModalWindows() override { SetModalWindowPresenter(FPrevious); }
    TScriptedModalWindows(const TScriptedModalWindows &) = delete;
    TScriptedModalWindows &operator=(const TScriptedModalWindows &) = delete;

    std::function<void(TTriggerSourceForm &)> OnTriggerSourceForm;
    // Every other window: the script works it and answers its result.
    std::function<TModalResult(QDialog &)> OnOtherWindow;
    int Shown = 0;

    TModalResult ShowModal(QDialog &form) override
    {
        ++Shown;
        if (auto *sources = dynamic_cast<TTriggerSourceForm *>(&form);
            sources && OnTriggerSourceForm) {
            OnTriggerSourceForm(*sources);
        } else if (OnOtherWindow) {
            return OnOtherWindow(form);
        }
        return form.result();
    }

private:
    TModalWindowPresenter *FPrevious;
};

} // namespace kelvara::testing
