// Saving a graph into its chunk group: its own fields, its scale containers, the cursor
// fields and its sink container.
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFStream.h"
#include "display/graph/TAlignContainer.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/core/GraphChunks.h"
#include "display/lines/TScaleContainer.h"
#include "signals/IMSMO.h"

namespace kelvara {

std::int32_t TDXGraph::SaveToIFFStream(TIFFStream *iff,
                                       PChunkItem &chunk,
                                       bool &bParentChunk,
                                       std::uint32_t options)
{
    if (bParentChunk) {
        chunk = iff->AddStdChunkIn(chunk, kIFFRiffID, GraphGroupTypeID);
        bParentChunk = false;
    }
    TGraphFields fields;
    fields.Number = static_cast<std::uint32_t>(FNumber);
    fields.GraphType = FGraphType;
    fields.InsideWindow = FView != nullptr && FView->isAncestorOf(this);
    const QWidget *parent = parentWidget();
    if (fields.InsideWindow) {
        fields.ParentID = FView->LayoutControlID(*parent);
        fields.Align = static_cast<std::uint16_t>(ControlAlign(*this));
        fields.Bounds = {x(), y(), x() + width(), y() + height()};
    } else if (parent != nullptr) {
        const QRect frame = parent->geometry();
        fields.Bounds = {
            frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
    }
    fields.ShowControls = FShowControls;
    fields.ReferencesVisible = ReferencesVisible();
    fields.DrawStyle = FDrawStyle;
    fields.SmoothDrawing = FSettings->SmoothDrawing();
    fields.ScrollWindow = RecordBounds();
    WriteGraphFields(iff, chunk, fields);

    for (TScaleContainer *container : {FLeftScales, FRightScales, FBottomScales}) {
        PChunkItem containerChunk = chunk;
        bool containerParent = true;
        container->SaveToIFFStream(iff, containerChunk, containerParent, options);
    }
    // The cursors write their fields here once the graph has them; none are shown.
    WriteGraphCursorFields(iff, chunk, {});

    const TComPtr<ISinkContainer> sinks = BuildSinkContainer();
    if (const TComPtr<IMSMO> group = Query<IMSMO>(sinks.Get())) {
        PChunkItem groupChunk = chunk;
        bool groupParent = false;
        (void)group->SaveToIFFStream(iff, groupChunk, groupParent, options);
    }
    return 0;
}

} // namespace kelvara
