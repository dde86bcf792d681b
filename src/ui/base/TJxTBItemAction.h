#pragma once

#include "ui/base/TJxInterfaceItemTBItem.h"

#include <QWidgetAction>

#include <memory>

class QMenu;

namespace kelvara {

// Shows a toolbar item model on toolbars: one button per toolbar (a button that never gets
// narrower unless the item allows shrinking; its own width rule per toolbar), the item's
// entries as the button's drop-down menu, its hint as tool tip. A caption's line feed and
// carriage return show as one line break. A click runs the item as a user command. When
// the item ends, the action leaves every toolbar and container at once and is deleted from
// the event loop. In a menu it shows as a plain entry. Owns its model; main thread.
class TJxTBItemAction : public QWidgetAction
{
public:
    TJxTBItemAction(std::unique_ptr<TJxInterfaceItemTBItem> item, QObject *owner);
    ~TJxTBItemAction() override;

    TJxInterfaceItemTBItem &Item() const noexcept { return *FItem; }
    QMenu *DropDown() const noexcept { return FDropDown; }

    // The button text of a caption.
    static QString ButtonText(const WideString &caption);

protected:
    QWidget *createWidget(QWidget *parent) override;

private:
    void Apply();
    void Clicked();
    void Ended();

    std::unique_ptr<TJxInterfaceItemTBItem> FItem;
    QMenu *FDropDown;
    bool FEnded = false;
};

// The toolbar action of an action or a property, owned by `owner`; nil for anything else.
TJxTBItemAction *CreateInterfaceItemTBAction(IInterface *item, QObject *owner);

} // namespace kelvara
