#pragma once

#include "ui/base/ObjectSelectTreeRules.h"

#include <QDialog>

#include <functional>
#include <vector>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace kelvara {

// A window that lets the user tick objects in a tree: every object and every list gets a
// box (exclusive among its siblings when the lists' or the objects' choices are), objects show
// their names and pictures, and every list node starts expanded. OK and Cancel sit side by
// side in the middle of the bottom bar. Shown through Dialogs().ShowObjectSelectTree.
// Main thread.
class TObjectSelectTreeFrm : public QDialog
{
public:
    explicit TObjectSelectTreeFrm(QWidget *owner = nullptr);

    QWidget *pnlBottom;
    QPushButton *btOK;
    QPushButton *btCancel;
    QTreeWidget *vstObjects;
    bool FExclusiveGroups = false;
    bool FExclusiveObjects = false;
    // Fired after the user changed a box.
    std::function<void(TObjectSelectTreeFrm &)> OnChecked;

    // The top items: objects, or lists whose Children are shown below them (Checked unused).
    void SetItems(std::vector<TSelectTreeNode> items);
    // Builds the tree anew from the items, every node unticked and expanded.
    void UpdateTree();
    // Ticks or unticks every node.
    void SetAllChecked(bool checked);
    // The tree's items with the exact "checked" state of their boxes.
    std::vector<TSelectTreeNode> CheckStates() const;
    // The tree's node of item i of the top, or of item child of that list.
    QTreeWidgetItem *Node(int i, int child = -1) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void AddNode(QTreeWidgetItem *parent, const TSelectTreeNode &item);
    void PlaceButtons();

    std::vector<TSelectTreeNode> FItems;
    bool FUpdating = false;
};

} // namespace kelvara
