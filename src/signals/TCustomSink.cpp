/*
 * Keeps a sink's list of sources in step with two other records: the event subscription to each
 * source and the source's own list of sinks. Connecting adds the entry, subscribes, then asks the
 * source to list the sink, and undoes its part if the source refuses or does not count the
 * connection. Disconnecting removes both records before telling the source. The two mark flags
 * stop the partner's call back from starting the same work again. Events from sources arrive
 * through FEventSink and are passed on under a hold, by default reduced to the name change. Hiding
 * and destruction both disconnect the sources first.
 */
#include "signals/TCustomSink.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/TextTable.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "platform/rtl/PublishedMembers.h"
#include "signals/IObjectPicker.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"
#include "signals/TCustomSignal_p.h"
#include "signals/TMarkScope.h"

#include <algorithm>

namespace kelvara {

using signal_detail::THoldBoth;

namespace {

constexpr TFourChars ChunkDeleteOnNoSources = TFourChars::FromText("DNSO");

} // namespace

// The sink's event sink, which may end while one of its own events is under way (a sink
// that ends itself on a source's change): Free lets it go once the event's caller lets go.
class TCustomSink::TSourcesEventSink final : public TSourceEventsMultiSink
{
public:
    void Free() noexcept
    {
        try {
            DisconnectAll();
        } catch (...) {
            // A failed unadvise cannot stop the sink's end.
        }
        DeleteWhenUnheld();
    }
};

TCustomSink::TCustomSink(IInterface *controller)
    : TSignalInterfaced(controller)
    , FEventSink(CreateOwned<TSourcesEventSink>())
{
    FEventSink->OnSourceChanging = TChangingEvent(this, &TCustomSink::SourceChanging);
    FEventSink->OnSourcesChanging = TNotifyEvent(this, &TCustomSink::SourcesChanging);
    FEventSink->OnSourceChanged = TChangedEvent(this, &TCustomSink::SourceChangedEvent);
    FEventSink->OnSourcesChanged = TNotifyEvent(this, &TCustomSink::SourcesChanged);
    // A sink class names itself in its own constructor, after this one.
    SetNameID(0x10001F);
}

TCustomSink::~TCustomSink() = default;

TSourceEventsMultiSink &TCustomSink::EventSink() noexcept
{
    return *FEventSink;
}

void TCustomSink::CreateSubObjects()
{
    TSignalInterfaced::CreateSubObjects();
    InterfaceItems().RegisterInterfaceItem(this, "DisconnectAllSources", 0x100024, 2500);
    InterfaceItems().RegisterInterfaceItem(this, "DisconnectSourcesDialog", 0x100022, 2500);
    // A new sink has no sources; from here on UpdateSourceActions keeps both states current.
    InterfaceItems().SetEnabled({"DisconnectAllSources", "DisconnectSourcesDialog"}, false);
    InterfaceItems().SetGroupable("DisconnectSourcesDialog", false);
    InterfaceItems().SetVisible("DisconnectSourcesDialog", FMaxSourceCount != 1);
}

void TCustomSink::ExchangeSources(std::int32_t a, std::int32_t b) noexcept
{
    const auto count = static_cast<std::int32_t>(FSources.size());
    // Indexes outside the list are ignored. Only the order changes: subscriptions stay and no
    // change is reported.
    if (a < 0 || b < 0 || a >= count || b >= count) {
        return;
    }
    std::swap(FSources[static_cast<std::size_t>(a)], FSources[static_cast<std::size_t>(b)]);
}

TCustomSignal *TCustomSink::NewInstance() const
{
    return CreateObject<TCustomSink>();
}

TComPtr<ISource> TCustomSink::GetSource(std::int32_t nIndex)
{
    if (nIndex < 0 || nIndex >= GetSourceCount()) {
        return nullptr;
    }
    return FSources[static_cast<std::size_t>(nIndex)];
}

std::int32_t TCustomSink::GetSourceCount()
{
    return static_cast<std::int32_t>(FSources.size());
}

std::int32_t TCustomSink::IndexOfSource(ISource *aSource) const noexcept
{
    for (std::size_t i = 0; i < FSources.size(); ++i) {
        if (FSources[i].Get() == aSource) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

bool TCustomSink::Compatible(ISource *aSource)
{
    // A mask of 0 accepts every type; otherwise one common bit is enough. With a mask of 0x6, a
    // source of type 0x4 fits and one of type 0x1 does not. The source must not be null.
    const bool typeFits =
        FSupportedDataTypesSI == 0 || (aSource->GetDataTypeSI() & FSupportedDataTypesSI) != 0;
    return typeFits && (FMultiConnect || IndexOfSource(aSource) < 0);
}

bool TCustomSink::IsInput(ISource *aSource, bool bOnlyDirect)
{
    return IsInputOf(aSource, SinkInterface(), bOnlyDirect);
}

std::int32_t TCustomSink::ConnectSource(ISource *aSource)
{
    CheckMainThread();
    // The source may call back from its ConnectSink; the nested call answers ConnectDone and
    // leaves the work to the outer one.
    if (FIsConnecting) {
        return ConnectDone;
    }
    if (aSource == nullptr) {
        return ConnectNoPartner;
    }
    const TMarkScope connecting(FIsConnecting);
    if (!FMultiConnect && IndexOfSource(aSource) >= 0) {
        return ConnectDone;
    }
    // A limit of 0 means no limit. With a limit of 2 and two sources listed, a third gets
    // ConnectMaxReached.
    if (FMaxSourceCount != 0 && GetSourceCount() >= FMaxSourceCount) {
        return ConnectMaxReached;
    }
    // Partners and listeners run from here on and may drop the last outside reference to this
    // sink.
    const TComPtr<IInterface> keepAlive(Self());
    if (!Compatible(aSource)) {
        return ConnectNotCompatible;
    }
    // Declared after keepAlive, so the held changes are delivered while the sink is still alive.
    const THoldBoth holds(SinkInterface(), aSource);
    // Entry and subscription come before the partner is asked, so the source already finds itself
    // listed here during ConnectSink.
    FSources.emplace_back(aSource);
    try {
        FEventSink->Connect(aSource);
    } catch (...) {
        // Only the list needs undoing, as the subscription itself failed; the new entry is still
        // the last one.
        FSources.pop_back();
        throw;
    }
    std::int32_t result = ConnectDone;
    try {
        result = aSource->ConnectSink(SinkInterface());
    } catch (...) {
        // A partner that listed this sink before it raised keeps the connection.
        if (!InStepWith(aSource)) {
            RemoveLastEntry(aSource);
        }
        throw;
    }
    // A success code alone is not enough; the source must also list this sink.
    if (result != ConnectDone || !InStepWith(aSource)) {
        RemoveLastEntry(aSource);
        return result;
    }
    // Runs under the holds, so the name change goes out when they are released, while
    // OnConnectSource is called at once.
    SourceConnected();
    return ConnectDone;
}

bool TCustomSink::InStepWith(ISource *aSource)
{
    // Compares counts because FMultiConnect allows repeated entries: if this sink lists the source
    // twice and the source lists the sink once, 1 >= 2 fails and the newest entry is taken back.
    return signal_detail::PartnerInStep(
        FSources, aSource, SinkInterface(), &ISource::GetSinkCount, &ISource::GetSink);
}

void TCustomSink::RemoveLastEntry(ISource *aSource) noexcept
{
    // Takes the newest entry, so earlier connections to the same source keep their place.
    signal_detail::RemoveLast(FSources, aSource);
    try {
        FEventSink->Disconnect(aSource);
    } catch (...) {
        // The subscription is gone even when the unadvise reports a failure.
    }
}

std::int32_t TCustomSink::DisconnectSource(ISource *aSource)
{
    CheckMainThread();
    if (aSource == nullptr) {
        return ConnectNoPartner;
    }
    // Set while the source is being told below; its call back to this sink then ends here.
    if (FIsDisconnecting) {
        return ConnectDone;
    }
    const TComPtr<IInterface> keepAlive(Self());
    // The list entry erased below may hold the last reference, yet the source is still needed for
    // DisconnectSink.
    const TComPtr<ISource> keepSource(aSource);
    const std::int32_t index = IndexOfSource(aSource);
    if (index < 0) {
        return ConnectDone;
    }
    std::int32_t result = ConnectDone;
    {
        const TMarkScope disconnecting(FIsDisconnecting);
        // The handler runs while the source is still listed and subscribed, so the index is valid
        // for it.
        SourceDisconnecting(index);
        // The handler may have changed the list.
        const std::int32_t current = IndexOfSource(aSource);
        if (current < 0) {
            return ConnectDone;
        }
        FEventSink->Disconnect(aSource);
        FSources.erase(FSources.begin() + current);
        result = aSource->DisconnectSink(SinkInterface());
    }
    // Outside the marked block on purpose: the handler may disconnect further sources and the sink
    // may delete itself, and both need DisconnectSource to work again.
    SourceDisconnected();
    return result;
}

std::int32_t TCustomSink::DisconnectDownTo(std::int32_t keep)
{
    const TComPtr<IInterface> keepAlive(Self());
    // Removes from the end, so the oldest connections survive: with A, B, C and keep = 1, C goes
    // first, then B.
    while (GetSourceCount() > keep) {
        const std::int32_t before = GetSourceCount();
        const TComPtr<ISource> last = FSources.back();
        const std::int32_t result = DisconnectSource(last.Get());
        if (result != ConnectDone) {
            return result;
        }
        // A disconnect nested in another returns ConnectDone without removing anything; without
        // this test the loop would never end.
        if (GetSourceCount() >= before) {
            break;
        }
    }
    return ConnectDone;
}

std::int32_t TCustomSink::DisconnectSources()
{
    return DisconnectDownTo(0);
}

void TCustomSink::SetMaxSourceCount(std::int32_t value)
{
    if (value == FMaxSourceCount) {
        return;
    }
    // A value of 0 lifts the limit and disconnects nothing. Going from three sources to a limit of
    // 1 keeps the first.
    if (value > 0) {
        (void)DisconnectDownTo(value);
    }
    FMaxSourceCount = value;
    InterfaceItems().SetVisible("DisconnectSourcesDialog", value == 0 || value > 1);
}

void TCustomSink::UpdateSourceActions()
{
    InterfaceItems().SetEnabled("DisconnectAllSources", !FSources.empty());
    // Choosing among sources makes sense only from two on; with a single one, only
    // "DisconnectAllSources" is enabled.
    InterfaceItems().SetEnabled("DisconnectSourcesDialog", FSources.size() > 1);
}

void TCustomSink::SourceConnected()
{
    UpdateSourceActions();
    Changed(ChangeName);
    if (OnConnectSource) {
        OnConnectSource(this);
    }
}

void TCustomSink::SourceDisconnecting(std::int32_t nIndex)
{
    if (OnDisconnectingSource) {
        OnDisconnectingSource(this, nIndex);
    }
}

void TCustomSink::SourceDisconnected()
{
    UpdateSourceActions();
    Changed(ChangeName);
    if (OnDisconnectedSource) {
        OnDisconnectedSource(this);
    }
    // Tested after the handler, so a handler that connects a replacement source keeps the sink
    // from being deleted.
    if (FDeleteOnNoSources && FSources.empty()) {
        Delete();
    }
}

void TCustomSink::SourceChanging(TObject * /*sender*/, IInterface * /*aSource*/) {}

void TCustomSink::SourcesChanging(TObject * /*sender*/) {}

void TCustomSink::SourceChangedEvent(TObject * /*sender*/,
                                     IInterface *aSource,
                                     std::uint32_t dwChanges)
{
    const TComPtr<ISource> source = Query<ISource>(aSource);
    // However many changes SourceChanged reports, listeners get them together at the release. The
    // catch block must release too, or the sink would stay held after an exception.
    HoldChanges(false);
    try {
        SourceChanged(source.Get(), dwChanges);
    } catch (...) {
        ReleaseChanges();
        throw;
    }
    ReleaseChanges();
}

void TCustomSink::SourcesChanged(TObject * /*sender*/) {}

void TCustomSink::SourceChanged(ISource * /*aSource*/, std::uint32_t dwChanges)
{
    // The sink's name can contain its sources' names, so a renamed source renames the sink; all
    // other flags are masked out.
    Changed(dwChanges & ChangeName);
}

WideString
TCustomSink::GetSourceNames(IInterface * /*aOutput*/, std::int32_t nDepth, TNameFlags options) const
{
    if (FSources.empty()) {
        return {};
    }
    // A caller may suppress the prefix for its own name, but the names inside the brackets get
    // theirs back.
    const TNameFlags sourceOptions = options - TNameFlags{TNameFlag::nfNoPrefix};
    WideString names = u"( ";
    for (std::size_t i = 0; i < FSources.size(); ++i) {
        if (i > 0) {
            names += u", ";
        }
        // Two sources A and B give "( A, B )". A source without IJXObject adds no text, but its
        // comma stays.
        const TComPtr<IJXObject> named = Query<IJXObject>(FSources[i].Get());
        if (named) {
            names += named->GetName(nDepth, sourceOptions);
        }
    }
    return names + u" )";
}

WideString TCustomSink::GetName(std::int32_t nDepth, TNameFlags options) const
{
    WideString name = TSignalInterfaced::GetName(nDepth, options);
    if (nDepth == 0) {
        return name;
    }
    // An alias stands for the whole chain, so no source names follow it.
    if (options.Contains(TNameFlag::nfAliasIfAvailable) && !GetAlias().empty()) {
        return name;
    }
    // A positive depth counts down per level: 1 asks the sources with 0, which yields just their
    // own names. A negative depth is passed on unchanged and so never runs out.
    const std::int32_t depth = nDepth > 0 ? nDepth - 1 : nDepth;
    return name
           + GetSourceNames(
               nullptr, depth, options - TNameFlags{TNameFlag::nfNoPrefix, TNameFlag::nfPostFix});
}

void TCustomSink::DisconnectAllSources()
{
    (void)DisconnectSources();
}

void TCustomSink::DisconnectSourcesDialog()
{
    // Disconnecting the last source may delete the sink through FDeleteOnNoSources while the loop
    // is still running.
    const TComPtr<IInterface> keepAlive(Self());
    const WideString caption = GetName(0, {TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort})
                               + u" ; " + UITexts.GetItem(0x100022);
    for (const auto &source : PickPartners(caption, FSources)) {
        (void)DisconnectSource(source.Get());
    }
}

void TCustomSink::HideNotify() noexcept
{
    const TComPtr<IInterface> keepAlive(Self());
    TSignalInterfaced::HideNotify();
    try {
        (void)DisconnectSources();
    } catch (...) {
        // A hide notice reaches every holder; a failing partner cannot stop it.
    }
}

void TCustomSink::BeforeDestruction() noexcept
{
    MarkDestroying();
    try {
        (void)DisconnectSources();
    } catch (...) {
        // The object ends whatever a partner reports.
    }
    // Only after the disconnects, which still use it to unsubscribe. It may outlive this call if
    // one of its events is under way.
    FEventSink.reset();
    TSignalInterfaced::BeforeDestruction();
}

void TCustomSink::AfterLoad(TIFFStream *aIFF,
                            PChunkItem aChunk,
                            std::uint32_t dwOptions,
                            std::uint32_t &result)
{
    // Works on a copy, since handling a pretended change may alter FSources.
    const std::vector<TComPtr<ISource>> sources = FSources;
    for (const auto &source : sources) {
        FEventSink->PretendChanges(source.Get(), ChangeAllProperties);
    }
    // The inherited step releases the hold taken in BeforeLoad, so it comes last and the pretended
    // changes go out together with those of the load.
    TSignalInterfaced::AfterLoad(aIFF, aChunk, dwOptions, result);
}

std::uint32_t TCustomSink::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TSignalInterfaced::LoadData(aIFF, aChunk, dwOptions);
    FDeleteOnNoSources = TIFFHelper(aIFF, aChunk).ReadWordBool(ChunkDeleteOnNoSources, false);
    return result;
}

std::uint32_t TCustomSink::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TSignalInterfaced::SaveData(aIFF, aChunk, dwOptions);
    TIFFHelper(aIFF, aChunk).WriteWordBoolDef(ChunkDeleteOnNoSources, FDeleteOnNoSources, false);
    return result;
}

bool IsInputOf(ISource *aSource, ISink *aSink, bool bOnlyDirect)
{
    const std::int32_t count = aSink->GetSourceCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const TComPtr<ISource> source = aSink->GetSource(i);
        if (source.Get() == aSource) {
            return true;
        }
        if (bOnlyDirect || !source) {
            continue;
        }
        // A processing object is both source and sink, so the search continues upstream through
        // it. With A feeding P and P feeding S, A is an input of S, but not a direct one.
        const TComPtr<ISink> feeding = Query<ISink>(source.Get());
        if (feeding && IsInputOf(aSource, feeding.Get(), false)) {
            return true;
        }
    }
    return false;
}

constexpr TPublishedMethod CustomSinkMethods[] = {
    PublishedMethod<&TCustomSink::DisconnectAllSources>("DisconnectAllSources"),
    PublishedMethod<&TCustomSink::DisconnectSourcesDialog>("DisconnectSourcesDialog")};
constinit const TPublishedClass TCustomSink::Published{
    &TCustomSignal::Published, {}, CustomSinkMethods};

} // namespace kelvara
