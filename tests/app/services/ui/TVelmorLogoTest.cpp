/*
 * Checks a logo control that picks its picture size from its own height and opens the maker's site
 * when clicked. Each test sizes the control first, then reads the chosen height and the widths
 * derived from it. The text table is filled before a logo is created because the hint's wording
 * comes from it.
 */
#include "app/services/ui/TVelmorLogo.h"

#include "common/TextTable.h"
#include "support/CatalogueTexts.h"
#include "support/RecordingShellService.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

class TVelmorLogoTest : public ::testing::Test
{
protected:
    TVelmorLogoTest()
    {
        UITexts = TJXIDWideStrings();
        test::AddEnglishCatalogueTexts(UITexts);
    }
    ~TVelmorLogoTest() override { UITexts = TJXIDWideStrings(); }

    testing::TShellServiceScope FShell;
};

TEST_F(TVelmorLogoTest, DrawsTheLargestLogoThatFitsTheControlsHeight)
{
    struct TCase
    {
        int ControlHeight;
        std::int32_t LogoHeight;
    };
    // The rows fit a margin of 4 pixels: 52 leaves exactly 48 and 20 exactly 16, 30 leaves 26 and
    // gets 24, while 18 leaves 14 and gets no logo.
    const TCase cases[] = {{30, 24}, {100, 48}, {18, 0}, {52, 48}, {20, 16}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.ControlHeight);
        TVelmorLogo logo(nullptr, u"https://example.org");
        logo.resize(200, c.ControlHeight);
        logo.show();
        EXPECT_EQ(logo.LogoHeight(), c.LogoHeight);
        EXPECT_EQ(logo.HasLogo(), c.LogoHeight > 0);
        // Our logo pictures are 104 × 32.
        EXPECT_EQ(logo.LogoWidth(), c.LogoHeight * 104 / 32);
        EXPECT_EQ(logo.minimumWidth(), logo.LogoWidth() + 4);
    }
}

TEST_F(TVelmorLogoTest, AMissingPictureShowsNoLogo)
{
    std::vector<std::int32_t> asked;
    TVelmorLogo logo(nullptr, u"https://example.org", [&asked](std::int32_t height) {
        asked.push_back(height);
        return QImage();
    });
    logo.resize(200, 30);
    logo.show();
    // The loader is asked just once although the control is both resized and shown. The chosen
    // height stays at 24 after the failure, but the width falls to 0 and leaves the bare margin of
    // 4.
    EXPECT_EQ(asked, std::vector<std::int32_t>{24});
    EXPECT_EQ(logo.LogoHeight(), 24);
    EXPECT_FALSE(logo.HasLogo());
    EXPECT_EQ(logo.LogoWidth(), 0);
    EXPECT_EQ(logo.minimumWidth(), 4);
}

TEST_F(TVelmorLogoTest, AClickOpensTheMakersSiteAndTheHintNamesIt)
{
    TVelmorLogo logo(nullptr, u"https://example.org/maker");
    logo.resize(100, 30);
    logo.show();
    EXPECT_EQ(logo.toolTip(), QStringLiteral("Visit https://example.org/maker"));
    EXPECT_EQ(logo.cursor().shape(), Qt::PointingHandCursor);
    QMouseEvent release(QEvent::MouseButtonRelease,
                        QPointF(5, 5),
                        QPointF(5, 5),
                        Qt::LeftButton,
                        Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&logo, &release);
    EXPECT_EQ(FShell.Service().Requests,
              std::vector<std::string>{"open https://example.org/maker"});

    TVelmorLogo anonymous(nullptr, u"");
    anonymous.resize(100, 30);
    EXPECT_EQ(anonymous.toolTip(), QStringLiteral("Visit"));
    QApplication::sendEvent(&anonymous, &release);
    // The count is still 1 from the first logo, so this click opened nothing.
    EXPECT_EQ(FShell.Service().Requests.size(), 1u);
}

} // namespace
} // namespace kelvara
