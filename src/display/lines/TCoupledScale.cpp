/*
 * Ties a value axis to the lines drawn against it. Parallel lists hold, per line, its pointer, its
 * colour, the source it contributed and the index of its trigger symbol; LineConnected extends
 * them and Disconnect cuts them. An arriving source goes through LineSourceAdded, which registers
 * it with the base class and may put a logarithm block in front of the line. Source events update
 * range and unit, and Change passes the new view on to the lines. Calls into lines can come back
 * here or end the scale, hence the state flags and the copied line lists.
 */
#include "display/lines/TCoupledScale.h"

#include "common/ColorRoutines.h"
#include "common/FieldReplace.h"
#include "common/JxMath.h"
#include "common/StringRoutines.h"
#include "common/TextTable.h"
#include "common/UnitRoutines.h"
#include "common/ui/ControlRoutines.h"
#include "display/lines/CoupledScaleRules.h"
#include "display/lines/GraphOptions.h"
#include "display/lines/TCoupledScale_p.h"
#include "display/lines/TLineGraph.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TScaleTriggerSymbol.h"
#include "display/lines/TSinkLine.h"
#include "foundation/IHide.h"
#include "foundation/IJXObject.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "processing/blocks/BlockMarkers.h"
#include "signals/IMIMO.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"
#include "signals/SignalListRoutines.h"
#include "signals/TAvailableSignals.h"
#include "signals/TMarkScope.h"
#include "ui/base/QtTexts.h"

#include <QChildEvent>
#include <QEvent>

#include <algorithm>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_ScaleLongHint = 0x100279;
constexpr std::uint32_t JXID_TriggerHintLevel = 0x1002DC;
constexpr std::uint32_t JXID_TriggerHintDrag = 0x10027E;

// The one factory shared by the scales. It is empty until SetTriggerSymbolFactory stores one, and
// CreateTriggerSymbol does nothing while it is empty.
TTriggerSymbolFactory &TriggerSymbolFactory()
{
    static TTriggerSymbolFactory factory;
    return factory;
}

// Keeps a line alive while its sources are exchanged (its sources hold it).
TComPtr<ISink> Held(TSinkLine &line)
{
    return TComPtr<ISink>(static_cast<ISink *>(&line));
}

} // namespace

bool TCoupledScale::LogBlocksAvailable()
{
    return GetAvailableSignals().Find(CLSID_TIOLog) != nullptr;
}

void TCoupledScale::SetTriggerSymbolFactory(TTriggerSymbolFactory factory)
{
    TriggerSymbolFactory() = std::move(factory);
}

TCoupledScale::TCoupledScale(TLineGraph &graph, QWidget *parent)
    : TSourceSinkScale(parent)
    , CtrlDown(&IsCtrlDown)
    , FGraph(&graph)
{}

TCoupledScale::~TCoupledScale()
{
    // Set before the lines are freed: their calls back into this scale test it and then leave the
    // graph, the hint and the symbol layout alone.
    FDestroying = true;
    // Each pass has to shorten FLines or the loop would not end, so a line still at the back after
    // Free is removed by hand.
    while (!FLines.empty()) {
        TSinkLine *line = FLines.back();
        line->Free();
        // A line already on its way out does not come back to part.
        if (!FLines.empty() && FLines.back() == line) {
            FLines.pop_back();
            line->SetScale(Slot(), nullptr);
        }
    }
}

void TCoupledScale::FreeWithLines()
{
    if (Ended()) {
        return;
    }
    // Holds drawing while the lines go one by one, so the remaining ones need not redraw after
    // each removal.
    BeginUpdate();
    while (!FLines.empty()) {
        TSinkLine *line = FLines.back();
        line->Free();
        if (!FLines.empty() && FLines.back() == line) {
            Disconnect(line);
        }
    }
    EndUpdate();
    // Disconnect ends the scale when its last line leaves, so End must not be called a second time
    // here.
    if (!Ended()) {
        End();
    }
}

void TCoupledScale::SetSide(TObjectPosition side)
{
    SetPosition(side);
    SetOrientation(side == TObjectPosition::opBottom ? TObjectOrientation::ooHorizontal
                                                     : TObjectOrientation::ooVertical);
}

// Index of the line's source that this scale shows: 0 on a vertical scale, 1 on a horizontal one.
// It follows the orientation, so turning a scale also changes which source it looks at.
std::int32_t TCoupledScale::Slot() const noexcept
{
    return Orientation() == TObjectOrientation::ooVertical ? 0 : 1;
}

TComPtr<ISource> TCoupledScale::SlotSource(TSinkLine &line) const
{
    return line.GetSource(Slot());
}

TSinkLine *TCoupledScale::GetLine(std::int32_t i) const
{
    return i >= 0 && i < GetLineCount() ? FLines[static_cast<std::size_t>(i)] : nullptr;
}

std::int32_t TCoupledScale::IndexOfLine(const TSinkLine *line) const
{
    const auto it = std::find(FLines.begin(), FLines.end(), line);
    return it == FLines.end() ? -1 : static_cast<std::int32_t>(it - FLines.begin());
}

// The first line with fewer than two sources, looked for only while the scale waits; null when the
// wait is off or no line is short of one.
TSinkLine *TCoupledScale::GetWaitingLine() const
{
    if (!FWaitingForSource) {
        return nullptr;
    }
    for (TSinkLine *line : FLines) {
        if (line->GetSourceCount() < 2) {
            return line;
        }
    }
    return nullptr;
}

void TCoupledScale::SetWaitingForSource(bool value)
{
    FWaitingForSource = value;
    SetBlinking(value);
}

// Without a pending wait the graph alone decides. During a wait the candidate also has to suit the
// waiting line and the source that line already has.
bool TCoupledScale::Compatible(ISource *aSource)
{
    if (!FWaitingForSource) {
        return FGraph->AcceptsSource(aSource);
    }
    TSinkLine *line = GetWaitingLine();
    if (line == nullptr) {
        return false;
    }
    const TComPtr<ISource> other = line->GetSource(Slot() == 0 ? 1 : 0);
    if (aSource == nullptr) {
        return false;
    }
    // The same object is refused as its own partner, and both sources need matching sample
    // frequencies and equal data sizes. Identity is compared because two interface pointers to one
    // object may differ.
    if (other
        && (Identity(other.Get()).Get() == Identity(aSource).Get()
            || !SameValueRelative(other->GetSampleFrequency(), aSource->GetSampleFrequency())
            || other->GetDataSize() != aSource->GetDataSize())) {
        return false;
    }
    return static_cast<ISink *>(line)->Compatible(aSource) && FGraph->AcceptsSource(aSource);
}

bool TCoupledScale::Connect(TSinkLine *item)
{
    // A nested call, made while the line is being connected below, reports success and leaves the
    // bookkeeping to the outer call.
    if (FConnecting) {
        return true;
    }
    if (item == nullptr || Ended()) {
        return false;
    }
    // The mark lasts through LineConnected. Meanwhile Disconnect also stops before its last step,
    // so a scale that briefly loses its line does not end.
    const TMarkScope guard(FConnecting);
    if (IndexOfLine(item) >= 0) {
        return false;
    }
    const TComPtr<ISource> source = SlotSource(*item);
    if (source && !Compatible(source.Get())) {
        return false;
    }
    // The line has to agree before it is listed; a refusal leaves the lists as they were.
    if (!item->Connect(this)) {
        return false;
    }
    FLines.push_back(item);
    LineConnected(*item);
    return true;
}

void TCoupledScale::LineConnected(TSinkLine &line)
{
    FFirstConnect = false;
    // All parallel lists grow before LineSourceAdded runs, because it indexes them by the line's
    // position. An index of -1 means the line has no trigger symbol.
    FTriggerControlIndex.push_back(-1);
    FTakenSources.emplace_back();
    ColorsRef().push_back(line.Color());
    FPopupSourcesChanged = true;
    if (SlotSource(line)) {
        LineSourceAdded(line);
    } else {
        // A line without a source in this slot puts the scale into its blinking wait, which
        // LineSourceAdded ends.
        SetWaitingForSource(true);
        RepaintWithContainer();
    }
    Change();
}

void TCoupledScale::LineSourceAdded(TSinkLine &line)
{
    const std::int32_t index = IndexOfLine(&line);
    const TComPtr<ISource> source = SlotSource(line);
    if (index < 0 || !source) {
        return;
    }
    SetWaitingForSource(false);
    const bool logarithmicSource = ShowsLogarithms(source.Get());
    // The first source decides the kind of an empty scale. This has to come before
    // SetEmpty(false), after which a later logarithmic source no longer switches it.
    if (Empty() && logarithmicSource) {
        SetLogarithmic(true);
    }
    SetEmpty(false);
    Add(source.Get());
    // Remembered so that exactly this source is removed later, even if the line's slot has changed
    // by then.
    FTakenSources[static_cast<std::size_t>(index)] = source;
    if (const TComPtr<IChannelTrigger> trigger = Query<IChannelTrigger>(source.Get())) {
        CreateTriggerSymbol(line, trigger.Get());
    }
    UpdateHint();
    // The inserted block's output comes back as a source of its own, and ShowsLogarithms accepts
    // it, so no second block is put behind it.
    if (FLogarithmic && !logarithmicSource && InsertLogBlock(line)) {
        // The line now shows the block's output, which came back here as its source.
    } else {
        RepaintWithContainer();
    }
    // The index is looked up again, since rewiring may have moved the line within the lists or
    // taken it off.
    const std::int32_t now = IndexOfLine(&line);
    if (now >= 0) {
        ColorsRef()[static_cast<std::size_t>(now)] = line.Color();
    }
}

TComPtr<IMIMO> TCoupledScale::CreateLogBlock()
{
    const TComPtr<IMIMO> block =
        Query<IMIMO>(GetAvailableSignals().CreateSignal(CLSID_TIOLog).Get());
    if (const TComPtr<IJXObject> object = Query<IJXObject>(block.Get())) {
        object->SetAutoCreated(true);
    }
    return block;
}

void TCoupledScale::LetLogBlockEnd(IMIMO &block)
{
    // The block ends with its source or its line.
    block.SetDisconnectOnNoSources(true);
    block.SetDisconnectOnNoSink(true);
}

// Builds a logarithm block fed by `input` and, when a line is given, feeding that line. The result
// is empty if a step fails, including a null input.
TComPtr<IMIMO> TCoupledScale::NewLogBlock(ISource *input, TSinkLine *line)
{
    const TComPtr<IMIMO> block = input != nullptr ? CreateLogBlock() : TComPtr<IMIMO>();
    if (!block || block->ConnectSource(input) != ConnectDone) {
        return {};
    }
    if (line != nullptr) {
        // If the line cannot be attached, the block is taken off its input again so that it does
        // not linger as a sink there.
        const TComPtr<ISource> output = block->GetOutput(0);
        if (!output || output->ConnectSink(static_cast<ISink *>(line)) != ConnectDone) {
            (void)block->DisconnectSources();
            return {};
        }
    }
    // Reached once the wiring has succeeded, so a failed attempt adds nothing to the graph.
    FGraph->AddSubObject(block.Get());
    LetLogBlockEnd(*block);
    return block;
}

bool TCoupledScale::InsertLogBlock(TSinkLine &line)
{
    // The block is ready before the line gives up its sources; if none can be made, the line keeps
    // what it has.
    const TComPtr<IMIMO> block = NewLogBlock(line.GetSource(0).Get());
    if (!block) {
        return false;
    }
    const TComPtr<ISink> keep = Held(line);
    // From here the line has no sources to hold it; `keep` bridges the gap until the block's
    // output is connected.
    line.DisconnectSourcesRewiring();
    const TComPtr<ISource> output = block->GetOutput(0);
    return output && line.ConnectSource(output.Get()) == ConnectDone;
}

void TCoupledScale::LineSourceDisconnecting(TSinkLine &line, std::int32_t nIndex)
{
    // The line's other source belongs to a different scale and is none of this one's concern.
    if (nIndex != Slot()) {
        return;
    }
    const std::int32_t index = IndexOfLine(&line);
    // A listed line gives back the source recorded for it; a line not in the list can only be
    // asked for its present one.
    if (index >= 0) {
        ForgetTakenSource(index);
    } else if (const TComPtr<ISource> source = line.GetSource(nIndex)) {
        Remove(source.Get());
    }
    if (!FDestroying && index >= 0) {
        FreeTriggerSymbol(index);
    }
}

void TCoupledScale::Disconnect(TSinkLine *line)
{
    const std::int32_t index = IndexOfLine(line);
    if (index < 0) {
        return;
    }
    // The symbol goes first, while the line's entry still exists: deleting it leads to
    // SymbolRemoved, which renumbers the whole index list.
    FreeTriggerSymbol(index);
    const auto at = static_cast<std::size_t>(index);
    FTriggerControlIndex.erase(FTriggerControlIndex.begin() + index);
    if (at < Colors().size()) {
        ColorsRef().erase(ColorsRef().begin() + index);
    }
    ForgetTakenSource(index);
    FTakenSources.erase(FTakenSources.begin() + index);
    FLines.erase(FLines.begin() + index);
    FPopupSourcesChanged = true;
    // The line is told after the lists have dropped it, so a call back into Disconnect finds index
    // -1 and returns.
    line->Disconnect(this);
    if (FDestroying || Ended() || FGraph->GraphDestroying() || FConnecting) {
        return;
    }
    UpdateHint();
    if (!FLines.empty()) {
        RepaintWithContainer();
    } else {
        // A scale does not outlive its last line, except in the states tested above.
        End();
    }
}

void TCoupledScale::ForgetTakenSource(std::int32_t index)
{
    TComPtr<ISource> &taken = FTakenSources[static_cast<std::size_t>(index)];
    // The entry is emptied before Remove runs, so a nested call finds nothing and the source is
    // not removed twice. The local pointer keeps the source alive meanwhile.
    if (const TComPtr<ISource> source = std::move(taken)) {
        taken = nullptr;
        Remove(source.Get());
    }
}

void TCoupledScale::BeginUpdate()
{
    // Holds nest: the lines are held at the first call, and EndUpdate releases them when the count
    // is back at 0.
    if (FHoldCount++ == 0) {
        for (TSinkLine *line : FLines) {
            line->BeginUpdate();
        }
    }
}

void TCoupledScale::EndUpdate()
{
    // A surplus call is ignored, so the count does not drop below 0.
    if (FHoldCount > 0 && --FHoldCount == 0) {
        // A line released here may draw; the copy keeps the walk safe.
        const std::vector<TSinkLine *> lines = FLines;
        for (TSinkLine *line : lines) {
            line->EndUpdate();
        }
    }
}

void TCoupledScale::Add(ISource *source)
{
    FPopupSourcesChanged = true;
    TSourceSinkScale::Add(source);
}

void TCoupledScale::Remove(ISource *source)
{
    FPopupSourcesChanged = true;
    TSourceSinkScale::Remove(source);
    if (!FDestroying && !Ended()) {
        FGraph->InvalidateGraph();
    }
}

void TCoupledScale::SourcesChanging(TObject *sender)
{
    // This hold is released in SourcesChanged, once the new range and unit are in place.
    BeginUpdate();
    TSourceSinkScale::SourcesChanging(sender);
}

void TCoupledScale::SourcesChanged(TObject *sender)
{
    TSourceEventsMultiSink &events = EventSink();
    // The collected changes are read and cleared before they are handled, so that changes reported
    // during the handling stay noted for the next round.
    const std::uint32_t changes = events.GetORedChanges();
    events.ClearChanges();
    if (!FDestroying && !Ended()) {
        if ((changes & ChangeOutputRange) != 0) {
            UpdateRange();
        }
        if ((changes & ChangeUnit) != 0 && SourceCount() > 0) {
            std::vector<std::u16string> units;
            for (std::int32_t i = 0; i < SourceCount(); ++i) {
                units.emplace_back(GetSource(i)->GetUnit());
            }
            SetUnit(WideString(CombinedUnit(units)));
        }
    }
    // Released only if a change had been announced, to match the hold taken in SourcesChanging.
    if (events.WasChanging()) {
        EndUpdate();
    }
    TSourceSinkScale::SourcesChanged(sender);
}

void TCoupledScale::UpdateRange()
{
    // A fixed range ignores what the sources report.
    if (RangeFixed()) {
        return;
    }
    std::vector<TCoupledSourceRange> ranges;
    for (std::int32_t i = 0; i < SourceCount(); ++i) {
        const TComPtr<ISource> source = GetSource(i);
        ranges.push_back(
            {source->GetMinVal(), source->GetMaxVal(), IsHeldDataSource(source.Get())});
    }
    // The held flag goes along with each source's limits, so that CoupledValueRange can treat held
    // data apart from the rest.
    const TBounds range = CoupledValueRange(ranges, IgnoreRefDataRange, FNiceRange);
    SetMinMaxVal(range.rLow, range.rHigh);
    if (HandleAllocated()) {
        RepositionTriggerSymbols();
    }
}

void TCoupledScale::SetNiceRange(bool value)
{
    if (Replace(FNiceRange, value)) {
        UpdateRange();
    }
}

// Turns a requested value range into relative bounds under the snapping rules. The request carries
// the whole drag state, and when SnappedBounds answers nothing the view stays as it is.
void TCoupledScale::SetMinMax(double dMin, double dMax)
{
    TSnapRequest request;
    request.dMin = dMin;
    request.dMax = dMax;
    request.minVal = MinVal();
    request.maxVal = MaxVal();
    // CtrlDown can be empty; it then counts as not pressed.
    request.ctrl = CtrlDown && CtrlDown();
    request.mode = FSnapMode;
    request.drag = FDragState;
    request.downBounds = FMouseDownBounds;
    request.current = Bounds();
    const std::optional<TBounds> bounds = SnappedBounds(request);
    if (!bounds) {
        return;
    }
    TSourceSinkScale::SetMinMax(bounds->rLow, bounds->rHigh);
    if (HandleAllocated()) {
        RepositionTriggerSymbols();
    }
}

void TCoupledScale::Change()
{
    TSourceSinkScale::Change();
    if (FDestroying || Ended()) {
        return;
    }
    // The cursors work with the values at both ends of the visible part, so these are handed over
    // for the source in slot 0 of each line.
    if (FGraph->ShowsHCursors()) {
        for (TSinkLine *line : FLines) {
            if (const TComPtr<ISource> source = line->GetSource(0)) {
                FGraph->SetVisibleAxisBounds(source.Get(), ValueAtPos(0), ValueAtPos(1));
            }
        }
    }
    FGraph->HoldBlit();
    // Releasing in a destructor pairs it with HoldBlit even when a line throws while redrawing.
    struct TRelease
    {
        TLineGraph &Graph;
        ~TRelease() { Graph.ReleaseBlit(); }
    } release{*FGraph};
    // Redrawing may change FLines; the copy keeps the iteration independent of that.
    const std::vector<TSinkLine *> lines = FLines;
    for (TSinkLine *line : lines) {
        if (!line->Destroying()) {
            line->SetOtherData();
            line->Redraw();
        }
    }
    if (HandleAllocated()) {
        RepositionTriggerSymbols();
    }
}

WideString TCoupledScale::GetUnit() const
{
    const WideString unit = TSourceSinkScale::GetUnit();
    // A unit that already names a function is left alone, so the prefix is not added twice.
    if (FLogarithmic && !UnitHasFunction(unit)) {
        return UnitWithFunctionPrefix(unit);
    }
    return unit;
}

void TCoupledScale::UnitChanged()
{
    TSourceSinkScale::UnitChanged();
    UpdateHint();
}

bool TCoupledScale::ShowsLogarithms(ISource *source)
{
    // A logarithm block's output counts as logarithmic, whatever it reports.
    return IsLogarithmicSource(source) || LogBlockOf(source);
}

// The logarithm block that produces `source`, recognised by its ILog interface; empty for other
// sources or none.
TComPtr<IMIMO> TCoupledScale::LogBlockOf(ISource *source)
{
    const TComPtr<IInterface> block = SourceBlock(source);
    if (!block || !Supports<ILog>(block.Get())) {
        return {};
    }
    return Query<IMIMO>(block.Get());
}

// Exchanges the source in this scale's slot. The line drops its sources together and gets them
// back in the old order, so the others return to their slots.
void TCoupledScale::Rewire(TSinkLine &line, ISource *source)
{
    const TComPtr<ISink> keep = Held(line);
    std::vector<TComPtr<ISource>> sources;
    for (std::int32_t i = 0; i < line.GetSourceCount(); ++i) {
        sources.push_back(line.GetSource(i));
    }
    const auto slot = static_cast<std::size_t>(Slot());
    if (slot >= sources.size()) {
        return;
    }
    sources[slot] = TComPtr<ISource>(source);

    // A source block and its options before the exchange, kept so that they can be put back
    // afterwards.
    struct TNoted
    {
        TComPtr<IMIMO> Block;
        bool DisconnectOnNoSink;
        bool DeleteOnNoSink;
    };
    std::vector<TNoted> noted;
    for (const TComPtr<ISource> &listed : sources) {
        // The sources are outputs: their processing block holds the options.
        if (const TComPtr<IMIMO> block = Query<IMIMO>(SourceBlock(listed.Get()).Get())) {
            noted.push_back({block, block->GetDisconnectOnNoSink(), block->GetDeleteOnNoSink()});
            // Without this a block whose only sink is this line could disconnect or delete itself
            // in the moment the line is detached.
            block->SetDisconnectOnNoSink(false);
            block->SetDeleteOnNoSink(false);
        }
    }
    // The base scale may lose its last source in the same moment, so its self-destruction is
    // suspended too.
    auto *base = dynamic_cast<TSourceSinkScale *>(FGraph->BaseScale());
    const bool baseEnds = base != nullptr && base->DestroyIfNoSources();
    if (base != nullptr) {
        base->SetDestroyIfNoSources(false);
    }
    line.DisconnectSourcesRewiring();
    if (base != nullptr) {
        base->SetDestroyIfNoSources(baseEnds);
    }
    for (const TComPtr<ISource> &listed : sources) {
        (void)line.ConnectSource(listed.Get());
    }
    // The options return once the sources are connected again; restoring them earlier would let
    // the blocks end during the gap.
    for (const TNoted &n : noted) {
        n.Block->SetDisconnectOnNoSink(n.DisconnectOnNoSink);
        n.Block->SetDeleteOnNoSink(n.DeleteOnNoSink);
    }
}

// Switches between linear and logarithmic display. Turning it on puts blocks before the lines that
// need them; turning it off takes the blocks out and moves lines without one to a new scale.
void TCoupledScale::SetLogarithmic(bool value)
{
    if (value == FLogarithmic) {
        return;
    }
    if (value) {
        // Without a block to insert, only lines logarithmic by themselves can follow.
        if (!LogBlocksAvailable()) {
            for (TSinkLine *line : FLines) {
                const TComPtr<ISource> source = SlotSource(*line);
                if (source && !ShowsLogarithms(source.Get())) {
                    return;
                }
            }
        }
    } else {
        // With no block to take out, each line is logarithmic by itself or has no source, and the
        // request is dropped.
        const bool someBlock = std::any_of(FLines.begin(), FLines.end(), [this](TSinkLine *line) {
            return static_cast<bool>(LogBlockOf(SlotSource(*line).Get()));
        });
        if (!someBlock) {
            return;
        }
    }
    BeginUpdate();
    // Set before the rewiring because LineSourceAdded reads it: on the way back to linear, the
    // plain sources would otherwise get new blocks at once.
    FLogarithmic = value;
    // Rewiring and moving lines alter FLines, so a copy is walked.
    const std::vector<TSinkLine *> lines = FLines;
    if (value) {
        for (TSinkLine *line : lines) {
            const TComPtr<ISource> source = SlotSource(*line);
            if (!source || ShowsLogarithms(source.Get())) {
                continue;
            }
            if (const TComPtr<IMIMO> block = NewLogBlock(source.Get())) {
                Rewire(*line, block->GetOutput(0).Get());
            }
        }
    } else {
        // Lines that have no block cannot be turned linear. They share one new scale on the same
        // side, created when the first of them turns up.
        TCoupledScale *moved = nullptr;
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            TSinkLine *line = *it;
            if (const TComPtr<IMIMO> block = LogBlockOf(SlotSource(*line).Get())) {
                // The line goes back to the block's input before the block is hidden, so it is not
                // left without data.
                Rewire(*line, block->GetSource(0).Get());
                // The block taken out ends, as when its line goes.
                const TComPtr<IHideNotify> hide = Query<IHideNotify>(block.Get());
                if (hide && FGraph->HoldsSubObject(block.Get())) {
                    hide->HideNotify();
                }
                continue;
            }
            if (moved == nullptr) {
                moved = dynamic_cast<TCoupledScale *>(FGraph->NewScale(Position()));
            }
            if (moved != nullptr) {
                (void)moved->Connect(line);
            }
        }
        if (moved != nullptr && parentWidget() != nullptr) {
            parentWidget()->update();
        }
    }
    // Trigger symbols are shown on a linear scale only, in line with CreateTriggerSymbol.
    for (const auto &symbol : FSymbols) {
        if (symbol) {
            symbol->SetAllowShow(!FLogarithmic);
        }
    }
    if (HandleAllocated()) {
        Invalidate();
    }
    EndUpdate();
}

void TCoupledScale::SetBlinking(bool value)
{
    // The blink colour is derived from the first line's colour, or from a fixed one without lines,
    // and is set before the blinking starts.
    SetBlinkColor(ScaleColor(FLines.empty() ? TColor{255} : FLines.front()->Color(), 0.5));
    TSourceSinkScale::SetBlinking(value);
}

// Writes one row per line, left blank for a line without a source, and ends with the unit in
// brackets. Names, sources and unit all enter the text, so a change to one of them has to call
// this again.
void TCoupledScale::UpdateHint()
{
    WideString text;
    for (TSinkLine *line : FLines) {
        if (const TComPtr<ISource> source = SlotSource(*line)) {
            text += FGraph->SourceDisplayName(source.Get());
        }
        text += u"\r\n";
    }
    text += u"[" + UnitToDisplayText(GetUnit()) + u"]";
    FHint = JoinWithBar(text, UITexts.GetItem(JXID_ScaleLongHint));
    // The part before the bar is the tooltip, the part after it the long hint.
    setToolTip(ToQString(text));
    setStatusTip(ToQString(UITexts.GetItem(JXID_ScaleLongHint)));
}

void TCoupledScale::LineNameChanged(TSinkLine & /*line*/)
{
    UpdateHint();
    FPopupSourcesChanged = true;
}

void TCoupledScale::LineColorChanged(TSinkLine &line)
{
    const std::int32_t index = IndexOfLine(&line);
    if (index < 0 || static_cast<std::size_t>(index) >= Colors().size()) {
        return;
    }
    TColor &color = ColorsRef()[static_cast<std::size_t>(index)];
    if (color == line.Color()) {
        return;
    }
    color = line.Color();
    FPopupSourcesChanged = true;
    if (HandleAllocated()) {
        RepaintWithContainer();
    }
}

bool TCoupledScale::IsCompatibleScale(const TCoupledScale * /*scale*/) const
{
    // The other scale plays no part; only a pending wait for a source rules a merge out.
    return !FWaitingForSource;
}

void TCoupledScale::RepaintWithContainer()
{
    if (!HandleAllocated()) {
        return;
    }
    parentWidget()->update();
    Invalidate();
}

// Trigger symbols.

TScaleTriggerSymbol *TCoupledScale::TriggerSymbol(std::int32_t index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < FSymbols.size()
               ? FSymbols[static_cast<std::size_t>(index)].data()
               : nullptr;
}

void TCoupledScale::CreateTriggerSymbol(TSinkLine &line, IChannelTrigger *trigger)
{
    const TTriggerSymbolFactory &factory = TriggerSymbolFactory();
    const std::int32_t index = IndexOfLine(&line);
    // A line gets at most one symbol: an index of 0 or more means it already has one.
    if (!factory || index < 0 || FTriggerControlIndex[static_cast<std::size_t>(index)] >= 0) {
        return;
    }
    TScaleTriggerSymbol *symbol = factory(*this, trigger);
    if (symbol == nullptr) {
        return;
    }
    symbol->OnSizeChange = TNotifyEvent(this, &TCoupledScale::TriggerSymbolSizeChange);
    symbol->SetAllowShow(!FLogarithmic);
    const WideString items[] = {UITexts.GetItem(JXID_TriggerHintLevel),
                                UITexts.GetItem(JXID_ScaleLongHint),
                                UITexts.GetItem(JXID_TriggerHintDrag)};
    symbol->setToolTip(ToQString(LetteredList(items)));
    // As a child widget the symbol is deleted with the scale, and its removal is reported through
    // event().
    symbol->setParent(this);
    FSymbols.emplace_back(symbol);
    FTriggerControlIndex[static_cast<std::size_t>(index)] =
        static_cast<std::int32_t>(FSymbols.size()) - 1;
    ArrangeTriggerSymbols();
}

void TCoupledScale::FreeTriggerSymbol(std::int32_t lineIndex)
{
    // Read before the deletion, which changes this list.
    const std::int32_t symbolIndex = FTriggerControlIndex[static_cast<std::size_t>(lineIndex)];
    if (symbolIndex < 0) {
        return;
    }
    // Deleting the child renumbers the other lines' entries (SymbolRemoved).
    delete TriggerSymbol(symbolIndex);
}

void TCoupledScale::SymbolRemoved(QObject *symbol)
{
    // A cleared pointer counts as a match because a child being destroyed may have lost its
    // guarded pointer by the time the event arrives.
    const auto it = std::find_if(FSymbols.begin(), FSymbols.end(), [symbol](const auto &s) {
        return s.isNull() || static_cast<QObject *>(s.data()) == symbol;
    });
    const std::int32_t removed =
        it == FSymbols.end() ? 0 : static_cast<std::int32_t>(it - FSymbols.begin());
    if (it != FSymbols.end()) {
        FSymbols.erase(it);
    }
    RenumberAfterRemovedSymbol(FTriggerControlIndex, removed);
    ArrangeTriggerSymbols();
}

bool TCoupledScale::event(QEvent *event)
{
    // Sent when a child is deleted or given another parent, so symbols removed from outside leave
    // the lists as well.
    if (event->type() == QEvent::ChildRemoved) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        const bool isSymbol = std::any_of(FSymbols.begin(), FSymbols.end(), [child](const auto &s) {
            return s.isNull() || static_cast<QObject *>(s.data()) == child;
        });
        if (isSymbol) {
            SymbolRemoved(child);
        }
    }
    return TSourceSinkScale::event(event);
}

void TCoupledScale::ArrangeTriggerSymbols()
{
    if (FDestroying) {
        return;
    }
    // Vanished symbols get an invisible, empty extent, so that strip.x keeps the same indexes as
    // FSymbols.
    std::vector<TSymbolExtent> extents;
    for (const auto &symbol : FSymbols) {
        extents.push_back(
            symbol ? TSymbolExtent{symbol->isVisibleTo(this), symbol->width(), symbol->height()}
                   : TSymbolExtent{false, 0, 0});
    }
    const TSymbolStrip strip =
        ArrangeSymbols(Orientation(), Position(), ClientRect().Width(), extents);
    for (std::size_t i = 0; i < FSymbols.size(); ++i) {
        // A negative position means the symbol stays where it is.
        if (FSymbols[i] && strip.x[i] >= 0) {
            FSymbols[i]->move(strip.x[i], FSymbols[i]->y());
        }
    }
    if (strip.size != FTrigsSize) {
        FTrigsSize = strip.size;
        UpdateDrawArea();
        // Calls the base version directly: this class's Change would also redraw the lines,
        // although only the room beside the scale has altered.
        TCustomScale::Change();
    }
}

void TCoupledScale::TriggerSymbolSizeChange(TObject * /*sender*/)
{
    ArrangeTriggerSymbols();
}

void TCoupledScale::RepositionTriggerSymbols()
{
    for (const auto &symbol : FSymbols) {
        if (symbol) {
            symbol->RePosition();
        }
    }
}

// Makes room for the symbols on the side facing the graph. Both edges move together, so the area
// keeps its size: with FTrigsSize 12 on a right scale, 0..50 becomes 12..62.
void TCoupledScale::UpdateDrawArea()
{
    TSourceSinkScale::UpdateDrawArea();
    TRect area = DrawArea();
    if (Position() == TObjectPosition::opRight) {
        area.Left += FTrigsSize;
        area.Right += FTrigsSize;
    } else if (Position() == TObjectPosition::opBottom) {
        area.Top += FTrigsSize;
        area.Bottom += FTrigsSize;
    }
    SetDrawArea(area);
}

void TCoupledScale::ParentChanged()
{
    // A scale moved to another container takes that side.
    if (const auto *container = dynamic_cast<const TScaleContainer *>(parentWidget())) {
        // Side and orientation are taken over before the base class reacts, so that it already
        // works with the new ones.
        SetPosition(container->Position());
        SetOrientation(container->Orientation());
    }
    TSourceSinkScale::ParentChanged();
    if (!FSymbols.empty()) {
        ArrangeTriggerSymbols();
    }
}

void TCoupledScale::SpacesChanged()
{
    TSourceSinkScale::SpacesChanged();
    RepositionTriggerSymbols();
}

void TCoupledScale::resizeEvent(QResizeEvent *event)
{
    TSourceSinkScale::resizeEvent(event);
    // The symbols keep to the edge that faces the graph: on a left scale its right edge
    // (the left and top edges keep their children by themselves).
    if (Position() == TObjectPosition::opLeft && !FSymbols.empty()) {
        ArrangeTriggerSymbols();
    }
    RepositionTriggerSymbols();
}

std::int32_t TCoupledScale::RequiredSize(TCanvas &canvas)
{
    return TSourceSinkScale::RequiredSize(canvas) + TrigsSizeFor(canvas);
}

// Room for the symbols on the given canvas. The scale's own measuring canvas uses the stored size;
// for another one the extent of a "W" on both serves as the measure, its width on a vertical scale
// and its height on a horizontal one.
std::int32_t TCoupledScale::TrigsSizeFor(TCanvas &canvas)
{
    TCanvas &own = MeasureCanvas();
    if (&canvas == &own) {
        return FTrigsSize;
    }
    const bool vertical = Orientation() == TObjectOrientation::ooVertical;
    const auto measure = [vertical](TCanvas &c) {
        const TPoint extent = c.TextExtent(u"W");
        return static_cast<double>(vertical ? extent.X : extent.Y);
    };
    return ScaledStripSize(FTrigsSize, measure(canvas), measure(own));
}

} // namespace kelvara
