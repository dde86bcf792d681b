/*
 * Lays toolbars out in rows and lets the user drag them to another place. Each change of an entry
 * ends in ArrangeToolbars, which turns the entries into slots, has DockLayout place them, moves
 * the widgets and then sets the dock's own height. A drag ends in DropToolbar, which turns the
 * drop point into a row and position and takes the same path. An event filter on the toolbars
 * arranges again when their contents change. The update count and the arranging flag, shared by
 * all these paths, hold back placement during batches and nested calls.
 */
#include "ui/base/TToolbarDock.h"

#include "common/FieldReplace.h"
#include "platform/rtl/SoftCheck.h"
#include "ui/base/TToolbarOverflow.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolBar>

#include <algorithm>

namespace kelvara {

namespace {

// In pixels. Slots adds it to a toolbar's width and ArrangeToolbars takes it off again, so both
// must use the same value.
constexpr std::int32_t HandleWidth = 8;

// Not owned; the dock's destructor clears it, so it does not outlast the dock it points at.
TToolbarDock *GHookDock = nullptr;

// A toolbar or menu bar shows something when one of its items is shown; any other widget
// always does.
bool HasContent(const QWidget &bar)
{
    if (qobject_cast<const QToolBar *>(&bar) == nullptr
        && qobject_cast<const QMenuBar *>(&bar) == nullptr) {
        return true;
    }
    const QList<QAction *> actions = bar.actions();
    // Separators do not count: a toolbar whose only shown items are separators takes no room.
    return std::any_of(actions.begin(), actions.end(), [](const QAction *action) {
        return action->isVisible() && !action->isSeparator();
    });
}

} // namespace

// The grip at a toolbar's left: pressed and dragged, it moves the toolbar inside the dock.
class TToolbarDock::THandle : public QWidget
{
public:
    THandle(TToolbarDock &dock, QWidget &bar)
        : QWidget(&dock)
        , FDock(dock)
        , FBar(&bar)
    {
        setFixedWidth(HandleWidth);
        setCursor(Qt::SizeAllCursor);
    }
    QWidget *Bar() const noexcept { return FBar; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(this);
        // Tells the style that the toolbar runs horizontally, which decides the direction of the
        // grip.
        option.state |= QStyle::State_Horizontal;
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &option, &painter, this);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            FGrab = event->position().toPoint();
            FDragging = true;
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (FDragging && event->button() == Qt::LeftButton) {
            FDragging = false;
            // The toolbar stays put during the drag and moves only here. Subtracting the grab
            // point gives the handle's new corner: grabbed at (3, 10) and let go at (103, 40) in
            // the dock, it lands at (100, 30).
            const QPoint topLeft = mapTo(&FDock, event->position().toPoint()) - FGrab;
            FDock.DropToolbar(*this, topLeft);
        }
    }

private:
    TToolbarDock &FDock;
    QPointer<QWidget> FBar;
    QPoint FGrab;
    bool FDragging = false;
};

TToolbarDock::TToolbarDock(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // An empty dock takes no height until toolbars or a minimum height ask for some.
    setFixedHeight(0);
}

TToolbarDock::~TToolbarDock()
{
    // The toolbars go with the dock; nothing is placed any more.
    FArranging = true;
    // The toolbars are children that the base class frees later, when the entries are gone, so
    // their events must stop coming here first.
    for (const TEntry &entry : FEntries) {
        if (entry.Bar) {
            entry.Bar->removeEventFilter(this);
        }
    }
    if (GHookDock == this) {
        GHookDock = nullptr;
    }
}

void TToolbarDock::AddToolbar(QWidget &bar, std::int32_t row, std::int32_t position, bool handle)
{
    // Adding a docked toolbar again only moves it; its handle, or lack of one, stays as it was.
    if (Contains(bar)) {
        SetToolbarPlace(bar, row, position);
        return;
    }
    // setParent hides the widget; ArrangeToolbars shows it again if it takes room.
    bar.setParent(this);
    bar.installEventFilter(this);
    if (auto *toolbar = qobject_cast<QToolBar *>(&bar)) {
        TToolbarOverflow::Attach(*toolbar);
    }
    TEntry entry;
    entry.Bar = &bar;
    entry.Row = row;
    entry.Position = position;
    if (handle) {
        entry.Handle = new THandle(*this, bar);
    }
    FEntries.push_back(entry);
    ArrangeToolbars();
}

std::vector<QWidget *> TToolbarDock::Toolbars() const
{
    std::vector<QWidget *> bars;
    for (const TEntry &entry : FEntries) {
        if (entry.Bar) {
            bars.push_back(entry.Bar);
        }
    }
    return bars;
}

TToolbarDock::TEntry *TToolbarDock::Find(const QWidget &bar) noexcept
{
    const auto found = std::find_if(FEntries.begin(), FEntries.end(), [&bar](const TEntry &entry) {
        return entry.Bar == &bar;
    });
    return found != FEntries.end() ? &*found : nullptr;
}

const TToolbarDock::TEntry *TToolbarDock::Find(const QWidget &bar) const noexcept
{
    // The cast is sound because the other overload changes nothing, and the result is const again.
    return const_cast<TToolbarDock *>(this)->Find(bar);
}

bool TToolbarDock::Contains(const QWidget &bar) const noexcept
{
    return Find(bar) != nullptr;
}

std::int32_t TToolbarDock::ToolbarRow(const QWidget &bar) const noexcept
{
    const TEntry *entry = Find(bar);
    // 0 is also an ordinary row, so only Contains tells an undocked toolbar from one in row 0.
    return entry != nullptr ? entry->Row : 0;
}

std::int32_t TToolbarDock::ToolbarPosition(const QWidget &bar) const noexcept
{
    const TEntry *entry = Find(bar);
    return entry != nullptr ? entry->Position : 0;
}

void TToolbarDock::SetToolbarPlace(QWidget &bar, std::int32_t row, std::int32_t position)
{
    if (TEntry *entry = Find(bar)) {
        // Other toolbars keep their numbers, and arranging does not write the placed result back
        // into Row or Position.
        entry->Row = row;
        entry->Position = position;
        ArrangeToolbars();
    }
}

bool TToolbarDock::ToolbarVisible(const QWidget &bar) const noexcept
{
    const TEntry *entry = Find(bar);
    return entry != nullptr && entry->Visible;
}

void TToolbarDock::SetToolbarVisible(QWidget &bar, bool visible)
{
    if (TEntry *entry = Find(bar)) {
        entry->Visible = visible;
        ArrangeToolbars();
    }
}

void TToolbarDock::SetBoundLines(TDockBoundLines lines)
{
    if (Replace(FBoundLines, lines)) {
        ArrangeToolbars();
        // Arranging may leave every size as it was, so the changed lines need a repaint of their
        // own.
        update();
    }
}

void TToolbarDock::SetMinimumDockHeight(std::int32_t height)
{
    FMinimumHeight = std::max(height, 0);
    ArrangeToolbars();
}

void TToolbarDock::EndUpdate()
{
    if (!KELVARA_SOFT_CHECK(FUpdateCount > 0, "TToolbarDock::EndUpdate without BeginUpdate")) {
        return;
    }
    // With two nested BeginUpdate calls the first EndUpdate goes from 2 to 1 and places nothing;
    // the second reaches 0 and arranges once.
    if (--FUpdateCount == 0) {
        ArrangeToolbars();
    }
}

std::vector<TDockBarSlot> TToolbarDock::Slots() const
{
    // One slot per entry in the same order, hidden toolbars included, because ArrangeToolbars and
    // DropToolbar use one index for both lists.
    std::vector<TDockBarSlot> cells;
    cells.reserve(FEntries.size());
    for (const TEntry &entry : FEntries) {
        // A widget without a size of its own takes its minimum size.
        const QSize hint =
            entry.Bar->sizeHint().expandedTo(entry.Bar->minimumSize()).expandedTo({0, 0});
        // A toolbar 200 wide with a handle asks for 208. A widget without a valid size hint counts
        // as 0 here, not -1, unless its minimum size is larger.
        const std::int32_t handle = entry.Handle != nullptr ? HandleWidth : 0;
        // A toolbar shows what it has no room for behind its extension button; other
        // widgets keep their size.
        const auto *toolbar = qobject_cast<const QToolBar *>(entry.Bar.data());
        cells.push_back({entry.Row,
                         entry.Position,
                         handle + hint.width(),
                         hint.height(),
                         entry.Visible && HasContent(*entry.Bar),
                         toolbar != nullptr ? handle + toolbar->minimumSizeHint().width() : -1});
    }
    return cells;
}

QRect TToolbarDock::Inside() const
{
    // With top and bottom lines an 800 x 60 dock leaves 800 x 58, starting at y = 1.
    return rect().adjusted((FBoundLines & dblLeft) != 0 ? 1 : 0,
                           (FBoundLines & dblTop) != 0 ? 1 : 0,
                           (FBoundLines & dblRight) != 0 ? -1 : 0,
                           (FBoundLines & dblBottom) != 0 ? -1 : 0);
}

std::int32_t TToolbarDock::ToolbarsWidth() const
{
    // The difference of the two widths is the room of the left and right lines, 0 to 2 pixels.
    return DockBarsWidth(Slots()) + width() - Inside().width();
}

void TToolbarDock::ArrangeToolbars()
{
    // Moving toolbars and setting the height can raise events that lead back here. Such nested
    // calls are dropped, not queued; calls during a batch are made up for by the last EndUpdate.
    if (FUpdateCount > 0 || FArranging) {
        return;
    }
    FArranging = true;
    // Toolbars deleted by their owner leave the dock.
    for (TEntry &entry : FEntries) {
        if (!entry.Bar) {
            delete entry.Handle;
            entry.Handle = nullptr;
        }
    }
    // Must come before Slots, which dereferences each toolbar, and before the indexed loop, which
    // needs entries and cells to match.
    std::erase_if(FEntries, [](const TEntry &entry) { return !entry.Bar; });

    const QRect inside = Inside();
    const std::vector<TDockBarSlot> cells = Slots();
    const TDockArrangement arrangement = ArrangeDockBars(cells, inside.width());
    for (std::size_t i = 0; i < FEntries.size(); ++i) {
        TEntry &entry = FEntries[i];
        const TDockBarSlot &cell = cells[i];
        QPoint topLeft(inside.left() + arrangement.Places[i].Left,
                       inside.top() + arrangement.Places[i].Top);
        if (entry.Handle != nullptr) {
            entry.Handle->setGeometry(topLeft.x(), topLeft.y(), HandleWidth, cell.Height);
            entry.Handle->setVisible(cell.TakesRoom);
            topLeft.rx() += HandleWidth;
        }
        const std::int32_t cellWidth = arrangement.Widths[i];
        // The handle takes the first 8 pixels of the cell: a cell at x = 100 and 208 wide puts the
        // handle at 100 and the toolbar at 108, 200 wide.
        const std::int32_t width = entry.Handle != nullptr ? cellWidth - HandleWidth : cellWidth;
        entry.Bar->setGeometry(topLeft.x(), topLeft.y(), width, cell.Height);
        entry.Bar->setVisible(cell.TakesRoom);
    }
    std::int32_t height = arrangement.Height + ((FBoundLines & dblTop) != 0 ? 1 : 0)
                          + ((FBoundLines & dblBottom) != 0 ? 1 : 0);
    height = std::max(height, FMinimumHeight);
    // Runs after the minimum is applied, so the hook has the last word and may go below it; only a
    // negative result is raised to 0 afterwards.
    if (OnCanResize) {
        OnCanResize(*this, height);
    }
    // The arranging flag is still set, so a resize event raised by this call does not arrange
    // again, though it still runs OnResize.
    setFixedHeight(std::max(height, 0));
    FArranging = false;
}

void TToolbarDock::DropToolbar(const THandle &handle, QPoint dockPoint)
{
    const auto found = std::find_if(FEntries.begin(), FEntries.end(), [&handle](const TEntry &e) {
        return e.Handle == &handle;
    });
    // The toolbar may have been deleted during the drag; the drop then does nothing.
    if (found == FEntries.end() || !found->Bar) {
        return;
    }
    const QRect inside = Inside();
    // The point is taken relative to the inside, with the toolbar's vertical middle standing for
    // its row: a top at 30, a top line and a height of 24 give 30 - 1 + 12 = 41.
    const TDockDropTarget target =
        DockDropTarget(Slots(),
                       static_cast<std::size_t>(found - FEntries.begin()),
                       dockPoint.x() - inside.left(),
                       dockPoint.y() - inside.top() + found->Bar->height() / 2);
    SetToolbarPlace(*found->Bar, target.Row, target.Position);
}

void TToolbarDock::paintEvent(QPaintEvent *)
{
    if (FBoundLines == 0) {
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    // The right and bottom of a QRect are its last pixels, so in an 800 wide dock the right line
    // lies at x = 799, the column Inside leaves free.
    const QRect box = rect();
    if ((FBoundLines & dblTop) != 0) {
        painter.drawLine(box.topLeft(), box.topRight());
    }
    if ((FBoundLines & dblLeft) != 0) {
        painter.drawLine(box.topLeft(), box.bottomLeft());
    }
    if ((FBoundLines & dblRight) != 0) {
        painter.drawLine(box.topRight(), box.bottomRight());
    }
    if ((FBoundLines & dblBottom) != 0) {
        painter.drawLine(box.bottomLeft(), box.bottomRight());
    }
}

void TToolbarDock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ArrangeToolbars();
    // Comes after the arranging, so that the hook normally sees the toolbars in their new places.
    if (OnResize) {
        OnResize(*this);
    }
}

void TToolbarDock::contextMenuEvent(QContextMenuEvent *event)
{
    if (FPopup == nullptr) {
        QWidget::contextMenuEvent(event);
        return;
    }
    // Runs before the menu opens, so that the hook can still fit its items to this dock.
    if (OnPopup) {
        OnPopup(*this);
    }
    FPopup->popup(event->globalPos());
    event->accept();
}

bool TToolbarDock::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::LayoutRequest:
    case QEvent::ActionAdded:
    case QEvent::ActionRemoved:
    case QEvent::ActionChanged:
        // The items are already in their new state; a new size follows as a layout request.
        ArrangeToolbars();
        break;
    default:
        break;
    }
    // The filter only watches: the base class lets the event go on to the toolbar.
    return QWidget::eventFilter(watched, event);
}

TToolbarDock *HookDock() noexcept
{
    return GHookDock;
}

void SetHookDock(TToolbarDock *dock) noexcept
{
    GHookDock = dock;
}

} // namespace kelvara
