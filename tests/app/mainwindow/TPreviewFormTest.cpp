/*
 * Opens the print preview form on small recorded pages and checks paging, zoom and orientation.
 * Pages go in as pictures between ClearPages and PagesDone, and the tests then trigger the form's
 * own actions and read back the page, the zoom factor or the orientation. Page numbers count from
 * 1, thumbnail rows from 0.
 */
#include "app/mainwindow/TPreviewForm.h"

#include "support/CatalogueTexts.h"
#include "ui/base/TGlobalImagesRegistry.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"

#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QToolBar>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

class TPreviewFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::FillTextTablesFromCatalogue();
        InitializeGlobalImages();
    }
    void TearDown() override { FinalizeGlobalImages(); }

    // Replaces the form's pages by the given number of new ones, in the order the form expects:
    // clear, add, done.
    static void Record(TPreviewForm &form, int pages)
    {
        form.ClearPages();
        for (int i = 0; i < pages; ++i) {
            QPicture page;
            QPainter painter(&page);
            painter.drawLine(10, 10, 100, 100 + i);
            // Painting must end before the picture is moved away, since an active painter still
            // refers to it.
            painter.end();
            form.AddPage(std::move(page));
        }
        form.PagesDone();
    }
};

TEST_F(TPreviewFormTest, TheNavigationAndTheThumbnailsPageThrough)
{
    TPreviewForm form(nullptr);
    form.resize(800, 600);
    form.show();
    EXPECT_EQ(form.Thumbnails().width(), 161);
    Record(form, 3);
    EXPECT_EQ(form.CurrentPage(), 1);
    EXPECT_EQ(form.Thumbnails().count(), 3);
    // On page 1 there is nothing before it, so actions 0 and 1 are off.
    EXPECT_FALSE(form.NaviAction(0).isEnabled());
    EXPECT_FALSE(form.NaviAction(1).isEnabled());

    struct TStep
    {
        std::size_t Action;
        std::int32_t Page;
    };
    // Starting on page 1, the steps go last (3), back (2), on (3) and first (1); the selected
    // thumbnail must follow each time.
    for (const TStep step : {TStep{3, 3}, TStep{1, 2}, TStep{2, 3}, TStep{0, 1}}) {
        form.NaviAction(step.Action).trigger();
        EXPECT_EQ(form.CurrentPage(), step.Page) << "action " << step.Action;
        EXPECT_EQ(form.Thumbnails().currentRow(), step.Page - 1);
    }
    form.NaviAction(3).trigger();
    EXPECT_FALSE(form.NaviAction(2).isEnabled());
    EXPECT_FALSE(form.NaviAction(3).isEnabled());

    // The other direction: selecting row 1 turns the form to page 2.
    form.Thumbnails().setCurrentRow(1);
    EXPECT_EQ(form.CurrentPage(), 2);
    // Fewer pages recorded again keep the current page inside them.
    Record(form, 1);
    EXPECT_EQ(form.CurrentPage(), 1);
}

TEST_F(TPreviewFormTest, ZoomFitsThePageAndOrientationFiresOnlyOnAChange)
{
    TPreviewForm form(nullptr);
    form.resize(800, 600);
    // Recorded before the window opens, as its opener does: shown, the page fills the view.
    Record(form, 1);
    form.show();
    // The thumbnail list is no QScrollArea, so this finds the page view.
    const QScrollArea &area = *form.findChild<QScrollArea *>();
    EXPECT_EQ(area.widget()->size(), area.viewport()->size());
    const TRect page = form.PagePixels();
    // The scaled page may fall up to 30 pixels short of the view, which leaves room for a margin.
    EXPECT_GT(page.Height() * form.ZoomFactor(), area.viewport()->height() - 30);
    // Portrait A4 in a wide view: the whole page is as high as the page-height zoom.
    form.ZoomAction(2).trigger();
    const double height = form.ZoomFactor();
    form.ZoomAction(1).trigger();
    const double width = form.ZoomFactor();
    form.ZoomAction(0).trigger();
    // A4 is 210 by 297 mm, so in a view wider than it is high the width allows the larger factor.
    // The whole page must fit both ways and takes the smaller one, the height.
    EXPECT_GT(width, height);
    EXPECT_DOUBLE_EQ(form.ZoomFactor(), height);
    EXPECT_TRUE(form.ZoomAction(0).isChecked());
    EXPECT_FALSE(form.ZoomAction(1).isChecked());

    int fired = 0;
    form.OnOrientationChanged = [&](TPreviewForm &) { ++fired; };
    // The form is already in portrait, so setting it again must not call the handler.
    form.SetOrientation(TPrinterOrientation::poPortrait);
    EXPECT_EQ(fired, 0);
    form.OrientationAction(1).trigger();
    EXPECT_EQ(fired, 1);
    // The page is measured in hundredths of a millimetre: A4 lying on its side is 297 by 210 mm.
    EXPECT_EQ(form.PageHiMetric(), (TRect{0, 0, 29700, 21000}));
    EXPECT_EQ(form.LayoutToolbar().actions().size(), 5);
    EXPECT_EQ(form.OrientationAction(0).text().toStdU16String(), UITexts.GetItem(0x100208));
}

} // namespace
} // namespace kelvara
