#pragma once

#include "platform/com/IInterface.h"
#include "ui/base/TRegisteredClass.h"

class QAction;

namespace kelvara {

class IChannel;
class IScopeHW;
class TPNGImageList;
class TToolbarItemStore;

// One registered class of dock-bar items (the class name is the item's component name).
using TScopeItemClass = TRegisteredClass<QAction>;
using TScopeItemClassList = TRegisteredClassList<QAction>;
// The entry of item class T: ScopeItemClassOf<T>(className).
template <class T>
inline constexpr auto ScopeItemClassOf = &RegisteredClassOf<QAction, T>;

// The registered classes of instrument and of channel items, in the order of creation and
// so of the items on a freshly built dock bar. Made on first use, filled at start-up.
TScopeItemClassList &ScopeItemClasses();
TScopeItemClassList &ChannelItemClasses();
// Start-up (RegisterInstrumentUI): the twelve instrument items; the three property items,
// then the nine channel items.
void RegisterScopeItemClasses();
// Program end: empties both lists.
void FreeScopeItemClasses() noexcept;

// Binds `item` to `scopeHW` by its family: the plain, control, label and panel items get
// it as their object; a property item that cannot show `scopeHW` answers false (the
// caller frees it). Items of no family stay as they are.
bool BindScopeItem(QAction &item, IScopeHW *scopeHW);

// Makes one item of every instrument item class into `holder`, which owns it: each is
// bound to `scopeHW` (nil: to nothing, as the toolbar customisation lists them) and named
// by its class name. A property item that cannot show the object is left out, and so is a
// class that fails while being made or bound (a line in the log); the others follow.
void CreateScopeUIItems(TToolbarItemStore &holder, IInterface *scopeHW);
// The same over the channel item classes, each named "Ch" + the channel's position + "_" +
// class name (the plain class name for no channel).
void CreateChannelUIItems(TToolbarItemStore &holder, IChannel *channel);
// Both, over a list of the caller's.
void CreateScopeUIItemsOf(const TScopeItemClassList &classes,
                          TToolbarItemStore &holder,
                          IInterface *scopeHW);
void CreateChannelUIItemsOf(const TScopeItemClassList &classes,
                            TToolbarItemStore &holder,
                            IChannel *channel);

// The shared 16 × 16 coupling pictures ("ImgCouplingPNG"), made on the first call; the
// coupling list shows them. Freed at program end (UnregisterInstrumentUI).
TPNGImageList &CouplingImages();
void FreeCouplingImages() noexcept;

} // namespace kelvara
