/*
 * Keeps the graphs of one window and divides its area into nested panels as graphs are added. A
 * request for an empty graph takes one without lines or chooses a graph to divide; the rectangle
 * for the new one goes through FDragRect to InsertGraph, which rebuilds the panels around it and
 * puts a splitter between the two parts. AddGraph and RemoveGraph keep the list, the numbers and
 * the selection in step. After a splitter has moved, its panel stores the position as a ratio.
 */
#include "display/graph/TDXView.h"

#include "common/TextTable.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TPanelWithSmartResize.h"
#include "display/graph/TSplitter.h"
#include "display/graph/core/GraphWindowRules.h"
#include "display/lines/TLineGraph.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TOwnActionManager.h"

#include <QEvent>

#include <algorithm>
#include <optional>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_SelectGraph = 0x1000E5;

// The client area of a painted control in screen coordinates.
TRect ScreenClientRect(const QWidget &control)
{
    // A plain widget has no border to leave out. For a painted control with border 2 and its
    // corner at 100, 50 on the screen, a client area of 200 by 100 gives 102, 52, 302, 152.
    std::int32_t border = 0;
    TRect client{0, 0, control.width(), control.height()};
    if (const auto *painted = dynamic_cast<const TPaintedControl *>(&control)) {
        border = painted->BorderWidth();
        client = painted->ClientRect();
    }
    const QPoint origin = control.mapToGlobal(QPoint(border, border));
    return {origin.x(), origin.y(), origin.x() + client.Width(), origin.y() + client.Height()};
}

// Shared edges count as inside, so a rectangle contains itself.
bool Contains(const TRect &outer, const TRect &inner) noexcept
{
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right
           && inner.Bottom <= outer.Bottom;
}

bool IsSplitArea(const QWidget *control)
{
    return dynamic_cast<const TDXGraph *>(control) != nullptr
           || dynamic_cast<const TPanelWithSmartResize *>(control) != nullptr;
}

bool AlignedAcross(TAlign align) noexcept
{
    return align == TAlign::alLeft || align == TAlign::alRight;
}

// Stops at 0 when the control is smaller than the amount to give up.
void ShrinkBy(QWidget &control, std::int32_t amount, bool sideBySide)
{
    if (sideBySide) {
        control.resize(std::max(control.width() - amount, 0), control.height());
    } else {
        control.resize(control.width(), std::max(control.height() - amount, 0));
    }
}

} // namespace

// Lays out two parts with the splitter between them. Without a second part the first fills the
// parent, and the splitter is left as it is.
void ArrangeWithSplitter(QWidget &first, TSplitter *splitter, QWidget *second, bool sideBySide)
{
    if (second == nullptr) {
        SetControlAlign(first, TAlign::alClient);
        return;
    }
    // Both parts leave the layout first and come back in the order first, splitter, second, so
    // alignments from an earlier arrangement have no say in the new one.
    SetControlAlign(first, TAlign::alNone);
    SetControlAlign(*second, TAlign::alNone);
    SetControlAlign(first, sideBySide ? TAlign::alLeft : TAlign::alTop);
    if (splitter != nullptr) {
        // Moved to the far edge first, so that among the aligned controls it comes after
        // the first part.
        if (QWidget *parent = splitter->parentWidget()) {
            splitter->move(sideBySide ? QPoint(parent->width(), splitter->y())
                                      : QPoint(splitter->x(), parent->height()));
        }
        SetControlAlign(*splitter, sideBySide ? TAlign::alLeft : TAlign::alTop);
    }
    // Aligned last, so it fills what the first part and the splitter leave over.
    SetControlAlign(*second, TAlign::alClient);
}

TDXView::TDXView(QWidget *parent)
    : TAlignContainer(parent)
{
    FImageListList = new TJxImageListList(this);
    FImageListList->SetSize(GraphIconSize, GraphIconSize);
    FGraphToolBarImages = new TPNGImageList(this);
    FGraphToolBarImages->SetListID(ImgGraphToolbarPNG);
    FImageListList->Add(FGraphToolBarImages);
    TDXGraph *first = CreateDXGraph();
    SetControlAlign(*first, TAlign::alClient);
    Realign();
    CreateSelectionActions();
}

void TDXView::CreateSelectionActions()
{
    FActionManager = new TOwnActionManager(this);
    for (std::int32_t i = 0; i < SelectionActionCount; ++i) {
        TJXAction *action = CreateAction(*FActionManager,
                                         UITexts.GetItem(JXID_SelectGraph) + u" " + IntToStr(i + 1),
                                         QStringLiteral("GraphSelection"),
                                         [this](TJXAction &sender) {
                                             // The number of actions is fixed while the number of
                                             // graphs changes, so the index is checked when the
                                             // action runs; a key without a graph does nothing.
                                             if (sender.Tag >= 0 && sender.Tag < GraphCount()) {
                                                 GetGraph(sender.Tag)->SetSelected(true);
                                             }
                                         });
        action->Tag = i;
        // Index 0 gets Shift+1 and index 8 Shift+9. For index 9 the remainder of 10 by 10 is 0,
        // which gives Shift+0.
        FActionManager->AddAction(action, static_cast<TShortCut>(scShift | ('0' + (i + 1) % 10)));
        FSelectionActions.push_back(action);
    }
    FActionManager->SetShortCutsEnabled(isEnabled());
}

TJXAction *TDXView::SelectionAction(std::int32_t index) const
{
    if (index < 0 || index >= SelectionActionCount) {
        throw EListError();
    }
    return FSelectionActions[static_cast<std::size_t>(index)];
}

void TDXView::changeEvent(QEvent *event)
{
    TAlignContainer::changeEvent(event);
    // The manager is null until CreateSelectionActions has run and again in the destructor, and
    // events may arrive at those times.
    if (event->type() == QEvent::EnabledChange && FActionManager != nullptr) {
        FActionManager->SetShortCutsEnabled(isEnabled());
    }
}

TDXView::~TDXView()
{
    // Set first, so that RemoveGraph no longer updates the window actions of the graphs that
    // remain for a moment.
    FDestroying = true;
    delete FActionManager;
    FActionManager = nullptr;
    // The graphs are deleted here and not left to Qt's deletion of child widgets, which would come
    // after FGraphs itself is gone. This also reaches graphs that lie outside this window.
    while (!FGraphs.empty()) {
        delete FGraphs.back(); // takes itself out of the list
    }
}

TDXGraph *TDXView::CreateDXGraph()
{
    auto *graph = new TDXGraph(this);
    graph->show();
    return graph;
}

TDXGraph *TDXView::GetGraph(std::int32_t index) const
{
    if (index < 0 || index >= GraphCount()) {
        throw EListError();
    }
    return FGraphs[static_cast<std::size_t>(index)];
}

// Adding a graph twice has no effect. The first graph in an empty list becomes the selected one,
// and a graph's number is its index in the list.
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
    // Taken before the erase, which makes the iterator invalid.
    const auto index = static_cast<std::int32_t>(it - FGraphs.begin());
    FGraphs.erase(it);
    if (FSelectedGraph == graph) {
        // Cleared before another graph is selected, so that the selection does not lead back to
        // the graph that is leaving.
        FSelectedGraph = nullptr;
        if (!FGraphs.empty()) {
            FGraphs.front()->SetSelected(true);
        }
    }
    // The later graphs move up by one: with index 1 removed from four graphs, the former 2 and 3
    // become 1 and 2.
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
    // Graphs that lie outside this window go first. The loop runs backwards because a deleted
    // graph takes itself out of the list, which shifts the entries behind it.
    for (std::int32_t i = GraphCount() - 1; i >= 0; --i) {
        TDXGraph *graph = GetGraph(i);
        if (!isAncestorOf(graph)) {
            delete graph;
        }
    }
    // One of the graphs inside stays and is emptied instead, so the window keeps a graph if it had
    // one.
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

// The list may also hold graphs that lie outside this window; these cannot be split here and do
// not count towards the limit in CreateEmptyGraph.
std::vector<TDXGraph *> TDXView::GraphsInside() const
{
    std::vector<TDXGraph *> inside;
    for (TDXGraph *graph : FGraphs) {
        if (isAncestorOf(graph)) {
            inside.push_back(graph);
        }
    }
    return inside;
}

TDXGraph *TDXView::GetEmptyGraph(std::int32_t nMaxGraphCount)
{
    for (TDXGraph *graph : FGraphs) {
        const auto *lines = dynamic_cast<const TLineGraph *>(graph);
        if (lines == nullptr || lines->LineCount() == 0) {
            return graph;
        }
    }
    return CreateEmptyGraph(nMaxGraphCount);
}

TDXGraph *TDXView::CreateEmptyGraph(std::int32_t nMaxGraphCount)
{
    const std::vector<TDXGraph *> inside = GraphsInside();
    // A limit of -1 means none. With a limit of 4, three graphs inside allow another and four do
    // not.
    if (nMaxGraphCount != -1 && static_cast<std::int64_t>(inside.size()) >= nMaxGraphCount) {
        return nullptr;
    }
    // Runs parallel to the graphs inside, so the chosen index is valid for both lists.
    std::vector<TRect> areas;
    areas.reserve(inside.size());
    for (const TDXGraph *graph : inside) {
        areas.push_back(graph->ClientRect());
    }
    const std::optional<std::size_t> choice = ChooseGraphToSplit(areas);
    if (!choice) {
        return nullptr;
    }
    const TDXGraph &graph = *inside[*choice];
    const TRect strip = EmptyGraphStrip(graph.ClientRect());
    // The strip is counted from inside the graph's border and the result from inside the window's.
    // With both borders 1 and the graph at 200 in the window, a strip at 10 is point 11 of the
    // graph, point 211 of the window, and so left 210.
    const QPoint topLeft = mapFromGlobal(graph.mapToGlobal(
        QPoint(strip.Left + graph.BorderWidth(), strip.Top + graph.BorderWidth())));
    const std::int32_t left = topLeft.x() - BorderWidth();
    const std::int32_t top = topLeft.y() - BorderWidth();
    return NewGraph({left, top, left + strip.Width(), top + strip.Height()});
}

TDXGraph *TDXView::NewGraph(const TRect &rect)
{
    // InsertGraph takes its rectangle from this field, so it must be set before the call. A point
    // with no child under it makes the window itself the target.
    FDragRect = rect;
    QWidget *target = childAt(QPoint(rect.Left + BorderWidth(), rect.Top + BorderWidth()));
    InsertGraph(target != nullptr ? target : this);
    return FGraphs.empty() ? nullptr : FGraphs.back();
}

// Splits the area around FDragRect and puts a new graph there. The steps are: find the area, bring
// it into a container whose children can be divided, shrink what is there, then arrange old part,
// splitter and new graph. Null comes back, with nothing changed, for an unusable rectangle or a
// target outside this window.
TDXGraph *TDXView::InsertGraph(QWidget *target)
{
    const std::optional<TRect> rect = NormalisedDragRect(FDragRect, ClientRect());
    if (!rect || target == nullptr || (target != this && !isAncestorOf(target))) {
        return nullptr;
    }
    const QPoint origin =
        mapToGlobal(QPoint(rect->Left + BorderWidth(), rect->Top + BorderWidth()));
    const TRect screenRect{
        origin.x(), origin.y(), origin.x() + rect->Width(), origin.y() + rect->Height()};

    // The smallest graph or split panel around the rectangle, at most the window.
    QWidget *area = target;
    // The walk ends at the latest at this window, since the target was checked above to be the
    // window or to lie in it.
    while (area != this && !(IsSplitArea(area) && Contains(ScreenClientRect(*area), screenRect))) {
        area = area->parentWidget();
    }
    const TSplitChoice choice = ChooseSplit(ScreenClientRect(*area), screenRect);
    const bool sideBySide = choice.SideBySide;
    bool first = choice.First;

    auto *container = dynamic_cast<TAlignContainer *>(area);
    if (container == nullptr) {
        container = static_cast<TAlignContainer *>(area->parentWidget());
    }
    // Taken before the new panel and graph exist, so the list holds just the old parts and their
    // splitter.
    std::vector<QWidget *> children = container->LayoutChildren();
    const bool splitSideBySide = std::any_of(children.begin(), children.end(), [](QWidget *c) {
        return AlignedAcross(ControlAlign(*c));
    });

    // A graph is first wrapped in a panel that takes over its place and alignment. The split then
    // happens inside that panel, and the neighbours keep their room.
    if (auto *graph = dynamic_cast<TDXGraph *>(area)) {
        auto *panel = new TPanelWithSmartResize(container);
        panel->setGeometry(graph->geometry());
        SetControlAlign(*panel, ControlAlign(*graph));
        MoveControl(*graph, panel);
        graph->move(0, 0);
        SetControlAlign(*graph, TAlign::alClient);
        panel->show();
        container = panel;
        children = {graph};
    }
    // The container may change to an inner panel below; this one is kept to be laid out at the end
    // as well.
    TAlignContainer *outer = container;

    // From here on the rectangle is relative to the container's client area: with the client area
    // starting at 100 on the screen, a rectangle from 150 to 250 has l 50 and r 150.
    const QPoint local = container->mapFromGlobal(QPoint(screenRect.Left, screenRect.Top));
    const std::int32_t l = local.x() - container->BorderWidth();
    const std::int32_t t = local.y() - container->BorderWidth();
    const std::int32_t r = l + screenRect.Width();
    const std::int32_t b = t + screenRect.Height();
    TDXGraph *graph = CreateDXGraph();
    // Sized from the container's edge to the far side of the rectangle, which is the room it takes
    // as the first part. As the second part it fills the rest instead.
    graph->resize(r, b);

    QWidget *part = nullptr;
    // A single child is divided directly. Two parts with their splitter need another panel, so
    // that a container never has more than one split.
    if (children.size() == 1) {
        part = children.front();
    } else {
        auto *panel = new TPanelWithSmartResize(container);
        const TAlign firstAlign = sideBySide ? TAlign::alLeft : TAlign::alTop;
        QWidget *firstPart = nullptr;
        QWidget *fill = nullptr;
        for (QWidget *c : children) {
            if (dynamic_cast<TSplitter *>(c) == nullptr && firstPart == nullptr
                && ControlAlign(*c) != TAlign::alNone && ControlAlign(*c) != TAlign::alClient) {
                firstPart = c;
            }
            if (ControlAlign(*c) == TAlign::alClient) {
                fill = c;
            }
        }
        bool straddled = false;
        // The rectangle lies across the old split line, and in the same direction. With a first
        // part 300 wide, l 250 and r 350 meet this; l 300 does not, as the line must be strictly
        // inside.
        if (splitSideBySide == sideBySide && firstPart != nullptr && fill != nullptr) {
            straddled = sideBySide ? l < firstPart->width() && firstPart->width() < r
                                   : t < firstPart->height() && firstPart->height() < b;
        }
        if (straddled) {
            // The new graph goes in at the split line: the first part and the second give
            // up half of the rectangle each.
            for (QWidget *c : children) {
                // In that example the rectangle is 100 wide: the first part goes from 300 to 250,
                // and the new graph takes 100 at the start of the second part's area.
                if (ControlAlign(*c) == firstAlign && dynamic_cast<TSplitter *>(c) == nullptr) {
                    ShrinkBy(*c, sideBySide ? (r - l) / 2 : (b - t) / 2, sideBySide);
                }
            }
            graph->resize(r - l, b - t);
            panel->setGeometry(fill->geometry());
            MoveControl(*fill, panel);
            fill->move(0, 0);
            SetControlAlign(*panel, TAlign::alClient);
            panel->show();
            // Gives the new panel the room the first part has left before the panel itself is
            // divided.
            container->Realign();
            container = panel;
            part = fill;
            // The new graph stands between the old parts, so within this panel it comes before the
            // old second part, whatever side was chosen above.
            first = true;
        } else {
            const TRect client = container->ClientRect();
            panel->setGeometry(container->BorderWidth(),
                               container->BorderWidth(),
                               client.Width(),
                               client.Height());
            // The old split moves into the new panel, so its ratio moves too. The container gets
            // the ratio of the new split at the end.
            if (auto *split = dynamic_cast<TPanelWithSmartResize *>(container);
                split != nullptr && split->SplitterPositionSet()) {
                panel->SetSplitterPosition(split->SplitterPosition());
            }
            for (QWidget *c : children) {
                // Read before the child changes its parent. The container's border is taken off
                // because the child now sits in a panel that already starts inside it.
                const QPoint at = c->pos();
                MoveControl(*c, panel);
                c->move(at - QPoint(container->BorderWidth(), container->BorderWidth()));
            }
            // With both splits in one direction, the old parts share the loss: a new graph 100
            // wide takes 50 from the first part, and the filling part gives the rest.
            if (splitSideBySide == sideBySide) {
                for (QWidget *c : children) {
                    if (ControlAlign(*c) == firstAlign && dynamic_cast<TSplitter *>(c) == nullptr) {
                        ShrinkBy(
                            *c, sideBySide ? graph->width() / 2 : graph->height() / 2, sideBySide);
                    }
                }
            }
            for (QWidget *c : children) {
                auto *splitter = dynamic_cast<TSplitter *>(c);
                if (splitter != nullptr && firstPart != nullptr && fill != nullptr) {
                    // Taken from the splitter before it is aligned anew, since the old split may
                    // run in the other direction than the new one.
                    const bool across = AlignedAcross(ControlAlign(*splitter));
                    splitter->resize(TSplitter::DefaultSize, TSplitter::DefaultSize);
                    ArrangeWithSplitter(*firstPart, splitter, fill, across);
                }
            }
            panel->show();
            part = panel;
        }
    }

    TSplitter *splitter = NewSplitter(container);
    // Taken out of the layout so that the size set below is not overwritten before the parts are
    // arranged.
    SetControlAlign(*part, TAlign::alNone);
    // An old part that stays first ends where the rectangle begins, at l or t; the new graph then
    // fills everything behind the splitter.
    if (!first) {
        if (sideBySide) {
            part->resize(l, part->height());
        } else {
            part->resize(part->width(), t);
        }
    }
    MoveControl(*graph, container);
    graph->move(0, 0);
    if (first) {
        ArrangeWithSplitter(*graph, splitter, part, sideBySide);
    } else {
        ArrangeWithSplitter(*part, splitter, graph, sideBySide);
    }
    graph->show();
    splitter->show();
    // From the outside in: the inner panel has its final size only after the outer one is laid
    // out.
    outer->Realign();
    container->Realign();
    // Differs when the new graph went in at the old split line. The first part has shrunk there,
    // so the ratio of the old splitter is stored anew.
    if (outer != container) {
        for (QWidget *c : outer->LayoutChildren()) {
            if (auto *s = dynamic_cast<TSplitter *>(c)) {
                SplitterMoved(*s);
            }
        }
    }
    SplitterMoved(*splitter);
    GraphParentChanged();
    return graph;
}

TSplitter *TDXView::NewSplitter(QWidget *parent)
{
    auto *splitter = new TSplitter(parent);
    splitter->OnMoved = [this](TSplitter &s) { SplitterMoved(s); };
    return splitter;
}

// Stores where the splitter stands as the first part's share of the panel, for example 200 of 800.
// InsertGraph calls it too, because arranging the parts by code also moves the line. A splitter
// outside such a panel is ignored.
void TDXView::SplitterMoved(const TSplitter &splitter)
{
    auto *panel = dynamic_cast<TPanelWithSmartResize *>(splitter.parentWidget());
    if (panel == nullptr) {
        return;
    }
    const QWidget *part = panel->FirstPart();
    if (part == nullptr) {
        return;
    }
    const bool across = AlignedAcross(ControlAlign(*part));
    const std::int32_t size = across ? panel->width() : panel->height();
    // A panel that has no size yet keeps the position it had, since no ratio can be formed.
    if (size > 0) {
        panel->SetSplitterPosition(SplitRatio(across ? part->width() : part->height(), size));
    }
}

} // namespace kelvara
