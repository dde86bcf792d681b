/*
 * Handles the setting-menu entries that can either write a ready value or ask for one in a dialog.
 * Each handler finds the bound object's next settings, converts the entry's Tag when it carries a
 * value, and otherwise opens a dialog prefilled from the present setting. Values kept in fixed
 * point are converted on reading and writing with the same number of fraction bits. Time-base
 * entries, levels with hystereses, and the two trigger times each share a helper. Level,
 * hysteresis and pre-trigger dialogs accept several input kinds, convert them to one stored ratio,
 * and remember the kind last accepted in the settings file.
 */
#include "common/AppIni.h"
#include "common/StringConversionRoutines.h"
#include "common/TextTable.h"
#include "common/UnitRoutines.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/trigger/TChannelTriggerSettings.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "instruments/valid/TimeBase.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/NumberFormat.h"
#include "signals/ISource.h"
#include "ui/base/TEditForm.h"
#include "ui/base/TEditFormMultiKnd.h"
#include "ui/instrument/TMethods.h"
#include "ui/instrument/TMethods_p.h"
#include "ui/instrument/core/InstrumentResourceIDs.h"
#include "ui/instrument/core/SettingMenuRules.h"

#include <cmath>
#include <exception>
#include <string>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_SampleFrequency = 0x1000F3;
constexpr std::uint32_t JXID_RecordLength = 0x1000F4;
constexpr std::uint32_t JXID_TimeOut = 0x1000F9;
constexpr std::uint32_t JXID_HoldOff = 0x100238;
constexpr std::uint32_t JXID_MeasurementTime = 0x100392;
constexpr std::uint32_t JXID_TimePerDiv = 0x1002BB;
constexpr std::uint32_t JXID_KindPercent = 0x100289;
constexpr std::uint32_t JXID_KindAbsolute = 0x10028A;
constexpr std::uint32_t JXID_KindSamples = 0x10028C;
constexpr std::uint32_t JXID_KindTime = 0x1000AE;
constexpr std::uint32_t JXID_TriggerLevel = 0x100075;
constexpr std::uint32_t JXID_TriggerLevel2 = 0x100343;
constexpr std::uint32_t JXID_TriggerHysteresis = 0x100078;
constexpr std::uint32_t JXID_TriggerHysteresis2 = 0x100344;
constexpr std::uint32_t JXID_TriggerDelay = 0x1002FB;
constexpr std::uint32_t JXID_ConditionTime = 0x100342;
// Marks the dialog entry in most families. The time-out entries cannot use it, because there
// negative tags down to -1000 are values; the sample frequency and record length handlers open the
// dialog for any negative tag.
constexpr std::int64_t DialogTag = -1;
constexpr std::int32_t LevelGroup = 9;
constexpr std::int32_t HysteresisGroup = 10;
// Section of the settings file that holds one number per dialog, the input kind to start with next
// time: 0 percent, 1 absolute value or samples, 2 time.
constexpr char16_t InputKindsSection[] = u"Input kinds";

WideString Text(std::uint32_t id)
{
    return UITexts.GetItem(id);
}

// An unreadable setting stays empty instead of becoming 0, so each caller picks its own
// substitute, such as 0 for a ratio or -1 for the time-out. The bits must be those used when the
// setting is written.
std::optional<double> ReadFixed(ISettings &settings, TSettingIndex index, int bits)
{
    using namespace setting_menu_methods;
    const std::optional<std::int64_t> value = Read(settings, index);
    return value ? std::optional<double>(FixedToDouble(*value, bits)) : std::nullopt;
}

// Record length and sample frequency (Hz) of the next instrument settings.
struct TRecord
{
    // Empty means the setting could not be read, which TimeOf must tell apart from a real number.
    std::optional<double> Length;
    std::optional<double> Frequency;
};
TRecord RecordOf(ISettings &next)
{
    using namespace setting_menu_methods;
    TRecord record;
    if (const std::optional<std::int64_t> length = Read(next, ins::DataSize)) {
        record.Length = static_cast<double>(*length);
    }
    record.Frequency = ReadFixed(next, ins::SampleFrequency, FixedFrequencyBits);
    return record;
}

// The measurement time of the next settings divided by `divisions`, else `fallback`.
double TimeOf(IScopeHW &scope, double divisions, double fallback)
{
    const TComPtr<ISettings> next = scope.GetNext();
    if (!next) {
        return fallback;
    }
    const TRecord record = RecordOf(*next);
    // A missing value or a frequency of 0 gives no usable time, and the test also keeps the
    // division below from dividing by 0.
    if (!record.Length || !record.Frequency || *record.Frequency == 0) {
        return fallback;
    }
    // 10000 samples at 1 MHz last 0.01 s; with 10 divisions the result is 0.001 s per division.
    return *record.Length / (*record.Frequency * divisions);
}

using TTimeBaseWrite = void (*)(ICurNext &, double, TSettingMask);

// Shared body of the two time-base handlers, which differ in the write function, the number of
// divisions, the fallback and the limits. The write function receives the scope itself and not its
// next settings, because a time is made up of record length and sample frequency rather than
// stored as one setting.
void TimeBaseChange(TJxMenuItemEx &sender,
                    TTimeBaseWrite write,
                    double divisions,
                    double fallback,
                    std::uint32_t caption,
                    double min,
                    double max)
{
    using namespace setting_menu_methods;
    TIMenuItem &item = BoundItem(sender);
    const TComPtr<IScopeHW> scope = Query<IScopeHW>(item.IFace());
    if (!scope) {
        return;
    }
    const TSettingMask mask = TSettingMask::FromBits(TimeBaseSettingsMask);
    if (item.Tag != DialogTag) {
        // The Tag packs the time in the menu's own form, so it has to go through MenuTimeTagValue
        // and must not be used as a number of seconds.
        write(*scope, MenuTimeTagValue(item.Tag), mask);
        return;
    }
    // Starting value of the dialog, which replaces it with the entered one; after Cancel it is
    // dropped without a write.
    double value = TimeOf(*scope, divisions, fallback);
    if (EditFloatValueWithUnit(Text(caption), min, max, value, Text(JXID_UnitSeconds))) {
        write(*scope, value, mask);
    }
}

// Runs a dialog path whose input kind is kept in the settings file; a failure inside is
// logged, not raised out of the menu click.
template <class F>
void WithInputKind(const char *what, F &&run)
{
    // Exceptions derived from std::exception end here with a log line naming the dialog. Writes
    // made before the failure are not undone.
    try {
        // Lives for the whole call, so the settings file passed to the callback must not be kept
        // beyond it.
        TAppIniUse use;
        run(use.Ini());
    } catch (const std::exception &error) {
        LogLine("devices", std::string(what) + " dialog failed: " + error.what());
    }
}

void StoreInputKind(TMemIniFile &ini, std::u16string_view key, std::int32_t kind)
{
    // TMemIniFile collects changes in memory; without UpdateFile the new kind would not reach the
    // file at this point.
    ini.WriteInteger(InputKindsSection, key, kind);
    ini.UpdateFile();
}

// Levels (group 9 or 21) and hystereses (group 10 or 22) of a channel trigger.
void LevelChange(TJxMenuItemEx &sender, bool hysteresis)
{
    using namespace setting_menu_methods;
    TIMenuItem &item = BoundItem(sender);
    const TComPtr<ISettings> next = NextOf<IChannelTrigger>(item);
    if (!next) {
        return;
    }
    // The entry's group tells which of the two thresholds is meant; any group other than the first
    // one's selects the second level or hysteresis.
    const bool first = item.GroupIndex() == (hysteresis ? HysteresisGroup : LevelGroup);
    const TSettingIndex index = hysteresis ? (first ? ctr::Hysteresis : ctr::Hysteresis2)
                                           : (first ? ctr::Level : ctr::Level2);
    if (item.Tag != DialogTag) {
        // The Tag is in per mille of the range: 250 becomes the ratio 0.25.
        Write(*next, index, trigger_values::StoredRatio(static_cast<double>(item.Tag) / 1000));
        return;
    }
    // Needed by the dialog alone, the source for the unit and the channel for the range, so
    // entries with a ready value work without them.
    const TComPtr<ISource> source = Query<ISource>(item.IFace());
    const TComPtr<IChannel> channel = Query<IChannel>(item.IFace());
    if (!source || !channel) {
        return;
    }
    const std::uint32_t title = hysteresis
                                    ? (first ? JXID_TriggerHysteresis : JXID_TriggerHysteresis2)
                                    : (first ? JXID_TriggerLevel : JXID_TriggerLevel2);
    // The key does not depend on which threshold is edited, so the first and the second share the
    // remembered kind, while level and hysteresis each keep their own.
    const char16_t *key = hysteresis ? u"Trigger hysteresis" : u"Trigger level";
    WithInputKind(hysteresis ? "Trigger hysteresis" : "Trigger level", [&](TMemIniFile &ini) {
        double low = 0;
        double high = 0;
        if (const TComPtr<IChannelSettings> settings = channel->GetNextChannelSettings()) {
            GetChannelValueRange(*settings, low, high);
        }
        const double span = high - low;
        const double ratio = ReadFixed(*next, index, FixedFineBits).value_or(0);
        std::int32_t kind = ini.ReadInteger(InputKindsSection, key, 0);
        // Value in the remembered kind. With a range of -5 to 5 and a ratio of 0.75, percent shows
        // 75 and an absolute level shows 0.75 * 10 - 5 = 2.5. A hysteresis is a width, not a
        // position, so low is not added and it shows 7.5.
        double value = ratio * 100;
        if (kind == 1) {
            value = hysteresis ? ratio * span : ratio * span + low;
        }
        const WideString unit = UnitToDisplayText(source->GetUnit());
        const TEditKind percent{Text(JXID_KindPercent),
                                0,
                                100,
                                UnitToDisplayText(Text(JXID_Percent)),
                                TValidateType::vtFloat};
        // The limits follow the same distinction: a level may lie anywhere from low to high, a
        // hysteresis runs from 0 to the full span.
        const TEditKind absolute{Text(JXID_KindAbsolute),
                                 hysteresis ? 0 : low,
                                 hysteresis ? span : high,
                                 unit,
                                 TValidateType::vtFloat};
        // Both value and kind may be changed by the user, so the code below must go by the kind as
        // it is after the dialog, not the one read from the file.
        if (!EditValueWithTwoKinds(Text(title), value, kind, percent, absolute, true)) {
            return;
        }
        // The inverse of the conversion above: a level of 2.5 in a range of -5 to 5 gives (2.5 +
        // 5) / 10 = 0.75, and 75 percent gives the same ratio.
        double written = value / 100;
        if (kind == 1) {
            written = hysteresis ? value / span : (value - low) / span;
        }
        Write(*next, index, trigger_values::StoredRatio(written));
        // Stored after the write and only for an accepted dialog, so Cancel or a failing write
        // leaves the remembered kind as it was.
        StoreInputKind(ini, key, kind);
    });
}

// The time of a trigger menu entry at `index` of `next`: its Tag in microseconds, or for the
// dialog entry the seconds the user enters between `min` and max() (read only then),
// starting at the present value. Nothing when the user cancels.
template <class FMax>
std::optional<double> EntryTimeOrAsk(const TIMenuItem &item,
                                     ISettings &next,
                                     TSettingIndex index,
                                     std::uint32_t caption,
                                     double min,
                                     FMax &&max)
{
    if (item.Tag != DialogTag) {
        // A Tag of 250 stands for 250 microseconds and returns 0.00025 s, the same unit as the
        // dialog path, so the caller converts both alike.
        return static_cast<double>(item.Tag) / 1e6;
    }
    // A setting that cannot be read starts the dialog at 0.
    double value = ReadFixed(next, index, FixedTimeBits).value_or(0);
    if (!EditFloatValueWithUnit(Text(caption), min, max(), value, Text(JXID_UnitSeconds))) {
        return std::nullopt;
    }
    return value;
}

} // namespace

void TMethods::SampleFreqChange(TJxMenuItemEx &sender)
{
    using namespace setting_menu_methods;
    TIMenuItem &item = BoundItem(sender);
    // Marked at once, for the dialog entry as well and before its outcome is known.
    item.SetChecked(true);
    const TComPtr<ISettings> next = NextOf<IInstrument>(item);
    if (!next) {
        return;
    }
    // The Tag is a position in the SampleFrequencies list; the value found there is already in
    // stored form and is passed on without conversion.
    if (item.Tag >= 0) {
        Write(*next, ins::SampleFrequency, Read(*next, ins::SampleFrequencies, item.Tag));
        return;
    }
    // Entry 0 of the list serves as the upper limit, both in the caption and for the input check;
    // if it cannot be read the limit is 0.
    const std::optional<std::int64_t> highest = Read(*next, ins::SampleFrequencies, 0);
    const double max = highest ? FixedToDouble(*highest, FixedFrequencyBits) : 0;
    TEditForm form;
    form.Caption = Text(JXID_SampleFrequency) + u" [<=" + FloatToStr(max) + u"]";
    form.ValidateType = TValidateType::vtFloat;
    form.Unit = Text(JXID_UnitHertz);
    form.Min = 0;
    form.Max = max;
    form.EditText = FloatToStrGeneral(
        ReadFixed(*next, ins::SampleFrequency, FixedFrequencyBits).value_or(0), 8, FormatSettings);
    if (form.ShowModal() == mrOk) {
        // The entered number is in hertz and is converted with FixedFrequencyBits, the same scale
        // used to read the setting for the edit text.
        Write(*next,
              ins::SampleFrequency,
              FixedFromDouble(StrToFloatEx(form.EditText), FixedFrequencyBits));
    }
}

void TMethods::DataSizeChange(TJxMenuItemEx &sender)
{
    using namespace setting_menu_methods;
    TIMenuItem &item = BoundItem(sender);
    const TComPtr<ISettings> next = NextOf<IInstrument>(item);
    if (!next) {
        return;
    }
    // Here the Tag is the record length itself, so 4096 writes 4096 samples; it is not a list
    // position as with the sample frequency.
    if (item.Tag >= 0) {
        Write(*next, ins::DataSize, item.Tag);
        return;
    }
    // The limit comes from the settings at the moment of the click, so it follows whatever the
    // other next settings currently allow.
    const std::int64_t max = Read(*next, ins::DataSizeMax).value_or(0);
    TEditForm form;
    form.Caption = Text(JXID_RecordLength) + u" [" + IntToStr(1) + u".." + IntToStr(max) + u"]";
    form.ValidateType = TValidateType::vtInteger;
    form.Min = 1;
    form.Max = static_cast<double>(max);
    form.Unit = Text(JXID_Samples);
    form.EditText = IntToStr(Read(*next, ins::DataSize).value_or(0));
    if (form.ShowModal() == mrOk) {
        Write(*next, ins::DataSize, std::int64_t{StrToIntEx(form.EditText)});
    }
}

void TMethods::MeasurementTimeChange(TJxMenuItemEx &sender)
{
    // One division makes TimeOf return the time of the whole record. The dialog starts at 1e-4 s
    // when that time is unknown and accepts 1e-8 to 1e8 s.
    TimeBaseChange(sender, &SetInstrumentMeasurementTime, 1, 1e-4, JXID_MeasurementTime, 1e-8, 1e8);
}

void TMethods::TimePerDivChange(TJxMenuItemEx &sender)
{
    // Ten divisions span the record, so fallback and limits are a tenth of those for the
    // measurement time: 1e-5 s, and 1e-9 to 1e7 s.
    TimeBaseChange(sender, &SetInstrumentTimePerDiv, 10, 1e-5, JXID_TimePerDiv, 1e-9, 1e7);
}

void TMethods::PreSamplesChange(TJxMenuItemEx &sender)
{
    using namespace setting_menu_methods;
    TIMenuItem &item = BoundItem(sender);
    const TComPtr<ISettings> next = NextOf<IInstrumentTrigger>(item);
    if (!next) {
        return;
    }
    if (item.Tag != DialogTag) {
        // The Tag is a whole percentage of the record: 25 is stored as the ratio 0.25.
        Write(*next,
              trg::PreSamples,
              trigger_values::StoredRatio(static_cast<double>(item.Tag) / 100));
        return;
    }
    // Record length and sample frequency belong to the instrument, not to its trigger, and only
    // the dialog needs them to convert between ratio, samples and time.
    const TComPtr<IInstrument> instrument = Query<IInstrument>(item.IFace());
    if (!instrument) {
        return;
    }
    WithInputKind("Pre-samples", [&](TMemIniFile &ini) {
        const TComPtr<ISettings> instrumentNext = instrument->GetNext();
        const TRecord record = instrumentNext ? RecordOf(*instrumentNext) : TRecord{};
        const double length = record.Length.value_or(0);
        const double frequency = record.Frequency.value_or(0);
        const double ratio = ReadFixed(*next, trg::PreSamples, FixedFineBits).value_or(0);
        std::int32_t kind = ini.ReadInteger(InputKindsSection, u"Presamples", 0);
        // The setting is a ratio of the record length. For 0.25 of 10000 samples at 1 MHz the
        // dialog shows 25 percent, 2500 samples or 0.0025 s. The sample count is rounded because
        // that kind takes integers only.
        double value = ratio * 100;
        if (kind == 1) {
            value = std::nearbyint(ratio * length);
        } else if (kind == 2) {
            value = ratio * length / frequency;
        }
        const TEditKind percent{
            Text(JXID_KindPercent), 0, 100, Text(JXID_Percent), TValidateType::vtFloat};
        const TEditKind samples{
            Text(JXID_KindSamples), 0, length, Text(JXID_Samples), TValidateType::vtInteger};
        const TEditKind time{Text(JXID_KindTime),
                             0,
                             length / frequency,
                             Text(JXID_UnitSeconds),
                             TValidateType::vtFloat};
        if (!EditValueWithThreeKinds(
                Text(JXID_PreTrigger), value, kind, percent, samples, time, true)) {
            return;
        }
        // Back to a ratio by the kind the user ended with: 2500 / 10000 and 0.0025 * 1e6 / 10000
        // both give 0.25.
        double written = value / 100;
        if (kind == 1) {
            written = value / length;
        } else if (kind == 2) {
            written = value * frequency / length;
        }
        Write(*next, trg::PreSamples, trigger_values::StoredRatio(written));
        // Comes last, so the kind is remembered only once the ratio has been written.
        StoreInputKind(ini, u"Presamples", kind);
    });
}

void TMethods::HoldOffChange(TJxMenuItemEx &sender)
{
    using namespace setting_menu_methods;
    TIMenuItem &item = BoundItem(sender);
    const TComPtr<ISettings> next = NextOf<IInstrumentTrigger>(item);
    if (!next) {
        return;
    }
    // A hold-off of -1 is a real value, but the Tag -1 already means the dialog, so -2 stands in
    // for it.
    if (item.Tag == -2) {
        Write(*next, trg::HoldOff, std::int64_t{-1});
        return;
    }
    // Any other Tag switches the hold-off off; its number is not used.
    if (item.Tag != DialogTag) {
        Write(*next, trg::HoldOff, std::int64_t{0});
        return;
    }
    const std::int64_t max = Read(*next, trg::HoldOffMax).value_or(0);
    TEditForm form;
    form.Caption = Text(JXID_HoldOff) + u" [" + IntToStr(-1) + u".." + IntToStr(max) + u"]";
    form.ValidateType = TValidateType::vtInteger;
    // The dialog admits -1 as well, so it can enter the same value as the -2 entry.
    form.Min = -1;
    form.Max = static_cast<double>(max);
    form.EditText = IntToStr(Read(*next, trg::HoldOff).value_or(0));
    if (form.ShowModal() == mrOk) {
        Write(*next, trg::HoldOff, std::int64_t{StrToIntEx(form.EditText)});
    }
}

void TMethods::TimeOutChange(TJxMenuItemEx &sender)
{
    using namespace setting_menu_methods;
    TIMenuItem &item = BoundItem(sender);
    const TComPtr<ISettings> next = NextOf<IInstrumentTrigger>(item);
    if (!next) {
        return;
    }
    // Every negative time is stored as exactly -1, so an entered -0.5 also means waiting without
    // limit.
    const auto writeSeconds = [&](double seconds) {
        Write(*next, trg::TimeOut, FixedFromDouble(seconds < 0 ? -1.0 : seconds, FixedRangeBits));
    };
    // Tags are milliseconds: 500 gives 0.5 s, and -1000 gives -1 s, the value for no limit. That
    // is why the test includes -1000 and the dialog entry has to lie below it.
    if (item.Tag >= -1000) {
        writeSeconds(static_cast<double>(item.Tag) / 1000);
        return;
    }
    TEditForm form;
    form.Caption = Text(JXID_TimeOut);
    form.ValidateType = TValidateType::vtFloat;
    form.Unit = Text(JXID_UnitSeconds);
    form.Min = -1;
    form.Max = 10000;
    // An unreadable time-out is shown as -1, without limit, and not as 0, which would be a real
    // time.
    form.EditText =
        FloatToStrFixed(ReadFixed(*next, trg::TimeOut, FixedRangeBits).value_or(-1), 8, 3);
    if (form.ShowModal() == mrOk) {
        writeSeconds(StrToFloatEx(form.EditText));
    }
}

void TMethods::TriggerLevelChange(TJxMenuItemEx &sender)
{
    LevelChange(sender, /*hysteresis=*/false);
}

void TMethods::TriggerHystChange(TJxMenuItemEx &sender)
{
    LevelChange(sender, /*hysteresis=*/true);
}

void TMethods::TriggerDelayChange(TJxMenuItemEx &sender)
{
    using namespace setting_menu_methods;
    TIMenuItem &item = BoundItem(sender);
    const TComPtr<ISettings> next = NextOf<IInstrumentTrigger>(item);
    if (!next) {
        return;
    }
    // Passed as a function so that DelayMax is read only when the dialog opens; a limit that
    // cannot be read counts as 0.
    const auto max = [&next] { return ReadFixed(*next, trg::DelayMax, FixedTimeBits).value_or(0); };
    // Empty after Cancel, which leaves the delay as it is; otherwise the time is in seconds
    // whether it came from the Tag or from the dialog.
    if (const std::optional<double> value =
            EntryTimeOrAsk(item, *next, trg::Delay, JXID_TriggerDelay, 0, max)) {
        Write(*next, trg::Delay, FixedFromDouble(*value, FixedTimeBits));
    }
}

void TMethods::TriggerConditionTimeChange(TJxMenuItemEx &sender)
{
    using namespace setting_menu_methods;
    TIMenuItem &item = BoundItem(sender);
    const TComPtr<ISettings> next = NextOf<IChannelTrigger>(item);
    if (!next) {
        return;
    }
    // Unlike the delay, the condition time has fixed dialog limits: 2^-40 s, about 0.9 ps, up to
    // 2^24 = 16777216 s. The lower limit is above 0, so the dialog does not offer a time of 0.
    const auto max = [] { return std::ldexp(1.0, 24); };
    if (const std::optional<double> value = EntryTimeOrAsk(
            item, *next, ctr::ConditionTime, JXID_ConditionTime, std::ldexp(1.0, -40), max)) {
        Write(*next, ctr::ConditionTime, FixedFromDouble(*value, FixedTimeBits));
    }
}

} // namespace kelvara
