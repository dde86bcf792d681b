// The combination's values: what it reads from its members and writes to them.
#include "instruments/combi/CombiValues.h"
#include "instruments/combi/CoupledInstruments.h"
#include "instruments/combi/TCombiHW.h"
#include "instruments/combi/TCombiHW_p.h"
#include "instruments/combi/TWrapperChannel.h"

#include <algorithm>
#include <limits>

namespace kelvara {

// Serves reads of the combined settings from FValues and turns writes into puts on the members'
// settings objects. GetValue tests the readable mask, answers from FValues when the valid bit is
// set, and otherwise falls to the uncached readers, which handle table lookups and the one trigger
// setting asked of the master. PutValue splits by kind; both put methods test the writable mask,
// then FNonCommonSettings and FCommonSettings decide which members receive the value. Of the puts
// here, only settings 3 and 4 of the instrument write FValues directly. Kind, group and setting
// index the arrays, so callers must pass them in range.
HRESULT
TCombiHW::GetValue(std::int32_t kind,
                   std::int32_t group,
                   TSettingIndex setting,
                   std::int64_t &value)
{
    using namespace combi_detail;
    const std::int32_t i = Index(setting);
    const auto k = static_cast<std::size_t>(kind);
    const auto g = static_cast<std::size_t>(group);
    // Slots 0 and 1 hold the readable and writable masks themselves, so they are exempt from the
    // mask test.
    if (i > 1 && (FValues[k][g][0] & Bit(i)) == 0) {
        value = 0;
        return E_NOTIMPL;
    }
    // The instrument's table reads take a position on entry and are answered from the tables.
    const bool table = kind == 0 && (i == 12 || i == 13 || i == 17 || i == 18);
    if (!table && (FValueValid[k][g] & Bit(i)) != 0) {
        value = FValues[k][g][static_cast<std::size_t>(i)];
        return S_OK;
    }
    return kind == 0 ? GetInstrumentValueUncached(group, setting, value)
                     : GetTriggerValueUncached(group, setting, value);
}

// Reads without looking at the readable mask or the valid bits, which lets PutInstrumentValue use
// it for its own limit check.
HRESULT
TCombiHW::GetInstrumentValueUncached(std::int32_t group, TSettingIndex setting, std::int64_t &value)
{
    using namespace combi_detail;
    const std::int32_t i = Index(setting);
    const auto g = static_cast<std::size_t>(group);
    const auto &values = FValues[0][g];
    if (i == 4 || (i >= 7 && i <= 11) || i >= 21) {
        value = 0;
        return E_NOTIMPL;
    }
    // For the setting equal to `at`, -1 on entry asks for the current value's position in the
    // table, and anything else gets the value itself. For its partner setting, `value` is a
    // position going in and the entry coming out: with a table of 100, 200, 500, position 2 gives
    // 500, while 3 gives 0 and E_INVALIDARG.
    const auto tableRead = [&](const std::vector<std::int64_t> &table, std::int32_t at) {
        if (i == at) {
            value = value == -1 ? cv::TablePosition(table, values[static_cast<std::size_t>(i)])
                                : values[static_cast<std::size_t>(i)];
            return S_OK;
        }
        if (value >= 0 && value < static_cast<std::int64_t>(table.size())) {
            value = table[static_cast<std::size_t>(value)];
            return S_OK;
        }
        value = 0;
        return E_INVALIDARG;
    };
    if (i == 12 || i == 13) {
        return tableRead(FSampleFrequencies[g], 12);
    }
    if (i == 17 || i == 18) {
        return tableRead(FResolutions[g], 17);
    }
    value = values[static_cast<std::size_t>(i)];
    return S_OK;
}

HRESULT
TCombiHW::GetTriggerValueUncached(std::int32_t group, TSettingIndex setting, std::int64_t &value)
{
    using namespace combi_detail;
    const std::int32_t i = Index(setting);
    const auto g = static_cast<std::size_t>(group);
    if (i <= 8 || i == 14 || i == 15 || i == 17 || i == 18) {
        value = FValues[1][g][static_cast<std::size_t>(i)];
        return S_OK;
    }
    // Setting 13 is not kept here: it is read from the master on every call, and a master without
    // a settings object gives 0 and E_NOTIMPL.
    if (i == 13 && !FMembers.empty()) {
        const TComPtr<ISettings> master =
            FMembers[static_cast<std::size_t>(FMasterIndex)].Settings[1][g];
        return ReadSetting(master.Get(), setting, value);
    }
    value = 0;
    return E_NOTIMPL;
}

// --- Puts to the members ---

HRESULT TCombiHW::PutToMember(std::int32_t member,
                              std::int32_t kind,
                              std::int32_t group,
                              TSettingIndex setting,
                              std::int64_t value)
{
    // An index outside the member list, such as -1, is answered like a setting nobody implements,
    // so callers can pass their index untested.
    if (member < 0 || member >= GetInstrumentCount()) {
        return E_NOTIMPL;
    }
    const TComPtr<ISettings> settings =
        FMembers[static_cast<std::size_t>(member)].Settings[kind][static_cast<std::size_t>(group)];
    return settings ? settings->Put(setting, value) : E_NOTIMPL;
}

// Every member still present is tried even after a failure, and the last failure is what comes
// back. Members without a settings object are skipped silently, so an empty list gives S_OK.
HRESULT TCombiHW::PutToMembers(std::int32_t kind,
                               std::int32_t group,
                               TSettingIndex setting,
                               std::int64_t value,
                               bool masterLast)
{
    // A member may leave while another one takes the value: the walk holds them all.
    TMembers members = FMembers;
    // Rotating just past the master puts it at the end and keeps the cyclic order: for A, B, C
    // with master index 1 the walk is C, A, B. The limit keeps the rotation point inside the list.
    if (masterLast && !members.empty()) {
        std::rotate(members.begin(),
                    members.begin()
                        + std::min<std::ptrdiff_t>(FMasterIndex + 1, std::ssize(members)),
                    members.end());
    }
    HRESULT result = S_OK;
    for (const TMember &member : members) {
        const TComPtr<ISettings> &settings = member.Settings[kind][static_cast<std::size_t>(group)];
        // An earlier put in this walk may have removed this member, so membership is checked again
        // right before its turn.
        if (!settings || !StillMember(member)) {
            continue;
        }
        const HRESULT r = settings->Put(setting, value);
        if (Failed(r)) {
            result = r;
        }
    }
    return result;
}

HRESULT
TCombiHW::PutToMembersMasterLast(std::int32_t group, TSettingIndex setting, std::int64_t value)
{
    return PutToMembers(0, group, setting, value, /*masterLast=*/true);
}

HRESULT
TCombiHW::PutValue(std::int32_t kind, std::int32_t group, TSettingIndex setting, std::int64_t value)
{
    return kind == 0 ? PutInstrumentValue(group, setting, value)
                     : PutTriggerValue(group, setting, value);
}

HRESULT TCombiHW::PutInstrumentValue(std::int32_t group, TSettingIndex setting, std::int64_t value)
{
    using namespace combi_detail;
    const std::int32_t i = Index(setting);
    const auto g = static_cast<std::size_t>(group);
    if ((FValues[0][g][1] & Bit(i)) == 0) {
        return E_NOTIMPL;
    }
    switch (i) {
    // Zero is replaced by 2 before it reaches the members.
    case 5:
        if (value == 0) {
            value = 2;
        }
        break;
    case 12: {
        // The 0 is also the input: setting 13 takes it as a position, so the cap is the first
        // table entry. If that entry is 1000, a request for 1500 becomes 1000; with an empty table
        // the read fails and the value passes uncapped.
        std::int64_t highest = 0;
        if (Succeeded(GetInstrumentValueUncached(group, Setting(13), highest)) && value > highest) {
            value = highest;
        }
        break;
    }
    case 15:
        // Setting 16 caps the value only once it has been marked valid.
        if ((FValueValid[0][g] & Bit(16)) != 0 && value > FValues[0][g][16]) {
            value = FValues[0][g][16];
        }
        break;
    case 17:
        // Unlike setting 12, a value missing from the table is refused, not adjusted.
        if (std::find(FResolutions[g].begin(), FResolutions[g].end(), value)
            == FResolutions[g].end()) {
            return E_INVALIDARG;
        }
        break;
    case 20:
        if (value == 0) {
            value = 2;
        }
        if (value != 1 && value != 2) {
            return E_INVALIDARG;
        }
        break;
    default:
        break;
    }
    if ((FNonCommonSettings[0] & Bit(i)) != 0) {
        if (i == 3) {
            // Must be read before the loop, which overwrites this same slot.
            const bool stopped = FValues[0][0][3] == 0;
            for (std::int32_t gg = 0; gg < 2; ++gg) {
                // When stopped, or for group 0, both groups take the value; while running, a put
                // to group 1 changes group 1 alone.
                if (stopped || group == 0 || gg == group) {
                    FNewStart[static_cast<std::size_t>(gg)] = true;
                    FValues[0][static_cast<std::size_t>(gg)][3] = value;
                    FValueValid[0][static_cast<std::size_t>(gg)] |= Bit(3);
                }
            }
            // Members are started only from the stopped state, always through group 0 with the
            // value 1 and the master last. While running, the new value is just recorded along
            // with FNewStart.
            return stopped ? PutToMembersMasterLast(0, setting, 1) : S_OK;
        }
        if (i == 4) {
            if (value == 0) {
                FRestartTimer.SetEnabled(false);
            }
            // Pending means at least one member has its end bit set. Then members that have not
            // ended get value + 1 and ended ones get value: putting 0 with A ended and B not sends
            // 0 to A and 1 to B, and the combination records 1. With no end bit set, all get 0.
            bool pending = false;
            for (const TMember &member : FMembers) {
                pending = pending || (member.Data.Changes[0][g] & EndBit) != 0;
            }
            FValues[0][0][3] = pending ? value + 1 : value;
            FValueValid[0][0] |= Bit(3);
            const TMembers members = FMembers;
            HRESULT result = S_OK;
            for (const TMember &member : members) {
                const TComPtr<ISettings> &settings = member.Settings[0][g];
                if (!settings || !StillMember(member)) {
                    continue;
                }
                const bool ended = (member.Data.Changes[0][g] & EndBit) != 0;
                const HRESULT r = settings->Put(setting, pending && !ended ? value + 1 : value);
                if (Failed(r)) {
                    result = r;
                }
            }
            return result;
        }
        if (i == 20) {
            // Only the member at FClockMaster takes this setting.
            return PutToMember(FClockMaster, 0, group, setting, value);
        }
        return E_NOTIMPL;
    }
    if ((FCommonSettings[0] & Bit(i)) != 0) {
        return PutToMembers(0, group, setting, value, /*masterLast=*/false);
    }
    return E_NOTIMPL;
}

HRESULT TCombiHW::PutTriggerValue(std::int32_t group, TSettingIndex setting, std::int64_t value)
{
    using namespace combi_detail;
    const std::int32_t i = Index(setting);
    const auto g = static_cast<std::size_t>(group);
    if ((FValues[1][g][1] & Bit(i)) == 0) {
        return E_NOTIMPL;
    }
    if ((FNonCommonSettings[1] & Bit(i)) != 0) {
        if (i == 5 || i == 13) {
            return PutToMember(FMasterIndex, 1, group, setting, value);
        }
        if (i != 6) {
            return E_NOTIMPL;
        }
        TCachedSettings *own = OwnSettings(1, group);
        // Changes of the combination's own trigger settings stay held across the whole walk and
        // are released on every way out, exceptions included.
        const TOwnHolds hold([own] { own->HoldChanges(); }, [own] { own->ReleaseChanges(); });
        const auto combined =
            static_cast<std::uint64_t>(value) & static_cast<std::uint64_t>(FValues[1][g][8]);
        // Taken before the walk, so that all members are compared against the same earlier state.
        const auto old = static_cast<std::uint64_t>(FValues[1][g][6]);
        const TMembers members = FMembers;
        HRESULT result = S_OK;
        for (const TMember &member : members) {
            const std::uint64_t mask = member.Data.TRMask[g];
            const TComPtr<ISettings> &settings = member.Settings[1][g];
            // A member is written only if a bit under its mask changes. With old 0011 and combined
            // 0111, the masks 0011 and 1100 leave only the second member to be written.
            if (((combined ^ old) & mask) == 0 || !settings || !StillMember(member)) {
                continue;
            }
            const std::uint64_t part = cv::MemberSourcePart(combined, mask, member.Data.TRShift[g]);
            const HRESULT r = settings->Put(setting, static_cast<std::int64_t>(part));
            if (Failed(r)) {
                result = r;
            }
        }
        return result;
    }
    if ((FCommonSettings[1] & Bit(i)) != 0) {
        // The empty list is caught here because PutToMembers would report S_OK for it.
        return FMembers.empty() ? E_NOTIMPL
                                : PutToMembers(1, group, setting, value, /*masterLast=*/true);
    }
    return E_NOTIMPL;
}

} // namespace kelvara
