/*
 * Turns the window's tree of split panels and splitters into layout records and builds it again
 * from them. Controls are named by their position in LayoutOrder, so the numbers hold only as long
 * as the arrangement stays the same. A load has three steps in a fixed order:
 * LoadLayoutControlsFromIFFStream builds panels and splitters and fills the identity list,
 * LoadLayoutControlFields then places each graph by looking up its parent in that list, and
 * AfterLayoutLoaded takes over the split ratios and releases the alignments held in
 * FHeldForLayout.
 */
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/TPanelWithSmartResize.h"
#include "display/graph/TSplitter.h"
#include "display/graph/core/LayoutChunks.h"

#include <algorithm>

namespace kelvara {

namespace {

bool IsLayoutControl(const QWidget &control)
{
    return dynamic_cast<const TSplitter *>(&control) != nullptr
           || dynamic_cast<const TPanelWithSmartResize *>(&control) != nullptr;
}

TRect BoundsOf(const QWidget &control)
{
    const QRect g = control.geometry();
    return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

// The index plus one, which leaves 0 for "not in the list". A null control, such as the parent of
// a top-level widget, also gives 0.
std::int64_t IdentityIn(const std::vector<const QWidget *> &order, const QWidget *control)
{
    const auto it = std::find(order.begin(), order.end(), control);
    return it == order.end() ? 0 : static_cast<std::int64_t>(it - order.begin()) + 1;
}

} // namespace

// A window with one panel that holds graph A, a splitter and graph B, in that child order, gives
// window 1, panel 2, A 3, splitter 4, B 5; a floating graph then gets 6.
std::vector<const QWidget *> TDXView::LayoutOrder() const
{
    std::vector<const QWidget *> order{this};
    const auto walk = [&order](const auto &self, const TAlignContainer &container) -> void {
        for (const QWidget *child : container.LayoutChildren()) {
            if (IsLayoutControl(*child) || dynamic_cast<const TDXGraph *>(child) != nullptr) {
                order.push_back(child);
            }
            // Only split panels are entered, so the children of a graph get no number.
            if (const auto *panel = dynamic_cast<const TPanelWithSmartResize *>(child)) {
                self(self, *panel);
            }
        }
    };
    walk(walk, *this);
    for (const TDXGraph *graph : FGraphs) {
        if (!isAncestorOf(graph)) {
            order.push_back(graph);
        }
    }
    return order;
}

std::int64_t TDXView::LayoutControlID(const QWidget &control) const
{
    return IdentityIn(LayoutOrder(), &control);
}

void TDXView::RecordLayout(const QWidget &control,
                           TLayoutRecord &record,
                           const std::vector<const QWidget *> &order) const
{
    record.ControlID = IdentityIn(order, &control);
    record.Align = static_cast<std::uint16_t>(ControlAlign(control));
    record.Bounds = BoundsOf(control);
    const auto *container = dynamic_cast<const TAlignContainer *>(&control);
    if (container == nullptr) {
        return;
    }
    // Graphs are skipped here but have used up numbers in `order`, so saved identities can have
    // gaps: with window 1, panel 2, graphs 3 and 5 and splitter 4, the records carry 1, 2 and 4.
    for (const QWidget *child : container->LayoutChildren()) {
        if (!IsLayoutControl(*child)) {
            continue;
        }
        TLayoutRecord &childRecord = record.Children.emplace_back();
        childRecord.ClassID =
            dynamic_cast<const TSplitter *>(child) != nullptr ? SplitterClassID : SplitPanelClassID;
        RecordLayout(*child, childRecord, order);
    }
}

void TDXView::SaveLayoutControlsToIFFStream(TIFFStream *iff, PChunkItem &chunk, bool &parentChunk)
{
    TLayoutRecord root;
    // One LayoutOrder serves the whole recursion, so all records share the same numbering.
    RecordLayout(*this, root, LayoutOrder());
    WriteLayoutTree(iff, chunk, parentChunk, root);
}

void TDXView::SaveLayoutControlFields(TIFFStream *iff,
                                      PChunkItem chunk,
                                      const QWidget &control) const
{
    const std::vector<const QWidget *> order = LayoutOrder();
    TLayoutRecord record;
    record.ControlID = IdentityIn(order, &control);
    record.Align = static_cast<std::uint16_t>(ControlAlign(control));
    record.Bounds = BoundsOf(control);
    // A control whose parent has no identity, as with a floating graph, is saved without ParentID,
    // and loading then leaves it under the parent it has.
    if (const std::int64_t parent = IdentityIn(order, control.parentWidget()); parent != 0) {
        record.ParentID = parent;
    }
    WriteLayoutFields(iff, chunk, record);
}

void TDXView::ApplyLayoutFields(const TLayoutRecord &fields,
                                QWidget &control,
                                TLayoutControlIDs &ids)
{
    if (fields.ControlID) {
        ids.emplace_back(*fields.ControlID, &control);
    }
    SetControlAlign(control, static_cast<TAlign>(fields.Align));
    if (fields.Bounds) {
        const TRect &b = *fields.Bounds;
        control.setGeometry(b.Left, b.Top, b.Width(), b.Height());
    }
}

void TDXView::LoadLayoutControlsFromIFFStream(TIFFStream *iff,
                                              PChunkItem chunk,
                                              TLayoutControlIDs &ids)
{
    DisableAlign();
    // Noted before the stream is read, so that AfterLayoutLoaded can still release the window if
    // reading throws.
    FHeldForLayout.emplace_back(this);
    const TLayoutRecord root = ReadLayoutTree(iff, chunk);
    // Only the identity of the root is used; the window keeps its own alignment and bounds.
    if (root.ControlID) {
        ids.emplace_back(*root.ControlID, this);
    }
    const std::vector<TLayoutPlacement> placed = PlaceLayout(root);
    // Runs parallel to `placed`, with the window at index 0. A parent has to come before its
    // children in `placed`, because an entry not yet built still reads as the window.
    std::vector<QWidget *> controls(placed.size(), this);
    for (std::size_t i = 1; i < placed.size(); ++i) {
        const TLayoutRecord &record = *placed[i].Record;
        QWidget *parent = controls[placed[i].Parent];
        QWidget *control = nullptr;
        if (LayoutClassOf(*record.ClassID) == TLayoutClass::lcSplitter) {
            control = NewSplitter(parent);
        } else {
            auto *panel = new TPanelWithSmartResize(parent);
            // Held before any child arrives, so that the saved bounds are not rearranged while the
            // panel is still incomplete.
            panel->DisableAlign();
            FHeldForLayout.emplace_back(panel);
            control = panel;
        }
        ApplyLayoutFields(record, *control, ids);
        control->show();
        controls[i] = control;
    }
}

void TDXView::LoadLayoutControlFields(TIFFStream *iff,
                                      PChunkItem chunk,
                                      QWidget &control,
                                      TLayoutControlIDs &ids)
{
    const TLayoutRecord fields = ReadLayoutFields(iff, chunk);
    ApplyLayoutFields(fields, control, ids);
    if (fields.ParentID) {
        const auto it = std::find_if(ids.begin(), ids.end(), [&fields](const auto &entry) {
            return entry.first == *fields.ParentID;
        });
        // An unknown identity gives null, which fails the cast below, and the control stays where
        // it is. With duplicate identities the first entry wins.
        QWidget *target = it == ids.end() ? nullptr : it->second;
        const bool holdsControls =
            target == this || dynamic_cast<TPanelWithSmartResize *>(target) != nullptr;
        // Moving a control into itself or its own descendant would close a cycle of parents, and a
        // panel that is not inside this window is no valid target.
        if (holdsControls && target != &control && !control.isAncestorOf(target)
            && (target == this || isAncestorOf(target))) {
            MoveControl(control, target);
        }
    }
    if (dynamic_cast<TDXGraph *>(&control) != nullptr) {
        GraphParentChanged();
    }
}

void TDXView::AfterLayoutLoaded()
{
    const std::vector<const QWidget *> order = LayoutOrder();
    // The ratios have to be taken while alignment is still held, since aligning first could move
    // the splitters away from their loaded positions.
    for (const QWidget *control : order) {
        if (const auto *splitter = dynamic_cast<const TSplitter *>(control)) {
            SplitterMoved(*splitter);
        }
    }
    std::vector<QPointer<TAlignContainer>> held;
    // The member list is emptied before alignment resumes, so each hold is released once. The
    // QPointer entries turn null for panels destroyed since loading.
    held.swap(FHeldForLayout);
    for (const QPointer<TAlignContainer> &container : held) {
        if (container != nullptr) {
            container->EnableAlign();
        }
    }
    Realign();
}

} // namespace kelvara
