/*
 * Turns a toolbar item model into an action that makes a tool button for a toolbar and passes
 * clicks back to the model. Changes of the model arrive through the menu view on the drop-down,
 * whose OnModelChanged runs Apply; Apply copies the state to the action, and the buttons follow
 * their default action. Once the model reports its end, FEnded keeps the action hidden and its
 * clicks without effect until the event loop deletes it.
 */
#include "ui/base/TJxTBItemAction.h"

#include "ui/base/OwnToolbarItems.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJxMenuView.h"
#include "ui/base/UserCommands.h"

#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

namespace kelvara {

// The drop-down has no parent, so the destructor must delete it.
TJxTBItemAction::TJxTBItemAction(std::unique_ptr<TJxInterfaceItemTBItem> item, QObject *owner)
    : QWidgetAction(owner)
    , FItem(std::move(item))
    , FDropDown(new QMenu)
{
    // The view is the drop-down's child and goes with it.
    auto *view = new TJxMenuView(FDropDown, *FItem);
    view->OnModelChanged = [this] { Apply(); };
    FItem->OnEnded = [this](TJxInterfaceItemTBItem &) { Ended(); };
    connect(this, &QAction::triggered, this, &TJxTBItemAction::Clicked);
    // A button takes its popup mode again from every change of its default action.
    connect(this, &QAction::changed, this, [this] {
        for (QWidget *widget : createdWidgets()) {
            if (auto *button = qobject_cast<QToolButton *>(widget);
                button && button->popupMode() != QToolButton::InstantPopup) {
                button->setPopupMode(QToolButton::InstantPopup);
            }
        }
    });
    Apply();
}

TJxTBItemAction::~TJxTBItemAction()
{
    // The action lets go of the menu before the menu is deleted.
    setMenu(static_cast<QMenu *>(nullptr));
    FItem.reset();
    delete FDropDown;
}

QString TJxTBItemAction::ButtonText(const WideString &caption)
{
    // "Run", line feed, carriage return, "All" shrinks from 8 characters to 7.
    QString text = ToQString(caption);
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    return text;
}

QWidget *TJxTBItemAction::createWidget(QWidget *parent)
{
    auto *toolbar = qobject_cast<QToolBar *>(parent);
    if (!toolbar) {
        // Without a widget of its own, Qt shows the action in its default form there.
        return nullptr;
    }
    QToolButton *button =
        FItem->AllowShrinking() ? new QToolButton(toolbar) : new TSpTBXItemViewerNoShrink(toolbar);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(toolbar->iconSize());
    button->setToolButtonStyle(toolbar->toolButtonStyle());
    connect(toolbar, &QToolBar::iconSizeChanged, button, &QToolButton::setIconSize);
    connect(toolbar, &QToolBar::toolButtonStyleChanged, button, &QToolButton::setToolButtonStyle);
    button->setDefaultAction(this);
    // Must follow setDefaultAction, which may change the mode. A press then opens the menu if
    // there is one; without a menu the click still triggers the action.
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

void TJxTBItemAction::Apply()
{
    const TJxInterfaceItemTBItem &item = *FItem;
    const QString text = ButtonText(item.Caption());
    setText(text);
    setIconText(text);
    setToolTip(item.Hint().empty() ? text : ToQString(item.Hint()));
    setStatusTip(ToQString(item.Hint()));
    // Checkable only while checked, so Qt does not put a check mark on an unchecked item when it
    // is clicked.
    setCheckable(item.Checked());
    setChecked(item.Checked());
    setEnabled(item.Enabled());
    setVisible(item.Visible() && !FEnded);
    QMenu *wanted = item.Submenu() ? FDropDown : nullptr;
    if (menu() != wanted) {
        setMenu(wanted);
    }
}

void TJxTBItemAction::Clicked()
{
    if (FEnded) {
        return;
    }
    // The click may delete this action, so self is tested before FEnded or FItem is read again.
    const QPointer<TJxTBItemAction> self(this);
    TJxInterfaceItemTBItem *item = FItem.get();
    RunUserCommand([item] { item->Click(); });
    // Qt toggles a checkable action itself; the model decides the check mark.
    if (self && !FEnded) {
        setChecked(FItem->Checked());
    }
}

void TJxTBItemAction::Ended()
{
    FEnded = true;
    const QList<QObject *> containers = associatedObjects();
    for (QObject *object : containers) {
        if (auto *widget = qobject_cast<QWidget *>(object)) {
            widget->removeAction(this);
        }
    }
    // The model calls this and belongs to the action; deleting at once would destroy the model
    // inside its own callback.
    deleteLater();
}

TJxTBItemAction *CreateInterfaceItemTBAction(IInterface *item, QObject *owner)
{
    std::unique_ptr<TJxInterfaceItemTBItem> model = CreateInterfaceItemTBItem(item);
    return model ? new TJxTBItemAction(std::move(model), owner) : nullptr;
}

} // namespace kelvara
