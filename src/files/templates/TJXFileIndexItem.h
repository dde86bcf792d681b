#pragma once

#include "files/templates/IJXFileIndexItem.h"
#include "platform/com/TInterfacedObject.h"

#include <cstdint>
#include <vector>

namespace kelvara {

enum class TJXFileIndexItemCreateOption : std::uint8_t { fiNoChildren, fiNoData };
// A bit set over TJXFileIndexItemCreateOption.
struct TJXFileIndexItemCreateOptions
{
    bool NoChildren = false;
    bool NoData = false;
};

// The node of a file index. Made with `new` and held through TComPtr; it owns its children
// through their references. Main thread.
class TJXFileIndexItem final : public TInterfacedObject<IJXFileIndexItem>
{
public:
    // A node for the path, without children and with an empty data slot.
    explicit TJXFileIndexItem(WideString wsFilename);
    // A node with the path of `item` and, unless NoData, its data; children are never
    // copied.
    TJXFileIndexItem(IJXFileIndexItem *item, TJXFileIndexItemCreateOptions options);

    TComPtr<IJXFileIndexItem> GetChild(std::int32_t nIndex) override;
    std::int32_t GetChildCount() override;
    Variant GetData() override;
    WideString Basename() override;
    WideString Filename() override;

    void SetData(const Variant &value) { FData = value; }
    void AddChild(IJXFileIndexItem *child);
    // Takes the child out and inserts it at nIndexTo, the ones between shifting by one;
    // nothing unless both indices are valid and differ.
    void MoveChild(std::int32_t nIndexFrom, std::int32_t nIndexTo);

private:
    std::vector<TComPtr<IJXFileIndexItem>> FChildren;
    Variant FData;
    WideString FFilename;
};

// The node class behind an index node; nil for a node of another kind.
TJXFileIndexItem *AsFileIndexItem(IJXFileIndexItem *item) noexcept;

} // namespace kelvara
