/*
 * Presents several member instruments as one. Device and trigger settings arrive through the put
 * and get methods, which all end in PutPart or GetPart and there go either to the combination's
 * own value rules or to the wrapper of a channel. Control and connection test settings, saving and
 * cloning work directly on the members. FMembers is the shared state behind all this, and loops
 * that call into members run over a copy, because such a call may come back and change the list.
 * CreateSubObjects has to run before the settings objects are used, and the destructor takes the
 * connections down in a fixed order.
 */
#include "instruments/combi/TCombiHW.h"

#include "chunkfiles/IIFFLoadSave.h"
#include "chunkfiles/TIFFHelper.h"
#include "common/TextTable.h"
#include "foundation/IHide.h"
#include "foundation/TObjectReferences.h"
#include "instruments/combi/CombiValues.h"
#include "instruments/combi/CoupledInstruments.h"
#include "instruments/combi/TCombiHW_p.h"
#include "instruments/combi/TWrapperChannel.h"
#include "instruments/combined/II2CHost.h"
#include "instruments/combined/TI2CCoupler.h"
#include "instruments/demo/TDemoCoupler.h"
#include "instruments/settings/TConTestIns.h"
#include "instruments/settings/TControlSettings.h"

#include <algorithm>
#include <limits>

namespace kelvara {

namespace {

constexpr std::uint32_t NameID = 0x10002D;
constexpr std::uint32_t NameShortID = 0x10002C;
constexpr std::int32_t ImageIndex = 13;
constexpr TFourChars HardwareTypeID = TFourChars::FromText("HWTY");
constexpr std::uint32_t NoMeasuredData = 0x1000;
// Bits 0, 1, 2, 4, 5 and 6, the settings GetControl answers; setting 3 is the gap. Keep the mask
// and the cases of that switch in step.
constexpr std::uint64_t ControlReadable = 0x77;
// Bit 6 alone, the one setting PutControl accepts.
constexpr std::uint64_t ControlWritable = 0x40;

} // namespace

TCombiHW::TCombiHW(const WideString &path)
    : TInterfaced(path)
    , FInstrumentRefs(new TObjectReferences())
    , FChannelRefs(new TObjectReferences())
{
    FInstrumentRefs->OnObjectHiding = TNotifyIUnknown(this, &TCombiHW::InstrumentHiding);
    FChannelRefs->OnObjectHiding = TNotifyIUnknown(this, &TCombiHW::ChannelHiding);
    FRestartTimer.SetInterval(0);
    // The callback holds a bare this, which is why the destructor stops the timer before anything
    // else.
    FRestartTimer.OnTimer = [this] { RestartMembers(); };
    DeviceInfo() = MakeDeviceInstrument(
        DeviceGUID, 2, 0, 0, EnglishTexts.GetItem(NameID), EnglishTexts.GetItem(NameShortID), 0);
    SetNameID(NameID);
    SetNameShortID(NameShortID);
}

// Cuts the callbacks into this object first (timer, couplers), then lets go of the members, and
// drops the connection test last. The couplers are not deleted here.
TCombiHW::~TCombiHW()
{
    FRestartTimer.SetEnabled(false);
    FCurrentControlSettings = nullptr;
    for (TI2CCoupler *coupler : FCouplers) {
        if (coupler) {
            // A board that goes away later must not call a combination that no longer exists.
            coupler->OnDestroy = {};
        }
    }
    FCouplers.clear();
    FInstrumentRefs->Clear();
    // The list is emptied before the members are notified, so anything that calls back meanwhile
    // finds no members. The local list keeps the instruments referenced until the destructor's
    // body ends.
    const TMembers members = std::move(FMembers);
    FMembers.clear();
    for (const TMember &member : members) {
        // One try block per member, so that a failing member does not keep the others from being
        // detached.
        try {
            RemoveMemberHandlers(member);
            if (const auto hide = Query<IHideNotify>(member.Instrument)) {
                hide->HideNotify();
            }
        } catch (...) {
            // The combination ends all the same.
        }
    }
    FChannelRefs->Free();
    FInstrumentRefs->Free();
    // Removes the change handler while FConnectionTest, to which that handler passes changes, is
    // still there.
    SetSubConnectionTest(nullptr);
    FConnectionTest = nullptr;
}

// The connection test interface is offered only while a sub test is attached and the combination
// is not ending, so the answer for this IID can change during the object's life. It comes from the
// separate FConnectionTest object; other interfaces take the usual path.
HRESULT TCombiHW::QueryInterface(const TGUID &iid, void **obj) noexcept
{
    if (iid == IInstrumentConnectionTest::IID) {
        if (!FSubInstrumentConnectionTest || !FConnectionTest || Destroying()) {
            *obj = nullptr;
            return E_NOINTERFACE;
        }
        return FConnectionTest->QueryInterface(iid, obj);
    }
    return TInterfaced::QueryInterface(iid, obj);
}

void TCombiHW::CreateSubObjects()
{
    // Replaces the 0 given in the constructor, before the base class creates its objects, so that
    // they already find the number.
    DeviceInfo().DeviceBase.dwSerialNumber = TCustomDevice::GetNumber();
    TInterfaced::CreateSubObjects();
    FImageIndex = ImageIndex;
    FConnectionTest =
        CreateOwned<TConTestIns>(Self(),
                                 TPutFunction(this, &TCombiHW::PutConnectionTest),
                                 TGetFunction(this, &TCombiHW::GetConnectionTest),
                                 TGetSupports(this, &TCombiHW::GetConnectionTestNativeSupports));
    FConnectionTest->SetCachable(TSettingMask::FromBits(0x17));
    FCurrentControlSettings =
        CreateOwned<TControlSettings>(Self(),
                                      TPutFunction(this, &TCombiHW::PutControl),
                                      TGetFunction(this, &TCombiHW::GetControl),
                                      TGetSupports(this, &TCombiHW::GetControlNativeSupports));
    // Bits 0 to 5. Bit 6, the writable setting that GetControl takes from a member, is left out.
    FCurrentControlSettings->SetCachable(TSettingMask::FromBits(0x3F));
}

void TCombiHW::InitSubObjects()
{
    // Every value comes from the members.
}

TComPtr<IControlSettings> TCombiHW::GetControlSettings()
{
    return TComPtr<IControlSettings>(FCurrentControlSettings.get());
}

// Kind 0 is the instrument and any other kind the trigger; group 0 is the current and any other
// group the next settings. The Settings table of a member uses the same two indices. Null when
// there is no trigger, which callers have to test.
TCachedSettings *TCombiHW::OwnSettings(std::int32_t kind, std::int32_t group) const
{
    const auto g = group == 0 ? TSettingsGroup::sgCur : TSettingsGroup::sgNext;
    if (kind == 0) {
        return InstrumentSettingsObject(g);
    }
    return Trigger() ? Trigger()->SettingsObject(g) : nullptr;
}

// Each call needs a matching ReleaseOwn, otherwise the changes stay held.
void TCombiHW::HoldOwn()
{
    for (std::int32_t kind = 0; kind < 2; ++kind) {
        for (std::int32_t group = 0; group < 2; ++group) {
            if (TCachedSettings *settings = OwnSettings(kind, group)) {
                settings->HoldChanges();
            }
        }
    }
}

// Releases in the reverse order of HoldOwn: trigger before instrument, next before current. The
// objects are looked up afresh, not remembered from the hold.
void TCombiHW::ReleaseOwn() noexcept
{
    for (std::int32_t kind = 1; kind >= 0; --kind) {
        for (std::int32_t group = 1; group >= 0; --group) {
            try {
                if (TCachedSettings *settings = OwnSettings(kind, group)) {
                    settings->ReleaseChanges();
                }
            } catch (...) {
                // A receiver failed; the other holds are released all the same.
            }
        }
    }
}

// Compares COM identities, since two interface pointers to the same object may differ. A null
// object has no identity and gives -1.
std::int32_t TCombiHW::IndexOfMember(IInterface *object) const
{
    const TComPtr<IInterface> identity = Identity(object);
    for (std::size_t i = 0; identity && i < FMembers.size(); ++i) {
        if (FMembers[i].Identity == identity.Get()) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// Finds the member whose settings object of this kind and group is the sender, again by identity;
// members without such an object are passed over.
std::int32_t
TCombiHW::IndexOfSettings(std::int32_t kind, std::int32_t group, IInterface *sender) const
{
    const TComPtr<IInterface> identity = Identity(sender);
    for (std::size_t i = 0; identity && i < FMembers.size(); ++i) {
        const TComPtr<ISettings> &settings = FMembers[i].Settings[kind][group];
        if (settings && Identity(settings.Get()).Get() == identity.Get()) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// For loops over a copy of the list: a member in the copy may have been removed by an earlier call
// in the same loop.
bool TCombiHW::StillMember(const TMember &member) const
{
    return IndexOfMember(member.Instrument.Get()) >= 0;
}

// Null when the channel object is not a wrapper. PutPart and GetPart dereference the result
// directly, so CheckPart must have accepted the index before.
TWrapperChannelBase *TCombiHW::Wrapper(std::int32_t index) const
{
    return dynamic_cast<TWrapperChannelBase *>(ChannelObject(index));
}

TComPtr<IInstrument> TCombiHW::GetInstrument(std::int32_t i)
{
    if (i < 0 || i >= GetInstrumentCount()) {
        return nullptr;
    }
    return FMembers[static_cast<std::size_t>(i)].Instrument;
}

TSettingMask TCombiHW::GetNativeSupportsCurrent(std::uint32_t options)
{
    return GetNativeSupportsNext(options);
}

// Bit 0 of the options chooses the write masks over the read masks and bit 8 the second row of the
// tables. Any further bit gives an empty mask: 0x101 answers WriteMax[1], 0x102 nothing.
TSettingMask TCombiHW::GetNativeSupportsNext(std::uint32_t options)
{
    using namespace combi_detail;
    // Channels answer through their wrappers.
    switch (options) {
    case 0x000:
        return TSettingMask::FromBits(ReadMax[0]);
    case 0x001:
        return TSettingMask::FromBits(WriteMax[0]);
    case 0x100:
        return TSettingMask::FromBits(ReadMax[1]);
    case 0x101:
        return TSettingMask::FromBits(WriteMax[1]);
    default:
        return {};
    }
}

// --- Device-level puts and gets ---

HRESULT TCombiHW::PutCurrentSetting(TSettingIndex setting, std::int32_t index, std::int64_t value)
{
    // The first argument is the kind (0 device, 1 trigger), the second the group (0 current, 1
    // next), as in OwnSettings. The other forwards below differ only in these two.
    return PutPart(0, 0, setting, index, value);
}

HRESULT TCombiHW::PutNextSetting(TSettingIndex setting, std::int32_t index, std::int64_t value)
{
    return PutPart(0, 1, setting, index, value);
}

HRESULT TCombiHW::GetCurrentSetting(TSettingIndex setting, std::int32_t index, std::int64_t &value)
{
    return GetPart(0, 0, setting, index, value);
}

HRESULT TCombiHW::GetNextSetting(TSettingIndex setting, std::int32_t index, std::int64_t &value)
{
    return GetPart(0, 1, setting, index, value);
}

HRESULT
TCombiHW::PutTriggerIndexCurrent(TSettingIndex setting, std::int32_t index, std::int64_t value)
{
    return PutPart(1, 0, setting, index, value);
}

HRESULT
TCombiHW::GetTriggerIndexCurrent(TSettingIndex setting, std::int32_t index, std::int64_t &value)
{
    return GetPart(1, 0, setting, index, value);
}

HRESULT TCombiHW::PutTriggerIndexNext(TSettingIndex setting, std::int32_t index, std::int64_t value)
{
    return PutPart(1, 1, setting, index, value);
}

HRESULT
TCombiHW::GetTriggerIndexNext(TSettingIndex setting, std::int32_t index, std::int64_t &value)
{
    return GetPart(1, 1, setting, index, value);
}

// A negative index addresses the combination as a whole, an index from 0 up to LastChannel a
// single channel. The check comes first because the channel branch relies on a valid wrapper.
HRESULT TCombiHW::PutPart(std::int32_t kind,
                          std::int32_t group,
                          TSettingIndex setting,
                          std::int32_t index,
                          std::int64_t value)
{
    const HRESULT check = CheckPart(index, LastChannel(), nullptr);
    if (Failed(check)) {
        return check;
    }
    return index < 0 ? PutValue(kind, group, setting, value)
                     : Wrapper(index)->PutMember(kind, group, setting, value);
}

HRESULT TCombiHW::GetPart(std::int32_t kind,
                          std::int32_t group,
                          TSettingIndex setting,
                          std::int32_t index,
                          std::int64_t &value)
{
    const HRESULT check = CheckPart(index, LastChannel(), &value);
    if (Failed(check)) {
        return check;
    }
    return index < 0 ? GetValue(kind, group, setting, value)
                     : Wrapper(index)->GetMember(kind, group, setting, value);
}

// Detaches from the old test before the pointer is replaced, as the old one could not be reached
// afterwards. The handler for removal is the same object and method as the one added. Passing the
// present test again removes and adds it once, so it stays registered once; null just detaches.
void TCombiHW::SetSubConnectionTest(IInstrumentConnectionTest *test)
{
    const TSettingsChangeHandler handler(this, &TCombiHW::SubConnectionTestChanged);
    if (FSubInstrumentConnectionTest) {
        FSubInstrumentConnectionTest->RemoveChangeHandler(handler);
    }
    FSubInstrumentConnectionTest = TComPtr<IInstrumentConnectionTest>(test);
    if (FSubInstrumentConnectionTest) {
        FSubInstrumentConnectionTest->AddChangeHandler(handler);
    }
}

void TCombiHW::SubConnectionTestChanged(IInterface *, TSettingMask changes)
{
    if (FConnectionTest) {
        FConnectionTest->Changed(changes);
    }
}

// Goes to each member that has a connection test and answers with the result of the last one, or
// E_NOTIMPL if none has it. Reading, in contrast, takes the one attached sub test.
HRESULT TCombiHW::PutConnectionTest(TSettingIndex setting, std::int64_t value)
{
    HRESULT result = E_NOTIMPL;
    for (const TMember &member : TMembers(FMembers)) {
        if (const auto test = Query<IInstrumentConnectionTest>(member.Instrument)) {
            result = test->Put(setting, value);
        }
    }
    return result;
}

HRESULT TCombiHW::GetConnectionTest(TSettingIndex setting, std::int64_t &value)
{
    using namespace combi_detail;
    return ReadSettingOr(FSubInstrumentConnectionTest.Get(), setting, value, E_NOTIMPL);
}

TSettingMask TCombiHW::GetConnectionTestNativeSupports(std::uint32_t options)
{
    // Bit 0 of the options asks for the writable settings, here setting 2 alone; without it the
    // answer is settings 0 to 2.
    return TSettingMask::FromBits((options & 1) != 0 ? 0x4 : 0x7);
}

HRESULT TCombiHW::GetControl(TSettingIndex setting, std::int64_t &value)
{
    using namespace combi_detail;
    const std::int32_t i = Index(setting);
    if (Destroying()) {
        value = 0;
        return E_ACCESSDENIED;
    }
    switch (i) {
    case 0:
        value = static_cast<std::int64_t>(ControlReadable);
        return S_OK;
    case 1:
        value = static_cast<std::int64_t>(ControlWritable);
        return S_OK;
    case 2:
    case 6:
        // The first member with a control interface answers for all, whether its read succeeds or
        // not. PutControl sends a change to every such member, which keeps this one
        // representative.
        for (const TMember &member : TMembers(FMembers)) {
            if (const auto control = Query<IControl>(member.Instrument)) {
                return control->GetControlSettings()->Get(setting, value);
            }
        }
        // Reached only when no member has a control interface.
        value = 0;
        return E_ACCESSDENIED;
    case 4:
    case 5:
        value = 1;
        return S_OK;
    default:
        value = 0;
        return E_NOTIMPL;
    }
}

HRESULT TCombiHW::PutControl(TSettingIndex setting, std::int64_t value)
{
    using namespace combi_detail;
    if (Destroying()) {
        return E_ACCESSDENIED;
    }
    if ((ControlWritable & Bit(Index(setting))) == 0) {
        return E_NOTIMPL;
    }
    if (value != 0 && value != 1) {
        return E_INVALIDARG;
    }
    std::int64_t present = 0;
    std::uint64_t changes = 0;
    // Members are called only if the value differs or cannot be read. Putting 1 while the first
    // member already reads 1 touches none of them and leaves the change mask at 0.
    if (Failed(GetControl(setting, present)) || present != value) {
        for (const TMember &member : TMembers(FMembers)) {
            if (const auto control = Query<IControl>(member.Instrument)) {
                // Only 0 or 1 gets here, so the conversion to unsigned cannot change the value.
                control->GetControlSettings()->Initialize(static_cast<std::uint32_t>(value));
                changes = ControlWritable;
            }
        }
    }
    FCurrentControlSettings->Changed(TSettingMask::FromBits(changes));
    return S_OK;
}

TSettingMask TCombiHW::GetControlNativeSupports(std::uint32_t)
{
    // The readable and writable masks are given by settings 0 and 1 in GetControl.
    return {};
}

void TCombiHW::BeforeLoad(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t &dwOptions)
{
    TInterfaced::BeforeLoad(aIFF, aChunk, dwOptions);
    // Comes after the base class has prepared the load, and AfterLoad resets it before the base
    // class finishes, so the two calls nest inside those of the base.
    FCurrentControlSettings->Initialize(1);
}

void TCombiHW::AfterLoad(TIFFStream *aIFF,
                         PChunkItem aChunk,
                         std::uint32_t dwOptions,
                         std::uint32_t &result)
{
    FCurrentControlSettings->Initialize(0);
    TInterfaced::AfterLoad(aIFF, aChunk, dwOptions, result);
}

std::uint32_t TCombiHW::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    // The combination's own data is written before its members, and this result is the one
    // returned; the outcome of a member's save is dropped.
    const std::uint32_t result = TInterfaced::SaveData(aIFF, aChunk, dwOptions);
    TIFFHelper(aIFF, aChunk).WriteDWORDDef(HardwareTypeID, 2, 0);
    for (const TMember &member : TMembers(FMembers)) {
        if (const auto save = Query<IIFFLoadSave>(member.Instrument)) {
            // Both variables are set anew for each member, so that nothing one save does to them
            // reaches the next.
            PChunkItem chunk = aChunk;
            bool parentChunk = true;
            (void)save->SaveToIFFStream(aIFF, chunk, parentChunk, dwOptions | NoMeasuredData);
        }
    }
    return result;
}

TComPtr<IInstrument> TCombiHW::Clone()
{
    auto *combi = CreateObject<TCombiHW>();
    // Takes a reference at once, so the new combination is held while the members are being
    // cloned.
    const TComPtr<IInstrument> result(static_cast<IInstrument *>(combi));
    std::vector<TComPtr<IInterface>> clones;
    // A member that yields no clone is left out. The clones are collected first and added in a
    // single call, and the caller gets the new combination whatever that call answers.
    for (const TMember &member : TMembers(FMembers)) {
        if (const TComPtr<IInstrument> clone = member.Instrument->Clone()) {
            clones.emplace_back(clone.Get());
        }
    }
    (void)combi->AddMultiple(clones);
    return result;
}

} // namespace kelvara
