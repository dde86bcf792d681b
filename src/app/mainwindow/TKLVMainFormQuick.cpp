/*
 * Runs the quick commands of the main window: it builds graphs, a meter, bus analysers and math
 * channels from the active instrument's channels, and takes most of them away on a second use. A
 * command's index is its action's Tag, and QuickFunctionExecute looks up the table row for it and
 * branches on the row's kind. New objects come from the registry of available signals, are
 * connected to channels and join the active signals; later they are ended by cutting their sources
 * or sinks. The check marks are not stored but worked out again from the instrument's next mode,
 * the graphs' lines and the window lists. The actions and the window lists must exist before a
 * command runs.
 */
#include "app/desktop/MainWindowRoutines.h"
#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/TMainActions.h"
#include "app/mainwindow/TMainMenuBar.h"
#include "app/mainwindow/logic/QuickFunctionRules.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/core/GraphLineRules.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TSinkLine.h"
#include "display/meters/TSinkMeter.h"
#include "foundation/IJXObject.h"
#include "foundation/NamedActions.h"
#include "foundation/TObjectReferences.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/Exception.h"
#include "processing/blocks/BlockMarkers.h"
#include "processing/blocks/ILoadable.h"
#include "processing/blocks/TIOArithmetic.h"
#include "processing/blocks/TIODataCollector.h"
#include "protocols/decoders/TIOCANDecoder.h"
#include "protocols/decoders/TSinkI2CAnalyzer.h"
#include "protocols/decoders/TSinkSerialAnalyzer.h"
#include "protocols/elements/TSinkDataGrid.h"
#include "signals/IMIMO.h"
#include "signals/ISink.h"
#include "signals/ISource.h"
#include "signals/SignalListRoutines.h"
#include "signals/TAvailableSignals.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TTBOwnMenuItem.h"
#include "ui/settings/QuickFunctionSettings.h"

#include <QMenu>
#include <QPointer>

#include <array>

namespace kelvara {

namespace {

// The classes this build makes for the quick functions, by their bit.
struct TQuickClass
{
    // One single bit per entry: RegisteredQuickClasses joins these bits into a mask, while
    // NewQuickObject compares the whole value.
    TQuickObjectClass Bit;
    TGUID ClassGUID;
};

// The size is written out, so a new class needs both a row here and a larger count. A quick
// function is enabled only through the bits found here, so its classes must be listed.
constexpr std::array<TQuickClass, 9> QuickClasses{{
    {qcSpectrum, CLSID_TIOFFT},
    {qcCANDecoder, TIOCANDecoder::ClassGUID()},
    {qcDataGrid, TSinkDataGrid::ClassGUID()},
    {qcI2CAnalyzer, TSinkI2CAnalyzer::ClassGUID()},
    {qcSerialAnalyzer, TSinkSerialAnalyzer::ClassGUID()},
    {qcDataCollector, TIODataCollector::ClassGUID()},
    {qcMeter, TSinkMeter::ClassGUID()},
    {qcAddSubtract, TIOAddSubtract::ClassGUID()},
    {qcMultiplyDivide, TIOMultiplyDivide::ClassGUID()},
}};

// The registry is asked on each call, so a class registered later is noticed at the next update of
// the enabled states.
std::uint32_t RegisteredQuickClasses()
{
    std::uint32_t bits = 0;
    for (const TQuickClass &c : QuickClasses) {
        if (GetAvailableSignals().Find(c.ClassGUID) != nullptr) {
            bits |= c.Bit;
        }
    }
    return bits;
}

// A new object of a class of QuickClasses; nil when the class is not registered.
TComPtr<ISignal> NewQuickObject(TQuickObjectClass bit)
{
    // The bit must be one class alone. Two bits joined, such as qcCANDecoder | qcDataGrid, equal
    // no entry and give nil.
    for (const TQuickClass &c : QuickClasses) {
        if (c.Bit == bit) {
            return GetAvailableSignals().CreateSignal(c.ClassGUID);
        }
    }
    return nullptr;
}

// The object goes once it has lost all its sources or all its sinks.
void MakeAutomatic(IInterface *object)
{
    // Each interface is asked for separately, so an object that has no outputs simply goes without
    // the sink rule and keeps the source rule.
    if (const TComPtr<IJXObject> jx = Query<IJXObject>(object)) {
        jx->SetAutoCreated(true);
    }
    if (const TComPtr<ISink> sink = Query<ISink>(object)) {
        sink->SetDeleteOnNoSources(true);
    }
    if (const TComPtr<IMIMO> block = Query<IMIMO>(object)) {
        block->SetDeleteOnNoSink(true);
    }
}

// The index counts from 0, so the channel the user knows as 1 is index 0 here and in all callers.
TComPtr<ISource> ChannelSource(IInstrument &instrument, std::int32_t index)
{
    return Query<ISource>(instrument.GetChannel(index).Get());
}

// Takes a snapshot of plain values, so that the rules which decide on enabled commands and used
// channels can work without the instrument's interfaces.
TQuickInstrumentState QuickInstrumentState(IInstrument &instrument)
{
    TQuickInstrumentState state;
    for (std::int32_t i = 0; i < instrument.GetChannelCount(); ++i) {
        const TComPtr<IChannel> channel = instrument.GetChannel(i);
        const TComPtr<IChannelSettings> next =
            channel ? channel->GetNextChannelSettings() : nullptr;
        // A channel that is missing or has no settings still gets an entry, with both flags false.
        // Without it the later entries would move down and no longer match the channel indexes.
        state.Channels.push_back({next && next->GetEnabled(),
                                  next && next->GetSupportsSet().Contains(channel_index::Enabled)});
    }
    if (const TComPtr<IInstrumentSettings> current = instrument.GetCurrentInstrumentSettings()) {
        state.CurrentMode = current->GetMode();
    }
    // Without next settings the mode stays marked as it was initialised in the state, and no
    // writable mode is reported from here.
    if (const TComPtr<IInstrumentSettings> next = instrument.GetNextInstrumentSettings()) {
        state.NextMode = next->GetMode();
        state.ModeWritable = next->GetSupportsSet().Contains(instrument_index::Mode);
        state.NextSampleFrequency = next->GetSampleFrequency();
    }
    return state;
}

// The result holds channel indexes counted from 0, ready for GetChannel. The user's settings can
// leave out disabled channels and limit how many are taken.
std::vector<std::int32_t> UsedChannels(IInstrument &instrument)
{
    const TQuickFunctionSettings &settings = QuickFunctionSettings();
    return QuickUsedChannels(QuickInstrumentState(instrument),
                             settings.OnlyUseEnabledChannels,
                             settings.MaxNumberOfChannels);
}

TAlign ChannelAlign(std::int32_t channel, std::int32_t channelCount)
{
    // Every side other than opLeft becomes the right one, so a line always gets one of two
    // vertical sides.
    return ChannelSide(channel, channelCount) == TObjectPosition::opLeft ? TAlign::alLeft
                                                                         : TAlign::alRight;
}

// The first sink of the source that answers `iid` and passes `accept`; nil when none does.
template <class T, class Accept>
TComPtr<T> FirstSinkOf(ISource *source, Accept accept)
{
    // A null source ends the loop before its first pass, which lets callers hand over a channel
    // that could not be resolved.
    for (std::int32_t i = 0; source != nullptr && i < source->GetSinkCount(); ++i) {
        const TComPtr<T> found = Query<T>(source->GetSink(i).Get());
        if (found && accept(*found)) {
            return found;
        }
    }
    return nullptr;
}

// A line of the graph shows the source alone.
bool GraphShowsAlone(const TDXGraph &graph, ISource *source)
{
    // Two interface pointers to one object may differ, so both sides are reduced to their identity
    // before they are compared. A line with two sources, such as an XY line of channels 1 and 2,
    // does not count as showing either of them.
    const TComPtr<IInterface> identity = Identity(source);
    for (TSinkLine *line : graph.Lines()) {
        if (line->GetSourceCount() == 1 && Identity(line->GetSource(0).Get()) == identity) {
            return true;
        }
    }
    return false;
}

// The index under which QuickTransientRecording finds the recorder's command. It has to move along
// with the recorder's row in the quick function table.
constexpr std::int32_t TransientQuickFunction = 4;

// The functions whose objects are kept in a window list, and whose mark follows it.
bool IsQuickWindowFunction(TQuickFunctionKind kind) noexcept
{
    using enum TQuickFunctionKind;
    return kind == qkCAN || kind == qkI2C || kind == qkSerial;
}

// Whether the CAN bus is measured between channels 1 and 2; the user may keep the answer.
bool AskCANDifferential()
{
    const std::array<std::uint32_t, 2> ids{QuickCANDifferentialTextID, QuickCANDifferentialHintID};
    // Only Yes counts as differential. Any other result, also from closing the dialog, makes the
    // decoder work on channel 1 alone.
    return MessageDlgRemembered(ids,
                                TMsgDlgType::mtConfirmation,
                                {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                                0,
                                {},
                                /*permanent=*/true,
                                /*temporary=*/false,
                                u"\r\n")
           == mrYes;
}

std::u16string QuickTrace(const TQuickFunctionRow &row)
{
    return u"MainMenu.QuickFunctions." + std::u16string(row.TraceName);
}

} // namespace

// Makes one action per table row, with the row number as the action's index. The handler passes
// that number back through Tag, so row order, action index and QuickFunctionExecute's argument are
// one and the same.
void TKLVMainForm::CreateQuickFunctionActions()
{
    using enum TQuickFunctionKind;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(QuickFunctionCount); ++i) {
        const TQuickFunctionRow &row = *FindQuickFunction(i);
        TJXAction &action =
            FActions->Create("FAcQuickFunctions",
                             i,
                             QuickFunctionCaption(i, UITexts),
                             row.ImageIndex,
                             [this](TJXAction &sender) { QuickFunctionExecute(sender.Tag); });
        // These are the kinds whose mark UpdateQuickFunctionsChecked can work out. Qt flips a
        // checkable action before its handler runs, so the handlers have to set the mark again
        // from the real state.
        action.setCheckable(row.Kind == qkTransient || row.Kind == qkMath
                            || IsQuickWindowFunction(row.Kind));
    }
    // This action builds nothing: executing it only refreshes the marks, and ConnectQuickMenus
    // uses it for that.
    FActions->Create(
        "FAcMathFunctionRoot", -1, [this](TJXAction &) { UpdateQuickFunctionsChecked(); });
}

void TKLVMainForm::ConnectQuickMenus()
{
    // Opening the Tools menu brings the math channels' marks up to date.
    if (TTBOwnMenuItem *tools = FMainMenu->Item("tbiTools")) {
        // The form is the context object, so Qt drops the connection when the form is destroyed.
        // The action is looked up at each opening and not captured, so the lambda holds no pointer
        // to it.
        connect(tools->SubItems(), &QMenu::aboutToShow, this, [this] {
            if (TJXAction *root = FActions->Find("FAcMathFunctionRoot")) {
                root->Execute();
            }
        });
    }
    // The first states are set here, since no event may have asked for them before the user opens
    // a menu.
    UpdateQuickFunctionsEnabled();
    UpdateQuickFunctionsChecked();
}

// Takes one snapshot of the instrument and one mask of registered classes, lets
// QuickFunctionsEnabled decide for the whole table, and then hands each action its state with a
// reason for it.
void TKLVMainForm::UpdateQuickFunctionsEnabled()
{
    // The instrument can change before the actions have been created; there is nothing to enable
    // then.
    if (FActions == nullptr) {
        return;
    }
    IInstrument *instrument = ActiveInstrument();
    std::optional<TQuickInstrumentState> state;
    if (instrument != nullptr) {
        state = QuickInstrumentState(*instrument);
    }
    const std::uint32_t registered = RegisteredQuickClasses();
    const TQuickFunctionStates states = QuickFunctionsEnabled(state ? &*state : nullptr, registered);
    // Why a command waits disabled: no instrument, a class this program lacks, or what the
    // instrument offers (channels 1 and 2, its measuring modes).
    const auto reason = [&state, registered](std::uint32_t classes) -> std::string_view {
        // The order matters: without an instrument the other two reasons would mislead, and a
        // missing class is named before the instrument is blamed.
        if (!state) {
            return "no active instrument";
        }
        // All the needed bits must be present. If a command needs bits 2 and 4 and only 2 is
        // registered, the masked value 2 differs from 6 and this reason is given.
        if ((classes & registered) != classes) {
            return "a class it makes is not registered";
        }
        return "the active instrument does not offer what it needs";
    };
    // Starts at 1 because function 0 only makes an empty graph, which works without an instrument,
    // so its action is left as it is.
    for (std::size_t i = 1; i < QuickFunctionCount; ++i) {
        if (TJXAction *action = FActions->Find("FAcQuickFunctions", static_cast<std::int32_t>(i))) {
            action->SetEnabled(states.Items[i], reason(QuickFunctionTable()[i].Classes));
        }
    }
    if (TJXAction *root = FActions->Find("FAcMathFunctionRoot")) {
        // No class bits are passed, so the class test cannot fail and the reason is either the
        // missing instrument or what the instrument offers.
        root->SetEnabled(states.MathRoot, reason(0));
    }
}

// Works out every mark afresh, so it can be called after any change and as often as needed.
// Commands that are not checkable are passed over.
void TKLVMainForm::UpdateQuickFunctionsChecked()
{
    using enum TQuickFunctionKind;
    if (FActions == nullptr) {
        return;
    }
    IInstrument *instrument = ActiveInstrument();
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(QuickFunctionCount); ++i) {
        TJXAction *action = FActions->Find("FAcQuickFunctions", i);
        const TQuickFunctionRow &row = *FindQuickFunction(i);
        if (action == nullptr) {
            continue;
        }
        if (row.Kind == qkTransient) {
            // Without an active instrument the mark is cleared, not left as it was.
            action->setChecked(instrument != nullptr && QuickTransientRecording(*instrument));
        } else if (row.Kind == qkMath) {
            action->setChecked(QuickMathChannelShown(i));
        } else if (IsQuickWindowFunction(row.Kind)) {
            action->setChecked(instrument != nullptr && QuickWindowShown(*instrument, i));
        }
    }
}

// Searches for an existing block that does the function's operation on the active instrument's
// channels. It never makes one; NewQuickMathBlock does that.
TComPtr<IMIMO> TKLVMainForm::FindQuickMathBlock(std::int32_t index) const
{
    using enum TQuickFunctionKind;
    // Built once, at the first call, from the table's constant rows. Rows of other kinds keep an
    // empty entry, so that a function's index is also its place in this table.
    static const std::array<TQuickMathFunction, QuickFunctionCount> table = [] {
        std::array<TQuickMathFunction, QuickFunctionCount> result{};
        for (std::size_t i = 0; i < QuickFunctionCount; ++i) {
            const TQuickFunctionRow &row = QuickFunctionTable()[i];
            if (row.Kind == qkMath) {
                result[i] = {row.BlockIID, row.OperationMask};
            }
        }
        return result;
    }();
    return FindMathBlock(ActiveInstrument(), table, index);
}

// The mark follows the line and not the block: a block may exist, for instance as the input of
// something else, while no graph shows its output alone.
bool TKLVMainForm::QuickMathChannelShown(std::int32_t index) const
{
    const TComPtr<IMIMO> block = FindQuickMathBlock(index);
    const TComPtr<ISource> output = block ? block->GetOutput(0) : nullptr;
    if (output == nullptr || FView == nullptr) {
        return false;
    }
    for (std::int32_t g = 0; g < FView->GraphCount(); ++g) {
        if (GraphShowsAlone(*FView->GetGraph(g), output.Get())) {
            return true;
        }
    }
    return false;
}

// Entry point of all quick commands. Kinds that need no graph are handled first and return; the
// rest get a graph from the view and fill it in the switch.
void TKLVMainForm::QuickFunctionExecute(std::int32_t index)
{
    using enum TQuickFunctionKind;
    const TQuickFunctionRow *row = FindQuickFunction(index);
    TJXAction *action = FActions->Find("FAcQuickFunctions", index);
    if (row == nullptr || action == nullptr || FView == nullptr) {
        return;
    }
    // Handled before the instrument check and the usage trace because ToggleMathChannel does both
    // by itself. Tracing here as well would count the command twice.
    if (row->Kind == qkMath) {
        ToggleMathChannel(index);
        return;
    }
    IInstrument *instrument = ActiveInstrument();
    // From here on `instrument` can be null only for function 0, and the code below relies on that
    // when it dereferences the pointer.
    if (index > 0 && instrument == nullptr) {
        return;
    }
    GlobalUsageStatistics().Trace(QuickTrace(*row));
    if (row->Kind == qkMeter) {
        QuickMeter(*instrument);
        return;
    }
    if (row->Kind == qkCAN) {
        QuickCANDecoder(*instrument, index);
        // The click has already flipped the mark, while the user may have ended up without a
        // decoder, so the mark is taken from the window list again.
        UpdateQuickFunctionsChecked();
        return;
    }
    if (row->Kind == qkI2C || row->Kind == qkSerial) {
        QuickAnalyzer(*instrument, index);
        UpdateQuickFunctionsChecked();
        return;
    }
    // The recorder's mark says whether it runs; a triggered command has flipped it already,
    // so the instrument's next mode decides.
    if (row->Kind == qkTransient && QuickTransientRecording(*instrument)) {
        QuickTransientOff(*instrument);
        UpdateQuickFunctionsChecked();
        return;
    }
    // Function 0 always makes a new graph. The others take the one the view offers as empty, so
    // that an unused graph is filled before another one appears.
    TDXGraph *graph = index == 0 ? FView->CreateEmptyGraph() : FView->GetEmptyGraph();
    // With no graph nothing is started, and the mark that the click flipped on the recorder's
    // command has to be put back.
    if (graph == nullptr) {
        UpdateQuickFunctionsChecked();
        return;
    }
    graph->SetSelected(true);
    if (index == 0) {
        return;
    }
    const std::int32_t n = instrument->GetChannelCount();
    // With many channels the scales would take up the width of the graph side by side, so they
    // share their place as tabs.
    if (n > QuickTabbedChannelCount) {
        graph->LeftScales().SetTabbed(true);
        graph->RightScales().SetTabbed(true);
        graph->BottomScales().SetTabbed(true);
    }
    const std::vector<std::int32_t> used = UsedChannels(*instrument);
    switch (row->Kind) {
    case qkTimeGraph:
        graph->SetGraphType(gtTime);
        // The side is chosen from the instrument's full channel count and not from the number of
        // used channels, so a channel keeps its side when others are left out.
        for (const std::int32_t w : used) {
            (void)graph->Add(ChannelSource(*instrument, w).Get(), ChannelAlign(w, n));
        }
        break;
    case qkXYGraph:
        // An XY graph pairs channels 1 and 2 whatever the settings say, so the list of used
        // channels plays no part here.
        graph->SetGraphType(gtXY);
        (void)graph->Add(ChannelSource(*instrument, 0).Get(),
                         ChannelSource(*instrument, 1).Get(),
                         TAlign::alLeft,
                         nullptr,
                         nullptr);
        break;
    case qkSpectrumGraph:
        graph->SetGraphType(gtFrequency);
        for (const std::int32_t w : used) {
            QuickSpectrumLine(*graph, *instrument, w);
        }
        break;
    case qkTransient:
        QuickTransientOn(*graph, *instrument, used);
        // Starting may have changed the instrument's next mode, which is what the recorder's mark
        // is read from.
        UpdateQuickFunctionsChecked();
        break;
    default:
        break;
    }
}

// Reads the next settings, not the current ones, so that a switch just asked for counts at once.
// Both the mark and the choice between starting and stopping rest on this answer.
bool TKLVMainForm::QuickTransientRecording(IInstrument &instrument) const
{
    const TComPtr<IInstrumentSettings> next = instrument.GetNextInstrumentSettings();
    const TJXAction *action = FActions->Find("FAcQuickFunctions", TransientQuickFunction);
    // Stream mode alone is not enough: while the command is disabled, a streaming instrument is
    // not taken for a recording.
    return action != nullptr && action->isEnabled() && next
           && next->GetMode() == TMeasuringMode::mmStream;
}

void TKLVMainForm::QuickSpectrumLine(TDXGraph &graph, IInstrument &instrument, std::int32_t w)
{
    // The spectrum graph's own choice: the channel's rectangular spectrum block, else a new
    // automatically created one in the active signals.
    const TComPtr<ISource> channel = ChannelSource(instrument, w);
    const TComPtr<ISource> spectrum = channel ? graph.DisplaySourceFor(channel.Get()) : nullptr;
    // If the graph hands back the channel itself there is no spectrum to draw, and adding it would
    // put the plain channel into a frequency graph.
    if (spectrum == nullptr || Identity(spectrum.Get()) == Identity(channel.Get())) {
        return;
    }
    // A block made for the quick function goes with its channel or its last line.
    const TComPtr<IInterface> output = Identity(spectrum.Get());
    // The graph returns only the output, while the deletion rules belong to the block behind it.
    // The block is found among the channel's sinks as the one whose first output is that very
    // source.
    const TComPtr<IMIMO> block = FirstSinkOf<IMIMO>(channel.Get(), [&](IMIMO &sink) {
        return sink.GetOutputCount() > 0 && Identity(sink.GetOutput(0).Get()) == output;
    });
    // Only a block marked as created automatically is given the deletion rules. One without that
    // mark must not vanish when this line is closed.
    if (const TComPtr<IJXObject> jx = Query<IJXObject>(block.Get()); jx && jx->GetAutoCreated()) {
        MakeAutomatic(block.Get());
    }
    TSinkLine *line = graph.Add(spectrum.Get(), ChannelAlign(w, instrument.GetChannelCount()));
    // The graph may refuse the line, and its first scale need not be a TCoupledScale; either way
    // the spectrum is left with the scale it has.
    if (line != nullptr) {
        if (auto *scale = dynamic_cast<TCoupledScale *>(line->GetScale(0))) {
            scale->SetLogarithmic(true);
        }
    }
}

// Puts the instrument into stream mode, then gives each used channel a data collector and shows
// the collector's output, not the channel, in the graph. A channel that fails at some step is
// skipped and the others go on.
void TKLVMainForm::QuickTransientOn(TDXGraph &graph,
                                    IInstrument &instrument,
                                    const std::vector<std::int32_t> &used)
{
    // An instrument that already streams suitably is not touched, so a measurement in progress is
    // not disturbed by the command.
    if (const TComPtr<IInstrumentSettings> next = instrument.GetNextInstrumentSettings();
        next && QuickTransientNeedsSetup(next->GetMode(), next->GetSampleFrequency())) {
        // The remaining count is cleared before the mode is changed, in the same order as in
        // QuickTransientOff.
        instrument.SetRemainingMeasureCount(0);
        next->SetMode(TMeasuringMode::mmStream);
        next->SetSampleFrequency(QuickTransientSampleFrequency);
    }
    // A recording is a signal over time, whatever the graph showed before.
    graph.SetGraphType(gtTime);
    const std::int32_t n = instrument.GetChannelCount();
    for (const std::int32_t w : used) {
        const TComPtr<ISource> channel = ChannelSource(instrument, w);
        // A collector that already hangs on the channel is used again, so that starting twice does
        // not record the same channel twice.
        TComPtr<IMIMO> collector =
            Query<IMIMO>(FirstSinkOf<IDataCollector>(channel.Get(), [](IDataCollector &) {
                             return true;
                         }).Get());
        if (collector == nullptr) {
            const TComPtr<IChannel> source = instrument.GetChannel(w);
            const TComPtr<IChannelSettings> settings =
                source ? source->GetNextChannelSettings() : nullptr;
            // Read after the setup above, so the size follows from the frequency that will be used
            // for the recording. Missing settings count as frequency 0, and when the rule gives no
            // size no collector is made.
            const std::optional<std::int64_t> size =
                QuickTransientDataSize(settings ? settings->GetSampleFrequency() : 0);
            const TComPtr<ISignal> made = size ? NewQuickObject(qcDataCollector) : nullptr;
            const TComPtr<ISink> sink = Query<ISink>(made.Get());
            if (sink == nullptr) {
                continue;
            }
            // Only the mark is set, without the two deletion rules of MakeAutomatic.
            // QuickTransientOff switches on deletion without sinks when the recording is stopped.
            if (const TComPtr<IJXObject> jx = Query<IJXObject>(made.Get())) {
                jx->SetAutoCreated(true);
            }
            // The size is set before the channel is connected, so that the collector has its
            // length when data can first reach it.
            if (const TComPtr<ILoadable> loadable = Query<ILoadable>(made.Get())) {
                loadable->SetDataSize(*size);
            }
            // A result other than 0 means the connection was refused. The collector has not joined
            // the active signals yet, so letting go of it here leaves nothing behind.
            if (sink->ConnectSource(channel.Get()) != 0) {
                continue;
            }
            AddToActiveSignals({made});
            collector = Query<IMIMO>(made.Get());
        }
        // Applies to found and new collectors alike: a collector that was there before also gets a
        // line in this graph.
        if (const TComPtr<ISource> output = collector ? collector->GetOutput(0) : nullptr) {
            (void)graph.Add(output.Get(), ChannelAlign(w, n));
        }
    }
}

// Returns the instrument to block mode, then ends the collectors of its channels by cutting the
// lines that show them.
void TKLVMainForm::QuickTransientOff(IInstrument &instrument)
{
    if (const TComPtr<IInstrumentSettings> next = instrument.GetNextInstrumentSettings();
        next && next->GetMode() == TMeasuringMode::mmStream) {
        instrument.SetRemainingMeasureCount(0);
        next->SetMode(TMeasuringMode::mmBlock);
    }
    // Goes through all channels and not only the used ones, as the settings may have changed since
    // the recording was started.
    for (std::int32_t c = 0; c < instrument.GetChannelCount(); ++c) {
        const TComPtr<ISource> channel = ChannelSource(instrument, c);
        // Counts down because cutting a collector's last line can delete it and so shorten this
        // list. With three sinks the order is 2, 1, 0, and a removal never moves an entry still to
        // be visited.
        for (std::int32_t s = channel ? channel->GetSinkCount() - 1 : -1; s >= 0; --s) {
            const TComPtr<ISink> sink = channel->GetSink(s);
            const TComPtr<IMIMO> collector =
                Query<IDataCollector>(sink.Get()) ? Query<IMIMO>(sink.Get()) : nullptr;
            if (collector == nullptr) {
                continue;
            }
            // Must be set before the lines are cut: the loss of the last one is what makes the
            // collector delete itself.
            collector->SetDeleteOnNoSink(true);
            const TComPtr<ISource> output = collector->GetOutput(0);
            for (std::int32_t k = output ? output->GetSinkCount() - 1 : -1; k >= 0; --k) {
                const TComPtr<ISink> shown = output->GetSink(k);
                const TComPtr<ILineEx> line = Query<ILineEx>(shown.Get());
                // The graph is fetched before the cut, while the line can still name it. The cut
                // may take the graph along, and the QPointer then reads null where a plain pointer
                // would dangle.
                QPointer<TDXGraph> graph =
                    line ? dynamic_cast<TDXGraph *>(line->GetGraph()) : nullptr;
                (void)output->DisconnectSink(shown.Get());
                if (graph != nullptr && graph->LineCount() <= 1) {
                    graph->Delete();
                }
            }
        }
    }
}

// Each use makes another meter. It is not given the rules of MakeAutomatic and is not kept in a
// window list, so this command has no mark and no second use that takes it away.
void TKLVMainForm::QuickMeter(IInstrument &instrument)
{
    try {
        const TComPtr<ISignal> meter = NewQuickObject(qcMeter);
        const TComPtr<ISink> sink = Query<ISink>(meter.Get());
        if (sink == nullptr) {
            return;
        }
        // Added before its channels are connected, so that a failure halfway leaves a meter with
        // the channels connected so far. A refused channel is passed over and does not stop the
        // rest.
        AddToActiveSignals({meter});
        for (const std::int32_t w : UsedChannels(instrument)) {
            (void)sink->ConnectSource(ChannelSource(instrument, w).Get());
        }
    } catch (const Exception &e) {
        // What was built stays; the user learns why the rest is missing.
        LogLine("quick", "meter: " + WideToUtf8(e.Message()));
        throw;
    }
}

void TKLVMainForm::CreateQuickWindowReferences()
{
    for (TObjectReferences *&references : FQuickWindowReferences) {
        // The lists do not keep their objects alive. An analyser that ends therefore leaves its
        // list by itself, and the removal handler then clears the command's mark.
        references = new TObjectReferences(/*keepAlive=*/false);
        // Added and removed objects change the marks of the window commands.
        references->OnObjectAdded = TNotifyIUnknownIndex(this, &TKLVMainForm::QuickWindowChanged);
        references->OnObjectRemoved =
            TNotifyIUnknownIndex(this, &TKLVMainForm::QuickWindowChanged);
    }
}

void TKLVMainForm::FreeQuickWindowReferences() noexcept
{
    for (TObjectReferences *&references : FQuickWindowReferences) {
        if (references != nullptr) {
            // The handlers are cleared before the list is freed, since emptying it could otherwise
            // call back into a form that is being taken down. The null afterwards makes a second
            // call harmless and lets QuickWindowShown answer false.
            references->OnObjectAdded = {};
            references->OnObjectRemoved = {};
            references->Free();
            references = nullptr;
        }
    }
}

void TKLVMainForm::QuickWindowChanged(TObject *, IInterface *, std::int32_t)
{
    // Which object came or went does not matter, as all marks are worked out again from the lists.
    UpdateQuickFunctionsChecked();
}

TObjectReferences *TKLVMainForm::QuickWindowReferences(std::int32_t index) const
{
    // The window functions must follow each other in the table: the first one gets slot 0, the
    // next one slot 1. The difference is signed, so an index before the first gives a negative
    // slot and a null result.
    const std::int32_t slot = index - FirstQuickWindowFunction;
    return slot >= 0 && slot < static_cast<std::int32_t>(FQuickWindowReferences.size())
               ? FQuickWindowReferences[static_cast<std::size_t>(slot)]
               : nullptr;
}

// True when a listed object gets its signal from one of this instrument's channels. Windows that
// belong to another instrument do not set the mark.
bool TKLVMainForm::QuickWindowShown(IInstrument &instrument, std::int32_t index) const
{
    const TObjectReferences *references = QuickWindowReferences(index);
    if (references == nullptr) {
        return false;
    }
    TInterfaceList channels;
    for (std::int32_t c = 0; c < instrument.GetChannelCount(); ++c) {
        channels.push_back(Identity(instrument.GetChannel(c).Get()));
    }
    for (std::int32_t i = 0; i < references->Count(); ++i) {
        const TComPtr<ISink> sink = Query<ISink>(references->Objects(i));
        // Inputs are followed through the blocks in between. The CAN grid, for example, is fed by
        // a decoder and perhaps a difference, and would not be recognised by its direct source.
        if (sink && IsAnyInput(&channels, sink.Get(), /*bOnlyDirect=*/false)) {
            return true;
        }
    }
    return false;
}

// Toggles the I2C or serial analyser. The first use makes one, lists it and connects its channels;
// the next use ends it through the loss of its sources.
void TKLVMainForm::QuickAnalyzer(IInstrument &instrument, std::int32_t index)
{
    using enum TQuickFunctionKind;
    TObjectReferences *references = QuickWindowReferences(index);
    const TQuickFunctionRow *row = FindQuickFunction(index);
    if (references == nullptr || row == nullptr) {
        return;
    }
    if (QuickWindowShown(instrument, index)) {
        // A second use takes the analyser away: without sources it ends.
        if (const TComPtr<ISink> sink = Query<ISink>(references->Objects(0))) {
            (void)sink->DisconnectSources();
        }
        return;
    }
    // The I2C analyser takes clock and data from channels 1 and 2, the serial analyser every
    // used channel.
    const bool i2c = row->Kind == qkI2C;
    if (i2c && instrument.GetChannelCount() < 2) {
        return;
    }
    // The order is the order of connection, so for I2C index 0 arrives as the first input and
    // index 1 as the second.
    const std::vector<std::int32_t> channels =
        i2c ? std::vector<std::int32_t>{0, 1} : UsedChannels(instrument);
    try {
        const TComPtr<ISignal> analyser = NewQuickObject(i2c ? qcI2CAnalyzer : qcSerialAnalyzer);
        const TComPtr<ISink> sink = Query<ISink>(analyser.Get());
        if (sink == nullptr) {
            return;
        }
        // The deletion rules are set before the object becomes known to the program, so they hold
        // from its first connection on.
        MakeAutomatic(analyser.Get());
        AddToActiveSignals({analyser});
        // Adding calls QuickWindowChanged while no channel is connected, so that pass does not
        // find the new analyser. QuickFunctionExecute therefore updates the marks once more after
        // this method returns.
        references->Add(analyser.Get());
        for (const std::int32_t w : channels) {
            (void)sink->ConnectSource(ChannelSource(instrument, w).Get());
        }
    } catch (const Exception &e) {
        // What was built stays; the user learns why the rest is missing.
        LogLine("quick", WideToUtf8(WideString(row->TraceName)) + ": " + WideToUtf8(e.Message()));
        throw;
    }
}

// Builds the chain from channel 1, or the difference of channels 1 and 2, through the decoder to a
// grid. Each link that already exists is used again, and only links made here enter the window
// list, which is how the second use knows what it may take away.
void TKLVMainForm::QuickCANDecoder(IInstrument &instrument, std::int32_t index)
{
    TObjectReferences *references = QuickWindowReferences(index);
    if (references == nullptr) {
        return;
    }
    if (QuickWindowShown(instrument, index)) {
        // A second use takes the decoder away: its grid and a difference made for it end with
        // it. When the decoder was there before, the grid made for it goes alone.
        TComPtr<ISink> made;
        // The decoder is looked for first because it sits in the middle: cut from its source it
        // ends, the grid after it loses its input, and the difference before it loses its sink.
        for (std::int32_t i = 0; made == nullptr && i < references->Count(); ++i) {
            if (Query<IIOCANDecoder>(references->Objects(i))) {
                made = Query<ISink>(references->Objects(i));
            }
        }
        if (made == nullptr) {
            made = Query<ISink>(references->Objects(0));
        }
        if (made != nullptr) {
            (void)made->DisconnectSources();
        }
        return;
    }
    try {
        TComPtr<ISource> signal = ChannelSource(instrument, 0);
        // A single channel cannot be differential, so the user is asked only when there are two.
        if (instrument.GetChannelCount() >= 2 && AskCANDifferential()) {
            TComPtr<IMIMO> difference = FindQuickMathBlock(QuickDifferenceFunction);
            if (difference == nullptr) {
                difference = NewQuickMathBlock(instrument, QuickDifferenceFunction);
                if (difference == nullptr) {
                    return;
                }
                // Listed only when it was made here. A difference the user already had stays out
                // of the list and is not treated as part of this command.
                references->Add(difference.Get());
            }
            signal = difference->GetOutput(0);
        }
        TComPtr<IMIMO> decoder = Query<IMIMO>(
            FirstSinkOf<IIOCANDecoder>(signal.Get(), [](IIOCANDecoder &) { return true; }).Get());
        // A decoder already working on this very signal is shared. It then stays out of the list,
        // and the list gets the new grid alone.
        if (decoder == nullptr) {
            decoder =
                Query<IMIMO>(NewQuickWindowObject(qcCANDecoder, *references, signal.Get()).Get());
        }
        const TComPtr<ISource> decoded = decoder ? decoder->GetOutput(0) : nullptr;
        if (decoded == nullptr) {
            return;
        }
        // The decoder's output is already shown in a grid, so that window is brought to the front
        // and no second one is made.
        if (const TComPtr<ISinkDataGrid> shown =
                FirstSinkOf<ISinkDataGrid>(decoded.Get(), [](ISinkDataGrid &) { return true; })) {
            (void)ExecuteNamedAction("FormToFront", shown.Get());
            return;
        }
        (void)NewQuickWindowObject(qcDataGrid, *references, decoded.Get());
    } catch (const Exception &e) {
        // What was built stays; the user learns why the rest is missing.
        LogLine("quick", "CAN decoder: " + WideToUtf8(e.Message()));
        throw;
    }
}

// Unlike QuickAnalyzer, this connects first and registers afterwards. Any failure returns nil with
// nothing added to the active signals or the list, so the caller has nothing to undo.
TComPtr<ISignal> TKLVMainForm::NewQuickWindowObject(TQuickObjectClass objectClass,
                                                    TObjectReferences &references,
                                                    ISource *source)
{
    const TComPtr<ISignal> made = NewQuickObject(objectClass);
    const TComPtr<ISink> sink = Query<ISink>(made.Get());
    if (sink == nullptr) {
        return nullptr;
    }
    MakeAutomatic(made.Get());
    if (sink->ConnectSource(source) != 0) {
        return nullptr;
    }
    AddToActiveSignals({made});
    // The object is connected by now, so the update that this addition triggers can already find
    // the instrument's channel behind it.
    references.Add(made.Get());
    return made;
}

// Makes the block of a math function on channels 1 and 2 and adds it to the active signals, but
// shows it nowhere. The caller decides whether a line or a decoder takes its output.
TComPtr<IMIMO> TKLVMainForm::NewQuickMathBlock(IInstrument &instrument, std::int32_t index)
{
    using enum TQuickFunctionKind;
    const TQuickFunctionRow *row = FindQuickFunction(index);
    if (row == nullptr || row->Kind != qkMath || instrument.GetChannelCount() < 2) {
        return nullptr;
    }
    const TComPtr<ISignal> made =
        NewQuickObject(row->BlockIID == IAddSubtract::IID ? qcAddSubtract : qcMultiplyDivide);
    const TComPtr<ISink> sink = Query<ISink>(made.Get());
    if (sink == nullptr) {
        return nullptr;
    }
    if (const TComPtr<IJXObject> jx = Query<IJXObject>(made.Get())) {
        jx->SetAlias(QuickFunctionCaption(index, UITexts));
    }
    MakeAutomatic(made.Get());
    if (const TComPtr<ICustomMath> math = Query<ICustomMath>(made.Get())) {
        // FindQuickMathBlock looks for the same interface and mask, so a block without this mask
        // would not be found again and each use would make another.
        math->SetOperationMask(row->OperationMask);
    }
    // Channel 1 is connected before channel 2, and the order counts for operations such as a
    // difference. If the second connection fails, the first is undone, so no block with half its
    // inputs remains.
    if (sink->ConnectSource(ChannelSource(instrument, 0).Get()) != 0
        || sink->ConnectSource(ChannelSource(instrument, 1).Get()) != 0) {
        (void)sink->DisconnectSources();
        return nullptr;
    }
    AddToActiveSignals({made});
    return Query<IMIMO>(made.Get());
}

// Takes the function's line away when one exists, otherwise finds or makes the block and adds a
// line for it. A block can exist without a line, and then it is only shown again.
void TKLVMainForm::ToggleMathChannel(std::int32_t index)
{
    using enum TQuickFunctionKind;
    const TQuickFunctionRow *row = FindQuickFunction(index);
    TJXAction *action = FActions->Find("FAcQuickFunctions", index);
    IInstrument *instrument = ActiveInstrument();
    if (row == nullptr || row->Kind != qkMath || action == nullptr || instrument == nullptr
        || instrument->GetChannelCount() < 2 || FView == nullptr) {
        return;
    }
    const TComPtr<ISource> first = ChannelSource(*instrument, 0);
    const TComPtr<ISource> second = ChannelSource(*instrument, 1);
    TComPtr<IMIMO> block = FindQuickMathBlock(index);
    const bool existed = block != nullptr;
    if (!existed) {
        block = NewQuickMathBlock(*instrument, index);
    }
    const TComPtr<ISource> output = block ? block->GetOutput(0) : nullptr;
    if (output == nullptr) {
        // The click has set the mark already, but there is no output to show, so it is cleared.
        action->setChecked(false);
        return;
    }
    // A block made a moment ago has no line to take away, so the search is made only for one that
    // was there before.
    if (existed) {
        const TComPtr<IInterface> identity = Identity(output.Get());
        for (std::int32_t g = 0; g < FView->GraphCount(); ++g) {
            for (TSinkLine *line : FView->GetGraph(g)->Lines()) {
                if (line->GetSourceCount() == 1 && Identity(line->GetSource(0).Get()) == identity) {
                    // Freeing the line changes the list being walked, so the method returns at
                    // once and does not continue the loop. A block made here goes too if this was
                    // its last sink, by the rule set in MakeAutomatic.
                    line->Free();
                    action->setChecked(false);
                    GlobalUsageStatistics().TraceAction(u"MainMenu.Tools.MathChannels.Disabled",
                                                        row->TraceName);
                    return;
                }
            }
        }
    }
    action->setChecked(true);
    TDXGraph *showsBoth = nullptr;
    TDXGraph *showsOne = nullptr;
    for (std::int32_t g = 0; g < FView->GraphCount(); ++g) {
        TDXGraph *graph = FView->GetGraph(g);
        // The output already has a line of its own here, so a second one is not added.
        if (GraphShowsAlone(*graph, output.Get())) {
            return;
        }
        const bool a = GraphShowsAlone(*graph, first.Get());
        const bool b = GraphShowsAlone(*graph, second.Get());
        // The first match is kept in both cases. If graph 0 shows channel 1 and graph 1 shows
        // channels 1 and 2, then showsOne is graph 0, showsBoth is graph 1, and graph 1 is chosen
        // below.
        if (showsBoth == nullptr && a && b) {
            showsBoth = graph;
        }
        if (showsOne == nullptr && (a || b)) {
            showsOne = graph;
        }
    }
    // The result is best read beside its inputs, so a graph with both channels comes first, then
    // one with either of them, and an empty graph last.
    TDXGraph *graph = showsBoth ? showsBoth : showsOne ? showsOne : FView->GetEmptyGraph();
    if (graph == nullptr) {
        return;
    }
    (void)graph->Add(output.Get(), TAlign::alLeft, nullptr);
    GlobalUsageStatistics().TraceAction(u"MainMenu.Tools.MathChannels.Enabled", row->TraceName);
}

} // namespace kelvara
