/*
 * Checks how a graph's base scale, scroll bar, selection, toolbars and number label keep in step
 * with its type, its lines and its window. The graphs live in a shown TDXView, which the fixture
 * opens after filling the global tables and closes before freeing them. The tests usually change
 * one side, such as the scroll bar, a source's domain or the picture size, and read the effect on
 * the other. Mouse input is sent straight to a widget as a Qt event, and the Shift key is replaced
 * by a flag, so no real input device takes part.
 */
#include "common/RangeVariant.h"
#include "common/TextTable.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/graph/TTopPanel.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TSinkLine.h"
#include "display/lines/TSourceFreqScale.h"
#include "display/lines/TSourceTimeScale.h"
#include "signals/SignalFlags.h"
#include "support/CatalogueTexts.h"
#include "support/SignalGraphTestSupport.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <utility>

namespace kelvara {
namespace {

// A graph on which the Shift key is held while ShiftHeld is set.
class TShiftGraph : public TDXGraph
{
public:
    using TDXGraph::TDXGraph;
    bool ShiftHeld = false;

protected:
    // The graph's own scrolling code asks this method, so the flag decides in place of the
    // keyboard.
    bool ShiftKeyDown() const override { return ShiftHeld; }
};

// A shown graph window of 400 × 300 with its first graph.
class DXGraphBaseTest : public ::testing::Test
{
protected:
    DXGraphBaseTest()
    {
        test::FillTextTablesFromCatalogue();
        RegisterRangeVariantType();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        View = std::make_unique<TDXView>();
        View->resize(400, 300);
        // Showing the window makes Qt lay out its child widgets, whose sizes and positions some
        // tests use.
        View->show();
    }
    ~DXGraphBaseTest() override
    {
        // The window takes its graphs with it, so it goes while the images and display tables they
        // use still exist.
        View.reset();
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
        UnregisterRangeVariantType();
    }

    // The window's first graph, which exists as soon as the window does. The reference is good
    // only until that graph is deleted, as the toolbar test does at its end.
    TDXGraph &Graph() const { return *View->GetGraph(0); }

    std::unique_ptr<TDXView> View;
};

TEST_F(DXGraphBaseTest, NewBaseScaleSuitsTheGraphTypeAndShowsTheScrollBarsPart)
{
    struct TCase
    {
        TGraphType Type;
        bool Time;
    };
    for (const TCase c : {TCase{gtTime, true}, TCase{gtFrequency, false}}) {
        SCOPED_TRACE(c.Time ? "time" : "frequency");
        TDXGraph &graph = *View->CreateDXGraph();
        graph.SetGraphType(c.Type);
        // Set before the scale exists, so the bounds checked below can only have been taken over
        // from the scroll bar.
        graph.ScrollBar().SetMinMax(0.25, 0.625);
        TSourceScale *scale = graph.NewBaseScale();
        // The two casts together show that the scale is of the class for its graph type and not of
        // the other one.
        EXPECT_EQ(dynamic_cast<TSourceTimeScale *>(scale) != nullptr, c.Time);
        EXPECT_EQ(dynamic_cast<TSourceFreqScale *>(scale) != nullptr, !c.Time);
        // A frequency axis may be logarithmic: the grid follows it.
        EXPECT_EQ(graph.Grid().ScaleX(), c.Time ? nullptr : scale);
        EXPECT_EQ(graph.BaseScale(), scale);
        EXPECT_EQ(graph.BottomScales().GetScale(0), scale);
        // Compares addresses: the scale has to use the grid's own label positions, not a copy of
        // them.
        EXPECT_EQ(scale->GridPos(), &graph.Grid().FrXLabel());
        EXPECT_EQ(scale->Bounds(), (TBounds{0.25, 0.625}));
        EXPECT_EQ(scale->toolTip().toStdU16String(), UITexts.GetItem(0x100279));
        EXPECT_TRUE(graph.acSnapVCursors->isVisible());
    }
}

TEST_F(DXGraphBaseTest, TheFirstLinesSourceGivesTheGraphItsBaseScale)
{
    struct TCase
    {
        TGraphType From;
        TDomain Domain;
        TGraphType Type;
    };
    // In both cases the graph starts with the type opposite to the source's domain, so the type
    // found afterwards must come from connecting the source.
    for (const TCase c : {TCase{gtFrequency, TDomain::dmTime, gtTime},
                          TCase{gtTime, TDomain::dmFrequency, gtFrequency}}) {
        SCOPED_TRACE(static_cast<int>(c.Domain));
        TDXGraph &graph = *View->CreateDXGraph();
        graph.SetGraphType(c.From);
        std::vector<TComPtr<graph_test::TSampleSource>> sources;
        std::vector<TComPtr<ISink>> lines;
        for (int i = 0; i < 2; ++i) {
            sources.push_back(CreateObject<graph_test::TSampleSource>());
            sources.back()->SetDomain(c.Domain);
            lines.push_back(graph.NewLine());
            ASSERT_EQ(lines.back()->ConnectSource(sources.back().Get()), ConnectDone);
        }
        EXPECT_EQ(graph.GraphType(), c.Type);
        // One base scale of the domain takes both sources.
        EXPECT_EQ(graph.BottomScales().ScaleCount(), 1);
        auto *base = dynamic_cast<TSourceScale *>(graph.BaseScale());
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->Domain(), c.Domain);
        EXPECT_EQ(base->SourceCount(), 2);
        // The connections are ended by hand before the vectors drop their references, so that
        // lines and sources do not outlast the case by holding each other.
        for (const TComPtr<ISink> &line : lines) {
            (void)line->DisconnectSources();
        }
    }
}

TEST_F(DXGraphBaseTest, ScrollBarAndBaseScaleFollowEachOther)
{
    TDXGraph &graph = Graph();
    TMinMaxScrollBar &bar = graph.ScrollBar();
    // A new graph shows the whole record, as a fraction from 0 to 1. The bounds used in this test
    // are exact in binary, which is why they can be compared without a tolerance.
    EXPECT_EQ(graph.RecordBounds(), (TBounds{0, 1}));
    // Without a base scale the scroll bar alone says which part of a record shows.
    bar.SetMinMax(0.5, 0.75);
    EXPECT_EQ(graph.RecordBounds(), (TBounds{0.5, 0.75}));

    TSourceScale *scale = graph.NewBaseScale();
    // The new scale starts with the part the scroll bar already showed, not with the whole record.
    EXPECT_EQ(scale->Bounds(), (TBounds{0.5, 0.75}));
    bar.SetMinMax(0.125, 0.375);
    EXPECT_EQ(scale->Bounds(), (TBounds{0.125, 0.375}));
    // The other direction: a change of the scale has to reach the scroll bar, and through it the
    // record bounds.
    scale->SetMinMax(0.25, 1);
    EXPECT_EQ(bar.Bounds(), (TBounds{0.25, 1}));
    EXPECT_EQ(graph.RecordBounds(), (TBounds{0.25, 1}));
}

TEST_F(DXGraphBaseTest, ShiftScrollMovesEveryGraphOfTheSameTypeBySameShareOfItsRange)
{
    TDXGraph &other = Graph();
    // Neither graph is deleted here, because the window given as their parent does that.
    auto *graph = new TShiftGraph(View.get());
    auto *spectrum = new TDXGraph(View.get());
    spectrum->SetGraphType(gtFrequency);
    TSourceScale *otherScale = other.NewBaseScale();
    TSourceScale *scale = graph->NewBaseScale();
    TSourceScale *spectrumScale = spectrum->NewBaseScale();
    otherScale->SetMinMax(0, 0.5);
    scale->SetMinMax(0.25, 0.75);
    spectrumScale->SetMinMax(0, 0.5);

    // A quarter of its base range to the right, for the others too.
    graph->ShiftHeld = true;
    // The visible range is 0.5 wide and moves from 0.25 to 0.375, by 0.125 or a quarter of it. The
    // other time graph shows 0 to 0.5, and a quarter of its range takes it to 0.125 and 0.625. The
    // spectrum has another type and stays where it is.
    graph->ScrollBar().SetMinMax(0.375, 0.875);
    EXPECT_EQ(scale->Bounds(), (TBounds{0.375, 0.875}));
    EXPECT_EQ(otherScale->Bounds(), (TBounds{0.125, 0.625}));
    EXPECT_EQ(other.ScrollBar().Bounds(), (TBounds{0.125, 0.625}));
    EXPECT_EQ(spectrumScale->Bounds(), (TBounds{0, 0.5}));

    // Without Shift only the graph itself scrolls.
    graph->ShiftHeld = false;
    // Again a move of 0.125, from 0.375 to 0.5, but now the other graph has to keep the bounds of
    // the first move.
    graph->ScrollBar().SetMinMax(0.5, 1);
    EXPECT_EQ(scale->Bounds(), (TBounds{0.5, 1}));
    EXPECT_EQ(otherScale->Bounds(), (TBounds{0.125, 0.625}));
}

TEST_F(DXGraphBaseTest, PressOnAChildControlSelectsItsGraph)
{
    TDXGraph &first = Graph();
    TDXGraph *second = View->CreateEmptyGraph();
    ASSERT_NE(second, nullptr);
    // Lets Qt deliver what creating the second graph has posted before the children are pressed.
    QCoreApplication::processEvents();
    ASSERT_NE(second->NumberLabel(), nullptr);
    const struct
    {
        const char *name;
        QWidget *child;
    } cases[] = {
        {"scroll bar", &second->ScrollBar()},
        {"number label", second->NumberLabel()},
        {"main toolbar", &second->Toolbar()},
        {"left scale container", &second->LeftScales()},
        {"scale", second->NewScale(TObjectPosition::opLeft)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the selection back on the first graph in each round, so a selection left over from
        // the previous child cannot make the next one pass.
        first.SetSelected(true);
        ASSERT_FALSE(second->Selected());
        // The event goes directly to the child, so the point is in the child's own coordinates and
        // its place in the window does not matter.
        const QPointF at(2, 2);
        QMouseEvent press(
            QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // sendEvent returns after the event is handled, so the selection can be checked at once.
        QCoreApplication::sendEvent(c.child, &press);
        EXPECT_TRUE(second->Selected());
        EXPECT_FALSE(first.Selected());
        EXPECT_EQ(View->SelectedGraph(), second);
    }
}

TEST_F(DXGraphBaseTest, ScrollBarActsWhileTheGraphHasLines)
{
    TDXGraph &graph = Graph();
    EXPECT_FALSE(graph.ScrollBar().isEnabled());
    TComPtr<ISink> first = graph.NewLine();
    TComPtr<ISink> second = graph.NewLine();
    EXPECT_TRUE(graph.ScrollBar().isEnabled());
    // Giving up the last reference to an unconnected line takes it out of the graph. One line
    // still remains, so the bar has to stay enabled until the second one goes too.
    first = nullptr;
    EXPECT_TRUE(graph.ScrollBar().isEnabled());
    second = nullptr;
    EXPECT_EQ(graph.LineCount(), 0);
    EXPECT_FALSE(graph.ScrollBar().isEnabled());
}

TEST_F(DXGraphBaseTest, TheBaseScaleMovesOnItsOwnOnlyWhileTheScrollBarIsLeftAlone)
{
    TDXGraph &graph = Graph();
    // The line keeps the scroll bar enabled; Qt does not pass mouse presses on to the handlers of
    // a disabled widget.
    TComPtr<ISink> line = graph.NewLine();
    TMinMaxScrollBar &bar = graph.ScrollBar();
    // Starts as false, so the true below must have been written by the call. It is then true
    // before the press, which proves the false in the same way.
    bool allowed = false;
    graph.BaseScaleAutoChangeAllowed(nullptr, allowed);
    EXPECT_TRUE(allowed);
    // Held on its left arrow.
    const QPointF arrow(bar.BorderWidth() + 2, bar.height() / 2.0);
    QMouseEvent press(
        QEvent::MouseButtonPress, arrow, arrow, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &press);
    // Makes sure the press has hit a button; otherwise the check that follows would say nothing
    // about a held scroll bar.
    ASSERT_NE(bar.ButtonPressed(), TWhichButton::wbNone);
    graph.BaseScaleAutoChangeAllowed(nullptr, allowed);
    EXPECT_FALSE(allowed);
    // On release the left button is the one that changed, while none is held any more, hence
    // NoButton as the button state.
    QMouseEvent release(
        QEvent::MouseButtonRelease, arrow, arrow, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &release);
    graph.BaseScaleAutoChangeAllowed(nullptr, allowed);
    EXPECT_TRUE(allowed);
}

// The actions of the toolbar's buttons in order; null for a separator.
std::vector<QAction *> ButtonActions(const QToolBar &toolbar)
{
    std::vector<QAction *> actions;
    for (QAction *item : toolbar.actions()) {
        // The command is read from the button, since the toolbar's own entry may be a different
        // action from the button's default action. An entry without a QToolButton gives null like
        // a separator.
        auto *button = qobject_cast<QToolButton *>(toolbar.widgetForAction(item));
        actions.push_back(item->isSeparator() || button == nullptr ? nullptr
                                                                   : button->defaultAction());
    }
    return actions;
}

TEST_F(DXGraphBaseTest, TheToolbarsHoldTheGraphsCommandsAndItsNumber)
{
    TDXGraph &graph = Graph();
    const std::vector<QAction *> main{graph.acShowZeroH,
                                      graph.FAcBaseAxisTypeLog,
                                      nullptr,
                                      graph.acAxisLayout,
                                      nullptr,
                                      graph.acShowValueWindow,
                                      graph.acShowVCursors,
                                      graph.acShowHCursors,
                                      graph.FAcResetCursors,
                                      nullptr,
                                      graph.acZoom,
                                      graph.acUnZoom,
                                      graph.FAcResetZoom,
                                      nullptr,
                                      graph.acReferencesVisible};
    EXPECT_EQ(ButtonActions(graph.Toolbar()), main);
    ASSERT_NE(graph.ToolbarRight(), nullptr);
    const std::vector<QAction *> right{graph.acAddComment,
                                       graph.acRemoveAllComments,
                                       nullptr,
                                       graph.acShowLegend,
                                       graph.acToggleXY,
                                       graph.acOwnWindow,
                                       graph.acClear,
                                       graph.acDelete};
    EXPECT_EQ(ButtonActions(*graph.ToolbarRight()), right);
    // Entry 3 is the axis layout command: it follows two commands and a separator in the list
    // above. Separators count as entries.
    auto *layouts =
        qobject_cast<QToolButton *>(graph.Toolbar().widgetForAction(graph.Toolbar().actions()[3]));
    ASSERT_NE(layouts->menu(), nullptr);
    EXPECT_EQ(layouts->menu()->actions().size(), 7);

    // The number shows one more than the index, in a right part as wide as the label and
    // a button of 7 pixels more than a picture per item of the right toolbar.
    QLabel &number = *graph.NumberLabel();
    EXPECT_EQ(number.text(), "1");
    EXPECT_EQ(number.toolTip().toStdU16String(), UITexts.GetItem(0x1000C8));
    const std::int32_t picture = View->GraphToolBarImages().Width();
    // The right toolbar has eight items, seven commands and one separator, and the separator is
    // counted like a button. With pictures 16 wide that makes (16 + 7) * 8 = 184 pixels besides
    // the label.
    EXPECT_EQ(graph.TopRightPanel().width(), number.width() + (picture + 7) * 8);
    TDXGraph &second = *View->CreateDXGraph();
    EXPECT_EQ(second.NumberLabel()->text(), "2");
    // The second graph moves from index 1 to 0, so its label has to change from 2 to 1. The
    // references to the first graph and its label must not be used after this line.
    delete &graph;
    EXPECT_EQ(second.NumberLabel()->text(), "1");
}

// At every picture size the buttons are as large as the pictures, the top panel holds them
// whole, and the toolbars show every button, the right part its number too; a later change
// of the size reaches the buttons.
TEST_F(DXGraphBaseTest, ButtonsAndTheRightPartFollowThePictureSize)
{
    // Handling one layout request can post further ones to parents or children, so a single pass
    // might leave the sizes half settled; three rounds are run.
    const auto settle = [] {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    };
    // Gathers the sizes in a set, so a comparison with a set of one size shows that no button of
    // either toolbar differs.
    const auto buttonSizes = [](const TDXGraph &graph) {
        std::set<std::pair<int, int>> sizes;
        for (QToolBar *toolbar : {&graph.Toolbar(), graph.ToolbarRight()}) {
            for (QAction *item : toolbar->actions()) {
                if (auto *button = qobject_cast<QToolButton *>(toolbar->widgetForAction(item))) {
                    sizes.emplace(button->iconSize().width(), button->iconSize().height());
                }
            }
        }
        return sizes;
    };
    for (const std::int32_t size : {16, 24, 32}) {
        SCOPED_TRACE(size);
        // A window of its own for every size, with the size set before it is shown. The fixture's
        // window takes no part.
        TDXView view;
        view.ImageListList().SetSize(size, size);
        view.resize(900, 400);
        view.show();
        settle();
        TDXGraph &graph = *view.GetGraph(0);
        EXPECT_EQ(buttonSizes(graph), (std::set<std::pair<int, int>>{{size, size}}));
        const QRect top = graph.TopPanel().geometry();
        // The panel is 14 pixels higher than a picture: 30 for 16, 38 for 24 and 46 for 32.
        EXPECT_EQ(top.height(), size + 14);
        for (QToolBar *toolbar : {&graph.Toolbar(), graph.ToolbarRight()}) {
            for (QAction *item : toolbar->actions()) {
                // Separators and commands hidden for this graph type are left out, since their
                // widgets need not be visible.
                if (QWidget *button = toolbar->widgetForAction(item);
                    !item->isSeparator() && item->isVisible()) {
                    EXPECT_TRUE(button->isVisible());
                    EXPECT_LE(button->height(), top.height());
                }
            }
            // Qt's own button for entries that do not fit. It may not exist at all, which is as
            // good as being hidden: either way nothing was pushed off the toolbar.
            const auto *extension =
                toolbar->findChild<QWidget *>(QStringLiteral("qt_toolbar_ext_button"));
            EXPECT_TRUE(extension == nullptr || !extension->isVisible());
            EXPECT_GE(toolbar->width(), toolbar->sizeHint().width());
        }
        EXPECT_GE(graph.NumberLabel()->height(), graph.NumberLabel()->sizeHint().height());
        // Now the size changes while the window is open: 16 becomes 24, 24 becomes 32 and 32
        // becomes 40.
        view.ImageListList().SetSize(size + 8, size + 8);
        settle();
        EXPECT_EQ(buttonSizes(graph), (std::set<std::pair<int, int>>{{size + 8, size + 8}}));
    }
}

TEST_F(DXGraphBaseTest, ButtonsFollowTheirCommandsPictureAndVisibility)
{
    TDXGraph &graph = Graph();
    // QImage compares formats as well as pixels, so both sides are brought to the same format
    // first.
    const auto argb = [](const QImage &image) {
        return image.convertToFormat(QImage::Format_ARGB32);
    };
    const auto pixels = [&](const QAction &action) {
        return argb(action.icon().pixmap(24).toImage());
    };
    // Grabbing paints the toolbars, so a picture that is brought up to date during painting is in
    // place before it is read.
    graph.Toolbar().grab();
    graph.ToolbarRight()->grab();
    const QImage time = pixels(*graph.acToggleXY);
    // Two null images would compare equal, so an empty picture has to be ruled out first.
    ASSERT_FALSE(time.isNull());
    EXPECT_EQ(time, argb(View->GraphToolBarImages().Image(20)));
    // The XY type gives the toggle command another picture, number 19 in place of 20.
    graph.SetGraphType(gtXY);
    graph.ToolbarRight()->grab();
    EXPECT_EQ(pixels(*graph.acToggleXY), argb(View->GraphToolBarImages().Image(19)));
    // The zero line belongs to time graphs only.
    QAction *zeroItem = graph.Toolbar().actions()[0];
    // This is the toolbar's entry for the zero line command, so the check covers what the toolbar
    // shows and not just the state of the command.
    EXPECT_FALSE(zeroItem->isVisible());
    graph.SetGraphType(gtTime);
    EXPECT_TRUE(zeroItem->isVisible());
}

} // namespace
} // namespace kelvara
