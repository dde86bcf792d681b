#pragma once

#include "platform/com/IInterface.h"
#include "ui/base/TRegisteredClass.h"

namespace kelvara {

class TCustomActionTrigger;
class TOwnActionManager;

// One registered class of trigger commands.
using TTriggerActionClass = TRegisteredClass<TCustomActionTrigger>;
using TTriggerActionClassList = TRegisteredClassList<TCustomActionTrigger>;
// The entry of command class T: TriggerActionClassOf<T>(className).
template <class T>
inline constexpr auto TriggerActionClassOf = &RegisteredClassOf<TCustomActionTrigger, T>;

// The registered commands of an instrument's trigger system (force, pre-trigger down and
// up, the three time-outs, the trigger window) and of a channel's trigger (level and
// hysteresis down and up, trigger source, the trigger window), in the order of creation.
// Made on first use, filled at start-up by RegisterTriggerActionClasses.
TTriggerActionClassList &TriggerActionClasses();
TTriggerActionClassList &ChannelTriggerActionClasses();
void RegisterTriggerActionClasses();
// Program end: empties both lists.
void FreeTriggerActionClasses() noexcept;

// Creates one action of every trigger-system command class into `list`, which owns it and
// runs it by its short cuts; each is named by its class name and bound to `trigger` (nil:
// bound to nothing, as the toolbar customisation lists them). A class that fails while
// being made or bound is left out (a line in the log) and the others follow.
void CreateTriggerActions(TOwnActionManager &list, IInterface *trigger);
// The same over the channel-trigger classes. For a trigger that is a channel each action is
// named "Ch" + the channel's position + "_" + class name and its short cut takes the
// modifiers of that position (none from the ninth channel on); otherwise the plain class
// name and short cut.
void CreateChannelTriggerActions(TOwnActionManager &list, IInterface *trigger);
// Both, over a list of the caller's.
void CreateTriggerActionsOf(const TTriggerActionClassList &classes,
                            TOwnActionManager &list,
                            IInterface *trigger,
                            bool channelNaming);

} // namespace kelvara
