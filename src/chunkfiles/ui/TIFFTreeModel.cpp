/*
 * Presents chunk streams as rows of a Qt item model. FTop owns one top node per stream and FNames
 * holds its name at the same position, so both change together. Lower levels are built by
 * InitChildren when index, rowCount or GetSelectableNodes first needs them. Each model index
 * carries its node's address, which NodeOf reads back, so nodes must stay where they are while
 * indexes to them are in use.
 */
#include "chunkfiles/ui/TIFFTreeModel.h"

#include "chunkfiles/TIFFStream.h"
#include "platform/rtl/Exception.h"

#include <QColor>
#include <QFont>
#include <QItemSelectionModel>

#include <algorithm>

namespace kelvara {

TIFFTreeModel::TIFFTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

TIFFTreeModel::~TIFFTreeModel() = default;

void TIFFTreeModel::InitNode(TIFFTreeNode &node, PChunkItem chunk) const
{
    // IFF must be set before this call, because the rules are asked about the chunk within that
    // stream.
    node.Chunk = chunk;
    node.State = FRules.NodeState(*node.IFF, chunk);
}

std::unique_ptr<TIFFTreeNode> TIFFTreeModel::MakeTopNode(TIFFStream *iff) const
{
    auto node = std::make_unique<TIFFTreeNode>();
    node->IFF = iff;
    PChunkItem root = iff->Root();
    // The root chunk becomes the top node only with ShowAllRoots and a first child that has a
    // pLower link; otherwise that first child stands for the stream. Insert has already checked
    // that pDeeper is not null.
    const bool showRoot = FRules.ShowAllRoots && root->pDeeper->pLower != nullptr;
    InitNode(*node, showRoot ? root : root->pDeeper);
    return node;
}

void TIFFTreeModel::InitChildren(TIFFTreeNode &node) const
{
    if (node.ChildrenInitialised) {
        return;
    }
    // Marked before the test below, so a node without children also counts as done and hasChildren
    // answers from the empty array.
    node.ChildrenInitialised = true;
    if (!node.State.MayHaveChildren) {
        return;
    }
    // Only the rows become nodes, in one array of the right size.
    TShownChunks rows;
    FRules.AppendShownChildren(*node.IFF, node.Chunk, rows);
    // Reserving the full size keeps emplace_back from reallocating, which would invalidate the
    // addresses held by model indexes and by the Parent links of deeper nodes.
    node.Children.reserve(rows.size());
    for (const TShownChunk &row : rows) {
        TIFFTreeNode &child = node.Children.emplace_back();
        child.Chunk = row.Chunk;
        child.IFF = node.IFF;
        child.Parent = &node;
        child.State = row.State;
        // The size already counts the new child, so the first one gets 1 - 1 = 0.
        child.Row = static_cast<int>(node.Children.size() - 1);
    }
}

void TIFFTreeModel::RenumberTop()
{
    // IndexOf builds indexes from Row, so positions must be right before the view is told that the
    // change is over. Deleting row 1 of 0, 1, 2 leaves nodes numbered 0 and 2, which become 0 and
    // 1.
    for (std::size_t i = 0; i < FTop.size(); ++i) {
        FTop[i]->Row = static_cast<int>(i);
    }
}

void TIFFTreeModel::Add(TIFFStream *iff, const WideString &name)
{
    Insert(IFFCount(), iff, name);
}

void TIFFTreeModel::Insert(int index, TIFFStream *iff, const WideString &name)
{
    // An index equal to IFFCount() is allowed and appends.
    if (iff == nullptr || iff->Root()->pDeeper == nullptr || index < 0 || index > IFFCount()) {
        return;
    }
    // The node is made before the insertion is announced, so an exception while making it leaves
    // the model unchanged.
    auto node = MakeTopNode(iff);
    beginInsertRows(QModelIndex(), index, index);
    FTop.insert(FTop.begin() + index, std::move(node));
    FNames.insert(FNames.begin() + index, name);
    RenumberTop();
    endInsertRows();
}

void TIFFTreeModel::Remove(TIFFStream *iff)
{
    for (int i = 0; i < IFFCount(); ++i) {
        // Only the first match goes; a stream added twice keeps its later node.
        if (FTop[static_cast<std::size_t>(i)]->IFF == iff) {
            Delete(i);
            return;
        }
    }
}

void TIFFTreeModel::Delete(int index)
{
    if (index < 0 || index >= IFFCount()) {
        return;
    }
    beginRemoveRows(QModelIndex(), index, index);
    // Erasing the entry frees the node with its whole subtree, so node pointers handed out earlier
    // for it must not be used again.
    FTop.erase(FTop.begin() + index);
    FNames.erase(FNames.begin() + index);
    RenumberTop();
    endRemoveRows();
}

void TIFFTreeModel::Clear()
{
    beginResetModel();
    FTop.clear();
    FNames.clear();
    endResetModel();
}

TIFFStream *TIFFTreeModel::GetIFF(int index) const
{
    return TopNode(index)->IFF;
}

const WideString &TIFFTreeModel::GetIFFName(int index) const
{
    // Called only for its range check, which throws before FNames is indexed.
    TopNode(index);
    return FNames[static_cast<std::size_t>(index)];
}

TIFFTreeNode *TIFFTreeModel::TopNode(int index) const
{
    if (index < 0 || index >= IFFCount()) {
        throw EListError();
    }
    return FTop[static_cast<std::size_t>(index)].get();
}

TNodeArray TIFFTreeModel::GetSelectableNodes()
{
    TNodeArray nodes;
    std::vector<TIFFTreeNode *> pending;
    // Pending is a stack, so nodes are pushed in reverse to come off in order. With tops A and B,
    // and A holding a1 and a2, the visit runs A, a1, a2, B.
    for (auto it = FTop.rbegin(); it != FTop.rend(); ++it) {
        pending.push_back(it->get());
    }
    while (!pending.empty()) {
        TIFFTreeNode *node = pending.back();
        pending.pop_back();
        if (node->State.Visible && !node->State.Disabled) {
            nodes.push_back(node);
        }
        // Done for disabled nodes as well, since a selectable node may lie below one.
        InitChildren(*node);
        for (auto it = node->Children.rbegin(); it != node->Children.rend(); ++it) {
            pending.push_back(&*it);
        }
    }
    return nodes;
}

QModelIndex TIFFTreeModel::IndexOf(const TIFFTreeNode *node) const
{
    // A null node gives the invalid index, which Qt takes as the invisible root; this is how
    // parent() answers for a top node.
    return node == nullptr ? QModelIndex()
                           : createIndex(node->Row, 0, const_cast<TIFFTreeNode *>(node));
}

TIFFTreeNode *TIFFTreeModel::NodeOf(const QModelIndex &index)
{
    return index.isValid() ? static_cast<TIFFTreeNode *>(index.internalPointer()) : nullptr;
}

QModelIndex TIFFTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0) {
        return QModelIndex();
    }
    if (TIFFTreeNode *node = NodeOf(parent)) {
        InitChildren(*node);
        return row < static_cast<int>(node->Children.size())
                   ? IndexOf(&node->Children[static_cast<std::size_t>(row)])
                   : QModelIndex();
    }
    return row < IFFCount() ? IndexOf(FTop[static_cast<std::size_t>(row)].get()) : QModelIndex();
}

QModelIndex TIFFTreeModel::parent(const QModelIndex &child) const
{
    const TIFFTreeNode *node = NodeOf(child);
    return node == nullptr ? QModelIndex() : IndexOf(node->Parent);
}

int TIFFTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0) {
        return 0;
    }
    if (TIFFTreeNode *node = NodeOf(parent)) {
        InitChildren(*node);
        return static_cast<int>(node->Children.size());
    }
    return IFFCount();
}

int TIFFTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool TIFFTreeModel::hasChildren(const QModelIndex &parent) const
{
    const TIFFTreeNode *node = NodeOf(parent);
    if (node == nullptr) {
        return !FTop.empty();
    }
    // Until the children are built, the stored state answers, so the view can draw an expander
    // without building the level. If all children then prove hidden, the answer changes from true
    // to false.
    return node->ChildrenInitialised ? !node->Children.empty() : node->State.MayHaveChildren;
}

QVariant TIFFTreeModel::data(const QModelIndex &index, int role) const
{
    const TIFFTreeNode *node = NodeOf(index);
    if (node == nullptr) {
        return QVariant();
    }
    switch (role) {
    case Qt::DisplayRole: {
        const WideString text =
            FTextSource ? FTextSource(*node->IFF, node->Chunk)
                        : WideString(node->Chunk->sID.Chars.begin(), node->Chunk->sID.Chars.end());
        return QString::fromStdU16String(text);
    }
    case Qt::FontRole:
    case Qt::ForegroundRole: {
        // An empty QVariant leaves the view's default. A highlighted node thus gets a bold font in
        // the default colour when selected, and a blue default font when not. Without a selection
        // model it counts as unselected.
        if (!FRules.IsHighlighted(*node->IFF, node->Chunk)) {
            return QVariant();
        }
        const bool selected = FSelection != nullptr && FSelection->isSelected(index);
        if (role == Qt::FontRole && selected) {
            QFont font;
            font.setBold(true);
            return font;
        }
        if (role == Qt::ForegroundRole && !selected) {
            return QColor(0, 0, 0xFF);
        }
        return QVariant();
    }
    default:
        return QVariant();
    }
}

Qt::ItemFlags TIFFTreeModel::flags(const QModelIndex &index) const
{
    const TIFFTreeNode *node = NodeOf(index);
    if (node == nullptr || node->State.Disabled) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace kelvara
