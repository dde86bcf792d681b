/*
 * Checks how a graph is written into an IFF chunk stream and read back. The first fixture saves
 * into a stream in memory and looks at the order and the raw bytes of the chunks. The second saves
 * one graph, loads the bytes into a fresh one and compares scales, lines, cursors, the drawn
 * picture and the bytes of a second save. Its Load helper lets a test edit the parsed chunks
 * before the graph reads them, which is how damaged files and files of older layout are made. The
 * sources are not loaded with the graph; a test that needs them connects them again.
 */
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RangeVariant.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/graph/core/GraphChunks.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TSinkLine.h"
#include "display/lines/TSourceScale.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"
#include "processing/blocks/BlockMarkers.h"
#include "signals/ProcessingTestSupport.h"
#include "signals/SignalFlags.h"
#include "signals/TAvailableSignals.h"
#include "signals/TCustomConnectionList.h"
#include "signals/TCustomMSMO.h"
#include "signals/TObjectIndices.h"
#include "support/BlockMarkerFakes.h"
#include "support/CatalogueTexts.h"
#include "support/SignalGraphTestSupport.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace kelvara {
namespace {

// A graph window with its one graph, and a chunk stream in memory.
class DXGraphChunkTest : public ::testing::Test
{
protected:
    DXGraphChunkTest()
    {
        test::FillTextTablesFromCatalogue();
        InitializeDisplayGraph();
        View = std::make_unique<TDXView>();
        View->resize(400, 300);
        View->show();
    }
    ~DXGraphChunkTest() override
    {
        // The chunk stream is freed by hand while the memory stream it works on, a member, still
        // exists.
        iff->Free();
        View.reset();
        FinalizeDisplayGraph();
    }

    // Writes the graph below the root and returns its group. SaveToIFFStream changes both
    // arguments: the chunk passed in as the root comes back as the graph's group, and the parent
    // flag comes back false. As it starts from the root each time, a test can save several graphs
    // into the same stream.
    PChunkItem Save(TDXGraph &graph)
    {
        PChunkItem chunk = iff->Root();
        bool parent = true;
        EXPECT_EQ(graph.SaveToIFFStream(iff, chunk, parent, 0), 0);
        EXPECT_FALSE(parent);
        return chunk;
    }
    // The group's direct children: data chunks by ID, groups by their type.
    static std::vector<std::string> Children(PChunkItem group)
    {
        std::vector<std::string> ids;
        // pDeeper leads to the first child and pLower to the next one on the same level.
        for (PChunkItem c = group->pDeeper; c != nullptr; c = c->pLower) {
            // Groups share one ID, which would make them look alike in the list, so the type
            // stands for them.
            const TFourChars id = c->sID == kIFFRiffID ? c->sTypeID : c->sID;
            ids.emplace_back(id.Chars.begin(), id.Chars.end());
        }
        return ids;
    }
    // The chunk as it lies in the stream, header included: 4 bytes of ID, 4 bytes of length and
    // then the data. A chunk with 2 data bytes therefore gives 10 bytes. The result is a copy, and
    // it is empty when the group has no such direct child.
    std::vector<std::uint8_t> Bytes(PChunkItem group, const char *id)
    {
        const std::uint32_t size = TIFFHelper(iff, group).GetSize(TFourChars::FromText(id));
        for (PChunkItem c = group->pDeeper; c != nullptr; c = c->pLower) {
            if (c->sID == TFourChars::FromText(id)) {
                const std::uint8_t *at = stream.Memory() + c->nPosition;
                return {at, at + 8 + size};
            }
        }
        return {};
    }

    std::unique_ptr<TDXView> View;
    TMemoryStream stream;
    // Declared after the stream, because members are initialized in the order of declaration and
    // this one is built on it.
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
};

TEST_F(DXGraphChunkTest, AResetGraphAloneInItsWindowWritesTheAlwaysRows)
{
    TDXGraph &graph = *View->GetGraph(0);
    graph.Reset();
    const PChunkItem group = Save(graph);
    EXPECT_EQ(group->sTypeID, GraphGroupTypeID);
    const std::vector<std::string> children = Children(group);
    // Only the first 11 rows are compared, so rows that follow them do not matter. The minimum
    // keeps the range valid when fewer were written; the comparison then fails in the ordinary
    // way.
    const std::vector<std::string> rows(
        children.begin(), children.begin() + std::min<std::size_t>(11, children.size()));
    EXPECT_EQ(rows,
              (std::vector<std::string>{"NUM ",
                                        "PCID",
                                        "ALGN",
                                        "RECT",
                                        "VNRD",
                                        "VISR",
                                        "AXCO",
                                        "AXCO",
                                        "AXCO",
                                        "SVCR",
                                        "SHCR"}));
    // The three AXCO groups have the same type, so the list above cannot tell them apart; their
    // ALIG values show the order in which they were written.
    std::vector<std::uint32_t> aligns;
    for (PChunkItem c = group->pDeeper; c != nullptr; c = c->pLower) {
        if (c->sID == kIFFRiffID && c->sTypeID == TFourChars::FromText("AXCO")) {
            aligns.push_back(TIFFHelper(iff, c).ReadDWORD(TFourChars::FromText("ALIG"), 0));
        }
    }
    EXPECT_EQ(aligns, (std::vector<std::uint32_t>{2, 3, 1}));
    // Compares the whole chunk, so its length field, with the low byte first, is checked along
    // with the data.
    EXPECT_EQ(Bytes(group, "VNRD"),
              (std::vector<std::uint8_t>{0x56, 0x4E, 0x52, 0x44, 2, 0, 0, 0, 0xFF, 0xFF}));
    EXPECT_EQ(Bytes(group, "SVCR"),
              (std::vector<std::uint8_t>{0x53, 0x56, 0x43, 0x52, 2, 0, 0, 0, 0, 0}));
    // The window names its own identity as the graph's parent.
    EXPECT_EQ(TIFFHelper(iff, group).ReadInt64(TFourChars::FromText("PCID"), 0),
              View->LayoutControlID(*View));

    // A new graph draws with linear interpolation, which the file keeps.
    TDXGraph fresh;
    // Goes into the same stream as the first graph, as a second group below the root.
    const PChunkItem second = Save(fresh);
    EXPECT_EQ(TIFFHelper(iff, second).ReadDWORD(TFourChars::FromText("DRST"), 0), 1U);
    EXPECT_EQ(TIFFHelper(iff, second).ReadDWORD(TFourChars::FromText("WIND"), 0), 1U);
    // This graph stands in no window, so there is no parent to name and the row is missing.
    EXPECT_FALSE(TIFFHelper(iff, second).Contains(TFourChars::FromText("PCID")));
}

// Two shown 400 × 300 graphs of their own: one saved, the other fresh for loading it, and
// the sources the saved one shows.
class DXGraphRoundTripTest : public ::testing::Test
{
protected:
    // Used both as the number of samples and as the sample frequency, so a record lasts 1 s.
    static constexpr std::int32_t N = 2000;

    DXGraphRoundTripTest()
    {
        test::FillTextTablesFromCatalogue();
        RegisterRangeVariantType();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        // Set before the graphs are made, so that what they post has a loop to go to.
        SetCurrentMessageLoop(&Loop);
        for (auto *graph : {&Saved, &Loaded}) {
            *graph = std::make_unique<TDXGraph>();
            (*graph)->resize(400, 300);
            (*graph)->show();
        }
        for (std::int32_t i = 0; i < 2; ++i) {
            Sources[i] = CreateObject<graph_test::TSampleSource>();
            Sources[i]->SetColor(-1);
            Sources[i]->SetSampleFrequency(N);
            std::vector<double> samples(N);
            for (std::int32_t k = 0; k < N; ++k) {
                // Source 0 gets 2 periods with amplitude 1, source 1 gets 3 periods with amplitude
                // 2, so the two curves cannot be mistaken for each other. For source 0, sample 250
                // is sin(2π * 2 * 250 / 2000) = sin(π / 2) = 1.
                samples[static_cast<std::size_t>(k)] =
                    std::sin(2 * std::numbers::pi * (i + 2) * k / N) * (i + 1);
            }
            Sources[i]->SetBlock(std::move(samples));
        }
    }
    ~DXGraphRoundTripTest() override
    {
        // The sources are cut off from their lines while the graphs are still there; after that
        // the graphs can go.
        for (TComPtr<graph_test::TSampleSource> &source : Sources) {
            (void)source->DisconnectSinks();
            source = nullptr;
        }
        Saved.reset();
        Loaded.reset();
        FreeAvailableSignals();
        // Scales that ended with their lines go while the loop they posted to is alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The loop is a member and ends after this body, so the global pointer to it must be
        // cleared first.
        SetCurrentMessageLoop(nullptr);
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
        UnregisterRangeVariantType();
    }

    // A group of the sources and a graph's sink container, as the desktop holds them.
    TComPtr<IMSMO> Group(const TComPtr<ISinkContainer> &lines) const
    {
        // The object is handed to a reference at once, before anything is added to it. The sources
        // go in first, in the same order for the saved and the loaded graph, so that a list of
        // connections taken from one group fits the other.
        auto *group = CreateObject<TCustomSignalGroup>();
        const TComPtr<IMSMO> held(static_cast<IMSMO *>(group));
        for (const auto &source : Sources) {
            group->Add(static_cast<ISource *>(source.Get()));
        }
        group->AddSinkContainer(lines.Get());
        return held;
    }
    // The graph's group written into a stream of its own; its bytes.
    static std::vector<std::uint8_t> SaveBytes(TDXGraph &graph)
    {
        TMemoryStream stream;
        TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
        PChunkItem chunk = iff->Root();
        bool parent = true;
        EXPECT_EQ(graph.SaveToIFFStream(iff, chunk, parent, 0), 0);
        // The writer is freed before the bytes are copied, so nothing it still has to write can be
        // missed.
        iff->Free();
        return {stream.Memory(), stream.Memory() + stream.Size()};
    }
    // Loads the bytes into the fresh graph, after `change` edited the graph's group; the load
    // answers `answer`.
    template <class F>
    void Load(const std::vector<std::uint8_t> &bytes, F change, std::int32_t answer = 0)
    {
        TMemoryStream stream;
        // Works on a copy in memory, so one saved graph can be loaded many times with different
        // edits. Writing leaves the position at the end, hence the step back to 0 before the
        // chunks are read.
        stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        stream.SetPosition(0);
        TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
        const TFourChars group[2] = {kIFFRiffID, GraphGroupTypeID};
        PChunkItem chunk = iff->FindStdChunkIn(iff->Root(), group, 1);
        // An EXPECT with a condition, not an ASSERT, so that the stream is freed below even when
        // the group is not found.
        EXPECT_NE(chunk, nullptr);
        if (chunk != nullptr) {
            // The edit comes after the stream has been parsed and before the graph reads it, so
            // the graph meets the changed chunks.
            change(iff, chunk);
            EXPECT_EQ(Loaded->LoadFromIFFStream(iff, chunk, 0), answer);
        }
        iff->Free();
    }
    void Load(const std::vector<std::uint8_t> &bytes)
    {
        Load(bytes, [](TIFFStream *, PChunkItem) {});
    }
    // The saved graph with a line on a left and one on a right scale.
    void ShowTwoLines()
    {
        ASSERT_NE(Saved->Add(Sources[0].Get(), TAlign::alLeft), nullptr);
        ASSERT_NE(Saved->Add(Sources[1].Get(), TAlign::alRight), nullptr);
    }

    // The first of the members, so it is destroyed after the graphs and sources declared below it.
    TManualMessageLoop Loop;
    std::unique_ptr<TDXGraph> Saved;
    std::unique_ptr<TDXGraph> Loaded;
    TComPtr<graph_test::TSampleSource> Sources[2];
};

TEST_F(DXGraphRoundTripTest, ASavedGraphLoadsIntoAFreshOneAndSavesTheSameBytes)
{
    TDXGraph &saved = *Saved;
    saved.SetDrawStyle(dsNoInterpolation);
    ASSERT_NE(saved.NewBaseScale(), nullptr);
    ShowTwoLines();
    // A hidden line must still be saved and come back hidden, which the comparison of Visible()
    // below checks.
    saved.GetLine(1)->SetVisible(false);
    saved.ScrollBar().SetMinMax(0.25, 0.75);
    saved.ScalesOn(TObjectPosition::opLeft).at(0)->SetMinMax(0.2, 0.7);
    saved.ScalesOn(TObjectPosition::opRight).at(0)->SetMinMax(0.1, 0.9);
    const TComPtr<IMSMO> savedGroup = Group(saved.GetSinkContainer());
    // The graph's bytes do not bring the sources back, so the connections are recorded separately,
    // to be applied to the loaded graph later.
    const TComPtr<IConnectionList> connections(CreateObject<TMSMOConnectionList>(savedGroup.Get()));
    const std::vector<std::uint8_t> bytes = SaveBytes(saved);

    Load(bytes);
    TDXGraph &loaded = *Loaded;
    EXPECT_EQ(loaded.GraphType(), gtTime);
    EXPECT_EQ(loaded.DrawStyle(), dsNoInterpolation);
    EXPECT_EQ(loaded.RecordBounds().rLow, 0.25);
    EXPECT_EQ(loaded.RecordBounds().rHigh, 0.75);
    // The base scale comes back as the bottom container's first scale.
    ASSERT_NE(loaded.BaseScale(), nullptr);
    // Exactly one scale: loading must not add the saved base scale next to another one.
    EXPECT_EQ(loaded.BottomScales().ScaleCount(), 1);
    EXPECT_EQ(loaded.BaseScale()->Min(), saved.BaseScale()->Min());
    EXPECT_EQ(loaded.BaseScale()->Max(), saved.BaseScale()->Max());
    ASSERT_EQ(loaded.LineCount(), 2);
    EXPECT_EQ(loaded.LoadedLineCount(), 2);
    for (const TObjectPosition side : {TObjectPosition::opLeft, TObjectPosition::opRight}) {
        const std::vector<TCoupledScale *> scales = loaded.ScalesOn(side);
        ASSERT_EQ(scales.size(), 1U);
        EXPECT_TRUE(scales[0]->isVisibleTo(&loaded));
        const TCoupledScale &original = *saved.ScalesOn(side).at(0);
        EXPECT_EQ(scales[0]->Min(), original.Min());
        EXPECT_EQ(scales[0]->Max(), original.Max());
        // Each line is coupled to the scale that listed its number.
        const std::int32_t index = side == TObjectPosition::opLeft ? 0 : 1;
        EXPECT_EQ(loaded.GetLine(index)->CoupledScale(0), scales[0]);
        EXPECT_EQ(loaded.GetLine(index)->Color(), saved.GetLine(index)->Color());
        EXPECT_EQ(loaded.GetLine(index)->Visible(), saved.GetLine(index)->Visible());
    }
    EXPECT_TRUE(loaded.acClear->isEnabled());

    // The loaded container goes out once; connected again, the picture is the original's.
    const TComPtr<ISinkContainer> lines = loaded.GetSinkContainer();
    EXPECT_EQ(lines->GetSinkCount(), 2);
    // A second call must not hand out the loaded container again.
    EXPECT_NE(loaded.GetSinkContainer().Get(), lines.Get());
    // Taken before the sources are connected. It has to differ from the original below, which
    // shows that the equal pictures really depend on the curves.
    const QImage unconnected = loaded.Snapshot();
    const TComPtr<IMSMO> loadedGroup = Group(lines);
    const TComPtr<INewObjectIndices> same(CreateObject<TCustomObjectIndices>());
    EXPECT_TRUE(ApplyConnections(loadedGroup.Get(), connections.Get(), same.Get()));
    ASSERT_EQ(loaded.GetLine(0)->GetSource(0).Get(), static_cast<ISource *>(Sources[0].Get()));
    ASSERT_EQ(loaded.GetLine(1)->GetSource(0).Get(), static_cast<ISource *>(Sources[1].Get()));
    // Connecting a source must not replace the range that was loaded for the scale.
    EXPECT_EQ(loaded.ScalesOn(TObjectPosition::opLeft).at(0)->Min(), 0.2);
    const QImage original = saved.Snapshot();
    const QImage copy = loaded.Snapshot();
    EXPECT_TRUE(original == copy);
    EXPECT_FALSE(original == unconnected);

    // Loading has to lose nothing that saving writes: the loaded graph, connected by now, gives
    // the same bytes again.
    EXPECT_EQ(SaveBytes(loaded), bytes);
}

// The first direct group of `type` in the graph's group.
PChunkItem FirstGroup(PChunkItem graph, const char *type)
{
    // Looks at direct children only and returns null when none has the type. As groups are found
    // in the order of writing, "AXCO" gives the left container here and "SINK" the first line.
    for (PChunkItem c = graph->pDeeper; c != nullptr; c = c->pLower) {
        if (c->sID == kIFFRiffID && c->sTypeID == TFourChars::FromText(type)) {
            return c;
        }
    }
    return nullptr;
}

TEST_F(DXGraphRoundTripTest, ADamagedGroupLoadsWhatItCan)
{
    ShowTwoLines();
    // Saved once; each case below edits its own copy of these bytes.
    const std::vector<std::uint8_t> bytes = SaveBytes(*Saved);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *Name;
        std::function<void(TIFFStream *, PChunkItem)> Change;
        std::int32_t Lines;
        std::size_t LeftScales;
        std::size_t RightScales;
        // The first loaded line stands on the left scale.
        bool FirstCoupled;
        // What the load answers: whether it left objects out.
        std::int32_t Answer = 0;
    };
    // Makes an edit that writes the given bytes under an ID in the graph's group. The data is
    // captured by value because the edit runs later, when the case is loaded.
    const auto field = [](const char *id, std::vector<std::uint8_t> data) {
        return [id, data](TIFFStream *iff, PChunkItem graph) {
            TIFFHelper(iff, graph)
                .Write(TFourChars::FromText(id),
                       data.data(),
                       static_cast<std::uint32_t>(data.size()),
                       true);
        };
    };
    // Room for two doubles. The first becomes NaN and the second stays 0, so the length is right
    // and only the value is bad.
    std::vector<std::uint8_t> nanWindow(16);
    std::memcpy(nanWindow.data(), &nan, 8);
    const Case cases[] = {
        {"short VISR", field("VISR", {0, 0, 0, 0, 0, 0, 0xD0, 0x3F}), 2, 1, 1, true},
        {"NaN VISR", field("VISR", nanWindow), 2, 1, 1, true},
        {"GRTY 7", field("GRTY", {7, 0, 0, 0}), 2, 1, 1, true},
        // The left container is skipped: its line loads without a scale.
        {"AXCO without ALIG",
         [](TIFFStream *iff, PChunkItem graph) {
             TIFFHelper(iff, FirstGroup(graph, "AXCO")).Remove(TFourChars::FromText("ALIG"));
         },
         2,
         0,
         1,
         false},
        // The first line is not made, and its scale, left without a line, ends; the second
        // stays on its scale.
        {"unknown CLID",
         [](TIFFStream *iff, PChunkItem graph) {
             const TGUID unknown = TGUID::FromText("{00000000-1111-2222-3333-444444444444}");
             TIFFHelper(iff, FirstGroup(graph, "SINK"))
                 .Write(TFourChars::FromText("CLID"), &unknown, sizeof unknown, true);
         },
         1,
         0,
         1,
         false,
         TDXGraph::GraphObjectsLeftOut},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new graph for every case, so nothing loaded by the case before can hide a missing
        // part.
        Loaded = std::make_unique<TDXGraph>();
        Load(bytes, c.Change, c.Answer);
        EXPECT_EQ(Loaded->GraphType(), gtTime);
        // A window that is too short or not a number is dropped as a whole, and the graph shows
        // the full record from 0 to 1. No half of the pair is taken over.
        EXPECT_EQ(Loaded->RecordBounds().rLow, 0);
        EXPECT_EQ(Loaded->RecordBounds().rHigh, 1);
        EXPECT_EQ(Loaded->LineCount(), c.Lines);
        EXPECT_EQ(Loaded->ScalesOn(TObjectPosition::opLeft).size(), c.LeftScales);
        EXPECT_EQ(Loaded->ScalesOn(TObjectPosition::opRight).size(), c.RightScales);
        // In the case with one line there is no index 1 to ask for, so the coupling is checked
        // just where both lines were loaded.
        if (c.Lines == 2) {
            EXPECT_EQ(Loaded->GetLine(0)->CoupledScale(0) != nullptr, c.FirstCoupled);
            EXPECT_NE(Loaded->GetLine(1)->CoupledScale(0), nullptr);
        }
    }

    // A stream cut inside the last sub-object is refused by the chunk layer.
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 40);
    TMemoryStream stream;
    stream.WriteBuffer(cut.data(), static_cast<std::int64_t>(cut.size()));
    stream.SetPosition(0);
    // The chunk stream reads its input while it is being created, so the error comes before any
    // graph is involved.
    EXPECT_THROW(CreateObject<TIFFStream>(&stream, false, false), Exception);
}

using block_test::TFakeHoldMIMO;
using block_test::TFakeLogMIMO;

TEST_F(DXGraphRoundTripTest, BlocksBecomeTheGraphsAndOlderFilesHandOutTheOpenInputs)
{
    // Both classes must be registered, since loading makes the saved blocks from their registered
    // classes.
    GetAvailableSignals().AddLocalSignal(
        SignalClassOf<TFakeHoldMIMO>(), u"Hold", SignalTypeProcessing, -1);
    GetAvailableSignals().AddLocalSignal(
        SignalClassOf<TFakeLogMIMO>(), u"Log", SignalTypeProcessing, -1);
    const TComPtr<TFakeHoldMIMO> hold(CreateObject<TFakeHoldMIMO>());
    const TComPtr<TFakeLogMIMO> log(CreateObject<TFakeLogMIMO>());
    ASSERT_EQ(hold->ConnectSource(Sources[0].Get()), ConnectDone);
    ASSERT_EQ(log->ConnectSource(Sources[1].Get()), ConnectDone);
    // Makes the blocks part of the graph, so that they are saved inside its group together with
    // the lines they feed.
    Saved->AddSubObject(static_cast<IMIMO *>(hold.Get()));
    Saved->AddSubObject(static_cast<IMIMO *>(log.Get()));
    ASSERT_NE(Saved->Add(hold->GetOutput(0).Get(), TAlign::alLeft), nullptr);
    ASSERT_NE(Saved->Add(log->GetOutput(0).Get(), TAlign::alRight), nullptr);
    const std::vector<std::uint8_t> bytes = SaveBytes(*Saved);

    // Blocks made by their registered classes join the graph, each ending its connections
    // when it feeds nothing (the logarithm also when nothing feeds it); the lines are fed
    // inside the group.
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "without RIDX" : "with RIDX");
        Loaded = std::make_unique<TDXGraph>();
        TComPtr<IMSMO> loadedGroup;
        Load(bytes, [&](TIFFStream *iff, PChunkItem graph) {
            if (older) {
                // Files of the older layout have no RIDX, so removing it from a new file stands
                // for one of them.
                TIFFHelper(iff, graph).Remove(TFourChars::FromText("RIDX"));
            }
        });
        ASSERT_EQ(Loaded->LineCount(), 2);
        // The way back from a line: its source is an output, and the container of that output is
        // the block.
        const TComPtr<IInterface> blocks[2] = {Loaded->GetLine(0)->GetSource(0)->GetContainer(),
                                               Loaded->GetLine(1)->GetSource(0)->GetContainer()};
        ASSERT_TRUE(Supports<IMemHold>(blocks[0].Get()));
        ASSERT_TRUE(Supports<ILog>(blocks[1].Get()));
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_TRUE(Loaded->HasSubObject(blocks[i].Get()));
            const TComPtr<IMIMO> block = Query<IMIMO>(blocks[i].Get());
            EXPECT_TRUE(block->GetDisconnectOnNoSink());
            // Index 1 is the logarithm, the one of the two that also ends its connections when
            // nothing feeds it.
            EXPECT_EQ(block->GetDisconnectOnNoSources(), i == 1);
        }
        // The open inputs are the blocks': the group's own list, or in older files the
        // sinks without a source.
        const TComPtr<ISinkContainer> open = Loaded->GetSinkContainer();
        // Tells the two ways apart: the group's own list also answers to IMSMO, while the
        // container gathered for an older file does not.
        EXPECT_EQ(static_cast<bool>(Query<IMSMO>(open.Get())), !older);
        // The blocks were fed from outside the graph, and those sources are not loaded with it.
        // That leaves one open input per block, in the order in which the blocks were added.
        ASSERT_EQ(open->GetSinkCount(), 2);
        EXPECT_EQ(open->IndexOfSink(blocks[0].Get()), 0);
        EXPECT_EQ(open->IndexOfSink(blocks[1].Get()), 1);
    }
    (void)hold->DisconnectSources();
    (void)log->DisconnectSources();
}

// Whether `part` occurs in `bytes`.
bool Holds(const std::vector<std::uint8_t> &bytes, const std::vector<std::uint8_t> &part)
{
    // Finds the part at any offset, so a test can check the exact bytes of a chunk without knowing
    // where it lies.
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

TEST_F(DXGraphRoundTripTest, HiddenCursorsKeepTheirPlacesAndTheModesComeBack)
{
    TDXGraph &saved = *Saved;
    saved.SetShowVCursors(true);
    saved.SetVerticalCursorPositions(0.2, 0.7);
    // Hidden again before saving: the positions have to survive although no cursor is shown.
    saved.SetShowVCursors(false);
    saved.SetShowZeroH(true);
    saved.SetSnapVCursors(true);
    const std::vector<std::uint8_t> bytes = SaveBytes(saved);
    EXPECT_TRUE(Holds(bytes, {0x53, 0x56, 0x43, 0x52, 0x02, 0, 0, 0, 0, 0}));
    // This chunk is expected even though the cursors were hidden when the graph was saved.
    EXPECT_TRUE(
        Holds(bytes, {0x46, 0x43, 0x4F, 0x4F, 0x10, 0,    0,    0,    0x9A, 0x99, 0x99, 0x99,
                      0x99, 0x99, 0xC9, 0x3F, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0xE6, 0x3F}));

    Load(bytes);
    TDXGraph &loaded = *Loaded;
    EXPECT_TRUE(loaded.ShowZeroH());
    EXPECT_TRUE(loaded.SnapVCursors());
    EXPECT_FALSE(loaded.ShowVCursors());
    EXPECT_FALSE(loaded.ShowHCursors());
    // The places show only now. Had they not been loaded, the cursors would come up somewhere else
    // than at 0.2 and 0.7.
    loaded.SetShowVCursors(true);
    EXPECT_EQ(loaded.GetVCursor(0)->Position(), 0.2);
    EXPECT_EQ(loaded.GetVCursor(1)->Position(), 0.7);
}

TEST_F(DXGraphRoundTripTest, HorizontalCursorsAreWrittenAsFractionsOfTheVisibleWindow)
{
    TDXGraph &saved = *Saved;
    ShowTwoLines();
    const TRect d = saved.DrawRect();
    // Cuts a quarter off the top and the bottom of the drawing area, which leaves about the middle
    // half of the range visible.
    saved.ZoomRect({d.Left, d.Top + d.Height() / 4, d.Right, d.Bottom - d.Height() / 4});
    const TBounds window = saved.VerticalRange();
    // The window must really be smaller than 0 to 1 on both sides. Without the zoom a fraction of
    // the window would equal the position itself, and the test would prove nothing.
    ASSERT_GT(window.rLow, 0);
    ASSERT_LT(window.rHigh, 1);
    saved.SetShowHCursors(true);
    saved.GetHCursor(0)->Reposition(0.3);
    saved.GetHCursor(1)->Reposition(0.5);
    // With a window of exactly 0.25 to 0.75, the cursor at 0.3 would give (0.3 - 0.25) / 0.5 = 0.1
    // and the one at 0.5 would give 0.5.
    const double expected[2] = {(0.3 - window.rLow) / (window.rHigh - window.rLow),
                                (0.5 - window.rLow) / (window.rHigh - window.rLow)};
    // Without "SHCR" the pair of "FCO2" shows.
    Load(SaveBytes(saved), [&](TIFFStream *iff, PChunkItem graph) {
        double pair[2] = {0, 0};
        // Reads the pair as it was written, before the graph loads it, so an error in saving can
        // be told from one in loading.
        ASSERT_TRUE(TIFFHelper(iff, graph).Read(TFourChars::FromText("FCO2"), pair, 16));
        EXPECT_NEAR(pair[0], expected[0], 1e-12);
        EXPECT_NEAR(pair[1], expected[1], 1e-12);
        TIFFHelper(iff, graph).Remove(TFourChars::FromText("SHCR"));
    });
    ASSERT_TRUE(Loaded->ShowHCursors());
    // The loaded graph takes the stored fractions as its cursor positions: 0.1 and 0.5 in the
    // example above, not the original 0.3 and 0.5.
    EXPECT_NEAR(Loaded->GetHCursor(0)->Position(), expected[0], 1e-12);
    EXPECT_NEAR(Loaded->GetHCursor(1)->Position(), expected[1], 1e-12);
    EXPECT_FALSE(Loaded->ShowVCursors());
}

} // namespace
} // namespace kelvara
