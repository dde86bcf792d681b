/*
 * Mirrors a table of captions and texts into a tree widget used as a column list. Each change
 * first updates FColumns or FItems and then rewrites the affected header or row cells from them
 * through ShowHeader and ShowItem. An item's index is the same in FItems and among the widget's
 * top-level items, so both must be added to and removed from together. Within an item, text 0 is
 * the caption and sub-item n is text n + 1, which is also its column.
 */
#include "display/graph/TValueListViewAdapter.h"

#include "display/graph/TValueCollectionActions.h"
#include "ui/base/ListControls.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJxImageList.h"

#include <QHeaderView>

namespace kelvara {

namespace {

// The sign is tested before the cast, as a negative index would turn into a huge unsigned one.
bool InRange(std::int32_t index, std::size_t size)
{
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

} // namespace

TValueListViewAdapter::TValueListViewAdapter(TJXNoHScrollListView &list)
    : FList(list)
{}

// Drops rows and columns, but leaves the picture setting for the rows added next.
void TValueListViewAdapter::Clear()
{
    FList.clear();
    FColumns.clear();
    FItems.clear();
    FList.setColumnCount(0);
}

// Existing rows keep the icons they have or lack: AddItem reads the flag when it makes a row. The
// icon size applies to the whole list at once.
void TValueListViewAdapter::SetMeasurementPictures(bool attached)
{
    FPictures = attached;
    FList.setIconSize(attached ? QSize(16, 16) : QSize());
}

void TValueListViewAdapter::AddColumn(const WideString &caption, bool rightAligned)
{
    FColumns.push_back({caption, rightAligned});
    ShowHeader();
}

void TValueListViewAdapter::SetColumnCaption(std::int32_t column, const WideString &caption)
{
    if (InRange(column, FColumns.size())) {
        FColumns[static_cast<std::size_t>(column)].Caption = caption;
        ShowHeader();
    }
}

// Changes the header alone. The cell texts of each row move left through DeleteSubItem, where list
// column 1 is sub-item 0.
void TValueListViewAdapter::DeleteColumn(std::int32_t column)
{
    if (!InRange(column, FColumns.size())) {
        return;
    }
    FColumns.erase(FColumns.begin() + column);
    ShowHeader();
}

void TValueListViewAdapter::ShowHeader()
{
    FList.setColumnCount(static_cast<int>(FColumns.size()));
    QTreeWidgetItem *header = FList.headerItem();
    for (std::size_t c = 0; c < FColumns.size(); ++c) {
        header->setText(static_cast<int>(c), ToQString(FColumns[c].Caption));
        header->setTextAlignment(static_cast<int>(c),
                                 FColumns[c].Right ? Qt::AlignRight | Qt::AlignVCenter
                                                   : Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void TValueListViewAdapter::AddItem(const WideString &caption,
                                    std::int32_t imageIndex,
                                    const std::vector<WideString> &subItems)
{
    std::vector<WideString> texts{caption};
    texts.insert(texts.end(), subItems.begin(), subItems.end());
    FItems.push_back(std::move(texts));
    // Constructing the item with the list as parent appends it as the last row, which matches the
    // entry just added to FItems.
    auto *item = new QTreeWidgetItem(&FList);
    const TJxImageList &pictures = MeasurementImages();
    // An index outside the picture list, such as -1, gives a row without an icon.
    if (FPictures && imageIndex >= 0 && imageIndex < pictures.Count()) {
        item->setIcon(0, QIcon(QPixmap::fromImage(pictures.Image(imageIndex))));
    }
    ShowItem(static_cast<std::int32_t>(FItems.size()) - 1, 0);
}

void TValueListViewAdapter::DeleteItem(std::int32_t item)
{
    if (InRange(item, FItems.size())) {
        FItems.erase(FItems.begin() + item);
        // takeTopLevelItem hands the row over to the caller, so it has to be deleted here.
        delete FList.takeTopLevelItem(item);
    }
}

void TValueListViewAdapter::AddSubItem(std::int32_t item, const WideString &text)
{
    if (InRange(item, FItems.size())) {
        std::vector<WideString> &texts = FItems[static_cast<std::size_t>(item)];
        texts.push_back(text);
        ShowItem(item, static_cast<std::int32_t>(texts.size()) - 1);
    }
}

void TValueListViewAdapter::SetSubItem(std::int32_t item,
                                       std::int32_t subItem,
                                       const WideString &text)
{
    if (InRange(item, FItems.size())
        && InRange(subItem + 1, FItems[static_cast<std::size_t>(item)].size())) {
        FItems[static_cast<std::size_t>(item)][static_cast<std::size_t>(subItem) + 1] = text;
        ShowItem(item, subItem + 1);
    }
}

// Erasing shifts the later texts down by one, so the row is rewritten from that column on. With
// caption, A and B in three columns, deleting sub-item 0 writes B to column 1 and blanks column 2.
void TValueListViewAdapter::DeleteSubItem(std::int32_t item, std::int32_t subItem)
{
    if (InRange(item, FItems.size())
        && InRange(subItem + 1, FItems[static_cast<std::size_t>(item)].size())) {
        std::vector<WideString> &texts = FItems[static_cast<std::size_t>(item)];
        texts.erase(texts.begin() + subItem + 1);
        ShowItem(item, subItem + 1);
    }
}

void TValueListViewAdapter::ShowItem(std::int32_t item, std::int32_t from)
{
    QTreeWidgetItem *row = FList.topLevelItem(item);
    if (row == nullptr) {
        return;
    }
    const std::vector<WideString> &texts = FItems[static_cast<std::size_t>(item)];
    // Takes the larger count, so that columns without a text are blanked and texts without a
    // column yet are still stored in the row.
    const int columns = std::max(FList.columnCount(), static_cast<int>(texts.size()));
    for (int c = std::max(from, 0); c < columns; ++c) {
        const bool right =
            InRange(c, FColumns.size()) && FColumns[static_cast<std::size_t>(c)].Right;
        row->setText(c,
                     InRange(c, texts.size()) ? ToQString(texts[static_cast<std::size_t>(c)])
                                              : QString());
        row->setTextAlignment(
            c, right ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void TValueListViewAdapter::AutoSizeColumns()
{
    for (int c = 0; c < FList.columnCount(); ++c) {
        FList.resizeColumnToContents(c);
    }
}

} // namespace kelvara
