/*
 * Checks the tree of names that is built from a folder of templates, and the nodes it is made of.
 * Most tests lay out a small folder, build the index and compare its shape, written as one line of
 * text, with the expected one. Callbacks in the build options record the order in which items are
 * announced, sort the files, and look at the progress while the build is still running.
 */
#include "files/templates/JXFileIndex.h"

#include "common/FileSystemRoutines.h"
#include "common/StringConversionRoutines.h"
#include "common/progress/ProgressRoutines.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using testing::TTemporaryFolder;

WideString W(const std::filesystem::path &path)
{
    return Utf8ToWide(path.string());
}

// The tree as "name(child,child)" texts, the root's name left out.
std::string Shape(IJXFileIndexItem *item)
{
    std::string text;
    for (std::int32_t i = 0; i < item->GetChildCount(); ++i) {
        const TComPtr<IJXFileIndexItem> child = item->GetChild(i);
        text += (i ? "," : "") + WideToUtf8(child->Basename());
        // A childless item is written as its bare name, so an empty folder and a file look alike
        // here. "sub(a,b),c" stands for a folder of two items followed by a single one.
        if (child->GetChildCount() > 0) {
            text += "(" + Shape(child.Get()) + ")";
        }
    }
    return text;
}

// Digits as names make the order of the children readable as one text, here "01234" at the start.
TEST(JXFileIndexTest, NodesCopyMoveAndAnswerOnlyValidIndices)
{
    TComPtr<TJXFileIndexItem> folder(new TJXFileIndexItem(u"/data/Templates"));
    for (const char16_t *name : {u"0", u"1", u"2", u"3", u"4"}) {
        // The new child is handed over at once and no pointer to it is kept here.
        folder->AddChild(new TJXFileIndexItem(WideString(u"/data/Templates/") + name));
    }
    const auto order = [&] {
        WideString text;
        for (std::int32_t i = 0; i < folder->GetChildCount(); ++i) {
            text += folder->GetChild(i)->Basename();
        }
        return text;
    };
    // The child is taken out and put in front of the one at the target: 3 leaves "0124" and goes
    // to place 0.
    folder->MoveChild(3, 0);
    EXPECT_EQ(order(), u"30124");
    // The target counts after the removal: without its 3 the text is "0124", and place 4 is then
    // the end.
    folder->MoveChild(0, 4);
    EXPECT_EQ(order(), u"01243");
    // Moving a child onto itself changes nothing, and neither does an index outside 0 to 4 on
    // either side, so the order must stay as it was.
    for (auto [from, to] : {std::pair{2, 2}, {-1, 0}, {0, 5}, {5, 0}}) {
        folder->MoveChild(from, to);
    }
    EXPECT_EQ(order(), u"01243");
    // An index out of range gives a null item and raises nothing.
    EXPECT_FALSE(folder->GetChild(-1));
    EXPECT_FALSE(folder->GetChild(5));
    EXPECT_EQ(folder->Basename(), u"Templates");

    // Set before the copies are made, so that each shows whether its options let the data through.
    folder->SetData(Variant(std::int32_t{7}));
    TComPtr<TJXFileIndexItem> withData(new TJXFileIndexItem(folder.Get(), {.NoChildren = true}));
    TComPtr<TJXFileIndexItem> noData(new TJXFileIndexItem(folder.Get(), {.NoData = true}));
    EXPECT_EQ(withData->GetData(), Variant(std::int32_t{7}));
    EXPECT_TRUE(VarIsEmpty(noData->GetData()));
    EXPECT_EQ(noData->Filename(), u"/data/Templates");
    // The sum is zero only if neither copy has children, so NoData alone does not bring them along
    // either.
    EXPECT_EQ(withData->GetChildCount() + noData->GetChildCount(), 0);
}

// The folder holds one case of each kind: nested matches, a file the filter refuses, folders
// without files, and names starting with a dot, which stay out although they match.
TEST(JXFileIndexTest, FoldersComeFirstAndEmptyOnesAreDropped)
{
    TTemporaryFolder tmp;
    namespace fs = std::filesystem;
    fs::create_directories(tmp / "b_scope/inner");
    fs::create_directories(tmp / "a_only_empty/e1");
    fs::create_directories(tmp / "a_only_empty/e2");
    fs::create_directories(tmp / ".hidden");
    TTemporaryFolder::WriteFile(tmp / "b_scope/inner/t.jxst", "x");
    TTemporaryFolder::WriteFile(tmp / "b_scope/s.jxst", "x");
    TTemporaryFolder::WriteFile(tmp / "b_scope/readme.txt", "x");
    TTemporaryFolder::WriteFile(tmp / "z.jxst", "x");
    TTemporaryFolder::WriteFile(tmp / ".hidden/h.jxst", "x");
    TTemporaryFolder::WriteFile(tmp / ".dot.jxst", "x");

    TBuildIndexOptions options;
    options.wsFileFilter = u"*.jxst";
    std::vector<WideString> added;
    // Appends at each call, so the list shows the order of the build and not that of the finished
    // tree.
    options.OnItemAdded = [&](TJXFileIndexItem &item) { added.push_back(item.Basename()); };
    const TComPtr<IJXFileIndexItem> root = BuildFileIndexFromPath(W(tmp.Path()), options);
    ASSERT_TRUE(root);
    EXPECT_EQ(Shape(root.Get()), "b_scope(inner(t.jxst),s.jxst),z.jxst");
    // A folder is announced after its subtree, the root last.
    EXPECT_EQ(added,
              (std::vector<WideString>{u"t.jxst", u"inner", u"s.jxst", u"b_scope", u"z.jxst",
                                       W(tmp.Path().filename())}));

    options.bIncludeEmptyDirectories = true;
    // The second build must not add to the list or call back into it.
    options.OnItemAdded = nullptr;
    // The sort is descending, yet a_only_empty still precedes b_scope and e1 precedes e2, so this
    // hook leaves the order of folders alone.
    options.OnFileSort = [](TJXFileIndexItem &, std::vector<WideString> &names) {
        SortNamesNaturalDescending(names);
    };
    EXPECT_EQ(Shape(BuildFileIndexFromPath(W(tmp.Path()), options).Get()),
              "a_only_empty(e1,e2),b_scope(inner(t.jxst),s.jxst),z.jxst");
}

TEST(JXFileIndexTest, MissingPathsFilesAndFolderLinks)
{
    TTemporaryFolder tmp;
    namespace fs = std::filesystem;
    const TBuildIndexOptions options;
    // A path that does not exist and an empty one both give a null index, which callers must test
    // for.
    EXPECT_FALSE(BuildFileIndexFromPath(W(tmp / "missing"), options));
    EXPECT_FALSE(BuildFileIndexFromPath(u"", options));

    TTemporaryFolder::WriteFile(tmp / "single.jxst", "x");
    // The path of a file gives a root as well, one without children.
    const TComPtr<IJXFileIndexItem> file = BuildFileIndexFromPath(W(tmp / "single.jxst"), options);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->GetChildCount(), 0);

    // A link back to an ancestor would recurse without end: it is not followed; a link to a
    // file is indexed.
    fs::create_directories(tmp / "sub");
    fs::create_directory_symlink(tmp.Path(), tmp / "sub/loop");
    fs::create_symlink(tmp / "single.jxst", tmp / "sub/linked.jxst");
    const TComPtr<IJXFileIndexItem> root = BuildFileIndexFromPath(W(tmp.Path()), options);
    ASSERT_TRUE(root);
    // The link to the folder is left out altogether and does not appear as an empty entry.
    EXPECT_EQ(Shape(root.Get()), "sub(linked.jxst),single.jxst");
}

TEST(JXFileIndexTest, StepsAChildProgressPerSubfolderInsideAProgressStack)
{
    TTemporaryFolder tmp;
    std::filesystem::create_directories(tmp / "a");
    std::filesystem::create_directories(tmp / "b");
    TTemporaryFolder::WriteFile(tmp / "a/x.jxst", "x");
    TTemporaryFolder::WriteFile(tmp / "b/y.jxst", "x");
    // The build reports to whatever progress is current, so the stack and the outer progress must
    // be open before it starts.
    BeginProgressStack();
    TComPtr<IProgress> outer;
    ASSERT_TRUE(BeginChildProgress(outer));
    std::vector<double> maxima;
    TBuildIndexOptions options;
    options.OnItemAdded = [&](TJXFileIndexItem &) {
        // Reads the build's own progress from inside the callback, as the first child of outer.
        // The count is checked first because item 0 need not exist at each call.
        if (outer->GetChildProgressCount() > 0) {
            maxima.push_back(outer->GetChildProgressItems(0)->GetMax());
        }
    };
    const TComPtr<IJXFileIndexItem> root = BuildFileIndexFromPath(W(tmp.Path()), options);
    // The outer progress is released before its stack ends, and the stack ends before the first
    // check of the result, so a failing one cannot leave it open.
    outer = nullptr;
    EndProgressStack();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetChildCount(), 2);
    ASSERT_FALSE(maxima.empty());
    // The first item announced lies below one of the two subfolders a and b, and the maximum is
    // then already 2, one step for each.
    EXPECT_EQ(maxima.front(), 2.0);
}

} // namespace
} // namespace kelvara
