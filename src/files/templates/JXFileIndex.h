#pragma once

#include "files/templates/TJXFileIndexItem.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kelvara {

// Orders the names in place: strings[i] against strings[j], negative, 0 or positive.
using TQuickSortIxCompare = std::int32_t (*)(std::span<WideString> strings,
                                             std::int32_t i,
                                             std::int32_t j);
// Orders a folder's names itself; AItem is the folder's node.
using TBuildIndexOnSort = std::function<void(TJXFileIndexItem &AItem,
                                             std::vector<WideString> &wsarItems)>;
// Called for every node added to the tree, and for the root; may reorder a folder's
// children, whose subtree is complete by then.
using TBuildIndexOnItemAdded = std::function<void(TJXFileIndexItem &AItem)>;

// How a folder tree is indexed. The scan flags are options of ListFiles added to those that
// keep only folders or only files; hidden entries (names starting with ".") are left out
// unless lfHidden is given.
struct TBuildIndexOptions
{
    WideString wsDirectoryFilter = u"*";
    std::int32_t DirectoryScanDirFlags = 0;
    // Used when no sort hook is set; nil leaves the listing order.
    TQuickSortIxCompare DirectorySortCompare;
    TBuildIndexOnSort OnDirectorySort;
    bool bIncludeEmptyDirectories = false;
    WideString wsFileFilter = u"*.*";
    std::int32_t FileScanDirFlags = 0;
    TQuickSortIxCompare FileSortCompare;
    TBuildIndexOnSort OnFileSort;
    TBuildIndexOnItemAdded OnItemAdded;

    // The defaults: both comparisons the user locale's case-sensitive text order.
    TBuildIndexOptions();
};

// A tree for an existing file or folder, filled by BuildFileIndex and passed to
// OnItemAdded; nil for a path that does not exist.
TComPtr<IJXFileIndexItem> BuildFileIndexFromPath(const WideString &wsPath,
                                                 const TBuildIndexOptions &options);
// Fills a folder's node: its subfolders first (each filled recursively and kept when it
// has children or empty folders are asked for), then its files, each group in the order of
// the hook or the comparison. A link to a folder is not followed (a link to an ancestor
// would never end); links to files are indexed. Inside a progress stack a child progress
// steps once per subfolder. Nothing unless the node's path is an existing folder.
void BuildFileIndex(TJXFileIndexItem &item, const TBuildIndexOptions &options);

} // namespace kelvara
