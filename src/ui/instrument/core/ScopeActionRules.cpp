/*
 * Works out how the scope's toolbar actions look and what they may do from the instrument's
 * settings. The handlers for changed settings take a bit mask of what changed, read a value only
 * when its bit is set and write into the caller's look, which otherwise stays as it was. The look
 * therefore carries state from one call to the next and should start from a valid one, such as
 * StartIdleLook gives. The other functions answer from the settings at the moment of the call.
 */
#include "ui/instrument/core/ScopeActionRules.h"

#include "foundation/IJXObject.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/settings/HWInterfaces.h"
#include "platform/rtl/NumberFormat.h"

namespace kelvara {

namespace {

bool Changed(std::uint64_t changes, TSettingIndex index) noexcept
{
    return (changes & SettingBit(static_cast<int>(index))) != 0;
}

} // namespace

std::optional<std::int64_t>
ReadSetting(ISettings &settings, TSettingIndex index, std::int64_t query)
{
    // Get receives the query and returns the value through the same variable, so a failure must
    // yield nothing, or the query would pass for a value.
    std::int64_t value = query;
    if (Failed(settings.Get(index, value))) {
        return std::nullopt;
    }
    return value;
}

TActionLook StartIdleLook(TStartKind kind) noexcept
{
    return {true, kind == TStartKind::skContinuous ? ImageStart : ImageOneShot};
}

void StartNextSettingsChanged(TStartKind kind,
                              ISettings &next,
                              std::uint64_t changes,
                              TActionLook &look)
{
    if (!Changed(changes, MeasureCountSetting)) {
        return;
    }
    const std::optional<std::int64_t> count = ReadSetting(next, MeasureCountSetting);
    // A count of 0 is no return to idle here; StartCurrentSettingsChanged does that.
    if (!count || *count == 0) {
        return;
    }
    // A count of 1 makes the one-shot action the stop button and disables the continuous one; any
    // other count swaps the roles.
    const bool oneShot = *count == 1;
    if (kind == TStartKind::skContinuous) {
        look = oneShot ? TActionLook{false, ImageStart} : TActionLook{true, ImageStop};
    } else {
        look = oneShot ? TActionLook{true, ImageStop} : TActionLook{false, ImageOneShot};
    }
}

void StartCurrentSettingsChanged(TStartKind kind,
                                 ISettings &current,
                                 std::uint64_t changes,
                                 TActionLook &look)
{
    // The end and the count can arrive in one change. The idle look is applied last, so it wins:
    // with both bits set and a count of 1, the one-shot action still ends up idle.
    bool ended = Changed(changes, MeasureEndSetting);
    if (Changed(changes, MeasureCountSetting)) {
        if (const std::optional<std::int64_t> count = ReadSetting(current, MeasureCountSetting)) {
            if (*count == 0) {
                ended = true;
            } else if (kind == TStartKind::skContinuous) {
                // During a one-shot the disabled continuous action shows the stop picture here,
                // but the start picture when the next settings announce it.
                look = *count == 1 ? TActionLook{false, ImageStop} : TActionLook{true, ImageStop};
            } else {
                look =
                    *count == 1 ? TActionLook{true, ImageStop} : TActionLook{false, ImageOneShot};
            }
        }
    }
    if (ended) {
        look = StartIdleLook(kind);
    }
}

bool VisibleForNativeMasks(ISettings *settings, std::uint64_t nativeGet, std::uint64_t nativeSet)
{
    if (!settings) {
        return true;
    }
    // Every requested bit must be supported, not just one: a mask of 6 against support of 2 leaves
    // 2 and hides the action. A mask of 0 asks for nothing and passes.
    return (settings->GetNativeSupportsGet().Bits() & nativeGet) == nativeGet
           && (settings->GetNativeSupportsSet().Bits() & nativeSet) == nativeSet;
}

bool AutoSetupEnabled(ISettings &next)
{
    const TComPtr<IInstrumentSettings> instrument = Query<IInstrumentSettings>(&next);
    return instrument && instrument->GetMode() == TMeasuringMode::mmBlock;
}

void MeasureModeNextSettingsChanged(ISettings &next, std::uint64_t changes, TActionLook &look)
{
    // Setting 1 is the writable mask, so the enabled state follows it apart from the picture.
    if (Changed(changes, TSettingIndex::si1)) {
        look.Enabled = next.GetSupportsSet().Contains(MeasureModeSetting);
    }
    if (Changed(changes, MeasureModeSetting)) {
        const std::optional<std::int64_t> mode = ReadSetting(next, MeasureModeSetting);
        // An empty optional equals no number, so a failed read keeps the picture, as does an
        // unlisted mode.
        if (mode == 1) {
            look.ImageIndex = ImageStreamMode;
        } else if (mode == 2) {
            look.ImageIndex = ImageBlockMode;
        }
    }
}

std::optional<TMeasureModeSwitch> MeasureModeSwitch(ISettings &next)
{
    const std::optional<std::int64_t> mode = ReadSetting(next, MeasureModeSetting);
    // The result holds the mode to switch to, not the present one: 1 leads to 2 with its name.
    if (mode == 1) {
        return TMeasureModeSwitch{2, u"Block"};
    }
    if (mode == 2) {
        return TMeasureModeSwitch{1, u"Stream"};
    }
    return std::nullopt;
}

bool ChannelSwitchedOn(ISettings &next)
{
    const std::optional<std::int64_t> enabled = ReadSetting(next, ChannelEnabledSetting);
    return enabled && *enabled != 0;
}

bool CreateMeterEnabled(ISettings &next)
{
    // A channel that is off still qualifies if it can be switched on.
    return ChannelSwitchedOn(next) || next.GetSupportsSet().Contains(ChannelEnabledSetting);
}

std::optional<WideString> ScopeTracePrefix(ISettings &settings)
{
    return ObjectTracePrefix(settings.GetController().Get());
}

std::optional<WideString> ObjectTracePrefix(IInterface *controller)
{
    const TComPtr<IJXObject> named = Query<IJXObject>(controller);
    if (!named) {
        return std::nullopt;
    }
    WideString prefix = u"InstrumentToolbar.";
    // The name is fetched without its number, which is added below for channels only: short name
    // Ch and number 2 give "InstrumentToolbar.Ch2.".
    prefix += named->GetName(0, TNameFlags{TNameFlag::nfShort, TNameFlag::nfNoNumber});
    if (Supports<IChannel>(controller)) {
        prefix += IntToStr(static_cast<std::int64_t>(named->GetNumber()));
    }
    prefix += u".";
    return prefix;
}

} // namespace kelvara
