/*
 * Exercises the window that accompanies automatic numbered saving, with a real TAutoDisk naming
 * files in a temporary folder. The saver's OnNewFile callback is wired by hand to the form, which
 * takes no name from it and so reads the last one back from the saver it was built with. The first
 * test follows title, label and the stop callback, which must run once per form. The second
 * renders the labels and looks for ink at their edges.
 */
#include "display/meters/ui/TDiskForm.h"

#include "common/TextTable.h"
#include "display/meters/output/TAutoDisk.h"
#include "support/CatalogueTexts.h"
#include "support/TemporaryFolder.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(TDiskFormTest, ShowsTheLastFileAndStopsOnceByButtonOrFrame)
{
    test::FillTextTablesFromCatalogue();
    const testing::TTemporaryFolder folder;
    TAutoDisk saver(Utf8ToWide((folder / "scope.jxs").string()));
    // Both forms below count into this one number, so the expected totals are 1 after the first
    // form and 2 after the second.
    int stops = 0;
    TDiskForm form(saver, [&stops] { ++stops; });
    EXPECT_EQ(form.windowTitle().toStdString(), WideToUtf8(saver.Caption()));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    saver.OnNewFile = [&form] { form.AutoDiskNewFile(); };
    (void)saver.CreateNextFile();
    EXPECT_EQ(form.Label1->text().toStdString(), "Last file: scope000000.jxs");
    EXPECT_EQ(form.ProgressBar1->value(), 0);
    saver.SetCaption(u"Automatic numbered saving CS31");
    form.AutoDiskCaptionChanged();
    EXPECT_EQ(form.windowTitle().toStdString(), "Automatic numbered saving CS31");

    form.btStop->click();
    EXPECT_EQ(stops, 1);
    // Closing the window afterwards does not stop a second time.
    QCloseEvent close;
    // sendEvent runs the close handler before it returns, so the count can be checked on the next
    // line.
    QCoreApplication::sendEvent(&form, &close);
    EXPECT_EQ(stops, 1);

    // The first form has already used up its one stop, so closing by the frame needs a fresh form.
    TDiskForm framed(saver, [&stops] { ++stops; });
    QCoreApplication::sendEvent(&framed, &close);
    EXPECT_EQ(stops, 2);
}

// Whether `label`, rendered, shows `text` whole: the label holds the text as given (not
// shortened), lies inside its window, and its ink keeps clear of its left and right edges
// (a centred text that is too long is cut at both).
::testing::AssertionResult ShowsWhole(QLabel &label, const std::string &text)
{
    if (label.text().toStdString() != text) {
        return ::testing::AssertionFailure() << "shows \"" << label.text().toStdString() << "\"";
    }
    const QWidget &window = *label.window();
    // QRect::right() is the last column inside the rectangle: in a window 200 wide, 199 still fits
    // and 200 is outside.
    if (label.geometry().left() < 0 || label.geometry().right() >= window.width()) {
        return ::testing::AssertionFailure() << "label outside the window";
    }
    const QImage image = label.grab().toImage();
    // The top middle pixel serves as background, which requires that the text leaves the label's
    // top row free there.
    const QRgb background = image.pixel(image.width() / 2, 0);
    // Start values that any inked column replaces; with no ink at all, last stays -1 and is
    // reported below.
    int first = image.width();
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) != background) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    if (last < 0) {
        return ::testing::AssertionFailure() << "no text drawn";
    }
    if (first == 0 || last == image.width() - 1) {
        return ::testing::AssertionFailure()
               << "text cut: ink from " << first << " to " << last << " of " << image.width();
    }
    return ::testing::AssertionSuccess();
}

TEST(TDiskFormTest, ShowsItsWholeTexts)
{
    test::FillTextTablesFromCatalogue();
    const testing::TTemporaryFolder folder;
    TAutoDisk saver(Utf8ToWide((folder / "measurement.jxs").string()));
    // Number and date with time together make a longer name than the number alone, which puts
    // Label1 to the test.
    saver.SetFileNameOptions({TFileNameOption::fnoNumber, TFileNameOption::fnoDateTime});
    TDiskForm form(saver, [] {});
    form.show();
    EXPECT_TRUE(ShowsWhole(*form.Label2, WideToUtf8(UITexts.GetItem(0x1000B4))));

    saver.OnNewFile = [&form] { form.AutoDiskNewFile(); };
    (void)saver.CreateNextFile();
    const std::string name =
        std::filesystem::path(WideToUtf8(saver.LastFileName())).filename().string();
    EXPECT_TRUE(ShowsWhole(*form.Label1, "Last file: " + name));
    EXPECT_TRUE(ShowsWhole(*form.Label2, WideToUtf8(UITexts.GetItem(0x1000B4))));
    // The Stop button stays in the middle.
    EXPECT_NEAR(form.btStop->geometry().center().x(), form.width() / 2, 1);
    EXPECT_EQ(form.ProgressBar1->width(), form.width());
}

} // namespace
} // namespace kelvara
