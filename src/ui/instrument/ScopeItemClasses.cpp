/*
 * Keeps the lists of dock-bar item classes and builds toolbar items from them, for an instrument
 * or for one channel. Both paths end in CreateItem, which makes an item, binds it through
 * BindScopeItem, names it and passes it to the store. An item that cannot show the object is
 * dropped silently, while one that throws is dropped with a log line; in both cases the loop goes
 * on. The shared coupling pictures are kept here too.
 */
#include "ui/instrument/ScopeItemClasses.h"

#include "common/StringRoutines.h"
#include "platform/rtl/CategoryLog.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TToolbarItemStore.h"
#include "ui/instrument/InstrumentImageLists.h"
#include "ui/instrument/ScopePropertyItems.h"
#include "ui/instrument/TCustomItemScope.h"

#include <exception>
#include <memory>
#include <string>

namespace kelvara {

namespace {

std::unique_ptr<TScopeItemClassList> GScopeItemClasses;
std::unique_ptr<TScopeItemClassList> GChannelItemClasses;
std::unique_ptr<TPNGImageList> GCouplingImages;

void LogLeftOut(const TScopeItemClass &itemClass, const char *what)
{
    LogLine("devices", std::string("dock-bar item ") + itemClass.ClassName + " left out: " + what);
}

// Makes, binds, names and stores one item; `channelNr` < 0 for an item without channel
// prefix.
void CreateItem(const TScopeItemClass &itemClass,
                TToolbarItemStore &holder,
                IScopeHW *scopeHW,
                std::int32_t channelNr)
{
    // Declared outside both try blocks because the second handler must delete it. If Create throws
    // there is no item yet, so the first handler just logs and returns.
    QAction *item = nullptr;
    try {
        item = itemClass.Create(&holder);
    } catch (const std::exception &e) {
        LogLeftOut(itemClass, e.what());
        return;
    }
    try {
        // Binding comes before naming and storing, so a refused item never reaches the store.
        // Refusal is an expected outcome for a property item and writes no log line.
        if (!BindScopeItem(*item, scopeHW)) {
            delete item;
            return;
        }
        WideString name = Utf8ToWide(itemClass.ClassName);
        if (channelNr >= 0) {
            name = ChannelPrefixedName(name, channelNr);
        }
        item->setObjectName(ToQString(name));
        holder.AddItem(item);
    } catch (const std::exception &e) {
        // Reached when binding, naming or storing throws; the item is deleted here because the
        // function returns no pointer through which a caller could do it.
        delete item;
        LogLeftOut(itemClass, e.what());
    }
}

} // namespace

TScopeItemClassList &ScopeItemClasses()
{
    return RegisteredClassListOf(GScopeItemClasses);
}

TScopeItemClassList &ChannelItemClasses()
{
    return RegisteredClassListOf(GChannelItemClasses);
}

void FreeScopeItemClasses() noexcept
{
    GScopeItemClasses.reset();
    GChannelItemClasses.reset();
}

bool BindScopeItem(QAction &item, IScopeHW *scopeHW)
{
    // The families are tried in turn and the first match wins. Each has its own SetScopeHW, hence
    // a cast for each instead of one call.
    if (auto *plain = dynamic_cast<TCustomItemScope *>(&item)) {
        plain->SetScopeHW(scopeHW);
    } else if (auto *control = dynamic_cast<TCustomControlItemScope *>(&item)) {
        control->SetScopeHW(scopeHW);
    } else if (auto *label = dynamic_cast<TCustomLabelItemScope *>(&item)) {
        label->SetScopeHW(scopeHW);
    } else if (auto *panel = dynamic_cast<TCustomPanelItemScope *>(&item)) {
        panel->SetScopeHW(scopeHW);
    } else if (TJxPropertyToolbarLabelItemScope *property = PropertyItemOf(item)) {
        // Support is asked only for a real object. With null the test is skipped, so a property
        // item is kept and bound to nothing, which lets the toolbar customisation list it.
        if (scopeHW && !property->IsSupportedScopeHW(scopeHW)) {
            return false;
        }
        property->SetScopeHW(scopeHW);
    }
    // Also reached by an item of no family, which is then named and stored unbound.
    return true;
}

void CreateScopeUIItemsOf(const TScopeItemClassList &classes,
                          TToolbarItemStore &holder,
                          IInterface *scopeHW)
{
    const TComPtr<IScopeHW> bound = Query<IScopeHW>(scopeHW);
    for (const TScopeItemClass &itemClass : classes) {
        CreateItem(itemClass, holder, bound.Get(), -1);
    }
}

void CreateChannelUIItemsOf(const TScopeItemClassList &classes,
                            TToolbarItemStore &holder,
                            IChannel *channel)
{
    // No channel gives -1 and so a plain class name, unlike CreateChannelActionsOf, which falls
    // back to 0 and keeps a prefix.
    const std::int32_t channelNr = channel ? channel->GetChannelNr() : -1;
    for (const TScopeItemClass &itemClass : classes) {
        CreateItem(itemClass, holder, channel, channelNr);
    }
}

void CreateScopeUIItems(TToolbarItemStore &holder, IInterface *scopeHW)
{
    CreateScopeUIItemsOf(ScopeItemClasses(), holder, scopeHW);
}

void CreateChannelUIItems(TToolbarItemStore &holder, IChannel *channel)
{
    CreateChannelUIItemsOf(ChannelItemClasses(), holder, channel);
}

TPNGImageList &CouplingImages()
{
    // 16 is one of the heights that ImgCouplingPNG lists; the holder keeps a single list, so
    // another size would need a second holder.
    return SharedImageList(GCouplingImages, 16, ImgCouplingPNG);
}

void FreeCouplingImages() noexcept
{
    GCouplingImages.reset();
}

} // namespace kelvara
