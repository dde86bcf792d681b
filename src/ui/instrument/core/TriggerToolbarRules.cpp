/*
 * Works out the values and texts behind the trigger commands without keeping state between calls.
 * Steps and time-outs are plain integers that go in and come back to the caller, and only the
 * time-out exchange also changes a variable the caller owns. Source texts start at the trigger
 * object or its settings in TriggerItemSourcesText, and SourceLabelValue turns such a bracketed
 * text into a label. Item texts take an optional value, and an empty one shows as unreadable.
 */
#include "ui/instrument/core/TriggerToolbarRules.h"

#include "common/SeriesRoutines.h"
#include "common/ShortCutRoutines.h"
#include "common/StringConversionRoutines.h"
#include "common/StringRoutines.h"
#include "common/TextTable.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "instruments/trigger/TriggerTexts.h"
#include "platform/rtl/NumberFormat.h"
#include "ui/instrument/core/InstrumentResourceIDs.h"
#include "ui/instrument/core/ScopeActionRules.h"
#include "ui/instrument/core/ScopeItemRules.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

// The step constants are rounded, so their multiples miss the round ratios slightly: 40 x
// LevelStep is FullRatio - 16. With the tolerance, a step down from FullRatio goes to 39 x
// LevelStep instead of moving by only 16 units.
constexpr std::int64_t StepTolerance = 100;

} // namespace

std::int64_t PercentageStep(std::int64_t value, std::int64_t step, bool up) noexcept
{
    const std::int64_t next = NextMultipleInt64(value, step, up, StepTolerance);
    // The clamp also absorbs the rounding of the step: 20 x PreSamplesStep is FullRatio + 4 and
    // comes back as FullRatio.
    return std::clamp<std::int64_t>(next, 0, FullRatio);
}

bool PercentageStepEnabled(ISettings &next, TSettingIndex setting, bool up)
{
    const std::uint64_t bit = SettingBit(static_cast<int>(setting));
    if (!ItemReadable(next, bit) || !ItemWritable(next, bit)) {
        return false;
    }
    const std::optional<std::int64_t> value = ReadSetting(next, setting);
    // The limits are strict, so the command goes off once the value sits on the end it would move
    // towards.
    return value && (up ? *value < FullRatio : *value > 0);
}

// Works as a toggle through backup. With current 5 s, own 1 s and backup 2 s, the first press
// returns 1 s and keeps 5 s; the next press finds current equal to own, returns 5 s and keeps 1 s.
std::int64_t TimeOutExchange(std::int64_t current, std::int64_t own, std::int64_t &backup) noexcept
{
    if (current == own) {
        const std::int64_t back = backup;
        backup = own;
        return back;
    }
    backup = current;
    return own;
}

TShortCut TriggerSourceShortCut(TShortCut current, std::int32_t channelNr)
{
    if (channelNr < 0 || channelNr >= 10) {
        return current;
    }
    // Positions count from 0 and the digits from 1, so position 2 gives ALT+3.
    return TextToShortCut(u"ALT+" + IntToStr(channelNr + 1));
}

WideString UsedTriggerSourcesText(IInterface *trigger)
{
    WideString parts;
    const WideString separator = u" " + UITexts.GetItem(JXID_Or) + u" ";
    if (const TComPtr<IInstrument> instrument = Query<IInstrument>(trigger)) {
        const std::int32_t count = instrument->GetChannelCount();
        for (std::int32_t i = 1; i <= count; ++i) {
            const TComPtr<IChannelTrigger> channel =
                Query<IChannelTrigger>(instrument->GetChannel(i - 1).Get());
            // A channel without the trigger interface yields null here and is left out of the
            // text.
            const TComPtr<IChannelTriggerSettings> next =
                channel ? channel->GetNextTriggerSettings() : nullptr;
            if (next && next->GetUsed()) {
                parts =
                    JoinTwoWide(parts, UITexts.GetItem(JXID_ChannelShort) + IntToStr(i), separator);
            }
        }
    }
    if (const TComPtr<ITriggerInputs> inputs = Query<ITriggerInputs>(trigger)) {
        const std::int32_t count = inputs->GetCount();
        for (std::int32_t i = 0; i < count; ++i) {
            const TComPtr<ITriggerInput> input = inputs->GetInput(i);
            const TComPtr<ITriggerInputSettings> next =
                input ? input->GetNextTriggerSettings() : nullptr;
            if (next && next->GetUsed()) {
                parts = JoinTwoWide(parts, input->GetName(), separator);
            }
        }
    }
    // The brackets are added even around an empty list, and SourceLabelValue relies on that form.
    return u"(" + parts + u")";
}

WideString TriggerItemSourcesText(IInterface *trigger, ISettings &next)
{
    if (Supports<ITriggerInputs>(trigger)) {
        return UsedTriggerSourcesText(trigger);
    }
    const std::optional<std::int64_t> sourceOR =
        ReadSetting(next, instrument_trigger_index::SourceOR);
    const std::optional<std::int64_t> sourceAND =
        ReadSetting(next, instrument_trigger_index::SourceAND);
    // One readable mask is enough for a text; only when both reads fail does the item show as
    // unreadable.
    if (!sourceOR && !sourceAND) {
        return UnreadableText;
    }
    return TriggerSourcesText(sourceOR.value_or(0), sourceAND.value_or(0));
}

WideString SourceLabelValue(const WideString &sources)
{
    // The view points into sources and is only narrowed, so nothing is copied until the return.
    // For "()" the first loop leaves ")" and the second leaves nothing, which selects the
    // no-source text.
    std::u16string_view text = sources;
    while (!text.empty() && text.front() == u'(') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == u')') {
        text.remove_suffix(1);
    }
    return text.empty() ? UITexts.GetItem(JXID_NoSource) : WideString(text);
}

WideString TimeOutItemText(std::optional<std::int64_t> value)
{
    if (!value) {
        return UnreadableText;
    }
    const double seconds = static_cast<double>(*value) / static_cast<double>(TimeOutSecond);
    // Rounding halves away from zero makes anything above -1.5 s up to and including -0.5 s count
    // as infinite, not just the exact -1 s.
    if (std::lround(seconds) == -1) {
        return UITexts.GetItem(JXID_Infinite);
    }
    return FloatToStrSI(seconds, 5, 2, false) + UITexts.GetItem(JXID_UnitSeconds);
}

WideString PreSamplesItemText(std::optional<std::int64_t> value)
{
    if (!value) {
        return UnreadableText;
    }
    const double percent = static_cast<double>(*value) / static_cast<double>(FullRatio) * 100.0;
    // Up to two decimals, trailing zeros and a bare separator dropped.
    WideString text = FloatToStrFixed(percent, 15, 2);
    // Zeros may go only behind a decimal separator, otherwise "100" would shrink to "1". A text
    // with an exponent is left alone because its last zeros belong to the exponent. A value of
    // 2^49 is 12.5 %, so "12.50" becomes "12.5".
    if (text.find(FormatSettings.DecimalSeparator) != WideString::npos
        && text.find(u'E') == WideString::npos) {
        while (!text.empty() && text.back() == u'0') {
            text.pop_back();
        }
        if (!text.empty() && text.back() == FormatSettings.DecimalSeparator) {
            text.pop_back();
        }
    }
    // A tiny negative value rounds to zero but keeps its sign, which would show as "-0".
    if (text == u"-0") {
        text = u"0";
    }
    return text + u" " + UITexts.GetItem(JXID_Percent);
}

WideString TitledCaption(std::uint32_t title, const WideString &value)
{
    return UITexts.GetItem(title) + u":\n\r" + value;
}

} // namespace kelvara
