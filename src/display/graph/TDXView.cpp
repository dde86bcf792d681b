#include "display/graph/TDXView.h"

#include "display/graph/TDXGraph.h"
#include "platform/rtl/Exception.h"

#include <algorithm>

namespace kelvara {

TDXView::TDXView(QWidget *parent)
    : TPaintedControl(parent)
{
    CreateDXGraph();
}

TDXView::~TDXView()
{
    FDestroying = true;
    while (!FGraphs.empty()) {
        delete FGraphs.back(); // takes itself out of the list
    }
}

void TDXView::resizeEvent(QResizeEvent *event)
{
    TPaintedControl::resizeEvent(event);
    const QList<TDXGraph *> direct = findChildren<TDXGraph *>(Qt::FindDirectChildrenOnly);
    if (direct.size() == 1) {
        const TRect client = ClientRect();
        direct.front()->setGeometry(BorderWidth(), BorderWidth(), client.Width(), client.Height());
    }
}

TDXGraph *TDXView::CreateDXGraph()
{
    return new TDXGraph(this);
}

TDXGraph *TDXView::GetGraph(std::int32_t index) const
{
    if (index < 0 || index >= GraphCount()) {
        throw EListError();
    }
    return FGraphs[static_cast<std::size_t>(index)];
}

void TDXView::AddGraph(TDXGraph *graph)
{
    if (std::find(FGraphs.begin(), FGraphs.end(), graph) != FGraphs.end()) {
        return;
    }
    FGraphs.push_back(graph);
    if (FGraphs.size() == 1) {
        graph->SetSelected(true);
    }
    graph->SetNumber(GraphCount() - 1);
    GraphParentChanged();
}

void TDXView::RemoveGraph(TDXGraph *graph)
{
    const auto it = std::find(FGraphs.begin(), FGraphs.end(), graph);
    if (it == FGraphs.end()) {
        return;
    }
    const auto index = static_cast<std::int32_t>(it - FGraphs.begin());
    FGraphs.erase(it);
    if (FSelectedGraph == graph) {
        FSelectedGraph = nullptr;
        if (!FGraphs.empty()) {
            FGraphs.front()->SetSelected(true);
        }
    }
    for (std::int32_t i = index; i < GraphCount(); ++i) {
        FGraphs[static_cast<std::size_t>(i)]->SetNumber(i);
    }
    if (!FDestroying) {
        GraphParentChanged();
    }
}

void TDXView::GraphParentChanged()
{
    for (TDXGraph *graph : FGraphs) {
        graph->UpdateWindowActions();
    }
}

void TDXView::Clear()
{
    for (std::int32_t i = GraphCount() - 1; i >= 0; --i) {
        TDXGraph *graph = GetGraph(i);
        if (!isAncestorOf(graph)) {
            delete graph;
        }
    }
    while (GraphCount() > 1) {
        delete FGraphs.back();
    }
    if (!FGraphs.empty()) {
        FGraphs.front()->Clear();
    }
}

void TDXView::Reset()
{
    Clear();
    if (!FGraphs.empty()) {
        FGraphs.front()->Reset();
    }
}

} // namespace kelvara
