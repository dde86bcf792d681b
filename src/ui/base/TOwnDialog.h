#pragma once

#include "ui/base/TOwnForm.h"

class QCheckBox;
class QPushButton;

namespace kelvara {

// A tool window with a bottom bar: Close at the right, Help left of it (following the
// form's help action) and the always-on-top check box at the left (following the form's
// always-on-top action). It starts on top; Escape closes it. Descendants put their controls
// on Client(), which fills the window above the bar. Main thread.
class TOwnDialog : public TOwnForm
{
public:
    explicit TOwnDialog(QWidget *owner = nullptr);

    QWidget *Client() const noexcept { return FClient; }
    QWidget *pnlBottom;
    QPushButton *btClose;
    QPushButton *btHelp;
    QCheckBox *chkAlwaysOnTop;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *FClient;
};

} // namespace kelvara
