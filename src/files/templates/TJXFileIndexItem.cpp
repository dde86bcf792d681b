/*
 * Implements the node of the file index: a path, a data slot and an ordered list of references to
 * children. The list order is what GetChild shows, and MoveChild can change it later. A node made
 * from another starts without children, so a reduced tree can be grown beside its source.
 */
#include "files/templates/TJXFileIndexItem.h"

#include <utility>

namespace kelvara {

TJXFileIndexItem::TJXFileIndexItem(WideString wsFilename)
    : FFilename(std::move(wsFilename))
{}

TJXFileIndexItem::TJXFileIndexItem(IJXFileIndexItem *item, TJXFileIndexItemCreateOptions options)
    : FFilename(item->Filename())
{
    if (!options.NoData) {
        FData = item->GetData();
    }
}

TComPtr<IJXFileIndexItem> TJXFileIndexItem::GetChild(std::int32_t nIndex)
{
    if (nIndex < 0 || nIndex >= GetChildCount()) {
        return nullptr;
    }
    return FChildren[static_cast<std::size_t>(nIndex)];
}

std::int32_t TJXFileIndexItem::GetChildCount()
{
    return static_cast<std::int32_t>(FChildren.size());
}

Variant TJXFileIndexItem::GetData()
{
    return FData;
}

WideString TJXFileIndexItem::Basename()
{
    WideString name = FFilename;
    // Trailing slashes go first, but one character is kept: "/a/b/" gives "b", and "/" stays "/".
    while (name.size() > 1 && name.back() == u'/') {
        name.pop_back();
    }
    const std::size_t slash = name.rfind(u'/');
    return slash == WideString::npos || name.size() == 1 ? name : name.substr(slash + 1);
}

WideString TJXFileIndexItem::Filename()
{
    return FFilename;
}

void TJXFileIndexItem::AddChild(IJXFileIndexItem *child)
{
    FChildren.emplace_back(child);
}

void TJXFileIndexItem::MoveChild(std::int32_t nIndexFrom, std::int32_t nIndexTo)
{
    const std::int32_t count = GetChildCount();
    if (nIndexFrom == nIndexTo || nIndexFrom < 0 || nIndexTo < 0 || nIndexFrom >= count
        || nIndexTo >= count) {
        return;
    }
    TComPtr<IJXFileIndexItem> moved = std::move(FChildren[static_cast<std::size_t>(nIndexFrom)]);
    // Since the erase comes first, nIndexTo is the place in the final list: moving 0 to 2 in a, b,
    // c, d gives b, c, a, d.
    FChildren.erase(FChildren.begin() + nIndexFrom);
    FChildren.insert(FChildren.begin() + nIndexTo, std::move(moved));
}

TJXFileIndexItem *AsFileIndexItem(IJXFileIndexItem *item) noexcept
{
    return dynamic_cast<TJXFileIndexItem *>(item);
}

} // namespace kelvara
