#pragma once

#include <span>

class QAction;
class QMenu;
class QToolBar;

namespace kelvara {

// Appends one item per action, in order, to the toolbar or the submenu.
void AddActionItemsToToolbar(QToolBar &toolbar, std::span<QAction *const> actions);
void AddActionItemsToSubmenu(QMenu &submenu, std::span<QAction *const> actions);

} // namespace kelvara
