#include "display/meters/ui/TDiskForm.h"

#include "common/TextTable.h"
#include "display/meters/output/TAutoDisk.h"
#include "support/CatalogueTexts.h"
#include "support/TemporaryFolder.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(TDiskFormTest, ShowsTheLastFileAndStopsOnceByButtonOrFrame)
{
    test::FillTextTablesFromCatalogue();
    const testing::TTemporaryFolder folder;
    TAutoDisk saver(Utf8ToWide((folder / "scope.jxs").string()));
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
    QCoreApplication::sendEvent(&form, &close);
    EXPECT_EQ(stops, 1);

    TDiskForm framed(saver, [&stops] { ++stops; });
    QCoreApplication::sendEvent(&framed, &close);
    EXPECT_EQ(stops, 2);
}

} // namespace
} // namespace kelvara
