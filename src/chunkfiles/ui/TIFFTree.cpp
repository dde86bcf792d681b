/*
 * Shows the chunk model in a Qt tree view and keeps highlight, expansion and selection in step
 * with it. Changes go to the model first, and a new branch is then opened from its top index
 * downwards. Selection works on model indexes, so nodes are translated through IndexOf.
 */
#include "chunkfiles/ui/TIFFTree.h"

#include <QItemSelectionModel>

#include <algorithm>

namespace kelvara {

TIFFTree::TIFFTree(QWidget *parent) : QTreeView(parent), FModel(new TIFFTreeModel(this))
{
    setModel(FModel);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // setModel creates a new selection model, so this line has to come after it.
    FModel->SetSelectionModel(selectionModel());
    // The highlight of pickable nodes follows the selection.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                // Deselected nodes are refreshed too, because losing the selection turns them from
                // bold to blue.
                for (const QItemSelection *range : {&selected, &deselected}) {
                    for (const QModelIndex &index : range->indexes()) {
                        emit FModel->dataChanged(index, index, {Qt::FontRole, Qt::ForegroundRole});
                    }
                }
            });
}

void TIFFTree::Add(TIFFStream *iff, const WideString &name)
{
    Insert(IFFCount(), iff, name);
}

void TIFFTree::Insert(int index, TIFFStream *iff, const WideString &name)
{
    const int before = IFFCount();
    FModel->Insert(index, iff, name);
    // The model ignores a bad stream or index silently. Without this comparison, a refused
    // insertion would expand the node already at that index.
    if (IFFCount() != before) {
        ExpandInitially(FModel->index(index, 0, QModelIndex()));
    }
}

void TIFFTree::ExpandInitially(const QModelIndex &index)
{
    const TIFFTreeNode *node = TIFFTreeModel::NodeOf(index);
    if (node == nullptr || !node->State.Expanded) {
        return;
    }
    expand(index);
    const int rows = FModel->rowCount(index);
    for (int row = 0; row < rows; ++row) {
        ExpandInitially(FModel->index(row, 0, index));
    }
}

TNodeArray TIFFTree::SelectedNodes() const
{
    TNodeArray nodes;
    // Walking the selectable nodes gives tree order, whatever order they were picked in.
    for (TIFFTreeNode *node : FModel->GetSelectableNodes()) {
        if (selectionModel()->isSelected(FModel->IndexOf(node))) {
            nodes.push_back(node);
        }
    }
    return nodes;
}

void TIFFTree::SelectNode(const TIFFTreeNode *node)
{
    if (node == nullptr) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = FModel->IndexOf(node);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current item without touching the selection just made.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
}

bool TIFFTree::IsExpanded(const TIFFTreeNode *node) const
{
    return isExpanded(FModel->IndexOf(node));
}

} // namespace kelvara
