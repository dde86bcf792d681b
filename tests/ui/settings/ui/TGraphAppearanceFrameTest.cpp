/*
 * Checks the appearance pages for the graph on screen, in print and in saved images. A scheme
 * chosen in cbSchemes goes to the page's preview, and OK writes its name under GraphAppearance;
 * for print and image it also reaches the global looks. The display page previews with a live view
 * and enables Apply, while the other two paint into a box and leave Apply disabled. Settings are
 * compared through their hex text, so one comparison covers a whole scheme.
 */
#include "ui/settings/ui/TGraphAppearanceFrame.h"

#include "common/ComponentRoutines.h"
#include "common/RangeVariant.h"
#include "display/graph/TCustomComment.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/TGraphSettings.h"
#include "display/graph/TTopPanel.h"
#include "ui/base/TJxImageList.h"
#include "ui/settings/SchemeStorage.h"
#include "ui/settings/ui/SettingsPageFixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>

namespace kelvara {
namespace {

class TGraphAppearanceFrameTest : public testing::TSettingsPageTest
{
protected:
    TGraphAppearanceFrameTest()
    {
        RegisterRangeVariantType();
        InitializeGlobalImages();
        InitializeDisplayGraph();
    }
    ~TGraphAppearanceFrameTest() override
    {
        // Undoes the constructor's steps in reverse order, so the graph display is shut down while
        // the global images still exist.
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
    }

    static WideString Hex(const TGraphSettings &settings) { return ComponentToHex(settings); }
    // The name has to be one that GraphScheme knows, since the result is dereferenced.
    static WideString Preset(std::u16string_view name) { return Hex(*GraphScheme(name)); }
};

TEST_F(TGraphAppearanceFrameTest, TheDisplayPagePreviewsItsSchemeAndApplyingEnables)
{
    TGraphDisplayAppearanceFrame &page =
        Show<TGraphDisplayAppearanceFrame>("TGraphDisplayAppearanceFrame", u"");
    EXPECT_EQ(page.GetHelpContext(), 789);
    EXPECT_EQ(page.cbSchemes->currentText(), "Display: Night");
    EXPECT_EQ(page.cbItems->count(), 10);
    TDXGraph *preview = page.PreviewGraph();
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(page.View()->isEnabled());
    EXPECT_EQ(preview->LineCount(), 3);
    EXPECT_EQ(Hex(preview->Settings()), Preset(u"Display: Night"));
    EXPECT_FALSE(Window.btApply->isEnabled());

    page.cbSchemes->setCurrentText("Display: Arctic");
    EXPECT_EQ(preview->Settings().BackGndColor(), GraphScheme(u"Display: Arctic")->BackGndColor())
        << "the preview follows at once";
    // Makes sure the two schemes differ in background, without which the comparison above could
    // pass with an unchanged preview.
    EXPECT_NE(preview->Settings().BackGndColor(), GraphScheme(u"Display: Night")->BackGndColor());
    EXPECT_TRUE(Window.btApply->isEnabled());

    Window.btOK->click();
    EXPECT_EQ(Ini.ReadString(u"GraphAppearance", u"DisplayUses", u""), u"Display: Arctic");
}

// The display preview shows the graph's toolbars with every button and its comment in the
// middle of the drawing area: a window too narrow for the toolbars scrolls the page sideways
// instead of hiding buttons behind extension buttons.
TEST_F(TGraphAppearanceFrameTest, TheDisplayPreviewShowsTheGraphsToolbarsAndCommentWhole)
{
    TGraphDisplayAppearanceFrame &page =
        Show<TGraphDisplayAppearanceFrame>("TGraphDisplayAppearanceFrame", u"");
    TDXGraph *preview = page.PreviewGraph();
    ASSERT_NE(preview, nullptr);
    // The narrow width comes last on purpose: the scroll bar and comment checks after the loop
    // look at the page in that state. It leaves 300 pixels beside the tree.
    for (const int width : {Window.width(), Window.Tree->width() + 300}) {
        SCOPED_TRACE(width);
        Window.resize(width, Window.height());
        // Laying out one widget can post further layout requests for others, so a single pass may
        // leave sizes unsettled.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        for (QToolBar *toolbar : {&preview->Toolbar(), preview->ToolbarRight()}) {
            EXPECT_GE(toolbar->width(), toolbar->sizeHint().width());
            // This is the object name Qt gives a toolbar's extension button. The button may exist
            // while hidden, so only a visible one means that actions were cut off.
            const auto *extension =
                toolbar->findChild<QWidget *>(QStringLiteral("qt_toolbar_ext_button"));
            EXPECT_TRUE(extension == nullptr || !extension->isVisible());
        }
    }
    EXPECT_GT(page.horizontalScrollBar()->maximum(), 0) << "the narrow window scrolls the page";

    // The comment stands in the middle of the drawing area, clear of the toolbars.
    ASSERT_EQ(preview->Comments().size(), 1u);
    EXPECT_EQ(preview->Comments().front()->Caption(), u"Comment");
    const QRect comment = preview->Comments().front()->geometry();
    const TRect &area = preview->DrawRect();
    // The comment's geometry counts from the graph's edge, so the border is added to the middle of
    // the drawing area. With a border of 2 and an area from 40 to 240, the middle is 2 + 140 =
    // 142, and a tenth of the height, 20, is allowed either way.
    const int middle = preview->BorderWidth() + (area.Top + area.Bottom) / 2;
    EXPECT_NEAR(comment.center().y(), middle, area.Height() / 10)
        << area.Top << ".." << area.Bottom;
    EXPECT_GE(comment.top(), preview->TopPanel().geometry().bottom());
}

TEST_F(TGraphAppearanceFrameTest, ThePrintAndImageLooksTakeEffectWhenSavedAndNeverEnableApply)
{
    struct TCase
    {
        const char *FrameClass;
        std::u16string_view Key;
        std::u16string_view Default;
        std::int32_t HelpContext;
        // Points to the accessor of the global looks, so one loop can serve both the print and the
        // image page.
        TGraphSettings &(*Looks)();
    };
    const TCase cases[] = {
        {"TGraphPrintAppearanceFrame", u"PrintUses", u"Print standard B/W", 805, &PrintLooks},
        {"TGraphImageAppearanceFrame", u"ImageUses", u"Image standard", 806, &ImageLooks},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.FrameClass);
        // Puts the global looks at the default first, so that the later check for no change before
        // the save has a known starting point.
        c.Looks().Assign(*GraphScheme(c.Default));
        auto &page = Show<TGraphPaintedAppearanceFrame>(c.FrameClass, u"");
        EXPECT_EQ(page.GetHelpContext(), c.HelpContext);
        EXPECT_EQ(page.cbSchemes->currentText().toStdU16String(), c.Default);
        EXPECT_FALSE(page.View()->isVisible()) << "the graph shows as it prints";
        EXPECT_TRUE(page.PaintBox().isVisible());
        // Unlike update(), repaint() paints before it returns, so the painting code runs within
        // this test.
        page.PaintBox().repaint();

        page.cbSchemes->setCurrentText("Print standard Color");
        EXPECT_FALSE(Window.btApply->isEnabled());
        EXPECT_EQ(Hex(c.Looks()), Preset(c.Default)) << "nothing changes before the save";
        Window.btOK->click();
        EXPECT_EQ(Hex(c.Looks()), Preset(u"Print standard Color"));
        EXPECT_EQ(Ini.ReadString(u"GraphAppearance", c.Key, u""), u"Print standard Color");
        // The looks outlive the page, so the saved scheme is taken out again for the tests that
        // follow.
        c.Looks().Assign(*GraphScheme(c.Default));
    }
}

TEST_F(TGraphAppearanceFrameTest, TheThreePagesShareTheUserSchemesButNotTheirWorkingCopies)
{
    // A user scheme kept by one page, and the screen page's working copy.
    const std::u16string text = u"[GraphSchemes]\nMine=" + Preset(u"Display: Fog") + u"\n"
                                + HiddenSchemeKey(u"Unsaved display") + u"="
                                + Preset(u"Display: Ocean") + u"\n";
    for (const char *frameClass : {"TGraphDisplayAppearanceFrame",
                                   "TGraphPrintAppearanceFrame",
                                   "TGraphImageAppearanceFrame"}) {
        SCOPED_TRACE(frameClass);
        auto &page = Show<TGraphAppearanceFrame>(frameClass, text);
        EXPECT_NE(page.cbSchemes->findText("Mine"), -1);
        const bool display = std::string(frameClass) == "TGraphDisplayAppearanceFrame";
        // The unsaved scheme is stored under a hidden key that belongs to the screen page, so that
        // page alone may list it; "Mine" has to appear on all three.
        EXPECT_EQ(page.cbSchemes->findText("Unsaved display") != -1, display);
    }
}

TEST_F(TGraphAppearanceFrameTest, TheImagePagePreviewsAGraphOfAnotherView)
{
    auto &page = Show<TGraphImageAppearanceFrame>("TGraphImageAppearanceFrame", u"");
    TDXView other;
    TDXGraph *graph = other.GetEmptyGraph();
    ASSERT_NE(graph, nullptr);
    // Taken before the page gets the graph, so that a scheme written into the graph by previewing
    // or painting would show as a difference.
    const WideString before = Hex(graph->Settings());
    page.SetViewAndGraph(&other, 0);
    EXPECT_EQ(page.PreviewGraph(), graph);
    page.cbSchemes->setCurrentText("Display: Arctic");
    page.PaintBox().repaint();
    EXPECT_EQ(Hex(graph->Settings()), before) << "the looks are the scheme, the graph stays";
}

} // namespace
} // namespace kelvara
