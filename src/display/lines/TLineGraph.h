#pragma once

#include "display/lines/kernels/LineColumns.h"
#include "foundation/UIEnumerations.h"
#include "foundation/ValueRecords.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/TColor.h"
#include "platform/rtl/TRect.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <span>

namespace kelvara {

class IInterface;
class ISink;
class ISource;
class TCanvas;
class TCustomScale;
class TSinkLine;

// The graph as its lines and their scales see it: line registry, colour pool, looks, and
// the targets a line draws on. The graph implements it, so the graph's library stands on
// the lines' library and never the reverse. Main thread.
class TLineGraph
{
public:
    virtual ~TLineGraph() = default;

    virtual TGraphType GraphType() const = 0;
    // The draw style new lines take.
    virtual TDrawStyle LineDrawStyle() const = 0;
    // The graph's number among its window's graphs, counted from 0.
    virtual std::int32_t GraphIndex() const = 0;
    // Inside the graph's update bracket.
    virtual bool IsUpdating() const = 0;

    // The line list: the graph does not count its lines; a line registers when it is made
    // and unregisters in its teardown.
    virtual void RegisterLine(TSinkLine &line) = 0;
    virtual void UnregisterLine(TSinkLine &line) noexcept = 0;
    // -1 when the line is not in the list.
    virtual std::int32_t IndexOfLine(const TSinkLine &line) const = 0;
    virtual std::int32_t LineCount() const = 0;
    // The number of lines the graph read from its chunk.
    virtual std::int32_t LoadedLineCount() const = 0;

    // The next colour of the graph's pool in turn, and giving one back.
    virtual TColor TakePoolColor() = 0;
    virtual void ReturnPoolColor(TColor color) noexcept = 0;

    // What the line tells the graph.
    virtual void LineColorChanged(TSinkLine &line) = 0;
    // A source connected to the line (its newest source is the last).
    virtual void LineSourceConnected(TSinkLine &line) = 0;
    // The line's sources changed their structure or names.
    virtual void LineSourcesChanged(TSinkLine &line) = 0;
    virtual void LineSourceDisconnecting(TSinkLine &line, std::int32_t nIndex) = 0;
    virtual void LineSourceDisconnected(TSinkLine &line) = 0;
    // A new line took its source and its scale: the graph measures it wherever it measures
    // its lines (once; a line that a source connected itself missed that in
    // LineSourceConnected, since a source takes no other partner while it connects).
    virtual void MeasureLine(TSinkLine &line) = 0;
    // The graph made `object` for its lines and holds it among its sub-objects.
    virtual bool HoldsSubObject(IInterface *object) const = 0;

    // A new scale on `side` for a loaded line; the graph owns it. Null when none can be made.
    virtual TCustomScale *NewScale(TObjectPosition side) = 0;
    // The first scale of the bottom container (the base scale); null without one.
    virtual TCustomScale *BaseScale() const = 0;
    // The scroll bar's relative range, the part of an XY record that is shown.
    virtual TBounds RecordBounds() const = 0;

    // Drawing. The draw rect in window pixels, right and bottom inclusive.
    virtual const TRect &DrawRect() const = 0;
    virtual bool WindowShown() const = 0;
    // A pending update of the window covers the whole draw rect (a full paint follows).
    virtual bool PaintPending() const = 0;
    virtual bool DrawOnlyOnPaint() const = 0;
    virtual bool DrawXOR() const = 0;
    // The back buffer's canvas, the buffer first made to match the draw rect.
    virtual TCanvas &BackCanvas() = 0;
    // The canvas of the window.
    virtual TCanvas &ScreenCanvas() = 0;
    // Copies the back buffer to the window, or marks that needed while the graph holds its
    // blits.
    virtual void RequestBackBlit() = 0;
    // The same for the rectangles of the back buffer that changed, when only those did.
    virtual void RequestBackBlitOf(std::span<const TRect> changed) = 0;
    virtual void InvalidateGraph() = 0;
    virtual TColor BackgroundColor() const = 0;
    virtual bool SmoothDrawing() const = 0;
    virtual bool ShowMarkers() const = 0;

    // What the coupled scales ask of their graph.
    // The graph is being destroyed: scales leave their lines alone.
    virtual bool GraphDestroying() const = 0;
    // Whether the graph can show `source` (by its type and the source's domain).
    virtual bool AcceptsSource(ISource *source) = 0;
    // The source the graph shows for a dropped `source` (a spectrum of a time signal on a
    // frequency graph); `source` itself when it needs nothing.
    virtual TComPtr<ISource> SourceForGraph(ISource *source) = 0;
    // The name of `source` in hints and menus.
    virtual WideString SourceDisplayName(ISource *source) = 0;
    // The horizontal cursors: shown, brought up to date after lines changed scales, and the
    // value collection told the visible values of a line's source (nothing without one).
    virtual bool ShowsHCursors() const = 0;
    virtual void UpdateHCursors() = 0;
    virtual void SetVisibleAxisBounds(ISource *source, double low, double high) = 0;
    // Back-buffer copies between these are made once, by the outermost release.
    virtual void HoldBlit() = 0;
    virtual void ReleaseBlit() = 0;
    // Takes an object made for its lines (a logarithm block) among its sub-objects.
    virtual void AddSubObject(IInterface *object) = 0;
    // A new line, the caller's reference keeping it until a source holds it; null when
    // none can be made.
    virtual TComPtr<ISink> NewLine() = 0;
    // The graph's update bracket.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Whether the graph makes reference copies of lines; the scales offer the command only
    // then.
    virtual bool MakesReferences() const = 0;
    // A reference copy of `line`.
    virtual void CreateRef(TSinkLine &line) = 0;
    // A line was shown or hidden from a scale's menu: the graph's references action follows.
    virtual void LineVisibilityChanged() = 0;
};

} // namespace kelvara
