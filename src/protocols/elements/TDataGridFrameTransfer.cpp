/*
 * Takes rows out of the grid through its host and publishes the grid's properties and commands by
 * name. ExportData and CopyToClipboard share TransferRows for the choice of rows and do nothing
 * without a host. The host supplies the selection, the file prompt and the clipboard;
 * ExportDataGrid does the writing.
 */
#include "common/FieldReplace.h"
#include "platform/rtl/PublishedMembers.h"
#include "protocols/elements/DataGridExport.h"
#include "protocols/elements/TDataGridFrame.h"

#include <numeric>

namespace kelvara {
namespace {

constexpr TPublishedProperty DataGridProperties[] = {
    PublishedProperty<&TDataGridFrame::Mode, &TDataGridFrame::SetMode>("Mode", TypeInfoDataGridMode),
    PublishedProperty<&TDataGridFrame::AutoScroll, &TDataGridFrame::SetAutoScroll>("AutoScroll",
                                                                                   TypeInfoBoolean),
};
constexpr TPublishedMethod DataGridMethods[] = {
    PublishedMethod<&TDataGridFrame::Reset>("Reset"),
    PublishedMethod<&TDataGridFrame::Clear>("Clear"),
    PublishedMethod<&TDataGridFrame::ExportData>("ExportData"),
    PublishedMethod<&TDataGridFrame::CopyToClipboard>("CopyToClipboard"),
    PublishedMethod<&TDataGridFrame::AutoSizeColumns>("AutoSizeColumns"),
};

} // namespace

constinit const TPublishedClass TDataGridFrame::Published{
    &TObject::Published, DataGridProperties, DataGridMethods};

void TDataGridFrame::SetHost(IDataGridHost *host)
{
    // The event runs only after Replace has reported a change, so setting the same host twice does
    // not notify the listener again.
    if (!Replace(FHost, host)) {
        return;
    }
    if (OnHostChanged) {
        OnHostChanged(this);
    }
}

std::vector<std::int32_t> TDataGridFrame::TransferRows() const
{
    std::vector<std::int32_t> rows;
    if (FHost) {
        rows = FHost->SelectedRows();
    }
    // An empty selection stands for the whole grid: with a RowCount of 3 the result is 0, 1, 2.
    if (rows.empty()) {
        rows.resize(static_cast<std::size_t>(RowCount()));
        std::iota(rows.begin(), rows.end(), 0);
    }
    return rows;
}

void TDataGridFrame::ExportData()
{
    if (!FHost) {
        return;
    }
    WideString fileName;
    std::int32_t filterIndex = 1;
    if (!FHost->PromptForExportFile(DataGridExportFilter(), fileName, filterIndex)) {
        return;
    }
    // The filter index counts from 1, so 2 takes DataGridFormats[1]; an index outside the table
    // falls back to the first format.
    if (filterIndex < 1 || filterIndex > static_cast<std::int32_t>(DataGridFormats.size())) {
        filterIndex = 1;
    }
    // Gathered after the prompt has returned, so the selection at that moment counts.
    const std::vector<std::int32_t> rows = TransferRows();
    ExportDataGrid(*this,
                   rows,
                   DataGridFormats[static_cast<std::size_t>(filterIndex - 1)].Format,
                   fileName);
}

void TDataGridFrame::CopyToClipboard()
{
    if (FHost) {
        FHost->PutOnClipboard(TransferRows());
    }
}

} // namespace kelvara
