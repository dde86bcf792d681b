#include "display/graph/TDXGraph.h"
#include "display/graph/core/GraphLineRules.h"
#include "display/graph/core/GraphZoom.h"
#include "display/lines/TSinkLine.h"
#include "foundation/IHide.h"
#include "foundation/IJXObject.h"
#include "foundation/InterfaceRoutines.h"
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
                const TComPtr<ISource> output = FirstOutput(block.Get());
                for (const TComPtr<ISource> &s : chain) {
                    if (!output || !SourcesMatch(s.Get(), output.Get())) {
                        return {};
                    }
                }
            }
            return block;
        }
        step = block->GetSourceCount() > 0 ? block->GetSource(0) : TComPtr<ISource>();
    }
    return {};
}

bool AskToCollect()
{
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
    GetActiveSignals().Add(block.Get());
    return FirstOutput(block.Get());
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
    return !sources.empty() && std::all_of(sources.begin(), sources.end(), [&](const auto &item) {
        return CanShowSource(Query<ISource>(item.Get()).Get());
    });
}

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

TComPtr<ISource> TDXGraph::CollectedSourceFor(ISource *source)
{
    TComPtr<ISource> plain(source);
    if (CollectorBehind(source, /*matching=*/false)) {
        return plain;
    }
    TComPtr<IMIMO> lineCollector;
    for (TSinkLine *line : FLines) {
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
    if (!seconds || !AskToCollect()) {
        return plain;
    }
    for (std::int32_t i = 0; i < source->GetSinkCount(); ++i) {
        const TComPtr<ISink> sink = source->GetSink(i);
        if (!Supports<IDataCollector>(sink.Get())) {
            continue;
        }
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
    const TComPtr<ISource> output = clone ? FirstOutput(clone.Get()) : nullptr;
    return output ? output : plain;
}

TFloatPoint TDXGraph::ScreenToRel(std::int32_t x, std::int32_t y) const
{
    return kelvara::ScreenToRel(FGraphType, RecordBounds(), FDrawRect, x, y);
}

TPoint TDXGraph::RelToScreen(double rX, double rY, const TRect &r) const
{
    return kelvara::RelToScreen(FGraphType, RecordBounds(), rX, rY, r);
}

} // namespace kelvara
