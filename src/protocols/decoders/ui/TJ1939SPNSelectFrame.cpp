/*
 * Shows a model's parameter rows in a three-column grid and sends the user's changes back to it.
 * Grid row i stands for model row i, so row numbers pass between them unchanged. The filter and
 * the preferred box only inform the model; its OnRowsChanged callback leads to ShowRows, which
 * rebuilds the grid. FFilling and a signal blocker keep that rebuild from being taken for user
 * input. The model must outlive the frame, whose handlers and destructor use it.
 */
#include "protocols/decoders/ui/TJ1939SPNSelectFrame.h"

#include "common/TextTable.h"
#include "platform/rtl/NumberFormat.h"
#include "protocols/decoders/TJ1939SPNSelectModel.h"
#include "ui/base/QtTexts.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kelvara {
namespace {

constexpr std::uint32_t TextOnlyPreferred = 0x1002E5;
constexpr std::uint32_t TextFilter = 0x1002F1;
constexpr int TopHeight = 81;
constexpr int DescriptionWidth = 291;
constexpr int RowHeight = 17;
constexpr int ColumnWidths[] = {151, 192, 130};

} // namespace

TJ1939SPNSelectFrame::TJ1939SPNSelectFrame(TJ1939SPNSelectModel &model, QWidget *parent)
    : QWidget(parent)
    , FModel(model)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *pnlTop = new QWidget(this);
    pnlTop->setFixedHeight(TopHeight);
    auto *top = new QVBoxLayout(pnlTop);
    chkOnlyPreferred = new QCheckBox(ToQString(UITexts.GetItem(TextOnlyPreferred)), pnlTop);
    lblFilter = new QLabel(ToQString(UITexts.GetItem(TextFilter) + u":"), pnlTop);
    edtFilter = new QLineEdit(pnlTop);
    lblFilter->setBuddy(edtFilter);
    top->addWidget(chkOnlyPreferred);
    top->addWidget(lblFilter);
    top->addWidget(edtFilter);
    layout->addWidget(pnlTop);

    Splitter2 = new QSplitter(Qt::Horizontal, this);
    grdSPNs = new QTableWidget(0, 3, Splitter2);
    grdSPNs->setHorizontalHeaderLabels(
        {QStringLiteral("SPN"), QStringLiteral("Name"), QStringLiteral("Unit")});
    for (int column = 0; column < 3; ++column) {
        grdSPNs->setColumnWidth(column, ColumnWidths[column]);
    }
    grdSPNs->horizontalHeader()->setStretchLastSection(true);
    grdSPNs->verticalHeader()->setDefaultSectionSize(RowHeight);
    grdSPNs->verticalHeader()->setVisible(false);
    grdSPNs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSPNs->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSPNs->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSPNs->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    mmDescription = new QPlainTextEdit(Splitter2);
    mmDescription->setReadOnly(true);
    Splitter2->addWidget(grdSPNs);
    Splitter2->addWidget(mmDescription);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    // The list starts with 151 + 192 + 130 = 473 pixels beside 291 for the description; the
    // splitter scales both to the width it really has.
    Splitter2->setSizes({ColumnWidths[0] + ColumnWidths[1] + ColumnWidths[2], DescriptionWidth});
    layout->addWidget(Splitter2, 1);

    // Set before the signals are connected, so the starting state is not sent back to the model as
    // a change.
    chkOnlyPreferred->setChecked(FModel.OnlyPreferred());
    connect(chkOnlyPreferred, &QCheckBox::toggled, this, [this](bool checked) {
        FModel.SetOnlyPreferred(checked);
    });
    connect(edtFilter, &QLineEdit::textChanged, this, [this](const QString &text) {
        FModel.SetFilterText(text.toStdU16String());
    });
    connect(grdSPNs, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        CurrentRowChanged(row);
    });
    connect(grdSPNs, &QTableWidget::cellChanged, this, [this](int row, int column) {
        ItemChanged(row, column);
    });
    FModel.OnRowsChanged = [this] { ShowRows(); };
    ShowRows();
}

TJ1939SPNSelectFrame::~TJ1939SPNSelectFrame()
{
    // The callback captures this frame, so it must be gone before the frame is, as the model lives
    // on.
    FModel.OnRowsChanged = nullptr;
}

void TJ1939SPNSelectFrame::ShowRows()
{
    // Inserting items and restyling group cells emits cellChanged, which ItemChanged would
    // otherwise write back to the model.
    FFilling = true;
    const QSignalBlocker blockBox(chkOnlyPreferred);
    chkOnlyPreferred->setChecked(FModel.OnlyPreferred());
    // Spans belong to row numbers, not to items: a group's old span would otherwise hide the name
    // and unit of a parameter now in that row.
    grdSPNs->clearSpans();
    // Dropping all rows first also removes old texts in columns 1 and 2, which group rows leave
    // unfilled.
    grdSPNs->setRowCount(0);
    const std::vector<TJ1939SPNRow> &rows = FModel.Rows();
    grdSPNs->setRowCount(static_cast<int>(rows.size()));
    const QPalette palette = grdSPNs->palette();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i);
        const TJ1939SPNRow &item = rows[i];
        auto *first =
            new QTableWidgetItem(ToQString(item.IsGroup() ? item.Name : IntToStr(item.SPN)));
        // Only the first column gets a check box, and leaving out the editable flag keeps its text
        // fixed.
        first->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        first->setCheckState(FModel.IsSelected(i) ? Qt::Checked : Qt::Unchecked);
        grdSPNs->setItem(row, 0, first);
        if (item.IsGroup()) {
            // The group's row runs across the list, its text after the check box.
            QFont bold = grdSPNs->font();
            bold.setBold(true);
            first->setFont(bold);
            first->setBackground(palette.button());
            first->setForeground(palette.buttonText());
            grdSPNs->setSpan(row, 0, 1, 3);
            continue;
        }
        grdSPNs->setItem(row, 1, new QTableWidgetItem(ToQString(item.Name)));
        grdSPNs->setItem(row, 2, new QTableWidgetItem(ToQString(item.Unit)));
    }
    mmDescription->clear();
    FFilling = false;
}

void TJ1939SPNSelectFrame::CurrentRowChanged(int row)
{
    const std::vector<TJ1939SPNRow> &rows = FModel.Rows();
    // The row is -1 when the grid loses its current cell, for instance while being emptied; that
    // and a row beyond the model's list both give a blank description.
    mmDescription->setPlainText(row >= 0 && static_cast<std::size_t>(row) < rows.size()
                                    ? ToQString(rows[static_cast<std::size_t>(row)].Description)
                                    : QString());
}

void TJ1939SPNSelectFrame::ItemChanged(int row, int column)
{
    if (FFilling || column != 0 || row < 0) {
        return;
    }
    if (const QTableWidgetItem *item = grdSPNs->item(row, 0)) {
        // Group rows take this path too, so the model decides what ticking a group means. The
        // check state is read before the call, since a refill would delete the item.
        FModel.SetSelected(static_cast<std::size_t>(row), item->checkState() == Qt::Checked);
    }
}

} // namespace kelvara
