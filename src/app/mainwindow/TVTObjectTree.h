#pragma once

#include "app/mainwindow/logic/TObjectTreeModel.h"
#include "platform/gui/DragAndDrop.h"

#include <QTreeView>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace kelvara {

class TObjectTreeItemModel;

// The object tree of the main window's side panel: a tree view over TObjectTreeModel with
// the pictures of the global 16 x 16 image list, several nodes selectable (a right click
// selects too), coloured nodes in bold, captions as tool tips. Its popup menu is emptied
// before every context popup, the menu views shown in it deleted first, and filled by
// OnContextPopup. A double click runs the default
// command of the selected objects, else OnDblClick. A click sets the tree's help context
// (the property "helpContext") from the selection. Takes part in the program's drag and
// drop: the selected objects are dragged from it (onto graphs, say) by a press on a node that
// is selected, and objects dropped on its nodes connect sources to sinks or load a generator.
// Moving with the button down selects nothing. Owned by its Qt parent; main thread.
class TVTObjectTree : public QTreeView, public TDragClient
{
public:
    explicit TVTObjectTree(QWidget *parent = nullptr, bool ownsObjects = false);
    ~TVTObjectTree() override;

    TObjectTreeModel &Model() const noexcept { return *FModel; }
    TObjectTreeNode *Add(IInterface *aObject) { return FModel->Add(aObject); }
    TObjectTreeNode *FindNodeOf(IInterface *iface) const { return FModel->FindNodeOf(iface); }
    std::vector<TComPtr<IInterface>> GetSelectedObjects() const
    {
        return FModel->GetSelectedObjects();
    }
    // Caption editing by the user (only where the model allows it).
    void SetEditable(bool value);
    bool Editable() const noexcept { return FModel->Editable(); }
    // Double clicks expand and collapse nodes.
    void SetToggleOnDblClick(bool value) { setExpandsOnDoubleClick(value); }
    QMenu &PopupMenu() const noexcept { return *FPopupMenu; }
    // Empties the popup menu (deleting the menu views in it) and asks OnContextPopup to fill it,
    // with the mouse position in the viewport (none for the menu key and Shift+F10). A handler that
    // filled the popup clears `handled`; the popup then opens at the mouse position.
    void ContextPopup(std::optional<TPoint> mousePos);
    // The index of a node, for tests and the window.
    QModelIndex IndexOf(TObjectTreeNode *node) const;
    TObjectTreeNode *NodeAt(const QModelIndex &index) const;

    TPoint ScreenToClient(TPoint screen) const override;
    bool DragOver(TDragClient &source, TDragObject *object, TPoint pos, TDragState state) override;
    void DragDrop(TDragClient &source, TDragObject *object, TPoint pos) override;
    void EndDrag(TDragClient *target, TPoint pos) override;

    std::function<void(TVTObjectTree &, std::optional<TPoint> mousePos, bool &handled)>
        OnContextPopup;
    // A left press, with the node under the pointer (nil on empty space); the selection is the
    // one the press left.
    std::function<void(TVTObjectTree &, TObjectTreeNode *clicked)> OnClick;
    std::function<void(TVTObjectTree &)> OnDblClick;
    // The mouse moved over the viewport (viewport coordinates).
    std::function<void(TVTObjectTree &, TPoint pos)> OnMouseMove;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;

private:
    void Clicked(TObjectTreeNode *clicked);
    void DoubleClicked();
    // The node under a position of the viewport's client area.
    TObjectTreeNode *NodeAtPos(TPoint pos) const;

    std::unique_ptr<TObjectTreeModel> FModel;
    TObjectTreeItemModel *FItemModel;
    QMenu *FPopupMenu;
    // Where the left button went down on an object node; a drag starts once the mouse has
    // moved far enough from it.
    std::optional<QPoint> FDragStart;
};

} // namespace kelvara
