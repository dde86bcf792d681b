/*
 * Drives a comment box with synthetic mouse events and checks its geometry, cursor, colours,
 * stored form and printed picture. The fixture puts one comment into a parent widget; Send
 * delivers a single event, and Drag strings press, move and release together. Where a left press
 * lands decides the outcome: edges and corners size the box, the middle moves it, and the handle
 * at the bottom starts a drag through the drag machine.
 */
#include "chunkfiles/ChunkTestSupport.h"
#include "display/graph/ChangeCounter.h"
#include "display/graph/TComment.h"
#include "display/graph/TCommentSettings.h"
#include "display/graph/TMouseTroughLabel.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using testing::TChangeCounter;

// A 120 x 60 comment at (40, 30) of a graph-sized parent.
class CommentTest : public ::testing::Test
{
protected:
    CommentTest()
    {
        FParent.resize(400, 300);
        // The parent owns the comment and deletes it. Created before the parent is shown, the
        // comment appears with it; a child added later needs its own show call.
        FComment = new TComment(&FParent);
        FComment->setGeometry(40, 30, 120, 60);
        FParent.show();
    }

    // A mouse event at `local` of `target`, positions in the parent as Qt gives them.
    static void Send(QWidget &target, QEvent::Type type, QPoint local, Qt::MouseButton button)
    {
        // Qt lists the buttons still down: the released one is gone at release, while a move names
        // no button and reports the held one here.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type,
                          QPointF(local),
                          QPointF(target.mapToGlobal(local)),
                          type == QEvent::MouseMove ? Qt::NoButton : button,
                          held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &event);
    }
    // Press at `from`, move by (dx, dy), release: the way a user drags, with the positions
    // in the grabbing widget's coordinates of each moment.
    void Drag(QWidget &target, QPoint from, QPoint by, Qt::MouseButton button = Qt::LeftButton)
    {
        // The press is kept in parent coordinates because the target moves during the drag. Point
        // (30, 30) of a comment at (40, 30) is (70, 60) in the parent; a shift of (7, -8) gives
        // (77, 52), which is (30, 30) again once the comment stands at (47, 22).
        const QPoint pressInParent = target.mapTo(&FParent, from);
        Send(target, QEvent::MouseButtonPress, from, button);
        Send(target, QEvent::MouseMove, target.mapFrom(&FParent, pressInParent + by), button);
        Send(target,
             QEvent::MouseButtonRelease,
             target.mapFrom(&FParent, pressInParent + by),
             button);
    }

    QWidget FParent;
    TComment *FComment;
};

TEST_F(CommentTest, PartsShapeAndPicture)
{
    // The handle is 10 wide, centred on 120 from 55 to 65, and rests on the bottom edge. The label
    // ends at 5 + 48 = 53, where the handle begins.
    EXPECT_EQ(FComment->DragRect(), (TRect{55, 53, 65, 60}));
    EXPECT_EQ(FComment->Label().geometry(), QRect(5, 5, 110, 48));
    EXPECT_TRUE(FComment->Label().WordWrap());
    EXPECT_FALSE(FComment->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(FComment->mask().contains(QPoint(3, 3)));
    EXPECT_TRUE(FComment->mask().contains(QPoint(120, 30)));

    const QImage shot = FComment->Snapshot();
    EXPECT_EQ(shot.pixel(3, 30), qRgb(255, 255, 96));
    EXPECT_EQ(shot.pixel(60, 57), qRgb(255, 0, 0));
    // The raised bevel: light at the left, dark at the right.
    EXPECT_EQ(shot.pixel(0, 30), RgbToPixel(ColorToRGB(clBtnHighlight)));
    EXPECT_EQ(shot.pixel(119, 30), RgbToPixel(ColorToRGB(clBtnShadow)));
    EXPECT_EQ(shot.pixel(1, 30), qRgb(255, 255, 96));
}

TEST_F(CommentTest, LeftPressesMoveOrSizeInTheParentButTheRightDoesNot)
{
    struct TCase
    {
        const char *Name;
        QPoint At;
        QPoint By;
        Qt::MouseButton Button;
        QRect Bounds;
    };
    // A corner moves two edges: left 40 - 10 = 30 widens the box to 130, and top 30 + 5 = 35 cuts
    // its height to 55. The right edge takes only the horizontal part, 120 + 20 = 140.
    const TCase cases[] = {
        {"top-left corner sizes", {3, 3}, {-10, 5}, Qt::LeftButton, {30, 35, 130, 55}},
        {"the middle moves", {30, 30}, {7, -8}, Qt::LeftButton, {47, 22, 120, 60}},
        {"the right edge sizes", {117, 30}, {20, 20}, Qt::LeftButton, {40, 30, 140, 60}},
        {"the right button does nothing", {3, 3}, {-10, 5}, Qt::RightButton, {40, 30, 120, 60}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        FComment->setGeometry(40, 30, 120, 60);
        Drag(*FComment, c.At, c.By, c.Button);
        EXPECT_EQ(FComment->geometry(), c.Bounds);
        EXPECT_FALSE(FComment->Tracking());
    }

    // Grabbed through the label, which passes the mouse on; the comment stays behind a
    // sibling that lies above it.
    QWidget above(&FParent);
    above.setGeometry(0, 0, 10, 10);
    above.show();
    const auto stacking = [&] { return FParent.children().indexOf(FComment); };
    const qsizetype before = stacking();
    FComment->setGeometry(40, 30, 120, 60);
    int moved = 0;
    FComment->OnMoved = [&](TCustomSizeableControl &) { ++moved; };
    // Label point (20, 20) is (25, 25) of the comment, in the zone that moves. The whole drag
    // reports a single move.
    Drag(FComment->Label(), {20, 20}, {5, 6});
    EXPECT_EQ(FComment->geometry(), QRect(45, 36, 120, 60));
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(stacking(), before);
    EXPECT_LT(stacking(), FParent.children().indexOf(&above));
}

TEST_F(CommentTest, CursorShowsTheZoneAndTheHandleStartsADrag)
{
    Send(*FComment, QEvent::MouseMove, {3, 3}, Qt::NoButton);
    EXPECT_EQ(FComment->CursorShape(), TCursorShape::crSizeNWSE);
    Send(*FComment, QEvent::MouseMove, {118, 2}, Qt::NoButton);
    EXPECT_EQ(FComment->CursorShape(), TCursorShape::crSizeNESW);
    Send(*FComment, QEvent::MouseMove, {60, 56}, Qt::NoButton);
    EXPECT_EQ(FComment->CursorShape(), TCursorShape::crCross);

    Send(*FComment, QEvent::MouseButtonPress, {60, 56}, Qt::LeftButton);
    EXPECT_EQ(TPaintedControl::DragMachine().Source(), FComment);
    EXPECT_FALSE(FComment->Tracking());
    // The drag machine is reached through the class, not through this comment, so a drag left open
    // could last into later tests.
    TPaintedControl::DragMachine().Cancel();
}

TEST_F(CommentTest, SettingsRecolourTheComment)
{
    TCommentSettings &settings = FComment->Settings();
    // The low byte is red: 0x60FFFF is the yellow (255, 255, 96) seen in the picture test.
    EXPECT_EQ(FComment->Color(), 0x60FFFFu);
    EXPECT_EQ(FComment->FontColor(), 0u);
    TChangeCounter changes;
    settings.OnChange = {&changes, &TChangeCounter::Changed};
    settings.SetBackGndColor(0x112233);
    settings.SetBackGndColor(0x112233);
    EXPECT_EQ(changes.Count, 1);
    EXPECT_EQ(FComment->Color(), 0x112233u);
    EXPECT_EQ(FComment->Label().Color(), 0x112233u);

    TCommentSettings looks;
    looks.SetBackGndColor(0xFFFFFF);
    looks.SetTextColor(0x0000FF);
    // The colours go into the comment's existing settings object, so the reference taken at the
    // top still reads them below.
    FComment->SetSettings(looks);
    EXPECT_EQ(FComment->Color(), 0xFFFFFFu);
    EXPECT_EQ(FComment->Label().Font().Color, 0x0000FFu);
    // The comment's colour set directly is taken by its settings.
    FComment->SetColor(0x445566);
    EXPECT_EQ(settings.BackGndColor(), 0x445566u);
}

TEST_F(CommentTest, SavesAndLoadsItsGroup)
{
    using namespace chunk_test;
    FComment->Strings().SetActiveLanguage(1033);
    FComment->SetCaption(u"Peak");
    TOpenIFF file;
    PChunkItem chunk = file.IFF->Root();
    bool parent = true;
    FComment->SaveToIFFStream(file.IFF, chunk, parent, 0);
    // RECT stores edges, not a size: right is 40 + 120 = 160 and bottom 30 + 60 = 90. The caption
    // is filed under the active language, 1033.
    EXPECT_EQ(file.Bytes(),
              Riff("COMM",
                   Chunk("RECT", LE(40) + LE(30) + LE(160) + LE(90))
                       + Riff("MLTX", Chunk(LE(1033), Utf16("Peak")))));

    TComment *other = new TComment(&FParent);
    other->Strings().SetActiveLanguage(1033);
    other->LoadFromIFFStream(file.IFF, chunk, 0);
    EXPECT_EQ(other->geometry(), QRect(40, 30, 120, 60));
    EXPECT_EQ(other->Caption(), u"Peak");
    EXPECT_EQ(other->Label().Caption(), u"Peak");
}

TEST_F(CommentTest, PrintsARoundedBoxAtTheCentre)
{
    FComment->SetCaption(u"Note");
    QImage page(300, 200, QImage::Format_RGB32);
    page.fill(Qt::white);
    TCanvas canvas(page);
    canvas.Font = FComment->Label().Font();
    TCommentSettings looks;
    looks.SetBackGndColor(0x00FF00);
    // The box spans 90 to 210 across and 70 to 130 down, so (95, 75) is inside it and (85, 100)
    // left of it. The green comes from looks, which is used in place of the comment's own colours.
    FComment->PrintTo(canvas, {150, 100}, &looks);
    // Same resolution: the box is the comment's size around the centre.
    EXPECT_EQ(page.pixel(150, 100), qRgb(0, 255, 0));
    EXPECT_EQ(page.pixel(95, 75), qRgb(0, 255, 0));
    EXPECT_EQ(page.pixel(85, 100), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(90, 70), qRgb(255, 255, 255)); // outside the rounded corner
}

} // namespace
} // namespace kelvara
