/*
 * Checks that one colour always leads to the same image index, that the picture behind the index
 * is drawn in that colour, and that a null source yields empty texts.
 */
#include "display/graph/DXViewRoutines.h"

#include "display/graph/TDXGraph.h"
#include "ui/base/TImageGeneratorColoredResourceEMF.h"
#include "ui/base/TJxImageList.h"

#include <QImage>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(DXViewRoutinesTest, EachColourHasOneRoundedSquarePicture)
{
    InitializeGlobalImages();
    // Red sits in the lowest byte of a colour, so 0x0000FF is pure red and must come back below as
    // QColor(255, 0, 0).
    const std::int32_t red = RoundedSquareImageIndex(0x0000FF);
    const std::int32_t blue = RoundedSquareImageIndex(0xFF0000);
    EXPECT_NE(red, blue);
    EXPECT_EQ(RoundedSquareImageIndex(0x0000FF), red);
    // The picture is the rounded square drawn in that colour.
    TCustomImageGenerator *generator =
        GlobalImages().GetGenerator(red - GlobalImages().StaticOffset());
    ASSERT_NE(generator, nullptr);
    const QImage image = generator->GetImage(16, 16);
    EXPECT_EQ(image.size(), QSize(16, 16));
    EXPECT_EQ(QColor(image.pixel(8, 8)), QColor(255, 0, 0));
    FinalizeGlobalImages();
}

TEST(DXViewRoutinesTest, NoSourceHasNoNameAndNoUnit)
{
    EXPECT_TRUE(SourceDisplayName(nullptr).empty());
    EXPECT_TRUE(SourceUnitText(nullptr).empty());
}

} // namespace
} // namespace kelvara
