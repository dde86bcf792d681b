#pragma once

#include "chunkfiles/ui/TIFFTreeModel.h"

#include <QTreeView>

namespace kelvara {

// The tree control that shows the chunks of one or more open chunk streams, one top-level
// node per stream, filtered by its rules (Rules(): show and selection filters, ShowAll,
// ShowAllRoots, the vetoes). Nodes whose chunks the user may pick are bold when selected and
// blue otherwise; the others are greyed and cannot be chosen. Branches that lead to a
// pickable chunk start expanded. The streams stay the caller's. Main thread.
class TIFFTree final : public QTreeView
{
public:
    explicit TIFFTree(QWidget *parent = nullptr);

    TIFFTreeModel &Model() noexcept { return *FModel; }
    TIFFTreeRules &Rules() noexcept { return FModel->Rules(); }
    // Callers install TIFFInfo::TreeGetText here.
    void SetTextSource(TIFFTreeTextSource source) { FModel->SetTextSource(std::move(source)); }

    void Add(TIFFStream *iff, const WideString &name);
    void Insert(int index, TIFFStream *iff, const WideString &name);
    void Remove(TIFFStream *iff) { FModel->Remove(iff); }
    void Delete(int index) { FModel->Delete(index); }
    void Clear() { FModel->Clear(); }
    int IFFCount() const noexcept { return FModel->IFFCount(); }
    TIFFStream *GetIFF(int index) const { return FModel->GetIFF(index); }
    TNodeArray GetSelectableNodes() { return FModel->GetSelectableNodes(); }

    // The selected nodes in tree order, and selecting one node alone (nil: none).
    TNodeArray SelectedNodes() const;
    void SelectNode(const TIFFTreeNode *node);
    bool IsExpanded(const TIFFTreeNode *node) const;

private:
    void ExpandInitially(const QModelIndex &index);
    TIFFTreeModel *FModel;
};

} // namespace kelvara
