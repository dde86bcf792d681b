/*
 * Checks that a table view and the grid behind it stay in step in both directions. Toolbar
 * actions, header clicks and popup entries have to change the grid, while blocks added to the grid
 * and changes to its columns have to show in the table, the header and the enabled or checked
 * state of the controls. The tests fill the grid through Add, act on the view with triggered
 * actions or sent mouse events, and then compare the table's model with the grid.
 */
#include "protocols/elements/ui/TDataGridView.h"

#include "protocols/elements/DataGridTestData.h"
#include "support/CatalogueTexts.h"
#include "ui/base/TJXAction.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>
#include <QToolBar>
#include <QWidgetAction>

#include <gtest/gtest.h>

namespace kelvara::testing {
namespace {

constexpr std::uint64_t Source = 7;

// A press and release on the middle of a header section.
void ClickHeader(QHeaderView *header, std::int32_t column, Qt::MouseButton button = Qt::LeftButton)
{
    // The column is a logical index, so the click still finds it after columns were moved. The
    // middle is used because a press near a section edge would start a resize: a section at 100
    // that is 60 wide is hit at 130.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress,
                      at,
                      header->viewport()->mapToGlobal(at),
                      button,
                      button,
                      Qt::NoModifier);
    // Sent, not posted, so the header has handled the press on return. Mouse events of a scroll
    // area go to its viewport.
    QApplication::sendEvent(header->viewport(), &press);
    // The buttons argument is the state after the event, so a release names the button but reports
    // none as held.
    QMouseEvent release(QEvent::MouseButtonRelease,
                        at,
                        header->viewport()->mapToGlobal(at),
                        button,
                        Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &release);
}

class TDataGridViewTest : public ::testing::Test
{
protected:
    TDataGridViewTest()
    {
        test::FillTextTablesFromCatalogue();
        // The view needs a size and has to be shown for the header to have laid out sections that
        // ClickHeader can hit.
        FView.resize(800, 400);
        FView.show();
    }

    // Every cell of the table as the table's model gives it equals the grid's text.
    void ExpectTableShowsTheGrid() const
    {
        const QAbstractItemModel *model = FView.Table()->model();
        // A failed ASSERT leaves only this helper, not the calling test. Here it also keeps the
        // loops from asking the model for cells it lacks.
        ASSERT_EQ(model->rowCount(), FGrid.RowCount());
        ASSERT_EQ(model->columnCount(), FGrid.ColumnCount());
        for (std::int32_t row = 0; row < FGrid.RowCount(); ++row) {
            for (std::int32_t column = 0; column < FGrid.ColumnCount(); ++column) {
                ASSERT_EQ(model->index(row, column).data().toString().toStdU16String(),
                          FGrid.GetCellText(row, column))
                    << row << ", " << column;
            }
        }
    }

    TGridTranslators FTranslators;
    TDataGridFrame FGrid;
    // The view keeps working on FGrid, so it is declared after it and destroyed before it.
    TDataGridView FView{FGrid};
};

TEST_F(TDataGridViewTest, ToolbarCommandsActOnTheGrid)
{
    const QList<QAction *> items = FView.ToolBar()->actions();
    ASSERT_EQ(items.size(), 7);
    EXPECT_EQ(items[0], &FView.AcReset());
    EXPECT_EQ(items[1], &FView.AcClear());
    // The mode box sits in the toolbar behind a widget action, so the widget is compared and not
    // the action.
    EXPECT_EQ(FView.ToolBar()->widgetForAction(items[2]), FView.ModeBox());
    EXPECT_EQ(items[3], &FView.AcExportData());
    EXPECT_EQ(items[4], &FView.AcCopyToClipboard());
    EXPECT_EQ(items[5], &FView.AcAutoSizeColumns());
    EXPECT_EQ(items[6], &FView.AcAutoScroll());
    for (QAction *item : items) {
        EXPECT_TRUE(item->isEnabled());
    }
    EXPECT_TRUE(FView.ModeBox()->isEnabled());

    ASSERT_TRUE(FGrid.Add(Volts({1, 2, 3}).Get(), Source));
    // The mode can be chosen only while the grid has no columns: the first block locks it, Clear
    // keeps the columns and the lock, and Reset drops both.
    EXPECT_FALSE(FView.ModeBox()->isEnabled());
    ExpectTableShowsTheGrid();

    FView.AcClear().trigger();
    EXPECT_EQ(FGrid.RowCount(), 0);
    EXPECT_EQ(FView.Table()->model()->columnCount(), 10);
    EXPECT_FALSE(FView.ModeBox()->isEnabled());

    ASSERT_TRUE(FGrid.Add(Volts({4}).Get(), Source));
    FView.AcReset().trigger();
    EXPECT_EQ(FView.Table()->model()->rowCount(), 0);
    EXPECT_EQ(FView.Table()->model()->columnCount(), 0);
    EXPECT_TRUE(FView.HeaderPopup()->actions().isEmpty());
    EXPECT_TRUE(FView.ModeBox()->isEnabled());

    FView.AcAutoScroll().trigger();
    EXPECT_TRUE(FGrid.AutoScroll());
    EXPECT_TRUE(FView.AcAutoScroll().isChecked());
    FView.AcAutoScroll().trigger();
    EXPECT_FALSE(FGrid.AutoScroll());
    EXPECT_FALSE(FView.AcAutoScroll().isChecked());

    // After the reset a new first block fills the columns again, fitted to their content.
    ASSERT_TRUE(FGrid.Add(Volts({5, 6}).Get(), Source));
    ExpectTableShowsTheGrid();
    for (std::int32_t column = 0; column < FGrid.ColumnCount(); ++column) {
        EXPECT_GE(FView.Table()->horizontalHeader()->sectionSize(column),
                  FView.MinimumColumnWidth(column));
    }
}

TEST_F(TDataGridViewTest, HeaderClicksSortAndThePopupHidesColumns)
{
    ASSERT_TRUE(FGrid.Add(Volts({2, 3, 1}).Get(), Source));
    QHeaderView *header = FView.Table()->horizontalHeader();
    // The last of the ten columns. Its values 2, 3, 1 are out of order, so an ascending sort must
    // bring 1 to the first row.
    const std::int32_t values = 9;
    ClickHeader(header, values);
    EXPECT_EQ(FGrid.SortColumn(), values);
    EXPECT_TRUE(FGrid.SortAscending());
    EXPECT_EQ(FView.Table()->model()->index(0, values).data().toString(), QStringLiteral("1"));
    ClickHeader(header, values);
    EXPECT_FALSE(FGrid.SortAscending());
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    ExpectTableShowsTheGrid();
    // Other buttons do not sort.
    ClickHeader(header, icBegin, Qt::MiddleButton);
    EXPECT_EQ(FGrid.SortColumn(), values);

    const QList<QAction *> entries = FView.HeaderPopup()->actions();
    ASSERT_EQ(entries.size(), FGrid.ColumnCount());
    EXPECT_EQ(entries[values]->data().toInt(), values);
    EXPECT_TRUE(entries[values]->isChecked());
    entries[values]->trigger();
    EXPECT_FALSE(FGrid.GetColumnVisible(values));
    EXPECT_TRUE(header->isSectionHidden(values));
    EXPECT_FALSE(entries[values]->isChecked());
    // The other direction: a change made on the grid has to reach both the header and the popup
    // entry.
    FGrid.SetColumnVisible(values, true);
    EXPECT_FALSE(header->isSectionHidden(values));
    EXPECT_TRUE(entries[values]->isChecked());

    // Dragging a column moves it in the grid's display order too.
    header->moveSection(header->visualIndex(values), 1);
    // moveSection works with visual positions, and ColumnOrder gives the column at a position, so
    // position 1 now holds column 9.
    EXPECT_EQ(FGrid.ColumnOrder()[1], values);
}

} // namespace
} // namespace kelvara::testing
