/*
 * Lets a channel of a combined instrument stand in for one channel of a member: settings and probe
 * gain go to the member, samples and range come from it, and its change events are raised again by
 * the wrapper. CreateSubObjects subscribes to the member through ConnectMember; DisconnectMember
 * undoes this before destruction or when the member channel ends, after which calls fall back to
 * defaults or E_ACCESSDENIED. The first new-data event of a measurement clears the time base
 * shared through the combination and announces the change on sibling channels. Trigger wrappers
 * then cache their data on the base of the first one asked.
 */
#include "instruments/combi/TWrapperChannel.h"

#include "data/objects/JXDataCreation.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/InterfaceItemListRoutines.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TSourceEventsSingleSink.h"
#include "instruments/combi/TCombiHW.h"
#include "instruments/combi/TCombiHW_p.h"
#include "instruments/demo/IDemoInstrument.h"
#include "instruments/demo/TDemoChannel.h"
#include "instruments/devices/TChannelRef.h"
#include "instruments/settings/TConTestChan.h"
#include "instruments/trigger/TChannelTrigger.h"
#include "signals/ISource2.h"
#include "signals/SignalFlags.h"

namespace kelvara {

namespace {

constexpr std::uint32_t KindShift = 8;

// The options word carries the settings kind in its second byte, while bit 0 tells set from get.
// For example 0x0101 gives (0x0101 >> 8) & 0xFF = 1, the trigger settings, with the set mask
// wanted.
std::uint32_t KindOf(std::uint32_t options) noexcept
{
    return (options >> KindShift) & 0xFF;
}

} // namespace

// Only the hiding notice is hooked up here. The other subscriptions wait for ConnectMember,
// because their handlers reach settings objects that the channel does not have yet.
TWrapperChannelBase::TWrapperChannelBase(TCustomChannel *self, TCombiHW *owner, IChannel *aChannel)
    : FSelf(self)
    , FChannelRef(new TChannelRef())
    , FChannelI(aChannel)
    , FChannelSourceI(Query<ISource>(aChannel))
    , FOwner(owner)
{
    FChannelRef->SetChannel(aChannel);
    FChannelRef->OnObjectHiding = TNotifyEvent(this, &TWrapperChannelBase::MemberChannelHiding);
}

TWrapperChannelBase::~TWrapperChannelBase()
{
    DisconnectMember();
    if (FChannelRef) {
        // The field is cleared before Free runs, so nothing reached from Free can find the old
        // reference through it.
        std::exchange(FChannelRef, nullptr)->Free();
    }
}

TCombiHW *TWrapperChannelBase::Combi() const noexcept
{
    // The owner counts only while the channel still has a parent, so callers must expect null from
    // a channel that has been taken out of its combination.
    return FSelf->ParentHW() ? FOwner : nullptr;
}

void TWrapperChannelBase::ConnectMember()
{
    FEventSink = std::make_unique<TSourceEventsSingleSink>();
    FEventSink->OnSourceChanged = TChangedEvent(this, &TWrapperChannelBase::MemberChannelChanged);
    FEventSink->Connect(FChannelI.Get());
    FChannelConnectionTestI = Query<IChannelConnectionTest>(FChannelI);
    if (FChannelConnectionTestI) {
        FChannelConnectionTestI->AddChangeHandler(
            TSettingsChangeHandler(this, &TWrapperChannelBase::MemberConnectionTestChanged));
        // The wrapper offers a connection test of its own whose reads, writes and supported masks
        // are routed back to the member's. Without a member connection test the field stays null
        // and QueryInterface refuses the interface.
        FConnectionTest = CreateOwned<TConTestChan>(
            FSelf->Self(),
            TPutFunction(this, &TWrapperChannelBase::PutConnectionTest),
            TGetFunction(this, &TWrapperChannelBase::GetConnectionTest),
            TGetSupports(this, &TWrapperChannelBase::ConnectionTestNativeSupports));
        FConnectionTest->SetCachable(TSettingMask::FromBits(0xB));
    }
    SetSettingsHandlers(true);
    if (FChannelSourceI) {
        FSelf->SetDataTypeSI(FChannelSourceI->GetDataTypeSI());
    }
    FSelf->SetShowProbeGain(true);
    // A demonstration member's simulated signal stays adjustable through the wrapper: every
    // item of the signal's group.
    if (const auto items = Query<IJxInterfaceItemList>(FChannelI)) {
        // The path has a single element, the group's text ID, so the selection is made at the
        // level of the group and not of one item.
        const Variant group[] = {Variant(demo_signal_items::GroupTextID)};
        if (const TComPtr<IJxInterfaceItemList> demo =
                SelectInterfaceItemsByPath(items.Get(), group)) {
            FSelf->InterfaceItems().RegisterForwardInterfaceItems(demo.Get());
        }
    }
}

// Adds or removes all four settings handlers as one step. FHandlersSet makes a repeated call with
// the same value do nothing, so handlers are neither doubled nor removed twice. It needs
// FChannelI, so removal must come before that reference is dropped.
void TWrapperChannelBase::SetSettingsHandlers(bool add)
{
    if (add == FHandlersSet || !FChannelI) {
        return;
    }
    FHandlersSet = add;
    using TMethod = void (TWrapperChannelBase::*)(IInterface *, TSettingMask);
    // Indexed as [kind][group]: handlers[1][0] is the handler for the member's current trigger
    // settings. The order must match the kind and group numbers MemberSettings understands.
    constexpr TMethod handlers[2][2] = {
        {&TWrapperChannelBase::MemberCurrentChanged, &TWrapperChannelBase::MemberNextChanged},
        {&TWrapperChannelBase::MemberTriggerCurrentChanged,
         &TWrapperChannelBase::MemberTriggerNextChanged}};
    for (std::int32_t kind = 0; kind < 2; ++kind) {
        for (std::int32_t group = 0; group < 2; ++group) {
            const TComPtr<ISettings> settings = MemberSettings(kind, group);
            // A member channel without a trigger has no settings for kind 1; those two rounds are
            // skipped and the channel settings are still served.
            if (!settings) {
                continue;
            }
            // Removal builds the handler from the same object and method as the addition did, so
            // both branches must keep sharing this line.
            const TSettingsChangeHandler handler(this, handlers[kind][group]);
            if (add) {
                settings->AddChangeHandler(handler);
            } else {
                settings->RemoveChangeHandler(handler);
            }
        }
    }
}

// Called from BeforeDestruction, from the destructor and when the member hides, so it has to cope
// with a wrapper that was never connected: each step checks its own object or flag first.
void TWrapperChannelBase::DisconnectMember() noexcept
{
    try {
        if (FEventSink) {
            (void)FEventSink->Disconnect();
        }
        SetSettingsHandlers(false);
        if (FChannelConnectionTestI) {
            FChannelConnectionTestI->RemoveChangeHandler(
                TSettingsChangeHandler(this, &TWrapperChannelBase::MemberConnectionTestChanged));
        }
    } catch (...) {
        // The member is on its way out; the wrapper ends all the same.
    }
}

TComPtr<ISettings> TWrapperChannelBase::MemberSettings(std::int32_t kind, std::int32_t group) const
{
    if (!FChannelI) {
        return nullptr;
    }
    // Group 0 is the current settings and any other number the next ones; likewise any kind other
    // than 0 is taken as the trigger below. Callers have to limit the kind themselves, as
    // MemberNativeSupports does.
    const auto g = group == 0 ? TSettingsGroupEx::sgCur : TSettingsGroupEx::sgNext;
    if (kind == 0) {
        return FChannelI->GetSettings(g);
    }
    const auto trigger = Query<IChannelTrigger>(FChannelI);
    return trigger ? trigger->GetSettings(g) : nullptr;
}

HRESULT TWrapperChannelBase::PutMember(std::int32_t kind,
                                       std::int32_t group,
                                       TSettingIndex setting,
                                       std::int64_t value)
{
    const TComPtr<ISettings> settings = MemberSettings(kind, group);
    // A member that has ended, or one without a trigger when kind 1 is asked, answers
    // E_ACCESSDENIED just as a refused write would.
    return settings ? settings->Put(setting, value) : E_ACCESSDENIED;
}

HRESULT TWrapperChannelBase::GetMember(std::int32_t kind,
                                       std::int32_t group,
                                       TSettingIndex setting,
                                       std::int64_t &value)
{
    // The temporary reference returned by MemberSettings lives until the whole call has finished,
    // so the raw pointer stays valid while the setting is read.
    return combi_detail::ReadSettingOr(
        MemberSettings(kind, group).Get(), setting, value, E_ACCESSDENIED);
}

// Splits the options into kind and direction and asks the matching member settings. With group 1,
// options 0x0100 reads the get mask of the next trigger settings; 0x0200 has kind 2 and yields an
// empty mask.
TSettingMask TWrapperChannelBase::MemberNativeSupports(std::int32_t group, std::uint32_t options) const
{
    const std::uint32_t kind = KindOf(options);
    if (kind > 1) {
        return {};
    }
    const TComPtr<ISettings> settings = MemberSettings(static_cast<std::int32_t>(kind), group);
    if (!settings) {
        return {};
    }
    return (options & 1) != 0 ? settings->GetNativeSupportsSet() : settings->GetNativeSupportsGet();
}

WideString TWrapperChannelBase::PostFixName(WideString name, TNameFlags options) const
{
    if (options.Contains(TNameFlag::nfPostFix) && FChannelI) {
        if (const auto object = Query<IJXObject>(FChannelI)) {
            TNameFlags memberOptions = options;
            // The prefix is suppressed at most for the wrapper's own part; the member's name is
            // asked without that option. A wrapper named Ch1 over a member named Scope Ch2 becomes
            // "Ch1 [ Scope Ch2 ]".
            memberOptions.Exclude(TNameFlag::nfNoPrefix);
            name += u" [ " + object->GetName(0, memberOptions) + u" ]";
        }
    }
    return name;
}

void TWrapperChannelBase::LoadDemoSignal(TIFFStream *aIFF, PChunkItem aChunk)
{
    if (const auto demo = Query<IDemoChannel>(FChannelI)) {
        demo->LoadDemoSignal(aIFF, aChunk);
    }
}

void TWrapperChannelBase::MemberChannelChanged(TObject *, IInterface *, std::uint32_t changes)
{
    // Listeners called below may drop the last outside reference to the wrapper; this one holds it
    // until the method returns.
    const TComPtr<IInterface> keepAlive(FSelf->Self());
    // The changing state separates the first delivery from the rest. When channel A delivers
    // first, it clears the base and announces the change on its siblings; when B delivers, it is
    // already changing and goes straight to Changed, so the base A's data may have set survives.
    if ((changes & ChangeNewData) != 0 && !FSelf->GetIsChanging()) {
        // The first block of a measurement: the next channel asked fixes the new time axis.
        if (TCombiHW *combi = Combi()) {
            // CombiBase answers a reference, so this clears the shared field itself. It has to
            // happen before Changed, whose listeners may ask for data at once.
            combi->CombiBase() = nullptr;
        }
        ChangingForNewData();
    }
    FSelf->Changed(changes);
}

void TWrapperChannelBase::MemberChannelHiding(TObject *)
{
    const TComPtr<IInterface> keepAlive(FSelf->Self());
    // Must come before FChannelI is cleared: SetSettingsHandlers returns early without it and the
    // member would keep its handlers on this wrapper. HideNotify also runs while the member
    // references are still set.
    DisconnectMember();
    FSelf->HideNotify();
    FChannelSourceI = nullptr;
    FChannelI = nullptr;
}

void TWrapperChannelBase::MemberCurrentChanged(IInterface *, TSettingMask changes)
{
    // The member's mask is raised again on the wrapper's own settings object, so clients that
    // subscribed to the wrapper hear of changes made directly on the member.
    FSelf->ChannelSettingsObject(TSettingsGroup::sgCur)->Changed(changes);
}

void TWrapperChannelBase::MemberNextChanged(IInterface *, TSettingMask changes)
{
    FSelf->ChannelSettingsObject(TSettingsGroup::sgNext)->Changed(changes);
}

void TWrapperChannelBase::MemberTriggerCurrentChanged(IInterface *, TSettingMask changes)
{
    // A wrapper over the plain channel base fails this cast and the notice is dropped, since it
    // has no trigger to pass it to.
    if (auto *channel = dynamic_cast<TCustomTriggerChannel *>(FSelf)) {
        channel->Trigger()->CurrentChanged(changes);
    }
}

void TWrapperChannelBase::MemberTriggerNextChanged(IInterface *, TSettingMask changes)
{
    if (auto *channel = dynamic_cast<TCustomTriggerChannel *>(FSelf)) {
        channel->Trigger()->NextChanged(changes);
    }
}

void TWrapperChannelBase::MemberConnectionTestChanged(IInterface *, TSettingMask changes)
{
    // ConnectMember adds the handler before it creates the object, so a notice arriving in between
    // finds this still null.
    if (FConnectionTest) {
        FConnectionTest->Changed(changes);
    }
}

HRESULT TWrapperChannelBase::PutConnectionTest(TSettingIndex setting, std::int64_t value)
{
    return FChannelConnectionTestI ? FChannelConnectionTestI->Put(setting, value) : E_ACCESSDENIED;
}

HRESULT TWrapperChannelBase::GetConnectionTest(TSettingIndex setting, std::int64_t &value)
{
    return combi_detail::ReadSettingOr(
        FChannelConnectionTestI.Get(), setting, value, E_ACCESSDENIED);
}

TSettingMask TWrapperChannelBase::ConnectionTestNativeSupports(std::uint32_t options)
{
    // Follows the same rule as MemberNativeSupports: bit 0 of the options picks the set mask,
    // otherwise the get mask is answered. The kind byte is not looked at here.
    if (!FChannelConnectionTestI) {
        return {};
    }
    return (options & 1) != 0 ? FChannelConnectionTestI->GetNativeSupportsSet()
                              : FChannelConnectionTestI->GetNativeSupportsGet();
}

namespace {

// Every channel of the combination announces a change before the first one delivers.
void AnnounceNewData(TCombiHW *combi, bool enabledOnly)
{
    if (!combi) {
        return;
    }
    // The channels are collected with strong references before any is told, because a listener of
    // Changing may alter the combination's channel list during the loop.
    std::vector<TComPtr<IChannel>> channels;
    for (std::int32_t c = 0; c < combi->GetChannelCount(); ++c) {
        channels.push_back(combi->GetChannel(c));
    }
    for (const TComPtr<IChannel> &channel : channels) {
        auto *object = dynamic_cast<TCustomChannel *>(channel.Get());
        if (!object) {
            continue;
        }
        if (enabledOnly) {
            // The next settings decide whether a channel counts as enabled; one without such
            // settings is passed over.
            TChannelSettings *next = object->ChannelSettingsObject(TSettingsGroup::sgNext);
            if (!next || !next->GetEnabled()) {
                continue;
            }
        }
        object->Changing();
    }
}

// Calls the given getter on the member's source, or answers the fallback when there is none. The
// fallback is an argument, so callers have computed it in either case.
double SourceValue(const TComPtr<ISource> &source, double (ISource::*get)(), double fallback)
{
    return source ? ((*source).*get)() : fallback;
}

} // namespace

// The channel base is constructed first, so the pointer handed to TWrapperChannelBase already
// refers to a finished base object. Destruction runs the other way round, and DisconnectMember
// still finds that base alive.
template <class TChannelBase>
TWrapperChannelOf<TChannelBase>::TWrapperChannelOf(TCombiHW *owner,
                                                   std::int32_t nChan,
                                                   IChannel *aChannel)
    : TChannelBase(owner, nChan)
    , TWrapperChannelBase(this, owner, aChannel)
{}

template <class TChannelBase>
TWrapperChannelOf<TChannelBase>::~TWrapperChannelOf() = default;

template <class TChannelBase>
HRESULT TWrapperChannelOf<TChannelBase>::QueryInterface(const TGUID &iid, void **obj) noexcept
{
    // The connection test interface is answered here alone; without a member test the request ends
    // with null and E_NOINTERFACE and the channel base is not asked.
    if (iid == IChannelConnectionTest::IID) {
        if (!FConnectionTest) {
            *obj = nullptr;
            return E_NOINTERFACE;
        }
        return FConnectionTest->QueryInterface(iid, obj);
    }
    return TChannelBase::QueryInterface(iid, obj);
}

template <class TChannelBase>
void TWrapperChannelOf<TChannelBase>::CreateSubObjects()
{
    // The base goes first because ConnectMember hooks up handlers that write into the settings
    // objects made here.
    TChannelBase::CreateSubObjects();
    ConnectMember();
    // The qualified call bypasses the virtual override, which would write the gain straight back
    // to the member it was just read from.
    this->TCustomChannel::SetProbeGain(FChannelI ? FChannelI->GetProbeGain() : 1.0);
}

template <class TChannelBase>
void TWrapperChannelOf<TChannelBase>::InitSubObjects()
{
    // Names TCustomSource directly and so passes over the initialisation of the channel classes in
    // between.
    this->TCustomSource::InitSubObjects();
    // Empty options leave out the post-fix, so the description holds the channel's own name
    // without the member's.
    this->SetDescription(GetName(0, {}));
}

template <class TChannelBase>
void TWrapperChannelOf<TChannelBase>::BeforeDestruction() noexcept
{
    // The member is let go first, so its events cannot reach a channel whose base is already being
    // taken down.
    DisconnectMember();
    TChannelBase::BeforeDestruction();
}

template <class TChannelBase>
WideString TWrapperChannelOf<TChannelBase>::GetName(std::int32_t nDepth, TNameFlags options) const
{
    return PostFixName(this->TCustomChannel::GetName(nDepth, options), options);
}

template <class TChannelBase>
double TWrapperChannelOf<TChannelBase>::GetMinVal()
{
    return SourceValue(FChannelSourceI, &ISource::GetMinVal, this->TCustomChannel::GetMinVal());
}

template <class TChannelBase>
double TWrapperChannelOf<TChannelBase>::GetMaxVal()
{
    return SourceValue(FChannelSourceI, &ISource::GetMaxVal, this->TCustomChannel::GetMaxVal());
}

template <class TChannelBase>
std::int64_t TWrapperChannelOf<TChannelBase>::GetDataSize()
{
    // Without a source the size is 0 and GetDataPointer answers null, so the pair stays consistent
    // for a reader.
    return FChannelSourceI ? FChannelSourceI->GetDataSize() : 0;
}

template <class TChannelBase>
void *TWrapperChannelOf<TChannelBase>::GetDataPointer()
{
    return FChannelSourceI ? FChannelSourceI->GetDataPointer() : nullptr;
}

template <class TChannelBase>
double TWrapperChannelOf<TChannelBase>::GetProbeGain()
{
    return FChannelI ? FChannelI->GetProbeGain() : this->TCustomChannel::GetProbeGain();
}

template <class TChannelBase>
void TWrapperChannelOf<TChannelBase>::SetProbeGain(double value)
{
    if (FChannelI) {
        FChannelI->SetProbeGain(value);
    }
    // The wrapper keeps its own copy as well, which GetProbeGain answers once the member has
    // ended.
    this->TCustomChannel::SetProbeGain(value);
}

template <class TChannelBase>
std::uint32_t TWrapperChannelOf<TChannelBase>::LoadData(TIFFStream *aIFF,
                                                        PChunkItem aChunk,
                                                        std::uint32_t dwOptions)
{
    const std::uint32_t result = TChannelBase::LoadData(aIFF, aChunk, dwOptions);
    LoadDemoSignal(aIFF, aChunk);
    return result;
}

// The template bodies exist only in this file, and the header declares these two instantiations
// extern. Another channel base needs a line in both places.
template class TWrapperChannelOf<TCustomChannel>;
template class TWrapperChannelOf<TCustomTriggerChannel>;

TSettingMask TWrapperChannel::GetNativeSupportsCurrent(std::uint32_t options)
{
    // This wrapper has no trigger, so a query for kind 1, such as 0x0100, gets an empty mask even
    // when the member could support it.
    return KindOf(options) == 0 ? MemberNativeSupports(0, options) : TSettingMask();
}

TSettingMask TWrapperChannel::GetNativeSupportsNext(std::uint32_t options)
{
    return KindOf(options) == 0 ? MemberNativeSupports(1, options) : TSettingMask();
}

void TWrapperChannel::ChangingForNewData()
{
    // Only channels enabled in their next settings are announced; the trigger wrapper below
    // announces every channel of the combination.
    AnnounceNewData(Combi(), /*enabledOnly=*/true);
}

TComPtr<IJXData> TWrapperTriggerChannel::GetData()
{
    // The block is kept until Changed reports new data, so repeated calls answer the same object
    // and the shared base is consulted once per block.
    if (FData) {
        return FData;
    }
    const auto source = Query<ISource2>(FChannelSourceI);
    TCombiHW *combi = Combi();
    if (!source || !combi) {
        FData = TCustomTriggerChannel::GetData();
        return FData;
    }
    TComPtr<IJXData> data = source->GetData();
    // An empty answer is not cached and leaves the shared base alone, so a later call asks the
    // member again.
    if (!data) {
        return nullptr;
    }
    // A reference into the combination: assigning to it sets the base for the sibling channels
    // too. If channel 2 is asked first, its block's base is stored here; channel 1 then finds it
    // set and has its own block put on that base by DataWithBase.
    TComPtr<IJXData> &base = combi->CombiBase();
    if (base) {
        data = DataWithBase(data.Get(), base);
    } else {
        base = data->GetBase();
    }
    FData = data;
    return FData;
}

void TWrapperTriggerChannel::Changed(std::uint32_t dwChanges)
{
    if ((dwChanges & ChangeNewData) != 0) {
        // The old block goes before the base class tells its listeners, since one that calls
        // GetData from there would otherwise receive the previous measurement.
        FData = nullptr;
    }
    TCustomTriggerChannel::Changed(dwChanges);
}

TSettingMask TWrapperTriggerChannel::GetNativeSupportsCurrent(std::uint32_t options)
{
    // The kind is passed on unfiltered, so trigger queries reach the member's channel trigger.
    return MemberNativeSupports(0, options);
}

TSettingMask TWrapperTriggerChannel::GetNativeSupportsNext(std::uint32_t options)
{
    return MemberNativeSupports(1, options);
}

void TWrapperTriggerChannel::ChangingForNewData()
{
    AnnounceNewData(Combi(), /*enabledOnly=*/false);
}

} // namespace kelvara
