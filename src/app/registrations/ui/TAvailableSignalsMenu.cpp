/*
 * Mirrors the model's groups and entries as Qt menus and turns a triggered action into ItemClick
 * on the model. The constructor copies the groups already there, then sets the hooks through which
 * later ones arrive. FGroupMenus links each group to its sub-menu.
 */
#include "app/registrations/ui/TAvailableSignalsMenu.h"

#include "foundation/ISignal.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/UserCommands.h"

#include <QMenu>

namespace kelvara {

namespace {

constexpr std::int32_t ImageSize = 16;

} // namespace

TGUIDMenuItem::TGUIDMenuItem(const TGUIDMenuEntry &entry, QObject *parent)
    : QAction(GlobalImageIcon(entry.ImageIndex, ImageSize), ToQString(entry.Caption), parent)
    , FGUID(entry.GUID)
{}

TAvailableSignalsMenu::TAvailableSignalsMenu(TAvailableSignals &aAvailableSignals)
    : FPopup(std::make_unique<QMenu>())
    , FDirectPopup(std::make_unique<QMenu>())
    , FModel(aAvailableSignals)
{
    for (const std::unique_ptr<TAvailableSignalsMenuModel::TGroup> &group : FModel.Groups()) {
        AddGroupMenu(*group);
    }
    FModel.OnGroupAdded = [this](TAvailableSignalsMenuModel::TGroup &group) {
        AddGroupMenu(group);
    };
    // at() throws for an unknown group, so a group must have passed through AddGroupMenu before an
    // entry is announced for it.
    FModel.OnEntryAdded = [this](TAvailableSignalsMenuModel::TGroup &group,
                                 const TGUIDMenuEntry &entry) {
        AddItem(FGroupMenus.at(&group), entry);
    };
}

TAvailableSignalsMenu::~TAvailableSignalsMenu()
{
    // FGroupMenus is destroyed before FModel, so the hooks must not outlast this body.
    FModel.OnGroupAdded = nullptr;
    FModel.OnEntryAdded = nullptr;
}

void TAvailableSignalsMenu::AddGroupMenu(TAvailableSignalsMenuModel::TGroup &group)
{
    QMenu *menu =
        FPopup->addMenu(GlobalImageIcon(group.ImageIndex, ImageSize), ToQString(group.Caption));
    menu->menuAction()->setObjectName(QString::fromStdString(group.Name));
    FGroupMenus[&group] = menu;
    for (const TGUIDMenuEntry &entry : group.Entries) {
        AddItem(menu, entry);
    }
}

void TAvailableSignalsMenu::AddItem(QMenu *menu, const TGUIDMenuEntry &entry)
{
    auto *item = new TGUIDMenuItem(entry, menu);
    // The GUID is captured by value because DropDown passes entries from a temporary vector.
    QObject::connect(item, &QAction::triggered, item, [this, guid = entry.GUID] {
        RunUserCommand([&] { (void)FModel.ItemClick(guid); });
    });
    menu->addAction(item);
}

void TAvailableSignalsMenu::DropDown(std::int32_t x, std::int32_t y, std::int32_t nType)
{
    if (nType == -1) {
        FPopup->popup(QPoint(x, y));
        return;
    }
    // clear() also deletes the old actions, since AddItem made this menu their parent.
    FDirectPopup->clear();
    for (const TGUIDMenuEntry &entry : FModel.DropDownEntries(nType)) {
        AddItem(FDirectPopup.get(), entry);
    }
    if (!FDirectPopup->actions().isEmpty()) {
        FDirectPopup->popup(QPoint(x, y));
    }
}

} // namespace kelvara
