#include "ui/base/TToolbarItemStore.h"

#include <QAction>

namespace kelvara {

TToolbarItemStore::TToolbarItemStore(QWidget *parent)
    : QWidget(parent)
{
    // Explicitly hidden, so that showing the window it lies in leaves it hidden.
    hide();
}

QAction *TToolbarItemStore::AddItem(QAction *item)
{
    item->setParent(this);
    addAction(item);
    return item;
}

QAction *TToolbarItemStore::FindItem(const QString &name) const
{
    const QList<QAction *> items = actions();
    for (QAction *item : items) {
        if (item->objectName() == name) {
            return item;
        }
    }
    return nullptr;
}

} // namespace kelvara
