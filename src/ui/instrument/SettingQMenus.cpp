/*
 * Keeps a menu item model and its view in a holder object parented to a plain QMenu, and fills
 * that model with setting entries. Both build functions check their object first, then fetch the
 * model through SettingMenuModelOf and pass it to the matching builder. The holder is looked up
 * among the menu's children, so later builds reach the same model until the menu is cleared.
 */
#include "ui/instrument/SettingQMenus.h"

#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "ui/base/TJxMenuView.h"
#include "ui/instrument/SettingMenus.h"
#include "ui/instrument/TIMenuItem.h"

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
        delete FView.data();
    }

    TJxMenuItemEx &Model()
    {
        // Someone emptied the menu (QMenu::clear) or deleted the view meanwhile.
        if (FModel && (!FView || FView->Cleared())) {
            delete FView.data();
            FModel.reset();
        }
        if (!FModel) {
            FModel = std::make_unique<TIMenuItem>();
            FView = new TJxMenuView(FMenu, *FModel);
            // The holder's destructor still deletes the view by hand: QObject deletes children
            // only after the members, FModel included, are gone.
            FView->setParent(this);
        }
        return *FModel;
    }

private:
    QMenu *FMenu;
    std::unique_ptr<TIMenuItem> FModel;
    QPointer<TJxMenuView> FView;
};

} // namespace

TJxMenuItemEx &SettingMenuModelOf(QMenu &menu)
{
    TSettingMenuHolder *holder = nullptr;
    for (QObject *child : menu.children()) {
        // The first holder found wins. The class has no Q_OBJECT macro, so qobject_cast could not
        // find it.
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
    // An object that does not answer IScopeHW leaves the menu untouched, without even a holder.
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
