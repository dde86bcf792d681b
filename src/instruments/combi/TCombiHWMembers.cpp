// The members of the combination: which instruments may join, joining, leaving and the
// handlers the combination keeps on them.
#include "chunkfiles/IIFFLoadSave.h"
#include "foundation/IHide.h"
#include "foundation/SettingBits.h"
#include "foundation/TObjectReferences.h"
#include "instruments/combi/CombiValues.h"
#include "instruments/combi/CoupledInstruments.h"
#include "instruments/combi/TCombiHW.h"
#include "instruments/combi/TCombiHW_p.h"
#include "instruments/combi/TWrapperChannel.h"
#include "instruments/combined/II2CHost.h"
#include "instruments/combined/TI2CCoupler.h"
#include "instruments/demo/TDemoCoupler.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"

#include <algorithm>
#include <limits>

namespace kelvara {

namespace {

// A joining instrument takes every instrument setting of the combination but these.
constexpr std::uint64_t NotTransferred = 0x80000000000D661F;

// A member that follows the others waits for its trigger without limit: the stored time-out
// -1 (the validated instruments refuse every other negative value).
void WaitWithoutLimit(ISettings *trigger)
{
    if (trigger) {
        (void)trigger->Put(instrument_trigger_index::TimeOut, -1);
    }
}

// Keeps every channel of a list holding its changes until it goes.
class TChannelHolds
{
public:
    TChannelHolds() = default;
    TChannelHolds(const TChannelHolds &) = delete;
    TChannelHolds &operator=(const TChannelHolds &) = delete;
    ~TChannelHolds() { Release(); }

    void Hold(TCustomChannel *channel)
    {
        // The counted reference keeps the channel alive until its hold is given back, even if it
        // leaves the combination before that.
        FChannels.emplace_back(static_cast<IChannel *>(channel));
        channel->HoldAllChanges(false);
    }
    void Release() noexcept
    {
        // An entry is taken off the list before its channel is released, so a failing receiver
        // cannot lead to a second release. After an explicit call the destructor finds the list
        // empty.
        while (!FChannels.empty()) {
            const TComPtr<IChannel> channel = std::move(FChannels.back());
            FChannels.pop_back();
            try {
                dynamic_cast<TCustomChannel *>(channel.Get())->ReleaseAllChanges();
            } catch (...) {
                // A receiver failed; the other channels are released all the same.
            }
        }
    }

private:
    std::vector<TComPtr<IChannel>> FChannels;
};

} // namespace

// The order decides: a demonstration instrument is one whatever else it supports, and a host
// counts as coupled only when a coupling board is found on it. A host without a board is loose.
TCombiType TCombiHW::GetCombiType(IInstrument *aInstrument)
{
    if (Supports<IDemoInstrument>(aInstrument)) {
        return TCombiType::ctDemo;
    }
    const TComPtr<II2CHost> host = Query<II2CHost>(aInstrument);
    if (host && TI2CCoupler::Present(host.Get())) {
        return TCombiType::ctI2CCoupler;
    }
    return TCombiType::ctLoose;
}

bool TCombiHW::CheckAddInstrument(IInstrument *aInstrument, bool bForce)
{
    if (!aInstrument || !Supports<ICoupling>(aInstrument) || !Supports<ITrigger>(aInstrument)
        || Supports<ICombiInstrument>(aInstrument)) {
        return false;
    }
    // The first member may be of any type; InsertInstrument takes the combination's type from it.
    if (FMembers.empty()) {
        return true;
    }
    if (GetCombiType(aInstrument) != FType) {
        return false;
    }
    // Forcing skips the question of the cables, not the tests above. AddMultiple forces because it
    // has already checked the whole group.
    if (bForce || FType != TCombiType::ctI2CCoupler) {
        return true;
    }
    const TComPtr<II2CHost> host = Query<II2CHost>(aInstrument);
    if (!host) {
        return false;
    }
    // A failure while the boards are being asked counts as not cabled, so the instrument is
    // refused and the caller sees no exception.
    try {
        return IsCabledToBoards(host.Get(), FCouplers);
    } catch (...) {
        return false;
    }
}

bool TCombiHW::CanAdd(IInstrument *aInstrument)
{
    // A member is in already: a drop of it must not look accepted.
    return IndexOfMember(aInstrument) < 0 && CheckAddInstrument(aInstrument, false);
}

// A refused instrument is passed over without a report or an exception; a caller that has to know
// can compare GetInstrumentCount before and after.
void TCombiHW::Add(IInstrument *aInstrument)
{
    InsertInstrument(aInstrument, false);
}

bool TCombiHW::AddMultiple(std::vector<TComPtr<IInterface>> &aInstrumentList)
{
    // New instruments and members are judged together, because a new one may be connected to the
    // combination only by way of another new one.
    TInstrumentGroup candidates = aInstrumentList;
    for (const TMember &member : FMembers) {
        candidates.emplace_back(member.Instrument.Get());
    }
    std::uint8_t kinds = coupled_kinds::All;
    // An existing combination allows its own type alone; an empty one leaves the choice to the
    // group.
    if (!FMembers.empty()) {
        kinds = FType == TCombiType::ctI2CCoupler ? coupled_kinds::Boards
                : FType == TCombiType::ctLoose    ? coupled_kinds::Loose
                                                  : coupled_kinds::Demo;
    }
    // On a refusal the caller's list is still complete, as entries are taken from it only after
    // this test.
    if (!FormsOneCombination(candidates, kinds)) {
        return false;
    }
    const TComPtr<IInterface> keepAlive(Self());
    BeginUpdate();
    // Declared after keepAlive and therefore destroyed before it, so EndUpdate still finds the
    // combination alive. It runs when an insertion throws as well.
    struct TEnd
    {
        TCombiHW *Combi;
        ~TEnd()
        {
            try {
                Combi->EndUpdate();
            } catch (...) {
                // Already unwinding: the holds are released, the failure is dropped.
            }
        }
    } end{this};
    // Empties the caller's list from the front; entries that are no instruments are dropped. The
    // order of the list matters only between equal serial numbers, as InsertInstrument sorts the
    // members.
    while (!aInstrumentList.empty()) {
        const TComPtr<IInterface> item = std::move(aInstrumentList.front());
        aInstrumentList.erase(aInstrumentList.begin());
        if (const auto instrument = Query<IInstrument>(item)) {
            InsertInstrument(instrument.Get(), true);
        }
    }
    return true;
}

TComPtr<IInstrument> TCombiHW::Extract(std::int32_t nIndex)
{
    if (nIndex < 0 || nIndex >= GetInstrumentCount()) {
        return nullptr;
    }
    // Taken before the end is announced, since InstrumentHiding erases the member on that
    // announcement and the caller still needs the instrument. Removing it is left entirely to that
    // handler.
    TComPtr<IInstrument> instrument = FMembers[static_cast<std::size_t>(nIndex)].Instrument;
    if (const auto hide = Query<IHideNotify>(instrument)) {
        hide->HideNotify();
    }
    return instrument;
}

// Writes the combination's settings into a joining instrument and deals with those it does not
// take, changing the combination where both can meet. The result is false when the next settings
// cannot be matched in index 5 or 12; a mismatch in the current settings does not refuse the
// instrument.
bool TCombiHW::BringIntoLine(IInstrument *aInstrument)
{
    using namespace combi_detail;
    ICurNext *own = static_cast<IInstrument *>(this);
    for (std::int32_t group = 0; group < 2; ++group) {
        const auto g = static_cast<std::size_t>(group);
        const TComPtr<ISettings> settings = aInstrument->GetSettings(GroupEx(group));
        const std::uint64_t missed =
            TransferSettingBits(
                GroupEx(group), own, aInstrument, TSettingMask::FromBits(~NotTransferred))
                .Bits();
        // The instrument did not take the combination's value, so the combination takes the
        // instrument's, provided that its own mask allows index 5 to be written.
        if ((missed & Bit(5)) != 0) {
            std::int64_t mode = 0;
            if ((FValues[0][g][1] & Bit(5)) != 0
                && Succeeded(ReadSetting(settings.Get(), Setting(5), mode))) {
                (void)PutInstrumentValue(group, Setting(5), mode);
            } else if (group == 1) {
                return false;
            }
        }
        // If the instrument is too slow, both sides go to its highest frequency: a combination at
        // 200 and an instrument that reaches 100 end at 100. If its highest is not below the
        // combination's frequency, the cause is another one and the instrument is refused.
        if ((missed & Bit(12)) != 0) {
            std::int64_t highest = 0;
            if (Succeeded(ReadSetting(settings.Get(), Setting(13), highest))
                && FValues[0][g][12] > highest) {
                (void)PutInstrumentValue(group, Setting(12), highest);
                if (settings) {
                    (void)settings->Put(Setting(12), highest);
                }
            } else if (group == 1) {
                return false;
            }
        }
        // Both sides go to the instrument's maximum. Unlike index 5 and 12, a failure here is no
        // reason to refuse.
        if ((missed & Bit(15)) != 0) {
            std::int64_t most = 0;
            if (Succeeded(ReadSetting(settings.Get(), Setting(16), most))) {
                (void)PutInstrumentValue(group, Setting(15), most);
                if (settings) {
                    (void)settings->Put(Setting(15), most);
                }
            }
        }
    }
    if (const auto trigger = Query<ITrigger>(aInstrument)) {
        ITrigger *ownTrigger = static_cast<TTrigger *>(Trigger());
        for (std::int32_t group = 0; group < 2; ++group) {
            const TSettingMask missed =
                TransferSettingBits(GroupEx(group),
                                    ownTrigger,
                                    trigger.Get(),
                                    TSettingMask::FromBits(FCommonSettings[1]));
            // Trigger bits the instrument could not take are cleared on both sides, so that
            // neither keeps a setting the other lacks.
            if (missed.Bits() != 0) {
                ClearSettingBits(GroupEx(group), ownTrigger, missed);
                ClearSettingBits(GroupEx(group), trigger.Get(), missed);
            }
        }
        // The joining instrument starts without trigger sources of its own; InsertInstrument adds
        // the coupling source afterwards. The first member does not come through here and keeps
        // its OR sources.
        for (std::int32_t group = 0; group < 2; ++group) {
            if (const TComPtr<ISettings> settings = trigger->GetSettings(GroupEx(group))) {
                (void)settings->Put(instrument_trigger_index::SourceOR, 0);
                (void)settings->Put(instrument_trigger_index::SourceAND, 0);
            }
        }
    }
    return true;
}

// Joins one instrument: both sides are stopped and matched, the instrument ends its stand-alone
// life, then it gets its coupling, its place, trigger settings, masks and channel wrappers, and
// last the combined values are reported. Up to BringIntoLine it can still be refused; after that
// the steps assume it belongs to the combination.
void TCombiHW::InsertInstrument(IInstrument *aInstrument, bool bForce)
{
    using namespace combi_detail;
    if (!aInstrument || IndexOfMember(aInstrument) >= 0
        || !CheckAddInstrument(aInstrument, bForce)) {
        return;
    }
    const TComPtr<IInterface> keepAlive(Self());
    const TComPtr<IInstrument> instrument(aInstrument);
    // Sets the remaining count to 0 before anything is changed, so the instrument does not join in
    // the middle of a measurement.
    if (const TComPtr<ISettings> current = instrument->GetCurrent()) {
        (void)current->Put(instrument_index::RemainingMeasureCount, 0);
    }
    if (FMembers.empty()) {
        FType = GetCombiType(aInstrument);
    } else {
        (void)PutInstrumentValue(0, instrument_index::RemainingMeasureCount, 0);
    }
    // Taken before any channel is added, for the comparison near the end.
    const std::int32_t digits = cv::DecimalDigits(GetChannelCount());
    const TOwnHolds ownHolds([this] { HoldOwn(); }, [this] { ReleaseOwn(); });
    if (!FMembers.empty() && !BringIntoLine(aInstrument)) {
        return;
    }
    // Has to come before the instrument is added to FInstrumentRefs; otherwise the combination
    // would take this announcement for the member leaving.
    if (const auto hide = Query<IHideNotify>(instrument)) {
        hide->HideNotify();
    }
    if (const auto demo = Query<IDemoInstrument>(instrument)) {
        TComPtr<IDemoCoupler> coupler;
        // All demonstration members share one coupler: the first member's if there is one,
        // otherwise a new one.
        if (!FMembers.empty()) {
            if (const auto first = Query<IDemoInstrument>(FMembers.front().Instrument)) {
                coupler = first->GetCoupler();
            }
        }
        if (!coupler) {
            coupler = TComPtr<IDemoCoupler>(new TDemoCoupler());
        }
        demo->SetCoupler(coupler.Get());
    }
    if (const auto coupling = Query<ICoupling>(instrument)) {
        // One instrument without a data-OK input is enough to turn the whole combination to master
        // and slave. The instrument is not in FMembers yet, so SetCooperationMode does not reach
        // it and its own input is set below.
        if (!coupling->GetHasDataOKIn()) {
            SetCooperationMode(TCooperationMode::cmMasterSlave);
        }
        coupling->SetUseDataOKIn(FCooperationMode == TCooperationMode::cmEqual);
    }
    TChannelHolds channelHolds;
    for (std::int32_t c = 0; c < GetChannelCount(); ++c) {
        channelHolds.Hold(ChannelObject(c));
    }
    // Members stand in ascending order of their numbers; equal numbers go behind.
    const std::uint32_t serial = instrument->GetSerialNumber();
    std::size_t position = FMembers.size();
    // Counts the channels in front of the new place. With serial numbers 10 and 30 and four
    // channels on the first, number 20 gets position 1 and offset 4.
    std::int32_t offset = 0;
    for (std::size_t i = 0; i < FMembers.size(); ++i) {
        if (FMembers[i].Instrument->GetSerialNumber() > serial) {
            position = i;
            break;
        }
        offset += FMembers[i].Instrument->GetChannelCount();
    }
    if (FType == TCombiType::ctI2CCoupler) {
        const TComPtr<II2CHost> host = Query<II2CHost>(instrument);
        auto *coupler = new TI2CCoupler(host.Get());
        coupler->OnDestroy = TNotifyEvent(this, &TCombiHW::CouplerDestroyed);
        // Inserted at the member's own position, because FCouplers and FMembers are addressed with
        // the same index.
        FCouplers.insert(FCouplers.begin() + static_cast<std::ptrdiff_t>(position), coupler);
    }
    const bool becomesMaster = static_cast<std::int32_t>(position) == FMasterIndex;
    // The new member takes the master's place, so the former master becomes a follower: it waits
    // without limit, loses its AND sources and, in master and slave mode, listens to the coupling
    // source alone.
    if (!FMembers.empty() && becomesMaster
        && Supports<IInstrumentTrigger>(FMembers.front().Instrument.Get())) {
        const TMember &former = FMembers.front();
        WaitWithoutLimit(former.Settings[1][0].Get());
        if (ISettings *next = former.Settings[1][1].Get()) {
            WaitWithoutLimit(next);
            (void)next->Put(instrument_trigger_index::SourceAND, 0);
            if (FCooperationMode == TCooperationMode::cmMasterSlave) {
                (void)next->Put(instrument_trigger_index::SourceOR,
                                static_cast<std::int64_t>(cv::CouplingSource));
            }
        }
    }
    TMember member;
    member.Instrument = instrument;
    // Not counted and used for comparison only; Instrument keeps the object alive.
    member.Identity = Identity(instrument.Get()).Get();
    const auto trigger = Query<ITrigger>(instrument);
    for (std::int32_t group = 0; group < 2; ++group) {
        member.Settings[0][static_cast<std::size_t>(group)] =
            instrument->GetSettings(GroupEx(group));
        if (trigger) {
            member.Settings[1][static_cast<std::size_t>(group)] =
                trigger->GetSettings(GroupEx(group));
        }
    }
    const auto instrumentTrigger = Query<IInstrumentTrigger>(instrument);
    if (const TComPtr<ISettings> &next = member.Settings[1][1]) {
        std::int64_t own = 0;
        // Only the master, or any member in the equal mode, keeps its own OR sources beside the
        // coupling source. A follower, or a member whose sources cannot be read, starts from 0.
        if (!(becomesMaster || FCooperationMode == TCooperationMode::cmEqual)
            || Failed(next->Get(instrument_trigger_index::SourceOR, own))) {
            own = 0;
        }
        (void)next->Put(instrument_trigger_index::SourceAND, 0);
        (void)next->Put(
            instrument_trigger_index::SourceOR,
            static_cast<std::int64_t>(static_cast<std::uint64_t>(own) | cv::CouplingSource));
        (void)next->Put(instrument_trigger_index::Kind, 2);
    }
    // The combination's time-out is the master's, so a follower must not run out by itself before
    // the master triggers.
    if (instrumentTrigger && !becomesMaster) {
        WaitWithoutLimit(member.Settings[1][0].Get());
        WaitWithoutLimit(member.Settings[1][1].Get());
    }
    const std::int32_t count = instrument->GetChannelCount();
    // The members behind the new one move up by its channels. A mask of 0x3 becomes 0x30 for four
    // channels, while the upper 32 bits stay. From 32 channels on nothing would remain in the
    // lower half, and the test also avoids a shift wider than the type.
    for (std::size_t i = position; i < FMembers.size(); ++i) {
        for (std::size_t g = 0; g < 2; ++g) {
            auto &data = FMembers[i].Data;
            data.TRShift[g] += count;
            data.TRMask[g] = (data.TRMask[g] & 0xFFFFFFFF00000000u)
                             | ((count < 32 ? data.TRMask[g] << count : 0) & 0xFFFFFFFFu);
        }
    }
    for (std::size_t g = 0; g < 2; ++g) {
        std::int64_t sources = 0;
        if (instrumentTrigger) {
            (void)ReadSetting(
                member.Settings[1][g].Get(), instrument_trigger_index::Sources, sources);
        }
        // The last argument below is true only while the combined sources have no external one
        // yet.
        const bool combinedExternal =
            (FValueValid[1][g] & Bit(8)) != 0
            && (static_cast<std::uint64_t>(FValues[1][g][8]) & cv::ExternalSources) != 0;
        member.Data.TRShift[g] = offset;
        member.Data.TRMask[g] =
            cv::MemberSourceMask(static_cast<std::uint64_t>(sources), offset, !combinedExternal);
    }
    FMembers.insert(FMembers.begin() + static_cast<std::ptrdiff_t>(position), member);
    FInstrumentRefs->Add(instrument.Get());
    // Registered after the trigger settings above were written, so those writes did not come back
    // as reports of a member.
    AddMemberHandlers(member);
    // Wraps the channels in the member's own order from its offset on. A channel that cannot be
    // had is passed over without using up a number.
    for (std::int32_t c = 0; c < count; ++c) {
        const TComPtr<IChannel> channel = instrument->GetChannel(c);
        if (!channel) {
            continue;
        }
        TCustomChannel *wrapper = nullptr;
        if (Supports<IChannelTrigger>(channel.Get())) {
            auto *w = CreateObject<TWrapperTriggerChannel>(this, offset, channel.Get());
            // Lets InstrumentHiding find the wrappers that belong to a departing member.
            w->MemberIdentity = member.Identity;
            wrapper = w;
        } else {
            auto *w = CreateObject<TWrapperChannel>(this, offset, channel.Get());
            w->MemberIdentity = member.Identity;
            wrapper = w;
        }
        FChannelRefs->Add(wrapper->Self());
        ++offset;
    }
    DeviceInfo().dwChannelCount = static_cast<std::uint32_t>(GetChannelCount());
    // A single member completes every synchronous set at once, so its report passes through the
    // normal path and announces all values. With more members it would be held back to wait for
    // the others, so UpdateAll recomputes and reports the differences.
    if (FMembers.size() == 1) {
        for (std::int32_t group = 0; group < 2; ++group) {
            InstrumentSettingsChanged(group,
                                      member.Settings[0][static_cast<std::size_t>(group)].Get(),
                                      AllButStartStopEnd);
            TriggerSettingsChanged(group,
                                   member.Settings[1][static_cast<std::size_t>(group)].Get(),
                                   ~std::uint64_t{0});
        }
    } else {
        UpdateAll();
    }
    if (cv::DecimalDigits(GetChannelCount()) != digits) {
        ChannelsReportDigits();
    }
    if (!FSubInstrumentConnectionTest) {
        SetSubConnectionTest(Query<IInstrumentConnectionTest>(instrument).Get());
    }
    // The channels report now that all values are in place, while the combination's own changes
    // stay held until the method returns.
    channelHolds.Release();
    // Inside BeginUpdate and EndUpdate the chain is left to the last EndUpdate.
    if (FHoldUpdateCount == 0 && FType == TCombiType::ctI2CCoupler) {
        UpdateCoupling();
    }
}

void TCombiHW::AddMemberHandlers(const TMember &member)
{
    ChangeMemberHandlers(member, /*add=*/true);
}

void TCombiHW::RemoveMemberHandlers(const TMember &member)
{
    ChangeMemberHandlers(member, /*add=*/false);
}

void TCombiHW::ChangeMemberHandlers(const TMember &member, bool add)
{
    // Laid out like TMember::Settings, by kind and then group. Adding and removing build the same
    // pairs of object and method, so a handler that was added can be found again.
    const std::array<std::array<TSettingsChangeHandler, 2>, 2> handlers{
        {{TSettingsChangeHandler(this, &TCombiHW::InstrumentCurrentChanged),
          TSettingsChangeHandler(this, &TCombiHW::InstrumentNextChanged)},
         {TSettingsChangeHandler(this, &TCombiHW::TriggerCurrentChanged),
          TSettingsChangeHandler(this, &TCombiHW::TriggerNextChanged)}}};
    // Handlers go on the trigger settings only of a member with a trigger; they come off
    // whatever settings the member has.
    const std::size_t kinds = add && !Supports<IInstrumentTrigger>(member.Instrument.Get()) ? 1 : 2;
    for (std::size_t k = 0; k < kinds; ++k) {
        for (std::size_t g = 0; g < 2; ++g) {
            if (ISettings *settings = member.Settings[k][g].Get()) {
                if (add) {
                    settings->AddChangeHandler(handlers[k][g]);
                } else {
                    settings->RemoveChangeHandler(handlers[k][g]);
                }
            }
        }
    }
}

// Takes a member out when it announces its end, whether closed or extracted: its wrappers go
// first, then the member, then the others are recomputed. When none is left the combination
// announces its own end.
void TCombiHW::InstrumentHiding(TObject *, IInterface *object)
{
    using namespace combi_detail;
    const std::int32_t index = IndexOfMember(object);
    if (index < 0) {
        return;
    }
    const TComPtr<IInterface> keepAlive(Self());
    // Keeps the instrument alive after its entry is erased, because its coupling is undone at the
    // very end.
    const TComPtr<IInstrument> former = FMembers[static_cast<std::size_t>(index)].Instrument;
    const IInterface *identity = FMembers[static_cast<std::size_t>(index)].Identity;
    {
        const TOwnHolds ownHolds([this] { HoldOwn(); }, [this] { ReleaseOwn(); });
        const std::int32_t digits = cv::DecimalDigits(GetChannelCount());
        TChannelHolds channelHolds;
        std::vector<TCustomChannel *> wrappers;
        // Sorts the channels: wrappers of the departing member are collected for removal, those of
        // the others hold their changes until the combination is consistent again.
        for (std::int32_t c = 0; c < GetChannelCount(); ++c) {
            TWrapperChannelBase *wrapper = Wrapper(c);
            if (wrapper && wrapper->MemberIdentity == identity) {
                wrappers.push_back(ChannelObject(c));
            } else {
                channelHolds.Hold(ChannelObject(c));
            }
        }
        for (auto it = wrappers.rbegin(); it != wrappers.rend(); ++it) {
            // The reference keeps the wrapper alive through its removal. It leaves FChannelRefs
            // before it announces its end, so that ChannelHiding is not called for a channel that
            // is being removed here.
            const TComPtr<IInterface> wrapper((*it)->Self());
            (void)FChannelRefs->Remove(wrapper.Get());
            (*it)->HideNotify();
            RemoveChannel(*it);
        }
        RemoveInstrument(index);
        DeviceInfo().dwChannelCount = static_cast<std::uint32_t>(GetChannelCount());
        if (FMembers.empty()) {
            HideNotify();
        } else {
            for (std::int32_t group = 0; group < 2; ++group) {
                const auto g = static_cast<std::size_t>(group);
                // The member now in front may have been a follower waiting without limit. As
                // master it takes over the time-out stored for the combination, before UpdateAll
                // reads the value back from it.
                const TComPtr<ISettings> master = FMembers.front().Settings[1][g];
                if (master && (FValueValid[1][g] & Bit(5)) != 0) {
                    (void)master->Put(instrument_trigger_index::TimeOut, FValues[1][g][5]);
                }
            }
            UpdateAll();
            if (cv::DecimalDigits(GetChannelCount()) != digits) {
                ChannelsReportDigits();
            }
        }
    }
    // Gives the instrument back its stand-alone state once the combination's holds are released:
    // no data-OK input and no shared demonstration coupler.
    if (const auto coupling = Query<ICoupling>(former)) {
        coupling->SetUseDataOKIn(false);
    }
    if (const auto demo = Query<IDemoInstrument>(former)) {
        demo->SetCoupler(nullptr);
    }
}

void TCombiHW::RemoveInstrument(std::int32_t index)
{
    using namespace combi_detail;
    const auto at = static_cast<std::size_t>(index);
    // A copy, since the entry is erased below while its identity is still needed for the
    // connection test.
    const TMember member = FMembers[at];
    RemoveMemberHandlers(member);
    (void)FInstrumentRefs->Remove(member.Instrument.Get());
    FMembers.erase(FMembers.begin() + index);
    if (FCooperationMode == TCooperationMode::cmMasterSlave) {
        // The followers have empty masks and the master stands in front with shift 0, so the
        // departure of a follower changes nothing here. When the master goes, the next member
        // needs a mask of its own.
        if (index == FMasterIndex) {
            UpdateTriggerMasks();
        }
    } else {
        std::int32_t offset = 0;
        for (std::size_t i = 0; i < FMembers.size(); ++i) {
            // Members in front of the gap keep their numbers; those behind it move down. With 4, 2
            // and 2 channels, removing the second takes the third from offset 6 to 4.
            if (i >= at) {
                for (std::size_t g = 0; g < 2; ++g) {
                    std::int64_t sources = 0;
                    (void)ReadSetting(FMembers[i].Settings[1][g].Get(),
                                      instrument_trigger_index::Sources,
                                      sources);
                    FMembers[i].Data.TRShift[g] = offset;
                    FMembers[i].Data.TRMask[g] =
                        cv::MemberSourceMask(static_cast<std::uint64_t>(sources), offset, false);
                }
            }
            offset += FMembers[i].Instrument->GetChannelCount();
        }
    }
    if (FType == TCombiType::ctI2CCoupler && at < FCouplers.size()) {
        TI2CCoupler *coupler = FCouplers[at];
        FCouplers.erase(FCouplers.begin() + index);
        // The entry is nil if the coupler was destroyed earlier. Otherwise its handler is taken
        // off first, so that deleting it does not call CouplerDestroyed.
        if (coupler) {
            coupler->OnDestroy = {};
            delete coupler;
        }
        if (FHoldUpdateCount == 0) {
            UpdateCoupling();
        }
    }
    // If the departing member provided the connection test, the first remaining member that offers
    // one takes over, or nil when there is none.
    if (FSubInstrumentConnectionTest
        && Identity(FSubInstrumentConnectionTest.Get()).Get() == member.Identity) {
        TComPtr<IInstrumentConnectionTest> next;
        for (const TMember &m : FMembers) {
            if ((next = Query<IInstrumentConnectionTest>(m.Instrument))) {
                break;
            }
        }
        SetSubConnectionTest(next.Get());
    }
}

// For a wrapper that announces its end by itself: it is found by identity, and the channel count
// in the device record follows.
void TCombiHW::ChannelHiding(TObject *, IInterface *object)
{
    const TComPtr<IInterface> identity = Identity(object);
    for (std::int32_t c = 0; c < GetChannelCount(); ++c) {
        TCustomChannel *channel = ChannelObject(c);
        if (Identity(channel->Self()).Get() == identity.Get()) {
            RemoveChannel(channel);
            DeviceInfo().dwChannelCount = static_cast<std::uint32_t>(GetChannelCount());
            return;
        }
    }
}

void TCombiHW::CouplerDestroyed(TObject *sender)
{
    for (TI2CCoupler *&coupler : FCouplers) {
        if (coupler == sender) {
            // Set to nil and not erased, so that the other couplers keep the index of their
            // members; RemoveInstrument erases the entry together with the member.
            coupler = nullptr;
        }
    }
}

} // namespace kelvara
