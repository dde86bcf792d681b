#include "ui/instrument/SettingQMenus.h"

#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "ui/base/TJxMenuView.h"
#include "ui/instrument/SettingMenus.h"
#include "ui/instrument/TIMenuItem.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <memory>

namespace kelvara {

namespace {

// The model of one QMenu and its view, a child of the menu.
class TSettingMenuHolder : public QObject
{
public:
    explicit TSettingMenuHolder(QMenu &menu)
        : QObject(&menu)
        , FMenu(&menu)
    {}
    ~TSettingMenuHolder() override
    {
        // The view first: it lets go of the model.
        delete FView;
    }

    TJxMenuItemEx &Model()
    {
        if (FModel && Cleared()) {
            Reset();
        }
        if (!FModel) {
            FModel = std::make_unique<TIMenuItem>();
            FView = new TJxMenuView(FMenu, *FModel);
            FView->setParent(this);
        }
        return *FModel;
    }

private:
    // The menu no longer shows the model's first entry: someone emptied it (QMenu::clear). The
    // action is only compared, never used: clear may have deleted it.
    bool Cleared() const
    {
        if (FModel->Count() == 0) {
            return false;
        }
        QAction *first = FView->ActionOf(FModel->Items(0));
        return !first || !FMenu->actions().contains(first);
    }

    void Reset()
    {
        // The sub-menus of the view stay children of the menu after a clear.
        for (std::int32_t i = 0; i < FModel->Count(); ++i) {
            if (FModel->Items(i).Count() == 0) {
                continue;
            }
            if (QAction *action = FView->ActionOf(FModel->Items(i)); action && action->menu()) {
                action->menu()->deleteLater();
            }
        }
        delete FView;
        FView = nullptr;
        FModel.reset();
    }

    QMenu *FMenu;
    std::unique_ptr<TIMenuItem> FModel;
    TJxMenuView *FView = nullptr;
};

} // namespace

TJxMenuItemEx &SettingMenuModelOf(QMenu &menu)
{
    TSettingMenuHolder *holder = nullptr;
    for (QObject *child : menu.children()) {
        holder = holder ? holder : dynamic_cast<TSettingMenuHolder *>(child);
    }
    if (!holder) {
        holder = new TSettingMenuHolder(menu);
    }
    return holder->Model();
}

void BuildInstrumentSettingQMenu(QMenu &menu,
                                 IInterface *instrument,
                                 std::int32_t kind,
                                 bool makeSubItem)
{
    const TComPtr<IScopeHW> scope = Query<IScopeHW>(instrument);
    if (scope) {
        BuildInstrumentSettingMenu(SettingMenuModelOf(menu), scope.Get(), kind, makeSubItem);
    }
}

void BuildTriggerSettingQMenu(QMenu &menu, ITrigger *trigger, std::int32_t kind, bool makeSubItem)
{
    if (trigger) {
        BuildTriggerSettingMenu(SettingMenuModelOf(menu), trigger, kind, makeSubItem);
    }
}

} // namespace kelvara
