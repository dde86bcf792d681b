#pragma once

#include <cstdint>

class QMenu;

namespace kelvara {

class IInterface;
class ITrigger;
class TJxMenuItemEx;

// The setting menus in a plain QMenu (the graph scroll bar's right-click menus): the entries
// live in a model kept with the menu and shown through a TJxMenuView, so that they open with
// their current values checked. Several builds into one menu add to one model; a menu emptied
// with QMenu::clear and built again shows only the new entries. The menu shows the model
// alone: actions a caller adds itself belong after the builds, and a change of the model (an
// object that ends) takes them out. The model lives as long as its menu. Main thread.

// The model kept with `menu`, made on first use; a new one when the menu was cleared since.
TJxMenuItemEx &SettingMenuModelOf(QMenu &menu);

// BuildInstrumentSettingMenu for `instrument` (an instrument or channel) into `menu`.
void BuildInstrumentSettingQMenu(QMenu &menu,
                                 IInterface *instrument,
                                 std::int32_t kind,
                                 bool makeSubItem);
// BuildTriggerSettingMenu into `menu`.
void BuildTriggerSettingQMenu(QMenu &menu, ITrigger *trigger, std::int32_t kind, bool makeSubItem);

} // namespace kelvara
