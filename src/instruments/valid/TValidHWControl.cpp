// The control and connection-test settings of the validated instrument.
#include "common/FieldReplace.h"
#include "instruments/settings/TControlDefaultSettings.h"
#include "instruments/valid/ChangeHolds_p.h"
#include "instruments/valid/TValidHW.h"
#include "instruments/valid/ValidIndices_p.h"
#include "signals/SignalFlags.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kelvara {

namespace {

namespace ctl = control_index;
namespace cti = contest_index;

// Bit n stands for setting index n. 0x77 sets bits 0, 1, 2, 4, 5 and 6, the cases GetControl
// answers; 0x44 sets bits 2 and 6, the interval and the initialising state. A new case needs its
// bit here as well.
constexpr std::uint64_t ControlReadable = 0x77;
constexpr std::uint64_t ControlWritable = 0x44;
// Built the same way: 23 is bits 0, 1, 2 and 4, and 20 is bits 2 and 4, matching the cases of
// GetConnectionTest.
constexpr std::uint64_t ConnectionTestReadable = 23;
constexpr std::uint64_t ConnectionTestWritable = 20;

} // namespace

// `value` is written on every path, so a caller that ignores the result reads 0 after a failure.
HRESULT TValidHW::GetControl(TSettingIndex setting, std::int64_t &value)
{
    if (Destroying()) {
        value = 0;
        return E_ACCESSDENIED;
    }
    switch (static_cast<int>(setting)) {
    case 0:
        value = ControlReadable;
        return S_OK;
    case 1:
        value = ControlWritable;
        return S_OK;
    case 2:
        value = FInterval;
        return S_OK;
    case 4:
    case 5:
        value = 1;
        return S_OK;
    case 6:
        value = FInitState;
        return S_OK;
    default:
        value = 0;
        return E_NOTIMPL;
    }
}

HRESULT TValidHW::PutControl(TSettingIndex setting, std::int64_t value)
{
    using namespace valid_detail;
    if (Destroying()) {
        return E_ACCESSDENIED;
    }
    if (setting == ctl::Interval) {
        if (Replace(FInterval, value)) {
            FCurrentControlSettings->Changed(TSettingMask::FromBits(Bit(ctl::Interval)));
        }
        return S_OK;
    }
    if (setting != ctl::Initialize) {
        return E_NOTIMPL;
    }
    if (value != 0 && value != 1) {
        return E_INVALIDARG;
    }
    // The can-write masks depend on the initialising state, so a switch changes what may be
    // written everywhere at once. The instrument, its trigger, each channel and each channel
    // trigger are told for both the current and the next group; writing the same state again tells
    // nobody.
    if (Replace(FInitState, value)) {
        const TSettingMask canWrite = TSettingMask::FromBits(Bit(ins::CanWrite));
        for (const TSettingsGroup g : {TSettingsGroup::sgCur, TSettingsGroup::sgNext}) {
            InstrumentSettingsObject(g)->Changed(canWrite);
            Trigger()->Changed(g, canWrite);
            for (std::int32_t c = 0; c < GetChannelCount(); ++c) {
                ValidChannel(c)->ChannelSettingsObject(g)->Changed(canWrite);
                ValidChannel(c)->Trigger()->Changed(g, canWrite);
            }
        }
        FCurrentControlSettings->Changed(TSettingMask::FromBits(Bit(ctl::Initialize)));
    }
    return S_OK;
}

TSettingMask TValidHW::GetControlNativeSupports(std::uint32_t options)
{
    return TSettingMask::FromBits((options & 1) != 0 ? ControlWritable : ControlReadable);
}

HRESULT TValidHW::GetConnectionTest(TSettingIndex setting, std::int64_t &value)
{
    if (Destroying()) {
        value = 0;
        return E_ACCESSDENIED;
    }
    // During a stream measurement nothing is writable and the interval reads as 0, in step with
    // PutConnectionTest refusing writes. The stored interval is untouched and shows again
    // afterwards.
    const bool stream = StreamMeasuring();
    switch (static_cast<int>(setting)) {
    case 0:
        value = ConnectionTestReadable;
        return S_OK;
    case 1:
        value = stream ? 0 : ConnectionTestWritable;
        return S_OK;
    case 2:
        value = stream ? 0 : FConnectionTestCountdown.Interval;
        return S_OK;
    case 4:
        value = FConnectionTestAllChannels ? -1 : 0;
        return S_OK;
    default:
        value = 0;
        return E_NOTIMPL;
    }
}

HRESULT TValidHW::PutConnectionTest(TSettingIndex setting, std::int64_t value)
{
    using namespace valid_detail;
    if (Destroying()) {
        return E_ACCESSDENIED;
    }
    if (StreamMeasuring()) {
        return E_NOTIMPL;
    }
    if (setting == cti::Interval) {
        // A negative interval would count down for ever and stop measuring.
        if (value < 0 || value > INT32_MAX) {
            return E_INVALIDARG;
        }
        const auto interval = static_cast<std::int32_t>(value);
        if (interval != FConnectionTestCountdown.Interval) {
            // The old interval is kept before it is overwritten because ConnectionTestChanging
            // must tell switching on from 0 apart from a change between two running intervals. The
            // counter restarts at the full new interval.
            FConnectionTestIntervalPrevious = FConnectionTestCountdown.Interval;
            FConnectionTestCountdown.Interval = interval;
            FConnectionTestCountdown.Counter = interval;
            FConnectionTest->Changed(TSettingMask::FromBits(Bit(cti::Interval)));
        }
        return S_OK;
    }
    if (setting == cti::AllChannels) {
        if (FConnectionTestAllChannels != (value != 0)) {
            FConnectionTestAllChannels = value != 0;
            FConnectionTest->Changed(TSettingMask::FromBits(Bit(cti::AllChannels)));
        }
        return S_OK;
    }
    return E_NOTIMPL;
}

TSettingMask TValidHW::GetConnectionTestNativeSupports(std::uint32_t options)
{
    return TSettingMask::FromBits((options & 1) != 0 ? 4 : 7);
}

// Acts on a changed interval only. An interval of 0 switches the test off and resets the channels'
// results to tsFalse. Going from 0 to 5 on an idle instrument calls ScheduleNextStart to get the
// countdown going; going from 5 to 10 does not, nor does any change while measuring.
void TValidHW::ConnectionTestChanging(TObject * /*sender*/)
{
    if (!FConnectionTest->PendingChanges().Contains(cti::Interval)) {
        return;
    }
    if (FConnectionTestCountdown.Interval == 0) {
        for (std::int32_t c = 0; c < GetChannelCount(); ++c) {
            // Null for a channel whose description gives it no connection test.
            if (TConTestChanIndependent *test = ValidChannel(c)->ConnectionTest()) {
                test->SetConnectionState(TTriState::tsFalse);
            }
        }
    } else if (FConnectionTestIntervalPrevious == 0 && !Measuring()) {
        ScheduleNextStart();
    }
}

} // namespace kelvara
