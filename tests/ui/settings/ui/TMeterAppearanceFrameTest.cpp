/*
 * Checks the meter appearance page, which holds a meter of its own as a preview, against a second
 * meter that is open in the program. Choosing a scheme changes the preview at once, Apply carries
 * it to the current meter settings and the open meter, and OK stores the scheme's name.
 */
#include "ui/settings/ui/TMeterAppearanceFrame.h"

#include "common/ComponentRoutines.h"
#include "common/RangeVariant.h"
#include "display/meters/TMeterSettings.h"
#include "display/meters/TSinkMeter.h"
#include "display/meters/ui/TMeterWindowForm.h"
#include "display/meters/ui/TSegmentDisplay.h"
#include "processing/blocks/TSourceSignalGenerator.h"
#include "ui/base/QtColors.h"
#include "ui/settings/ui/SettingsPageFixture.h"

#include <QComboBox>
#include <QImage>
#include <QPushButton>

namespace kelvara {
namespace {

class TMeterAppearanceFrameTest : public testing::TSettingsPageTest
{
protected:
    // Presets are dropped here and again in the destructor, so a test neither inherits nor leaves
    // changed ones.
    TMeterAppearanceFrameTest()
    {
        RegisterRangeVariantType();
        FreeMeterSettingsPresets();
        RegisterMeterWindows();
    }
    ~TMeterAppearanceFrameTest() override
    {
        SetMeterWindowFactory(nullptr);
        FreeMeterSettingsPresets();
    }

    // Gives an invalid colour when the meter has no window, so a missing window fails a comparison
    // instead of crashing.
    static QColor Background(TSinkMeter &meter)
    {
        TMeterWindowForm *window = MeterWindowForm(meter);
        return window ? window->Panel().palette().color(QPalette::Window) : QColor();
    }
};

TEST_F(TMeterAppearanceFrameTest, SchemesShowInThePreviewAndApplyReachesOpenMeters)
{
    TSinkMeter *open = CreateObject<TSinkMeter>();
    // Holds a reference for the whole test; the meter is disconnected from its source at the end,
    // before the references go.
    TComPtr<ISink> openRef(static_cast<ISink *>(open));
    open->UseOwnForm(false);
    TComPtr<ISource> source(static_cast<ISource *>(CreateObject<TSourceSignalGenerator>()));
    ASSERT_EQ(open->ConnectSource(source.Get()), 0);
    const QColor night = Background(*open);

    TMeterAppearanceFrame &page = Show<TMeterAppearanceFrame>("TMeterAppearanceFrame", u"");
    EXPECT_EQ(page.GetHelpContext(), 795);
    EXPECT_EQ(page.cbSchemes->currentText(), "Night");
    EXPECT_EQ(page.cbItems->count(), 8);
    ASSERT_NE(MeterWindowForm(page.Meter()), nullptr);
    // The preview takes no pointer, and draws its digits lit, as the meter window does.
    QWidget &panel = MeterWindowForm(page.Meter())->Panel();
    EXPECT_TRUE(panel.testAttribute(Qt::WA_TransparentForMouseEvents));
    std::vector<TSegmentDisplay *> displays;
    for (QWidget *child : panel.findChildren<QWidget *>()) {
        if (auto *display = dynamic_cast<TSegmentDisplay *>(child)) {
            displays.push_back(display);
        }
    }
    ASSERT_FALSE(displays.empty());
    // Counts pixels that match the lit colour exactly. The two colours must differ first, or
    // digits drawn in the half colour would count as lit. Masking with 0xFFFFFF leaves the alpha
    // byte out of the comparison.
    for (TSegmentDisplay *display : displays) {
        const QImage image = display->grab().toImage();
        const QRgb lit = ToQColor(display->OnColor()).rgb();
        const QRgb half = ToQColor(display->HalfColor()).rgb();
        ASSERT_NE(lit, half);
        std::int64_t litPixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                litPixels += (image.pixel(x, y) & 0xFFFFFF) == (lit & 0xFFFFFF) ? 1 : 0;
            }
        }
        EXPECT_GT(litPixels, 0) << "the digits are drawn in the lit colour";
    }
    EXPECT_EQ(page.Meter().GetSourceCount(), 1);
    EXPECT_EQ(Background(page.Meter()), night);

    page.cbSchemes->setCurrentText("Arctic");
    EXPECT_EQ(Background(page.Meter()), QColor(Qt::white)) << "the preview follows at once";
    EXPECT_TRUE(Window.btApply->isEnabled());
    // The open meter still has the old background: until Apply, the choice lives in the preview.
    EXPECT_EQ(Background(*open), night);
    Window.btApply->click();
    EXPECT_EQ(Background(*open), QColor(Qt::white));
    // Comparing the streamed form covers the stored properties of the settings, not just the
    // background colour.
    EXPECT_EQ(ComponentToHex(*CurrentMeterSettings()),
              ComponentToHex(*MeterSettingsPreset(u"Arctic")));

    Window.btOK->click();
    EXPECT_EQ(Ini.ReadString(u"MeterAppearance", u"SchemeUsed", u""), u"Arctic");
    (void)openRef->DisconnectSources();
}

} // namespace
} // namespace kelvara
