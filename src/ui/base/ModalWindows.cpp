#include "ui/base/ModalWindows.h"

#include "common/RunStatus.h"
#include "platform/rtl/CategoryLog.h"
#include "ui/base/QtTexts.h"

#include <QApplication>
#include <QDialog>
#include <QWindow>

namespace kelvara {

namespace {

class TQtModalWindows final : public TModalWindowPresenter
{
public:
    TModalResult ShowModal(QDialog &form) override
    {
        // The title bar's close button rejects: that is Cancel.
        const int result = ExecModal(form);
        return result == QDialog::Rejected ? mrCancel : result;
    }
};

TModalWindowPresenter *Installed = nullptr;

} // namespace

TPinnedWindowsLowered::TPinnedWindowsLowered(const QWidget *modal)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        QWindow *window = widget->windowHandle();
        if (widget == modal || !widget->isVisible() || window == nullptr
            || !window->flags().testFlag(Qt::WindowStaysOnTopHint)) {
            continue;
        }
        // On the window only: setWindowFlags would hide and show the widget again, which
        // moves and activates it.
        window->setFlags(window->flags() & ~Qt::WindowStaysOnTopHint);
        FLowered.emplace_back(widget);
    }
}

TPinnedWindowsLowered::~TPinnedWindowsLowered()
{
    for (const QPointer<QWidget> &widget : FLowered) {
        QWindow *window = widget ? widget->windowHandle() : nullptr;
        if (window != nullptr && widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            window->setFlags(window->flags() | Qt::WindowStaysOnTopHint);
        }
    }
}

int ExecModal(QDialog &dialog)
{
    const WideString title = FromQString(dialog.windowTitle());
    // Nobody would answer: the window is not shown and answers as its Cancel does.
    if (RunsUnattended()) {
        WriteConsoleLine("cancelled: ", u"window " + title);
        LogLine("prompts", "window not shown, cancelled: " + WideToUtf8(title));
        return QDialog::Rejected;
    }
    LogLine("prompts", "window waits for an answer: " + WideToUtf8(title));
    const TPinnedWindowsLowered lowered(&dialog);
    return dialog.exec();
}

TModalWindowPresenter &ModalWindows()
{
    static TQtModalWindows qt;
    return Installed ? *Installed : qt;
}

TModalWindowPresenter *SetModalWindowPresenter(TModalWindowPresenter *presenter) noexcept
{
    TModalWindowPresenter *previous = Installed;
    Installed = presenter;
    return previous;
}

} // namespace kelvara
