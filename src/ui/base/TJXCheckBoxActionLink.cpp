/*
 * Keeps a check box and an action in step: clicks go to the action, and its changes come back to
 * the box.
 */
#include "ui/base/TJXCheckBoxActionLink.h"

#include "ui/base/TJXAction.h"
#include "ui/base/UserCommands.h"

#include <QCheckBox>
#include <QSignalBlocker>

namespace kelvara {

TJXCheckBoxActionLink::TJXCheckBoxActionLink(QCheckBox &box, QAction &action)
    : QObject(&box)
    , FBox(box)
    , FAction(&action)
{
    // Qt emits clicked for the user's clicks but not for setChecked, so Update cannot run the
    // action.
    connect(&box, &QCheckBox::clicked, this, [this] { Clicked(); });
    connect(&action, &QAction::changed, this, [this] { Update(); });
    Update();
}

void TJXCheckBoxActionLink::Clicked()
{
    auto *action = dynamic_cast<TJXAction *>(FAction.data());
    if (!action) {
        if (FAction) {
            FAction->trigger();
        }
        return;
    }
    RunUserCommand([action] { action->Execute(); });
    // The QPointer is empty if the command deleted the action. Otherwise the box takes the
    // action's mark, undoing its own toggle when the action stayed as it was.
    if (FAction) {
        const QSignalBlocker blocker(FBox);
        FBox.setChecked(FAction->isChecked());
    }
}

void TJXCheckBoxActionLink::Update()
{
    if (!FAction) {
        return;
    }
    const QSignalBlocker blocker(FBox);
    FBox.setText(FAction->text());
    FBox.setEnabled(FAction->isEnabled());
    // Showing a box without parent would open it as a window of its own.
    if (FBox.parentWidget()) {
        FBox.setVisible(FAction->isVisible());
    }
    if (dynamic_cast<TJXAction *>(FAction.data())) {
        FBox.setChecked(FAction->isChecked());
    }
}

} // namespace kelvara
