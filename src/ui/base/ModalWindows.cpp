#include "ui/base/ModalWindows.h"

#include <QDialog>

namespace kelvara {

namespace {

class TQtModalWindows final : public TModalWindowPresenter
{
public:
    TModalResult ShowModal(QDialog &form) override
    {
        // The title bar's close button rejects: that is Cancel.
        const int result = form.exec();
        return result == QDialog::Rejected ? mrCancel : result;
    }
};

TModalWindowPresenter *Installed = nullptr;

} // namespace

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
