/*
 * Applies the toolbar settings pages to the toolbars in the instrument docks: their items, their
 * icon and text sizes, and whether the quick-setup toolbar shows. The two layout methods differ
 * only in the rule that turns a toolbar's tag into an item prefix; both pass it to one shared
 * loop, which walks the docks alongside the stores of user items. The size method works on the
 * same docks and stores directly. Changes to the docks are made while a TDocksInUpdate object for
 * all of them is alive.
 */
#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/logic/InstrumentDockRules.h"
#include "common/StringRoutines.h"
#include "ui/base/TToolbarDock.h"
#include "ui/base/TToolbarItemStore.h"
#include "ui/schemes/ui/ToolbarSchemes.h"
#include "ui/settings/ui/TToolbarFrame.h"
#include "ui/settings/ui/TToolbarSizeFrame.h"

#include <QMenu>
#include <QToolBar>
#include <QVariant>

#include <optional>

namespace kelvara {

namespace {

std::int32_t TagOf(const QWidget &bar)
{
    return bar.property("Tag").toInt();
}

} // namespace

std::vector<QWidget *> TKLVMainForm::InstrumentDockWidgets() const
{
    // The pointers are borrowed; FInstrumentDocks keeps the ownership.
    std::vector<QWidget *> docks;
    for (const std::unique_ptr<TToolbarDock> &dock : FInstrumentDocks) {
        docks.push_back(dock.get());
    }
    return docks;
}

void TKLVMainForm::ApplyInstrumentToolbarLayout(TSettingsFrame &frame)
{
    ApplyDockToolbarLayouts(dynamic_cast<const TToolbarFrame &>(frame).CurrentSelection(),
                            [](std::int32_t tag) -> std::optional<WideString> {
                                if (tag == InstrumentToolbarTag) {
                                    // An empty prefix still applies the layout; only nullopt
                                    // leaves a toolbar alone.
                                    return WideString();
                                }
                                return std::nullopt;
                            });
}

void TKLVMainForm::ApplyChannelToolbarLayout(TSettingsFrame &frame)
{
    // The channel toolbars follow the instrument toolbar (tag 0) in channel order; the
    // quick-setup toolbar (tag -1) keeps its item.
    ApplyDockToolbarLayouts(dynamic_cast<const TToolbarFrame &>(frame).CurrentSelection(),
                            [](std::int32_t tag) -> std::optional<WideString> {
                                if (tag > 0) {
                                    // Tags count the channels from 1, the prefix from 0: tag 3
                                    // belongs to channel index 2.
                                    return ChannelPrefixedName(u"", tag - 1);
                                }
                                return std::nullopt;
                            });
}

void TKLVMainForm::ApplyInstrumentToolbarSize(TSettingsFrame &frame)
{
    const auto &page = dynamic_cast<const TToolbarSizeInstrumentFrame &>(frame);
    const TDocksInUpdate update(InstrumentDockWidgets());
    SetInstrumentToolbarIconSize(page.CurrentIconSize());
    for (const std::unique_ptr<TToolbarDock> &dock : FInstrumentDocks) {
        SetDockToolbarsTextSize(dock.get(), page.CurrentTextSize());
        for (QWidget *bar : dock->Toolbars()) {
            if (TagOf(*bar) == QuickSetupToolbarTag) {
                dock->SetToolbarVisible(*bar, page.CurrentShowQuickSetup());
            }
        }
    }
    // The items in the stores get the same text size as the toolbars, so the two do not differ.
    for (const std::unique_ptr<TToolbarItemStore> &holder : FInstrumentUserItems) {
        SetToolbarItemsTextSize(holder.get(), page.CurrentTextSize());
    }
}

void TKLVMainForm::ApplyDockToolbarLayouts(
    const WideString &layout,
    const std::function<std::optional<WideString>(std::int32_t tag)> &prefixOf)
{
    const TDocksInUpdate update(InstrumentDockWidgets());
    // A dock and its store belong together by index; stopping at the shorter list keeps both
    // accesses in range.
    for (std::size_t i = 0; i < FInstrumentDocks.size() && i < FInstrumentUserItems.size(); ++i) {
        for (QWidget *bar : FInstrumentDocks[i]->Toolbars()) {
            auto *toolbar = qobject_cast<QToolBar *>(bar);
            if (toolbar == nullptr) {
                continue;
            }
            if (const std::optional<WideString> prefix = prefixOf(TagOf(*toolbar))) {
                ApplyToolbarLayout(toolbar, FInstrumentUserItems[i].get(), layout, *prefix);
            }
        }
    }
}

} // namespace kelvara
