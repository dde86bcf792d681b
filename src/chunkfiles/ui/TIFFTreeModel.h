#pragma once

#include "chunkfiles/IFFTreeRules.h"
#include "platform/rtl/WideString.h"

#include <QAbstractItemModel>

#include <functional>
#include <memory>
#include <vector>

class QItemSelectionModel;

namespace kelvara {

class TIFFStream;

// One node of the chunk tree: the chunk it shows, its stream, and how it appears.
struct TIFFTreeNode
{
    PChunkItem Chunk = nullptr;
    TIFFStream *IFF = nullptr;
    TIFFTreeNode *Parent = nullptr;
    TIFFNodeState State;
    bool ChildrenInitialised = false;
    int Row = 0; // place among the parent's rows
    // The rows below the node: one per child chunk that is not hidden, in stream order, made
    // at once and never moved afterwards (the view holds their addresses). Hidden chunks get
    // no node.
    std::vector<TIFFTreeNode> Children;
};

using TNodeArray = std::vector<TIFFTreeNode *>;
// The text of a node; without one the node shows its chunk's ID.
using TIFFTreeTextSource = std::function<WideString(TIFFStream &iff, PChunkItem chunk)>;

// The item model of the chunk tree: one top-level node per stream shown, and below it the
// chunks of that stream, initialised when the view first asks for them, a level at a time.
// A child node reaches its chunk from its previous sibling by the next-sibling link. The
// filters of Rules() act on nodes initialised after they change. Hidden nodes are no rows;
// disabled ones are shown but cannot be chosen. The streams stay the caller's. Main thread.
class TIFFTreeModel final : public QAbstractItemModel
{
public:
    explicit TIFFTreeModel(QObject *parent = nullptr);
    ~TIFFTreeModel() override;

    TIFFTreeRules &Rules() noexcept { return FRules; }
    void SetTextSource(TIFFTreeTextSource source) { FTextSource = std::move(source); }
    // Selected nodes are drawn bold when pickable; other pickable ones blue.
    void SetSelectionModel(QItemSelectionModel *selection) noexcept { FSelection = selection; }

    // Nothing when the stream's root holds no chunk.
    void Add(TIFFStream *iff, const WideString &name);
    // Nothing when the root holds no chunk or `index` is beyond the number of streams.
    void Insert(int index, TIFFStream *iff, const WideString &name);
    // Nothing for a stream not shown.
    void Remove(TIFFStream *iff);
    void Delete(int index);
    void Clear();
    int IFFCount() const noexcept { return static_cast<int>(FTop.size()); }
    // EListError outside the list.
    TIFFStream *GetIFF(int index) const;
    const WideString &GetIFFName(int index) const;
    TIFFTreeNode *TopNode(int index) const;

    // The nodes that are visible and enabled, each before its children, initialising the
    // nodes on the way.
    TNodeArray GetSelectableNodes();
    // Initialises the node's children once.
    void InitChildren(TIFFTreeNode &node) const;
    QModelIndex IndexOf(const TIFFTreeNode *node) const;
    static TIFFTreeNode *NodeOf(const QModelIndex &index);

    QModelIndex index(int row, int column, const QModelIndex &parent) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent) const override;
    int columnCount(const QModelIndex &parent) const override;
    bool hasChildren(const QModelIndex &parent) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    std::unique_ptr<TIFFTreeNode> MakeTopNode(TIFFStream *iff) const;
    void InitNode(TIFFTreeNode &node, PChunkItem chunk) const;
    void RenumberTop();

    TIFFTreeRules FRules;
    TIFFTreeTextSource FTextSource;
    QItemSelectionModel *FSelection = nullptr;
    std::vector<std::unique_ptr<TIFFTreeNode>> FTop;
    std::vector<WideString> FNames;
};

} // namespace kelvara
