#pragma once

#include "platform/rtl/WideString.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace kelvara {

// A window that shows a text to read and copy: a read-only text box with a vertical scroll
// bar above a bottom bar with OK in its middle. Escape closes it; Ctrl+C and Ctrl+Insert copy
// the selection, Ctrl+A selects all. Shown through Dialogs().ShowInfoForm. Main thread.
class TInfoForm : public QDialog
{
public:
    explicit TInfoForm(QWidget *owner = nullptr);

    QWidget *pnlBottom;
    QPushButton *btOK;
    QPlainTextEdit *mmInfo;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void PlaceOK();
};

// Shows `text` in a modal information window (caption 0x100148, OK 0x10001C, 500 x 300)
// owned by `owner`; nothing for an empty text.
void ShowInformationText(QWidget *owner, const WideString &text);

} // namespace kelvara
