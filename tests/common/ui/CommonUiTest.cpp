/*
 * Draws on 40 by 40 or smaller in-memory images and reads single pixels back, builds small widget
 * trees that are not shown, and hands them to the shared drawing, image, control and menu helpers.
 * The drawing tests share a fixture whose white image and red pen are made anew for each test, so
 * pen and brush changes do not reach the next one. Qt needs an application object before the
 * widgets here can be made. The form-bounds test installs a desktop rectangle function and takes
 * it out at its end.
 */
#include "common/RectRoutines.h"
#include "common/ui/CanvasDrawing.h"
#include "common/ui/ControlRoutines.h"
#include "common/ui/ImageRoutines.h"
#include "common/ui/TActionMenuItem.h"
#include "platform/gui/TCanvas.h"

#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>
#include <memory>

namespace kelvara {
namespace {

constexpr TColor Red = ColorFromRGB(255, 0, 0);

class CanvasDrawingTest : public ::testing::Test
{
protected:
    CanvasDrawingTest()
    {
        // A new QImage has undefined pixels, so the fill has to come before a test can expect
        // white where nothing was drawn.
        FImage.fill(Qt::white);
        FCanvas.Pen.Color = Red;
    }

    // Members are initialised in declaration order and the canvas takes the image in its
    // constructor, so the image has to stay first.
    QImage FImage{40, 40, QImage::Format_RGB32};
    TCanvas FCanvas{FImage};
};

TEST_F(CanvasDrawingTest, MarkersDrawTheirShape)
{
    DrawMarker({9, false}, FCanvas, {10, 10}, 4); // plus, radius 2
    for (int i = -2; i <= 2; ++i) {
        EXPECT_EQ(FCanvas.Pixel(10 + i, 10), Red);
        EXPECT_EQ(FCanvas.Pixel(10, 10 + i), Red);
    }
    // Size 4 gives arms from 8 to 12, so 13 is the first pixel past the arm. The diagonal
    // neighbour (11, 11) tells a plus from a filled shape.
    EXPECT_EQ(FCanvas.Pixel(13, 10), clWhite);
    EXPECT_EQ(FCanvas.Pixel(11, 11), clWhite);
    EXPECT_EQ(FCanvas.Brush.Style, TBrushStyle::bsClear);

    DrawMarker({7, true}, FCanvas, {30, 30}, 8); // filled square in the pen's colour
    EXPECT_EQ(FCanvas.Pixel(30, 30), Red);
    EXPECT_EQ(FCanvas.Brush.Color, Red);
    // The filled marker before this left a red brush behind. The white centre shows that an open
    // marker does not fill with it. Half of size 8 puts the left edge at 30 - 4 = 26.
    DrawMarker({7, false}, FCanvas, {30, 10}, 8); // open square
    EXPECT_EQ(FCanvas.Pixel(26, 10), Red);
    EXPECT_EQ(FCanvas.Pixel(30, 10), clWhite);

    // Style 0 draws nothing, even when asked to fill.
    const QImage before = FImage;
    DrawMarker({0, true}, FCanvas, {20, 20}, 8);
    EXPECT_EQ(FImage, before);
}

TEST_F(CanvasDrawingTest, ArrowsAndGateSymbol)
{
    // Blue fill, red outline and a clear pen let each pixel tell which part of the arrow drew it.
    FCanvas.Brush.Color = ColorFromRGB(0, 0, 255);
    FCanvas.Pen.Style = TPenStyle::psClear;
    DrawArrowLine(FCanvas, {2, 20}, {38, 20}, 10, false);
    EXPECT_EQ(FCanvas.Pen.Style, TPenStyle::psClear);          // restored after the head
    EXPECT_EQ(FCanvas.Pixel(5, 20), clWhite);                  // the shaft used the clear pen
    EXPECT_EQ(FCanvas.Pixel(37, 20), Red);                     // the head's outline is solid
    EXPECT_EQ(FCanvas.Pixel(31, 20), ColorFromRGB(0, 0, 255)); // and filled

    // The fixture's pen is red, so the black outline is checked on a new canvas whose pen this
    // test leaves alone.
    QImage gate(40, 40, QImage::Format_RGB32);
    gate.fill(Qt::white);
    TCanvas canvas(gate);
    canvas.Brush.Color = ColorFromRGB(0, 255, 0);
    DrawOrGateSymbol(canvas, {0, 0, 35, 30});
    EXPECT_EQ(canvas.Pixel(15, 15), ColorFromRGB(0, 255, 0));
    EXPECT_EQ(canvas.Pixel(38, 15), clWhite);
    EXPECT_EQ(canvas.Pixel(35, 15), clBlack); // the tip of the outline
}

TEST_F(CanvasDrawingTest, TextMeasuring)
{
    // The width depends on the font in use, so the later expectations are written relative to this
    // measured one.
    const std::int32_t width = TextWidthW(FCanvas, u"Kelvara");
    EXPECT_GT(width, 0);
    EXPECT_EQ(TextHeightW(FCanvas, u"x"), FCanvas.TextExtent(u"x").Y);
    const WideString strings[] = {u"Kelvara", u""};
    // The margin counts twice, once for each side: 2 * 3 = 6 is added even to the empty text.
    EXPECT_EQ(TextWidthsW(FCanvas, strings, 3), (std::vector<std::int32_t>{width + 6, 6}));
    const std::vector<std::vector<WideString>> rows = {{u"", u"Kelvara"}, {u"Kelvara"}, {}};
    // The longest row sets the number of columns, and short rows just add nothing: column 0 gets
    // its width from the second row, column 1 from the first.
    EXPECT_EQ(ColumnTextWidths(FCanvas, rows, 1),
              (std::vector<std::int32_t>{width + 2, width + 2}));
    EXPECT_TRUE(ColumnTextWidths(FCanvas, std::vector<std::vector<WideString>>(2), 1).empty());
    std::vector<std::vector<WideString>> table;
    SetLength2D(table, 2, 3);
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1].size(), 3u);
}

TEST(ImageRoutinesTest, MaskAndColourReplacement)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));
    image.setPixel(1, 0, qRgb(200, 0, 0));
    // The bottom-left pixel names the background. Pixels of that colour get index 1, and the red
    // one gets 0.
    const QImage mask = CreateMaskBitmap(image);
    ASSERT_EQ(mask.size(), image.size());
    EXPECT_EQ(mask.pixelIndex(0, 1), 1); // the bottom-left colour
    EXPECT_EQ(mask.pixelIndex(1, 0), 0);
    EXPECT_EQ(mask.pixelIndex(2, 0), 1);
    EXPECT_TRUE(CreateMaskBitmap(QImage()).isNull());

    ReplaceColorInBitmap(image, ColorFromRGB(1, 2, 3), ColorFromRGB(9, 9, 9));
    EXPECT_EQ(image.pixel(0, 0), qRgb(9, 9, 9));
    EXPECT_EQ(image.pixel(1, 0), qRgb(200, 0, 0));
}

TEST(ControlRoutinesTest, ParentsEventsAndRectangles)
{
    QWidget form;
    // The form owns the panel and the panel owns the button, so both are deleted with the form on
    // the stack.
    auto *panel = new QWidget(&form);
    auto *button = new QWidget(panel);
    panel->move(10, 20);
    button->move(3, 4);
    EXPECT_TRUE(IsInsideControl(button, panel));
    EXPECT_FALSE(IsInsideControl(button, &form)); // the window is not compared
    EXPECT_FALSE(IsInsideControl(panel, button));

    const TRect client{1, 2, 5, 6};
    EXPECT_EQ(ScreenToClientRect(*button, ClientToScreenRect(*button, client)), client);
    const TRect onForm = ClientToScreenRect(*button, client);
    // Subtracting the same rectangle taken on the form cancels the window's place on the screen.
    // What is left is the sum of both moves: 10 + 3 = 13 and 20 + 4 = 24.
    const TRect formRect = ClientToScreenRect(form, client);
    EXPECT_EQ(onForm.Left - formRect.Left, 13);
    EXPECT_EQ(onForm.Top - formRect.Top, 24);

    // The panel between them is left without the property, so the value reaches the button only if
    // the walk goes on through a control that lacks it.
    button->setProperty("OnWheel", 1);
    form.setProperty("OnWheel", 1);
    AssignEventRecursive(form, "OnWheel", QVariant(7));
    EXPECT_EQ(form.property("OnWheel").toInt(), 7);
    EXPECT_EQ(button->property("OnWheel").toInt(), 7);
    EXPECT_FALSE(panel->property("OnWheel").isValid()); // has no such property
    AssignEventRecursive(form, "enabled", QVariant(false));
    EXPECT_FALSE(button->isEnabled());
}

TEST(ControlRoutinesTest, FormBoundsThroughTheSettings)
{
    InstallDesktopRectOfScreens();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    TMemIniFile ini;
    // The left edge lies far off the screen while top and size fit, so only the horizontal
    // position should change. On a screen from 0 to 1919, a width of 200 would give left 1720.
    ini.WriteInteger(u"Main", u"Left", screen.right() + 5000);
    ini.WriteInteger(u"Main", u"Top", 30);
    ini.WriteInteger(u"Main", u"Width", 200);
    ini.WriteInteger(u"Main", u"Height", 100);
    QWidget form;
    ReadFormBounds(ini, u"Main", form);
    EXPECT_EQ(form.geometry().size(), QSize(200, 100));
    EXPECT_EQ(form.geometry().right(), screen.right()); // brought back onto the desktop
    EXPECT_EQ(form.geometry().top(), 30);

    TMemIniFile written;
    WriteFormPlacement(written, u"Main", form);
    EXPECT_EQ(written.ReadInteger(u"Main", u"Width", 0), 200);
    EXPECT_EQ(written.ReadInteger(u"Main", u"Left", 0), form.geometry().left());
    // The installed function would otherwise stay in force for tests that run later.
    SetDesktopRectFunction(nullptr);
}

TEST(ActionMenuItemTest, EntriesMirrorTheirActionAndLeaveWithIt)
{
    auto action = std::make_unique<QAction>("Start");
    action->setCheckable(true);
    QMenu menu;
    TActionMenuItem *plain = NewActionMenuItem(action.get());
    TActionLeaveMenuItem *leaving = NewActionLeaveMenuItem(action.get(), /*radioItem=*/true);
    // QMenu::addAction takes no ownership, so the menu is made the parent to delete this entry.
    plain->setParent(&menu);
    menu.addAction(plain);
    menu.addAction(leaving);
    EXPECT_EQ(leaving->text(), "Start");
    EXPECT_NE(leaving->actionGroup(), nullptr);

    action->setText("Stop");
    action->setEnabled(false);
    EXPECT_EQ(plain->text(), "Stop");
    EXPECT_FALSE(leaving->isEnabled());

    // A disabled QAction ignores trigger(), so it is enabled again first. The count of 1 also
    // shows that the mirrored checked state does not set off a second trigger.
    action->setEnabled(true);
    int triggered = 0;
    QObject::connect(action.get(), &QAction::triggered, [&triggered] { ++triggered; });
    leaving->trigger();
    EXPECT_EQ(triggered, 1);
    EXPECT_TRUE(action->isChecked());
    EXPECT_TRUE(plain->isChecked());

    // Both entries outlive the action differently: the leaving one drops out of the menu, while
    // the plain one stays with a null action. The test does not touch the leaving entry after
    // this.
    action.reset();
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().front(), plain);
    EXPECT_EQ(plain->Action(), nullptr);
}

} // namespace
} // namespace kelvara
