#pragma once

#include <cstdint>

namespace kelvara {

class IScopeHW;
class ITrigger;
class TJxMenuItemEx;

// The setting menus of instruments, channels and triggers: a builder fills `item` with the
// values one setting allows, each a bound entry (TIMenuItem) whose click writes the value to
// the object's next settings, its value in Tag and its family (setting_family) in GroupIndex.
// With `makeSubItem` the values go into a new captioned entry added to `item`, which leaves
// the menu when the object ends; otherwise into `item` itself, which the object's end then
// empties. The parent of the values gets the family ORed into its Tag (when it is a bound
// entry) and TMethods::ParentMenuClick as its OnClick, which checks the current values each
// time the parent opens. A setting the object cannot write at all adds nothing; one it
// cannot write now gives disabled entries. Main thread.

// Kinds: 1 measure mode, 2 channel count, 3 sample frequency, 4 record length, 5 resolution
// mode, 6 resolution, 7 clock source (instrument); 8 coupling, 9 range, 10 range per
// division (channel); 11 measurement time, 12 time per division (instrument). Any other kind
// adds nothing.
void BuildInstrumentSettingMenu(TJxMenuItemEx &item,
                                IScopeHW *obj,
                                std::int32_t kind,
                                bool makeSubItem);

// Kinds: 1 pre-trigger, 2 hold-off, 3 delay, 4 time-out, 5 source (the instrument's
// trigger); 6 kind (either); 7 level, 8 hysteresis, 9 second level, 10 second hysteresis,
// 11 condition, 12 condition time (a channel's trigger). Any other kind adds nothing.
void BuildTriggerSettingMenu(TJxMenuItemEx &item,
                             ITrigger *trigger,
                             std::int32_t kind,
                             bool makeSubItem);

} // namespace kelvara
