#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/logic/InstrumentDockRules.h"
#include "common/StringRoutines.h"
#include "ui/base/TToolbarDock.h"
#include "ui/base/TToolbarItemStore.h"
#include "ui/schemes/ui/ToolbarSchemes.h"
#include "ui/settings/ui/TToolbarFrame.h"

#include <QMenu>
#include <QToolBar>
#include <QVariant>

namespace kelvara {

namespace {

std::int32_t TagOf(const QWidget &bar)
{
    return bar.property("Tag").toInt();
}

} // namespace

std::vector<QWidget *> TKLVMainForm::InstrumentDockWidgets() const
{
    std::vector<QWidget *> docks;
    for (const std::unique_ptr<TToolbarDock> &dock : FInstrumentDocks) {
        docks.push_back(dock.get());
    }
    return docks;
}

void TKLVMainForm::ApplyInstrumentToolbarLayout(TSettingsFrame &frame)
{
    const WideString layout = dynamic_cast<const TToolbarFrame &>(frame).CurrentSelection();
    const TDocksInUpdate update(InstrumentDockWidgets());
    for (std::size_t i = 0; i < FInstrumentDocks.size() && i < FInstrumentUserItems.size(); ++i) {
        for (QWidget *bar : FInstrumentDocks[i]->Toolbars()) {
            auto *toolbar = qobject_cast<QToolBar *>(bar);
            if (toolbar != nullptr && TagOf(*toolbar) == InstrumentToolbarTag) {
                ApplyToolbarLayout(toolbar, FInstrumentUserItems[i].get(), layout, u"");
                break;
            }
        }
    }
}

void TKLVMainForm::ApplyChannelToolbarLayout(TSettingsFrame &frame)
{
    const WideString layout = dynamic_cast<const TToolbarFrame &>(frame).CurrentSelection();
    const TDocksInUpdate update(InstrumentDockWidgets());
    for (std::size_t i = 0; i < FInstrumentDocks.size() && i < FInstrumentUserItems.size(); ++i) {
        for (QWidget *bar : FInstrumentDocks[i]->Toolbars()) {
            auto *toolbar = qobject_cast<QToolBar *>(bar);
            // The channel toolbars follow the instrument toolbar (tag 0); the quick-setup
            // toolbar (tag -1) keeps its item.
            const std::int32_t tag = toolbar != nullptr ? TagOf(*toolbar) : 0;
            if (tag > 0) {
                ApplyToolbarLayout(toolbar,
                                   FInstrumentUserItems[i].get(),
                                   layout,
                                   ChannelPrefixedName(u"", tag - 1));
            }
        }
    }
}

} // namespace kelvara
