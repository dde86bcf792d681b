/*
 * Drives a real graph widget through adding, moving, cloning, saving and deleting comments and
 * their arrows, and checks the outcome by geometry, by pixels and by usage traces. A comment keeps
 * a relative anchor (FX, FY) and an arrow a relative target (rX, rY); RelToScreen turns both into
 * pixels counted from the draw rect's corner, which is what the geometry checks compare. Arrows
 * are XORed onto the plot, so snapshots taken before and after a step must match once its arrows
 * are gone. The fixture builds the global state that the graph needs before creating it, and takes
 * it down again after the graph is destroyed.
 */
#include "GraphTestSignals.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/AppIni.h"
#include "common/RangeVariant.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "display/graph/TComment.h"
#include "display/graph/TCommentSettings.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/graph/core/CommentPlacement.h"
#include "display/lines/TCustomScale.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TScaleSettings.h"
#include "display/lines/TSinkLine.h"
#include "foundation/TOwned.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/TMemIniFile.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/SignalTestSupport.h"
#include "support/CatalogueTexts.h"
#include "support/ScriptedDialogs.h"
#include "support/TemporaryFolder.h"
#include "support/UsageTraces.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using testing::LastTrace;

// A graph whose Ctrl key the test holds.
class TCtrlGraph : public TDXGraph
{
public:
    using TDXGraph::TDXGraph;
    bool Ctrl = false;

protected:
    // Replaces the keyboard query, so a test decides by the flag whether a move counts as a Ctrl
    // move.
    bool CtrlKeyDown() const override { return Ctrl; }
};

// A shown graph of its own on black with white arrows, a manual message loop, usage
// statistics, scripted dialogs and a settings file in a temporary folder.
class DXGraphCommentsTest : public ::testing::Test
{
protected:
    // Texts, the variant type, images and display settings are set up before the graph is
    // constructed, and the message loop is made current first as well. The destructor undoes these
    // after the graph is gone.
    DXGraphCommentsTest()
    {
        test::FillTextTablesFromCatalogue();
        RegisterRangeVariantType();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        SetCurrentMessageLoop(&Loop);
        CreateUsageStatistics(u"test");
        // Any settings state left from earlier is dropped before the name changes, so that stored
        // answers are read from and written to this test's own folder.
        FinalizeAppIni();
        SetAppIniFileName((Folder.Path() / "Kelvara.ini").u16string());
        ClearRememberedAnswers();
        Graph = std::make_unique<TCtrlGraph>();
        Graph->resize(500, 400);
        // Black under white makes XOR results easy to predict: 0x000000 xor 0xFFFFFF gives
        // 0xFFFFFF, and a second pass gives 0x000000 again.
        Graph->Settings().SetBackGndColor(0x000000);
        Graph->Settings().SetCursorColor(0xFFFFFF);
        Graph->show();
        Source = testing::NewSource();
    }
    ~DXGraphCommentsTest() override
    {
        // The loop runs over a copy of the line list, so it stays valid even if disconnecting
        // changes the graph's own list. Lines let go of their sources before the graph and then
        // the source are released.
        for (TSinkLine *line : std::vector<TSinkLine *>(Graph->Lines())) {
            (void)line->DisconnectSources();
        }
        Graph.reset();
        Source = nullptr;
        // Objects handed to deleteLater are normally destroyed by an event loop, and the fixture
        // runs none. Flushing them here destroys them while the statistics, message loop and
        // display globals still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FreeUsageStatistics();
        SetCurrentMessageLoop(nullptr);
        ClearRememberedAnswers();
        FinalizeAppIni();
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
        UnregisterRangeVariantType();
    }

    // A failed ASSERT returns from this helper only, not from the calling test; the test then runs
    // on with the failure recorded.
    void AddLine() { ASSERT_NE(Graph->Add(Source.Get(), TAlign::alLeft), nullptr); }
    // A comment's bounds in the graph's client area.
    TRect Bounds(const QWidget &comment) const
    {
        // Widget positions count from the outer edge and include the border, so it is subtracted
        // to get client coordinates. QRect::right() is the last column inside, hence the + 1: the
        // bounds returned here exclude Right and Bottom.
        const std::int32_t b = Graph->BorderWidth();
        const QRect g = comment.geometry();
        return {g.x() - b, g.y() - b, g.right() + 1 - b, g.bottom() + 1 - b};
    }
    TPoint Centre(const QWidget &comment) const
    {
        // The result counts from the draw rect's top left corner, not from the client area, so it
        // can be compared directly with RelToScreen and with arrow bounds.
        return CommentCentre(Bounds(comment), Graph->DrawRect());
    }
    // Moves the comment so that its client bounds start at (x, y).
    void MoveTo(QWidget &comment, std::int32_t x, std::int32_t y)
    {
        // This is a plain widget move, like one by the user: the graph reacts to it by limiting
        // the position, updating the anchor and shifting the arrow starts. Read the bounds again
        // afterwards, as they may differ from what was asked for.
        comment.move(x + Graph->BorderWidth(), y + Graph->BorderWidth());
    }
    // Centre and arrow ends lie where the anchors put them now.
    void ExpectOnAnchors(TCustomComment &comment, std::int32_t index)
    {
        const TRect d = Graph->DrawRect();
        const TPoint anchored = Graph->RelToScreen(comment.FX, comment.FY, d);
        // One pixel of tolerance covers the rounding between a relative anchor and a centre taken
        // from whole-pixel bounds. Arrow ends are compared exactly, since their starts must equal
        // the centre itself.
        EXPECT_LE(std::abs(Centre(comment).X - anchored.X), 1);
        EXPECT_LE(std::abs(Centre(comment).Y - anchored.Y), 1);
        for (const TArrow &arrow : Graph->CommentLines(index)) {
            EXPECT_EQ((TPoint{arrow.Bounds.Right, arrow.Bounds.Bottom}),
                      Graph->RelToScreen(arrow.rX, arrow.rY, d));
            EXPECT_EQ((TPoint{arrow.Bounds.Left, arrow.Bounds.Top}), Centre(comment));
        }
    }
    // The draw rect's pixels of a snapshot.
    QImage Plot()
    {
        const TRect d = Graph->DrawRect();
        const std::int32_t b = Graph->BorderWidth();
        // The snapshot includes the border, so the copy starts at border plus draw rect. The draw
        // rect's Right and Bottom are inside it, hence the + 1 on both sizes.
        return Graph->Snapshot().copy(b + d.Left, b + d.Top, d.Width() + 1, d.Height() + 1);
    }

    // Members are destroyed in reverse order, so the folder outlives everything that may still use
    // the settings file, and the loop outlives the graph.
    testing::TTemporaryFolder Folder;
    testing::TScriptedDialogs Dialogs;
    TManualMessageLoop Loop;
    std::unique_ptr<TCtrlGraph> Graph;
    TComPtr<signal_test::TBufferSource> Source;
};

TEST_F(DXGraphCommentsTest, ANewCommentIsCentredAndMovedCommentsStayInsideTheDrawRect)
{
    const TRect d = Graph->DrawRect();
    // Passing -1 for position and size asks for the defaults: a width of 100, centred in the draw
    // rect.
    TCustomComment *comment = Graph->AddComment(u"x", -1, -1, -1, -1);
    EXPECT_EQ(comment->Caption(), u"x");
    EXPECT_EQ(comment->width(), 100);
    EXPECT_EQ(Bounds(*comment).Left, (d.Left + d.Right - 100) / 2);
    EXPECT_EQ(comment->toolTip().toStdU16String(), CommentHint());
    EXPECT_EQ(comment->Settings().BackGndColor(),
              Graph->Settings().CommentSettings().BackGndColor());
    // A comment alone, without any line in the graph, is enough to enable both actions.
    EXPECT_TRUE(Graph->acRemoveAllComments->EnabledWanted());
    EXPECT_TRUE(Graph->acClear->EnabledWanted());
    ASSERT_NE(Graph->CommentPopup(), nullptr);
    // A second comment at a point, with its own size.
    TCustomComment *second = Graph->AddComment(u"y", 100, 80, 60, 30);
    // The point is the centre, not the corner: 100 - 60 / 2 = 70 and 80 - 30 / 2 = 65, which gives
    // 130 and 95 on the far sides.
    EXPECT_EQ(Bounds(*second), (TRect{70, 65, 130, 95}));

    // The centre stops at X = W (one past the last column) and Y = H - 1.
    const std::int32_t w = d.Right - d.Left + 1;
    const std::int32_t h = d.Bottom - d.Top + 1;
    MoveTo(*comment, d.Right + 200, d.Bottom + 200);
    EXPECT_EQ(Centre(*comment), (TPoint{w, h - 1}));
    MoveTo(*comment, -500, -500);
    EXPECT_EQ(Centre(*comment), (TPoint{0, 0}));
    // The anchor follows the user's moves.
    EXPECT_EQ(Graph->RelToScreen(comment->FX, comment->FY, d), (TPoint{0, 0}));
}

TEST_F(DXGraphCommentsTest, CommentsAndArrowTargetsStayOnTheSignalWhenScrolledAndResized)
{
    AddLine();
    const TRect d = Graph->DrawRect();
    TCustomComment *comment = Graph->AddComment(u"peak", d.Left + 150, d.Top + 100, -1, -1);
    Graph->AddCommentLine(comment, 0.5, 0.5);
    ASSERT_EQ(Graph->CommentLines(0).size(), 1U);
    ExpectOnAnchors(*comment, 0);
    const TFloatPoint anchor{comment->FX, comment->FY};

    Graph->ScrollBar().SetMinMax(0.25, 0.75);
    EXPECT_EQ(Graph->ScrollBar().Bounds(), (TBounds{0.25, 0.75}));
    // Compared exactly: scrolling must move the widget to suit the anchor and must not compute the
    // anchor anew from rounded pixels, or comments would drift with each scroll.
    EXPECT_EQ((TFloatPoint{comment->FX, comment->FY}), anchor);
    ExpectOnAnchors(*comment, 0);
    EXPECT_EQ(Graph->CommentLines(0)[0].rX, 0.5);

    Graph->resize(640, 480);
    // Makes sure that the resize really changed the draw rect; otherwise the checks below would
    // pass without testing anything.
    EXPECT_NE(Graph->DrawRect(), d);
    EXPECT_EQ((TFloatPoint{comment->FX, comment->FY}), anchor);
    ExpectOnAnchors(*comment, 0);
}

TEST_F(DXGraphCommentsTest, MovingACommentMovesTheArrowStartsAndWithCtrlTheTargets)
{
    const TRect d = Graph->DrawRect();
    TCustomComment *comment = Graph->AddComment(u"c", d.Left + 100, d.Top + 100, 40, 20);
    Graph->AddCommentLine(comment, 0.75, 0.25);
    // A copy, not a reference, because the moves below change the stored arrow.
    const TArrow before = Graph->CommentLines(0)[0];
    MoveTo(*comment, Bounds(*comment).Left + 10, Bounds(*comment).Top + 5);
    TArrow after = Graph->CommentLines(0)[0];
    EXPECT_EQ(after.Bounds.Left, before.Bounds.Left + 10);
    EXPECT_EQ(after.Bounds.Top, before.Bounds.Top + 5);
    EXPECT_EQ(after.Bounds.BottomRight(), before.Bounds.BottomRight());
    EXPECT_EQ(after.rX, 0.75);

    Graph->Ctrl = true;
    MoveTo(*comment, Bounds(*comment).Left - 20, Bounds(*comment).Top + 10);
    after = Graph->CommentLines(0)[0];
    // Measured from the first state: the earlier move without Ctrl left the target alone, so only
    // this move's -20 and +10 show up in it.
    EXPECT_EQ(after.Bounds.Right, before.Bounds.Right - 20);
    EXPECT_EQ(after.Bounds.Bottom, before.Bounds.Bottom + 10);
    // The relative target has to follow the shifted pixels, or the next repaint or resize would
    // put the arrow back on its old target.
    EXPECT_EQ(Graph->RelToScreen(after.rX, after.rY, d), after.Bounds.BottomRight());

    // While the graph places its comments itself, targets never move along.
    Graph->SetCommentHoldSetPos(true);
    // Ctrl is still held here, so it is the hold flag alone that keeps the target in place.
    MoveTo(*comment, Bounds(*comment).Left + 30, Bounds(*comment).Top);
    Graph->SetCommentHoldSetPos(false);
    EXPECT_EQ(Graph->CommentLines(0)[0].Bounds.BottomRight(), after.Bounds.BottomRight());
}

TEST_F(DXGraphCommentsTest, ArrowsAreDrawnXorSoThatEveryChangeLeavesNoTrace)
{
    const QImage empty = Plot();
    TCustomComment *comment = Graph->AddComment(u"c", 60, 60, 40, 20);
    const QImage withComment = Plot();
    TArrow arrow;
    arrow.Bounds = {20, 20, 200, 150};
    Graph->XorCommentArrow(arrow);
    const QImage drawn = Plot();
    EXPECT_NE(drawn, withComment);
    // (110, 85) is the middle of the line from (20, 20) to (200, 150) and lies clear of the
    // comment. The mask drops the alpha byte, which says nothing about the colour.
    EXPECT_EQ(drawn.pixel(110, 85) & 0xFFFFFF, 0xFFFFFFu);
    Graph->XorCommentArrow(arrow);
    EXPECT_EQ(Plot(), withComment);

    // Two arrows go with their comment; a repaint draws what is left.
    Graph->AddCommentLine(comment, 0.8, 0.2);
    Graph->AddCommentLine(comment, 0.2, 0.1);
    EXPECT_NE(Plot(), withComment);
    // Arrows drawn one by one as they are added and arrows drawn by a full repaint must leave the
    // same state, since the deletion below erases them by XOR from the repainted picture.
    Graph->Repaint();
    const QImage arrows = Plot();
    Graph->DeleteComment(comment);
    EXPECT_EQ(Plot(), empty);
    EXPECT_NE(arrows, empty);
    EXPECT_FALSE(Graph->acRemoveAllComments->EnabledWanted());
    EXPECT_FALSE(Graph->acClear->EnabledWanted());
    // Another graph's comment is not deleted.
    TDXGraph other;
    TCustomComment *foreign = other.AddComment(u"o", -1, -1, -1, -1);
    // Both calls get a comment that this graph does not own, and must leave it and its arrow list
    // untouched.
    Graph->DeleteComment(foreign);
    Graph->AddCommentLine(foreign, 0.5, 0.5);
    EXPECT_EQ(other.Comments().size(), 1U);
    EXPECT_TRUE(other.CommentLines(0).empty());
}

TEST_F(DXGraphCommentsTest, TheArrowMenuDeletesTheRightClickedArrow)
{
    TCustomComment *comment = Graph->AddComment(u"c", 60, 60, 40, 20);
    const QImage before = Plot();
    for (const double x : {0.3, 0.6, 0.9}) {
        Graph->AddCommentLine(comment, x, 0.5);
    }
    // The pair holds the comment's index and then the arrow's, so {0, 1} picks the arrow at 0.6.
    // The ones at 0.3 and 0.9 remain, and 0.9 moves down to index 1.
    Graph->SetRightClickLine({0, 1});
    ASSERT_NE(Graph->LinePopup(), nullptr);
    ASSERT_EQ(Graph->LinePopup()->actions().size(), 1);
    Graph->LinePopup()->actions()[0]->trigger();
    ASSERT_EQ(Graph->CommentLines(0).size(), 2U);
    EXPECT_EQ(Graph->CommentLines(0)[1].rX, 0.9);
    // With two arrows left, index 2 is past the end, and there is no comment 3; both calls do
    // nothing. Deleting {0, 0} twice then empties the list, because the second arrow moves down to
    // index 0.
    Graph->DeleteCommentLine({0, 2});
    Graph->DeleteCommentLine({3, 0});
    Graph->DeleteCommentLine({0, 0});
    Graph->DeleteCommentLine({0, 0});
    EXPECT_TRUE(Graph->CommentLines(0).empty());
    EXPECT_EQ(Plot(), before);
}

TEST_F(DXGraphCommentsTest, ACommentCarriesItsAnchorAndArrowsInItsChunks)
{
    TCustomComment *comment = Graph->AddComment(u"note", 120, 90, 80, 40);
    Graph->AddCommentLine(comment, 0.125, 0.25);
    Graph->AddCommentLine(comment, 0.5, 0.75);
    TMemoryStream stream;
    // The IFF stream works on the memory stream by pointer, so the memory stream is declared first
    // and is destroyed last.
    const TOwned<TIFFStream> iff = CreateOwned<TIFFStream>(&stream, false, false);
    PChunkItem chunk = iff->Root();
    bool parent = true;
    (void)Graph->SaveCommentToIFF(*comment, iff.get(), chunk, parent, 0);
    TIFFHelper fields(iff.get(), chunk);
    // The anchor takes two 8-byte coordinates, 16 bytes. Two arrows with two coordinates each take
    // 32 bytes, so the arrow count follows from the chunk's size.
    EXPECT_EQ(fields.GetSize(TFourChars::FromText("FCOO")), 16U);
    EXPECT_EQ(fields.GetSize(TFourChars::FromText("FCLI")), 32U);

    TCustomComment *loaded = Graph->AddCommentFromIFF(iff.get(), chunk, 0);
    EXPECT_EQ(loaded->Caption(), u"note");
    EXPECT_EQ(loaded->FX, comment->FX);
    EXPECT_EQ(loaded->FY, comment->FY);
    EXPECT_EQ(Bounds(*loaded), Bounds(*comment));
    // Loading appends to the graph's comments: the saved one stays at index 0, this one gets index
    // 1 and the next one index 2.
    ASSERT_EQ(Graph->CommentLines(1).size(), 2U);
    EXPECT_EQ(Graph->CommentLines(1)[1].rY, 0.75);
    // Option 0x4000 reads no arrows.
    TCustomComment *plain = Graph->AddCommentFromIFF(iff.get(), chunk, 0x4000);
    EXPECT_TRUE(Graph->CommentLines(2).empty());
    (void)plain;
}

TEST_F(DXGraphCommentsTest, ACloneLiesOnTopOfItsSourceWithOrWithoutArrows)
{
    TCustomComment *comment = Graph->AddComment(u"note", 120, 90, 80, 40);
    Graph->AddCommentLine(comment, 0.125, 0.25);
    // Qt keeps child widgets in stacking order, so a higher index among the children means nearer
    // the top.
    const auto stacking = [&](QWidget *w) { return Graph->children().indexOf(w); };

    TCustomComment *copy = Graph->CloneComment(*comment, false);
    EXPECT_EQ(copy->Caption(), u"note");
    EXPECT_EQ(Bounds(*copy), Bounds(*comment));
    EXPECT_TRUE(Graph->CommentLines(1).empty());
    EXPECT_GT(stacking(copy), stacking(comment));

    TCustomComment *withArrows = Graph->CloneComment(*comment, true);
    ASSERT_EQ(Graph->CommentLines(2).size(), 1U);
    EXPECT_EQ(Graph->CommentLines(2)[0].rX, 0.125);
    EXPECT_GT(stacking(withArrows), stacking(comment));
}

TEST_F(DXGraphCommentsTest, TheCommentMenuEditsClonesAndDeletesWithItsTrace)
{
    TCustomComment *comment = Graph->AddComment(u"old", 120, 90, 80, 40);
    QMenu *menu = Graph->CommentPopup();
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> items = menu->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text().toStdU16String(), UITexts.GetItem(0x10015C) + u"...");
    EXPECT_EQ(items[1]->text().toStdU16String(), UITexts.GetItem(0x100197));
    EXPECT_EQ(items[2]->text().toStdU16String(), UITexts.GetItem(0x100312));
    EXPECT_EQ(items[3]->text().toStdU16String(), UITexts.GetItem(0x1000D2));
    // A right click on the comment opens its menu for it.
    ASSERT_TRUE(comment->OnPopupMenu);
    EXPECT_TRUE(comment->OnPopupMenu({5, 5}));
    // Hiding the menu does not end its link to the comment: the items triggered below still act on
    // the one it was opened for.
    menu->hide();

    // The editor opens at the comment with its text; Cancel keeps it, OK sets it.
    TTextEditRequest seen;
    Dialogs.OnTextEdit = [&](TTextEditRequest &request) {
        // The request is copied before its text is overwritten. The callback sets a new text even
        // though it answers Cancel, which shows that the answer decides and not the text.
        seen = request;
        request.Text = u"new";
        return mrCancel;
    };
    items[0]->trigger();
    EXPECT_EQ(comment->Caption(), u"old");
    EXPECT_EQ(seen.Text, u"old");
    EXPECT_EQ(seen.Caption, UITexts.GetItem(0x10015C));
    const QPoint topLeft = comment->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ((TPoint{seen.X, seen.Y}), (TPoint{topLeft.x(), topLeft.y()}));
    EXPECT_EQ(LastTrace(), u"Graph.Comment.PopupMenu.Edit");
    Dialogs.OnTextEdit = [](TTextEditRequest &request) {
        request.Text = u"new";
        return mrOk;
    };
    QMouseEvent click(QEvent::MouseButtonDblClick,
                      QPointF(20, 10),
                      QPointF(comment->mapToGlobal(QPoint(20, 10))),
                      Qt::LeftButton,
                      Qt::LeftButton,
                      Qt::NoModifier);
    // A double click opens the same editor as the menu item but leaves a trace of its own.
    QCoreApplication::sendEvent(comment, &click);
    EXPECT_EQ(comment->Caption(), u"new");
    EXPECT_EQ(LastTrace(), u"Graph.Comment.DblClickEdit");

    items[1]->trigger();
    EXPECT_EQ(LastTrace(), u"Graph.Comment.PopupMenu.Clone");
    items[2]->trigger();
    EXPECT_EQ(LastTrace(), u"Graph.Comment.PopupMenu.CloneWithArrows");
    ASSERT_EQ(Graph->Comments().size(), 3U);
    // One comment and two clones make three. The menu still belongs to the original, so that one
    // goes and both clones stay.
    items[3]->trigger();
    EXPECT_EQ(LastTrace(), u"Graph.Comment.PopupMenu.Delete");
    EXPECT_EQ(Graph->Comments().size(), 2U);
    EXPECT_EQ(Graph->IndexOfComment(comment), -1);
}

TEST_F(DXGraphCommentsTest, TheHandleDroppedOnThePlotAddsAnArrowToTheDropPoint)
{
    auto *comment = dynamic_cast<TComment *>(Graph->AddComment(u"drag", 120, 90, 80, 40));
    ASSERT_NE(comment, nullptr);
    const QImage before = Plot();
    const TRect handle = comment->DragRect();
    const QPoint press(handle.Left + 3, handle.Top + 2);
    const TRect d = Graph->DrawRect();
    const TPoint drop{d.Left + 300, d.Top + 200};
    const std::int32_t b = Graph->BorderWidth();
    // Follows Qt's rules for mouse events: a move names no button but reports the left one as
    // held, while a release names the left button and reports none held. Everything goes to the
    // comment, which would also receive the moves in a real drag because it got the press.
    const auto send = [&](QEvent::Type type, QPoint global) {
        QMouseEvent event(type,
                          QPointF(comment->mapFromGlobal(global)),
                          QPointF(global),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(comment, &event);
    };
    Graph->SetSelected(false);
    send(QEvent::MouseButtonPress, comment->mapToGlobal(press));
    // Pressing a comment selects its graph.
    EXPECT_TRUE(Graph->Selected());
    // The first move stops 40 and 30 pixels short of the drop point, so the drag is under way and
    // its rubber line visible before the final move has to erase and redraw it.
    send(QEvent::MouseMove, Graph->mapToGlobal(QPoint(b + drop.X - 40, b + drop.Y - 30)));
    EXPECT_TRUE(TPaintedControl::DragMachine().Accepted());
    EXPECT_NE(Plot(), before);
    send(QEvent::MouseMove, Graph->mapToGlobal(QPoint(b + drop.X, b + drop.Y)));
    send(QEvent::MouseButtonRelease, Graph->mapToGlobal(QPoint(b + drop.X, b + drop.Y)));
    // The drag machine is shared by the painted controls, so a drag left open here would carry
    // over into later tests.
    EXPECT_EQ(TPaintedControl::DragMachine().Phase(), TDragMachine::TPhase::None);

    ASSERT_EQ(Graph->CommentLines(0).size(), 1U);
    const TArrow &arrow = Graph->CommentLines(0)[0];
    // ScreenToRel wants pixels from the draw rect's corner, so its origin is taken off the client
    // point, leaving (300, 200).
    const TFloatPoint expected = Graph->ScreenToRel(drop.X - d.Left, drop.Y - d.Top);
    EXPECT_EQ(arrow.rX, expected.rX);
    EXPECT_EQ(arrow.rY, expected.rY);
    // The rubber line is gone; only the arrow differs from before.
    Graph->XorCommentArrow(arrow);
    EXPECT_EQ(Plot(), before);
    // Draws the arrow again, so that the screen matches the arrow list; with XOR, a later erase
    // would otherwise paint it.
    Graph->XorCommentArrow(arrow);
}

TEST_F(DXGraphCommentsTest, TheGraphsLooksReachItsScalesAndComments)
{
    AddLine();
    ASSERT_GT(Graph->LeftScales().ScaleCount(), 0);
    TCustomScale &left = *Graph->LeftScales().GetScale(0);
    TCustomScale &bottom = *Graph->BottomScales().GetScale(0);
    TCustomComment *comment = Graph->AddComment(u"c", -1, -1, -1, -1);

    // Two ways to change the looks are checked: editing the nested settings in place, and
    // assigning a whole settings object. Both must reach scales that already exist.
    Graph->Settings().ScaleSettings().SetBackGndColor(0x123456);
    EXPECT_EQ(left.Settings()->BackGndColor(), 0x123456u);
    EXPECT_EQ(bottom.Settings()->BackGndColor(), 0x123456u);
    TScaleSettings scales;
    scales.SetBackGndColor(0x654321);
    Graph->Settings().SetScaleSettings(scales);
    EXPECT_EQ(left.Settings()->BackGndColor(), 0x654321u);
    Graph->Settings().CommentSettings().SetBackGndColor(0x00FF00);
    EXPECT_EQ(comment->Color(), 0x00FF00u);

    // Reset gives a scale that stays (one without lines) the display looks again.
    QPointer<TCustomScale> spare = Graph->NewScale(TObjectPosition::opRight);
    ASSERT_NE(spare, nullptr);
    EXPECT_EQ(spare->Settings()->BackGndColor(), 0x654321u);
    Graph->Reset();
    EXPECT_TRUE(Graph->Comments().empty());
    ASSERT_NE(spare, nullptr);
    const TColor display = DisplayLooks().ScaleSettings().BackGndColor();
    // The display's colour has to differ from the one set above, or the last check could not tell
    // a reset scale from an unchanged one.
    ASSERT_NE(display, 0x654321u);
    EXPECT_EQ(spare->Settings()->BackGndColor(), display);
}

TEST_F(DXGraphCommentsTest, TheButtonsAndTheMenuAddCommentsAndRemoveAllAsks)
{
    QToolBar *toolbar = Graph->ToolbarRight();
    ASSERT_NE(toolbar, nullptr);
    // Finds the button through the action it carries, whatever its place in the toolbar, and
    // returns null if there is none.
    const auto buttonOf = [&](QAction *action) -> QToolButton * {
        for (QAction *item : toolbar->actions()) {
            auto *button = qobject_cast<QToolButton *>(toolbar->widgetForAction(item));
            if (button != nullptr && button->defaultAction() == action) {
                return button;
            }
        }
        return nullptr;
    };
    QToolButton *add = buttonOf(Graph->acAddComment);
    QToolButton *removeAll = buttonOf(Graph->acRemoveAllComments);
    ASSERT_NE(add, nullptr);
    ASSERT_NE(removeAll, nullptr);
    EXPECT_TRUE(add->isEnabled());
    EXPECT_FALSE(removeAll->isEnabled());
    add->click();
    ASSERT_EQ(Graph->Comments().size(), 1U);
    EXPECT_EQ(Graph->Comments()[0]->Caption(), UITexts.GetItem(0x10015C));
    EXPECT_EQ(LastTrace(), u"Graph.Comments.Add");
    EXPECT_TRUE(removeAll->isEnabled());

    // From the graph menu: at the menu's point.
    ASSERT_TRUE(Graph->Popup()->actions().contains(Graph->acAddComment));
    ASSERT_TRUE(Graph->OnPopupMenu);
    // Opening the menu gives the graph the point at which the action then centres the new comment;
    // the tool button's click above had no such point.
    ASSERT_TRUE(Graph->OnPopupMenu({150, 120}));
    Graph->acAddComment->trigger();
    Graph->Popup()->hide();
    ASSERT_EQ(Graph->Comments().size(), 2U);
    const TRect placed = Bounds(*Graph->Comments()[1]);
    EXPECT_EQ((placed.Left + placed.Right) / 2, 150);
    EXPECT_EQ((placed.Top + placed.Bottom) / 2, 120);

    // The answers are used up in order: the first click gets No and keeps both comments, the
    // second gets Yes.
    Dialogs.Answers = {{mrNo}, {mrYes}};
    removeAll->click();
    EXPECT_EQ(Graph->Comments().size(), 2U);
    EXPECT_EQ(LastTrace(), u"Graph.Comments.RemoveAll = No");
    ASSERT_EQ(Dialogs.Messages.size(), 1U);
    EXPECT_EQ(Dialogs.Messages[0].Text, UITexts.GetItem(0x10038D));
    removeAll->click();
    EXPECT_TRUE(Graph->Comments().empty());
    EXPECT_FALSE(removeAll->isEnabled());
    EXPECT_FALSE(Graph->acClear->EnabledWanted());

    // An answer stored for good is not asked again.
    {
        TAppIniUse use;
        // The key is the question's text number in decimal: 0x10038D = 1048576 + 909 = 1049485.
        // The block ends the use of the settings before the click looks the answer up.
        use.Ini().WriteInteger(u"Answers", u"1049485", mrNo);
        use.Ini().UpdateFile();
    }
    (void)Graph->AddComment(u"kept", -1, -1, -1, -1);
    removeAll->click();
    EXPECT_EQ(Graph->Comments().size(), 1U);
    // Still the two messages from before: the stored No was applied without a dialog, and the
    // comment stayed.
    EXPECT_EQ(Dialogs.Messages.size(), 2U);

    // Clearing the graph deletes every comment.
    Graph->Clear();
    EXPECT_TRUE(Graph->Comments().empty());
    EXPECT_FALSE(Graph->acClear->EnabledWanted());
}

} // namespace
} // namespace kelvara
