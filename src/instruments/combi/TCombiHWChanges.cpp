// The members' change reports, the values the combination makes of them, and the
// cooperation of the members and their clock.
#include "chunkfiles/IIFFLoadSave.h"
#include "common/FieldReplace.h"
#include "foundation/IHide.h"
#include "instruments/combi/CombiValues.h"
#include "instruments/combi/CoupledInstruments.h"
#include "instruments/combi/TCombiHW.h"
#include "instruments/combi/TCombiHW_p.h"
#include "instruments/combi/TWrapperChannel.h"
#include "instruments/combined/II2CHost.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace kelvara {

namespace {

// Indices that take the master's value.
constexpr std::array<std::uint64_t, 2> MasterRule{0x29068, 0x24028};
// The index whose smallest member value counts, and the index it limits.
constexpr std::array<std::int32_t, 2> MinimumRule{16, 15};
constexpr std::array<std::int32_t, 2> LimitedByMinimum{15, 14};
// Sent through ChannelsReportDigits when cv::DecimalDigits of the channel count is no longer what
// it was before a member joined or left.
constexpr std::uint64_t DigitsChanged = 0x10000000;

} // namespace

// This handler and the three after it differ in the kind and group they stand for, with group 0
// for current and 1 for next settings. ChangeMemberHandlers puts them on the matching settings of
// a member, and IndexOfSettings finds the member again from the sender.
void TCombiHW::InstrumentCurrentChanged(IInterface *sender, TSettingMask changes)
{
    InstrumentSettingsChanged(0, sender, changes.Bits());
}

void TCombiHW::InstrumentNextChanged(IInterface *sender, TSettingMask changes)
{
    InstrumentSettingsChanged(1, sender, changes.Bits());
}

void TCombiHW::TriggerCurrentChanged(IInterface *sender, TSettingMask changes)
{
    TriggerSettingsChanged(0, sender, changes.Bits());
}

void TCombiHW::TriggerNextChanged(IInterface *sender, TSettingMask changes)
{
    TriggerSettingsChanged(1, sender, changes.Bits());
}

// Holds back the synchronous bits of a report until every member has sent them. They leave the
// mask and are noted in the sender's Changes; the bits then noted for all members return to the
// mask and are cleared everywhere, so the next round starts empty. With two members, the first to
// report bit 12 gets it removed from the mask, the second gets it put back. A member that repeats
// a bit before the others have sent it counts once.
std::uint64_t TCombiHW::SynchronizeChanges(std::int32_t kind,
                                           std::int32_t group,
                                           IInterface *sender,
                                           std::uint64_t &mask)
{
    const std::uint64_t b = mask & FSynchronousSettings[static_cast<std::size_t>(kind)];
    if (b == 0) {
        return 0;
    }
    // The bits go before the sender is looked up, so the synchronous part of a report from
    // settings that belong to no member is dropped while the rest of the mask passes.
    mask &= ~b;
    const std::int32_t index = IndexOfSettings(kind, group, sender);
    if (index < 0) {
        return 0;
    }
    const auto g = static_cast<std::size_t>(group);
    FMembers[static_cast<std::size_t>(index)].Data.Changes[static_cast<std::size_t>(kind)][g] |= b;
    // All ones is the neutral start for the AND. At least the sender is in FMembers here, so the
    // result holds nothing but bits that were noted for a member.
    std::uint64_t r = ~std::uint64_t{0};
    for (const TMember &member : FMembers) {
        r &= member.Data.Changes[static_cast<std::size_t>(kind)][g];
    }
    if (r != 0) {
        mask |= r;
        for (TMember &member : FMembers) {
            member.Data.Changes[static_cast<std::size_t>(kind)][g] &= ~r;
        }
    }
    return r;
}

// Path of a member's instrument report: the time base is copied to the other members, synchronous
// bits wait for the last member, the combined values are recomputed and the remaining mask is
// announced as the combination's own change. The mask is passed by reference, so each step decides
// what the next one sees.
void TCombiHW::InstrumentSettingsChanged(std::int32_t group, IInterface *sender, std::uint64_t mask)
{
    using namespace combi_detail;
    const TComPtr<IInterface> keepAlive(Self());
    // Read now, because SynchronizeChanges may take the end bit out of the mask.
    const bool memberEnded = (mask & EndBit) != 0;
    // Needs the mask as the member sent it, before the synchronous bits are taken out. The values
    // it writes may bring reports of the other members back into this method; their sender is not
    // the master, so they are not copied on again.
    FollowMasterTimeBase(group, sender, mask);
    (void)SynchronizeChanges(0, group, sender, mask);
    // An end bit that is missing after the synchronization means other members have still to
    // report theirs. A single member completes the set with its own report, so the bit stays in
    // the mask and the size has to be tested as well.
    if (memberEnded && ((mask & EndBit) == 0 || FMembers.size() == 1)) {
        MarkNewMeasurement();
    }
    (void)UpdateInstrumentValues(group, mask);
    OwnSettings(0, group)->Changed(TSettingMask::FromBits(mask));
}

void TCombiHW::FollowMasterTimeBase(std::int32_t group, IInterface *sender, std::uint64_t mask)
{
    constexpr std::array<TSettingIndex, 2> TimeBase{instrument_index::SampleFrequency,
                                                    instrument_index::DataSize};
    constexpr std::uint64_t TimeBaseBits =
        (std::uint64_t{1} << static_cast<unsigned>(instrument_index::SampleFrequency))
        | (std::uint64_t{1} << static_cast<unsigned>(instrument_index::DataSize));
    // Applies to the next settings alone, and needs a second member to write to. A sender that is
    // no longer a member gives index -1, which differs from the master's index and ends here too.
    if (group != 1 || (mask & TimeBaseBits) == 0 || FMembers.size() < 2
        || IndexOfSettings(0, group, sender) != FMasterIndex) {
        return;
    }
    // A member may leave while another one takes the value: the walk holds them all.
    const TMembers members = FMembers;
    const TComPtr<ISettings> master =
        members[static_cast<std::size_t>(FMasterIndex)].Settings[0][1];
    for (const TSettingIndex setting : TimeBase) {
        std::int64_t value = 0;
        if (!master || Failed(master->Get(setting, value))) {
            continue;
        }
        for (std::size_t m = 0; m < members.size(); ++m) {
            const TComPtr<ISettings> &settings = members[m].Settings[0][1];
            std::int64_t own = 0;
            // Passes over the master itself, a member that left during the walk and a member that
            // already has the value, which spares it a write and the reports that could follow.
            // When its own value cannot be read, the write is tried.
            if (std::cmp_equal(m, FMasterIndex) || !settings || !StillMember(members[m])
                || (Succeeded(settings->Get(setting, own)) && own == value)) {
                continue;
            }
            (void)settings->Put(setting, value);
        }
    }
}

// Same path as for instrument reports, without time base and end of measurement: synchronize,
// recompute, then announce through the combination's own trigger for the group.
void TCombiHW::TriggerSettingsChanged(std::int32_t group, IInterface *sender, std::uint64_t mask)
{
    const TComPtr<IInterface> keepAlive(Self());
    (void)SynchronizeChanges(1, group, sender, mask);
    (void)UpdateTriggerValues(group, mask);
    Trigger()->Changed(group == 0 ? TSettingsGroup::sgCur : TSettingsGroup::sgNext,
                       TSettingMask::FromBits(mask));
}

void TCombiHW::StoreValue(std::int32_t kind,
                          std::int32_t group,
                          std::int32_t index,
                          std::int64_t value,
                          std::uint64_t &result)
{
    using namespace combi_detail;
    auto &stored = FValues[static_cast<std::size_t>(kind)][static_cast<std::size_t>(group)]
                          [static_cast<std::size_t>(index)];
    // The value counts as valid even when it equals the stored one. FValues starts at 0, so a
    // first value of 0 becomes valid here without a bit in the result.
    FValueValid[static_cast<std::size_t>(kind)][static_cast<std::size_t>(group)] |= Bit(index);
    if (Replace(stored, value)) {
        result |= Bit(index);
    }
}

// Recomputes the indices named in the mask and returns the bits of those whose stored value
// changed. The order matters: the masks at index 0 and 1 come first, because the last step
// corrects the writable mask. Unchanged masks are taken out of the caller's mask, whereas
// unchanged values of the master stay in it.
std::uint64_t TCombiHW::CombineValues(std::int32_t kind, std::int32_t group, std::uint64_t &mask)
{
    using namespace combi_detail;
    const auto k = static_cast<std::size_t>(kind);
    const auto g = static_cast<std::size_t>(group);
    auto &valid = FValueValid[k][g];
    std::uint64_t result = 0;
    // A copy with counted references: the PutValue below can lead to reports that change FMembers
    // while the members are being read.
    const TMembers members = FMembers;
    // The masks: what every member can do, within the combination's maxima.
    for (std::int32_t i = 0; i < 2; ++i) {
        if ((mask & Bit(i)) == 0) {
            continue;
        }
        // Starts from the maximum and keeps what all members share: 0x3F and 0x2F leave 0x2F, if
        // the maximum has these bits. A member for which v stays 0 empties the mask.
        std::uint64_t value = (i == 0 ? ReadMax : WriteMax)[k];
        for (const TMember &member : members) {
            std::int64_t v = 0;
            (void)ReadSetting(member.Settings[k][g].Get(), Setting(i), v);
            value &= static_cast<std::uint64_t>(v);
        }
        valid |= Bit(i);
        if (static_cast<std::uint64_t>(FValues[k][g][static_cast<std::size_t>(i)]) == value) {
            mask &= ~Bit(i);
        } else {
            FValues[k][g][static_cast<std::size_t>(i)] = static_cast<std::int64_t>(value);
            result |= Bit(i);
        }
    }
    // The master's values.
    for (std::uint64_t bits = MasterRule[k] & mask; bits != 0; bits &= bits - 1) {
        const std::int32_t i = std::countr_zero(bits);
        std::int64_t v = 0;
        if (members.empty()
            || Failed(
                ReadSetting(members[static_cast<std::size_t>(FMasterIndex)].Settings[k][g].Get(),
                            Setting(i),
                            v))) {
            // Without a readable master the stored value no longer counts as valid, and GetValue
            // has to compute it when asked.
            valid &= ~Bit(i);
        } else {
            StoreValue(kind, group, i, v, result);
        }
    }
    // The smallest maximum.
    const std::int32_t m = MinimumRule[k];
    if ((mask & Bit(m)) != 0) {
        // Invalid until a member has answered, so that a round without any answer does not leave
        // the former minimum standing.
        valid &= ~Bit(m);
        std::int64_t smallest = std::numeric_limits<std::int64_t>::max();
        bool any = false;
        for (const TMember &member : members) {
            std::int64_t v = 0;
            if (Succeeded(ReadSetting(member.Settings[k][g].Get(), Setting(m), v))) {
                smallest = std::min(smallest, v);
                any = true;
            }
        }
        if (any) {
            StoreValue(kind, group, m, smallest, result);
            std::int64_t limited = 0;
            const TSettingIndex below = Setting(LimitedByMinimum[k]);
            // A lower maximum pulls the next setting it limits down with it. With member maxima of
            // 1000 and 400 and a setting of 800, 400 is written. The current group is left alone.
            if (group == 1) {
                if (Succeeded(GetValue(kind, 1, below, limited)) && limited > smallest) {
                    (void)PutValue(kind, 1, below, smallest);
                }
            }
        }
    }
    // The clock master's clock source.
    if (kind == 0 && (mask & Bit(20)) != 0) {
        const std::int32_t source = FClockMaster >= 0 ? FClockMaster : FMasterIndex;
        std::int64_t v = 0;
        // The test covers an empty combination as well as a clock master index beyond the last
        // member, which is possible while UpdateCoupling is put off until EndUpdate.
        if (source >= std::ssize(members)
            || Failed(ReadSetting(
                members[static_cast<std::size_t>(source)].Settings[0][g].Get(), Setting(20), v))) {
            valid &= ~Bit(20);
        } else {
            StoreValue(kind, group, 20, v, result);
        }
    }
    // The clock source of a coupled chain is set by the chain, never by the user.
    if (kind == 0 && FType == TCombiType::ctI2CCoupler
        && (static_cast<std::uint64_t>(FValues[0][g][1]) & Bit(20)) != 0) {
        FValues[0][g][1] &= ~static_cast<std::int64_t>(Bit(20));
        result |= Bit(1);
    }
    return result;
}

// Turns a member report into the combination's own instrument values. The mask goes in as what was
// reported and comes out as what is to be announced; the return value names only what this call
// changed, which is what UpdateAll announces.
std::uint64_t TCombiHW::UpdateInstrumentValues(std::int32_t group, std::uint64_t &mask)
{
    using namespace combi_detail;
    const auto g = static_cast<std::size_t>(group);
    const bool masterSlave = FCooperationMode == TCooperationMode::cmMasterSlave;
    std::uint64_t result = 0;
    // The length of a table of the group: a change, or a first length, is reported both
    // ways.
    const auto storeLength = [&](std::int32_t index, std::size_t size) {
        const auto length = static_cast<std::int64_t>(size);
        const auto i = static_cast<std::size_t>(index);
        const bool changed = (FValueValid[0][g] & Bit(index)) == 0 || FValues[0][g][i] != length;
        FValues[0][g][i] = length;
        FValueValid[0][g] |= Bit(index);
        if (changed) {
            mask |= Bit(index);
            result |= Bit(index);
        }
    };
    // The members' table lengths mean nothing here, as the combination has its own table.
    // storeLength puts the bit back when that length changes.
    mask &= ~Bit(14);
    // Every measurement of a master and slave run starts the members again, and they report index
    // 3 each time. FNewStart lets one such report through and the repeats are removed.
    if (masterSlave && (mask & Bit(3)) != 0) {
        if (FNewStart[g]) {
            FNewStart[g] = false;
        } else {
            mask &= ~Bit(3);
        }
    }
    if ((mask & EndBit) != 0) {
        // The current group's count serves both groups, and only the current group counts down.
        // From 3, the first end leaves 2, removes bit 4 and sets the timer; the end that reaches 0
        // keeps bit 4. A negative count is not lowered and so goes on restarting.
        std::int64_t &count = FValues[0][0][3];
        if (group == 0) {
            if (count > 0) {
                --count;
            }
            if (masterSlave && count != 0) {
                mask &= ~Bit(4);
                FRestartTimer.SetEnabled(true);
            }
        } else if (masterSlave && count != 1) {
            mask &= ~Bit(4);
        }
    }
    if ((mask & Bit(4)) != 0) {
        FValues[0][g][3] = 0;
        FValueValid[0][g] |= Bit(3);
    }
    // In master and slave mode RestartMembers gives each member a count of 1, while the
    // combination keeps the real number. Bit 3 is hidden from CombineValues, which would otherwise
    // overwrite that number with the master's, and is put back afterwards.
    const std::uint64_t held = masterSlave ? mask & Bit(3) : 0;
    mask &= ~held;
    result |= CombineValues(0, group, mask);
    mask |= held;
    if ((mask & Bit(2)) != 0) {
        const std::int64_t channels = GetChannelCount();
        if ((FValueValid[0][g] & Bit(2)) != 0 && FValues[0][g][2] == channels) {
            mask &= ~Bit(2);
        } else {
            StoreValue(0, group, 2, channels, result);
        }
    }
    if ((mask & Bit(13)) != 0) {
        std::int64_t highest = std::numeric_limits<std::int64_t>::max();
        bool any = false;
        // The slowest member decides: highest frequencies of 200 and 100 give a table built for
        // 100. Members without an answer or with 0 are left out.
        for (const TMember &member : TMembers(FMembers)) {
            std::int64_t v = 0;
            if (Succeeded(ReadSetting(member.Settings[0][g].Get(), Setting(13), v)) && v > 0) {
                highest = std::min(highest, v);
                any = true;
            }
        }
        // Without an answer the table stays as it was.
        if (!any || (highest == FSampleFrequencyHighest[g] && !FSampleFrequencies[g].empty())) {
            mask &= ~Bit(13);
        } else {
            // Frequency and table are stored before the write below, so a report it causes finds
            // them up to date.
            FSampleFrequencyHighest[g] = highest;
            result |= Bit(13);
            FSampleFrequencies[g] = cv::SampleFrequencyTable(highest);
            storeLength(14, FSampleFrequencies[g].size());
            const std::int64_t top = FSampleFrequencies[g].front();
            // A next sample frequency above the first entry of the new table is lowered to that
            // entry.
            if (group == 1 && FValues[0][1][12] > top) {
                (void)PutInstrumentValue(1, Setting(12), top);
            }
        }
    }
    if ((mask & (Bit(18) | Bit(19))) != 0) {
        mask &= ~Bit(19);
        std::vector<std::vector<std::int64_t>> lists;
        for (const TMember &member : TMembers(FMembers)) {
            std::vector<std::int64_t> list;
            std::int64_t count = 0;
            ISettings *settings = member.Settings[0][g].Get();
            if (Succeeded(ReadSetting(settings, Setting(19), count))) {
                for (std::int64_t r = 0; r < count; ++r) {
                    // Serves both ways: the position in the member's list goes in and the
                    // resolution at that position comes back.
                    std::int64_t v = r;
                    if (settings && Succeeded(settings->Get(Setting(18), v))) {
                        list.push_back(v);
                    }
                }
            }
            // Added even when empty, so that CommonResolutions receives one list for every member.
            lists.push_back(std::move(list));
        }
        FResolutions[g] = cv::CommonResolutions(lists);
        storeLength(19, FResolutions[g].size());
    }
    mask |= result;
    return result;
}

std::uint64_t TCombiHW::UpdateTriggerValues(std::int32_t group, std::uint64_t &mask)
{
    using namespace combi_detail;
    const auto g = static_cast<std::size_t>(group);
    std::uint64_t result = CombineValues(1, group, mask);
    const TMembers members = FMembers;
    for (const std::int32_t i : {6, 7, 8}) {
        if ((mask & Bit(i)) == 0) {
            continue;
        }
        std::uint64_t value = 0;
        // Followers in master and slave mode do not trigger on their own sources, so just the
        // first member's count. In the equal mode each member's channel bits are moved by its
        // TRShift: behind a member with two channels, bit 0 becomes bit 2.
        const std::size_t count = FCooperationMode == TCooperationMode::cmMasterSlave
                                      ? std::min<std::size_t>(members.size(), 1)
                                      : members.size();
        for (std::size_t m = 0; m < count; ++m) {
            std::int64_t v = 0;
            if (Succeeded(ReadSetting(members[m].Settings[1][g].Get(), Setting(i), v))) {
                value = cv::AddMemberSources(
                    value, static_cast<std::uint64_t>(v), members[m].Data.TRShift[g]);
            }
        }
        FValueValid[1][g] |= Bit(i);
        if (static_cast<std::uint64_t>(FValues[1][g][static_cast<std::size_t>(i)]) == value) {
            mask &= ~Bit(i);
        } else {
            FValues[1][g][static_cast<std::size_t>(i)] = static_cast<std::int64_t>(value);
            result |= Bit(i);
        }
    }
    mask |= result;
    return result;
}

// Rebuilds shift and mask of every member from its position. Members with 4 and 2 channels get the
// shifts 0 and 4 in the equal mode. In master and slave mode the followers get 0 for both, and the
// master also keeps the upper 32 bits of its sources unshifted.
void TCombiHW::UpdateTriggerMasks()
{
    using namespace combi_detail;
    const bool masterSlave = FCooperationMode == TCooperationMode::cmMasterSlave;
    std::int32_t offset = 0;
    for (std::size_t i = 0; i < FMembers.size(); ++i) {
        TMember &member = FMembers[i];
        for (std::size_t g = 0; g < 2; ++g) {
            std::int64_t sources = 0;
            (void)ReadSetting(member.Settings[1][g].Get(), Setting(8), sources);
            const auto s = static_cast<std::uint64_t>(sources);
            if (masterSlave && static_cast<std::int32_t>(i) != FMasterIndex) {
                member.Data.TRShift[g] = 0;
                member.Data.TRMask[g] = 0;
            } else {
                member.Data.TRShift[g] = offset;
                member.Data.TRMask[g] = cv::MemberSourceMask(s, offset, false)
                                        | (masterSlave ? s & 0xFFFFFFFF00000000u : 0);
            }
        }
        offset += member.Instrument->GetChannelCount();
    }
}

void TCombiHW::RestartMembers()
{
    using namespace combi_detail;
    const TComPtr<IInterface> keepAlive(Self());
    // The count is tested again because a stop may have set it to 0 since the timer was started.
    // Each member is started for one measurement, the master last, so that the followers have
    // their start before it.
    if (!Destroying() && FCooperationMode == TCooperationMode::cmMasterSlave
        && FValues[0][0][3] != 0) {
        (void)PutToMembersMasterLast(0, Setting(3), 1);
    }
}

void TCombiHW::UpdateAll()
{
    using namespace combi_detail;
    for (std::int32_t group = 0; group < 2; ++group) {
        // Start, stop and end are left out, so a member joining or leaving neither counts a
        // measurement down nor restarts one.
        std::uint64_t mask = AllButStartStopEnd;
        const std::uint64_t instrument = UpdateInstrumentValues(group, mask);
        OwnSettings(0, group)->Changed(TSettingMask::FromBits(instrument));
        mask = ~std::uint64_t{0};
        const std::uint64_t trigger = UpdateTriggerValues(group, mask);
        Trigger()->Changed(group == 0 ? TSettingsGroup::sgCur : TSettingsGroup::sgNext,
                           TSettingMask::FromBits(trigger));
    }
}

void TCombiHW::ChannelsReportDigits()
{
    // Collected first with counted references, because a receiver of a report could change the
    // list of channels.
    std::vector<TComPtr<IChannel>> channels;
    for (std::int32_t c = 0; c < GetChannelCount(); ++c) {
        channels.push_back(GetChannel(c));
    }
    for (const TComPtr<IChannel> &channel : channels) {
        if (auto *object = dynamic_cast<TCustomChannel *>(channel.Get())) {
            object->Changed(DigitsChanged);
        }
    }
}

void TCombiHW::SetCooperationMode(TCooperationMode value)
{
    using namespace combi_detail;
    if (!Replace(FCooperationMode, value)) {
        return;
    }
    (void)PutInstrumentValue(0, Setting(4), 0);
    // Index 3 is common while the members count for themselves. In master and slave mode the
    // combination keeps the count and the members get one measurement at a time, so the index
    // moves to the other set.
    if (value == TCooperationMode::cmMasterSlave) {
        FNonCommonSettings[0] |= Bit(3);
        FCommonSettings[0] &= ~Bit(3);
    } else {
        FCommonSettings[0] |= Bit(3);
        FNonCommonSettings[0] &= ~Bit(3);
    }
    UpdateTriggerMasks();
    for (const TMember &member : TMembers(FMembers)) {
        if (const auto coupling = Query<ICoupling>(member.Instrument)) {
            coupling->SetUseDataOKIn(value == TCooperationMode::cmEqual);
        }
    }
}

void TCombiHW::SetClockMaster(std::int32_t index)
{
    using namespace combi_detail;
    if (!Replace(FClockMaster, index)) {
        return;
    }
    // With a clock master, index 20 comes from that member alone, and waiting until all members
    // report it would hold the change back. Without one it is common and synchronous again.
    if (index < 0) {
        FCommonSettings[0] |= Bit(20);
        FSynchronousSettings[0] |= Bit(20);
        FNonCommonSettings[0] &= ~Bit(20);
    } else {
        FCommonSettings[0] &= ~Bit(20);
        FSynchronousSettings[0] &= ~Bit(20);
        FNonCommonSettings[0] |= Bit(20);
    }
}

void TCombiHW::BeginUpdate()
{
    // Calls may be nested, and each one holds the combination's changes once more; every EndUpdate
    // gives back one hold.
    ++FHoldUpdateCount;
    HoldOwn();
}

void TCombiHW::EndUpdate()
{
    using namespace combi_detail;
    if (FHoldUpdateCount <= 0) {
        return;
    }
    // Nothing is held here: the guard gives back the hold of BeginUpdate on leaving, after the
    // coupling has been updated and also when that fails. Joining three members inside one update
    // thus sets up the chain once.
    const TOwnHolds release([] {}, [this] { ReleaseOwn(); });
    if (--FHoldUpdateCount == 0 && FType == TCombiType::ctI2CCoupler) {
        UpdateCoupling();
    }
}

void TCombiHW::UpdateCoupling()
{
    if (FType != TCombiType::ctI2CCoupler) {
        return;
    }
    std::vector<TComPtr<IInstrument>> members;
    for (const TMember &member : FMembers) {
        members.push_back(member.Instrument);
    }
    // FCouplers and the members have the same order, so the index that comes back can serve as the
    // clock master's place in FMembers.
    SetClockMaster(UpdateCouplingChain(FCouplers, members));
}

} // namespace kelvara
