#pragma once

#include "app/desktop/DesktopFile.h"
#include "display/graph/TDXView.h"

namespace kelvara {

class IInterface;
class TDXGraph;

// The graph window as the desktop file sees it: its layout, its graphs in the window's order
// and their sink containers. A graph loaded from a desktop goes into the layout control its
// parent identity names, else into a floating window of its own at its saved bounds. The
// window must outlive it. Main thread.
class TViewGraphArea final : public IDesktopGraphArea
{
public:
    explicit TViewGraphArea(TDXView &view)
        : FView(view)
    {}

    void SaveLayout(TIFFStream *aIFF, PChunkItem &aChunk, bool &bParentChunk) override;
    std::int32_t GetGraphCount() override;
    void SaveGraph(std::int32_t nIndex,
                   TIFFStream *aIFF,
                   PChunkItem &aChunk,
                   bool &bParentChunk,
                   std::uint32_t dwOptions) override;
    TComPtr<ISinkContainer> GetSinkContainer(std::int32_t nIndex) override;
    void Reset() override;
    void FreeAllGraphs() override;
    void LoadLayout(TIFFStream *aIFF, PChunkItem aForm) override;
    void CreateGraphFromLayout(TIFFStream *aIFF, PChunkItem aForm) override;
    void AfterLayoutLoaded() override;
    void FreeGraph(std::int32_t nIndex) override;
    bool GraphMayLeaveView(std::int32_t nIndex) override;
    void CreateEmptyGraph() override;
    void CreateFloatingGraph(const TRect &aBounds) override;
    void MoveGraphToOwnForm(std::int32_t nIndex, const TRect &aBounds) override;
    void ClearGraph(std::int32_t nIndex) override;
    bool LoadGraph(std::int32_t nIndex,
                   TIFFStream *aIFF,
                   PChunkItem aForm,
                   std::uint32_t dwOptions) override;

private:
    // Takes `graph` out of the view's layout into a floating window of its own at aBounds.
    void MoveToFloatingForm(TDXGraph &graph, const TRect &aBounds);

    TDXView &FView;
    // The identities of the layout controls loaded last, for the graphs placed after them.
    TLayoutControlIDs FControlIDs;
};

// The first graph of the view with a line that is aObject (by identity); nil when none.
TDXGraph *FindGraphOfObject(const TDXView &aView, IInterface *aObject);

} // namespace kelvara
