#pragma once

#include "display/graph/TDXGraph.h"

namespace kelvara::testing {

// A graph that counts the overlay paints, which follow every blit that reaches the screen.
class TCountingGraph : public TDXGraph
{
public:
    using TDXGraph::TDXGraph;
    int Overlays = 0;

protected:
    void PaintOverlays() override { ++Overlays; }
};

} // namespace kelvara::testing
