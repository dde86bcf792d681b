#include "ui/settings/ui/TGeneratorAppearanceFrame.h"

#include "common/RangeVariant.h"
#include "generator/display/TGeneratorDisplaySettings.h"
#include "generator/ui/TGeneratorDisplayFrame.h"
#include "ui/base/TJxImageList.h"
#include "ui/settings/ui/SettingsPageFixture.h"

#include <QComboBox>
#include <QPushButton>

namespace kelvara {
namespace {

class TGeneratorAppearanceFrameTest : public testing::TSettingsPageTest
{
protected:
    TGeneratorAppearanceFrameTest()
    {
        RegisterRangeVariantType();
        InitializeGlobalImages();
        FSaved.Assign(GeneratorDisplaySettings());
        GeneratorDisplaySettings().AssignScheme(u"Ocean");
        GeneratorDisplaySettingsChanged().Add({this, &TGeneratorAppearanceFrameTest::Changed});
    }
    ~TGeneratorAppearanceFrameTest() override
    {
        GeneratorDisplaySettingsChanged().Remove({this, &TGeneratorAppearanceFrameTest::Changed});
        GeneratorDisplaySettings().Assign(FSaved);
        FinalizeGlobalImages();
    }
    void Changed(TGeneratorDisplaySettings *) { ++FAnnounced; }

    TGeneratorDisplaySettings FSaved;
    int FAnnounced = 0;
};

TEST_F(TGeneratorAppearanceFrameTest, ASchemeShowsInThePreviewAndApplyReachesEveryWindow)
{
    TGeneratorAppearanceFrame &page =
        Show<TGeneratorAppearanceFrame>("TGeneratorAppearanceFrame", u"");
    EXPECT_EQ(page.GetHelpContext(), 0);
    EXPECT_EQ(page.cbSchemes->currentText(), "Ocean");
    EXPECT_EQ(page.cbItems->count(), 4);
    EXPECT_FALSE(page.GeneratorDisplay->isEnabled());
    EXPECT_NE(page.GeneratorDisplay->Generator(), nullptr);
    EXPECT_EQ(page.GeneratorDisplay->Settings().LCDColors(), *FindGeneratorDisplayScheme(u"Ocean"));

    page.cbSchemes->setCurrentText("LCD");
    const TLCDColors lcd = *FindGeneratorDisplayScheme(u"LCD");
    EXPECT_EQ(page.GeneratorDisplay->Settings().LCDColors(), lcd);
    EXPECT_TRUE(Window.btApply->isEnabled());
    EXPECT_EQ(FAnnounced, 0);
    Window.btApply->click();
    EXPECT_EQ(GeneratorDisplaySettings().LCDColors(), lcd);
    EXPECT_EQ(FAnnounced, 1);

    Window.btOK->click();
    EXPECT_EQ(Ini.ReadString(u"Schemes", u"GeneratorDisplay", u""), u"LCD");
}

} // namespace
} // namespace kelvara
