/*
 * Checks that the picture strips among the program's resources hold the number and size of
 * pictures their descriptions claim, and that the shared trigger-kind list can be freed and
 * fetched again.
 */
#include "ui/instrument/InstrumentImageLists.h"
#include "ui/instrument/TriggerKindImages.h"

#include "ui/base/TJxImageList.h"

#include <QImage>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

class InstrumentImageListsTest : public ::testing::Test
{
protected:
    InstrumentImageListsTest() { InitializeGlobalImages(); }
    ~InstrumentImageListsTest() override { FinalizeGlobalImages(); }
};

TEST_F(InstrumentImageListsTest, StripsHoldEveryPictureAtEveryHeight)
{
    for (const TImageListInfo *info :
         {&ImgInstrumentToolbarPNG, &ImgCouplingPNG, &ImgTriggerKindPNG}) {
        for (const std::int32_t height : info->narSizes) {
            SCOPED_TRACE(info->sName + "_" + std::to_string(height));
            const QImage strip(QString::fromStdString(":/pictures/" + info->sName + "_"
                                                      + std::to_string(height) + ".png"));
            // The pictures are square and lie side by side: 11 of height 24 need a strip of 264 by
            // 24.
            EXPECT_EQ(strip.size(), QSize(info->nImageCount * height, height));
            TPNGImageList list;
            list.SetSize(height, height);
            list.SetListID(*info);
            // Stops here on a mismatch, since the checks below take pictures by index.
            ASSERT_EQ(list.Count(), info->nImageCount);
            // Each position shows a picture.
            EXPECT_EQ(qAlpha(list.Image(0).pixel(0, 0)), 0);
            for (std::int32_t i = 0; i < list.Count(); ++i) {
                const QImage &picture = list.Image(i);
                bool drawn = false;
                for (int y = 0; y < height && !drawn; ++y) {
                    for (int x = 0; x < height && !drawn; ++x) {
                        // More than half opaque, so an empty cell or a faint trace at its edge
                        // does not count as a picture.
                        drawn = qAlpha(picture.pixel(x, y)) > 128;
                    }
                }
                EXPECT_TRUE(drawn) << i;
            }
        }
    }
    EXPECT_EQ(ImgInstrumentToolbarPNG.sName, "ImgInstrumentToolbarPNG");
    EXPECT_EQ(ImgCouplingPNG.sName, "ImgCouplingPNG");
}

TEST_F(InstrumentImageListsTest, TriggerKindListIsSharedUntilFreed)
{
    TPNGImageList &list = GetTriggerKindImages();
    EXPECT_EQ(&GetTriggerKindImages(), &list);
    EXPECT_EQ(list.Width(), 24);
    EXPECT_EQ(list.Height(), 24);
    EXPECT_EQ(list.Count(), 11);
    FreeTriggerKindImages();
    // Freeing ends the life of the old list, so the count is asked of a newly fetched one and not
    // through the reference above.
    EXPECT_EQ(GetTriggerKindImages().Count(), 11);
    FreeTriggerKindImages();
}

} // namespace
} // namespace kelvara
