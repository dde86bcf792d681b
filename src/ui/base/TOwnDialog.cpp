/*
 * Builds a form with a client area above a fixed bottom bar and ties the bar's controls to the
 * actions of TOwnForm. State flows from the action to the Help button through LinkButton, and
 * clicks flow back as triggers. Close and Escape share one path, the click of btClose.
 */
#include "ui/base/TOwnDialog.h"

#include "common/TextTable.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJXCheckBoxActionLink.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_Close = 0x10009A;
constexpr int BarHeight = 38;
constexpr QSize ButtonSize(90, 25);

// The button shows the action's caption and enabled state and runs it.
void LinkButton(QPushButton &button, QAction &action)
{
    const auto follow = [&button, &action] {
        button.setText(action.text());
        button.setEnabled(action.isEnabled());
    };
    // QAction::changed reports later changes only, so the present state is copied once by hand.
    follow();
    QObject::connect(&action, &QAction::changed, &button, follow);
    QObject::connect(&button, &QPushButton::clicked, &action, [&action] { action.trigger(); });
}

} // namespace

TOwnDialog::TOwnDialog(QWidget *owner)
    : TOwnForm(owner)
    , pnlBottom(new QWidget(this))
    , btClose(new QPushButton(pnlBottom))
    , btHelp(new QPushButton(pnlBottom))
    , chkAlwaysOnTop(new QCheckBox(pnlBottom))
    , FClient(new QWidget(this))
{
    resize(739, 300);
    pnlBottom->setFixedHeight(BarHeight);
    auto *bar = new QHBoxLayout(pnlBottom);
    // The bar's 38 pixels less the margins of 6 and 7 leave 25, exactly the height of ButtonSize.
    bar->setContentsMargins(6, 6, 6, 7);
    bar->setSpacing(6);
    chkAlwaysOnTop->setMinimumWidth(257);
    btHelp->setFixedSize(ButtonSize);
    btClose->setFixedSize(ButtonSize);
    bar->addWidget(chkAlwaysOnTop);
    bar->addStretch();
    bar->addWidget(btHelp);
    bar->addWidget(btClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FClient, 1);
    layout->addWidget(pnlBottom);

    btClose->setText(ToQString(UITexts.GetItem(JXID_Close)));
    // TOwnForm sets WA_DeleteOnClose, so an accepted close also frees the dialog.
    connect(btClose, &QPushButton::clicked, this, &QWidget::close);
    LinkButton(*btHelp, HelpAction());
    new TJXCheckBoxActionLink(*chkAlwaysOnTop, AlwaysOnTopAction());
    // The setter, when the value changes, also ticks the action and renews the window flags.
    SetAlwaysOnTop(true);
}

void TOwnDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // click() does nothing while btClose is disabled, so Escape is then swallowed without
        // closing.
        btClose->click();
        return;
    }
    TOwnForm::keyPressEvent(event);
}

} // namespace kelvara
