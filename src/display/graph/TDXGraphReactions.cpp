// How the graph follows its lines' sources (base scale, instrument, angle signal, EMI grid)
// and the handlers it installs on its children.
#include "common/UnitTexts.h"
#include "display/graph/TCursorWindowXY.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXGraph_p.h"
#include "display/graph/TGraphUpdateScope.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/graph/core/GraphLineRules.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TScalePopupMenu.h"
#include "display/lines/TSinkLine.h"
#include "display/lines/TSourceScale.h"
#include "files/TDataFileFormats.h"
#include "foundation/InterfaceRoutines.h"
#include "foundation/TSourceEventsSingleSink.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "processing/blocks/BlockMarkers.h"
#include "signals/SignalFlags.h"
#include "ui/base/TJXAction.h"

#include <QMenu>

#include <algorithm>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_UnitAngle = 0x1000A8;

// The identity of an object in the decisions over the lines' sources.
TObjectKey KeyOf(IInterface *object)
{
    // Asking for IInterface itself gives one pointer per object whichever interface came in, which
    // is what makes keys comparable. The temporary reference ends with this statement, so a key
    // keeps nothing alive and serves for comparison only.
    return object != nullptr ? Query<IInterface>(object).Get() : nullptr;
}

// The instrument of a channel; null for any other source.
TComPtr<IInstrument> InstrumentOf(ISource *source)
{
    const TComPtr<IChannel> channel = Query<IChannel>(source);
    return channel ? channel->GetInstrument() : TComPtr<IInstrument>();
}

bool IsAngleSignal(ISource *source)
{
    // The test is on the unit text alone: a source counts as an angle signal when its unit equals
    // the shared angle text. No source gives false.
    return source != nullptr && source->GetUnit() == GlobalUnitText(JXID_UnitAngle);
}

// A source made by the EMI block.
bool IsEMISignal(ISource *source)
{
    return Supports<IIOEMI>(SourceBlock(source).Get());
}

// Every source position of every line, with its line and index.
template <class Visit>
void ForEachShownSource(const std::vector<TSinkLine *> &lines, Visit visit)
{
    // The loop walks the caller's vector directly, so a visitor must not add or remove lines.
    // Positions without a source are skipped, but the index passed on is still the position within
    // the line.
    for (TSinkLine *line : lines) {
        for (std::int32_t i = 0; i < line->GetSourceCount(); ++i) {
            const TComPtr<ISource> source = line->GetSource(i);
            if (source) {
                visit(*line, i, source.Get());
            }
        }
    }
}

} // namespace

// What the lines tell.

void TDXGraph::MeasureLine(TSinkLine &line)
{
    // Only a line's first source is measured, and only outside gtXY. A graph without a value
    // collection, or a line with nothing at position 0, has nothing to add.
    const TComPtr<ISink> collection = Query<ISink>(FValueCollection.Get());
    const TComPtr<ISource> first = line.GetSourceCount() > 0 ? line.GetSource(0) : nullptr;
    if (FGraphType == gtXY || !collection || !first) {
        return;
    }
    // Two lines may show the same source. It is connected to the collection once, and the second
    // line returns here without refreshing the cursors.
    for (std::int32_t s = 0; s < collection->GetSourceCount(); ++s) {
        if (SameInterfaceObject(collection->GetSource(s).Get(), first.Get())) {
            return;
        }
    }
    (void)collection->ConnectSource(first.Get());
    // A count of one means this was the first source to be measured, so the vertical cursor values
    // are brought up to date now.
    if (collection->GetSourceCount() == 1) {
        UpdateVCursorValues();
    }
    if (line.GetScale(0) != nullptr) {
        UpdateVisibleAxisBounds();
    }
}

// Called once the new source already stands in the line, since the newest one is read from the
// last position. Scale and measurement come first, then the instrument, the angle signal, the grid
// and finally the reference menu.
void TDXGraph::LineSourceConnected(TSinkLine &line)
{
    const std::int32_t count = line.GetSourceCount();
    if (count == 0) {
        return;
    }
    if (FGraphType != gtXY) {
        const TComPtr<ISource> first = line.GetSource(0);
        TCustomScale *bottom = BaseScale();
        if (bottom == nullptr) {
            // The first source says what the graph shows over time or frequency.
            const TDomain domain = first->GetDomain();
            // The type is settled before the base scale is requested. A domain other than time or
            // frequency leaves the graph type as it is, and once a base scale exists later sources
            // no longer change the type here.
            if (domain == TDomain::dmTime || domain == TDomain::dmFrequency) {
                SetGraphType(domain == TDomain::dmTime ? gtTime : gtFrequency);
            }
            bottom = NewBaseScale();
        }
        // Position 0 is what the base scale collects, whichever position was just filled.
        // LineSourceDisconnecting removes by position 0 as well, so the two have to be changed
        // together.
        if (auto *base = dynamic_cast<TSourceScale *>(bottom)) {
            base->Add(first.Get());
        }
        MeasureLine(line);
    } else if (FCursorWindowXY != nullptr) {
        FCursorWindowXY->Add(line.GetSource(0).Get(), line.GetSource(1).Get());
    }

    const TComPtr<ISource> newest = line.GetSource(count - 1);
    if (const TComPtr<IInstrument> instrument = InstrumentOf(newest.Get())) {
        // The list has one key per shown source position, with null for a source that belongs to
        // no instrument.
        std::vector<TObjectKey> shown;
        ForEachShownSource(FLines, [&](TSinkLine &, std::int32_t, ISource *source) {
            shown.push_back(KeyOf(InstrumentOf(source).Get()));
        });
        // The answer has three forms: no value keeps the present instrument, a null key clears it,
        // and any other key is taken to mean the instrument just connected.
        if (const std::optional<TObjectKey> next =
                InstrumentAfterConnect(KeyOf(FInstrument.Get()), KeyOf(instrument.Get()), shown)) {
            SetInstrument(*next != nullptr ? instrument.Get() : nullptr);
        }
    }

    if (IsAngleSignal(newest.Get())) {
        bool anotherShown = false;
        ForEachShownSource(FLines, [&](TSinkLine &, std::int32_t, ISource *source) {
            // The same source at a second position is not another angle signal. Only a different
            // object with the angle unit counts.
            anotherShown = anotherShown
                           || (IsAngleSignal(source) && !SameInterfaceObject(source, newest.Get()));
        });
        const TObjectKey next =
            AngleSourceAfterConnect(KeyOf(FAngleSource.Get()), KeyOf(newest.Get()), anotherShown);
        // Unlike the instrument decision, this one has no "keep" answer and is always applied;
        // SetAngleSource itself returns early when nothing changes.
        SetAngleSource(next != nullptr ? newest.Get() : nullptr);
    }

    // One EMI source at any position of this line is enough to switch the grid.
    // LineSourceDisconnecting puts the usual divisions back when the last one goes.
    for (std::int32_t i = 0; i < count; ++i) {
        if (IsEMISignal(line.GetSource(i).Get())) {
            FGrid.SetVerDivs(GridDivisionsForEMI(true));
            break;
        }
    }
    // A line that got its first source can be copied.
    if (count == 1) {
        UpdateReferenceMenu();
    }
}

// Called while the source is still in place, so GetSource(nIndex) can still name it. Everything
// that depends on what remains must therefore leave out this line's position nIndex explicitly.
void TDXGraph::LineSourceDisconnecting(TSinkLine &line, std::int32_t nIndex)
{
    if (FGraphType != gtXY) {
        if (auto *base = dynamic_cast<TSourceScale *>(BaseScale())) {
            base->Remove(line.GetSource(0).Get());
        }
        if (const TComPtr<ISink> collection = Query<ISink>(FValueCollection.Get())) {
            // A line that is being freed has left the list already: the source stays measured
            // only while another line shows it.
            const TComPtr<ISource> source = line.GetSource(nIndex);
            std::int32_t shownByOthers = 0;
            for (TSinkLine *other : FLines) {
                shownByOthers +=
                    other != &line && other->GetSourceCount() > nIndex
                            && SameInterfaceObject(other->GetSource(nIndex).Get(), source.Get())
                        ? 1
                        : 0;
            }
            if (source != nullptr && shownByOthers == 0) {
                (void)collection->DisconnectSource(source.Get());
            }
        }
    } else if (FCursorWindowXY != nullptr) {
        FCursorWindowXY->Remove(line.GetSource(0).Get(), line.GetSource(1).Get());
    }
    // A graph being destroyed picks no successors. Clearing the instrument here also takes the
    // graph's handler off the trigger settings, and clearing the angle source disconnects its
    // events.
    if (FDestroying) {
        SetInstrument(nullptr);
        SetAngleSource(nullptr);
        return;
    }
    const TComPtr<ISource> going = line.GetSource(nIndex);
    if (!going) {
        return;
    }
    // What the other source positions show: the one going is not counted, though the same
    // source may stand at another position and so stays shown.
    std::vector<TComPtr<IInstrument>> instruments;
    // instruments and instrumentKeys are filled in step, so an index found in one is valid in the
    // other. The smart pointers also keep the objects alive while their bare keys are compared.
    std::vector<TObjectKey> instrumentKeys;
    std::vector<TComPtr<ISource>> angles;
    std::vector<TObjectKey> angleKeys;
    bool emiShown = false;
    ForEachShownSource(FLines, [&](TSinkLine &other, std::int32_t i, ISource *source) {
        if (&other == &line && i == nIndex) {
            return;
        }
        if (TComPtr<IInstrument> instrument = InstrumentOf(source)) {
            instrumentKeys.push_back(KeyOf(instrument.Get()));
            instruments.push_back(std::move(instrument));
        }
        const TObjectKey key = KeyOf(source);
        // Angle sources are kept once each, in the order they are first met: positions showing A,
        // B, A leave A, B. The two angle vectors run in step as well.
        if (IsAngleSignal(source)
            && std::find(angleKeys.begin(), angleKeys.end(), key) == angleKeys.end()) {
            angleKeys.push_back(key);
            angles.emplace_back(source);
        }
        emiShown = emiShown || IsEMISignal(source);
    });

    const TComPtr<IInstrument> goingInstrument = InstrumentOf(going.Get());
    if (const std::optional<TObjectKey> next = InstrumentAfterDisconnect(
            KeyOf(FInstrument.Get()), KeyOf(goingInstrument.Get()), instrumentKeys)) {
        // The chosen key is turned back into an interface by its position: with keys p, q, p and
        // the answer q, the iterator is at 1 and instruments[1] is used. A null key is not in the
        // list and clears the instrument.
        const auto it = std::find(instrumentKeys.begin(), instrumentKeys.end(), *next);
        SetInstrument(it != instrumentKeys.end()
                          ? instruments[static_cast<std::size_t>(it - instrumentKeys.begin())].Get()
                          : nullptr);
    }
    if (IsAngleSignal(going.Get())) {
        const TObjectKey next = AngleSourceAfterDisconnect(angleKeys);
        // A non-null answer is taken as the first remaining angle source. This relies on such an
        // answer coming only when angleKeys has an entry, because front() needs a non-empty
        // vector.
        SetAngleSource(next != nullptr ? angles.front().Get() : nullptr);
    }
    // The usual divisions return only when no remaining position shows an EMI signal, and the
    // comparison avoids setting them when they are already in force.
    if (FGrid.nVerDivs() != GridDivisionsForEMI(false) && !emiShown) {
        FGrid.SetVerDivs(GridDivisionsForEMI(false));
    }
}

void TDXGraph::LineSourceDisconnected(TSinkLine &)
{
    // The visible bounds are recomputed here only for the horizontal cursors. This must wait until
    // the source has really left, which is why it is not done in LineSourceDisconnecting.
    if (FShowHCursors && !FDestroying) {
        UpdateVisibleAxisBounds();
    }
}

// Instrument and pre-trigger marker.

void TDXGraph::SetInstrument(IInstrument *instrument)
{
    // Comparing identities first prevents the same instrument from being followed twice and its
    // marker from being rebuilt without need.
    if (SameInterfaceObject(instrument, FInstrument.Get())) {
        return;
    }
    // The old instrument must be released before FInstrument is overwritten: its trigger is the
    // way to the settings object that holds the handler.
    if (FInstrument) {
        FollowTriggerSettings(FInstrument.Get(), /*follow=*/false);
    }
    if (FScrollBar != nullptr) {
        FScrollBar->KillPreTrigger();
    }
    FInstrument = TComPtr<IInstrument>(instrument);
    // An instrument without a trigger is still remembered, but it gets neither a pre-trigger
    // marker nor a settings handler.
    if (FInstrument && Supports<ITrigger>(FInstrument.Get())) {
        if (FScrollBar != nullptr) {
            FScrollBar->ConnectPreTrigger(FInstrument.Get());
        }
        FollowTriggerSettings(FInstrument.Get(), /*follow=*/true);
    }
}

void TDXGraph::FollowTriggerSettings(IInstrument *instrument, bool follow)
{
    const TComPtr<ITrigger> trigger = Query<ITrigger>(instrument);
    // The notifications come from the object behind the trigger's GetNext(), not from the trigger.
    // If either step gives nothing, there is nothing to follow or to leave.
    const TComPtr<IChangeNotify> next =
        trigger ? Query<IChangeNotify>(trigger->GetNext().Get()) : TComPtr<IChangeNotify>();
    if (!next) {
        return;
    }
    // The handler is built afresh for adding and for removing, so removal depends on two handlers
    // for the same object and method being equal.
    const TSettingsChangeHandler handler(this, &TDXGraph::TriggerSettingsChange);
    if (follow) {
        next->AddChangeHandler(handler);
    } else {
        next->RemoveChangeHandler(handler);
    }
}

std::int32_t TDXGraph::TriggerSettingsChanged(IInterface *settings, TSettingMask flags)
{
    // Returns 0 for a change that does not touch CanWrite and -1 for one that does, whether or not
    // the marker was connected again. TriggerSettingsChange drops the result.
    if (!flags.Contains(instrument_trigger_index::CanWrite)) {
        return 0;
    }
    const TComPtr<ISettings> changed = Query<ISettings>(settings);
    if (changed && changed->GetSupportsSet().Contains(instrument_trigger_index::PreSamples)
        && FScrollBar != nullptr) {
        FScrollBar->ConnectPreTrigger(FInstrument.Get());
    }
    return -1;
}

void TDXGraph::TriggerSettingsChange(IInterface *settings, TSettingMask flags)
{
    (void)TriggerSettingsChanged(settings, flags);
}

void TDXGraph::ScrollBarEndChanged(TObject *)
{
    // The scroll bar shows the limits of the base scale again.
    if (FGraphType != gtXY && FScrollBar != nullptr) {
        if (const TCustomScale *base = BaseScale()) {
            FScrollBar->SetMinMax(base->Bounds());
        }
    }
}

void TDXGraph::PreTriggerPopup(TObject *)
{
    if (FScrollBar != nullptr && FScrollBar->PopupMenu() != nullptr) {
        FScrollBar->PopupMenu()->addSeparator();
        FScrollBar->PopupMenu()->addAction(acShowZeroH);
    }
}

// Angle signal.

void TDXGraph::SetAngleSource(ISource *source)
{
    if (SameInterfaceObject(source, FAngleSource.Get())) {
        return;
    }
    // The event sink serves a single source, so it leaves the old one before FAngleSource is
    // replaced.
    FAngleSourceEvents->Disconnect();
    FAngleSource = TComPtr<ISource>(source);
    TCustomScale *base = BaseScale();
    if (base == nullptr) {
        return;
    }
    if (FAngleSource) {
        // Without change events the axis still reads the angles when it paints.
        (void)FAngleSourceEvents->TryConnect(FAngleSource.Get());
        base->SetOnGetAngleAt(TGetAngleAt(this, &TDXGraph::AngleAt));
    } else {
        // An empty callback detaches the axis from this graph once no angle signal is left.
        base->SetOnGetAngleAt({});
    }
}

void TDXGraph::AngleSourceChanged(TObject *, IInterface *, std::uint32_t changes)
{
    TCustomScale *base = BaseScale();
    // New samples alter the axis only while it is labelled in degrees; any other change or text
    // format needs no repaint.
    if ((changes & ChangeNewData) != 0 && base != nullptr
        && base->TextFormat() == TTextFormat::tfDegrees) {
        base->update();
    }
}

double TDXGraph::AngleAt(TObject *, double x)
{
    // The samples are read from the source at each call and nothing is cached, so a repaint after
    // new data shows the new angles. Without a source the angle is 0.
    ISource *source = FAngleSource.Get();
    if (source == nullptr) {
        return 0;
    }
    return AngleSampleAt(source->GetDataPointer(),
                         source->GetDataTypeSI(),
                         source->GetDataSize(),
                         source->GetMinVal(),
                         source->GetMaxVal(),
                         x);
}

// Scales.

void TDXGraph::UpdateScaleRanges()
{
    // One update bracket spans all three containers, and it closes when the scope object is
    // destroyed.
    const TGraphUpdateScope update(*this);
    for (TScaleContainer *container : {FLeftScales, FRightScales, FBottomScales}) {
        ForEachScale(container, [](TCustomScale &scale) { scale.UpdateRange(); });
    }
}

void TDXGraph::BaseScaleBeginUpdate(TObject *)
{
    BeginUpdate();
}

void TDXGraph::BaseScaleCancelUpdate(TObject *)
{
    // The bracket the base scale opened closes without drawing: the scale is going.
    if (FHoldCount > 0) {
        --FHoldCount;
    }
}

void TDXGraph::BaseScaleEndUpdate(TObject *)
{
    EndUpdate();
}

void TDXGraph::BaseScaleAxisTypeChanged(TObject *sender)
{
    FGrid.Invalidate();
    // The cursor values are recomputed only when the vertical cursors and the value window are
    // both in use.
    if (FShowVCursors && ShowValueWindow()) {
        UpdateVCursorValues();
    }
    UpdateBaseAxisTypeAction();
    if (const auto *scale = dynamic_cast<TCustomScale *>(sender)) {
        // Snapping of the vertical cursors is not offered on a logarithmic axis, so its action is
        // hidden there.
        acSnapVCursors->setVisible(scale->AxisType() != TAxisType::atLog);
    }
}

void TDXGraph::ScaleChanged(TObject *sender)
{
    if (FCursorWindowXY != nullptr && !FDestroying) {
        FCursorWindowXY->ScaleChanged(sender);
    }
    if (!FDestroying) {
        UpdateResetZoom();
    }
}

// The grid's label positions moved: the scales' labels follow them. Announcing a change of
// range instead would make a logarithmic base scale regenerate the grid again, endlessly.
void TDXGraph::GridXChanged(TObject *)
{
    if (TCustomScale *scale = FGrid.ScaleX()) {
        scale->LabelsChanged();
    }
}

void TDXGraph::GridYChanged(TObject *)
{
    for (TScaleContainer *container : {FLeftScales, FRightScales}) {
        ForEachScale(container, [](TCustomScale &scale) { scale.LabelsChanged(); });
    }
}

// Menus and colours.

void TDXGraph::GraphPopupMenuPopup()
{
    std::vector<TComPtr<IInterface>> sources;
    for (TSinkLine *line : FLines) {
        if (line->GetSourceCount() > 0) {
            sources.emplace_back(line->GetSource(0).Get());
        }
    }
    // Only the first source of each line is put to the data formats. A graph without lines
    // disables the action without asking them.
    acSaveDataBetweenVCursors->SetEnabled(!FLines.empty()
                                              && DataFileFormats().CanSaveObjectData(sources),
                                          "no data format can save the lines' data");
}

void TDXGraph::ScalePopupMenuPopup(TCustomScale *component)
{
    if (auto *scale = dynamic_cast<TCoupledScale *>(component)) {
        scale->PreparePopup();
    }
}

void TDXGraph::PoolColorsChanged(TColorPool *)
{
    // The loop runs over a copy, so it stays valid even if recolouring a line touches FLines.
    const std::vector<TSinkLine *> lines = FLines;
    for (TSinkLine *line : lines) {
        // Only lines whose colour came from the pool are recoloured. The old colour is forgotten
        // before a new one is assigned.
        if (line->HoldsPoolColor()) {
            line->ForgetPoolColor();
            line->AssignColor();
        }
    }
}

} // namespace kelvara
