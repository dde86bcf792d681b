#pragma once

#include "display/lines/TSourceSinkScale.h"
#include "platform/messages/TMessageTarget.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kelvara {

class IChannelTrigger;
class IMIMO;
class ISink;
class TLineGraph;
class TScalePopupMenu;
class TScalePopupMenuView;
class TScaleTriggerSymbol;
class TSinkLine;

// Makes the trigger symbol of `trigger` as a child of `scale`; registered by the symbols'
// library.
class TCoupledScale;
using TTriggerSymbolFactory =
    std::function<TScaleTriggerSymbol *(TCoupledScale &scale, IChannelTrigger *trigger)>;

// The axis scale that the lines of a graph are drawn against: a vertical scale for the Y
// sources of its lines, or in XY graphs a horizontal one for their X sources. It knows its
// lines (coupled from either side with TSinkLine::Connect or Connect here), takes the
// source each line shows on its axis as one of its own sources and follows their value
// range and unit; it redraws its lines whenever its visible range changes, and can show
// logarithms by putting logarithm blocks between the sources and the lines. Dragging its
// bars snaps the visible range to tidy values (CoupledScaleRules.h holds the arithmetic).
//
// The list of lines does not own them: lines live by their sources' references. Freeing
// the scale (FreeWithLines) ends its lines with Free; a scale whose last line leaves ends
// itself: it leaves its parent at once and is deleted once control is back in the loop.
// Owned by its Qt parent (the graph's scale container); main thread.
class TCoupledScale : public TSourceSinkScale
{
public:
    TCoupledScale(TLineGraph &graph, QWidget *parent = nullptr);
    ~TCoupledScale() override;

    TLineGraph &Graph() const noexcept { return *FGraph; }
    // Left or right: a vertical scale; bottom: a horizontal one.
    void SetSide(TObjectPosition side);
    // The index of the lines' sources this scale shows: 0 vertical, 1 horizontal.
    std::int32_t Slot() const noexcept;

    // Coupling. Connect answers true also when re-entered while this scale couples a line,
    // false for a line already coupled, a refused source or a refusing line.
    bool Connect(TSinkLine *item);
    // Nothing for a line that is not coupled.
    void Disconnect(TSinkLine *line);
    bool Compatible(ISource *aSource);
    // Nil outside 0 .. count-1.
    TSinkLine *GetLine(std::int32_t i) const;
    std::int32_t GetLineCount() const noexcept { return static_cast<std::int32_t>(FLines.size()); }
    std::int32_t IndexOfLine(const TSinkLine *line) const;
    // While waiting, the first line with fewer than two sources; nil otherwise.
    TSinkLine *GetWaitingLine() const;
    bool IsWaitingForSource() const noexcept { return FWaitingForSource; }
    void SetWaitingForSource(bool value);
    // A coupled line's source `nIndex` is about to go.
    void LineSourceDisconnecting(TSinkLine &line, std::int32_t nIndex);
    // Runs after `line` joined the list.
    virtual void LineConnected(TSinkLine &line);
    // Runs when a coupled line has its source on this axis.
    virtual void LineSourceAdded(TSinkLine &line);
    // Ends the scale now together with its lines (each with Free).
    void FreeWithLines();

    // Counted; the first hold holds every coupled line, the last release releases them.
    void BeginUpdate();
    void EndUpdate();
    std::int32_t HoldCount() const noexcept { return FHoldCount; }

    bool Logarithmic() const noexcept { return FLogarithmic; }
    // Inserts or removes logarithm blocks in front of the lines. Switching off needs a
    // line that shows a logarithm block; switching on needs a registered block for every
    // line whose source is not logarithmic by itself.
    void SetLogarithmic(bool value);
    bool NiceRange() const noexcept { return FNiceRange; }
    void SetNiceRange(bool value);
    TSnapMode SnapMode() const noexcept { return FSnapMode; }
    void SetSnapMode(TSnapMode value) noexcept { FSnapMode = value; }
    // True unless the scale waits for a source.
    bool IsCompatibleScale(const TCoupledScale *scale) const;

    void UpdateHint();
    // The source names, one line each, and the unit; after a bar the long hint.
    const WideString &Hint() const noexcept { return FHint; }
    void LineNameChanged(TSinkLine &line);
    void LineColorChanged(TSinkLine &line);
    // Per line the index of its trigger symbol among the scale's symbols, -1 for none.
    const std::vector<std::int32_t> &TriggerControlIndex() const noexcept
    {
        return FTriggerControlIndex;
    }
    TScaleTriggerSymbol *TriggerSymbol(std::int32_t index) const;
    std::int32_t TrigsSize() const noexcept { return FTrigsSize; }
    bool PopupSourcesChanged() const noexcept { return FPopupSourcesChanged; }

    // The program's Ctrl key; tests set their own.
    std::function<bool()> CtrlDown;

    // Logarithm blocks come from the registry of signal classes (CLSID_TIOLog).
    static bool LogBlocksAvailable();
    static void SetTriggerSymbolFactory(TTriggerSymbolFactory factory);

    void Change() override;
    void SetMinMax(double dMin, double dMax) override;
    using TCustomMinMax::SetMinMax;
    void SetBlinking(bool value) override;
    WideString GetUnit() const override;
    void UnitChanged() override;
    void SpacesChanged() override;
    void ParentChanged() override;
    void UpdateDrawArea() override;
    void UpdateRange() override;
    void SourcesChanging(TObject *sender) override;
    void SourcesChanged(TObject *sender) override;
    void Add(ISource *source) override;
    void Remove(ISource *source) override;
    std::int32_t RequiredSize(TCanvas &canvas) override;
    // The strip of the trigger symbols for `canvas`: its own size on the scale's canvas,
    // else scaled by the text measures.
    std::int32_t TrigsSizeFor(TCanvas &canvas);

    void ArrangeTriggerSymbols();
    void RepositionTriggerSymbols();

    // Draws the scale beside its trigger strip (filled with the looks' background).
    void DrawTo(TCanvas &canvas,
                const TRect &bounds,
                const TRect &grid,
                const TScaleSettings *looks,
                const TDoubleArray *labelPositions) override;
    // Prints the scale, then its visible trigger symbols into the strip, scaled by the
    // ratio of the measures of "W" on the printing canvas and the scale's own.
    void PrintTo(TCanvas &canvas,
                 const TRect &bounds,
                 const TRect &grid,
                 const TScaleSettings *looks) override;
    // The base's chunks in an "AXIS" container, then "DWAR" with the line numbers.
    std::int32_t SaveToIFFStream(TIFFStream *iff,
                                 PChunkItem &chunk,
                                 bool &bParentChunk,
                                 std::uint32_t options) override;
    // Reads the line numbers too; they are kept until a posted clean-up, so that the
    // graph's loader can couple each loaded line to the scale that lists its number.
    std::int32_t
    LoadFromIFFStream(TIFFStream *iff, PChunkItem chunk, std::uint32_t options) override;
    const std::vector<std::int32_t> &LineNumbers() const noexcept { return FLineNumbers; }

    // The graph's coupled-scale menu and the view that shows it: opened by a click without
    // movement and by the context-menu request, after PreparePopup filled it for this scale.
    // Both belong to the graph.
    void SetScalePopup(TScalePopupMenu *menu, TScalePopupMenuView *view);
    TScalePopupMenu *ScalePopupMenu() const noexcept { return FPopup; }
    void PreparePopup();
    // What the menu's items do, by the clicked item's tag (a line index, -1 all lines, -2
    // all references).
    void LineVisibleClick(std::int32_t tag, bool visible);
    void ArrangementClick(std::int32_t tag);
    void ExtractLineClick(std::int32_t tag);
    void DeleteLineClick(std::int32_t tag);
    void RefLineClick(std::int32_t tag);
    void DeleteClick();
    void AxisTypeClick(std::int32_t tag);

    // Drops (TCoupledScaleDrop.cpp). Taken on entering, the answer then holding for the
    // whole drag over the scale: signals that every one suits (a horizontal scale takes
    // one at a time), the trigger symbol of another channel when exactly one line shows a
    // channel with a trigger, and the pressed scale of a container of the same graph with
    // the same orientation.
    bool DragOver(TDragClient &source, TDragObject *object, TPoint pos, TDragState state) override;
    // Dropped signals go to the waiting line, to a line with room when the user agrees, or
    // onto new lines; a trigger symbol's settings go to the trigger of the first line showing
    // a channel with one (moved, or copied with Ctrl); a dropped scale hands over its lines
    // and ends.
    void DragDrop(TDragClient &source, TDragObject *object, TPoint pos) override;
    // Connects `source` to `line`, through a new logarithm block when this scale is
    // logarithmic and the source is not; true when the line got connected.
    bool ConnectWithLog(ISource *source, TSinkLine &line);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override;
    void MouseMove(TShiftState shift, std::int32_t x, std::int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override;
    bool MouseWheel(TShiftState shift, std::int32_t delta, TPoint pos) override;

private:
    // Repaints the parent (the scale container) and the scale.
    void RepaintWithContainer();
    // Puts a logarithm block between `line`'s slot source and the line; false without a
    // registered block class or when the block refuses.
    bool InsertLogBlock(TSinkLine &line);
    // A registered logarithm block fed by `input` and, when given, feeding `line`; held by
    // the graph only once connected. Nil without one or when a connection is refused.
    TComPtr<IMIMO> NewLogBlock(ISource *input, TSinkLine *line = nullptr);
    // A new logarithm block marked as made automatically, not connected; nil without one.
    static TComPtr<IMIMO> CreateLogBlock();
    // The block keeps its inputs only while it has sources and its line.
    static void LetLogBlockEnd(IMIMO &block);
    // What a drop brings: the scale to take the lines from, the trigger symbol, or nil.
    TCoupledScale *DroppedScale(TDragClient &source) const;
    TScaleTriggerSymbol *DroppedSymbol(TDragClient &source) const;
    // The triggers of the channels that the lines show on this axis, in line order.
    std::vector<IChannelTrigger *> LineTriggers() const;
    void DropSources(const std::vector<TComPtr<ISource>> &sources);
    // Reconnects every source of `line` with `source` in the slot, keeping processing
    // blocks upstream from ending while their outputs are briefly without sinks.
    void Rewire(TSinkLine &line, ISource *source);
    // The logarithm block behind `source`, or nil.
    static TComPtr<IMIMO> LogBlockOf(ISource *source);
    // Logarithmic by itself or the output of a logarithm block.
    static bool ShowsLogarithms(ISource *source);
    TComPtr<ISource> SlotSource(TSinkLine &line) const;
    // Removes the source taken for line `index`, when there is one.
    void ForgetTakenSource(std::int32_t index);
    void CreateTriggerSymbol(TSinkLine &line, IChannelTrigger *trigger);
    void FreeTriggerSymbol(std::int32_t lineIndex);
    void TriggerSymbolSizeChange(TObject *sender);
    void SymbolRemoved(QObject *symbol);
    // The pointer's position along the axis (counted upwards on a vertical scale).
    std::int32_t AxisPosition(std::int32_t x, std::int32_t y) const;
    // Within the draw area across the axis.
    bool InsideAcrossAxis(std::int32_t x, std::int32_t y) const;
    // Keeps the pointer off the screen's edges while it drags.
    void WarpPointerOffEdges();
    // The trigger strip of `size` pixels on the side of `bounds` facing the graph.
    TRect StripRect(const TRect &bounds, std::int32_t size) const;
    // Prepares the coupled popup for this scale and opens it at a client position.
    void ShowPopupAt(TPoint pos);

    // A line showing held data (a memory-hold block's output or its logarithm).
    static bool IsReferenceLine(TSinkLine &line);
    // The names of the line's sources, as its menu entries show them.
    WideString LineCaption(TSinkLine &line) const;
    // A new scale on this side, logarithmic and zoomed as this one.
    TCoupledScale *NewScaleLikeThis();

    TScalePopupMenu *FPopup = nullptr;
    QPointer<TScalePopupMenuView> FPopupView;
    class TCleanUpTarget;
    std::unique_ptr<TCleanUpTarget> FCleanUp;

    TLineGraph *FGraph;
    bool FDestroying = false;
    std::int32_t FHoldCount = 0;
    bool FLogarithmic = false;
    bool FNiceRange = false;
    std::vector<TSinkLine *> FLines;
    std::vector<std::int32_t> FTriggerControlIndex;
    // Per line the source the scale took for it; a line that moved on while its source
    // was exchanged (a logarithm block put in front of it) still gives back the right one.
    std::vector<TComPtr<ISource>> FTakenSources;
    // The trigger symbols in the order they became children: their child indexes.
    std::vector<QPointer<TScaleTriggerSymbol>> FSymbols;
    bool FWaitingForSource = false;
    bool FFirstConnect = true;
    bool FConnecting = false;
    std::int32_t FTrigsSize = 0;
    TSnapMode FSnapMode = TSnapMode::snDrag;
    bool FPopupSourcesChanged = true;
    WideString FHint;

    // What the pointer works on (TCoupledScaleInput.cpp).
    std::int32_t FMouseDownPos = 0;
    std::int32_t FMouseOld = 0;
    TBounds FMouseDownBounds{0, 1};
    bool FMouseClickLeft = false;
    bool bLastDragAccept = false;
    std::vector<std::int32_t> FLineNumbers;
};

} // namespace kelvara
