#pragma once

#include "platform/gui/TPaintedControl.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class TDXGraph;

// A graph window: owns its graphs, numbers them by their place in its list (docked or
// floating, in creation order) and keeps one of them selected. With two or more graphs the
// selected one shows its selection colour as its frame and the others the unselected
// colour. Main thread.
class TDXView : public TPaintedControl
{
public:
    explicit TDXView(QWidget *parent = nullptr);
    ~TDXView() override;
    TDXView(const TDXView &) = delete;
    TDXView &operator=(const TDXView &) = delete;

    // A new graph owned by the window; it registers itself.
    virtual TDXGraph *CreateDXGraph();
    // Raises EListError for an index outside the list.
    TDXGraph *GetGraph(std::int32_t index) const;
    std::int32_t GraphCount() const noexcept { return static_cast<std::int32_t>(FGraphs.size()); }
    TDXGraph *SelectedGraph() const noexcept { return FSelectedGraph; }

    // Appends the graph (once), selects it when it is the only one and numbers it.
    void AddGraph(TDXGraph *graph);
    // Takes the graph out of the list without freeing it; a selected graph hands the
    // selection to graph 0, and the graphs after it are renumbered.
    void RemoveGraph(TDXGraph *graph);
    // Every graph shows its frame colour for the present number of graphs.
    void GraphParentChanged();

    // Back to the first graph: floating graphs go first (last to first), then every graph
    // but the first (last to first); the first is cleared. Reset also resets it.
    void Clear();
    void Reset();

protected:
    // The only graph placed directly in the window fills it.
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class TDXGraph;

    std::vector<TDXGraph *> FGraphs;
    TDXGraph *FSelectedGraph = nullptr;
    bool FDestroying = false;
};

} // namespace kelvara
