#pragma once

#include "protocols/elements/TDataGridFrame.h"

#include <QWidget>

#include <string_view>
#include <vector>

class QMenu;
class QTableView;
class QToolBar;

namespace kelvara {

class TActionImages;
class TDataGridTableModel;
class TDataGridModeBox;
class TDataGridTable;
class TJXAction;
class TPNGImageList;

// The window of one data grid: a toolbar (reset, clear, the mode box, fitting the columns,
// auto-scroll) over a table that shows the grid's texts on demand. The grid stays the
// caller's and must outlive the view; the view is its observer while it lives. Header clicks
// sort, a right click on the header opens the column popup. Main thread.
//
// The view lends the grid its selection, the save dialog (TDialogProvider) and the clipboard
// for ExportData and CopyToClipboard, whose actions follow the mode box on the toolbar.
class TDataGridView : public QWidget, private IDataGridObserver, private IDataGridHost
{
public:
    explicit TDataGridView(TDataGridFrame &grid, QWidget *parent = nullptr);
    ~TDataGridView() override;

    TDataGridFrame &Grid() const noexcept { return FGrid; }
    QToolBar *ToolBar() const noexcept { return FDefToolBar; }
    QTableView *Table() const noexcept;
    // One checkable entry per column, tagged with the column's index.
    QMenu *HeaderPopup() const noexcept { return FHeaderPopup; }
    TJXAction &AcReset() const noexcept { return *FAcReset; }
    TJXAction &AcClear() const noexcept { return *FAcClear; }
    TJXAction &AcAutoSizeColumns() const noexcept { return *FAcAutoSizeColumns; }
    TJXAction &AcAutoScroll() const noexcept { return *FAcAutoScroll; }
    TJXAction &AcExportData() const noexcept { return *FAcExportData; }
    TJXAction &AcCopyToClipboard() const noexcept { return *FAcCopyToClipboard; }
    QWidget *ModeBox() const noexcept;
    // Appends an action of the window that shows the view to the toolbar, with its picture.
    void AddToolBarAction(TJXAction &action);

    // Fits every column to its content, at least to its minimum width; with bCaptions at
    // least to its caption + 12 pixels (the fit asks Shift for it).
    void FitColumnsToContent(bool bCaptions);
    // Columns may not get narrower than their caption + 15 pixels.
    std::int32_t MinimumColumnWidth(std::int32_t column) const;

private:
    void RowsAppended(std::int32_t first, std::int32_t count) override;
    void RowsChanged() override;
    void ColumnsAppended(std::int32_t first, std::int32_t count) override;
    void ColumnChanged(std::int32_t column) override;
    void RowsCleared() override;
    void ColumnsCleared() override;
    void RowsSorted() override;
    void FitColumns() override;
    void ScrollToRow(std::int32_t row) override;
    void PropertyChanged(std::string_view name) override;
    void ColumnsReordered() override;

    std::vector<std::int32_t> SelectedRows() const override;
    bool PromptForExportFile(const WideString &filter,
                             WideString &fileName,
                             std::int32_t &filterIndex) override;
    void PutOnClipboard(std::vector<std::int32_t> rows) override;

    void HeaderClicked(std::int32_t column);
    void ShowHeaderPopup(const QPoint &position);
    void ColumnMoved(std::int32_t oldVisual, std::int32_t newVisual);
    void ColumnResized(std::int32_t column, std::int32_t newSize);
    void UpdateModeBox();

    TDataGridFrame &FGrid;
    QToolBar *FDefToolBar;
    TPNGImageList *FToolImages;
    TActionImages *FActionImages;
    TJXAction *FAcReset;
    TJXAction *FAcClear;
    TJXAction *FAcAutoSizeColumns;
    TJXAction *FAcAutoScroll;
    TJXAction *FAcExportData;
    TJXAction *FAcCopyToClipboard;
    TDataGridModeBox *FCbMode;
    TDataGridTable *FTable;
    TDataGridTableModel *FModel;
    QMenu *FHeaderPopup;
    // Set while the header's order is made to follow the grid's.
    bool FOrdering = false;
};

} // namespace kelvara
