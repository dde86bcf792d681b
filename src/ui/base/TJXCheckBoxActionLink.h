#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QCheckBox;

namespace kelvara {

// Links a check box to an action: the box shows the action's caption, enabled, visible
// and checked state, and a click runs the action. With a TJXAction (a property action) the
// box then takes the action's checked state under a signal blocker, so that setting the
// mark starts no second click; with another action the box keeps its own mark. Owned by
// the box.
class TJXCheckBoxActionLink : public QObject
{
public:
    TJXCheckBoxActionLink(QCheckBox &box, QAction &action);

    QAction *Action() const noexcept { return FAction.data(); }

private:
    void Clicked();
    void Update();

    QCheckBox &FBox;
    QPointer<QAction> FAction;
};

} // namespace kelvara
