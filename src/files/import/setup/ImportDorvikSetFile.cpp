/*
 * Brings a Dorvik measurement or bare setting file into an instrument and, when a graph is given,
 * rebuilds the old screen there. Run reads the ini into FPlan, and the later steps work from that
 * plan. Settings are written first, then the processing blocks, lines, comments and cursors are
 * made, and the sample data goes in last, when its targets exist. FChain carries the result from
 * step to step: it starts as the channels' own sources, and each added block puts its output in
 * place of its input. Changes are held from Hold until Finish, which runs on success and on
 * failure alike.
 */
#include "files/import/setup/ImportDorvikSetFile.h"

#include "common/SampleRoutines.h"
#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/lines/TCustomScale.h"
#include "display/lines/TSinkLine.h"
#include "display/lines/TSourceScale.h"
#include "display/meters/TSinkMeter.h"
#include "files/import/TWorkerLoadDorvik.h"
#include "foundation/TObjectReferences.h"
#include "foundation/TOwned.h"
#include "instruments/combined/TMultiSettingsCombiner.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/settings/ControlInterface.h"
#include "instruments/settings/TChannelSettings.h"
#include "instruments/settings/TInstrumentSettings.h"
#include "instruments/trigger/TChannelTriggerSettings.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemIniFile.h"
#include "processing/blocks/BlockMarkers.h"
#include "processing/blocks/ILoadable.h"
#include "processing/blocks/TIOAccumulators.h"
#include "processing/blocks/TIOArithmetic.h"
#include "processing/blocks/TIODataCollector.h"
#include "processing/blocks/TIOFFT.h"
#include "processing/blocks/TIOGainOffset.h"
#include "signals/ICurrentPosition.h"
#include "signals/IMIMO.h"
#include "signals/ISource.h"
#include "signals/ISource2.h"
#include "signals/SetSourceFromData.h"
#include "signals/SignalFlags.h"
#include "signals/TActiveSignals.h"
#include "signals/TCustomSource.h"
#include "ui/base/AppStatus.h"
#include "ui/base/QtTexts.h"

#include <QFont>
#include <QFontMetrics>

#include <cmath>
#include <memory>

namespace kelvara {

namespace {

// A settings object whose writes reach the current and the next group of a device's
// settings, and whose reads come from the current one.
template <class T>
struct TCombined
{
    // Declared before Settings so that it is destroyed after it: the functions inside Settings
    // point at this combiner.
    TOwned<TMultiSettingsCombiner> Combiner = CreateOwned<TMultiSettingsCombiner>();
    TOwned<T> Settings;

    // Binds one settings object to both groups. The three functions keep the bare address of the
    // combiner, which stays valid because the combiner lives on the heap and is owned by this
    // object.
    TCombined(IInterface *current, IInterface *next)
    {
        Combiner->OrginalReferences().Add(current);
        Combiner->OrginalReferences().Add(next);
        TMultiSettingsCombiner &combiner = *Combiner;
        Settings =
            CreateOwned<T>(nullptr,
                           TPutFunction(&combiner, &TMultiSettingsCombiner::Put),
                           TGetFunction(&combiner, &TMultiSettingsCombiner::Get),
                           TGetSupports(&combiner, &TMultiSettingsCombiner::GetNativeSupports));
    }
    T *operator->() const noexcept { return Settings.get(); }
};

// The old screen drew its comments in Arial 8; a system without that font measures in
// the sans serif that stands in for it.
TDorvikTextMeasurer FontMeasurer()
{
    // Shared because both functions below keep a copy and outlive this call. Qt needs a running
    // QGuiApplication for font metrics, so a caller without one has to pass its own measurer. The
    // height function ignores the text and returns the height of one line of the font.
    auto metrics = std::make_shared<QFontMetrics>(QFont(QStringLiteral("Arial"), 8));
    return {
        [metrics](std::u16string_view text) { return metrics->horizontalAdvance(ToQString(text)); },
        [metrics](std::u16string_view) { return metrics->height(); }};
}

// Without a message list the text is dropped; the caller of the import then has just the result
// code.
void AddError(std::vector<WideString> *messages, std::u16string_view text)
{
    if (messages != nullptr) {
        messages->push_back(u"Error: " + WideString(text));
    }
}

// Gives nullptr when output 0 is not a TCustomSource. Callers use the result at once, so call it
// just for blocks whose first output is one.
TCustomSource *OutputObject(TCustomMIMO &block)
{
    return dynamic_cast<TCustomSource *>(block.GetOutputObj(0));
}

// Puts loaded data into a source: its own data when it holds data objects, else copied
// into its buffer.
void PutData(ISource *target, IJXData *data)
{
    // LoadData relies on this: an output the file holds no data for arrives here as null, and the
    // target then stays as it is.
    if (target == nullptr || data == nullptr) {
        return;
    }
    // The data object is tried first, so a target that offers both ways takes the object and not a
    // copy. A target that offers neither gets nothing.
    if (const TComPtr<ISource2Internal> holder = Query<ISource2Internal>(target)) {
        holder->SetData(data);
    } else if (auto *source = dynamic_cast<TCustomSource *>(target)) {
        SetSourceFromData(source, data, /*bSetSize=*/true, /*bCopyData=*/true, 0);
    }
}

// One import, for a single Run: the lists are appended to and not reset at its start. Index i
// means the same channel in FChannels, FChain, FRefOutputs and FPlan.Channels.
class TDorvikImport
{
public:
    TDorvikImport(IInstrument *instrument,
                  const WideString &fileName,
                  std::vector<WideString> *messages,
                  TDXGraph *graph,
                  const TDorvikTextMeasurer *measurer)
        : FInstrument(instrument)
        , FFileName(fileName)
        , FMessages(messages)
        , FGraph(graph)
        , FMeasurer(measurer)
    {}

    std::uint32_t Run();

private:
    // Borrowed, like the list, graph and measurer below, so they must outlive Run. Each of the
    // four may be null.
    IInstrument *FInstrument;
    WideString FFileName;
    std::vector<WideString> *FMessages;
    TDXGraph *FGraph;
    const TDorvikTextMeasurer *FMeasurer;

    // Mostly fixed once it is read, but BuildLines clears RefUsed where no reference could be
    // made, and LoadData depends on that.
    TDorvikSetPlan FPlan;
    std::unique_ptr<TMemIniFile> FIni;
    std::vector<TComPtr<IChannel>> FChannels;
    // The present end of each channel's processing. Without a graph no blocks are built and it
    // keeps pointing at the channels themselves.
    std::vector<TComPtr<ISource>> FChain;
    // One entry per channel, null where there is no reference; empty when no graph was given, so
    // the loops over it then do nothing.
    std::vector<TComPtr<ISource>> FRefOutputs;
    std::vector<TComPtr<IAverage>> FAverages;
    // Stays null unless the plan has a math mask and there are at least two channels.
    TComPtr<ISource> FMathOutput;

    // What is held until the end of the import.
    std::vector<TComPtr<IChangeNotify>> FHeldSettings;
    // Kept apart from FHeldSettings so that ReleaseChannels can let go of the channels in
    // mid-import while the instrument's settings stay held.
    std::vector<TComPtr<IChangeNotify>> FHeldChannelSettings;
    std::vector<TComPtr<ISignal>> FHeldChannels;
    std::vector<TComPtr<ISignal>> FHeldOutputs;
    // Switched with Initialize(1) in Hold and back with Initialize(0) in Finish; null when the
    // instrument offers no control settings.
    TComPtr<IControlSettings> FControl;
    // Makes Finish pop the status just when Run has pushed it, so the stack stays balanced.
    bool FStatusPushed = false;

    void Hold();
    void ReleaseChannels() noexcept;
    void ReleaseOutputs() noexcept;
    void Finish() noexcept;

    void WriteInstrument();
    void WriteChannels();
    void AddBlock(TOwnInterfacedObject &block);
    void HoldOutput(ISource *output);
    void Connect(TCustomSink &block, ISource *input);
    void BuildProcessing();
    void BuildLines();
    void BuildComments();
    void BuildCursors();
    void LoadData();
    void BuildMeter();
};

// Runs inside Run's try block: each object is listed right after it is held, so if a later call
// throws, Finish releases what was held up to then. Objects without the needed interface are
// skipped and not listed. FChannels must already be cut to the plan's count, as the loop holds
// each channel in it.
void TDorvikImport::Hold()
{
    auto hold = [this](std::vector<TComPtr<IChangeNotify>> &list, IInterface *settings) {
        if (const TComPtr<IChangeNotify> notify = Query<IChangeNotify>(settings)) {
            notify->HoldChanges();
            list.push_back(notify);
        }
    };
    hold(FHeldSettings, FInstrument->GetCurrentInstrumentSettings().Get());
    hold(FHeldSettings, FInstrument->GetNextInstrumentSettings().Get());
    if (const TComPtr<IInstrumentTrigger> trigger = Query<IInstrumentTrigger>(FInstrument)) {
        hold(FHeldSettings, trigger->GetCurrentTriggerSettings().Get());
        hold(FHeldSettings, trigger->GetNextTriggerSettings().Get());
    }
    for (const TComPtr<IChannel> &channel : FChannels) {
        if (const TComPtr<ISignal> signal = Query<ISignal>(channel.Get())) {
            signal->HoldChanges(false);
            FHeldChannels.push_back(signal);
        }
        hold(FHeldChannelSettings, channel->GetCurrentChannelSettings().Get());
        hold(FHeldChannelSettings, channel->GetNextChannelSettings().Get());
        if (const TComPtr<ITrigger> trigger = Query<ITrigger>(channel.Get())) {
            hold(FHeldChannelSettings, trigger->GetCurrent().Get());
            hold(FHeldChannelSettings, trigger->GetNext().Get());
        }
    }
    if (const TComPtr<IControl> control = Query<IControl>(FInstrument)) {
        FControl = control->GetControlSettings();
        if (FControl) {
            FControl->Initialize(1);
        }
    }
}

// Emptying the lists makes a second call harmless: BuildProcessing calls this early for a
// transient recorder, and Finish calls it again without releasing anything twice.
void TDorvikImport::ReleaseChannels() noexcept
{
    for (const TComPtr<IChangeNotify> &settings : FHeldChannelSettings) {
        settings->ReleaseChanges();
    }
    FHeldChannelSettings.clear();
    for (const TComPtr<ISignal> &channel : FHeldChannels) {
        channel->ReleaseChanges();
    }
    FHeldChannels.clear();
}

// Can run more than once, as the list is emptied. For a transient recorder, the outputs held after
// the first call are released by the one in Finish.
void TDorvikImport::ReleaseOutputs() noexcept
{
    for (const TComPtr<ISignal> &output : FHeldOutputs) {
        output->ReleaseChanges();
    }
    FHeldOutputs.clear();
}

// Undoes what Hold and Run set up. As it is noexcept, an exception from any call in it would end
// the program.
void TDorvikImport::Finish() noexcept
{
    FIni.reset();
    if (FControl) {
        FControl->Initialize(0);
        FControl = nullptr;
    }
    for (const TComPtr<IChangeNotify> &settings : FHeldSettings) {
        settings->ReleaseChanges();
    }
    FHeldSettings.clear();
    ReleaseChannels();
    ReleaseOutputs();
    // Written after the releases, so whatever these set off in the averaging blocks comes first
    // and the planned count is the one that stands.
    for (const TComPtr<IAverage> &average : FAverages) {
        average->SetCurrentCount(FPlan.AverageCurrent);
    }
    if (FStatusPushed) {
        AppStatusStack().Pop();
        FStatusPushed = false;
    }
}

// Writes to the current and next settings together. The trigger part is left out for an instrument
// without IInstrumentTrigger.
void TDorvikImport::WriteInstrument()
{
    TCombined<TInstrumentSettings> settings(FInstrument->GetCurrentInstrumentSettings().Get(),
                                            FInstrument->GetNextInstrumentSettings().Get());
    settings->SetMode(FPlan.StreamMode ? TMeasuringMode::mmStream : TMeasuringMode::mmBlock);
    settings->SetResolution(FPlan.Resolution);
    // Without a sample frequency in the plan the instrument keeps the one it has.
    if (FPlan.SampleFrequency) {
        settings->SetSampleFrequency(*FPlan.SampleFrequency);
    }
    settings->SetDataSize(FPlan.DataSize);
    const TComPtr<IInstrumentTrigger> trigger = Query<IInstrumentTrigger>(FInstrument);
    if (!trigger) {
        return;
    }
    TCombined<TInstrumentTriggerSettings> triggerSettings(
        trigger->GetCurrentTriggerSettings().Get(), trigger->GetNextTriggerSettings().Get());
    // Must follow SetDataSize: the size is read back from the settings, so the pre-samples are
    // worked out from what these now report, which need not be the planned size.
    triggerSettings->SetPreSamples(DorvikPreSamples(FPlan.PostSamples, settings->GetDataSize()));
    triggerSettings->SetSourceOR(FPlan.TriggerSource.SourceOR);
    triggerSettings->SetSourceAND(FPlan.TriggerSource.SourceAND);
    triggerSettings->SetTimeOut(FPlan.TriggerTimeOut);
}

// Settings go to the used channels alone, but old samples are cleared from unused channels too, so
// that nothing of an earlier measurement stays beside the imported one.
void TDorvikImport::WriteChannels()
{
    const WideString volt = GlobalUnitText(VoltUnitTextID);
    for (std::size_t i = 0; i < FChannels.size(); ++i) {
        const TDorvikChannelPlan &plan = FPlan.Channels[i];
        IChannel *channel = FChannels[i].Get();
        if (plan.Used) {
            TCombined<TChannelSettings> settings(channel->GetCurrentChannelSettings().Get(),
                                                 channel->GetNextChannelSettings().Get());
            settings->SetCoupling(plan.CouplingAC ? TCoupling::clACV : TCoupling::clDCV);
            if (const TComPtr<ISourceInternal> source = Query<ISourceInternal>(channel)) {
                source->SetUnit(volt);
            }
            settings->SetRange(plan.Sensitivity);
            settings->SetAutoRanging(plan.AutoRanging);
            channel->SetProbeGain(plan.ProbeGain);
            if (const TComPtr<IChannelTrigger> trigger = Query<IChannelTrigger>(channel)) {
                TCombined<TChannelTriggerSettings> triggerSettings(
                    trigger->GetCurrentTriggerSettings().Get(),
                    trigger->GetNextTriggerSettings().Get());
                // The kind comes from the plan as a plain value and is the same for each used
                // channel, while level and hysteresis are the channel's own. The cast checks
                // nothing, so the plan must hold a valid TTriggerKind.
                triggerSettings->SetKind(static_cast<TTriggerKind>(FPlan.TriggerKind));
                triggerSettings->SetLevel(plan.TriggerLevel);
                triggerSettings->SetHysteresis(plan.TriggerHysteresis);
            }
        }
        if (const TComPtr<ISource2Internal> holder = Query<ISource2Internal>(channel)) {
            // A channel that holds data objects just drops them. Any other has its buffer
            // overwritten with silence in its own sample type, provided there is a buffer of at
            // least one sample.
            holder->ClearData();
        } else if (const TComPtr<ISource> source = Query<ISource>(channel)) {
            const std::int64_t size = source->GetDataSize();
            if (void *samples = source->GetDataPointer(); samples != nullptr && size > 0) {
                FillSilence(samples, source->GetDataTypeSI(), static_cast<std::uint32_t>(size));
            }
            if (const TComPtr<ISignal> signal = Query<ISignal>(channel)) {
                signal->Changed(ChangeNewData);
            }
        }
    }
    // Announces new data on the used channels, also on those whose data objects were dropped
    // without a signal above. A transient recorder is left out: its file data goes to the
    // collectors and not to the channels.
    if (FPlan.Device != TDorvikDevice::dvTransientRecorder) {
        for (std::size_t i = 0; i < FChannels.size(); ++i) {
            if (FPlan.Channels[i].Used) {
                if (const TComPtr<ISignal> signal = Query<ISignal>(FChannels[i].Get())) {
                    signal->Changed(ChangeNewData);
                }
            }
        }
    }
}

void TDorvikImport::AddBlock(TOwnInterfacedObject &block)
{
    GetActiveSignals().Add(Query<ISignal>(block.Self()).Get());
}

// Must come before the changes it is meant to cover; the hold lasts until the next ReleaseOutputs.
void TDorvikImport::HoldOutput(ISource *output)
{
    if (const TComPtr<ISignal> signal = Query<ISignal>(output)) {
        signal->HoldChanges(false);
        FHeldOutputs.push_back(signal);
    }
}

// A result other than 0 means the block refused the source. The exception ends the import through
// the catch block in Run.
void TDorvikImport::Connect(TCustomSink &block, ISource *input)
{
    if (block.ConnectSource(input) != 0) {
        throw Exception(u"The imported processing could not be connected.");
    }
}

// The stages follow in a fixed order: gain and unit, averaging, math, then collector or FFT. Each
// connects to FChain[i] and then replaces it, so moving a stage changes what the later ones
// receive. The math block reads the chain before the last stage, so for a spectrum analyzer it
// works on the signals and not on their spectra.
void TDorvikImport::BuildProcessing()
{
    const WideString volt = GlobalUnitText(VoltUnitTextID);
    for (std::size_t i = 0; i < FChain.size(); ++i) {
        const TDorvikChannelPlan &plan = FPlan.Channels[i];
        if (!plan.Used) {
            continue;
        }
        // No block is made when it would change nothing. With gain 1, offset 0 and an equal unit
        // the channel feeds the next stage directly; a gain of 10, or just another unit, is enough
        // to need one.
        if (plan.UnitsGain != 1 || plan.UnitsOffset != 0
            || DifferentUnit(plan.Unit, FChain[i]->GetUnit())) {
            const TComPtr<TIOGainOffset> block(CreateObject<TIOGainOffset>());
            TCustomSource *output = OutputObject(*block);
            output->SetColorMode(TColorMode::cmAsSource);
            // Held before the first change is signalled and before the source is connected, so
            // both fall within the hold.
            HoldOutput(output);
            output->Changed(ChangeNewData);
            block->SetGain(plan.UnitsGain);
            block->SetOutputOffset(plan.UnitsOffset);
            output->SetOutputRangeSnapToStd(false);
            Connect(*block, FChain[i].Get());
            // Set after connecting, so the planned unit stands whatever the connection does to the
            // output's unit.
            output->SetUnit(plan.Unit);
            FChain[i] = block->GetOutput(0);
            AddBlock(*block);
        }
    }
    // An average over one record changes nothing, so no block is added for a count of 1.
    if (FPlan.AverageCount != 1) {
        for (std::size_t i = 0; i < FChain.size(); ++i) {
            if (!FPlan.Channels[i].Used) {
                continue;
            }
            const TComPtr<TIOAverage> block(CreateObject<TIOAverage>());
            OutputObject(*block)->SetColorMode(TColorMode::cmAsSource);
            block->SetCount(FPlan.AverageCount);
            Connect(*block, FChain[i].Get());
            FChain[i] = block->GetOutput(0);
            FAverages.emplace_back(static_cast<IAverage *>(block.Get()));
            AddBlock(*block);
        }
    }
    if (FPlan.MathMask && FChain.size() > 1) {
        const TComPtr<TIOAddSubtract> block(CreateObject<TIOAddSubtract>());
        block->SetOperationMask(*FPlan.MathMask);
        Connect(*block, FChain[0].Get());
        Connect(*block, FChain[1].Get());
        FMathOutput = block->GetOutput(0);
        AddBlock(*block);
    }
    if (FPlan.Device == TDorvikDevice::dvTransientRecorder) {
        // Released before the collectors are connected, so whatever the releases send out passes
        // while no collector is listening. The collector outputs are then held anew for LoadData.
        ReleaseChannels();
        ReleaseOutputs();
        for (std::size_t i = 0; i < FChain.size(); ++i) {
            if (!FPlan.Channels[i].Used) {
                continue;
            }
            const TComPtr<TIODataCollector> block(CreateObject<TIODataCollector>());
            // A collector gets room for at least one sample: a planned length of 0 becomes 1.
            block->SetDataSize(std::max<std::int64_t>(1, FPlan.RecordLength));
            Connect(*block, FChain[i].Get());
            FChain[i] = block->GetOutput(0);
            HoldOutput(FChain[i].Get());
            AddBlock(*block);
        }
    }
    if (FPlan.Device == TDorvikDevice::dvSpectrumAnalyzer) {
        for (std::size_t i = 0; i < FChain.size(); ++i) {
            if (!FPlan.Channels[i].Used) {
                continue;
            }
            const TComPtr<TIOFFT> block(CreateObject<TIOFFT>());
            Connect(*block, FChain[i].Get());
            FChain[i] = block->GetOutput(0);
            AddBlock(*block);
        }
    }
}

// Draws the ends of the chain and makes the reference outputs that LoadData fills. RefUsed ends up
// true just for a channel whose reference exists, except that an XY plan with fewer than two
// channels returns at once, with the reference outputs still null.
void TDorvikImport::BuildLines()
{
    FGraph->ScrollBar().SetMinMax(FPlan.ScrollRange.Low, FPlan.ScrollRange.High);
    const std::size_t n = FChain.size();
    FRefOutputs.assign(n, nullptr);
    // A line need not have a scale at this index; the range is then skipped.
    auto setAxis = [](TSinkLine *line, std::int32_t scale, const TDorvikRange &range) {
        if (TCustomScale *axis = line->GetScale(scale)) {
            axis->SetMinMax(range.Low, range.High);
        }
    };
    if (FPlan.XY) {
        if (n < 2) {
            return;
        }
        FGraph->SetGraphType(TGraphType::gtXY);
        TSinkLine *line =
            FGraph->Add(FChain[1].Get(), FChain[0].Get(), TAlign::alLeft, nullptr, nullptr);
        if (line == nullptr) {
            FPlan.Channels[0].RefUsed = FPlan.Channels[1].RefUsed = false;
            return;
        }
        // The line's first source is the Y source (channel 2): each channel's axis range
        // and reference data go to the scale and reference output of its own slot.
        const std::int32_t xSlot = line->GetSource(0).Get() == FChain[0].Get() ? 0 : 1;
        // If the line's source 0 is channel 2, xSlot is 1 and slotOf is {1, 0}: the range of
        // channel 1 goes to scale 1 and that of channel 2 to scale 0.
        const std::int32_t slotOf[2] = {xSlot, 1 - xSlot};
        if (line->GetScale(0) != nullptr && line->GetScale(1) != nullptr) {
            setAxis(line, slotOf[0], FPlan.Channels[0].AxisRange);
            setAxis(line, slotOf[1], FPlan.Channels[1].AxisRange);
        }
        // Both curves share one reference here, so the flag of the first channel decides for the
        // two. A reference without exactly two outputs is not used.
        if (FPlan.Channels[0].RefUsed && FGraph->MakesReferences()) {
            const TComPtr<IMIMO> ref = FGraph->CreateRef(FGraph->IndexOfLine(*line));
            if (ref && ref->GetOutputCount() == 2) {
                FRefOutputs[0] = ref->GetOutput(slotOf[0]);
                FRefOutputs[1] = ref->GetOutput(slotOf[1]);
            }
        }
        if (!FRefOutputs[0]) {
            FPlan.Channels[0].RefUsed = FPlan.Channels[1].RefUsed = false;
        }
        // Leaves before the math line is added, so an XY graph shows just the one curve.
        return;
    }
    FGraph->SetGraphType(FPlan.Device == TDorvikDevice::dvSpectrumAnalyzer ? TGraphType::gtFrequency
                                                                           : TGraphType::gtTime);
    bool positionSet = false;
    for (std::size_t i = 0; i < n; ++i) {
        TDorvikChannelPlan &plan = FPlan.Channels[i];
        if (!plan.Used) {
            plan.RefUsed = false;
            continue;
        }
        // Puts the first half of the channels on the left. With n = 4 the values 0.025, 0.275,
        // 0.525 and 0.775 round to 0, 0, 1, 1. Without the 0.1, i = 2 would give exactly 0.5,
        // which rounds to the even 0 in the default mode and would put the third channel on the
        // left.
        const bool left = std::nearbyint((double(i) + 0.1) / double(n)) == 0;
        TSinkLine *line = FGraph->Add(FChain[i].Get(), left ? TAlign::alLeft : TAlign::alRight);
        if (line == nullptr) {
            plan.RefUsed = false;
            continue;
        }
        // The first drawn channel that reports a current position drives the base scale. The
        // search ends there even when the base scale is not a TSourceScale.
        if (!positionSet && Supports<ICurrentPosition>(FChain[i].Get())) {
            if (auto *scale = dynamic_cast<TSourceScale *>(FGraph->BaseScale())) {
                scale->SetPositionSource(FChain[i].Get());
            }
            positionSet = true;
        }
        setAxis(line, 0, plan.AxisRange);
        if (plan.RefUsed && FGraph->MakesReferences()) {
            const TComPtr<IMIMO> ref = FGraph->CreateRef(FGraph->IndexOfLine(*line));
            if (ref && ref->GetOutputCount() == 1) {
                FRefOutputs[i] = ref->GetOutput(0);
            }
        }
        // A reference that could not be made, or has other than one output, leaves the entry null;
        // clearing the flag keeps LoadData from using it.
        plan.RefUsed = FRefOutputs[i] != nullptr;
    }
    if (FMathOutput) {
        (void)FGraph->Add(FMathOutput.Get(), TAlign::alRight);
    }
}

void TDorvikImport::BuildComments()
{
    // The font is created just when the caller passed no measurer.
    const TDorvikTextMeasurer measurer = FMeasurer != nullptr ? *FMeasurer : FontMeasurer();
    for (const TDorvikComment &comment : FPlan.Comments) {
        if (comment.Lines.empty()) {
            continue;
        }
        // The place is worked out from the present drawing area together with the width and height
        // of the old screen.
        const TDorvikCommentPlace place = DorvikCommentPlace(
            comment, measurer, FGraph->DrawRect(), FPlan.PreviousWidth, FPlan.PreviousHeight);
        TCustomComment *added =
            FGraph->AddComment(place.Text, place.X, place.Y, place.Width, place.Height);
        if (added != nullptr && place.PointerEnd) {
            // The place gives the pointer's end in screen coordinates, while the comment line
            // takes relative ones.
            const TFloatPoint target =
                FGraph->ScreenToRel(place.PointerEnd->X, place.PointerEnd->Y);
            FGraph->AddCommentLine(added, target.rX, target.rY);
        }
    }
}

void TDorvikImport::BuildCursors()
{
    // Without cursors the readout is left alone too: its measurements are not applied.
    if (!FPlan.ShowVCursors) {
        return;
    }
    FGraph->SetShowVCursors(true);
    if (FGraph->VCursorCount() >= 2) {
        FGraph->SetVerticalCursorPositions(FPlan.Cursor0, FPlan.Cursor1);
    }
    // Clearing the graph closed its value window; the old screen's readout opens it again
    // when it showed any measurement.
    if (FPlan.ReadoutMeasurements != TStdMeasurements{} && FGraph->ValueCollection() == nullptr) {
        FGraph->SetShowValueWindow(true);
    }
    // Still null when the window was closed and the plan has no measurements. A collection that is
    // open takes the plan's set even when that is empty.
    if (IValueCollection *collection = FGraph->ValueCollection()) {
        collection->SetStdMeasurements(FPlan.ReadoutMeasurements);
    }
}

// Reads the data file in one Process call and shares out its outputs. For a transient recorder the
// data goes to the ends of the chains, for other devices to the channels, from where it runs
// through the blocks.
void TDorvikImport::LoadData()
{
    for (const TComPtr<ISource> &ref : FRefOutputs) {
        HoldOutput(ref.Get());
    }
    const TOwned<TWorkerLoadDorvik> loader = CreateOwned<TWorkerLoadDorvik>();
    // Has to precede SetFileName. Recorder data enters behind the gain block and other data in
    // front of it, hence the different setting.
    loader->SetUnGainChannels(FPlan.Device != TDorvikDevice::dvTransientRecorder);
    loader->SetFileName(DorvikDataFileName(FFileName), /*bCreateBase=*/true);
    std::vector<TComPtr<IJXData>> results(loader->DataPresent().size());
    // These point into results, which must not change its size until Process is done.
    std::vector<PIJXData> outputs;
    for (TComPtr<IJXData> &result : results) {
        outputs.push_back(&result);
    }
    loader->Process(outputs);
    // The plan may have more channels than the file has outputs; a missing one gives null, which
    // PutData ignores.
    auto result = [&results](std::size_t k) {
        return k < results.size() ? results[k].Get() : nullptr;
    };
    const bool recorder = FPlan.Device == TDorvikDevice::dvTransientRecorder;
    for (std::size_t i = 0; i < FChannels.size(); ++i) {
        if (recorder) {
            if (FPlan.Channels[i].Used) {
                PutData(FChain[i].Get(), result(i));
            }
            continue;
        }
        if (FPlan.Channels[i].Used) {
            PutData(Query<ISource>(FChannels[i].Get()).Get(), result(i));
        }
        if (const TComPtr<IChannelSettings> settings = FChannels[i]->GetCurrentChannelSettings()) {
            settings->SetEnabled(FPlan.Channels[i].Used);
        }
    }
    const std::size_t fileChannels = static_cast<std::size_t>(FPlan.FileChannels);
    for (std::size_t i = 0; i < FRefOutputs.size(); ++i) {
        if (FPlan.Channels[i].RefUsed && FRefOutputs[i]) {
            // References follow the channels of the file, not those of the instrument: with
            // FileChannels 2, the references of channels 0 and 1 are results 2 and 3.
            PutData(FRefOutputs[i].Get(), result(fileChannels + i));
        }
    }
    if (recorder) {
        for (std::size_t i = 0; i < FChain.size(); ++i) {
            auto *output = dynamic_cast<TCustomBaseOutput *>(FChain[i].Get());
            auto *collector =
                output != nullptr ? dynamic_cast<TIODataCollector *>(output->MIMO()) : nullptr;
            // The buffer is read as doubles below, so another sample type is passed over. The
            // collector is null where the chain does not end in one, as for an unused channel.
            if (collector == nullptr || FChain[i]->GetDataTypeSI() != dtFloat64
                || FChain[i]->GetDataPointer() == nullptr || FPlan.RecordLength < 1) {
                continue;
            }
            const auto *samples = static_cast<const double *>(FChain[i]->GetDataPointer());
            // Index of the last sample that is both planned and present. With RecordLength 1000
            // and 600 samples it is 599; with no samples it is -1 and nothing is loaded.
            const std::int64_t last = std::min(FPlan.RecordLength, FChain[i]->GetDataSize()) - 1;
            if (last >= 0) {
                collector->LoadDataArray(samples + last,
                                         dtFloat64,
                                         1,
                                         static_cast<std::uint32_t>(FPlan.RecordLength - 1),
                                         -20,
                                         20);
            }
        }
    }
}

// Connects to the channels and not to the ends of the chains, so the meter shows values without
// the gain and averaging blocks. It needs no graph.
void TDorvikImport::BuildMeter()
{
    if (FPlan.VoltmeterMeasurements == TStdMeasurements{}) {
        return;
    }
    const TComPtr<TSinkMeter> meter(CreateObject<TSinkMeter>());
    std::vector<ISource *> sources;
    for (std::size_t i = 0; i < FChannels.size(); ++i) {
        if (FPlan.Channels[i].Used) {
            const TComPtr<ISource> source = Query<ISource>(FChannels[i].Get());
            // Unlike Connect, a refusal here does not end the import; the meter goes without that
            // channel.
            if (source && meter->ConnectSource(source.Get()) == 0) {
                sources.push_back(source.Get());
            }
        }
    }
    meter->SetStdMeasurements(FPlan.VoltmeterMeasurements);
    // Comes after the connections, as it enables each measurement for the sources the meter has by
    // now.
    for (unsigned m = 0; m < StdMeasurementCount; ++m) {
        for (std::int32_t s = 0; s < meter->GetSourceCount(); ++s) {
            meter->SetMeasurementEnabled(std::int32_t(m), s, true);
        }
    }
    AddBlock(*meter);
}

// Returns the plan's result, or "not compatible" when there is no instrument. The graph is cleared
// before the file is judged, so a refused file leaves it empty.
std::uint32_t TDorvikImport::Run()
{
    if (FGraph != nullptr) {
        FGraph->Clear();
        FGraph->SetGraphType(TGraphType::gtTime);
    }
    const bool settingsOnly = IsDorvikSettingsOnlyFile(FFileName);
    // A missing setting file gives an empty ini and is judged by the plan. One that cannot be read
    // raises here, before anything is held.
    FIni = LoadDorvikIni(settingsOnly ? FFileName : DorvikSettingFileName(FFileName));
    const std::int32_t channelCount = FInstrument != nullptr ? FInstrument->GetChannelCount() : 0;
    std::vector<double> ranges;
    for (std::int32_t i = 0; i < channelCount; ++i) {
        FChannels.push_back(FInstrument->GetChannel(i));
        const TComPtr<IChannelSettings> settings = FChannels.back()->GetCurrentChannelSettings();
        // The plan is read against the instrument's present ranges; a channel without settings
        // counts as 0 so that the positions still match.
        ranges.push_back(settings ? settings->GetRange() : 0);
    }
    FPlan = ReadDorvikSetPlan(*FIni, ranges, settingsOnly, FGraph != nullptr);
    if (FPlan.Result == DorvikImportNotCompatible || FInstrument == nullptr) {
        AddError(FMessages, u"File not compatible");
        // Nothing is held and no status is pushed yet, so this way out needs no Finish.
        return DorvikImportNotCompatible;
    }
    FChannels.resize(static_cast<std::size_t>(FPlan.Count));
    for (const TComPtr<IChannel> &channel : FChannels) {
        FChain.push_back(Query<ISource>(channel.Get()));
    }
    if (FGraph != nullptr && FPlan.Device == TDorvikDevice::dvSpectrumAnalyzer) {
        FGraph->SetGraphType(TGraphType::gtFrequency);
    }
    AppStatusStack().Push(TApplicationStatus::asLoading);
    FStatusPushed = true;
    try {
        Hold();
        // Nothing is written in this case, yet the result still reaches the caller after Finish.
        if (FPlan.Result == DorvikImportNoChannels) {
            AddError(FMessages, u"No channels in file?");
        } else {
            WriteInstrument();
            WriteChannels();
            if (FGraph != nullptr) {
                BuildProcessing();
                BuildLines();
                BuildComments();
                BuildCursors();
            }
            if (const TComPtr<IInstrumentInternal> internal =
                    Query<IInstrumentInternal>(FInstrument)) {
                internal->SetLastMeasurementTime(FPlan.MeasurementTime(NowDateTime()));
            }
            // For a bare setting file the channels stay as WriteChannels cleared them.
            if (!FPlan.SettingsOnly) {
                LoadData();
                for (const TComPtr<ISource> &ref : FRefOutputs) {
                    if (const TComPtr<ISignal> signal = Query<ISignal>(ref.Get())) {
                        signal->Changed(ChangeNewData);
                    }
                }
            }
            if (FPlan.Device == TDorvikDevice::dvVoltmeter) {
                BuildMeter();
            }
        }
    } catch (...) {
        // References are signalled after a failure as well, before Finish ends their hold.
        // Settings, blocks and lines made so far are not taken back.
        for (const TComPtr<ISource> &ref : FRefOutputs) {
            if (const TComPtr<ISignal> signal = Query<ISignal>(ref.Get())) {
                signal->Changed(ChangeNewData);
            }
        }
        Finish();
        throw;
    }
    Finish();
    return FPlan.Result;
}

} // namespace

// Exceptions from reading or building reach the caller after the cleanup. Without an instrument
// the result is "not compatible"; messages, graph and measurer may be null.
std::uint32_t ImportDorvikSetFile(IInstrument *instrument,
                                  const WideString &fileName,
                                  std::vector<WideString> *messages,
                                  TDXGraph *graph,
                                  const TDorvikTextMeasurer *measurer)
{
    return TDorvikImport(instrument, fileName, messages, graph, measurer).Run();
}

} // namespace kelvara
