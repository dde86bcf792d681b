#pragma once

#include "display/graph/core/IValueListView.h"

#include <vector>

namespace kelvara {

class TJXNoHScrollListView;

// Shows a value collection's table in a column list: column 0 the row captions with their
// measurement pictures, then one column per source (right-aligned as the collection asks).
// Keeps its own copy of the texts so that removing a column moves the texts right of it.
// The list is not owned and must outlive the adapter's use. Main thread.
class TValueListViewAdapter final : public IValueListView
{
public:
    explicit TValueListViewAdapter(TJXNoHScrollListView &list);

    void Clear() override;
    void SetMeasurementPictures(bool attached) override;
    void AddColumn(const WideString &caption, bool rightAligned) override;
    void SetColumnCaption(std::int32_t column, const WideString &caption) override;
    void DeleteColumn(std::int32_t column) override;
    void AddItem(const WideString &caption,
                 std::int32_t imageIndex,
                 const std::vector<WideString> &subItems) override;
    void DeleteItem(std::int32_t item) override;
    void AddSubItem(std::int32_t item, const WideString &text) override;
    void SetSubItem(std::int32_t item, std::int32_t subItem, const WideString &text) override;
    void DeleteSubItem(std::int32_t item, std::int32_t subItem) override;
    void AutoSizeColumns() override;

private:
    struct TColumn
    {
        WideString Caption;
        bool Right = false;
    };

    void ShowHeader();
    // Rewrites the texts of the item from column `from` on.
    void ShowItem(std::int32_t item, std::int32_t from);

    TJXNoHScrollListView &FList;
    bool FPictures = false;
    std::vector<TColumn> FColumns;
    std::vector<std::vector<WideString>> FItems; // caption, then the sub-items
};

} // namespace kelvara
