#pragma once

#include "platform/com/IInterface.h"
#include "ui/base/TRegisteredClass.h"

namespace kelvara {

class IChannel;
class TCustomActionScope;
class TOwnActionManager;

// One registered class of dock-bar actions.
using TScopeActionClass = TRegisteredClass<TCustomActionScope>;
using TScopeActionClassList = TRegisteredClassList<TCustomActionScope>;
// The entry of action class T: ScopeActionClassOf<T>(className).
template <class T>
inline constexpr auto ScopeActionClassOf = &RegisteredClassOf<TCustomActionScope, T>;

// The registered classes of instrument and of channel actions, in the order of creation and
// so of the buttons on a freshly built dock bar. Made on first use, filled at start-up.
TScopeActionClassList &ScopeActionClasses();
TScopeActionClassList &ChannelActionClasses();
// Program end: empties both lists.
void FreeScopeActionClasses() noexcept;

// Creates one action of every instrument action class into `list`, which owns it and runs
// it by its short cuts; each is named by its class name and bound to `scopeHW` (nil: bound
// to nothing, as the toolbar customisation lists them). A class that fails while being made
// or bound is left out (a line in the log) and the others follow.
void CreateScopeActions(TOwnActionManager &list, IInterface *scopeHW);
// The same over the channel action classes: each action is named "Ch" + the channel's
// position + "_" + class name, and its short cuts take the modifiers of that position
// (none from the ninth channel on).
void CreateChannelActions(TOwnActionManager &list, IChannel *channel);
// Both, over a list of the caller's.
void CreateScopeActionsOf(const TScopeActionClassList &classes,
                          TOwnActionManager &list,
                          IInterface *scopeHW);
void CreateChannelActionsOf(const TScopeActionClassList &classes,
                            TOwnActionManager &list,
                            IChannel *channel);

} // namespace kelvara
