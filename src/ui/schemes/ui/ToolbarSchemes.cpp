/*
 * Moves toolbar items between a store and the toolbars of a dock, rebuilding a toolbar from a
 * comma-separated layout text. Applying a layout first empties the toolbar into the store, then
 * takes the named items out again, so an item is in one place at a time. Separators are the
 * exception: they are created per layout and deleted when it is replaced. Painting is held during
 * such work, per toolbar or for whole docks, and text sizes are set separately.
 */
#include "ui/schemes/ui/ToolbarSchemes.h"

#include "common/CommaText.h"
#include "ui/base/OwnToolbarItems.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TToolbarItemStore.h"
#include "ui/schemes/ToolbarLayouts.h"

#include <QApplication>
#include <QToolBar>
#include <QWidgetAction>

#include <utility>

namespace kelvara {

namespace {

QList<QToolBar *> DockToolbars(QWidget *dock)
{
    // Direct children only, so a toolbar nested deeper inside another widget of the dock is not
    // touched.
    return dock->findChildren<QToolBar *>(Qt::FindDirectChildrenOnly);
}

// Holds a widget's updates for a scope and gives back the state it found.
class TUpdateHold
{
public:
    explicit TUpdateHold(QWidget *widget)
        : FWidget(widget)
        , FEnabled(widget->updatesEnabled())
    {
        FWidget->setUpdatesEnabled(false);
    }
    // Restores the state found instead of plainly enabling, so a hold inside a dock update does
    // not switch painting back on too early.
    ~TUpdateHold() { FWidget->setUpdatesEnabled(FEnabled); }
    TUpdateHold(const TUpdateHold &) = delete;
    TUpdateHold &operator=(const TUpdateHold &) = delete;

private:
    QWidget *FWidget;
    bool FEnabled;
};

} // namespace

void BuildToolbarItems(QWidget *items,
                       TToolbarItemStore *store,
                       std::u16string_view layout,
                       std::u16string_view prefix)
{
    for (const WideString &token : SplitCommaText(layout)) {
        WideString name(prefix);
        name += token;
        const QString objectName = ToQString(name);
        // The line token is tested first and wins if a name holds both tokens; the separator is
        // then not blank.
        QAction *item = nullptr;
        // The prefix stands before the token: separators are found anywhere in the name.
        const bool line = name.find(SeparatorToken) != WideString::npos;
        if (line || name.find(BlankSeparatorToken) != WideString::npos) {
            auto *separator = new TSpTBXSeparatorItem(items);
            separator->setObjectName(objectName);
            separator->SetBlank(!line);
            item = separator;
        } else {
            item = store->FindItem(objectName);
            if (item == nullptr) {
                continue;
            }
            // The item leaves the store before it joins the toolbar, so a token listed twice gets
            // its item once and is skipped the second time.
            store->removeAction(item);
        }
        items->addAction(item);
    }
    JoinToolbarTexts(*items);
}

void MoveToolbarItemsToStore(QWidget *items,
                             TToolbarItemStore *store,
                             QWidget *controlParent,
                             bool freeSeparators)
{
    // A copy of the action list, because the loop removes actions from the widget while walking
    // it.
    const QList<QAction *> actions = items->actions();
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        QAction *item = *it;
        if (freeSeparators && dynamic_cast<TSpTBXSeparatorItem *>(item) != nullptr) {
            // Deleting a QAction also takes it off the widgets showing it, so no removeAction is
            // needed here.
            delete item;
            continue;
        }
        items->removeAction(item);
        store->AddItem(item);
        auto *control = qobject_cast<QWidgetAction *>(item);
        if (controlParent != nullptr && control != nullptr && control->defaultWidget() != nullptr) {
            // QWidget::setParent hides the control as well, so it does not appear inside its new
            // parent until it is shown again.
            control->defaultWidget()->setParent(controlParent);
        }
    }
}

void ApplyToolbarLayout(QToolBar *toolbar,
                        TToolbarItemStore *store,
                        std::u16string_view layout,
                        std::u16string_view prefix)
{
    const TUpdateHold hold(toolbar);
    // This must precede the build: the new layout may name items that are on the toolbar now, and
    // they can be found only once they are back in the store.
    MoveToolbarItemsToStore(toolbar, store, nullptr, /*freeSeparators=*/true);
    if (IsEmptyToolbarLayout(layout)) {
        toolbar->setVisible(false);
        return;
    }
    BuildToolbarItems(toolbar, store, layout, prefix);
    toolbar->setVisible(true);
}

void SetDockToolbarsTextSize(QWidget *dock, std::int32_t percent)
{
    const std::int32_t points = ToolbarTextPointSize(percent);
    if (points <= 0) {
        return;
    }
    for (QToolBar *toolbar : DockToolbars(dock)) {
        QFont font = toolbar->font();
        // The toolbar takes whole points, while its items get a fractional size computed from the
        // application font.
        font.setPointSize(points);
        toolbar->setFont(font);
        SetToolbarItemsTextSize(toolbar, percent);
    }
}

void SetToolbarItemsTextSize(QWidget *items, std::int32_t percent)
{
    const QFont normal = QApplication::font();
    if (percent <= 0 || normal.pointSizeF() <= 0) {
        return;
    }
    for (QAction *item : items->actions()) {
        QFont font = item->font();
        // Scales from the application font, not the item's current one, so repeated calls do not
        // add up: 9 points at 150 percent give 13.5 each time. A font sized in pixels reports a
        // point size of -1 and was turned away above.
        font.setPointSizeF(normal.pointSizeF() * percent / 100.0);
        item->setFont(font);
    }
}

void BeginDockUpdate(QWidget *dock)
{
    dock->setUpdatesEnabled(false);
    for (QToolBar *toolbar : DockToolbars(dock)) {
        toolbar->setUpdatesEnabled(false);
    }
}

void EndDockUpdate(QWidget *dock)
{
    // The toolbars were disabled explicitly, so enabling the dock alone would leave them frozen.
    // Releasing them while the dock is still held lets the last call bring everything back
    // together. Updates end up enabled whatever their state was before, so pairs on the same dock
    // must not be nested.
    for (QToolBar *toolbar : DockToolbars(dock)) {
        toolbar->setUpdatesEnabled(true);
    }
    dock->setUpdatesEnabled(true);
}

TDocksInUpdate::TDocksInUpdate(std::vector<QWidget *> docks)
    : FDocks(std::move(docks))
{
    for (QWidget *dock : FDocks) {
        BeginDockUpdate(dock);
    }
}

// The docks are held as plain pointers and must outlive this object.
TDocksInUpdate::~TDocksInUpdate()
{
    for (QWidget *dock : FDocks) {
        EndDockUpdate(dock);
    }
}

} // namespace kelvara
