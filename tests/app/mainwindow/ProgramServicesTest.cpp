#include "app/mainwindow/ProgramServices.h"

#include "instruments/settings/HWInterfaces.h"
#include "ui/base/TJxImageList.h"

#include <QImage>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(ProgramServicesTest, ConnectorPicturesAreRegisteredOncePerKindAndColour)
{
    InitializeGlobalImages();
    const std::int32_t red = 0x0000FF;
    const std::int32_t blue = 0xFF0000;
    const std::int32_t bncRed = ConnectorImageIndex(TConnectorKind::ckBNC, red);
    EXPECT_EQ(ConnectorImageIndex(TConnectorKind::ckBNC, red), bncRed);
    EXPECT_NE(ConnectorImageIndex(TConnectorKind::ckBNC, blue), bncRed);
    EXPECT_NE(ConnectorImageIndex(TConnectorKind::ckDualBanana, red), bncRed);

    // The ring of the socket shows the channel colour (0x00BBGGRR).
    TGlobalImagesRegistry &registry = GlobalImages();
    const QImage image = registry.GetGenerator(bncRed - registry.StaticOffset())->GetImage(32, 32);
    EXPECT_EQ(image.pixelColor(8, 16).rgb(), QColor(255, 0, 0).rgb());
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    FinalizeGlobalImages();
}

} // namespace
} // namespace kelvara
