/*
 * Stands in for the graph area and the devices when tests save and load desktops, so that no
 * window and no instrument is needed. The fake graph area keeps one sink container per graph,
 * writes small forms for the layout and the graphs, and reads a graph form back by adding as many
 * new lines as its count says. Saving, loading and the test helpers share the containers and
 * lines, while a log keeps the placing calls in their order. The fake device source finds and
 * makes nothing, which lets a test load a desktop whose instruments are absent.
 */
#pragma once

#include "app/desktop/DesktopFile.h"
#include "app/desktop/DesktopLoad.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "generator/model/IFunctionGenerator.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/rtl/Exception.h"
#include "signals/SignalTestSupport.h"
#include "signals/TCustomMSMO.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace kelvara {

// The graph area of the tests: a layout form and one form per graph, each graph a sink
// container of test lines. A graph saves its options ("OPTS") and its line count ("LNCT")
// and loads as many new lines; placing calls are logged. Saving graph RaiseAt raises, and
// so does loading graph RaiseLoadAt.
class TFakeGraphArea final : public IDesktopGraphArea
{
public:
    explicit TFakeGraphArea(std::int32_t graphs)
    {
        for (std::int32_t i = 0; i < graphs; ++i) {
            Containers.push_back(NewContainer());
        }
    }
    // aChunk is the parent form on entry and the new form on return; SaveGraph hands its form back
    // the same way.
    void SaveLayout(TIFFStream *aIFF, PChunkItem &aChunk, bool &) override
    {
        aChunk = aIFF->AddStdChunkIn(aChunk, kIFFRiffID, TFourChars::FromText("VWLO"));
    }
    std::int32_t GetGraphCount() override { return static_cast<std::int32_t>(Containers.size()); }
    void SaveGraph(std::int32_t nIndex,
                   TIFFStream *aIFF,
                   PChunkItem &aChunk,
                   bool &,
                   std::uint32_t dwOptions) override
    {
        // Raising comes before the chunk is added, so the graph that fails leaves no form of its
        // own behind.
        if (nIndex == RaiseAt) {
            throw EAbort();
        }
        aChunk = aIFF->AddStdChunkIn(aChunk, kIFFRiffID, TFourChars::FromText("GRPH"));
        TIFFHelper helper(aIFF, aChunk);
        helper.WriteDWORD(TFourChars::FromText("OPTS"), dwOptions, true);
        helper.WriteDWORD(TFourChars::FromText("LNCT"),
                          static_cast<std::uint32_t>(Container(nIndex).GetSinkCount()),
                          true);
    }
    TComPtr<ISinkContainer> GetSinkContainer(std::int32_t nIndex) override
    {
        return Containers[static_cast<std::size_t>(nIndex)];
    }

    // Works from any number of graphs, none included: resize leaves exactly one entry, which then
    // gets a new container. Lines is not touched, so it still holds the lines of the old graphs.
    void Reset() override
    {
        Log.push_back("reset");
        Containers.resize(1);
        Containers[0] = NewContainer();
    }
    // Unlike Reset, this leaves no graph at all, so the graphs created next are numbered from 0.
    void FreeAllGraphs() override
    {
        Log.push_back("free all");
        Containers.clear();
    }
    void LoadLayout(TIFFStream *, PChunkItem) override { Log.push_back("layout"); }
    void CreateGraphFromLayout(TIFFStream *, PChunkItem) override
    {
        Log.push_back("graph from layout");
        Containers.push_back(NewContainer());
    }
    void AfterLayoutLoaded() override { Log.push_back("after layout"); }
    // The graphs behind nIndex move down by one, so an index kept from before the call may mean
    // another graph.
    void FreeGraph(std::int32_t nIndex) override
    {
        Log.push_back("free " + std::to_string(nIndex));
        Containers.erase(Containers.begin() + nIndex);
    }
    bool GraphMayLeaveView(std::int32_t) override { return MayLeave; }
    void CreateEmptyGraph() override
    {
        Log.push_back("empty graph");
        Containers.push_back(NewContainer());
    }
    void CreateFloatingGraph(const TRect &aBounds) override
    {
        Log.push_back("floating graph " + Text(aBounds));
        Containers.push_back(NewContainer());
    }
    void MoveGraphToOwnForm(std::int32_t nIndex, const TRect &aBounds) override
    {
        Log.push_back("move " + std::to_string(nIndex) + " " + Text(aBounds));
    }
    // Leaves no entry in the log, so tests that compare the whole log do not see it. The graph
    // keeps its index.
    void ClearGraph(std::int32_t nIndex) override
    {
        Containers[static_cast<std::size_t>(nIndex)] = NewContainer();
    }
    bool LoadGraph(std::int32_t nIndex, TIFFStream *aIFF, PChunkItem aForm, std::uint32_t) override
    {
        // The hook runs first, so it also sees a graph load that then raises.
        if (OnLoadGraph) {
            OnLoadGraph();
        }
        if (nIndex == RaiseLoadAt) {
            throw EAbort();
        }
        // A damaged count loads a bounded number of lines.
        const std::uint32_t lines = std::min<std::uint32_t>(
            TIFFHelper(aIFF, aForm).ReadDWORD(TFourChars::FromText("LNCT"), 0), 8);
        // A stored count of 2 adds two lines, one of 0xFFFFFFFF stops at eight. The new lines have
        // no source yet; connecting them is left to the caller.
        for (std::uint32_t i = 0; i < lines; ++i) {
            AddLine(nIndex);
        }
        return true;
    }

    // The downcast holds because the class fills Containers only through NewContainer.
    TCustomSinkContainer &Container(std::int32_t i)
    {
        return *static_cast<TCustomSinkContainer *>(Containers[static_cast<std::size_t>(i)].Get());
    }
    signal_test::TTestSink *AddLine(std::int32_t nGraph)
    {
        auto *line = CreateObject<signal_test::TTestSink>();
        // Lines takes a reference before the container is given the line, so the returned pointer
        // stays valid, even after its graph is cleared, until Lines is emptied.
        Lines.emplace_back(static_cast<TCustomSignal *>(line));
        Container(nGraph).Add(line);
        return line;
    }

    std::vector<TComPtr<ISinkContainer>> Containers;
    std::vector<TComPtr<ISignal>> Lines;
    std::vector<std::string> Log;
    // Graph indices start at 0, so -1 matches none and nothing raises.
    std::int32_t RaiseAt = -1;
    std::int32_t RaiseLoadAt = -1;
    bool MayLeave = true;
    std::function<void()> OnLoadGraph;

private:
    static TComPtr<ISinkContainer> NewContainer()
    {
        return TComPtr<ISinkContainer>(CreateObject<TCustomSinkContainer>());
    }
    static std::string Text(const TRect &r)
    {
        return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right)
               + "," + std::to_string(r.Bottom);
    }
};

// No open device and none that can be made: every instrument form stays absent.
class TNoDevices final : public IDesktopDevices
{
public:
    std::vector<TComPtr<IInstrument>> GetOpenOscilloscopes() override { return {}; }
    std::vector<TComPtr<IFunctionGenerator>> GetOpenGenerators() override { return {}; }
    TComPtr<IInstrument> CreateDemoInstrumentFromInfo(const TDemoDeviceChunkInfo &) override
    {
        return nullptr;
    }
    TComPtr<IFunctionGenerator> CreateDemoGeneratorFromInfo(const TDemoDeviceChunkInfo &) override
    {
        return nullptr;
    }
};

} // namespace kelvara
