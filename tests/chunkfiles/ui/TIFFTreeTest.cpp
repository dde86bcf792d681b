/*
 * Checks how the tree shows chunks of RIFF streams, what its filters let through and how its Qt
 * model maps rows to nodes. The tests build streams from nested chunks, add them to a TIFFTree and
 * compare the outcome with a one-line text drawn from the model, or with the stream's own chunk
 * items. The streams belong to the tests and are declared before the tree, so they outlive it.
 * Rules and filters are set before a stream is added.
 */
#include "chunkfiles/ui/TIFFTree.h"

#include "chunkfiles/ChunkTestSupport.h"
#include "chunkfiles/TIFFStream.h"
#include "platform/rtl/Exception.h"

#include <QColor>
#include <QFont>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using chunk_test::Chunk;
using chunk_test::ID;
using chunk_test::List;
using chunk_test::Riff;
using chunk_test::TOpenIFF;

std::string Text(TIFFTree &tree, const QModelIndex &index)
{
    return tree.model()->data(index, Qt::DisplayRole).toString().toStdString();
}

// The shown tree as "text(children)" with the nodes' rows in order.
std::string Shape(TIFFTree &tree, const QModelIndex &parent = QModelIndex())
{
    std::string shape;
    for (int row = 0; row < tree.model()->rowCount(parent); ++row) {
        const QModelIndex index = tree.model()->index(row, 0, parent);
        // The blank goes between siblings only; one at the end belongs to a four-character name,
        // so two nodes "ONE " give "ONE  ONE ".
        shape += (row > 0 ? " " : "") + Text(tree, index);
        if (tree.model()->rowCount(index) > 0) {
            shape += "(" + Shape(tree, index) + ")";
        }
    }
    return shape;
}

// GetIFF is strict about its index, while Insert, Delete and Remove pass over what does not fit:
// with two streams shown, inserting at 3 or deleting 5 changes nothing, but GetIFF(2) throws.
TEST(TIFFTreeTest, StreamsComeAndGoWithoutBeingFreed)
{
    TOpenIFF a(Riff("AAAA", ""));
    TOpenIFF b(Riff("BBBB", Chunk("data", "")));
    TOpenIFF empty;
    TIFFTree tree;
    tree.SetTextSource(TIFFInfo::TreeGetText);
    tree.Add(empty.IFF, u"empty");
    EXPECT_EQ(tree.IFFCount(), 0) << "a stream without chunks adds nothing";
    tree.Add(a.IFF, u"a");
    tree.Insert(0, b.IFF, u"b");
    tree.Insert(3, a.IFF, u"beyond");
    EXPECT_EQ(Shape(tree), "BBBB(data) AAAA");
    EXPECT_EQ(tree.GetIFF(1), a.IFF);
    EXPECT_THROW(tree.GetIFF(2), EListError);
    EXPECT_THROW(tree.GetIFF(-1), EListError);
    tree.Remove(empty.IFF);
    tree.Delete(5);
    tree.Remove(b.IFF);
    EXPECT_EQ(Shape(tree), "AAAA");
    tree.Clear();
    EXPECT_EQ(tree.IFFCount(), 0);
    EXPECT_EQ(b.IFF->Root()->pDeeper->sTypeID, ID("BBBB")) << "the streams stay alive";
}

TEST(TIFFTreeTest, VirtualRootShowsEveryTopLevelChunk)
{
    // Two pieces joined end to end make two top-level chunks. Only such a stream gets the ROOT
    // node; with the option off, just its first chunk is shown.
    TOpenIFF two(Riff("ONE ", "") + Riff("TWO ", ""));
    TOpenIFF one(Riff("ONE ", ""));
    for (const bool showAllRoots : {false, true}) {
        TIFFTree tree;
        tree.SetTextSource(TIFFInfo::TreeGetText);
        tree.Rules().ShowAllRoots = showAllRoots;
        tree.Add(two.IFF, u"");
        tree.Add(one.IFF, u"");
        EXPECT_EQ(Shape(tree), showAllRoots ? "ROOT(ONE  TWO ) ONE " : "ONE  ONE ");
    }
}

TEST(TIFFTreeTest, FiltersHideStatesAndHighlightPickableNodes)
{
    // DESK holds LIST.INST (holding RIFF.INST and a "data" chunk) and a "JUNK" chunk.
    TOpenIFF file(Riff("DESK", List("INST", Riff("INST", "") + Chunk("data", "")) + Chunk("JUNK", "")));
    TIFFTree tree;
    // A match needs both chunk ID and type: LIST.INST has the type but not the ID, so it is shown
    // only as the way to RIFF.INST and cannot be picked.
    tree.Rules().AddSelectionFilter(ID("RIFF"), ID("INST"));
    tree.Add(file.IFF, u"");
    EXPECT_EQ(Shape(tree), "RIFF(LIST(RIFF))") << "data chunks without a match are hidden";

    const TNodeArray selectable = tree.GetSelectableNodes();
    ASSERT_EQ(selectable.size(), 1u);
    TIFFTreeNode *inst = selectable.front();
    EXPECT_TRUE(tree.IsExpanded(inst->Parent)) << "the branch leading to it starts expanded";
    EXPECT_TRUE(tree.IsExpanded(inst->Parent->Parent));
    EXPECT_EQ(tree.model()->flags(tree.Model().IndexOf(inst->Parent)), Qt::NoItemFlags);

    QAbstractItemModel &model = *tree.model();
    const QModelIndex index = tree.Model().IndexOf(inst);
    EXPECT_EQ(model.data(index, Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));
    EXPECT_FALSE(model.data(index, Qt::FontRole).isValid());
    // Selecting swaps one highlight for the other: bold comes and blue goes.
    tree.SelectNode(inst);
    EXPECT_TRUE(model.data(index, Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(model.data(index, Qt::ForegroundRole).isValid());
    EXPECT_EQ(tree.SelectedNodes(), selectable);
    EXPECT_FALSE(model.data(tree.Model().IndexOf(inst->Parent), Qt::ForegroundRole).isValid());
}

TEST(TIFFTreeTest, RowsOfAFilteredContainerLeadBackToThemselves)
{
    // 25 data chunks; the filters name every tenth, every seventh and the last.
    std::string content;
    std::vector<int> named;
    for (int i = 0; i < 25; ++i) {
        const bool pick = i % 10 == 0 || i == 24;
        const bool show = i % 7 == 0;
        content += Chunk(pick ? "pick" : show ? "show" : "miss", "ab");
        // Chunk 0 fits both rules and becomes "pick", so the named chunks are 0, 7, 10, 14, 20, 21
        // and 24. Row 2 stands for chunk 10, which would fail if rows were taken for chunk
        // numbers.
        if (pick || show) {
            named.push_back(i);
        }
    }
    TOpenIFF file(Riff("DESK", content));
    TIFFTree tree;
    tree.Rules().AddSelectionFilter(ID("pick"), TFourChars());
    tree.Rules().AddShowFilter(ID("show"), TFourChars());
    tree.Add(file.IFF, u"");
    QAbstractItemModel &model = *tree.model();
    const QModelIndex top = model.index(0, 0, QModelIndex());
    ASSERT_EQ(model.rowCount(top), static_cast<int>(named.size()));
    for (int row = 0; row < model.rowCount(top); ++row) {
        const QModelIndex index = model.index(row, 0, top);
        const TIFFTreeNode *node = TIFFTreeModel::NodeOf(index);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->Chunk, file.IFF->GetChunk(file.IFF->Root()->pDeeper,
                                                  named[static_cast<std::size_t>(row)]));
        EXPECT_EQ(tree.Model().IndexOf(node), index) << row;
        EXPECT_EQ(model.parent(index), top) << row;
        // A node let in by the show filter alone is visible but has no item flags.
        EXPECT_EQ(model.flags(index) == Qt::NoItemFlags, node->Chunk->sID != ID("pick")) << row;
    }
    EXPECT_EQ(tree.GetSelectableNodes().size(), 4u) << "the top node is not pickable";
}

TEST(TIFFTreeTest, SelectableNodesInTreeOrder)
{
    std::string content;
    for (int i = 0; i < 40; ++i) {
        content += List("GRP ", Riff("INST", "") + Riff("INST", ""));
    }
    TOpenIFF file(Riff("INST", content + Riff("INST", "")));
    TIFFTree tree;
    tree.Rules().AddSelectionFilter(ID("RIFF"), ID("INST"));
    tree.Add(file.IFF, u"");
    const TNodeArray nodes = tree.GetSelectableNodes();
    // Parents come before their children: the top RIFF, two in each list and the closing one make
    // 1 + 40 * 2 + 1 = 82. The lists themselves do not match.
    ASSERT_EQ(nodes.size(), 82u);
    EXPECT_EQ(nodes.front()->Chunk, file.IFF->Root()->pDeeper);
    // From the root down to the top RIFF, its first list and that list's first RIFF.
    PChunkItem expected = file.IFF->Root()->pDeeper->pDeeper->pDeeper;
    EXPECT_EQ(nodes[1]->Chunk, expected);
    EXPECT_EQ(nodes[2]->Chunk, expected->pLower);
    EXPECT_EQ(nodes[81]->Chunk->pLower, nullptr);
}

} // namespace
} // namespace kelvara
