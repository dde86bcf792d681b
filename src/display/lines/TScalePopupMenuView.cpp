/*
 * Opens the shared scale menu as a QMenu and dresses its entries at the moment it shows. The
 * aboutToShow signal starts Decorate at the root, which then calls itself for each submenu.
 */
#include "display/lines/TScalePopupMenuView.h"

#include "display/lines/TScalePopupMenu.h"
#include "ui/base/MenuHotKeys.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TJxMenuView.h"

#include <QAction>
#include <QMenu>

#include <vector>

namespace kelvara {

TScalePopupMenuView::TScalePopupMenuView(TScalePopupMenu &model, QWidget *parent)
    : FModel(model)
    , FMenu(new QMenu(parent))
    , FView(new TJxMenuView(FMenu, model))
{
    setParent(FMenu);
    connect(FMenu, &QMenu::aboutToShow, this, [this] { Decorate(FModel); });
}

void TScalePopupMenuView::Popup(TCustomScale *component, const QPoint &globalPos)
{
    // The handler has to run before popup(), because popup() emits aboutToShow and Decorate then
    // reads the entries the handler has just filled.
    if (OnPopup) {
        OnPopup(component);
    }
    FMenu->popup(globalPos);
}

void TScalePopupMenuView::Decorate(const TJxMenuItemEx &parent)
{
    std::vector<QAction *> actions;
    std::vector<WideString> captions;
    for (std::int32_t i = 0; i < parent.Count(); ++i) {
        const TJxMenuItemEx &item = parent.Items(i);
        QAction *action = FView->ActionOf(item);
        // Skipped entries go into neither list, so index i means the same entry in actions and
        // captions.
        if (action == nullptr || item.IsSeparator()) {
            continue;
        }
        if (const auto *own = dynamic_cast<const TScalePopupItem *>(&item)) {
            action->setIcon(GlobalImageIcon(own->ImageIndex, 16));
        }
        actions.push_back(action);
        captions.push_back(FromQString(action->text()));
        if (item.Count() > 0) {
            Decorate(item);
        }
    }
    // Hot keys are worked out after the whole level is collected, since a letter can only be
    // chosen against its neighbours' captions.
    const std::vector<WideString> hotKeyed = WithHotKeys(captions);
    for (std::size_t i = 0; i < actions.size(); ++i) {
        actions[i]->setText(ToQString(hotKeyed[i]));
    }
}

} // namespace kelvara
