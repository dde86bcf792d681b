/*
 * Fills toolbars and submenus through one helper, as both are QWidgets; QWidget::addAction appends
 * without taking ownership, so the actions must be kept alive elsewhere.
 */
#include "app/mainwindow/ActionItems.h"

#include <QMenu>
#include <QToolBar>

namespace kelvara {
namespace {

void AddActionItems(QWidget &widget, std::span<QAction *const> actions)
{
    for (QAction *action : actions) {
        widget.addAction(action);
    }
}

} // namespace

void AddActionItemsToToolbar(QToolBar &toolbar, std::span<QAction *const> actions)
{
    AddActionItems(toolbar, actions);
}

void AddActionItemsToSubmenu(QMenu &submenu, std::span<QAction *const> actions)
{
    AddActionItems(submenu, actions);
}

} // namespace kelvara
