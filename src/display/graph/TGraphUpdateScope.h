#pragma once

#include "display/graph/TDXGraph.h"

namespace kelvara {

// Holds a graph's update bracket for a scope, closing it on every way out.
class TGraphUpdateScope
{
public:
    explicit TGraphUpdateScope(TDXGraph &graph)
        : FGraph(graph)
    {
        FGraph.BeginUpdate();
    }
    ~TGraphUpdateScope() { FGraph.EndUpdate(); }
    TGraphUpdateScope(const TGraphUpdateScope &) = delete;
    TGraphUpdateScope &operator=(const TGraphUpdateScope &) = delete;

private:
    TDXGraph &FGraph;
};

} // namespace kelvara
