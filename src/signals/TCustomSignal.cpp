/*
 * Gives every signal of the graph its change notification, its container link, its copying and its
 * saved fields. Changes go through one event source, FSourceEvents, which collects them while
 * held. Loading is bracketed by BeforeLoad and AfterLoad, so that setters called in between report
 * once at the end. Clone reuses saving and loading through a memory stream, so a field that
 * SaveData and LoadData leave out is not copied by this class. User actions are registered by name
 * as interface items and published in the tables at the end.
 */
#include "signals/TCustomSignal.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "foundation/TCustomSourceEventsSrc.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/PublishedMembers.h"
#include "platform/rtl/SoftCheck.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/IHelpServices.h"
#include "signals/SignalChunkIDs.h"
#include "signals/SignalFlags.h"
#include "signals/TActiveSignals.h"

#include <thread>
#include <typeinfo>

namespace kelvara {

namespace {

constexpr TFourChars ChunkAutoCreated = TFourChars::FromText("AUCR");
constexpr TFourChars ChunkAlias = TFourChars::FromText("AKA ");
constexpr TFourChars ChunkName = TFourChars::FromText("NAME");
constexpr TFourChars ChunkNameShort = TFourChars::FromText("NMSH");
constexpr TFourChars ChunkNumber = TFourChars::FromText("NUM ");

#ifndef NDEBUG
// Recorded by the thread that runs this file's static initialisation; CheckMainThread compares
// against it in debug builds.
const std::thread::id gSignalThread = std::this_thread::get_id();
#endif

bool HelpFileExists()
{
    IHelpServices *services = GetHelpServices();
    return services != nullptr && services->HelpFileExists();
}

// Frees a chunk stream whichever way the scope ends.
struct TIFFStreamScope
{
    TIFFStream *IFF;
    ~TIFFStreamScope() { IFF->Free(); }
};

} // namespace

void TCustomSignal::CheckMainThread() noexcept
{
#ifndef NDEBUG
    (void)KELVARA_SOFT_CHECK(std::this_thread::get_id() == gSignalThread,
                             "signal graph used off the main thread");
#endif
}

TCustomSignal::TCustomSignal(IInterface *controller)
    : TInterfaced(controller)
    , FSourceEvents(std::make_unique<TSourceEventsSrc>(Self(), ConnectionPoints()))
{}

TCustomSignal::~TCustomSignal() = default;

void TCustomSignal::AfterConstruction()
{
    // Stays ahead of the inherited step, so that what a subclass makes in AfterClone exists when
    // CreateSubObjects registers the actions.
    AfterClone();
    TInterfaced::AfterConstruction();
}

void TCustomSignal::CreateSubObjects()
{
    TInterfaced::CreateSubObjects();
    // The names registered here are the same strings as in the published tables at the end of the
    // file; rename both together.
    InterfaceItems().RegisterInterfaceItem(this, "Alias", 0x10012D, 1800);
    InterfaceItems().RegisterInterfaceItem(this, "Duplicate", 0x100197, 1300);
    InterfaceItems().RegisterInterfaceItem(this, "Delete", 0x1000D2, 1100);
}

bool TCustomSignal::GetIsChanging()
{
    return FSourceEvents->IsChanging();
}

TComPtr<IInterface> TCustomSignal::GetContainer()
{
    return FContainer ? TComPtr<IInterface>(FContainer->IFace()) : nullptr;
}

void TCustomSignal::SetContainer(IInterface *value)
{
    TComPtr<IInterface> identity;
    if (value != nullptr) {
        // Asks for the IInterface identity, so the link does not depend on which interface of the
        // container the caller passed. Null drops the link.
        identity = Query<IInterface>(value);
    }
    if (!identity) {
        FContainer.reset();
        return;
    }
    if (!FContainer) {
        FContainer = CreateOwned<TObjectRef>();
    }
    FContainer->SetIFace(identity.Get());
}

std::uint32_t
TCustomSignal::LoadFromIFFStream(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    return TJxObjectEx::LoadFromIFFStream(aIFF, aChunk, dwOptions);
}

std::uint32_t TCustomSignal::SaveToIFFStream(TIFFStream *aIFF,
                                             PChunkItem &aChunk,
                                             bool &bParentChunk,
                                             std::uint32_t dwOptions)
{
    return TJxObjectEx::SaveToIFFStream(aIFF, aChunk, bParentChunk, dwOptions);
}

std::string TCustomSignal::GetTraceName() const
{
    const std::string name = ClassName();
    // Drops the leading letter of the class name: "TCustomSink" becomes "CustomSink". The empty
    // test is needed because substr(1) raises on an empty string.
    return name.empty() ? name : name.substr(1);
}

TComPtr<ISignal> TCustomSignal::Clone(bool bData)
{
    const std::uint32_t options = bData ? 0 : LoadSaveWithoutData;
    TCustomSignal *copy = NewInstance();
    // Takes a reference before anything can raise, so a failed check, save or load releases the
    // half-made copy.
    const TComPtr<ISignal> result(copy);
    // A class that does not make its own kind would hand out a copy of its base.
    if (typeid(*copy) != typeid(*this)) {
        throw EInvalidCast();
    }
    TMemoryStream stream;
    // Declared after the stream it writes to and therefore freed before it.
    const TIFFStreamScope iff{CreateObject<TIFFStream>(&stream, false, false)};
    // Passed by reference to the save, which may move it; the load then starts from wherever the
    // save left it.
    PChunkItem chunk = iff.IFF->Root();
    bool parentChunk = true;
    (void)SaveToIFFStream(iff.IFF, chunk, parentChunk, options);
    (void)copy->LoadFromIFFStream(iff.IFF, chunk, options);
    // A copy of a signal in use is in use too.
    if (TActiveSignals *active = FindActiveSignals();
        active != nullptr && active->IsInList(Self())) {
        active->Add(result.Get());
    }
    return result;
}

std::uint32_t TCustomSignal::GetPendingChanges()
{
    return FSourceEvents->PendingChanges();
}

void TCustomSignal::Changing()
{
    FSourceEvents->DoChanging();
}

void TCustomSignal::Changed(std::uint32_t dwChanges)
{
    CheckMainThread();
    FSourceEvents->DoChanged(dwChanges);
}

void TCustomSignal::HoldChanges(bool bFireChanging)
{
    FSourceEvents->HoldChanges(bFireChanging);
}

void TCustomSignal::ReleaseChanges()
{
    FSourceEvents->ReleaseChanges();
}

void TCustomSignal::HoldAllChanges(bool bFireChanging)
{
    // Every call needs its own ReleaseAllChanges, because signal and interface items are held
    // separately.
    HoldChanges(bFireChanging);
    InterfaceItems().HoldChanges();
}

void TCustomSignal::ReleaseAllChanges()
{
    ReleaseChanges();
    InterfaceItems().ReleaseChanges();
}

void TCustomSignal::Delete()
{
    // The object is not destroyed here: holders are told to let go, and the last reference ends
    // it. TCustomSink extends the notification to drop its sources.
    HideNotify();
}

void TCustomSignal::Duplicate()
{
    (void)Clone(/*bData=*/true);
}

void TCustomSignal::ShowHelp()
{
    if (IHelpServices *services = GetHelpServices()) {
        services->ShowHelp(GetHelpContext());
    }
}

void TCustomSignal::SetName(const WideString &value)
{
    if (value == GetPlainName()) {
        return;
    }
    TInterfaced::SetName(value);
    Changed(ChangeName);
}

void TCustomSignal::SetAlias(const WideString &value)
{
    if (value == GetAlias()) {
        return;
    }
    TInterfaced::SetAlias(value);
    Changed(ChangeName);
    // The graph learns of a new alias through ChangeName; the "Alias" interface item has its own
    // notice and would otherwise keep showing the old text.
    InterfaceItems().Changed("Alias");
}

void TCustomSignal::SetHelpContext(std::int32_t value)
{
    // Acts only when the context switches between zero and non-zero: 0 to 5 adds the action, 5 to
    // 7 leaves it alone, 7 to 0 removes it. The test needs the old context, so the inherited
    // setter has to run last.
    if (HelpFileExists() && (value != 0) != (GetHelpContext() != 0)) {
        if (value != 0) {
            InterfaceItems().RegisterInterfaceItem(this, "ShowHelp", 0x1000BD, 1200);
            InterfaceItems().SetGroupable("ShowHelp", false);
        } else {
            InterfaceItems().UnRegisterInterfaceItem("ShowHelp");
        }
    }
    TInterfaced::SetHelpContext(value);
}

void TCustomSignal::SetCatalogueEntry(std::uint32_t nameID,
                                      std::uint32_t descriptionID,
                                      std::int32_t helpContext,
                                      std::int32_t imageIndex)
{
    FImageIndex = imageIndex;
    SetNameID(nameID);
    SetDescriptionID(descriptionID);
    // Goes through the overridden setter, so a non-zero context can also add the "ShowHelp"
    // action.
    SetHelpContext(helpContext);
}

void TCustomSignal::SetActionHolder(std::unique_ptr<TObject> holder) noexcept
{
    FActionHolder = std::move(holder);
}

void TCustomSignal::BeforeLoad(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t &dwOptions)
{
    TInterfaced::BeforeLoad(aIFF, aChunk, dwOptions);
    // Matched by the ReleaseChanges in AfterLoad; without it, each setter called during a load
    // would report on its own.
    HoldChanges(false);
}

void TCustomSignal::AfterLoad(TIFFStream *aIFF,
                              PChunkItem aChunk,
                              std::uint32_t dwOptions,
                              std::uint32_t &result)
{
    // Stored before the release, so that a listener told of the load can already read
    // LastLoadResult.
    FLastLoadResult = result;
    ReleaseChanges();
    TInterfaced::AfterLoad(aIFF, aChunk, dwOptions, result);
}

std::uint32_t TCustomSignal::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::LoadData(aIFF, aChunk, dwOptions);
    TIFFHelper fields(aIFF, aChunk);
    // A missing field reads as the default given here, so loading into a used object also resets
    // its flag and alias. The defaults must equal those in SaveData.
    SetAutoCreated(fields.ReadLongBool(ChunkAutoCreated, false));
    SetAlias(fields.ReadWS(ChunkAlias, {}));
    return result;
}

std::uint32_t TCustomSignal::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::SaveData(aIFF, aChunk, dwOptions);
    TIFFHelper fields(aIFF, aChunk);
    fields.WriteLongBoolDef(ChunkAutoCreated, GetAutoCreated(), false);
    fields.WriteWSDef(ChunkAlias, GetAlias(), {});
    // Name, short name, class and number are written for the file's sake; LoadData here does not
    // read them back.
    fields.WriteWSDef(ChunkName, GetPlainName(), {});
    fields.WriteWSDef(ChunkNameShort, GetNameShort(), {});
    fields.WriteGUIDDef(SignalChunkClassID, GetClassGUID(), ClassGUID());
    fields.WriteDWORD(ChunkNumber, GetNumber(), /*replaceIfPresent=*/true);
    return result;
}

constexpr TPublishedProperty CustomSignalProperties[] = {
    PublishedProperty<&TCustomSignal::GetAlias, &TCustomSignal::SetAlias>("Alias",
                                                                          TypeInfoWideString)};
constexpr TPublishedMethod CustomSignalMethods[] = {
    PublishedMethod<&TCustomSignal::Duplicate>("Duplicate"),
    PublishedMethod<&TCustomSignal::Delete>("Delete"),
    PublishedMethod<&TCustomSignal::ShowHelp>("ShowHelp")};
// TCustomSink::Published names this table as its parent. Being constinit, it is ready before any
// dynamic initialiser runs.
constinit const TPublishedClass TCustomSignal::Published{
    &TObject::Published, CustomSignalProperties, CustomSignalMethods};

} // namespace kelvara
