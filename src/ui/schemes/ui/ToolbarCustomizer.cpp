/*
 * Lets the user rearrange toolbars by dragging items between a toolbar and a list of commands. A
 * mouse press caught by an event filter starts a drag that carries the item's action; the target's
 * DragOver accepts it, its DragDrop takes the action from its former holders and inserts it, and
 * EndDrag tidies up on the source. The list keeps two kinds of rows: fixed separator rows at the
 * top, fed from queues of spare separators, and one row per item. FDragRow links the start of a
 * row's drag to its end, where the row or the spare is given up.
 */
#include "ui/schemes/ui/ToolbarCustomizer.h"

#include "platform/gui/TPaintedControl.h"
#include "platform/gui/WidgetDrag.h"
#include "ui/base/OwnToolbarItems.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TToolbarItemStore.h"
#include "ui/schemes/ToolbarLayouts.h"

#include <QActionEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <memory>

namespace kelvara {

namespace {

// The separator rows are recognised by their position, not by these texts: row 0 is the plain one
// and row 1 the blank one when blank separators are allowed.
const QString SeparatorRowText = QStringLiteral("[ Separator ]");
const QString BlankSeparatorRowText = QStringLiteral("[ Blank Separator ]");

// The picture an item shows: that of its action for an item bound to one.
QIcon ItemIcon(const QAction &item)
{
    if (const auto *bound = dynamic_cast<const TActionToolbarItem *>(&item)) {
        if (bound->Action() != nullptr) {
            return bound->Action()->icon();
        }
    }
    return item.icon();
}

// An item's caption without its accelerator marks.
QString ItemCaption(const QAction &item)
{
    QString caption = item.text();
    caption.remove(QLatin1Char('&'));
    return caption;
}

// Gives null for a missing row and for a separator row, which carries no object.
QAction *RowObject(const QListWidgetItem *row)
{
    return row == nullptr ? nullptr
                          : qobject_cast<QAction *>(row->data(Qt::UserRole).value<QObject *>());
}

// Draws the rows of the commands list: the separator rows as a centred text, every other
// row as its item's picture (raised when selected) and caption, without short cuts.
class TCommandsDelegate : public QStyledItemDelegate
{
public:
    // The form is the parent as well as the source of row height and items, so the delegate does
    // not outlive what it refers to.
    explicit TCommandsDelegate(TJxSpTBXCustomizeCommandsForm &form)
        : QStyledItemDelegate(&form)
        , FForm(form)
    {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The width stays that of the style, while the height is the same for each row, as the
        // list's uniform item sizes require.
        size.setHeight(FForm.RowHeight());
        return size;
    }

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const QRect rect = option.rect;
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        painter->save();
        painter->fillRect(rect, selected ? option.palette.highlight() : option.palette.base());
        painter->setPen(selected ? option.palette.highlightedText().color()
                                 : option.palette.text().color());
        const QString text = index.data(Qt::DisplayRole).toString();
        if (index.row() < FForm.FirstItemRow()) {
            painter->drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
            painter->restore();
            return;
        }
        const QAction *item = FForm.RowItem(index.row());
        const std::int32_t height = FForm.RowHeight();
        if (item != nullptr) {
            const QIcon icon = ItemIcon(*item);
            if (!icon.isNull()) {
                // Leaves 2 pixels above and below: a row height of 20 gives a picture of 16.
                const std::int32_t side = std::max(height - 4, 1);
                const QPixmap picture = icon.pixmap(QSize(side, side));
                // On a high-resolution screen the pixmap has more pixels than it covers on the
                // widget, so centring needs the device-independent size.
                const QSize shown = picture.deviceIndependentSize().toSize();
                const QPoint at(rect.left() + 2, rect.top() + (rect.height() - shown.height()) / 2);
                if (selected) {
                    QPixmap shadow = picture;
                    QPainter tint(&shadow);
                    // SourceIn keeps the transparency of the picture and replaces its colours, so
                    // the fill turns the copy into a silhouette instead of a solid square.
                    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                    tint.fillRect(shadow.rect(), option.palette.shadow());
                    // Painting on the copy must end before the copy is itself drawn.
                    tint.end();
                    // Shadow and picture move one pixel in opposite directions, which makes the
                    // picture look raised.
                    painter->drawPixmap(at + QPoint(1, 1), shadow);
                    painter->drawPixmap(at - QPoint(1, 1), picture);
                } else {
                    painter->drawPixmap(at, picture);
                }
            }
        }
        QRect textRect = rect;
        // The indent does not depend on there being a picture, so the captions line up. With a
        // height of 20 the text starts 22 pixels from the left.
        textRect.setLeft(rect.left() + 2 + height);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter->restore();
    }

private:
    TJxSpTBXCustomizeCommandsForm &FForm;
};

} // namespace

// Null for no object and for a drag that carries something other than an item, so the drag methods
// can use the result as their only test.
QAction *DraggedItemOf(const TDragObject *object) noexcept
{
    const auto *drag = dynamic_cast<const TItemDragObject *>(object);
    return drag == nullptr ? nullptr : drag->Item.data();
}

TSpTBXSeparatorItem *NewCustomizerSeparator(bool blank, QObject *owner)
{
    // Both kinds share the counter, so a number is not used twice in a run: a plain separator may
    // get 1 and the blank one after it 2. Main thread only, as the counter has no lock.
    static std::uint32_t lastNumber = 0;
    ++lastNumber;
    auto *separator = new TSpTBXSeparatorItem(owner);
    separator->SetBlank(blank);
    // The prefix must be one of the layout tokens, since IsSeparatorToken knows a separator by it;
    // the number only keeps the names apart.
    separator->setObjectName(ToQString(blank ? BlankSeparatorToken : SeparatorToken)
                             + QString::number(lastNumber));
    return separator;
}

void DetachToolbarItem(QAction &item)
{
    // Works on a copy, because each removeAction changes the action's own list of holders.
    const QObjectList holders = item.associatedObjects();
    for (QObject *holder : holders) {
        if (auto *toolbar = qobject_cast<QToolBar *>(holder)) {
            toolbar->removeAction(&item);
        } else if (auto *store = dynamic_cast<TToolbarItemStore *>(holder)) {
            store->removeAction(&item);
        }
    }
    // The default widget may still be a child of the toolbar that showed it and would be destroyed
    // together with that toolbar. Without a parent it stays with its action, which owns it.
    if (auto *control = qobject_cast<QWidgetAction *>(&item)) {
        if (control->defaultWidget() != nullptr) {
            control->defaultWidget()->setParent(nullptr);
        }
    }
}

TCustomizeToolbar::TCustomizeToolbar(QWidget *parent)
    : TJxSpTBXToolbar(parent)
{}

// The handler goes first so that nothing is reported from a toolbar being destroyed. The drag
// machine is then told to forget the toolbar, so that a drag still under way does not call into
// it.
TCustomizeToolbar::~TCustomizeToolbar()
{
    OnItemNotify = nullptr;
    TPaintedControl::DragMachine().Forget(*this);
}

void TCustomizeToolbar::SetMinimumContentWidth(std::int32_t width)
{
    // A negative width counts as 0, which switches the extra minimum off.
    FMinimumContentWidth = std::max(width, 0);
    updateGeometry();
}

QSize TCustomizeToolbar::minimumSizeHint() const
{
    QSize hint = TJxSpTBXToolbar::minimumSizeHint();
    // With a minimum set, the toolbar also asks for the full width of its items, so the hint is
    // the largest of the three widths. The height is left alone.
    if (FMinimumContentWidth > 0) {
        // The toolbar's layout asks again whenever an item's size changes.
        hint.setWidth(std::max({hint.width(), FMinimumContentWidth, layout()->sizeHint().width()}));
    }
    return hint;
}

// Finds the insert position for a drop: the first item whose middle lies beyond the point, or null
// for the end. With two items at 0 to 39 and 40 to 79, the middles are 19 and 59, so x = 30 gives
// the second item and x = 70 gives null.
QAction *TCustomizeToolbar::ItemBefore(QPoint pos) const
{
    const bool across = orientation() == Qt::Horizontal;
    const QList<QAction *> items = actions();
    for (QAction *item : items) {
        const QWidget *widget = widgetForAction(item);
        // An item without a shown widget has no usable position and cannot mark the place of a
        // drop.
        if (widget == nullptr || !widget->isVisibleTo(this)) {
            continue;
        }
        const QPoint middle = widget->geometry().center();
        if ((across ? pos.x() < middle.x() : pos.y() < middle.y())) {
            return item;
        }
    }
    return nullptr;
}

void TCustomizeToolbar::BeginItemDrag(QAction *item, QPoint screen, bool immediate)
{
    // The toolbar is both the widget the drag starts from and the client that receives EndDrag.
    BeginWidgetDrag(*this,
                    *this,
                    immediate,
                    DefaultDragThreshold,
                    std::make_unique<TItemDragObject>(item),
                    screen);
}

TPoint TCustomizeToolbar::ScreenToClient(TPoint screen) const
{
    const QPoint local = mapFromGlobal(QPoint(screen.X, screen.Y));
    return {local.x(), local.y()};
}

bool TCustomizeToolbar::DragOver(TDragClient &, TDragObject *object, TPoint, TDragState)
{
    // The toolbar's own items are accepted too, which is how they are reordered.
    return FCustomizing && DraggedItemOf(object) != nullptr;
}

void TCustomizeToolbar::DragDrop(TDragClient &, TDragObject *object, TPoint pos)
{
    QAction *item = DraggedItemOf(object);
    if (item == nullptr) {
        return;
    }
    // Must be found before anything is removed, while the widgets still stand where the user sees
    // them.
    QAction *before = ItemBefore(QPoint(pos.X, pos.Y));
    // A drop on the item's own leading half would insert it before itself; it already stands
    // there, so nothing is done.
    if (before == item) {
        return;
    }
    // A move within the toolbar needs only a removal here, while an item from elsewhere has to
    // leave its other holders. In both cases the insertion follows, with null appending at the
    // end. A reorder therefore reports a removal and then an insertion to OnItemNotify.
    if (actions().contains(item)) {
        removeAction(item);
    } else {
        DetachToolbarItem(*item);
    }
    insertAction(before, item);
}

void TCustomizeToolbar::EndDrag(TDragClient *, TPoint)
{
    // Releases the mouse only when this toolbar holds it, so that another widget's grab is not
    // broken.
    if (mouseGrabber() == this) {
        releaseMouse();
    }
    unsetCursor();
}

void TCustomizeToolbar::actionEvent(QActionEvent *event)
{
    // The base class goes first, so the handler finds the toolbar already up to date with the
    // change.
    TJxSpTBXToolbar::actionEvent(event);
    if (!OnItemNotify) {
        return;
    }
    if (event->type() == QEvent::ActionAdded) {
        OnItemNotify(*this, TToolbarItemNotification::tinInserted, event->action());
    } else if (event->type() == QEvent::ActionRemoved) {
        OnItemNotify(*this, TToolbarItemNotification::tinRemoved, event->action());
    }
}

bool TCustomizeToolbar::eventFilter(QObject *watched, QEvent *event)
{
    // The type test also makes the cast to QWidget below valid.
    if (!FCustomizing || !watched->isWidgetType()) {
        return TJxSpTBXToolbar::eventFilter(watched, event);
    }
    // While customising, the items are moved, never run.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        auto *widget = static_cast<QWidget *>(watched);
        if (mouse->button() == Qt::LeftButton && isAncestorOf(widget)) {
            for (QAction *item : actions()) {
                const QWidget *shown = widgetForAction(item);
                // The press may land on a child inside an item's widget, such as the edit field of
                // a combo box, so ancestors count as well.
                if (shown != nullptr && (shown == widget || shown->isAncestorOf(widget))) {
                    BeginItemDrag(item, mouse->globalPosition().toPoint());
                    break;
                }
            }
        }
        // Presses with other buttons and beside the items are swallowed too, so no item's widget
        // reacts to them.
        return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
        return true;
    default:
        return TJxSpTBXToolbar::eventFilter(watched, event);
    }
}

// A picture height of 16 gives rows of 20, and a height of 0 or less gives rows of 16.
TJxSpTBXCustomizeCommandsForm::TJxSpTBXCustomizeCommandsForm(TToolbarItemStore &store,
                                                             std::int32_t imageHeight,
                                                             bool allowBlankSeparators,
                                                             QWidget *parent)
    : QWidget(parent)
    , FStore(&store)
    , FAllowBlankSeparators(allowBlankSeparators)
    , FRowHeight(imageHeight > 0 ? imageHeight + 4 : 16)
{
    setObjectName(QStringLiteral("TJxSpTBXCustomizeCommandsForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lbCommands = new QListWidget(this);
    lbCommands->setObjectName(QStringLiteral("lbCommands"));
    lbCommands->setItemDelegate(new TCommandsDelegate(*this));
    lbCommands->setUniformItemSizes(true);
    lbCommands->setSelectionMode(QAbstractItemView::SingleSelection);
    lbCommands->installEventFilter(this);
    // A list view gets its mouse presses through its viewport, so the filter on the list alone
    // would miss them.
    lbCommands->viewport()->installEventFilter(this);
    layout->addWidget(lbCommands);
    // Comes last because it fills the list made above.
    FillCommands();
}

TJxSpTBXCustomizeCommandsForm::~TJxSpTBXCustomizeCommandsForm()
{
    // As with the toolbar, the drag machine must not keep a client that is gone.
    TPaintedControl::DragMachine().Forget(*this);
}

void TJxSpTBXCustomizeCommandsForm::FillCommands()
{
    lbCommands->clear();
    lbCommands->addItem(SeparatorRowText);
    if (FAllowBlankSeparators) {
        lbCommands->addItem(BlankSeparatorRowText);
    }
    const QList<QAction *> items = FStore->actions();
    for (QAction *item : items) {
        // Separators in the store get no rows of their own, since the fixed rows at the top stand
        // for them.
        if (dynamic_cast<TSpTBXSeparatorItem *>(item) == nullptr) {
            AddItemRow(*item);
        }
    }
}

void TJxSpTBXCustomizeCommandsForm::AddItemRow(QAction &item)
{
    auto *row = new QListWidgetItem(ItemCaption(item));
    // The row keeps a bare pointer, so the item must exist for as long as its row does.
    row->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject *>(&item)));
    lbCommands->addItem(row);
}

QAction *TJxSpTBXCustomizeCommandsForm::RowItem(std::int32_t row) const
{
    if (row < FirstItemRow()) {
        return nullptr;
    }
    return RowObject(lbCommands->item(row));
}

// Returns the first spare without taking it out of the queue. A drag that ends nowhere thus leaves
// the separator for the next one, and only EndDrag removes it once another target has it.
TSpTBXSeparatorItem *TJxSpTBXCustomizeCommandsForm::SpareSeparator(bool blank)
{
    std::deque<QPointer<TSpTBXSeparatorItem>> &spares =
        blank ? FBlankSeparatorList : FSeparatorList;
    // The queue holds guarded pointers, which turn null when a separator is destroyed elsewhere;
    // such entries are dropped before the front is used.
    while (!spares.empty() && spares.front() == nullptr) {
        spares.pop_front();
    }
    if (spares.empty()) {
        // The store owns a new spare and also lists it as an item, just like the commands.
        TSpTBXSeparatorItem *separator = NewCustomizerSeparator(blank, FStore);
        FStore->AddItem(separator);
        spares.emplace_back(separator);
    }
    return spares.front();
}

bool TJxSpTBXCustomizeCommandsForm::BeginRowDrag(std::int32_t row, QPoint screen, bool immediate)
{
    if (row < 0 || row >= lbCommands->count()) {
        return false;
    }
    QAction *item = nullptr;
    if (row == 0) {
        item = SpareSeparator(false);
    } else if (row == 1 && FAllowBlankSeparators) {
        item = SpareSeparator(true);
    } else {
        item = RowItem(row);
    }
    if (item == nullptr) {
        return false;
    }
    // Has to be set before the drag begins, since EndDrag learns from it which row was dragged.
    FDragRow = row;
    BeginWidgetDrag(*lbCommands,
                    *this,
                    immediate,
                    DefaultDragThreshold,
                    std::make_unique<TItemDragObject>(item),
                    screen);
    return true;
}

TPoint TJxSpTBXCustomizeCommandsForm::ScreenToClient(TPoint screen) const
{
    const QPoint local = mapFromGlobal(QPoint(screen.X, screen.Y));
    return {local.x(), local.y()};
}

bool TJxSpTBXCustomizeCommandsForm::DragOver(TDragClient &, TDragObject *object, TPoint, TDragState)
{
    // Rows of the form itself are accepted here as well, but DragDrop then leaves them as they
    // are.
    return DraggedItemOf(object) != nullptr;
}

void TJxSpTBXCustomizeCommandsForm::DragDrop(TDragClient &source, TDragObject *object, TPoint)
{
    QAction *item = DraggedItemOf(object);
    if (&source == this || item == nullptr) {
        return;
    }
    // The item leaves its toolbar before it joins the store, so that it is not held by both.
    DetachToolbarItem(*item);
    FStore->AddItem(item);
    if (auto *separator = dynamic_cast<TSpTBXSeparatorItem *>(item)) {
        if (separator->Blank() && FAllowBlankSeparators) {
            // A returned separator goes to the front and is the next one handed out. It gets no
            // row, because the fixed row already stands for it.
            FBlankSeparatorList.emplace_front(separator);
        } else {
            FSeparatorList.emplace_front(separator);
        }
        return;
    }
    AddItemRow(*item);
}

void TJxSpTBXCustomizeCommandsForm::EndDrag(TDragClient *target, TPoint)
{
    // The drag was begun on the list widget, so the mouse grab and the cursor to undo are the
    // list's and not the form's.
    if (QWidget::mouseGrabber() == lbCommands) {
        lbCommands->releaseMouse();
    }
    lbCommands->unsetCursor();
    // Reading and resetting in one step means that another EndDrag without a new drag finds -1 and
    // changes nothing.
    const std::int32_t row = std::exchange(FDragRow, -1);
    if (target == nullptr || target == this || row < 0) {
        return;
    }
    // The dragged entry now lives on the target.
    if (row == 0) {
        if (!FSeparatorList.empty()) {
            // The front is the separator that SpareSeparator handed out for this drag, so this one
            // leaves the queue.
            FSeparatorList.pop_front();
        }
    } else if (row == 1 && FAllowBlankSeparators) {
        if (!FBlankSeparatorList.empty()) {
            FBlankSeparatorList.pop_front();
        }
    } else {
        // takeItem passes the row to the caller, which must delete it. The action itself is not
        // touched and lives on in the target.
        delete lbCommands->takeItem(row);
    }
}

bool TJxSpTBXCustomizeCommandsForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lbCommands->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const std::int32_t row = lbCommands->indexAt(mouse->position().toPoint()).row();
            if (row >= 0) {
                // Returning true keeps the press from the list, so the row has to be selected by
                // hand.
                lbCommands->setCurrentRow(row);
                BeginRowDrag(row, mouse->globalPosition().toPoint());
                return true;
            }
        }
        // Other buttons and presses below the last row, where the index gives row -1, go on to the
        // list as usual.
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kelvara
