/*
 * Shows a tree of nodes in a Qt tree view and turns mouse, keyboard and drag events into calls on
 * the tree model. An item model sits between the two: it answers Qt's queries from the nodes and,
 * as the tree model's listener, passes insertions, removals and changes on to the view. Selection
 * flows the other way: each change in Qt is copied into the tree model, and drags, clicks and
 * double clicks then work from that copy. Qt indexes carry raw node pointers, so the Qt side has
 * to be taken down before the nodes.
 */
#include "app/mainwindow/TVTObjectTree.h"

#include "foundation/IJxInterfaceItem.h"
#include "foundation/NamedActions.h"
#include "platform/gui/SystemColors.h"
#include "platform/gui/TPaintedControl.h"
#include "ui/base/AppUIItems.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TJxMenuView.h"
#include "ui/base/TObjectDragObject.h"
#include "ui/base/UserCommands.h"

#include <QAbstractItemModel>
#include <QContextMenuEvent>
#include <QFont>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace kelvara {

namespace {

constexpr std::int32_t ImageSize = 16;

QColor ToQColor(std::int32_t color)
{
    // After the conversion the low byte is red, the next green and the third blue: 0x0080FF gives
    // red 255, green 128, blue 0.
    const TColor rgb = ColorToRGB(static_cast<TColor>(color));
    return QColor(static_cast<int>(rgb & 0xFF),
                  static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>((rgb >> 16) & 0xFF));
}

} // namespace

// The tree model as Qt's views see it; each index points at its node.
class TObjectTreeItemModel final : public QAbstractItemModel, public TObjectTreeListener
{
public:
    TObjectTreeItemModel(TObjectTreeModel &model, TVTObjectTree &view)
        : QAbstractItemModel(&view)
        , FModel(model)
        , FView(view)
    {
        FModel.SetListener(this);
    }
    // Calls into the tree model, which must therefore still exist; the view's destructor deletes
    // this object before it resets FModel.
    ~TObjectTreeItemModel() override { FModel.SetListener(nullptr); }

    // Rebuilds the index of a node from its position. Groups are searched one by one in the
    // model's list, other nodes know their row. Null and a group that is not in the list give the
    // invalid index, which Qt reads as the invisible root.
    QModelIndex IndexOf(TObjectTreeNode *node) const
    {
        if (node == nullptr) {
            return {};
        }
        if (node->IsGroup()) {
            const auto &groups = FModel.Groups();
            for (std::size_t i = 0; i < groups.size(); ++i) {
                if (groups[i].get() == node) {
                    return createIndex(static_cast<int>(i), 0, node);
                }
            }
            return {};
        }
        return createIndex(node->Row(), 0, node);
    }
    static TObjectTreeNode *NodeOf(const QModelIndex &index)
    {
        // The internal pointer is the node that createIndex was given, so this holds only for
        // indexes made by this model. The invalid index gives null, which the callers take as the
        // root or as no item.
        return index.isValid() ? static_cast<TObjectTreeNode *>(index.internalPointer()) : nullptr;
    }

    QModelIndex index(int row, int column, const QModelIndex &parent) const override
    {
        if (column != 0 || row < 0) {
            return {};
        }
        // An invalid parent has no node, and the row then counts through the groups instead of
        // through a node's children.
        if (TObjectTreeNode *node = NodeOf(parent)) {
            if (static_cast<std::size_t>(row) >= node->Children.size()) {
                return {};
            }
            return createIndex(row, 0, node->Children[static_cast<std::size_t>(row)].get());
        }
        if (static_cast<std::size_t>(row) >= FModel.Groups().size()) {
            return {};
        }
        return createIndex(row, 0, FModel.Groups()[static_cast<std::size_t>(row)].get());
    }
    QModelIndex parent(const QModelIndex &child) const override
    {
        const TObjectTreeNode *node = NodeOf(child);
        // A node whose Parent is null gets the invalid index and so lies at the top level.
        return node == nullptr ? QModelIndex() : IndexOf(node->Parent);
    }
    int rowCount(const QModelIndex &parent) const override
    {
        // By Qt's convention only column 0 has children; answering otherwise would repeat the
        // subtree under other columns.
        if (parent.column() > 0) {
            return 0;
        }
        const TObjectTreeNode *node = NodeOf(parent);
        return node == nullptr ? static_cast<int>(FModel.Groups().size())
                               : static_cast<int>(node->Children.size());
    }
    int columnCount(const QModelIndex &) const override { return 1; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const TObjectTreeNode *node = NodeOf(index);
        if (node == nullptr) {
            return {};
        }
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::ToolTipRole:
            return QString::fromStdU16String(node->Caption);
        case Qt::DecorationRole:
            // A negative image index means that the node has no picture.
            return node->ImageIndex < 0 ? QVariant() : GlobalImageIcon(node->ImageIndex, ImageSize);
        case Qt::FontRole:
            // The colour -1 means that the node has no colour of its own; any other value also
            // makes the caption bold, in the view's current font.
            if (node->Color != -1) {
                QFont font = FView.font();
                font.setBold(true);
                return font;
            }
            return {};
        case Qt::ForegroundRole:
            // A coloured node keeps the selection's colours while selected.
            if (node->Color != -1 && !FView.selectionModel()->isSelected(index)) {
                return ToQColor(node->Color);
            }
            return {};
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        TObjectTreeNode *node = NodeOf(index);
        if (node == nullptr) {
            return Qt::NoItemFlags;
        }
        // A disabled node keeps the selectable flag, but without ItemIsEnabled Qt does not let the
        // user select it or work with it.
        Qt::ItemFlags result = Qt::ItemIsSelectable;
        if (!node->Disabled) {
            result |= Qt::ItemIsEnabled;
        }
        if (FModel.CanEdit(node)) {
            result |= Qt::ItemIsEditable;
        }
        return result;
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        TObjectTreeNode *node = NodeOf(index);
        if (node == nullptr || role != Qt::EditRole || !FModel.CanEdit(node)) {
            return false;
        }
        // No dataChanged is emitted here: Qt hears of a new caption through NodeChanged, the
        // listener call of the tree model.
        RunUserCommand([&] { FModel.SetNewCaption(node, value.toString().toStdU16String()); });
        return true;
    }

    void BeginInsert(TObjectTreeNode *parent, std::int32_t row) override
    {
        // First and last row are the same, so one call announces exactly one node. Qt requires the
        // announcement before the children change and EndInsert after it, so the tree model has to
        // put the pair around every single insertion.
        beginInsertRows(IndexOf(parent), row, row);
    }
    void EndInsert() override { endInsertRows(); }
    void BeginRemove(TObjectTreeNode *parent, std::int32_t row) override
    {
        // Qt needs this call while the node is still among its parent's children, and EndRemove
        // once it is gone.
        beginRemoveRows(IndexOf(parent), row, row);
    }
    void EndRemove() override { endRemoveRows(); }
    void NodeChanged(TObjectTreeNode *node) override
    {
        // A node is a single cell, so it is both the first and the last index of the changed
        // range.
        const QModelIndex at = IndexOf(node);
        emit dataChanged(at, at);
    }
    void ExpandNode(TObjectTreeNode *node) override { FView.expand(IndexOf(node)); }

private:
    TObjectTreeModel &FModel;
    TVTObjectTree &FView;
};

// The item model registers itself with the tree model while it is constructed, so FModel has to be
// declared, and thereby built, before FItemModel.
TVTObjectTree::TVTObjectTree(QWidget *parent, bool ownsObjects)
    : QTreeView(parent)
    , FModel(std::make_unique<TObjectTreeModel>(ownsObjects))
    , FItemModel(new TObjectTreeItemModel(*FModel, *this))
    , FPopupMenu(new QMenu(this))
{
    setModel(FItemModel);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setIconSize(QSize(ImageSize, ImageSize));
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // This value holds until the first left click, when Clicked replaces it with one derived from
    // the selection.
    setProperty("helpContext", TObjectTreeModel::DefaultHelpContext);
    setDropIndicatorShown(false);
    setFocusPolicy(Qt::StrongFocus);
}

TVTObjectTree::~TVTObjectTree()
{
    TPaintedControl::DragMachine().Forget(*this);
    // The Qt model lets go of the tree model before the nodes go.
    setModel(nullptr);
    // Deleted by hand although the view is its Qt parent: Qt would delete it only in the base
    // class destructor, after the member FModel is gone, and its own destructor would then call a
    // dead tree model.
    delete FItemModel;
    FItemModel = nullptr;
    FModel.reset();
}

void TVTObjectTree::SetEditable(bool value)
{
    FModel->SetEditable(value);
}

QModelIndex TVTObjectTree::IndexOf(TObjectTreeNode *node) const
{
    return FItemModel->IndexOf(node);
}

TObjectTreeNode *TVTObjectTree::NodeAt(const QModelIndex &index) const
{
    return TObjectTreeItemModel::NodeOf(index);
}

void TVTObjectTree::selectionChanged(const QItemSelection &selected,
                                     const QItemSelection &deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    std::vector<TObjectTreeNode *> nodes;
    // The full selection is read anew instead of applying the two differences, so the tree model's
    // copy cannot drift away from Qt's.
    for (const QModelIndex &index : selectionModel()->selectedIndexes()) {
        if (TObjectTreeNode *node = NodeAt(index)) {
            nodes.push_back(node);
        }
    }
    FModel->SetSelection(std::move(nodes));
}

void TVTObjectTree::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    TObjectTreeNode *pressed = NodeAt(at);
    FDragStart.reset();
    // A right click on an unselected node makes it the only selected one. On a node that is
    // already selected it leaves a multiple selection as it is, so that the context menu can apply
    // to all of it.
    if (event->button() == Qt::RightButton && at.isValid() && !selectionModel()->isSelected(at)) {
        selectionModel()->select(at, QItemSelectionModel::ClearAndSelect);
        setCurrentIndex(at);
    }
    // The base class updates the selection, which reaches the tree model through selectionChanged.
    // The drag test and Clicked below read that selection, so they must come after this call.
    QTreeView::mousePressEvent(event);
    // A drag carries the selection: it starts only from a node that the press left selected.
    if (event->button() == Qt::LeftButton && FModel->CanStartDrag(pressed)) {
        FDragStart = event->position().toPoint();
    }
    if (event->button() == Qt::LeftButton) {
        Clicked(pressed);
    }
}

void TVTObjectTree::mouseMoveEvent(QMouseEvent *event)
{
    // Reported before anything else, so the handler also sees the moves that start a drag or are
    // swallowed below.
    if (OnMouseMove) {
        const QPoint at = event->position().toPoint();
        OnMouseMove(*this, {at.x(), at.y()});
    }
    // The distance is the sum of both axes: from (10, 10) to (13, 12) it is 3 + 2 = 5.
    if (FDragStart && (event->buttons() & Qt::LeftButton) != 0
        && (event->position().toPoint() - *FDragStart).manhattanLength() >= DefaultDragThreshold) {
        // Forgotten before the attempt, so one press starts at most one drag. When the attempt is
        // refused, further moves do not try again until the next press.
        FDragStart.reset();
        // A drag carries the selected objects; group nodes have none.
        if (BeginObjectDrag(*this, *this, FModel->DragObjects(), /*immediate=*/true)) {
            return;
        }
    }
    // Moving with the button down selects nothing: the tree draws no selection over the
    // nodes it passes.
    if ((event->buttons() & Qt::LeftButton) != 0) {
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

void TVTObjectTree::mouseReleaseEvent(QMouseEvent *event)
{
    FDragStart.reset();
    QTreeView::mouseReleaseEvent(event);
}

void TVTObjectTree::keyPressEvent(QKeyEvent *event)
{
    // Shift+F10 asks for the context menu, as the menu key does.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // No position marks a request from the keyboard. The key is consumed here and does not
        // reach the base class.
        ContextPopup(std::nullopt);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

TPoint TVTObjectTree::ScreenToClient(TPoint screen) const
{
    // Goes through the viewport because indexAt expects viewport coordinates; those of the whole
    // widget can differ by its frame.
    const QPoint p = viewport()->mapFromGlobal(QPoint(screen.X, screen.Y));
    return {p.x(), p.y()};
}

TObjectTreeNode *TVTObjectTree::NodeAtPos(TPoint pos) const
{
    return NodeAt(indexAt(QPoint(pos.X, pos.Y)));
}

bool TVTObjectTree::DragOver(TDragClient &, TDragObject *object, TPoint pos, TDragState state)
{
    const TObjectDrag *drag = ObjectDragOf(object);
    // Drags that carry no object list are refused, and on leaving there is no node to ask about.
    if (drag == nullptr || state == TDragState::dsDragLeave) {
        return false;
    }
    bool accept = false;
    // Asks the tree model whether the node under the pointer takes the objects. The answer starts
    // as false, so it stays a refusal unless the command gets as far as setting it.
    RunUserCommand([&] { accept = FModel->DragOver(NodeAtPos(pos), drag->ObjectList()); });
    return accept;
}

void TVTObjectTree::DragDrop(TDragClient &, TDragObject *object, TPoint)
{
    const TObjectDrag *drag = ObjectDragOf(object);
    if (drag == nullptr) {
        // A foreign drag object drops nothing, but the tree model is still told that the drag is
        // over.
        FModel->EndDrag();
        return;
    }
    // Drop receives the objects but no node, and the position is ignored. DragOver is the one
    // place here that gives the tree model a target node, so it has to run before the drop.
    RunUserCommand([&] { (void)FModel->Drop(drag->ObjectList()); });
}

void TVTObjectTree::EndDrag(TDragClient *, TPoint)
{
    FModel->EndDrag();
}

void TVTObjectTree::Clicked(TObjectTreeNode *clicked)
{
    // The help context is updated before OnClick, so the handler already finds the value that
    // belongs to the new selection.
    setProperty("helpContext", FModel->ClickHelpContext());
    if (OnClick) {
        OnClick(*this, clicked);
    }
}

void TVTObjectTree::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base class goes first, so expanding or collapsing is done before a command or handler
    // runs.
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        DoubleClicked();
    }
}

void TVTObjectTree::DoubleClicked()
{
    // Stays false when nothing with an object is selected or when no default action ran; in these
    // cases OnDblClick gets the double click.
    bool executed = false;
    RunUserCommand([&] {
        const std::vector<TComPtr<IInterface>> objects = FModel->GetSelectedObjects();
        if (!objects.empty()) {
            // The item list is built from the address of the local vector, so it is also executed
            // inside this block, while the vector lives.
            const TComPtr<IJxInterfaceItemList> items = AppUIItems().GetUIItemsFor(&objects, this);
            executed = ExecuteDefaultAction(items.Get());
        }
    });
    if (!executed && OnDblClick) {
        OnDblClick(*this);
    }
}

void TVTObjectTree::contextMenuEvent(QContextMenuEvent *event)
{
    std::optional<TPoint> mousePos;
    // A keyboard request has no meaningful mouse position, so none is passed on; otherwise the
    // screen position is converted to the viewport's coordinates.
    if (event->reason() != QContextMenuEvent::Keyboard) {
        const QPoint at = viewport()->mapFromGlobal(event->globalPos());
        mousePos = TPoint{at.x(), at.y()};
    }
    ContextPopup(mousePos);
    event->accept();
}

void TVTObjectTree::ContextPopup(std::optional<TPoint> mousePos)
{
    // The views of the last popup's models go with its entries: none outlives them.
    ClearMenuAndViews(*FPopupMenu);
    // Starts as true, so nothing opens without a handler or when the handler leaves the flag
    // alone.
    bool handled = true;
    if (OnContextPopup) {
        OnContextPopup(*this, mousePos, handled);
    }
    // Opening takes three things: the handler cleared the flag, there is a mouse position, and the
    // menu has entries. A keyboard request therefore runs the handler but opens no menu here.
    if (!handled && mousePos && !FPopupMenu->isEmpty()) {
        FPopupMenu->popup(viewport()->mapToGlobal(QPoint(mousePos->X, mousePos->Y)));
    }
}

} // namespace kelvara
