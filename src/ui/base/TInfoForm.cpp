/*
 * Builds and shows a window for reading and copying a text. ShowInformationText fills a form on
 * the stack and hands it to the dialog provider, while the form's event filter handles the copy
 * and select keys before the text box sees them. OK lies outside the layout, so each resize
 * centres it again.
 */
#include "ui/base/TInfoForm.h"

#include "common/TextTable.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TDialogProvider.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvara {

namespace {

constexpr std::uint32_t InformationCaptionID = 0x100148;
constexpr std::uint32_t OKTextID = 0x10001C;
constexpr int InfoBottomHeight = 43;

} // namespace

// The members are initialised in the order of their declaration, so pnlBottom exists before btOK
// takes it as parent.
TInfoForm::TInfoForm(QWidget *owner)
    : QDialog(owner)
    , pnlBottom(new QWidget(this))
    , btOK(new QPushButton(pnlBottom))
    , mmInfo(new QPlainTextEdit(this))
{
    setWindowFlag(Qt::Tool);
    mmInfo->setReadOnly(true);
    // Must follow setReadOnly, which sets the interaction flags itself and would overwrite these.
    mmInfo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    mmInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmInfo->installEventFilter(this);
    pnlBottom->setFixedHeight(InfoBottomHeight);
    btOK->setDefault(true);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mmInfo);
    layout->addWidget(pnlBottom);
}

bool TInfoForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mmInfo && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // An exact comparison: Ctrl+Shift+C, for example, passes on to the text box.
        if (key->modifiers() == Qt::ControlModifier) {
            if (key->key() == Qt::Key_C || key->key() == Qt::Key_Insert) {
                // Qt separates the lines of a selection with U+2029, which other programs may not
                // show as a line break.
                QApplication::clipboard()->setText(mmInfo->textCursor().selectedText().replace(
                    QChar::ParagraphSeparator, u'\n'));
                return true;
            }
            if (key->key() == Qt::Key_A) {
                mmInfo->selectAll();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TInfoForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    PlaceOK();
}

void TInfoForm::PlaceOK()
{
    // A button 25 high gets its top at (43 - 25) / 2 = 9.
    btOK->move((pnlBottom->width() - btOK->width()) / 2, (InfoBottomHeight - btOK->height()) / 2);
}

void ShowInformationText(QWidget *owner, const WideString &text)
{
    if (text.empty()) {
        return;
    }
    // The form ends with this function, so ShowInfoForm must not return before the window is
    // closed.
    TInfoForm form(owner);
    form.setWindowTitle(ToQString(UITexts.GetItem(InformationCaptionID)));
    form.btOK->setText(ToQString(UITexts.GetItem(OKTextID)));
    form.resize(500, 300);
    form.mmInfo->setPlainText(ToQString(text));
    (void)Dialogs().ShowInfoForm(form);
}

} // namespace kelvara
