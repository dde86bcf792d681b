/*
 * Turns a folder on disk into a tree of index nodes, depth first. BuildFileIndexFromPath makes the
 * root and hands it to BuildFileIndex, which lists one level, recurses into the subfolders and
 * then adds the files. A subfolder's node is filled before it is attached to its parent, and
 * OnItemAdded runs after both; the root is reported last. Order is settled on plain names, before
 * the nodes for them exist.
 */
#include "files/templates/JXFileIndex.h"

#include "common/FileSystemRoutines.h"
#include "common/QuickSortRoutines.h"
#include "common/StringConversionRoutines.h"
#include "common/progress/ProgressRoutines.h"

#include <filesystem>
#include <system_error>

namespace kelvara {

namespace {

std::filesystem::path ToPath(const WideString &path)
{
    return std::filesystem::path(WideToUtf8(path));
}

void OrderNames(TJXFileIndexItem &item,
                std::vector<WideString> &names,
                const TBuildIndexOnSort &hook,
                TQuickSortIxCompare compare)
{
    if (hook) {
        hook(item, names);
    } else if (compare) {
        QuickSortWideStrings(names, compare);
    }
}

bool IsFolderLink(const WideString &path)
{
    // With the error code overload nothing is thrown, and a path that cannot be examined counts as
    // no link.
    std::error_code error;
    return std::filesystem::is_symlink(ToPath(path), error);
}

} // namespace

TBuildIndexOptions::TBuildIndexOptions()
    : DirectorySortCompare(CompareWideStringsIx)
    , FileSortCompare(CompareWideStringsIx)
{}

TComPtr<IJXFileIndexItem> BuildFileIndexFromPath(const WideString &wsPath,
                                                 const TBuildIndexOptions &options)
{
    std::error_code error;
    if (wsPath.empty() || !std::filesystem::exists(ToPath(wsPath), error)) {
        return nullptr;
    }
    TComPtr<TJXFileIndexItem> root(new TJXFileIndexItem(wsPath));
    BuildFileIndex(*root, options);
    if (options.OnItemAdded) {
        options.OnItemAdded(*root);
    }
    return TComPtr<IJXFileIndexItem>(root.Get());
}

void BuildFileIndex(TJXFileIndexItem &item, const TBuildIndexOptions &options)
{
    std::error_code error;
    if (!std::filesystem::is_directory(ToPath(item.Filename()), error)) {
        return;
    }
    const WideString folder = IncludeTrailingBackslashW(item.Filename());
    std::vector<WideString> folders =
        ListFiles(folder, options.DirectoryScanDirFlags | lfFoldersOnly, options.wsDirectoryFilter);
    // The names are relative, and `folder` ends in a separator, so joining them gives the full
    // path. Links go before the progress maximum is set, so that it counts only folders that are
    // visited.
    std::erase_if(folders, [&](const WideString &name) { return IsFolderLink(folder + name); });
    TComPtr<IProgress> progress;
    if (GetProgressStack() && BeginChildProgress(progress)) {
        SetProgressMax(progress.Get(), static_cast<double>(folders.size()));
    }
    OrderNames(item, folders, options.OnDirectorySort, options.DirectorySortCompare);
    for (const WideString &name : folders) {
        TComPtr<TJXFileIndexItem> child(new TJXFileIndexItem(folder + name));
        BuildFileIndex(*child, options);
        // The child count is known only after the recursion. Empty folders vanish upwards: if
        // a/b/c holds no matching file, c is dropped, which leaves b empty, and then a.
        if (options.bIncludeEmptyDirectories || child->GetChildCount() > 0) {
            item.AddChild(child.Get());
            if (options.OnItemAdded) {
                options.OnItemAdded(*child);
            }
        }
        // Dropped folders are stepped too, so the steps add up to the maximum.
        ProgressStepIt(progress.Get());
    }
    std::vector<WideString> files =
        ListFiles(folder, options.FileScanDirFlags | lfFilesOnly, options.wsFileFilter);
    OrderNames(item, files, options.OnFileSort, options.FileSortCompare);
    for (const WideString &name : files) {
        TComPtr<TJXFileIndexItem> child(new TJXFileIndexItem(folder + name));
        item.AddChild(child.Get());
        if (options.OnItemAdded) {
            options.OnItemAdded(*child);
        }
    }
}

} // namespace kelvara
