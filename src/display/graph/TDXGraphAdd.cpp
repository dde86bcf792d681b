/*
 * Puts sources on a graph as lines, takes them off again and settles what is really drawn for a
 * source. AddRemoveMultiple works as a toggle: it completes a waiting XY line, or else removes
 * matching lines, or else adds the sources through AddEx. AddEx settles the graph type and asks
 * DisplaySourceFor whether a spectrum or a collected record should stand in for the plain source.
 * The Add overloads then make the line, connect its source before its scale, and free a scale they
 * made themselves if a scale connection is refused. An empty graph may change its type to suit its
 * first source.
 */
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXGraph_p.h"
#include "display/graph/core/GraphLineRules.h"
#include "display/graph/core/GraphZoom.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TSinkLine.h"
#include "foundation/IHide.h"
#include "foundation/IJXObject.h"
#include "foundation/InterfaceRoutines.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "processing/blocks/BlockMarkers.h"
#include "signals/IMIMO.h"
#include "signals/SignalListRoutines.h"
#include "signals/TActiveSignals.h"
#include "signals/TAvailableSignals.h"
#include "ui/base/MessageDialogs.h"

#include <array>

namespace kelvara {

namespace {

// The processing object that makes `source`; null for a source of anything else.
TComPtr<IMIMO> ProcessingBlockOf(ISource *source)
{
    return Query<IMIMO>(SourceBlock(source).Get());
}

// Output 0 of a block; null when it has none.
TComPtr<ISource> FirstOutput(IInterface *block)
{
    const TComPtr<IMIMO> mimo = Query<IMIMO>(block);
    return mimo && mimo->GetOutputCount() > 0 ? mimo->GetOutput(0) : TComPtr<ISource>();
}

// The data collector at the end of the chain of sources 0 that starts at `source`; with
// `matching`, every source of the chain must match the collector's output 0. Null when the
// chain reaches no collector.
TComPtr<IMIMO> CollectorBehind(ISource *source, bool matching)
{
    // The whole chain is kept because the output to compare with is known only once the collector
    // is found; by then the walk has passed the sources that need checking.
    std::vector<TComPtr<ISource>> chain;
    TComPtr<ISource> step(source);
    // A processing chain is free of cycles; the bound only keeps a broken one finite.
    for (std::int32_t depth = 0; step && depth < 1000; ++depth) {
        chain.push_back(step);
        const TComPtr<IMIMO> block = ProcessingBlockOf(step.Get());
        if (!block) {
            return {};
        }
        if (Supports<IDataCollector>(block.Get())) {
            if (matching) {
                // A collector without an output 0 counts as a mismatch, so with matching it gives
                // null although a collector was reached.
                const TComPtr<ISource> output = FirstOutput(block.Get());
                for (const TComPtr<ISource> &s : chain) {
                    if (!output || !SourcesMatch(s.Get(), output.Get())) {
                        return {};
                    }
                }
            }
            return block;
        }
        // Only input 0 is followed. A block without sources leaves step null, which ends the loop
        // and gives null.
        step = block->GetSourceCount() > 0 ? block->GetSource(0) : TComPtr<ISource>();
    }
    return {};
}

bool AskToCollect()
{
    // Any result other than mrYes counts as a no, and CollectedSourceFor then falls back to the
    // plain source.
    static constexpr std::array<std::uint32_t, 3> ids{0x1002C7, 0x1002C6, 0x1002C2};
    return MessageDlgRemembered(ids,
                                TMsgDlgType::mtConfirmation,
                                TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                                0,
                                {},
                                /*permanent=*/true,
                                /*temporary=*/false,
                                u"\r\n")
           == mrYes;
}

void MarkAutoCreated(IInterface *object)
{
    if (const TComPtr<IJXObject> jx = Query<IJXObject>(object)) {
        jx->SetAutoCreated(true);
    }
}

// Connects `source` to the new block; a refusing block ends itself and null comes back.
TComPtr<ISignal> ConnectedOrEnded(ISource *source, TComPtr<ISignal> block)
{
    const TComPtr<ISink> sink = Query<ISink>(block.Get());
    // ConnectSink reports success as 0. On any other result the block is told to end itself, so
    // the caller must go on with the returned pointer and not with the one it passed in.
    if (sink && source->ConnectSink(sink.Get()) == 0) {
        return block;
    }
    if (const TComPtr<IHideNotify> hide = Query<IHideNotify>(block.Get())) {
        hide->HideNotify();
    }
    return {};
}

TComPtr<ISource> SpectrumSourceFor(ISource *source)
{
    // An FFT already fed by this source is shared rather than doubled, provided its window is the
    // rectangle; FFTs with another window are passed over and a new block is made.
    for (std::int32_t i = 0; i < source->GetSinkCount(); ++i) {
        const TComPtr<ISink> sink = source->GetSink(i);
        const TComPtr<IFFT> fft = Query<IFFT>(sink.Get());
        if (fft && fft->GetWindowType() == TWindowType::wtRectangle) {
            return FirstOutput(sink.Get());
        }
    }
    TComPtr<ISignal> block = GetAvailableSignals().CreateSignal(CLSID_TIOFFT);
    if (!block) {
        return {};
    }
    MarkAutoCreated(block.Get());
    block = ConnectedOrEnded(source, std::move(block));
    if (!block) {
        return {};
    }
    // The block is listed among the active signals only after it has accepted the source, so a
    // refusing block, already ended by ConnectedOrEnded, never gets there.
    GetActiveSignals().Add(block.Get());
    return FirstOutput(block.Get());
}

// A side of vertical scales from an alignment: left, or right for anything else.
TObjectPosition VerticalSide(TAlign align)
{
    return align == TAlign::alLeft ? TObjectPosition::opLeft : TObjectPosition::opRight;
}

// Ends a line that no operation may keep: its sources let go of it.
void EndLine(ISink *line)
{
    if (const TComPtr<IHideNotify> hide = Query<IHideNotify>(line)) {
        hide->HideNotify();
    }
}

// Frees a scale that an operation made for a line it could not add.
void FreeMadeScale(TCoupledScale *scale, bool made)
{
    // A scale handed in by the caller is left alone, since it was there before the operation;
    // `made` tells the two cases apart.
    if (made && scale != nullptr) {
        scale->FreeWithLines();
    }
}

} // namespace

TSinkLine *TDXGraph::GetLine(std::int32_t index) const
{
    if (index < 0 || index >= LineCount()) {
        return nullptr;
    }
    return FLines[static_cast<std::size_t>(index)];
}

bool TDXGraph::CanShowSource(ISource *source) const
{
    return source != nullptr
           && GraphCanShowSource(
               FGraphType, !FLines.empty(), source->GetDomain(), source->GetDataTypeSI());
}

bool TDXGraph::CanAddRemove(ISource *source) const
{
    return CanAddRemoveMultiple(InterfaceListOf(source));
}

bool TDXGraph::CanAddRemoveMultiple(const std::vector<TComPtr<IInterface>> &sources) const
{
    // The test for an empty list is needed because all_of is true for no elements, which would
    // report that nothing can be added. An item that is no ISource becomes null and is refused by
    // CanShowSource.
    return !sources.empty() && std::all_of(sources.begin(), sources.end(), [&](const auto &item) {
        return CanShowSource(Query<ISource>(item.Get()).Get());
    });
}

// Gives the source to draw in place of `source`. An XY graph takes it unchanged, a frequency graph
// turns a time-domain source into its spectrum, and a time graph may offer a collected record.
// Null comes back for a null source or when no spectrum can be had; a time graph falls back to the
// plain source instead.
TComPtr<ISource> TDXGraph::DisplaySourceFor(ISource *source)
{
    if (source == nullptr) {
        return {};
    }
    switch (FGraphType) {
    case gtXY:
        break;
    case gtFrequency:
        if (source->GetDomain() == TDomain::dmTime) {
            return SpectrumSourceFor(source);
        }
        break;
    case gtTime:
        try {
            return CollectedSourceFor(source);
        } catch (const std::exception &) {
            // Asking, searching and cloning are offers: the plain source is shown.
        }
        break;
    }
    return TComPtr<ISource>(source);
}

// Offers to show a source through a data collector like the one behind a line already on the
// graph. The steps run from cheap to costly: find such a collector, work out its duration, ask the
// user, reuse a fitting collector on the source, and clone one as the last resort. Every step that
// fails gives the plain source.
TComPtr<ISource> TDXGraph::CollectedSourceFor(ISource *source)
{
    TComPtr<ISource> plain(source);
    // A source that already comes from a collector needs no second one.
    if (CollectorBehind(source, /*matching=*/false)) {
        return plain;
    }
    TComPtr<IMIMO> lineCollector;
    for (TSinkLine *line : FLines) {
        // The first line whose source 0 leads to a collector with matching sources all the way
        // serves as the model; later lines are not looked at.
        if (line->GetSourceCount() > 0) {
            lineCollector = CollectorBehind(line->GetSource(0).Get(), /*matching=*/true);
        }
        if (lineCollector) {
            break;
        }
    }
    const TComPtr<ISource> collected = lineCollector ? FirstOutput(lineCollector.Get()) : nullptr;
    if (!collected) {
        return plain;
    }
    const std::optional<double> seconds =
        CollectorDuration(collected->GetDataSize(), collected->GetSampleFrequency());
    // Without a usable duration the question is not asked at all.
    if (!seconds || !AskToCollect()) {
        return plain;
    }
    for (std::int32_t i = 0; i < source->GetSinkCount(); ++i) {
        const TComPtr<ISink> sink = source->GetSink(i);
        if (!Supports<IDataCollector>(sink.Get())) {
            continue;
        }
        // A collector already connected to the source is reused if its own size and sample
        // frequency give a matching duration, which avoids a clone for each repeated add.
        const TComPtr<ISource> output = FirstOutput(sink.Get());
        if (output
            && CollectorDurationMatches(
                *seconds, output->GetDataSize(), output->GetSampleFrequency())) {
            return output;
        }
    }
    const TComPtr<ISignal> original = Query<ISignal>(lineCollector.Get());
    TComPtr<ISignal> clone = original ? original->Clone(/*bData=*/false) : nullptr;
    if (!clone) {
        return plain;
    }
    MarkAutoCreated(clone.Get());
    clone = ConnectedOrEnded(source, std::move(clone));
    // A clone that refused the source has been ended and is null here, so the plain source is
    // shown.
    const TComPtr<ISource> output = clone ? FirstOutput(clone.Get()) : nullptr;
    return output ? output : plain;
}

TCoupledScale *TDXGraph::NewCoupledScale(TObjectPosition side)
{
    auto *scale = static_cast<TCoupledScale *>(NewScale(side));
    // For a side without a container the scale is still returned, but neither inserted nor shown.
    if (TScaleContainer *container = ContainerOn(side)) {
        container->InsertScale(scale);
        scale->show();
    }
    return scale;
}

TScaleContainer *TDXGraph::ContainerOn(TObjectPosition side) const noexcept
{
    switch (side) {
    case TObjectPosition::opLeft:
        return FLeftScales;
    case TObjectPosition::opRight:
        return FRightScales;
    case TObjectPosition::opBottom:
        return FBottomScales;
    }
    return nullptr;
}

std::vector<TCoupledScale *> TDXGraph::ScalesOn(TObjectPosition side) const
{
    // The result is a separate list of pointers, so callers can loop over it while the container
    // changes. Scales that have ended are left out.
    std::vector<TCoupledScale *> result;
    ForEachScale(ContainerOn(side), [&result](TCustomScale &each) {
        auto *scale = dynamic_cast<TCoupledScale *>(&each);
        if (scale != nullptr && !scale->Ended()) {
            result.push_back(scale);
        }
    });
    return result;
}

TSinkLine *TDXGraph::Add(ISource *source, TAlign align, TCoupledScale *scale)
{
    if (source == nullptr) {
        return nullptr;
    }
    // A single source cannot join an XY graph that has lines. An empty XY graph is switched to the
    // type of the source's domain: time for dmTime, frequency for anything else.
    if (FGraphType == gtXY) {
        if (!FLines.empty()) {
            return nullptr;
        }
        SetGraphType(source->GetDomain() == TDomain::dmTime ? gtTime : gtFrequency);
    }
    const TComPtr<ISink> held = NewLine();
    auto *line = static_cast<TSinkLine *>(held.Get());
    line->BeginUpdate();
    if (source->ConnectSink(held.Get()) != 0) {
        line->EndUpdate();
        return nullptr;
    }
    // Recorded before `scale` is overwritten, since afterwards a made scale could not be told from
    // the caller's.
    const bool made = scale == nullptr;
    if (made) {
        scale = NewCoupledScale(VerticalSide(align));
    }
    if (!line->Connect(scale)) {
        EndLine(held.Get());
        FreeMadeScale(scale, made);
        return nullptr;
    }
    MeasureLine(*line);
    line->EndUpdate();
    LogLineShown(*line);
    return line;
}

TSinkLine *TDXGraph::Add(
    ISource *aSource, ISource *bSource, TAlign align, TCoupledScale *aScale, TCoupledScale *bScale)
{
    if (aSource == nullptr) {
        return nullptr;
    }
    // The reverse of the single-source Add: only an empty graph may turn into XY, and only for a
    // time-domain `aSource`.
    if (FGraphType != gtXY) {
        if (!FLines.empty() || aSource->GetDomain() != TDomain::dmTime) {
            return nullptr;
        }
        SetGraphType(gtXY);
    }
    const TComPtr<ISink> held = NewLine();
    auto *line = static_cast<TSinkLine *>(held.Get());
    line->BeginUpdate();
    // `bSource` may be null, which leaves the line with one source; AddRemoveMultiple can supply
    // the second later through a bottom scale that waits for it.
    if (aSource->ConnectSink(held.Get()) != 0
        || (bSource != nullptr && bSource->ConnectSink(held.Get()) != 0)) {
        EndLine(held.Get());
        line->EndUpdate();
        return nullptr;
    }
    const bool madeA = aScale == nullptr, madeB = bScale == nullptr;
    if (madeA) {
        aScale = NewCoupledScale(VerticalSide(align));
    }
    if (madeB) {
        bScale = NewCoupledScale(TObjectPosition::opBottom);
    }
    // The bottom scale is connected first, and if it refuses, the other is not tried. Either
    // refusal ends the line and frees whichever scales were made here.
    if (!line->Connect(bScale) || !line->Connect(aScale)) {
        EndLine(held.Get());
        FreeMadeScale(bScale, madeB);
        FreeMadeScale(aScale, madeA);
        return nullptr;
    }
    line->EndUpdate();
    LogLineShown(*line);
    return line;
}

TSinkLine *TDXGraph::AddEx(ISource *source, TAlign align, TCoupledScale *scale)
{
    if (source == nullptr) {
        return nullptr;
    }
    // With no coupled scale at the bottom, a frequency graph becomes a time graph for a
    // time-domain source, so no spectrum is made. This must come before DisplaySourceFor, which
    // goes by the graph type.
    if (ScalesOn(TObjectPosition::opBottom).empty() && FGraphType == gtFrequency
        && source->GetDomain() == TDomain::dmTime) {
        SetGraphType(gtTime);
    }
    if (FGraphType == gtXY) {
        return Add(source, nullptr, align, scale, nullptr);
    }
    // Worked out before the new line exists, so that its own scale has no say. On an empty
    // frequency graph all_of is true and the first line becomes logarithmic; one existing linear
    // line is enough to keep the new one linear.
    const bool logarithmic =
        FGraphType == gtFrequency && std::all_of(FLines.begin(), FLines.end(), [](TSinkLine *l) {
            const auto *y = dynamic_cast<TCoupledScale *>(l->GetScale(0));
            return y != nullptr && y->Logarithmic();
        });
    const TComPtr<ISource> shown = DisplaySourceFor(source);
    if (!shown) {
        return nullptr;
    }
    TSinkLine *line = Add(shown.Get(), align, scale);
    if (line != nullptr && logarithmic) {
        if (auto *y = dynamic_cast<TCoupledScale *>(line->GetScale(0))) {
            y->SetLogarithmic(true);
        }
    }
    return line;
}

TSinkLine *TDXGraph::AddMultipleEx(const std::vector<TComPtr<IInterface>> &sources,
                                   TAlign align,
                                   TCoupledScale *aScale,
                                   TCoupledScale *bScale)
{
    // Only a pair with equal timing on an XY graph becomes one line, the first source as `aSource`
    // and the second as `bSource`. Otherwise each source goes through AddEx, `bScale` is unused,
    // and the result is that of the last source, null if that one failed even when earlier ones
    // were added.
    if (FGraphType == gtXY && sources.size() == 2 && SourcesHaveEqualTiming(sources)) {
        return Add(Query<ISource>(sources[0].Get()).Get(),
                   Query<ISource>(sources[1].Get()).Get(),
                   align,
                   aScale,
                   bScale);
    }
    TSinkLine *last = nullptr;
    for (const TComPtr<IInterface> &item : sources) {
        last = AddEx(Query<ISource>(item.Get()).Get(), align, aScale);
    }
    return last;
}

void TDXGraph::AddRemove(ISource *source)
{
    AddRemoveMultiple(InterfaceListOf(source));
}

void TDXGraph::AddRemoveMultiple(const std::vector<TComPtr<IInterface>> &sources)
{
    std::vector<TComPtr<ISource>> items;
    for (const TComPtr<IInterface> &item : sources) {
        // Items that are no ISource stay in the list as null, so later steps test for null before
        // using them.
        items.push_back(Query<ISource>(item.Get()));
    }
    if (FGraphType == gtXY && items.size() == 1 && items[0]) {
        for (TCoupledScale *scale : ScalesOn(TObjectPosition::opBottom)) {
            if (scale->IsWaitingForSource() && scale->Compatible(items[0].Get())) {
                if (TSinkLine *waiting = scale->GetWaitingLine()) {
                    (void)items[0]->ConnectSink(waiting);
                }
                return;
            }
        }
    }

    // A copy, because the removal indexes refer to this order while freeing lines changes FLines.
    const std::vector<TSinkLine *> lines = FLines;
    const std::vector<std::int32_t> removals =
        ToggleRemovals(static_cast<std::int32_t>(items.size()),
                       static_cast<std::int32_t>(lines.size()),
                       [&](std::int32_t item, std::int32_t line) {
                           return items[static_cast<std::size_t>(item)]
                                  && IsOnlyInputOf(items[static_cast<std::size_t>(item)].Get(),
                                                   lines[static_cast<std::size_t>(line)],
                                                   /*bAll=*/false);
                       });
    for (const std::int32_t index : removals) {
        TSinkLine *line = lines[static_cast<std::size_t>(index)];
        // Freeing one line may end others (a scale with its lines): free only those left.
        if (IndexOfLine(*line) >= 0) {
            line->Free();
        }
    }
    // One call either removes or adds, never both.
    if (!removals.empty()) {
        return;
    }

    if (FGraphType == gtXY && items.size() == 1 && items[0]) {
        const TComPtr<IChannel> channel = Query<IChannel>(items[0].Get());
        const TComPtr<IInstrument> instrument = channel ? channel->GetInstrument() : nullptr;
        if (instrument && instrument->GetChannelCount() == 2) {
            // The comparison gives the index of the partner channel: for channel 0 it is true, so
            // channel 1 is fetched; for channel 1 it is false, so channel 0 is fetched.
            const TComPtr<IChannel> other = instrument->GetChannel(channel->GetChannelNr() == 0);
            (void)Add(items[0].Get(),
                      Query<ISource>(other.Get()).Get(),
                      TAlign::alLeft,
                      nullptr,
                      nullptr);
            return;
        }
    }
    for (const TComPtr<ISource> &item : items) {
        TAlign side = TAlign::alLeft;
        if (const TComPtr<IChannel> channel = Query<IChannel>(item.Get())) {
            const TComPtr<IInstrument> instrument = channel->GetInstrument();
            // A channel without an instrument is passed with a channel count of 0; a source that
            // is no channel keeps the left side.
            side = AlignOf(ChannelSide(channel->GetChannelNr(),
                                       instrument ? instrument->GetChannelCount() : 0));
        }
        (void)AddEx(item.Get(), side, nullptr);
    }
}

TFloatPoint TDXGraph::ScreenToRel(std::int32_t x, std::int32_t y) const
{
    // The qualified name is needed: inside the class the plain name would find this member instead
    // of the free function.
    return kelvara::ScreenToRel(FGraphType, RecordBounds(), FDrawRect, x, y);
}

TPoint TDXGraph::RelToScreen(double rX, double rY, const TRect &r) const
{
    return kelvara::RelToScreen(FGraphType, RecordBounds(), rX, rY, r);
}

} // namespace kelvara
