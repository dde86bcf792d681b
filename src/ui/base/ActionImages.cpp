/*
 * Keeps the icons of program actions in step with their image index. An action enters a list,
 * directly or through a watched widget, paired with the index its icon was last built from. A
 * change signal or a refresh then rebuilds the icon from the image lists that still exist.
 */
#include "ui/base/ActionImages.h"

#include "ui/base/TGlobalImagesRegistry.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"

#include <QActionEvent>
#include <QIcon>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace kelvara {

namespace {

// A placeholder only: Add passes the new entry to Apply at once, which overwrites it with the
// action's index.
constexpr std::int32_t NotShown = -2;

} // namespace

TActionImages::TActionImages(std::vector<const TJxImageList *> lists, QObject *owner)
    : QObject(owner)
{
    for (const TJxImageList *list : lists) {
        FLists.emplace_back(list);
    }
}

QIcon TActionImages::Icon(std::int32_t index) const
{
    QIcon icon;
    for (const QPointer<const TJxImageList> &list : FLists) {
        // A destroyed list leaves a null pointer and is passed over. Lists may differ in length:
        // index 5 takes a picture only from those with at least six.
        if (list && index >= 0 && index < list->Count()) {
            icon.addPixmap(QPixmap::fromImage(list->Image(index)));
        }
    }
    return icon;
}

void TActionImages::Add(TJXAction &action)
{
    // A second entry would also bring a second pair of connections, and each change would be
    // handled twice.
    const bool known = std::ranges::any_of(
        FActions, [&action](const auto &entry) { return entry.first.data() == &action; });
    if (known) {
        return;
    }
    FActions.emplace_back(&action, NotShown);
    // Applied before the connections below exist, so this first icon change does not come back to
    // the lambda.
    Apply(action, FActions.back().second);
    connect(&action, &QAction::changed, this, [this, target = &action] {
        for (auto &[entry, shown] : FActions) {
            if (entry.data() == target && entry->ImageIndex != shown) {
                Apply(*entry, shown);
            }
        }
    });
    connect(&action, &QObject::destroyed, this, [this, target = &action] {
        // Qt clears its QPointers before it emits destroyed, so the null test finds the entry;
        // target is only compared as an address and never dereferenced.
        std::erase_if(FActions, [target](const auto &entry) {
            return entry.first.isNull() || entry.first.data() == target;
        });
    });
}

void TActionImages::Watch(QWidget &widget)
{
    AddShownBy(widget);
    widget.installEventFilter(this);
}

void TActionImages::AddShownBy(QWidget &widget)
{
    for (QAction *action : widget.actions()) {
        // Plain Qt actions have no ImageIndex and keep their own icons.
        if (auto *own = dynamic_cast<TJXAction *>(action)) {
            Add(*own);
        }
    }
    for (QToolButton *button : widget.findChildren<QToolButton *>()) {
        if (auto *own = dynamic_cast<TJXAction *>(button->defaultAction())) {
            Add(*own);
        }
    }
}

bool TActionImages::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ActionAdded) {
        if (auto *own = dynamic_cast<TJXAction *>(static_cast<QActionEvent *>(event)->action())) {
            Add(*own);
        }
    }
    return QObject::eventFilter(watched, event);
}

void TActionImages::Refresh()
{
    for (auto &[action, shown] : FActions) {
        if (action) {
            Apply(*action, shown);
        }
    }
}

void TActionImages::Apply(TJXAction &action, std::int32_t &shownIndex)
{
    // The new icon reports a change of the action: the index is taken first, so that report
    // finds nothing more to do.
    shownIndex = action.ImageIndex;
    action.setIcon(Icon(action.ImageIndex));
}

TActionImages *SetUpAnalyzerToolbar(QToolBar &toolBar, TPNGImageList &images, QObject *owner)
{
    images.SetListID(ImgSinksAnalyzerPNG);
    ToolbarImageLists().Add(&images);
    toolBar.setMovable(false);
    toolBar.setFloatable(false);
    toolBar.setToolButtonStyle(Qt::ToolButtonIconOnly);
    return new TActionImages({&images}, owner);
}

} // namespace kelvara
