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
class TScaleTriggerSymbol;
class TSinkLine;

// Makes a logarithm block (a processing object offering ILog with one input and one
// output); registered by the block's library.
using TLogBlockFactory = std::function<TComPtr<IMIMO>()>;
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

    static void SetLogBlockFactory(TLogBlockFactory factory);
    static bool LogBlocksAvailable() noexcept;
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

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Repaints the parent (the scale container) and the scale.
    void RepaintWithContainer();
    // Puts a logarithm block between `line`'s slot source and the line; false without a
    // registered block or when the block refuses.
    bool InsertLogBlock(TSinkLine &line);
    // A registered logarithm block fed by `input`, held by the graph; nil without one or
    // when it refuses the input.
    TComPtr<IMIMO> NewLogBlock(ISource *input);
    // Reconnects every source of `line` with `source` in the slot, keeping processing
    // blocks upstream from ending while their outputs are briefly without sinks.
    void Rewire(TSinkLine &line, ISource *source);
    // The logarithm block behind `source`, or nil.
    static TComPtr<IMIMO> LogBlockOf(ISource *source);
    TComPtr<ISource> SlotSource(TSinkLine &line) const;
    void CreateTriggerSymbol(TSinkLine &line, IChannelTrigger *trigger);
    void FreeTriggerSymbol(std::int32_t lineIndex);
    void TriggerSymbolSizeChange(TObject *sender);
    void SymbolRemoved(QObject *symbol);

    TLineGraph *FGraph;
    bool FDestroying = false;
    std::int32_t FHoldCount = 0;
    bool FLogarithmic = false;
    bool FNiceRange = false;
    std::vector<TSinkLine *> FLines;
    std::vector<std::int32_t> FTriggerControlIndex;
    // The trigger symbols in the order they became children: their child indexes.
    std::vector<QPointer<TScaleTriggerSymbol>> FSymbols;
    bool FWaitingForSource = false;
    bool FFirstConnect = true;
    bool FConnecting = false;
    std::int32_t FTrigsSize = 0;
    TSnapMode FSnapMode = TSnapMode::snDrag;
    bool FPopupSourcesChanged = true;
    WideString FHint;

    friend class TCoupledScaleInput;

protected:
    // What the pointer and the menu work on (TCoupledScaleInput.cpp).
    std::int32_t FMouseDownPos = 0;
    std::int32_t FMouseOld = 0;
    TBounds FMouseDownBounds{0, 1};
    bool FMouseClickLeft = false;
    bool bLastDragAccept = false;
    std::vector<std::int32_t> FLineNumbers;
};

} // namespace kelvara
