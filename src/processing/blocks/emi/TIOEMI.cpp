/*
 * Joins an instrument's channel to the EMI worker and publishes the settings of both as interface
 * items. Setters for range, frequency, bandwidth and measuring write to the instrument and leave
 * the block's fields alone; the fields change when the instrument's settings notifications come
 * back, which also updates the items. Output 0 carries the spectrum and outputs 1 and 2 the limit
 * lines, and the rest of the code finds them by these indices. The zoom ratio is read from the
 * bottom scale of a graph that shows the spectrum, by chaining into that scale's change event.
 * Connecting a source subscribes the handlers and creates the toolbar; disconnecting or destroying
 * the block undoes both.
 */
#include "processing/blocks/emi/TIOEMI.h"

#include "app/registrations/ObjectCatalogue.h"
#include "chunkfiles/TIFFHelper.h"
#include "common/UnitTexts.h"
#include "display/graph/TDXGraph.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TCustomScale.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TSinkLine.h"
#include "foundation/AttributeNames.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "instruments/demo/IDemoInstrument.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "platform/com/HResult.h"
#include "platform/rtl/PublishedMembers.h"
#include "processing/blocks/EMIRules.h"
#include "processing/blocks/emi/EMIToolbar.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"
#include "signals/TCustomBaseOutput.h"
#include "ui/base/AppStatus.h"
#include "ui/base/TToolbarDock.h"

#include <QMenu>

#include <cmath>
#include <span>

namespace kelvara {
namespace {

// Chunk names are four characters long, hence the trailing space.
constexpr TFourChars ChunkEMI = TFourChars::FromText("EMI ");
// The mode and the lowest frequency, fields of their own beside the record, each left out
// at its default.
constexpr TFourChars ChunkMode = TFourChars::FromText("EMMO");
constexpr TFourChars ChunkFrequencyMin = TFourChars::FromText("EMFM");
// Saving leaves the field out at this value and loading assumes it when the field is absent, so
// changing it would alter what existing files mean.
constexpr double DefaultFrequencyMin = 100000;
constexpr TUICategory MainCategory = 5500;
constexpr TUICategory OtherCategory = -1; // 0xFFFF as a 16-bit category
constexpr std::uint32_t HertzTextID = 0x1000A3;
// Bits of the settings masks the block listens to.
constexpr std::uint64_t MaskMeasureCount = 0x18;
// Two bits, 0x8000 and 0x1000, the second being the sample frequency. A change of frequency
// therefore passes this test as well as the narrower one below.
constexpr std::uint64_t MaskSampleFrequencyOrDataSize = 0x9000;
constexpr std::uint64_t MaskSampleFrequency = 0x1000;
constexpr std::uint64_t MaskRange = 0x100;
constexpr std::int32_t ColorClassA = 0xFF00FF;
constexpr std::int32_t ColorClassB = 0x0080FF;

constexpr TTypeInfo TypeInfoDoubleArray = DynArrayTypeInfo("TDoubleDynArray", TypeInfoDouble);
constexpr TTypeInfo TypeInfoWideStringArray =
    DynArrayTypeInfo("TWideStringDynArray", TypeInfoWideString);

std::uint64_t Bits(TSettingMask mask) noexcept
{
    return mask.Bits();
}

// Runs one step of the instrument's set-up; a refused value leaves that setting as it is.
template <class Step>
void TryStep(Step &&step) noexcept
{
    try {
        step();
    } catch (...) {
        // The instrument keeps its value; its notification shows what it uses.
    }
}

} // namespace

// Holds the block's items for the length of a settings notification, so that every item
// that changed is announced once.
class TIOEMI::TItemsHold
{
public:
    // Create it as the first statement of a handler, so that early returns also release the hold.
    explicit TItemsHold(TIOEMI &block)
        : FItems(block.InterfaceItems())
    {
        FItems.HoldChanges();
    }
    ~TItemsHold()
    {
        // A destructor is noexcept by default, so an exception leaving it would end the program.
        try {
            FItems.ReleaseChanges();
        } catch (...) {
            // An announcement that raises leaves the item as it was shown.
        }
    }
    // A copy would release the same hold a second time.
    TItemsHold(const TItemsHold &) = delete;
    TItemsHold &operator=(const TItemsHold &) = delete;

private:
    TJxInterfaceItemListObjectForward &FItems;
};

// The two entries with a getter alone are lists that accompany InputRange and ResolutionBandwidth;
// they follow from the output unit and the sample frequency and cannot be set.
constexpr TPublishedProperty IOEMIProperties[] = {
    PublishedProperty<&TIOEMI::GetMeasureContinuous, &TIOEMI::SetMeasureContinuous>(
        "MeasureContinuous", TypeInfoBoolean),
    PublishedProperty<&TIOEMI::GetMeasureNShot, &TIOEMI::SetMeasureNShot>("MeasureNShot",
                                                                          TypeInfoBoolean),
    PublishedProperty<&TIOEMI::GetInputRange, &TIOEMI::SetInputRange>("InputRange", TypeInfoDouble),
    PublishedProperty<&TIOEMI::GetInputRangeAliasStringOrIDArray>("InputRangeAliasStringOrIDArray",
                                                                  TypeInfoWideStringArray),
    PublishedProperty<&TIOEMI::GetFrequencyMax, &TIOEMI::SetFrequencyMax>("FrequencyMax",
                                                                          TypeInfoDouble),
    PublishedProperty<&TIOEMI::GetResolutionBandwidth, &TIOEMI::SetResolutionBandwidth>(
        "ResolutionBandwidth", TypeInfoDouble),
    PublishedProperty<&TIOEMI::GetResolutionBandwidths>("ResolutionBandwidths",
                                                        TypeInfoDoubleArray),
    PublishedProperty<&TIOEMI::GetZoomRatio, &TIOEMI::SetZoomRatio>("ZoomRatio", TypeInfoDouble),
    PublishedProperty<&TIOEMI::GetREL_ClassA, &TIOEMI::SetREL_ClassA>("REL_ClassA",
                                                                      TypeInfoBoolean),
    PublishedProperty<&TIOEMI::GetREL_ClassB, &TIOEMI::SetREL_ClassB>("REL_ClassB",
                                                                      TypeInfoBoolean),
};
constexpr TPublishedMethod IOEMIMethods[] = {
    PublishedMethod<&TIOEMI::InputRangeUp>("InputRangeUp"),
    PublishedMethod<&TIOEMI::InputRangeDown>("InputRangeDown"),
};
constinit const TPublishedClass TIOEMI::Published{
    &TCustomMIMO::Published, IOEMIProperties, IOEMIMethods};

// The cast is unchecked. It holds because the base class is given the factory for TWorkerEMI and
// is constructed before FWorkerEMI.
TIOEMI::TIOEMI(IInterface *controller)
    : TInterfaced(&NewWorker<TWorkerEMI, TJXDataWorkerSIMO>, nullptr, controller)
    , FWorkerEMI(static_cast<TWorkerEMI *>(FWorker.Get()))
{}

TIOEMI::~TIOEMI() = default;

TCustomSignal *TIOEMI::NewInstance() const
{
    return CreateObject<TIOEMI>();
}

// Creates the outputs and registers the items. Items that depend on a source or a graph start
// disabled or without their list of values, and the connection handlers complete them.
void TIOEMI::CreateSubObjects()
{
    TInterfaced::CreateSubObjects();
    SetCatalogueEntry(0x100445, 0x180174, 1232, 38);

    // The order of the three AddOutputOfClass calls fixes the indices 0, 1 and 2 that GetOutputObj
    // is given elsewhere.
    TCustomBaseOutput *spectrum = AddOutputOfClass(FOutputClass, -1);
    spectrum->SetNameID(0x100459);
    spectrum->SetColorMode(TColorMode::cmAsSource);
    TCustomBaseOutput *classA = AddOutputOfClass(FOutputClass, -1);
    classA->SetName(u"Class A Radiated Emissions limit");
    classA->SetColor(ColorClassA);
    TCustomBaseOutput *classB = AddOutputOfClass(FOutputClass, -1);
    classB->SetName(u"Class B Radiated Emissions limit");
    classB->SetColor(ColorClassB);
    // The containers' own handler of a sink leaving keeps running: it is chained below.
    spectrum->OnConnectSink = TNotifyEvent(this, &TIOEMI::ZoomOutputSinkConnected);
    spectrum->OnDisconnectedSink = TNotifyEvent(this, &TIOEMI::ZoomOutputSinkDisconnected);
    // Both limits share these handlers, which tell them apart by the sender.
    for (TCustomBaseOutput *limit : {classA, classB}) {
        limit->OnConnectSink = TNotifyEvent(this, &TIOEMI::LimitOutputSinksChanged);
        limit->OnDisconnectedSink = TNotifyEvent(this, &TIOEMI::LimitOutputSinkDisconnected);
    }

    TJxInterfaceItemListObjectForward &items = InterfaceItems();
    // Gives null for an item that is not a property, in which case the attributes below are
    // skipped.
    auto property = [](TJxInterfaceItemObject *item) {
        return dynamic_cast<TJxPropertyObject *>(item);
    };
    TWorkerFourier *fourier = FWorkerEMI->GetWorkerFourier();
    // Each item is registered on the object that holds its value: this block for instrument and
    // view settings, the worker for processing, and its Fourier worker for the window type.
    items.RegisterInterfaceItem(this, "MeasureContinuous", 0x100308, MainCategory);
    items.RegisterInterfaceItem(this, "MeasureNShot", 0x1000E8, MainCategory);
    items.RegisterInterfaceItem(FWorkerEMI, "Mode", 0x10036A, MainCategory);
    items.RegisterInterfaceItem(FWorkerEMI, "Clear", 0x1000D7, MainCategory);
    items.RegisterInterfaceItem(FWorkerEMI, "OutputUnit", 0x10036D, MainCategory);
    if (TJxPropertyObject *minimum = property(
            items.RegisterInterfaceItem(FWorkerEMI, "FrequencyMin", 0x100457, MainCategory))) {
        minimum->AddAttributeAllowedSet(std::span<const double>(EMIFrequencyMins));
        minimum->AddAttributeJxUnit(GlobalUnitText(HertzTextID), false);
        minimum->AddAttributeUserDefinedAllowed(false);
    }
    items.RegisterInterfaceItem(fourier, "WindowType", 0x10037E, MainCategory);
    for (const char *name : {"AntennaAttenuation", "ProbeAttenuation"}) {
        const std::uint32_t text =
            std::string_view(name) == "AntennaAttenuation" ? 0x100447 : 0x100448;
        if (TJxPropertyObject *attenuation =
                property(items.RegisterInterfaceItem(FWorkerEMI, name, text, MainCategory))) {
            // Both attenuations accept -1000 to 1000 dB; negative values are allowed.
            attenuation->AddAttributeFloatMin(-1000, false);
            attenuation->AddAttributeFloatMax(1000, false);
            attenuation->AddAttributeJxUnit(UnitDecibel, false);
            attenuation->AddAttributeUnitPrefixAllowed(false, false);
        }
    }
    items.RegisterInterfaceItem(FWorkerEMI, "ADCSpurCompensation", 0x10046E, MainCategory);
    // Registered but not shown; SourceConnected hides it again for each new source.
    items.SetVisible("ADCSpurCompensation", false);
    if (TJxPropertyObject *range =
            property(items.RegisterInterfaceItem(this, "InputRange", 0x10006E, OtherCategory))) {
        range->AddAttributeAllowedSet(std::span<const double>(EMIInputRanges));
        // The keys are the ranges themselves. Their texts depend on the output unit and are
        // supplied separately by UpdateInputRangeTexts.
        range->AddAttributeDoubleArray(AttrAliasKeyArray, EMIInputRanges);
        range->AddAttributeUserDefinedAllowed(false);
    }
    items.RegisterInterfaceItem(this, "InputRangeUp", 0x10006E, OtherCategory);
    items.RegisterInterfaceItem(this, "InputRangeDown", 0x10006E, OtherCategory);
    if (TJxPropertyObject *maximum =
            property(items.RegisterInterfaceItem(this, "FrequencyMax", 0x100458, OtherCategory))) {
        maximum->AddAttributeAllowedSet(std::span<const double>(EMIFrequencyMaxs));
        maximum->AddAttributeJxUnit(GlobalUnitText(HertzTextID), false);
        maximum->AddAttributeUserDefinedAllowed(false);
    }
    // No allowed set is given here, because the possible bandwidths depend on the sample
    // frequency; InstrumentNextChanged announces them once it is known.
    if (TJxPropertyObject *bandwidth = property(
            items.RegisterInterfaceItem(this, "ResolutionBandwidth", 0x100456, OtherCategory))) {
        bandwidth->AddAttributeJxUnit(GlobalUnitText(HertzTextID), false);
        bandwidth->AddAttributeUserDefinedAllowed(false);
    }
    if (TJxPropertyObject *zoom =
            property(items.RegisterInterfaceItem(this, "ZoomRatio", 0x1000CE, OtherCategory))) {
        zoom->AddAttributeAllowedSet(std::span<const double>(EMIZoomRatios));
        // A ratio of 1 is shown with a text of its own instead of as a number.
        constexpr std::array<double, 1> fullSpan{1};
        constexpr std::array<std::uint32_t, 1> fullSpanText{0x100454};
        zoom->AddAttributeValueAliases(std::span<const double>(fullSpan),
                                       std::span<const std::uint32_t>(fullSpanText));
        zoom->AddAttributeJxUnit(u"x", false);
        zoom->AddAttributeUserDefinedAllowed(false);
    }
    // Stays off until Follow has a scale to read the ratio from.
    items.SetEnabled("ZoomRatio", false);
    items.RegisterInterfaceItem(this, "REL_ClassA", 0x100452, OtherCategory);
    items.RegisterInterfaceItem(this, "REL_ClassB", 0x100453, OtherCategory);
    // ChannelNextChanged enables each step once the present range is known.
    items.SetEnabled({"InputRangeUp", "InputRangeDown"}, false);
    // WorkerPropertyChanged repeats this rule whenever the mode changes.
    items.SetEnabled("Clear", FWorkerEMI->GetMode() != TWorkerEMIMode::WorkerEMIMode_Normal);
    // Has to follow the registration of InputRange, since it announces a change of that item.
    UpdateInputRangeTexts();
}

// Takes everything down that refers to this block while the block is still whole: the toolbar with
// its actions on the items, the settings handlers, then the hook in the zoom scale.
void TIOEMI::BeforeDestruction() noexcept
{
    FHookToolbar.reset();
    Unsubscribe();
    Unfollow();
    TInterfaced::BeforeDestruction();
}

// Accepts only a channel whose instrument answers IDemoInstrument and reports the type stCS41D;
// the base class can still refuse it.
bool TIOEMI::Compatible(ISource *aSource)
{
    const TComPtr<IChannel> channel = Query<IChannel>(aSource);
    if (!channel) {
        return false;
    }
    const TComPtr<IDemoInstrument> demo = Query<IDemoInstrument>(channel->GetInstrument());
    if (!demo || demo->GetScopeType() != TScopeType::stCS41D) {
        return false;
    }
    return TInterfaced::Compatible(aSource);
}

// Instrument and channel.

void TIOEMI::SourceConnected()
{
    TInterfaced::SourceConnected();
    const TComPtr<ISource> source = GetSourceCount() > 0 ? GetSource(0) : TComPtr<ISource>();
    // Connecting again without a disconnect would otherwise leave handlers on the former channel
    // and instrument.
    Unsubscribe();
    FChannel = Query<IChannel>(source);
    if (FChannel) {
        FChannelNext = FChannel->GetNextChannelSettings();
        if (FChannelNext) {
            FChannelNext->AddChangeHandler(
                TSettingsChangeHandler(this, &TIOEMI::ChannelNextChanged));
            // A handler hears only later changes, so it is called once by hand to take over the
            // present range.
            ChannelNextChanged(FChannelNext.Get(), TSettingMask::FromBits(MaskRange));
        }
        FInstrument = FChannel->GetInstrument();
        if (FInstrument) {
            FInstrumentCurrent = FInstrument->GetCurrentInstrumentSettings();
            FInstrumentNext = FInstrument->GetNextInstrumentSettings();
            if (FInstrumentCurrent) {
                FInstrumentCurrent->AddChangeHandler(
                    TSettingsChangeHandler(this, &TIOEMI::InstrumentCurrentChanged));
            }
            if (FInstrumentNext) {
                FInstrumentNext->AddChangeHandler(
                    TSettingsChangeHandler(this, &TIOEMI::InstrumentNextChanged));
                // These bits include the sample frequency, so this one call fills in the
                // bandwidth, its list, the highest frequency and the measuring state.
                InstrumentNextChanged(
                    FInstrumentNext.Get(),
                    TSettingMask::FromBits(MaskSampleFrequencyOrDataSize | MaskMeasureCount));
            }
        }
        // Comes after the subscriptions, so what the instrument makes of the set-up reaches the
        // fields through the handlers. In any other application status the instrument keeps its
        // settings.
        if (AppStatusStack().Status() == TApplicationStatus::asNormal) {
            SetUpInstrument();
        }
    }
    TCustomBaseOutput *spectrum = GetOutputObj(0);
    // The source's colour is taken only while the output is in the as-source mode, so a colour
    // chosen otherwise is kept.
    if (spectrum && source && spectrum->GetColorMode() == TColorMode::cmAsSource) {
        spectrum->SetColor(source->GetColor());
    }
    InterfaceItems().SetVisible("ADCSpurCompensation", false);
    // Without a main window (tests, headless runs) the items are offered without a toolbar.
    if (!FHookToolbar) {
        // An existing toolbar is kept when another source connects; SourceDisconnected removes it.
        if (TToolbarDock *dock = HookDock()) {
            FHookToolbar = std::make_unique<TEMIToolbar>(
                InterfaceItems(), *dock, FWorkerEMI->GetMode(), FZoomRatio);
        }
    }
}

// Brings instrument, trigger and channel to the starting state for EMI measurements. Every setter
// is a step of its own, so one refused value skips neither the settings after it nor the release
// of the held changes.
void TIOEMI::SetUpInstrument()
{
    if (const TComPtr<IInstrumentSettings> next =
            FInstrument ? FInstrument->GetNextInstrumentSettings() : nullptr) {
        next->HoldChanges();
        TryStep([&] { next->SetMode(TMeasuringMode::mmBlock); });
        TryStep([&] { next->SetResolutionMode(TResolutionMode::rmAutoNative); });
        TryStep([&] {
            // The first frequency in the instrument's list is taken; an empty list leaves the
            // frequency alone.
            if (next->GetSampleFrequencyCount() > 0) {
                next->SetSampleFrequency(next->GetSampleFrequencies(0));
            }
        });
        TryStep([&] { next->SetDataSize(EMIDefaultRecordLength); });
        TryStep([&] { next->ReleaseChanges(); });
    }
    if (const TComPtr<IInstrumentTrigger> trigger = Query<IInstrumentTrigger>(FInstrument)) {
        if (const TComPtr<IInstrumentTriggerSettings> next = trigger->GetNextTriggerSettings()) {
            next->HoldChanges();
            TryStep([&] { next->SetPreSamples(0); });
            TryStep([&] { next->SetTimeOut(0); });
            TryStep([&] { next->SetSourceOR(0); });
            TryStep([&] { next->SetSourceAND(0); });
            TryStep([&] { next->SetDelay(0); });
            TryStep([&] { next->SetHoldOff(-1); });
            TryStep([&] { next->ReleaseChanges(); });
        }
    }
    if (const TComPtr<IChannelSettings> next =
            FChannel ? FChannel->GetNextChannelSettings() : nullptr) {
        next->HoldChanges();
        TryStep([&] { next->SetCoupling(TCoupling::clACV); });
        // Turned off before the range is set, so that automatic ranging does not move the range
        // away again.
        TryStep([&] { next->SetAutoRanging(false); });
        // The ranges ascend, so this is the lowest one; afterwards only InputRangeUp is enabled.
        TryStep([&] { next->SetRange(EMIInputRanges.front()); });
        TryStep([&] {
            // Takes the last bandwidth in the list, and none when the list is empty.
            const std::int32_t count = next->GetBandwidthCount();
            if (count > 0) {
                next->SetBandwidth(next->GetBandwidths(count - 1));
            }
        });
        TryStep([&] { next->SetSafeGroundEnabled(true); });
        TryStep([&] { next->ReleaseChanges(); });
    }
}

// May be called repeatedly: once the pointers are null there is nothing left to remove. A handler
// is found by its object and method, so each pair must be the same as in SourceConnected.
void TIOEMI::Unsubscribe() noexcept
{
    try {
        if (FChannelNext) {
            FChannelNext->RemoveChangeHandler(
                TSettingsChangeHandler(this, &TIOEMI::ChannelNextChanged));
        }
        if (FInstrumentCurrent) {
            FInstrumentCurrent->RemoveChangeHandler(
                TSettingsChangeHandler(this, &TIOEMI::InstrumentCurrentChanged));
        }
        if (FInstrumentNext) {
            FInstrumentNext->RemoveChangeHandler(
                TSettingsChangeHandler(this, &TIOEMI::InstrumentNextChanged));
        }
    } catch (...) {
        // A settings object that is ending has no handlers left to remove.
    }
    // Cleared outside the try block, so the references are dropped even when a removal raises.
    FChannelNext = nullptr;
    FInstrumentCurrent = nullptr;
    FInstrumentNext = nullptr;
    FChannel = nullptr;
    FInstrument = nullptr;
}

void TIOEMI::SourceDisconnected()
{
    // The toolbar goes first, while the block is still connected; the next source gets a new one.
    FHookToolbar.reset();
    Unsubscribe();
    TInterfaced::SourceDisconnected();
}

void TIOEMI::InstrumentCurrentChanged(IInterface * /*sender*/, TSettingMask settings)
{
    const TItemsHold hold(*this);
    // Either of the two bits in the mask is enough to read the count again.
    if ((Bits(settings) & MaskMeasureCount) == 0 || !FInstrumentCurrent) {
        return;
    }
    std::int64_t count = 0;
    // A failed read leaves the measuring state as it was last shown.
    if (Succeeded(FInstrumentCurrent->Get(instrument_index::MeasureCount, count))) {
        UpdateMeasureState(count);
    }
}

// Derives the frequency fields from the settings for the next measurement. The fields are
// recalculated only here, so the setters need not keep them in step.
void TIOEMI::InstrumentNextChanged(IInterface * /*sender*/, TSettingMask settings)
{
    const TItemsHold hold(*this);
    const TComPtr<IInstrumentSettings> next =
        FInstrument ? FInstrument->GetNextInstrumentSettings() : nullptr;
    if (!next) {
        return;
    }
    const std::uint64_t bits = Bits(settings);
    TJxInterfaceItemListObjectForward &items = InterfaceItems();
    const double fs = next->GetSampleFrequency();
    if ((bits & MaskSampleFrequencyOrDataSize) != 0) {
        const std::int64_t size = next->GetDataSize();
        // The bandwidth is the sample frequency over the record length: 1,000,000 Hz with 10,000
        // samples gives 100 Hz. A size of zero gives 0 instead of a division by zero.
        FResolutionBandwidth = size > 0 ? fs / static_cast<double>(size) : 0;
        items.Changed("ResolutionBandwidth");
    }
    if ((bits & MaskSampleFrequency) != 0) {
        // Half the sample frequency is the highest a spectrum can show, so 2 MHz gives 1 MHz;
        // SetFrequencyMax doubles its value in turn.
        FFrequencyMax = fs / 2;
        items.Changed("FrequencyMax");
        // Depends on the sample frequency alone, so a new record length does not rebuild the list.
        FResolutionBandwidths = EMIResolutionBandwidths(fs);
        items.AttributeChanged("ResolutionBandwidth", AttrAllowedSet);
    }
    if ((bits & MaskMeasureCount) != 0) {
        std::int64_t count = 0;
        if (Succeeded(next->Get(instrument_index::MeasureCount, count))) {
            UpdateMeasureState(count);
        }
    }
}

void TIOEMI::ChannelNextChanged(IInterface * /*sender*/, TSettingMask settings)
{
    const TItemsHold hold(*this);
    const TComPtr<IChannelSettings> next = FChannel ? FChannel->GetNextChannelSettings() : nullptr;
    if ((Bits(settings) & MaskRange) == 0 || !next) {
        return;
    }
    // Takes the range the channel reports, which need not be the one that was asked for.
    FInputRange = next->GetRange();
    TJxInterfaceItemListObjectForward &items = InterfaceItems();
    items.Changed("InputRange");
    // At the highest range there is no step up and at the lowest none down; the comparisons rely
    // on the ranges being in ascending order.
    items.SetEnabled("InputRangeUp", FInputRange < EMIInputRanges.back());
    items.SetEnabled("InputRangeDown", FInputRange > EMIInputRanges.front());
}

// Serves both the current and the next settings. The two values are announced only when they
// differ from the fields, while the enabled states are set on every call.
void TIOEMI::UpdateMeasureState(std::int64_t measureCount)
{
    const TEMIMeasureState state = EMIMeasureState(measureCount);
    TJxInterfaceItemListObjectForward &items = InterfaceItems();
    if (state.bContinuous != FMeasureContinuous) {
        FMeasureContinuous = state.bContinuous;
        items.Changed("MeasureContinuous");
    }
    if (state.bNShot != FMeasureNShot) {
        FMeasureNShot = state.bNShot;
        items.Changed("MeasureNShot");
    }
    items.SetEnabled("MeasureContinuous", state.bContinuousEnabled);
    items.SetEnabled("MeasureNShot", state.bNShotEnabled);
}

// Measuring, range, frequency and bandwidth.

void TIOEMI::SetMeasureContinuous(bool value)
{
    if (!FInstrument) {
        return;
    }
    // A count of -1 measures without end, and stopping means leaving no measurements to do. The
    // field follows later, through UpdateMeasureState.
    if (value) {
        FInstrument->SetMeasureCount(-1);
    } else {
        FInstrument->SetRemainingMeasureCount(0);
    }
}

void TIOEMI::SetMeasureNShot(bool value)
{
    if (!FInstrument) {
        return;
    }
    if (!value) {
        FInstrument->SetRemainingMeasureCount(0);
        return;
    }
    const TWorkerEMIMode mode = FWorkerEMI->GetMode();
    // Averaging starts afresh with each series. Clearing has to precede the new count, or results
    // already in the worker would enter the average.
    if (EMIIsAveragingMode(mode)) {
        FWorkerEMI->Clear();
    }
    // The number of measurements depends on the mode.
    FInstrument->SetMeasureCount(EMINShotCount(mode));
}

// Leaves FInputRange alone; ChannelNextChanged takes over the range the channel settles on.
void TIOEMI::SetInputRange(double value)
{
    if (const TComPtr<IChannelSettings> next =
            FChannel ? FChannel->GetNextChannelSettings() : nullptr) {
        next->SetRange(value);
    }
}

std::vector<WideString> TIOEMI::GetInputRangeAliasStringOrIDArray() const
{
    return {FInputRangeAliasStringOrIDArray.begin(), FInputRangeAliasStringOrIDArray.end()};
}

void TIOEMI::InputRangeUp()
{
    // No value means there is no higher range to step to, and the call does nothing.
    if (const std::optional<double> range = EMIInputRangeUp(FInputRange)) {
        SetInputRange(*range);
    }
}

void TIOEMI::InputRangeDown()
{
    // Likewise does nothing when there is no lower range.
    if (const std::optional<double> range = EMIInputRangeDown(FInputRange)) {
        SetInputRange(*range);
    }
}

void TIOEMI::SetFrequencyMax(double value)
{
    if (const TComPtr<IInstrumentSettings> next =
            FInstrument ? FInstrument->GetNextInstrumentSettings() : nullptr) {
        // The inverse of the rule in InstrumentNextChanged: a highest frequency of 1 MHz asks for
        // 2 MHz sampling.
        next->SetSampleFrequency(2 * value);
    }
}

// The bandwidth is not a setting of the instrument; it is reached by choosing a record length for
// the present sample frequency.
void TIOEMI::SetResolutionBandwidth(double value)
{
    const TComPtr<IInstrumentSettings> next =
        FInstrument ? FInstrument->GetNextInstrumentSettings() : nullptr;
    if (!next) {
        return;
    }
    // Without a suitable record length the instrument stays as it is.
    if (const std::optional<std::int64_t> length =
            EMIRecordLengthFor(next->GetSampleFrequency(), value)) {
        next->SetDataSize(*length);
    }
}

std::vector<double> TIOEMI::GetResolutionBandwidths() const
{
    return {FResolutionBandwidths.begin(), FResolutionBandwidths.end()};
}

// Zoom of the frequency axis.

TCustomScale *TIOEMI::ZoomScale() const noexcept
{
    return FZoomScale.data();
}

// Gives a graph only for a sink that is a line on a TDXGraph with at least one bottom scale, so
// callers may use bottom scale 0 without a check.
TDXGraph *TIOEMI::GraphOfLine(ISink *sink)
{
    const TComPtr<ILineEx> line = Query<ILineEx>(sink);
    if (!line) {
        return nullptr;
    }
    auto *graph = dynamic_cast<TDXGraph *>(line->GetGraph());
    return graph != nullptr && graph->BottomScales().ScaleCount() > 0 ? graph : nullptr;
}

// Returns the bottom scale of the first suitable line in the order of the sinks, or null when the
// spectrum is on no graph.
TCustomScale *TIOEMI::FirstLineScale() const
{
    TCustomBaseOutput *spectrum = GetOutputObj(0);
    if (!spectrum) {
        return nullptr;
    }
    for (std::int32_t i = 0, count = spectrum->GetSinkCount(); i < count; ++i) {
        if (TDXGraph *graph = GraphOfLine(spectrum->GetSink(i).Get())) {
            return graph->BottomScales().GetScale(0);
        }
    }
    return nullptr;
}

// The scale can outlive the spectrum's line on its graph, so a non-null FZoomScale is not enough;
// some line of the spectrum must still be drawn against it.
bool TIOEMI::FollowedScaleInUse() const
{
    TCustomBaseOutput *spectrum = GetOutputObj(0);
    if (!spectrum || !FZoomScale) {
        return false;
    }
    for (std::int32_t i = 0, count = spectrum->GetSinkCount(); i < count; ++i) {
        if (TDXGraph *graph = GraphOfLine(spectrum->GetSink(i).Get())) {
            if (graph->BottomScales().GetScale(0) == FZoomScale.data()) {
                return true;
            }
        }
    }
    return false;
}

// The scale must not be null and must not be followed already: the block's own handler would then
// be saved as the chained one and call itself without end. Both callers see to this.
void TIOEMI::Follow(TCustomScale *scale)
{
    FZoomScale = scale;
    FChainedZoomHandler = scale->OnChanged2;
    scale->OnChanged2 = TNotifyEvent(this, &TIOEMI::ZoomScaleChanged);
    InterfaceItems().SetEnabled("ZoomRatio", true);
    // Takes over the zoom the scale already has instead of waiting for its first change.
    ZoomScaleChanged(scale);
}

void TIOEMI::Unfollow() noexcept
{
    // Only this block's own handler leaves; one set after it stays.
    if (FZoomScale && FZoomScale->OnChanged2 == TNotifyEvent(this, &TIOEMI::ZoomScaleChanged)) {
        FZoomScale->OnChanged2 = FChainedZoomHandler;
    }
    // Forgotten even when the handler had to stay in place; a late call of ZoomScaleChanged then
    // finds no scale and no chained handler and does nothing.
    FZoomScale = nullptr;
    FChainedZoomHandler = {};
    try {
        InterfaceItems().SetEnabled("ZoomRatio", false);
    } catch (...) {
        // An ending block has no views left to tell.
    }
}

void TIOEMI::ZoomOutputSinkConnected(TObject * /*sender*/)
{
    // The first scale found is kept, so further graphs do not change which zoom is shown.
    if (FZoomScale) {
        return;
    }
    if (TCustomScale *scale = FirstLineScale()) {
        Follow(scale);
    }
}

void TIOEMI::ZoomOutputSinkDisconnected(TObject *sender)
{
    // During destruction the container's handler must still run, but the block's own state is no
    // longer touched.
    if (Destroying()) {
        OutputSinkDisconnected(sender);
        return;
    }
    // The container's handler may delete the block when its last sink leaves.
    const TComPtr<IInterface> keepAlive(Self());
    OutputSinkDisconnected(sender);
    // The call above may have started the destruction, so this has to be asked again before any
    // member is used.
    if (Destroying()) {
        return;
    }
    // Losing one of several lines on the same graph changes nothing.
    if (!FollowedScaleInUse()) {
        Unfollow();
        // Another line of the spectrum may show it on a graph of its own.
        if (TCustomScale *scale = FirstLineScale()) {
            Follow(scale);
        }
    }
}

void TIOEMI::ZoomScaleChanged(TObject *sender)
{
    if (FZoomScale && FollowedScaleInUse()) {
        const TBounds &bounds = FZoomScale->Bounds();
        // The previous ratio is passed in along with the two bounds of the scale.
        FZoomRatio = EMIZoomRatio(bounds.rLow, bounds.rHigh, FZoomRatio);
        InterfaceItems().Changed("ZoomRatio");
        if (FHookToolbar) {
            FHookToolbar->ZoomChanged(FZoomRatio);
        }
    }
    // Runs even when the scale is no longer in use, because the handler that was there before
    // still expects every change.
    if (FChainedZoomHandler) {
        FChainedZoomHandler(sender);
    }
}

void TIOEMI::SetZoomRatio(double value)
{
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(value > 0)) {
        return;
    }
    // Falls back to the first line's scale when the followed one is gone or no longer shows the
    // spectrum.
    TCustomScale *scale = FZoomScale && FollowedScaleInUse() ? FZoomScale.data() : FirstLineScale();
    if (!scale) {
        return;
    }
    // The new range is worked out from the scale's present low end. FZoomRatio is not set here; on
    // a followed scale it changes through ZoomScaleChanged.
    const TEMIZoomRange range = EMIZoomRange(value, scale->Bounds().rLow);
    scale->SetMinMax(range.rLow, range.rHigh);
}

// Limit lines.

void TIOEMI::SetREL_ClassA(bool value)
{
    SetLimitLines(1, value);
}

void TIOEMI::SetREL_ClassB(bool value)
{
    SetLimitLines(2, value);
}

// Shows a limit by adding its output to the graphs that show the spectrum, and hides it by
// disconnecting all its sinks. The published flag is not set here but follows from the sinks in
// LimitOutputSinksChanged.
void TIOEMI::SetLimitLines(std::int32_t outputIndex, bool value)
{
    TCustomBaseOutput *limit = GetOutputObj(outputIndex);
    TCustomBaseOutput *spectrum = GetOutputObj(0);
    if (!limit || !spectrum) {
        return;
    }
    if (!value) {
        (void)limit->DisconnectSinks();
        return;
    }
    const TComPtr<ISource> limitSource = GetOutput(outputIndex);
    // The lines are collected first, so the loop that changes the graphs does not walk the
    // output's own sink list; the references also keep the sinks alive meanwhile.
    std::vector<TComPtr<ISink>> lines;
    for (std::int32_t i = 0, count = spectrum->GetSinkCount(); i < count; ++i) {
        lines.push_back(spectrum->GetSink(i));
    }
    for (const TComPtr<ISink> &sink : lines) {
        const TComPtr<ILineEx> line = Query<ILineEx>(sink);
        // Sinks that are not lines, or lines on another kind of graph, get no limit.
        auto *graph = line ? dynamic_cast<TDXGraph *>(line->GetGraph()) : nullptr;
        if (graph != nullptr) {
            (void)graph->Add(limitSource.Get(),
                             TAlign::alLeft,
                             dynamic_cast<TCoupledScale *>(line->GetScale(0)));
        }
    }
}

// A sender that is not output 1 counts as class B, so only the two limit outputs may be wired to
// this handler.
void TIOEMI::LimitOutputSinksChanged(TObject *sender)
{
    const bool classA = GetOutputObj(1) == dynamic_cast<TCustomBaseOutput *>(sender);
    TCustomBaseOutput *limit = GetOutputObj(classA ? 1 : 2);
    if (!limit) {
        return;
    }
    bool &field = classA ? FREL_ClassA : FREL_ClassB;
    // Counting the sinks keeps the flag right when a limit line is removed on the graph itself and
    // not through the property.
    field = limit->GetSinkCount() > 0;
    InterfaceItems().Changed(classA ? "REL_ClassA" : "REL_ClassB");
}

void TIOEMI::LimitOutputSinkDisconnected(TObject *sender)
{
    if (Destroying()) {
        OutputSinkDisconnected(sender);
        return;
    }
    // The base handler may drop the last other reference to the block, which must survive until
    // the check after it.
    const TComPtr<IInterface> keepAlive(Self());
    OutputSinkDisconnected(sender);
    // The flag is refreshed after the disconnection has been handled, and not at all once the
    // block is being destroyed.
    if (!Destroying()) {
        LimitOutputSinksChanged(sender);
    }
}

// Worker, data and settings.

void TIOEMI::UpdateInputRangeTexts()
{
    // The ranges stay the same and only their texts follow the output unit. The value is announced
    // too, because the present range now reads differently.
    FInputRangeAliasStringOrIDArray = EMIInputRangeTexts(FWorkerEMI->GetOutputUnit());
    InterfaceItems().AttributeChanged("InputRange", AttrAliasStringOrIDArray);
    InterfaceItems().Changed("InputRange");
}

void TIOEMI::WorkerPropertyChanged(TObject *sender, std::string_view sName)
{
    TInterfaced::WorkerPropertyChanged(sender, sName);
    // The worker announces changes by property name; of these, only the mode and the output unit
    // affect items of this block.
    if (sName == "Mode") {
        InterfaceItems().SetEnabled("Clear",
                                    FWorkerEMI->GetMode() != TWorkerEMIMode::WorkerEMIMode_Normal);
        if (FHookToolbar) {
            FHookToolbar->ModeChanged(FWorkerEMI->GetMode());
        }
    } else if (sName == "OutputUnit") {
        UpdateInputRangeTexts();
    }
}

void TIOEMI::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    // The branch counts are set to zero before the base class handles the new data, so values from
    // earlier data are not carried over.
    if ((dwChanges & ChangeNewData) != 0) {
        FWorkerEMI->SetADCSpurCompensationOffsetBranchCount(0);
        FWorkerEMI->SetADCSpurCompensationGainBranchCount(0);
    }
    TInterfaced::SourceChanged(aSource, dwChanges);
}

std::uint32_t TIOEMI::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    // The option is added for the base class, so the block is stored without its data.
    const std::uint32_t result =
        TInterfaced::SaveData(aIFF, aChunk, dwOptions | LoadSaveWithoutData);
    TEMISettings settings;
    settings.WindowType = FWorkerEMI->GetWorkerFourier()->GetWindowType();
    settings.dAntennaAttenuation = FWorkerEMI->GetAntennaAttenuation();
    settings.dProbeAttenuation = FWorkerEMI->GetProbeAttenuation();
    settings.bADCSpurCompensation = FWorkerEMI->GetADCSpurCompensation();
    settings.nOffsetBranchCount = FWorkerEMI->GetADCSpurCompensationOffsetBranchCount();
    settings.nGainBranchCount = FWorkerEMI->GetADCSpurCompensationGainBranchCount();
    settings.OutputUnit = FWorkerEMI->GetOutputUnit();
    const auto bytes = WriteEMIChunk(settings);
    TIFFHelper fields(aIFF, aChunk);
    // The fixed-size record replaces an earlier one in the same chunk. Mode and lowest frequency
    // are not part of it and follow as separate fields.
    fields.Write(ChunkEMI, bytes.data(), EMIChunkSize, /*replaceIfPresent=*/true);
    // Mode 0 is left out, and LoadData reads an absent field as 0.
    fields.WriteDWORDDef(ChunkMode, static_cast<std::uint32_t>(FWorkerEMI->GetMode()), 0);
    fields.WriteDoubleDef(ChunkFrequencyMin, FWorkerEMI->GetFrequencyMin(), DefaultFrequencyMin);
    return result;
}

// Restores what SaveData wrote. The base class loads first, then the record and the two separate
// fields are applied to the worker under one hold.
std::uint32_t TIOEMI::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::LoadData(aIFF, aChunk, dwOptions);
    TIFFHelper fields(aIFF, aChunk);
    // A record without the window code is short; a longer one keeps the defaults of what
    // it does not reach.
    std::array<unsigned char, EMIChunkSize> bytes{};
    const std::uint32_t taken = fields.ReadRecord(ChunkEMI, bytes.data(), EMIChunkSize, 4);
    // Without the record, the separate mode and frequency fields are not read either, and the
    // worker keeps its settings.
    if (taken == 0) {
        return result;
    }
    // Only the bytes actually read are decoded, not the zeros that fill the rest of the buffer.
    const TEMISettings settings = ReadEMIChunk(std::span(bytes).first(taken));
    // Held so that the worker's settings change as one step; each way out below must release it
    // exactly once.
    HoldSettingsChanges();
    try {
        FWorkerEMI->GetWorkerFourier()->SetWindowType(settings.WindowType);
        FWorkerEMI->SetAntennaAttenuation(settings.dAntennaAttenuation);
        FWorkerEMI->SetProbeAttenuation(settings.dProbeAttenuation);
        FWorkerEMI->SetADCSpurCompensation(settings.bADCSpurCompensation);
        FWorkerEMI->SetADCSpurCompensationOffsetBranchCount(settings.nOffsetBranchCount);
        FWorkerEMI->SetADCSpurCompensationGainBranchCount(settings.nGainBranchCount);
        FWorkerEMI->SetOutputUnit(settings.OutputUnit);
        // A mode this block does not know leaves the mode, and the load names it.
        const std::uint32_t mode = fields.ReadDWORD(ChunkMode, 0);
        // Checked while still a plain number, because the cast would turn any number into a mode;
        // the names table sets the upper limit.
        if (StoredInRange(aIFF, mode, 0, std::ssize(WorkerEMIModeNames) - 1)) {
            FWorkerEMI->SetMode(static_cast<TWorkerEMIMode>(mode));
        }
        const double frequencyMin = fields.ReadDouble(ChunkFrequencyMin, DefaultFrequencyMin);
        // An infinite or NaN value in the file leaves the worker's frequency as it is.
        if (std::isfinite(frequencyMin)) {
            FWorkerEMI->SetFrequencyMin(frequencyMin);
        }
    } catch (...) {
        // Released before the exception goes on to the caller, or the settings would stay on hold
        // after a failed load.
        ReleaseSettingsChanges();
        throw;
    }
    ReleaseSettingsChanges();
    return result;
}

void AddEMIToolBindings(TObjectCatalogueBindings &bindings)
{
    // The table is keyed by text, so the string does not follow a renaming of the class.
    bindings.Signals.emplace("TIOEMI", SignalClassOf<TIOEMI>());
}

} // namespace kelvara
