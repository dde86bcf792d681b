// What the coupled scale takes by drag and drop: signals, trigger symbols and other scales.

#include "common/TextTable.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TLineGraph.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TScaleTriggerSymbol.h"
#include "display/lines/TSinkLine.h"
#include "foundation/IHide.h"
#include "instruments/trigger/TCustomTriggerChannel.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "signals/IMIMO.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"
#include "signals/SignalListRoutines.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/TObjectDragObject.h"

#include <algorithm>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_AskLineTakesSignal = 0x100138;

// Ends a line that nothing may keep: its sources let go of it.
void EndLine(ISink *line)
{
    // A line that does not answer IHideNotify is left as it is.
    if (const TComPtr<IHideNotify> hide = Query<IHideNotify>(line)) {
        hide->HideNotify();
    }
}

} // namespace

TCoupledScale *TCoupledScale::DroppedScale(TDragClient &source) const
{
    const auto *container = dynamic_cast<TScaleContainer *>(&source);
    // Only the containers of this scale's graph: they are children of the graph's window,
    // as the container of this scale is.
    const QWidget *graphWindow =
        parentWidget() != nullptr ? parentWidget()->parentWidget() : nullptr;
    if (container == nullptr || graphWindow == nullptr
        || container->parentWidget() != graphWindow) {
        return nullptr;
    }
    // The pressed scale is the one that the drag began on. The cast gives nil for anything in the
    // container that is not a coupled scale, and a scale that has already ended is refused below
    // because its lines are leaving it.
    auto *scale = dynamic_cast<TCoupledScale *>(container->GetScale(container->Pressed()));
    return scale != nullptr && !scale->Ended() ? scale : nullptr;
}

TScaleTriggerSymbol *TCoupledScale::DroppedSymbol(TDragClient &source) const
{
    return dynamic_cast<TScaleTriggerSymbol *>(&source);
}

std::vector<IChannelTrigger *> TCoupledScale::LineTriggers() const
{
    std::vector<IChannelTrigger *> triggers;
    for (TSinkLine *line : FLines) {
        // Every line adds one entry, nil where its source on this axis is no channel with a
        // trigger, so the entries keep the positions of FLines. DragOver strips the nils and
        // DragDrop steps over them.
        const TComPtr<ISource> source = SlotSource(*line);
        // The line's source holds the channel while the line lives.
        triggers.push_back(Query<IChannelTrigger>(source.Get()).Get());
    }
    return triggers;
}

bool TCoupledScale::DragOver(TDragClient &source, TDragObject *object, TPoint pos, TDragState state)
{
    const bool base = TSourceSinkScale::DragOver(source, object, pos, state);
    // The base hears of every state, but its answer counts only on entering. Later calls repeat
    // the stored answer without looking at the dragged object again.
    if (state != TDragState::dsDragEnter) {
        return bLastDragAccept;
    }
    // The base's answer stands wherever no branch below replaces it, which includes a horizontal
    // scale that is offered several signals.
    bool accept = base;
    if (const TObjectDrag *drag = ObjectDragOf(object)) {
        TInterfaceList sources;
        GetObjectDragSources(*drag, sources);
        if (Orientation() == TObjectOrientation::ooVertical || sources.size() == 1) {
            // The test for emptiness is needed because all_of answers true for an empty list. One
            // signal that is no source, or that does not suit, refuses the whole drag.
            accept = !sources.empty()
                     && std::all_of(sources.begin(), sources.end(), [this](const auto &item) {
                            const TComPtr<ISource> s = Query<ISource>(item.Get());
                            return s && Compatible(s.Get());
                        });
        }
    } else if (TScaleTriggerSymbol *symbol = DroppedSymbol(source)) {
        std::vector<IChannelTrigger *> triggers = LineTriggers();
        triggers.erase(std::remove(triggers.begin(), triggers.end(), nullptr), triggers.end());
        // This counts lines and not distinct channels: two lines showing channels with triggers
        // give 2, and the drop is refused because its target would be unclear. Identity is
        // compared since two interface pointers to one object may differ, and a symbol must not be
        // dropped on its own channel.
        accept = triggers.size() == 1
                 && Identity(triggers.front()).Get() != Identity(symbol->Trigger()).Get();
    } else if (dynamic_cast<TScaleContainer *>(&source) != nullptr) {
        const TCoupledScale *other = DroppedScale(source);
        accept = other != nullptr && other != this && other->Orientation() == Orientation()
                 && IsCompatibleScale(other);
    }
    bLastDragAccept = accept;
    return accept;
}

void TCoupledScale::DragDrop(TDragClient &source, TDragObject *object, TPoint pos)
{
    TSourceSinkScale::DragDrop(source, object, pos);
    // Checked before the hold begins, so that an ended scale is neither held nor given new lines.
    if (Ended()) {
        return;
    }
    // The guard declared next pairs this hold with EndUpdate on every way out, an exception
    // included. The coupled lines therefore stay held until the whole drop is done.
    BeginUpdate();
    struct TRelease
    {
        TCoupledScale &Scale;
        ~TRelease() { Scale.EndUpdate(); }
    } release{*this};

    if (const TObjectDrag *drag = ObjectDragOf(object)) {
        TInterfaceList dragged;
        GetObjectDragSources(*drag, dragged);
        std::vector<TComPtr<ISource>> sources;
        for (const TComPtr<IInterface> &item : dragged) {
            if (const TComPtr<ISource> s = Query<ISource>(item.Get())) {
                // The graph may put another source in place of the dragged one; a nil answer drops
                // that signal and keeps the rest.
                if (TComPtr<ISource> shown = FGraph->SourceForGraph(s.Get())) {
                    sources.push_back(std::move(shown));
                }
            }
        }
        DropSources(sources);
    } else if (TScaleTriggerSymbol *symbol = DroppedSymbol(source)) {
        for (IChannelTrigger *trigger : LineTriggers()) {
            if (trigger != nullptr) {
                // The last argument is true for a move and false for a copy with Ctrl. CtrlDown is
                // tested before it is called because calling an empty std::function throws.
                CopyChannelTriggerSettings(symbol->Trigger(), trigger, !(CtrlDown && CtrlDown()));
                break;
            }
        }
    } else if (TCoupledScale *other = DroppedScale(source); other != nullptr && other != this) {
        // The other scale ends once its last line has come over.
        const std::vector<TSinkLine *> lines = other->FLines;
        // The walk uses a copy because the other scale's own list shrinks as its lines move here.
        // Lines A, B, C come over as C, B, A, and a refused line does not stop the ones after it.
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            (void)(*it)->Connect(this);
        }
        RepaintWithContainer();
    }
}

void TCoupledScale::DropSources(const std::vector<TComPtr<ISource>> &sources)
{
    // A waiting scale takes just the first source, for the line that lacks one. It returns even
    // when that fails, so a drop in this state makes no new lines.
    if (FWaitingForSource) {
        TSinkLine *line = GetWaitingLine();
        if (line != nullptr && !sources.empty() && ConnectWithLog(sources.front().Get(), *line)) {
            RepaintWithContainer();
        }
        return;
    }
    if (sources.size() == 1) {
        ISource *source = sources.front().Get();
        std::vector<TSinkLine *> candidates;
        for (TSinkLine *line : FLines) {
            // A maximum of 0 means no limit. With a maximum of 2, a line with one source is a
            // candidate and a line with two is not; a line that already has this source as an
            // input is passed over.
            const std::int32_t max = line->GetMaxSourceCount();
            if ((max == 0 || line->GetSourceCount() < max) && !line->IsInput(source, false)) {
                candidates.push_back(line);
            }
        }
        if (!candidates.empty()
            && MessageDlgW(UITexts.GetItem(JXID_AskLineTakesSignal),
                           TMsgDlgType::mtConfirmation,
                           TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                           0)
                   == mrYes) {
            // With several lines that could take it, the first one does.
            (void)candidates.front()->ConnectSource(source);
            // A yes ends the drop whether or not the line accepted the source. A no falls through
            // to the loop, which makes a new line.
            return;
        }
    }
    for (const TComPtr<ISource> &source : sources) {
        // This reference keeps the new line alive to the end of the round, so that EndUpdate below
        // still has a valid object even after EndLine.
        const TComPtr<ISink> held = FGraph->NewLine();
        auto *line = static_cast<TSinkLine *>(held.Get());
        if (line == nullptr) {
            continue;
        }
        line->BeginUpdate();
        if (ConnectWithLog(source.Get(), *line)) {
            bool coupled = line->Connect(this);
            if (coupled && FGraph->GraphType() == gtXY) {
                // The new line's other axis: a new bottom scale that waits for its X source,
                // or on a horizontal scale a new vertical one on the left.
                const TObjectPosition side = Orientation() == TObjectOrientation::ooVertical
                                                 ? TObjectPosition::opBottom
                                                 : TObjectPosition::opLeft;
                // The second answer replaces the first: in an XY graph a line that got only one of
                // its two axes counts as not coupled and is ended below.
                coupled = line->Connect(dynamic_cast<TCoupledScale *>(FGraph->NewScale(side)));
            }
            if (coupled) {
                FGraph->MeasureLine(*line);
            } else {
                // A line that no scale shows is not kept by its source.
                EndLine(held.Get());
            }
        }
        // Also reached when the source was refused, so that the hold taken above is matched on
        // each path.
        line->EndUpdate();
    }
}

bool TCoupledScale::ConnectWithLog(ISource *source, TSinkLine &line)
{
    if (source == nullptr) {
        return false;
    }
    // A source that already shows logarithms is connected directly, since a further block would
    // take the logarithm twice.
    if (!FLogarithmic || ShowsLogarithms(source)) {
        return source->ConnectSink(static_cast<ISink *>(&line)) == ConnectDone;
    }
    // NewLogBlock answers non-nil only when both the input and the line were connected, so the
    // pointer itself tells success.
    return static_cast<bool>(NewLogBlock(source, &line));
}

} // namespace kelvara
