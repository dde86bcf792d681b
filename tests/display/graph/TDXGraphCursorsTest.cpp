/*
 * Tests a graph's cursors from the outside: the vertical and horizontal pairs, the zero line, the
 * value window and saving between the vertical cursors. A fixture builds one shown graph and one
 * signal source; a test adds the source as a line, switches cursors through setters or menu
 * actions, then reads back positions, action states, sink counts or snapshot pixels. Cursor
 * positions are fractions of the whole axis, whatever part the scroll bar shows. No event loop
 * runs here, so tests that close a window deliver the deferred deletions themselves. Images,
 * variant type and save formats live outside the fixture and have to be taken back.
 */
#include "GraphTestSignals.h"
#include "common/RangeVariant.h"
#include "display/graph/TCursorView.h"
#include "display/graph/TCursorWindow.h"
#include "display/graph/TCursorWindowXY.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/graph/core/TValueCollection.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TCustomScale.h"
#include "display/lines/TSinkLine.h"
#include "display/lines/TSourceScale.h"
#include "files/TDataFileFormats.h"
#include "foundation/InterfaceRoutines.h"
#include "platform/gui/TPaintedControl.h"
#include "signals/ISink.h"
#include "signals/SignalTestSupport.h"
#include "support/CatalogueTexts.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TObjectDragObject.h"
#include "ui/base/TToolbarDock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QMenu>
#include <QScreen>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using signal_test::TBufferSource;
using testing::NewSource;

// A shown graph of its own on black, without controls unless a line needs its base scale.
class DXGraphCursorsTest : public ::testing::Test
{
protected:
    // The global images and the graph module have to be up before the graph is built; the
    // destructor takes them down in the opposite order.
    DXGraphCursorsTest()
    {
        test::FillTextTablesFromCatalogue();
        RegisterRangeVariantType();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        Graph = std::make_unique<TDXGraph>();
        Graph->resize(400, 300);
        // Xor with black leaves a pen's colour as it is, so the pixel counts can look for pure
        // white and pure yellow.
        Graph->Settings().SetBackGndColor(0x000000);
        Graph->Settings().SetCursorColor(0xFFFFFF);
        Graph->show();
        A = NewSource();
    }
    ~DXGraphCursorsTest() override
    {
        // Loops over a copy of the list, because disconnecting a line can take it out of the
        // graph's own list during the loop.
        for (TSinkLine *line : std::vector<TSinkLine *>(Graph->Lines())) {
            (void)line->DisconnectSources();
        }
        Graph.reset();
        A = nullptr;
        // Objects released with deleteLater are destroyed here, after the graph and the source are
        // let go but before the module and the images they may use are finalized.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
        UnregisterRangeVariantType();
    }

    // A failed ASSERT leaves only this helper, not the calling test, which goes on without its
    // line.
    void AddLine() { ASSERT_NE(Graph->Add(A.Get(), TAlign::alLeft), nullptr); }
    // Needs the vertical cursors shown: GetVCursor returns null while they are hidden, and the
    // result is used unchecked.
    double V(std::int32_t i) const { return Graph->GetVCursor(i)->Position(); }
    bool Wanted(TJXAction *action) const { return action->EnabledWanted(); }

    // The pixel at (x, y) of the draw rect in a snapshot, which includes the border.
    QRgb Pixel(const QImage &image, std::int32_t x, std::int32_t y) const
    {
        const TRect d = Graph->DrawRect();
        const std::int32_t b = Graph->BorderWidth();
        // Shifts draw-rect coordinates by the border and the rect's own origin to reach image
        // coordinates; the mask drops alpha so that only red, green and blue are compared.
        return image.pixel(b + d.Left + x, b + d.Top + y) & 0xFFFFFF;
    }
    // Pixels of the draw-rect column `x` (row `y`) in the colour `rgb`.
    std::int32_t ColumnPixels(const QImage &image, std::int32_t x, QRgb rgb) const
    {
        std::int32_t n = 0;
        // The bound is inclusive because Height() is bottom minus top: a rect from 0 to 299 has
        // 300 rows but a Height() of 299.
        for (std::int32_t y = 0; y <= Graph->DrawRect().Height(); ++y) {
            n += Pixel(image, x, y) == (rgb & 0xFFFFFF) ? 1 : 0;
        }
        return n;
    }
    std::int32_t RowPixels(const QImage &image, std::int32_t y, QRgb rgb) const
    {
        std::int32_t n = 0;
        for (std::int32_t x = 0; x <= Graph->DrawRect().Width(); ++x) {
            n += Pixel(image, x, y) == (rgb & 0xFFFFFF) ? 1 : 0;
        }
        return n;
    }

    std::unique_ptr<TDXGraph> Graph;
    TComPtr<TBufferSource> A;
};

TEST_F(DXGraphCursorsTest, HiddenPairsKeepTheirPlaceAndResetWhileHiddenTakesTheVisibleWindow)
{
    AddLine();
    Graph->ScrollBar().SetMinMax(0.25, 0.75);
    EXPECT_FALSE(Wanted(Graph->FAcResetCursors));
    Graph->SetShowVCursors(true);
    ASSERT_EQ(Graph->VCursorCount(), 2);
    // A reset puts the pair at 25 % and 75 % of the visible window: with 0.25 to 0.75 shown, 0.25
    // + 0.25 * 0.5 = 0.375 and 0.25 + 0.75 * 0.5 = 0.625.
    EXPECT_NEAR(V(0), 0.375, 1e-12);
    EXPECT_NEAR(V(1), 0.625, 1e-12);
    EXPECT_TRUE(Wanted(Graph->FAcResetCursors));
    EXPECT_TRUE(Graph->ScrollBar().CursorMarksShown());
    Graph->SetVerticalCursorPositions(0.3, 0.6);
    EXPECT_NEAR(Graph->ScrollBar().GetCursorPosition(1), 0.6, 1e-12);

    Graph->SetShowVCursors(false);
    // Hidden cursors count as absent, with a count of 0 and null for each index, yet their
    // positions are kept and return when the pair is shown again.
    EXPECT_EQ(Graph->VCursorCount(), 0);
    EXPECT_EQ(Graph->GetVCursor(0), nullptr);
    EXPECT_FALSE(Graph->ScrollBar().CursorMarksShown());
    EXPECT_FALSE(Wanted(Graph->FAcResetCursors));
    Graph->SetShowVCursors(true);
    EXPECT_NEAR(V(0), 0.3, 1e-12);
    EXPECT_NEAR(V(1), 0.6, 1e-12);

    Graph->SetShowVCursors(false);
    // Resetting while hidden changes the kept positions, so the pair comes back at the window's
    // quarters and not at 0.3 and 0.6.
    Graph->ResetVCursors();
    Graph->SetShowVCursors(true);
    EXPECT_NEAR(V(0), 0.375, 1e-12);
    EXPECT_NEAR(V(1), 0.625, 1e-12);
    // An index outside the pair gives null, on either side.
    EXPECT_EQ(Graph->GetVCursor(2), nullptr);
    EXPECT_EQ(Graph->GetVCursor(-1), nullptr);

    // Horizontal cursors reset to 20 % and 80 % of the vertical window.
    Graph->SetShowHCursors(true);
    EXPECT_NEAR(Graph->GetHCursor(0)->Position(), 0.2, 1e-12);
    EXPECT_NEAR(Graph->GetHCursor(1)->Position(), 0.8, 1e-12);
}

TEST_F(DXGraphCursorsTest, SnappingRoundsToTheBaseScaleSampleSteps)
{
    A->SetDataSize(10);
    AddLine();
    const auto *base = dynamic_cast<const TSourceScale *>(Graph->BaseScale());
    ASSERT_NE(base, nullptr);
    // Ten steps over the axis make one step 0.1 wide, which the expected values below rest on.
    ASSERT_DOUBLE_EQ(base->SampleStepCount(), 10);
    Graph->SetShowVCursors(true);
    const struct
    {
        // Positions are rounded to whole steps, with ties going to the even step: 0.45 is step 4.5
        // and becomes 4, 0.95 is step 9.5 and becomes 10, while 0.451 is past the tie and becomes
        // 5.
        double From, To;
    } cases[] = {{0.437, 0.4}, {0.45, 0.4}, {0.451, 0.5}, {0.95, 1}};
    for (const auto &c : cases) {
        // Snapping is off while the raw position is set, so it is the switching on that moves the
        // cursor, and one case can't affect the next.
        Graph->SetSnapVCursors(false);
        Graph->SetVerticalCursorPositions(c.From, c.From);
        Graph->SetSnapVCursors(true);
        EXPECT_NEAR(V(0), c.To, 1e-12) << c.From;
        EXPECT_TRUE(Graph->acSnapVCursors->isChecked());
    }
    // Absolute cursors never snap.
    Graph->SetSnapVCursors(false);
    Graph->SetVCursorsAbsolute(true);
    Graph->SetVerticalCursorPositions(0.437, 0.437);
    Graph->SetSnapVCursors(true);
    EXPECT_NEAR(V(0), 0.437, 1e-12);
}

TEST_F(DXGraphCursorsTest, TheZeroLineStandsWhereTheTimeAxisPassesZero)
{
    // Five samples at 1 kHz, one before the trigger: −1 ms … 3 ms.
    A->SetDataSize(4);
    // One pre-sample against a data size of 4 puts time zero a quarter of the way along the axis,
    // hence the 0.25 below.
    A->SetPreSamples(1);
    AddLine();
    Graph->SetShowZeroH(true);
    ASSERT_NE(Graph->ZeroCursor(), nullptr);
    EXPECT_NEAR(Graph->ZeroCursor()->Position(), 0.25, 1e-12);
    EXPECT_TRUE(Graph->acShowZeroH->isChecked());

    const std::int32_t x = Graph->ZeroCursor()->nScreenPos;
    EXPECT_EQ(x,
              VCursorScreenPos(0.25, Graph->ScrollBar().Bounds(), Graph->DrawRect().Width() + 1));
    const QImage image = Graph->Snapshot();

    const std::int32_t height = Graph->DrawRect().Height() + 1;
    // Dash-dotted in $00FFFF xor black: yellow, with gaps.
    const std::int32_t yellow = ColumnPixels(image, x, qRgb(0xFF, 0xFF, 0x00));
    // Bounds for a broken line: more than a third of the rows lit rules out a few stray dots, and
    // at least a few rows unlit rules out a solid line.
    EXPECT_GT(yellow, height / 3);
    EXPECT_LT(yellow, height - 4);
    // Three columns further on nothing is yellow, so the line is narrow and drawn once.
    EXPECT_EQ(ColumnPixels(image, x + 3, qRgb(0xFF, 0xFF, 0x00)), 0);

    // The line leaving takes the zero line off the shown range; a spectrum graph has none.
    (void)Graph->GetLine(0)->DisconnectSources();
    // A negative screen position marks a cursor outside the shown range; the object itself still
    // exists, unlike after the change of graph type below.
    EXPECT_LT(Graph->ZeroCursor()->nScreenPos, 0);
    Graph->SetGraphType(gtFrequency);
    EXPECT_FALSE(Graph->ShowZeroH());
    EXPECT_EQ(Graph->ZeroCursor(), nullptr);
}

TEST_F(DXGraphCursorsTest, ZoomMovesEveryMarkWithoutResidueAndUnzoomBringsItBack)
{
    AddLine();
    Graph->SetShowControls(false);
    const TRect d = Graph->DrawRect();
    // Grows the widget by what the draw rect lacks, so that it ends at exactly 399 and 299. This
    // relies on the rect following the widget pixel for pixel once the controls are off; the fixed
    // pixel positions below need a 400 by 300 area.
    Graph->resize(Graph->width() + 399 - d.Right, Graph->height() + 299 - d.Bottom);
    ASSERT_EQ(Graph->DrawRect(), (TRect{0, 0, 399, 299}));
    Graph->SetShowVCursors(true);
    Graph->SetShowHCursors(true);
    Graph->SetVerticalCursorPositions(0.4, 0.6);
    Graph->GetHCursor(0)->Reposition(0.4);
    Graph->GetHCursor(1)->Reposition(0.6);
    const QRgb white = qRgb(0xFF, 0xFF, 0xFF);
    const auto marks = [&] {
        // The order matters to the loops below: indexes 0 and 1 are columns of the vertical pair,
        // 2 and 3 are rows of the horizontal pair.
        return std::array<std::int32_t, 4>{Graph->GetVCursor(0)->nScreenPos,
                                           Graph->GetVCursor(1)->nScreenPos,
                                           Graph->GetHCursor(0)->nScreenPos,
                                           Graph->GetHCursor(1)->nScreenPos};
    };
    const auto before = marks();
    // Rows count down from the top, so the horizontal cursor at 0.6 has the smaller number, 119,
    // and the one at 0.4 has 179.
    EXPECT_EQ(before, (std::array<std::int32_t, 4>{160, 239, 179, 119}));
    QImage image = Graph->Snapshot();
    for (std::int32_t i = 0; i < 2; ++i) {
        // The limits stay below the full 300 rows and 400 columns, which leaves room for pixels
        // where a cursor crosses something else.
        EXPECT_GT(ColumnPixels(image, before[i], white), 250);
        EXPECT_GT(RowPixels(image, before[2 + i], white), 350);
    }

    // The rectangle covers the middle half in both directions, so the view becomes 0.25 to 0.75. A
    // cursor at 0.4 then stands at (0.4 - 0.25) / 0.5 = 0.3 of the area, column 120 of 400, and
    // one at 0.6 stands at 0.7, column 279.
    Graph->ZoomRect({100, 75, 299, 224});
    const auto after = marks();
    EXPECT_EQ(after, (std::array<std::int32_t, 4>{120, 279, 209, 89}));
    image = Graph->Snapshot();
    for (std::int32_t i = 0; i < 2; ++i) {
        EXPECT_GT(ColumnPixels(image, after[i], white), 250);
        EXPECT_GT(RowPixels(image, after[2 + i], white), 350);
        // Only the crossings with the other pair may stay white at the old places.
        EXPECT_LE(ColumnPixels(image, before[i], white), 2);
        EXPECT_LE(RowPixels(image, before[2 + i], white), 2);
    }

    // A false result does not mean that nothing happened: the marks are back at their old places
    // right after this call.
    EXPECT_FALSE(Graph->UnZoom());
    EXPECT_EQ(marks(), before);
    image = Graph->Snapshot();
    for (std::int32_t i = 0; i < 2; ++i) {
        EXPECT_GT(ColumnPixels(image, before[i], white), 250);
        EXPECT_LE(ColumnPixels(image, after[i], white), 2);
    }
}

TEST_F(DXGraphCursorsTest, ClearSwitchesTheCursorsOffAndTheClearCommandFollowsThem)
{
    AddLine();
    Graph->SetShowVCursors(true);
    Graph->SetShowHCursors(true);
    Graph->Clear();
    EXPECT_FALSE(Graph->ShowVCursors());
    EXPECT_FALSE(Graph->ShowHCursors());
    EXPECT_FALSE(Wanted(Graph->acClear));
    EXPECT_FALSE(Wanted(Graph->FAcResetCursors));
    // One shown cursor pair is enough to make the clear command available, even on a graph that
    // has just been cleared.
    Graph->SetShowHCursors(true);
    EXPECT_TRUE(Wanted(Graph->acClear));
    Graph->SetShowHCursors(false);
    EXPECT_FALSE(Wanted(Graph->acClear));
}

TEST_F(DXGraphCursorsTest, TheGraphMenuEntriesSwitchTheCursorsAndTheZeroLine)
{
    AddLine();
    // Looks the action up in the popup at each call, so an entry has to be in the menu at the
    // moment it is used. The checks are not fatal: the action is triggered even when one fails.
    const auto entry = [&](TJXAction *action) {
        const QList<QAction *> items = Graph->Popup()->actions();
        EXPECT_TRUE(items.contains(action));
        EXPECT_TRUE(Wanted(action)) << action->text().toStdString();
        action->trigger();
    };
    entry(Graph->acShowVCursors);
    EXPECT_TRUE(Graph->ShowVCursors());
    EXPECT_TRUE(Graph->acShowVCursors->isChecked());
    entry(Graph->acShowHCursors);
    EXPECT_TRUE(Graph->ShowHCursors());
    Graph->SetVerticalCursorPositions(0.1, 0.2);
    entry(Graph->FAcResetCursors);
    // The whole axis is visible here, so the reset positions are plainly 0.25 and 0.75.
    EXPECT_NEAR(V(0), 0.25, 1e-12);
    EXPECT_NEAR(V(1), 0.75, 1e-12);
    entry(Graph->acShowZeroH);
    EXPECT_TRUE(Graph->ShowZeroH());
    entry(Graph->acShowZeroH);
    EXPECT_FALSE(Graph->ShowZeroH());
    entry(Graph->acShowVCursors);
    EXPECT_FALSE(Graph->ShowVCursors());
    EXPECT_FALSE(Graph->acShowVCursors->isChecked());
}

TEST_F(DXGraphCursorsTest, TheValueWindowSwitchesOnlyTheCursorsItSwitchedOn)
{
    AddLine();
    Graph->SetShowValueWindow(true);
    ASSERT_TRUE(Graph->ShowValueWindow());
    // Opening the value window brings both cursor pairs with it, since neither had been switched
    // before.
    EXPECT_TRUE(Graph->ShowHCursors());
    EXPECT_TRUE(Graph->ShowVCursors());
    const TComPtr<ISink> sink = Query<ISink>(Graph->ValueCollection());
    ASSERT_NE(sink, nullptr);
    ASSERT_EQ(sink->GetSourceCount(), 1);
    EXPECT_TRUE(SameInterfaceObject(sink->GetSource(0).Get(), static_cast<ISource *>(A.Get())));
    EXPECT_EQ(Graph->ValueCollection()->GetStdMeasurements(), GetDefaultCursorStdMeasurements());
    EXPECT_EQ(Graph->ValueCollection()->GetMeasurementCount(), 3);
    EXPECT_EQ(Graph->ValueCollection()->GetCaption(), u"Values 100");
    EXPECT_TRUE(Graph->ValueCollection()->GetUseSubRange());
    ASSERT_NE(Graph->CursorWindow(), nullptr);
    // At least its first width, and as wide as its toolbars as far as the screen holds it.
    const TCursorWindow &window = *Graph->CursorWindow();
    const int frame = window.frameGeometry().width() - window.width();
    // The wider of 535 and the toolbars, cut to the screen less the window frame. With 800
    // available and no frame, toolbars of 400 give 535, of 600 give 600 and of 900 give 800.
    EXPECT_EQ(window.width(),
              std::min(std::max(535, window.Dock()->ToolbarsWidth()),
                       window.screen()->availableGeometry().width() - frame));
    EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry()));
    EXPECT_TRUE(Graph->acShowValueWindow->isChecked());
    // The window shows the cursors' interval.
    Graph->SetVerticalCursorPositions(0.25, 0.5);
    const TCustomScale &base = *Graph->BaseScale();
    // The collection works in axis units while cursors hold fractions: on an axis from 0 to 8,
    // position 0.25 means a lower limit of 2.
    EXPECT_NEAR(Graph->ValueCollection()->GetMinVal(),
                base.MinVal() + 0.25 * (base.MaxVal() - base.MinVal()),
                1e-12);

    // A width set by hand has to outlive this window, as the next one is expected to open with it.
    Graph->CursorWindow()->resize(600, Graph->CursorWindow()->height());
    Graph->SetShowValueWindow(false);
    EXPECT_FALSE(Graph->ShowValueWindow());
    EXPECT_FALSE(Graph->ShowHCursors());
    EXPECT_FALSE(Graph->ShowVCursors());
    EXPECT_FALSE(Graph->acShowValueWindow->isChecked());
    // Destroys the closed window now, so that the next opening builds a new one and the kept width
    // is really tested.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The next opening switches them on again, in the window's kept width.
    Graph->SetShowValueWindow(true);
    EXPECT_TRUE(Graph->ShowVCursors());
    ASSERT_NE(Graph->CursorWindow(), nullptr);
    EXPECT_EQ(Graph->CursorWindow()->width(), 600);
    // Closing the window by hand closes the value window.
    Graph->CursorWindow()->close();
    // Closing by hand ends in the same state as the setter: no value window and no cursors that it
    // had brought along.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(Graph->ShowValueWindow());
    EXPECT_FALSE(Graph->ShowVCursors());

    // Once the user switched a pair himself, the value window switches nothing.
    Graph->SetShowVCursors(true);
    // The earlier direct call counts as the user's choice and covers both pairs: the horizontal
    // one is not switched on, and the vertical one stays when the window closes.
    Graph->SetShowValueWindow(true);
    EXPECT_FALSE(Graph->ShowHCursors());
    Graph->SetShowValueWindow(false);
    EXPECT_TRUE(Graph->ShowVCursors());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A line that leaves the graph takes its source out of the value window, and one added while
// the window is open (by the graph or by a drop on a scale) comes into it: the window measures
// what the graph shows, and holds no source it does not show.
TEST_F(DXGraphCursorsTest, TheValueWindowMeasuresTheLinesThatComeAndNotThoseThatLeave)
{
    AddLine();
    const TComPtr<TBufferSource> b = NewSource();
    ASSERT_NE(Graph->Add(b.Get(), TAlign::alRight), nullptr);
    Graph->SetShowValueWindow(true);
    const TComPtr<ISink> collection = Query<ISink>(Graph->ValueCollection());
    ASSERT_NE(collection, nullptr);
    ASSERT_EQ(collection->GetSourceCount(), 2);
    // Two sinks hold the source: its line in the graph and the value collection.
    ASSERT_EQ(b->GetSinkCount(), 2);

    const std::vector<TComPtr<IInterface>> going{
        TComPtr<IInterface>(static_cast<ISource *>(b.Get()))};
    ASSERT_TRUE(Graph->CanAddRemoveMultiple(going));
    // Works as a toggle: a source already shown is removed and one not shown is added, so the same
    // list serves for both calls.
    Graph->AddRemoveMultiple(going);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(Graph->Lines().size(), 1u);
    ASSERT_EQ(collection->GetSourceCount(), 1);
    EXPECT_TRUE(
        SameInterfaceObject(collection->GetSource(0).Get(), static_cast<ISource *>(A.Get())));
    // Zero shows that the line and the collection have both let go; a collection that kept its
    // connection would leave 1.
    EXPECT_EQ(b->GetSinkCount(), 0);

    // Shown again, it is measured again.
    Graph->AddRemoveMultiple(going);
    ASSERT_EQ(Graph->Lines().size(), 2u);
    EXPECT_EQ(collection->GetSourceCount(), 2);
    EXPECT_EQ(b->GetSinkCount(), 2);

    // Two signals dropped on a scale become two lines, each measured.
    const TComPtr<TBufferSource> c = NewSource();
    const TComPtr<TBufferSource> d = NewSource();
    TObjectDragObject drag;
    drag.Drag().AddObject(static_cast<ISource *>(c.Get()));
    drag.Drag().AddObject(static_cast<ISource *>(d.Get()));
    TPaintedControl origin;
    // The drop lands on the scale, not on the graph, so the lines are made without a call to the
    // graph's Add; the collection still has to learn of them.
    Graph->ScalesOn(TObjectPosition::opLeft).front()->DragDrop(origin, &drag, {2, 2});
    ASSERT_EQ(Graph->Lines().size(), 4u);
    EXPECT_EQ(collection->GetSourceCount(), 4);
    EXPECT_EQ(c->GetSinkCount(), 2);
    EXPECT_EQ(d->GetSinkCount(), 2);
    Graph->SetShowValueWindow(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(DXGraphCursorsTest, TheEmbeddedViewReplacesTheWindowAndDrawsInTheGraph)
{
    AddLine();
    Graph->SetShowValueWindow(true);
    ASSERT_NE(Graph->CursorWindow(), nullptr);
    // Taken with the cursors already on, so they appear in both pictures and cancel out in the
    // comparison; what differs comes from the change of view.
    const QImage before = Graph->Snapshot();
    Graph->SetEmbeddedCursorView(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Graph->CursorWindow(), nullptr);
    ASSERT_NE(Graph->CursorView(), nullptr);
    EXPECT_TRUE(Graph->ShowValueWindow());
    const QImage after = Graph->Snapshot();
    std::int32_t changed = 0;
    // Above the horizontal cursor at 80 %, left of the vertical one at 75 %.
    for (std::int32_t y = 5; y < 40; ++y) {
        for (std::int32_t x = 4; x < 200; ++x) {
            changed += Pixel(before, x, y) != Pixel(after, x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(changed, 20);

    Graph->SetShowValueWindow(false);
    // The embedded view is gone at once, without waiting for deferred deletions as the window
    // does.
    EXPECT_EQ(Graph->CursorView(), nullptr);
    EXPECT_FALSE(Graph->ShowVCursors());
}

TEST_F(DXGraphCursorsTest, AnXYGraphOpensOneXYWindowThatClosesByHand)
{
    const TComPtr<TBufferSource> b = NewSource();
    // Two sources in one Add make an XY line, which decides which kind of value window opens.
    ASSERT_NE(Graph->Add(A.Get(), b.Get(), TAlign::alLeft, nullptr, nullptr), nullptr);
    Graph->SetShowValueWindow(true);
    TCursorWindowXY *window = Graph->CursorWindowXY();
    ASSERT_NE(window, nullptr);
    // The XY window works without the graph's value collection, so code that uses the collection
    // has to expect null even while a value window is open.
    EXPECT_EQ(Graph->ValueCollection(), nullptr);
    EXPECT_TRUE(Graph->ShowVCursors() && Graph->ShowHCursors());
    EXPECT_TRUE(window->VerticalCursorEnabled() && window->HorizontalCursorEnabled());
    EXPECT_EQ(window->width(), 535);
    // A second opening keeps the one window; setting false leaves it open.
    Graph->SetShowValueWindow(true);
    Graph->SetShowValueWindow(false);
    EXPECT_EQ(Graph->CursorWindowXY(), window);
    Graph->SetShowHCursors(false);
    // The open window follows the graph's cursor switches at once.
    EXPECT_FALSE(window->HorizontalCursorEnabled());

    window->resize(610, window->height());
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The graph's pointer has to be cleared when the window goes, or the next opening would meet a
    // dead window.
    EXPECT_EQ(Graph->CursorWindowXY(), nullptr);
    EXPECT_FALSE(Graph->ShowValueWindow());
    EXPECT_FALSE(Graph->acShowValueWindow->isChecked());
    // The user switched the horizontal pair: only the vertical one goes with the window.
    EXPECT_FALSE(Graph->ShowVCursors());
    Graph->SetShowValueWindow(true);
    ASSERT_NE(Graph->CursorWindowXY(), nullptr);
    EXPECT_EQ(Graph->CursorWindowXY()->width(), 610);
    (void)b;
}

TEST_F(DXGraphCursorsTest, ClearClosesTheValueWindowAndTheMenuOpensIt)
{
    AddLine();
    ASSERT_TRUE(Graph->Popup()->actions().contains(Graph->acShowValueWindow));
    ASSERT_TRUE(Wanted(Graph->acShowValueWindow));
    // The action toggles: this trigger opens the window, and of the two after the clear, the first
    // opens it and the second closes it.
    Graph->acShowValueWindow->trigger();
    EXPECT_TRUE(Graph->ShowValueWindow());
    EXPECT_TRUE(Graph->acShowValueWindow->isChecked());
    Graph->Clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(Graph->ShowValueWindow());
    EXPECT_FALSE(Graph->ShowVCursors());
    EXPECT_FALSE(Wanted(Graph->acClear));
    // Without lines the value window still opens, and counts for the clear command.
    Graph->acShowValueWindow->trigger();
    EXPECT_TRUE(Wanted(Graph->acClear));
    Graph->acShowValueWindow->trigger();
    EXPECT_FALSE(Graph->ShowValueWindow());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A format that takes every list and notes, per source saved, its sample count, pre-samples
// and first sample's value.
class TSectionRecorder : public TCustomDataFileFormat
{
public:
    TSectionRecorder()
        : TCustomDataFileFormat(u"Recorded", u"rec", 0)
    {}
    // Takes for granted that every object is a source with at least one sample stored as double,
    // since it reads the first value without checking type or size.
    bool SaveObjectData(const std::vector<TComPtr<IInterface>> &objects,
                        const WideString &,
                        TMemIniFile *) override
    {
        for (const auto &object : objects) {
            const TComPtr<ISource> source = Query<ISource>(object.Get());
            Saved.push_back({source->GetDataSize(),
                             source->GetPreSamples(),
                             static_cast<const double *>(source->GetDataPointer())[0]});
        }
        return true;
    }
    struct TSaved
    {
        std::int64_t Count;
        std::int64_t Pre;
        double First;
        // Lets whole vectors of records be compared in one expectation.
        bool operator==(const TSaved &) const = default;
    };
    std::vector<TSaved> Saved;
};

// Answers the save dialog without showing it: fills in a name, leaves the rest of the request as
// it came and returns true to accept.
bool AcceptFirstFilter(TDataFileFormats &, TSaveDialogRequest &request)
{
    request.FileName = u"/tmp/between.rec";
    return true;
}

TEST_F(DXGraphCursorsTest, SavingBetweenTheCursorsSavesEachLinesOwnSectionAndEndsTheSlices)
{
    // Clears the shared format list first, so that the recorder is the format in use. The list
    // owns the recorder, and the reference below is valid until the list is reset at the end.
    ResetDataFileFormats();
    auto &recorder = static_cast<TSectionRecorder &>(
        DataFileFormats().Add(std::make_unique<TSectionRecorder>()));
    SetSaveDialogRunner(&AcceptFirstFilter);
    // A: 1001 samples, 100 before the trigger; B: a shorter record of 201 samples.
    A->SetDataSize(1001);
    A->SetPreSamples(100);
    const TComPtr<TBufferSource> b = NewSource();
    b->SetDataSize(201);
    // Each sample holds its own index, so the first value saved tells directly where the section
    // starts.
    for (TBufferSource *source : {A.Get(), b.Get()}) {
        for (std::int64_t i = 0; i < source->GetDataSize(); ++i) {
            source->Samples<double>()[i] = static_cast<double>(i);
        }
    }
    AddLine();
    ASSERT_NE(Graph->Add(b.Get(), TAlign::alLeft), nullptr);
    Graph->SetShowVCursors(true);
    // Set in reverse on purpose: the section runs from the lower to the higher position, whichever
    // cursor holds it.
    Graph->SetVerticalCursorPositions(0.75, 0.25);
    Graph->acSaveDataBetweenVCursors->trigger();
    // A: samples 150 ... 650 after the trigger (record indexes 250 ... 750); B: 50 ... 150.
    EXPECT_EQ(recorder.Saved, (std::vector<TSectionRecorder::TSaved>{{501, 0, 250}, {101, 0, 50}}));
    // One sink is left on each source, its line: the slices made for saving have disconnected
    // again.
    EXPECT_EQ(A->GetSinkCount(), 1);
    EXPECT_EQ(b->GetSinkCount(), 1);

    // Hidden cursors: the whole records.
    recorder.Saved.clear();
    Graph->SetShowVCursors(false);
    Graph->SaveDataBetweenVCursors();
    // Without cursors the full lengths come through, and A keeps its 100 pre-samples.
    EXPECT_EQ(recorder.Saved, (std::vector<TSectionRecorder::TSaved>{{1001, 100, 0}, {201, 0, 0}}));
    // The runner and the format list outlive this test, so both are put back for the tests that
    // follow.
    SetSaveDialogRunner(nullptr);
    ResetDataFileFormats();
    (void)Graph->GetLine(1)->DisconnectSources();
}

} // namespace
} // namespace kelvara
