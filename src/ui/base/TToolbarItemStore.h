#pragma once

#include <QWidget>

class QAction;

namespace kelvara {

// The store of a window's toolbar items: one item of every kind its toolbars may show, each
// with a component name of its own (the object name). The store owns its items, also while
// a toolbar shows them; an item is listed either here or on a toolbar, and layouts move
// items between the two with removeAction and addAction, never copying them. The item
// widget of a control item (a QWidgetAction) belongs to the toolbar that shows it and has
// no parent while the item is back here. A container widget that is never shown. Main
// thread.
class TToolbarItemStore : public QWidget
{
public:
    explicit TToolbarItemStore(QWidget *parent = nullptr);

    // Makes the store the owner of `item` and lists it last; answers it.
    QAction *AddItem(QAction *item);
    // The first item listed here whose component name is `name` (compared exactly); nil
    // when there is none.
    QAction *FindItem(const QString &name) const;
};

} // namespace kelvara
