/*
 * Checks how a graph adjusts itself when lines come and go or when shared settings change: the
 * instrument it follows, its base scale, the angle source, the grid divisions, line colours and
 * menu commands. The tests add sources with Add, take them away by disconnecting the line's
 * sources, and read the graph's state right after each step. A line that loses its source leaves
 * the graph, so the following lines move down one index. Save availability is different: it is
 * worked out when the menu opens, so a test has to trigger that before reading it. Colour pool and
 * data file formats are global, not part of one graph.
 */
#include "common/UnitTexts.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/graph/TPreTrigger.h"
#include "display/graph/core/TColorPool.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TSinkLine.h"
#include "display/lines/TSourceScale.h"
#include "files/TDataFileFormats.h"
#include "foundation/InterfaceRoutines.h"
#include "instruments/demo/DemoScopeTestSupport.h"
#include "processing/blocks/BlockMarkers.h"
#include "signals/ProcessingTestSupport.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>

#include <array>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

using signal_test::TBufferSource;

// The EMI block: its outputs are EMI signals.
class TFakeEMI : public TInterfaced<signal_test::TTestMIMO, IIOEMI>
{
protected:
    // Gives back the same class, so an instance made from this block still offers IIOEMI.
    TCustomSignal *NewInstance() const override { return CreateObject<TFakeEMI>(); }
};

// The data type is double, which is what lets a test write through Samples<double>(). No data size
// is set here, so a test that needs samples sets it first.
TComPtr<TBufferSource> SourceWithUnit(const WideString &unit = u"V")
{
    TComPtr<TBufferSource> source(CreateObject<TBufferSource>());
    source->SetDataTypeSI(dtFloat64);
    source->SetSampleFrequency(1000);
    source->SetMinMaxVal(-1, 1, /*bForce=*/true);
    source->SetUnit(unit);
    return source;
}

// A graph of its own beside the demonstration instruments, with the unit texts.
class DXGraphReactionsTest : public test::DemoScopeFixture
{
protected:
    DXGraphReactionsTest()
    {
        InitUnitTexts();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        Graph = std::make_unique<TDXGraph>();
        Graph->resize(400, 300);
    }
    // Tests may finish with lines still shown. Their sources are released first, then the graph
    // goes, and the global state it relies on is finalized after that.
    ~DXGraphReactionsTest() override
    {
        // Works on a copy of the list, because disconnecting a line removes it from the graph's
        // own list during the loop.
        for (TSinkLine *line : std::vector<TSinkLine *>(Graph->Lines())) {
            (void)line->DisconnectSources();
        }
        Graph.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Formats registered by one test would otherwise stay for the next, and the menu test
        // relies on there being none.
        ResetDataFileFormats();
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
        DoneUnitTexts();
    }

    // Held by its instrument.
    static ISource *ChannelOf(TDemoHW &scope, std::int32_t c)
    {
        // The temporary reference ends with this statement, so the returned pointer is good only
        // while the instrument lives.
        return Query<ISource>(scope.ChannelObject(c)->Self()).Get();
    }
    // The line showing `source`.
    TSinkLine *LineOf(ISource *source) const
    {
        // Looks at the first source of each line and compares object identity, since one object
        // can be reached through different interface pointers. Callers use the result unchecked,
        // so they must pass a source that is shown.
        for (TSinkLine *line : Graph->Lines()) {
            if (SameInterfaceObject(line->GetSource(0).Get(), source)) {
                return line;
            }
        }
        return nullptr;
    }
    // The graph follows the instrument, and the scroll bar shows its pre-trigger marker.
    bool Follows(IInterface *instrument) const
    {
        const TPreTrigger *marker = Graph->ScrollBar().PreTrigger();
        return SameInterfaceObject(Graph->Instrument(), instrument) && marker != nullptr
               && SameInterfaceObject(marker->Instrument(), instrument);
    }
    bool FollowsNone() const
    {
        // Both must be gone: a marker left on the scroll bar after the instrument was dropped
        // would fail here.
        return Graph->Instrument() == nullptr && Graph->ScrollBar().PreTrigger() == nullptr;
    }

    std::unique_ptr<TDXGraph> Graph;
};

TEST_F(DXGraphReactionsTest, TheGraphFollowsTheOneInstrumentWhoseChannelsItShows)
{
    MakeScope(u"[Scope]\r\nChannelCount=2\r\n");
    TDemoHW &second = *CreateObject<TDemoHW>(u"[Scope]\r\nChannelCount=2\r\n");
    // Holds the second instrument for the whole test, as the fixture knows only about Scope.
    const TComPtr<IInterface> other = second.Self();
    ASSERT_NE(Graph->Add(ChannelOf(*Scope, 0), TAlign::alLeft), nullptr);
    ASSERT_NE(Graph->Add(ChannelOf(*Scope, 1), TAlign::alRight), nullptr);
    EXPECT_TRUE(Follows(Scope->Self()));

    // Two channels of the first instrument against one of the second is no majority vote: a single
    // foreign channel is enough to end the following.
    ASSERT_NE(Graph->Add(ChannelOf(second, 0), TAlign::alLeft), nullptr);
    EXPECT_TRUE(FollowsNone());
    (void)LineOf(ChannelOf(second, 0))->DisconnectSources();
    EXPECT_TRUE(Follows(Scope->Self()));

    // Not while another instrument's channel is shown, nor once no channel is.
    ASSERT_NE(Graph->Add(ChannelOf(second, 1), TAlign::alLeft), nullptr);
    (void)LineOf(ChannelOf(*Scope, 0))->DisconnectSources();
    EXPECT_TRUE(FollowsNone());
    (void)LineOf(ChannelOf(*Scope, 1))->DisconnectSources();
    // What remains is channel 1 of the second instrument, so the graph changes over to it without
    // a new line being added.
    EXPECT_TRUE(Follows(other.Get()));
    (void)LineOf(ChannelOf(second, 1))->DisconnectSources();
    EXPECT_TRUE(FollowsNone());
}

TEST_F(DXGraphReactionsTest, TheFirstLineGivesTheGraphTheBaseScaleOfItsDomain)
{
    struct Case
    {
        TDomain domain;
        TGraphType type;
    };
    for (const Case c : {Case{TDomain::dmTime, gtTime}, Case{TDomain::dmFrequency, gtFrequency}}) {
        SCOPED_TRACE(static_cast<int>(c.domain));
        Graph = std::make_unique<TDXGraph>();
        // Starts from the opposite type, so the expected type can come only from adding the first
        // line.
        Graph->SetGraphType(c.type == gtTime ? gtFrequency : gtTime);
        const TComPtr<TBufferSource> first = SourceWithUnit(), second = SourceWithUnit();
        first->SetDomain(c.domain);
        second->SetDomain(c.domain);
        ASSERT_NE(Graph->Add(first.Get(), TAlign::alLeft), nullptr);
        ASSERT_NE(Graph->Add(second.Get(), TAlign::alLeft), nullptr);
        EXPECT_EQ(Graph->GraphType(), c.type);
        // The second line joins the scale that the first one brought instead of adding another.
        // The source count therefore goes from 2 to 1 as the first line leaves, while the scale
        // stays.
        EXPECT_EQ(Graph->BottomScales().ScaleCount(), 1);
        auto *base = dynamic_cast<TSourceScale *>(Graph->BaseScale());
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->Domain(), c.domain);
        EXPECT_EQ(base->SourceCount(), 2);
        (void)Graph->GetLine(0)->DisconnectSources();
        EXPECT_EQ(base->SourceCount(), 1);
        (void)Graph->GetLine(0)->DisconnectSources();
    }
}

TEST_F(DXGraphReactionsTest, ALogarithmicFrequencyAxisScrollsWithTheGridFollowingIt)
{
    const TComPtr<TBufferSource> spectrum = SourceWithUnit();
    spectrum->SetDomain(TDomain::dmFrequency);
    spectrum->SetDataSize(1000);
    ASSERT_NE(Graph->Add(spectrum.Get(), TAlign::alLeft), nullptr);
    TCustomScale &base = *Graph->BaseScale();
    ASSERT_EQ(Graph->Grid().ScaleX(), &base);
    // Snapping is offered on the axis as it first appears and withdrawn once the axis turns
    // logarithmic.
    EXPECT_TRUE(Graph->acSnapVCursors->isVisible());
    base.SetAxisType(TAxisType::atLog);
    EXPECT_FALSE(Graph->acSnapVCursors->isVisible());
    // The grid regenerated for the new part tells the scale, which does not move again.
    const auto labels = Graph->Grid().FrXLabel();
    Graph->ScrollBar().SetMinMax(0.2, 0.8);
    // The scroll bar passes its part on unchanged, so 0.2 to 0.8 arrives as exactly these bounds.
    EXPECT_EQ(base.Bounds(), (TBounds{0.2, 0.8}));
    // Checked together with the next line: labels that had merely been cleared would also differ
    // from the old ones.
    EXPECT_FALSE(Graph->Grid().FrXLabel().empty());
    EXPECT_NE(Graph->Grid().FrXLabel(), labels);
}

TEST_F(DXGraphReactionsTest, OneAngleSignalGivesTheAnglesTwoGiveNone)
{
    // The angle signals are told from the voltage signal by their unit text, so an empty text
    // would make the rest of the test meaningless.
    const WideString degrees = GlobalUnitText(0x1000A8);
    ASSERT_FALSE(degrees.empty());
    const TComPtr<TBufferSource> a = SourceWithUnit(degrees), b = SourceWithUnit(degrees),
                                 volts = SourceWithUnit();
    a->SetDataSize(4);
    std::copy_n(std::array{10.0, 20.0, 30.0, 40.0}.begin(), 4, a->Samples<double>());
    // With no angle source the answer is 0, which is why the samples used below do not contain 0.
    EXPECT_EQ(Graph->AngleAt(nullptr, 0.5), 0);

    ASSERT_NE(Graph->Add(volts.Get(), TAlign::alLeft), nullptr);
    ASSERT_NE(Graph->Add(a.Get(), TAlign::alLeft), nullptr);
    EXPECT_EQ(Graph->AngleSource(), static_cast<ISource *>(a.Get()));
    TCustomScale &base = *Graph->BaseScale();
    ASSERT_TRUE(base.OnGetAngleAt());
    // The scale's handler and the graph's own AngleAt must agree: position 1 gives the last of the
    // four samples, 40.
    EXPECT_EQ(base.OnGetAngleAt()(&base, 1), 40);
    EXPECT_EQ(Graph->AngleAt(nullptr, 0), 10);
    EXPECT_EQ(Graph->AngleAt(nullptr, 1), 40);
    // The middle lies between the samples 20 and 30. The result is a real sample, 30, not the
    // interpolated 25.
    EXPECT_EQ(Graph->AngleAt(nullptr, 0.5), 30);

    // Source b has no data size set and still counts as an angle signal. With two candidates
    // neither is used: the scale loses its handler and position 1 drops from 40 back to 0.
    ASSERT_NE(Graph->Add(b.Get(), TAlign::alRight), nullptr);
    EXPECT_EQ(Graph->AngleSource(), nullptr);
    EXPECT_FALSE(base.OnGetAngleAt());
    EXPECT_EQ(Graph->AngleAt(nullptr, 1), 0);
    (void)LineOf(a.Get())->DisconnectSources();
    // The choice is made anew when a line leaves, so the remaining angle signal takes over.
    EXPECT_EQ(Graph->AngleSource(), static_cast<ISource *>(b.Get()));
    (void)LineOf(b.Get())->DisconnectSources();
    EXPECT_EQ(Graph->AngleSource(), nullptr);
}

TEST_F(DXGraphReactionsTest, AnEMISignalGivesTheGridTenVerticalDivisionsWhileShown)
{
    const TComPtr<TFakeEMI> emi(CreateObject<TFakeEMI>());
    const TComPtr<TBufferSource> fed = SourceWithUnit();
    ASSERT_EQ(fed->ConnectSink(static_cast<IMIMO *>(emi.Get())), 0);
    ISource *emiSignal = emi->Out(0);
    EXPECT_EQ(Graph->Grid().nVerDivs(), 8);
    ASSERT_NE(Graph->Add(emiSignal, TAlign::alLeft), nullptr);
    // The same signal is shown by two lines, so removing one must not yet take the grid back from
    // 10 divisions to 8.
    ASSERT_NE(Graph->Add(emiSignal, TAlign::alRight), nullptr);
    EXPECT_EQ(Graph->Grid().nVerDivs(), 10);
    // Still shown by the other line.
    (void)Graph->GetLine(0)->DisconnectSources();
    EXPECT_EQ(Graph->Grid().nVerDivs(), 10);
    (void)Graph->GetLine(0)->DisconnectSources();
    EXPECT_EQ(Graph->Grid().nVerDivs(), 8);
    // Cuts the link to the block before both local objects leave scope.
    fed->DisconnectSinks();
}

TEST_F(DXGraphReactionsTest, LinesOfPoolColoursTakeNewOnesWhenThePoolChanges)
{
    const TComPtr<TBufferSource> pooled = SourceWithUnit(), own = SourceWithUnit();
    // This source brings its own colour, while the other has none set and its line draws from the
    // pool.
    own->SetColor(0x123456);
    TSinkLine *a = Graph->Add(pooled.Get(), TAlign::alLeft);
    TSinkLine *b = Graph->Add(own.Get(), TAlign::alLeft);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    GraphColorPool().SetColorsString(u"$00ABCDEF;$00FEDCBA");
    // The line takes the first entry of the new list, $00ABCDEF, and still counts as holding a
    // pool colour. The line with its own colour is left alone.
    EXPECT_EQ(a->Color(), 0xABCDEFu);
    EXPECT_TRUE(a->HoldsPoolColor());
    EXPECT_EQ(b->Color(), 0x123456u);
}

TEST_F(DXGraphReactionsTest, SavingBetweenTheCursorsIsOfferedWhenAFormatTakesTheLines)
{
    const TComPtr<TBufferSource> source = SourceWithUnit();
    ASSERT_NE(Graph->Add(source.Get(), TAlign::alLeft), nullptr);
    // The wanted state is computed in this call, so each expectation below needs a fresh call
    // first. It takes both a line and a format: a line alone gives false, adding the format gives
    // true, and removing the line gives false again.
    Graph->GraphPopupMenuPopup();
    EXPECT_FALSE(Graph->acSaveDataBetweenVCursors->EnabledWanted());
    DataFileFormats().Add(std::make_unique<TCustomDataFileFormat>(u"Data", u"dat", 0));
    Graph->GraphPopupMenuPopup();
    EXPECT_TRUE(Graph->acSaveDataBetweenVCursors->EnabledWanted());
    (void)Graph->GetLine(0)->DisconnectSources();
    Graph->GraphPopupMenuPopup();
    EXPECT_FALSE(Graph->acSaveDataBetweenVCursors->EnabledWanted());
}

TEST_F(DXGraphReactionsTest, TheGraphMenuListsTheCommandsAndUpdatesThemWhenItOpens)
{
    const TComPtr<TBufferSource> source = SourceWithUnit();
    ASSERT_NE(Graph->Add(source.Get(), TAlign::alLeft), nullptr);
    TDXGraph &g = *Graph;
    // Entries in order with their enabled state after one line; null is the separator.
    // Without the hold classes the reference entries stay disabled.
    const std::vector<std::pair<QAction *, bool>> expected = {
        {g.acNewGraph, true},
        {g.acAxisLayout, true},
        {g.acToggleXY, true},
        {g.acZoom, true},
        {g.acUnZoom, false},
        {g.FAcResetZoom, false},
        {g.RefsMenuItem(), false},
        {g.DeleteRefsMenuItem(), false},
        {g.acShowValueWindow, true},
        {g.acShowVCursors, true},
        {g.acSnapVCursors, true},
        {g.acShowHCursors, true},
        {g.FAcResetCursors, false},
        {g.acDrawStyle, true},
        {g.acSmoothDrawing, true},
        {g.acShowZeroH, true},
        {g.acShowControls, true},
        {g.acShowLegend, true},
        {g.acShowMarkers, true},
        {g.acCopyImage, true},
        {g.acAddComment, true},
        {g.acRemoveAllComments, false},
        {g.acSaveDataBetweenVCursors, true},
        {nullptr, true},
        {g.acOwnWindow, true},
        {g.acDelete, true},
        {g.acClear, true},
    };
    QMenu *menu = g.Popup();
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> entries = menu->actions();
    // Fatal on a mismatch, because the loop below indexes the entries by the expected list's
    // length.
    ASSERT_EQ(entries.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        QAction *entry = entries[static_cast<qsizetype>(i)];
        if (expected[i].first == nullptr) {
            EXPECT_TRUE(entry->isSeparator());
        } else {
            EXPECT_EQ(entry, expected[i].first);
        }
        EXPECT_EQ(entry->isEnabled(), expected[i].second);
    }
    ASSERT_NE(g.acAxisLayout->menu(), nullptr);
    const QList<QAction *> layouts = g.acAxisLayout->menu()->actions();
    // The form with both end iterators also fails when the two lists differ in length.
    EXPECT_TRUE(std::equal(
        layouts.begin(), layouts.end(), std::begin(g.acAxisLayouts), std::end(g.acAxisLayouts)));

    // A right click opens the menu only while it is enabled; opening updates the saving
    // command (no data format can save the line).
    const auto rightClick = [&g] {
        QContextMenuEvent event(
            QContextMenuEvent::Mouse, QPoint(50, 50), g.mapToGlobal(QPoint(50, 50)));
        QCoreApplication::sendEvent(&g, &event);
        // Qt events start out accepted, so false here means that the graph ignored the click.
        return event.isAccepted();
    };
    g.SetPopupEnabled(false);
    EXPECT_FALSE(rightClick());
    EXPECT_FALSE(menu->isVisible());
    // The refused click did not run the update, so the command keeps its earlier state although no
    // format is registered. The accepted click below turns it to false.
    EXPECT_TRUE(g.acSaveDataBetweenVCursors->EnabledWanted());
    g.SetPopupEnabled(true);
    EXPECT_TRUE(rightClick());
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(g.acSaveDataBetweenVCursors->EnabledWanted());
    // Closes the popup before the fixture destroys the graph.
    menu->hide();
}

} // namespace
} // namespace kelvara
