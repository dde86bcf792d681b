/*
 * Saves a graph that has been set up by hand to an in-memory IFF stream, loads it into a new
 * window and compares the two, then does the same again starting from the loaded graph. The second
 * round shows up state that survives loading but is lost on the next save. The bytes carry the
 * lines and settings, while the links between sources and lines travel separately in a connection
 * list. That list is read from a group of the sources and the saved graph's sinks, and is applied
 * to a group built by the same helper around the loaded graph's sinks.
 */
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RangeVariant.h"
#include "common/TUsageStatistics.h"
#include "display/graph/LineNames.h"
#include "display/graph/TCursorWindow.h"
#include "display/graph/TCustomComment.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/core/GraphChunks.h"
#include "display/graph/core/GraphReferences.h"
#include "display/graph/core/TValueCollection.h"
#include "display/lines/TSinkLine.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/TMemoryStream.h"
#include "processing/blocks/TIOMemHold.h"
#include "signals/ProcessingTestSupport.h"
#include "signals/TAvailableSignals.h"
#include "signals/TCustomConnectionList.h"
#include "signals/TCustomMSMO.h"
#include "signals/TObjectIndices.h"
#include "support/CatalogueTexts.h"
#include "support/SignalGraphTestSupport.h"
#include "ui/base/AppUIItems.h"
#include "ui/base/TJxImageList.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QToolBar>

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace kelvara {
namespace {

// Graph windows of their own with a manual message loop, the memory holds registered, and
// two sources.
class DXGraphPersistenceTest : public ::testing::Test
{
protected:
    DXGraphPersistenceTest()
    {
        test::FillTextTablesFromCatalogue();
        RegisterRangeVariantType();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        SetCurrentMessageLoop(&Loop);
        CreateUsageStatistics(u"test");
        CreateAppUIItems();
        // References are kept in hold blocks, so CreateRef in the test depends on this class being
        // available.
        GetAvailableSignals().AddLocalSignal(
            {CLSID_TIOMemHold,
             [] { return TComPtr<ISignal>(static_cast<TCustomSignal *>(CreateObject<TIOMemHold>())); }},
            u"Hold",
            SignalTypeProcessing,
            -1);
        // The two levels differ, and each source fills one block of 100 equal samples.
        for (double level : {0.25, 0.75}) {
            TComPtr<graph_test::TSampleSource> source = CreateObject<graph_test::TSampleSource>();
            source->SetBlock(std::vector<double>(100, level));
            Sources.push_back(source);
        }
    }
    // The order matters here: sources let go of their sinks while the graphs still exist, then the
    // windows go, and the global tables and images that the graphs use are finalized last.
    ~DXGraphPersistenceTest() override
    {
        for (TComPtr<graph_test::TSampleSource> &source : Sources) {
            (void)source->DisconnectSinks();
            source = nullptr;
        }
        Views.clear();
        FreeUsageStatistics();
        FreeAppUIItems();
        // Objects handed to deleteLater wait for an event loop, and none runs here. Delivering the
        // pending deletions now destroys them before the globals below are finalized.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The loop was registered as a plain pointer to a member, so it has to be withdrawn before
        // the fixture's members are destroyed.
        SetCurrentMessageLoop(nullptr);
        FreeAvailableSignals();
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
        UnregisterRangeVariantType();
    }

    // The view owns the graph and Views owns the view, so the reference stays valid until the
    // destructor clears Views, even when the vector grows. Every window gets the same size, which
    // lets the test compare the value window's geometry exactly.
    TDXGraph &NewGraph()
    {
        Views.push_back(std::make_unique<TDXView>());
        Views.back()->resize(500, 300);
        Views.back()->show();
        return *Views.back()->GetGraph(0);
    }
    // The sources and a graph's sink container in one group, as the desktop holds them.
    TComPtr<IMSMO> Group(const TComPtr<ISinkContainer> &lines) const
    {
        auto *group = CreateObject<TCustomSignalGroup>();
        // Takes a counted reference before anything is added, so the group stays alive while the
        // raw pointer is used and is handed to the caller on return.
        const TComPtr<IMSMO> held(static_cast<IMSMO *>(group));
        for (const auto &source : Sources) {
            group->Add(static_cast<ISource *>(source.Get()));
        }
        group->AddSinkContainer(lines.Get());
        return held;
    }
    static std::vector<std::uint8_t> SaveBytes(TDXGraph &graph)
    {
        TMemoryStream stream;
        TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
        PChunkItem chunk = iff->Root();
        bool parent = true;
        EXPECT_EQ(graph.SaveToIFFStream(iff, chunk, parent, 0), 0);
        // The IFF stream is freed while the memory stream below it still exists, and the bytes are
        // copied out before that one leaves scope in turn.
        iff->Free();
        return {stream.Memory(), stream.Memory() + stream.Size()};
    }
    // A fresh graph of a fresh window loaded from the bytes, its lines fed again as the
    // connections say.
    TDXGraph &LoadFresh(const std::vector<std::uint8_t> &bytes, IConnectionList *connections)
    {
        TDXGraph &graph = NewGraph();
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        // Writing leaves the position at the end, so reading has to start from a rewind.
        stream.SetPosition(0);
        TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
        const TFourChars group[2] = {kIFFRiffID, GraphGroupTypeID};
        PChunkItem chunk = iff->FindStdChunkIn(iff->Root(), group, 1);
        // A fatal assertion needs a function returning void, and this one returns a graph. The
        // failure is therefore recorded and the load guarded by hand.
        EXPECT_NE(chunk, nullptr);
        if (chunk != nullptr) {
            EXPECT_EQ(graph.LoadFromIFFStream(iff, chunk, 0), 0);
        }
        iff->Free();
        // The group is formed after loading, because a fresh graph has no lines to connect before
        // that.
        const TComPtr<IMSMO> loaded = Group(graph.GetSinkContainer());
        const TComPtr<INewObjectIndices> same(CreateObject<TCustomObjectIndices>());
        EXPECT_TRUE(ApplyConnections(loaded.Get(), connections, same.Get()));
        return graph;
    }

    TManualMessageLoop Loop;
    std::vector<std::unique_ptr<TDXView>> Views;
    std::vector<TComPtr<graph_test::TSampleSource>> Sources;
};

TEST_F(DXGraphPersistenceTest, WhatTheUserSetUpComesBackInAFreshWindowTwice)
{
    TDXGraph &saved = NewGraph();
    ASSERT_NE(saved.Add(Sources[0].Get(), TAlign::alLeft), nullptr);
    ASSERT_NE(saved.Add(Sources[1].Get(), TAlign::alLeft), nullptr);
    ASSERT_TRUE(saved.CreateRef(0));
    TCustomComment *comment = saved.AddComment(u"Note", -1, -1, -1, -1);
    saved.AddCommentLine(comment, 0.2, 0.3);
    saved.AddCommentLine(comment, 0.8, 0.6);
    // The cursors are shown just long enough to be placed, then hidden again. The save therefore
    // has to keep the positions 0.2 and 0.7 of cursors that are not visible.
    saved.SetShowVCursors(true);
    saved.SetVerticalCursorPositions(0.2, 0.7);
    saved.SetShowVCursors(false);
    saved.SetShowZeroH(true);
    saved.SetShowValueWindow(true);
    ASSERT_NE(saved.CursorWindow(), nullptr);
    const TStdMeasurements measurements{
        TStdMeasurement::smMax, TStdMeasurement::smMin, TStdMeasurement::smMean};
    saved.CursorWindow()->ValueCollection()->SetStdMeasurements(measurements);
    saved.CursorWindow()->SetShowBaseInfo(false);
    const QRect windowBounds = saved.CursorWindow()->geometry();
    const TComPtr<IMSMO> savedGroup = Group(saved.GetSinkContainer());
    const TComPtr<IConnectionList> connections(CreateObject<TMSMOConnectionList>(savedGroup.Get()));

    // A failed ASSERT leaves this lambda but not the test, so the second round still runs after a
    // failure in the first.
    const auto check = [&](TDXGraph &graph) {
        ASSERT_EQ(graph.LineCount(), 3);
        EXPECT_EQ(graph.GetLine(0)->GetSource(0).Get(), static_cast<ISource *>(Sources[0].Get()));
        EXPECT_EQ(graph.GetLine(1)->GetSource(0).Get(), static_cast<ISource *>(Sources[1].Get()));
        EXPECT_TRUE(IsReferenceSink(graph.GetLine(2)));
        EXPECT_EQ(graph.ReferenceToolbar().actions().size(), 1);
        EXPECT_TRUE(graph.DeleteRefsMenuItem()->isEnabled());
        ASSERT_EQ(graph.Comments().size(), 1U);
        EXPECT_EQ(graph.Comments()[0]->Caption(), u"Note");
        const TArrowArray &arrows = graph.CommentLines(0);
        ASSERT_EQ(arrows.size(), 2U);
        // The comparison is exact, so coordinates must come back as the same doubles, without
        // rounding on the way.
        EXPECT_EQ(arrows[0].rX, 0.2);
        EXPECT_EQ(arrows[0].rY, 0.3);
        EXPECT_EQ(arrows[1].rX, 0.8);
        EXPECT_EQ(arrows[1].rY, 0.6);
        EXPECT_FALSE(graph.ShowVCursors());
        EXPECT_FALSE(graph.ShowHCursors());
        EXPECT_TRUE(graph.ShowZeroH());
        ASSERT_NE(graph.CursorWindow(), nullptr);
        EXPECT_EQ(graph.CursorWindow()->geometry(), windowBounds);
        EXPECT_EQ(graph.CursorWindow()->ValueCollection()->GetStdMeasurements(), measurements);
        EXPECT_FALSE(graph.CursorWindow()->ShowBaseInfo());
    };
    const std::vector<std::uint8_t> bytes = SaveBytes(saved);
    TDXGraph &loaded = LoadFresh(bytes, connections.Get());
    check(loaded);
    const std::vector<std::uint8_t> again = SaveBytes(loaded);
    TDXGraph &reloaded = LoadFresh(again, connections.Get());
    check(reloaded);
    // Showing the cursors waits until both rounds are done. Had it been done on the first loaded
    // graph before its save, the second copy would no longer match the hidden state that check
    // expects.
    for (TDXGraph *graph : {&loaded, &reloaded}) {
        graph->SetShowVCursors(true);
        EXPECT_EQ(graph->GetVCursor(0)->Position(), 0.2);
        EXPECT_EQ(graph->GetVCursor(1)->Position(), 0.7);
    }
}

} // namespace
} // namespace kelvara
