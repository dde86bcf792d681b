/*
 * Implements the buttons that act on a trigger: percentage steps, time-outs, forcing, the
 * properties window and use as a source. SetTrigger stores the trigger and passes its next
 * settings to SetTriggerNext, which moves the change handler and announces every setting once, so
 * NextSettingsChanged builds the first look as well as later updates. A press reads the current
 * value where it needs one, writes through FTriggerNext and traces with the prefix taken at
 * binding. Derived classes differ mainly in the setting they watch and in where they decide
 * visibility.
 */
#include "ui/instrument/TCustomActionTrigger.h"

#include "common/ShortCutRoutines.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "foundation/InterfaceRoutines.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/trigger/TChannelTriggerSettings.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "platform/rtl/NumberFormat.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TFormAttachement.h"
#include "ui/instrument/TriggerPropertiesForms.h"
#include "ui/instrument/core/InstrumentResourceIDs.h"
#include "ui/instrument/core/ScopeActionRules.h"
#include "ui/instrument/core/ScopeItemRules.h"
#include "ui/instrument/core/TTriggerTimeOutMemory.h"
#include "ui/instrument/core/TriggerToolbarRules.h"

namespace kelvara {

namespace {

void SetCaption(TJXAction &action, const WideString &caption)
{
    action.setText(ToQString(caption));
}

// Joins the common caption and the value with " : ", so the time-out buttons differ only in the
// last part.
WideString TimeOutCaption(std::u16string_view value)
{
    return UITexts.GetItem(JXID_TimeOutCaption) + u" : " + WideString(value);
}

} // namespace

TCustomActionTrigger::TCustomActionTrigger(QObject *owner)
    : TJXAction(owner)
{
    // The work is done in Execute overrides, so the lack of an attached handler must not disable
    // the action.
    SetDisableIfNoHandler(false);
}

void TCustomActionTrigger::SetTrigger(ITrigger *value)
{
    FTrigger = value;
}

void TCustomActionTrigger::SetChecked(bool value)
{
    // Qt shows a check mark only on a checkable action, so the first call here also makes the
    // action checkable.
    setCheckable(true);
    setChecked(value);
}

TCustomActionTriggerNext::~TCustomActionTriggerNext()
{
    // Without this the settings object could still call into the destroyed action.
    DropChangeHandler(FTriggerNext, Handler());
}

void TCustomActionTriggerNext::SetTrigger(ITrigger *value)
{
    TCustomActionTrigger::SetTrigger(value);
    // The temporary from Query keeps the settings object alive until SetTriggerNext returns.
    SetTriggerNext(value ? Query<ITriggerSettings>(value->GetNext()).Get() : nullptr);
}

void TCustomActionTriggerNext::SetTriggerNext(ITriggerSettings *settings)
{
    // When no move is reported, the look and the trace prefix stay as they are.
    if (!MoveChangeHandler(FTriggerNext, settings, Handler())) {
        return;
    }
    if (!settings) {
        FTracePrefix.clear();
        return;
    }
    // Announcing all settings lets derived classes work out each part of their look at once. The
    // handlers read FTriggerNext, so it must already hold the new group.
    NextSettingsChanged(settings, TSettingMask::All());
    // Worked out once per binding and reused by each press; without a prefix the texts are traced
    // bare.
    FTracePrefix = ScopeTracePrefix(*settings).value_or(WideString());
}

void TCustomActionTriggerNext::NextSettingsChanged(IInterface *, TSettingMask) {}

void TCustomActionTriggerNext::Trace(std::u16string_view text) const
{
    GlobalUsageStatistics().Trace(FTracePrefix + WideString(text));
}

void TCustomActionTriggerNext::TraceValue(std::u16string_view text, std::u16string_view value) const
{
    GlobalUsageStatistics().TraceValue(FTracePrefix + WideString(text), value);
}

// FSetting and FTraceSetting are filled in by the final classes' constructors, so they are ready
// before a trigger is bound.
TCustomActionTriggerNextPercentage::TCustomActionTriggerNextPercentage(QObject *owner, bool up)
    : TCustomActionTriggerNext(owner)
    , FUp(up)
{}

void TCustomActionTriggerNextPercentage::SetTriggerNext(ITriggerSettings *settings)
{
    TCustomActionTriggerNext::SetTriggerNext(settings);
    // Runs after the base call, because it judges the newly bound group.
    setVisible(ItemVisible(FTriggerNext.Get(), SettingBit(FSetting), SettingBit(FSetting)));
}

void TCustomActionTriggerNextPercentage::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    // Besides the value itself, a change in what can be read or written may alter whether a step
    // is possible, so those two bits count as well.
    if (FTriggerNext && ChangesHit(changes, SettingBit(FSetting) | ReadMaskBit | WriteMaskBit)) {
        SetEnabled(PercentageStepEnabled(*FTriggerNext, FSetting, FUp));
    }
}

bool TCustomActionTriggerNextPercentage::Execute()
{
    if (!FTriggerNext) {
        return true;
    }
    // The step starts from the value read at the press, not from a remembered one. If it cannot be
    // read, nothing is written or traced.
    const std::optional<std::int64_t> value = ReadSetting(*FTriggerNext, FSetting);
    if (!value) {
        return true;
    }
    (void)FTriggerNext->Put(FSetting, PercentageStep(*value, FStep, FUp));
    // "Trigger.Level1" with FUp true is traced as "Trigger.Level1Up".
    Trace(FTraceSetting + (FUp ? u"Up" : u"Down"));
    return true;
}

TCustomActionTriggerTimeOut::TCustomActionTriggerTimeOut(QObject *owner, std::int64_t value)
    : TCustomActionTriggerNext(owner)
    , FValue(value)
{}

void TCustomActionTriggerTimeOut::SetTrigger(ITrigger *value)
{
    TCustomActionTriggerNext::SetTrigger(value);
    // The memory is made here and looked up again on every press: the trigger may take it
    // with it when it goes.
    if (value) {
        (void)TriggerTimeOutMemoryFor(value);
    }
    const std::uint64_t bit = SettingBit(instrument_trigger_index::TimeOut);
    // With no trigger the button stays visible; otherwise the time-out setting of the group just
    // bound decides.
    setVisible(!value || ItemVisible(FTriggerNext.Get(), bit, bit));
}

void TCustomActionTriggerTimeOut::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    if (!FTriggerNext) {
        return;
    }
    const std::uint64_t bit = SettingBit(instrument_trigger_index::TimeOut);
    if (ChangesHit(changes, ReadMaskBit)) {
        SetEnabled(ItemReadable(*FTriggerNext, bit) && ItemWritable(*FTriggerNext, bit));
    }
    if (ChangesHit(changes, bit)) {
        // An unreadable time-out gives an empty optional, which equals no value, so the button is
        // then unchecked.
        SetChecked(ReadSetting(*FTriggerNext, instrument_trigger_index::TimeOut) == FValue);
    }
}

bool TCustomActionTriggerTimeOut::Execute()
{
    if (!FTriggerNext) {
        return true;
    }
    const std::optional<std::int64_t> current =
        ReadSetting(*FTriggerNext, instrument_trigger_index::TimeOut);
    if (!current) {
        return true;
    }
    // The backup is looked up by trigger rather than kept in the button, so the time-out buttons
    // of one trigger work with the same backup value.
    TTriggerTimeOutMemory &memory = TriggerTimeOutMemoryFor(FTrigger.Get());
    // The value written is not simply FValue: it is chosen from the current time-out, this
    // button's value and the backup.
    const std::int64_t next = TimeOutExchange(*current, FValue, memory.BackupTimeOut);
    (void)FTriggerNext->Put(instrument_trigger_index::TimeOut, next);
    // A negative time-out stands for infinite and is traced as a word. Others are traced in
    // seconds: TimeOutSecond gives 1.0 and half of it 0.5, a fraction that integer division would
    // lose.
    if (next < 0) {
        TraceValue(u"Trigger.TimeOut", u"Infinite");
    } else {
        GlobalUsageStatistics().TraceValue(FTracePrefix + u"Trigger.TimeOut",
                                           static_cast<double>(next)
                                               / static_cast<double>(TimeOutSecond));
    }
    return true;
}

TActionTriggerForce::TActionTriggerForce(QObject *owner)
    : TCustomActionTriggerNext(owner)
{
    SetCaption(*this, UITexts.GetItem(JXID_Trigger));
    ImageIndex = ImageTriggerForce;
    ShortCut = ShortCutOf(vkSpace, 0);
}

void TActionTriggerForce::SetTriggerNext(ITriggerSettings *settings)
{
    TCustomActionTriggerNext::SetTriggerNext(settings);
    setVisible(
        ItemVisible(FTriggerNext.Get(), 0, SettingBit(instrument_trigger_index::ForceTrigger)));
}

void TActionTriggerForce::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    // Forcing is only written and never read here, so the enabled state depends on the write mask
    // alone.
    if (FTriggerNext && ChangesHit(changes, WriteMaskBit)) {
        SetEnabled(ItemWritable(*FTriggerNext, SettingBit(instrument_trigger_index::ForceTrigger)));
    }
}

bool TActionTriggerForce::Execute()
{
    if (FTriggerNext) {
        (void)FTriggerNext->Put(instrument_trigger_index::ForceTrigger, 0);
        Trace(u"Trigger.Force");
    }
    return true;
}

TActionTriggerPreSamplesDown::TActionTriggerPreSamplesDown(QObject *owner)
    : TCustomActionTriggerNextPercentageDown(owner)
{
    SetCaption(*this, UITexts.GetItem(0x10007B));
    ImageIndex = ImagePreSamplesDown;
    // Shift with the left arrow; the button for the opposite direction uses Shift with the right
    // arrow.
    ShortCut = ShortCutOf(vkLeft, scShift);
    FSetting = instrument_trigger_index::PreSamples;
    // Sets its own step size; the level and hysteresis buttons leave FStep as the base class
    // provides it.
    FStep = PreSamplesStep;
    FTraceSetting = u"Trigger.PreSamples";
}

TActionTriggerPreSamplesUp::TActionTriggerPreSamplesUp(QObject *owner)
    : TCustomActionTriggerNextPercentageUp(owner)
{
    SetCaption(*this, UITexts.GetItem(0x10007C));
    ImageIndex = ImagePreSamplesUp;
    ShortCut = ShortCutOf(vkRight, scShift);
    FSetting = instrument_trigger_index::PreSamples;
    FStep = PreSamplesStep;
    FTraceSetting = u"Trigger.PreSamples";
}

TActionTriggerTimeOut0::TActionTriggerTimeOut0(QObject *owner)
    : TCustomActionTriggerTimeOut(owner, 0)
{
    SetCaption(*this, TimeOutCaption(u"0 " + UITexts.GetItem(JXID_UnitSeconds)));
    ImageIndex = ImageTimeOut0;
    ShortCut = ShortCutOf('0', 0);
}

TActionTriggerTimeOut1::TActionTriggerTimeOut1(QObject *owner)
    : TCustomActionTriggerTimeOut(owner, TimeOutSecond)
{
    SetCaption(*this, TimeOutCaption(u"1 " + UITexts.GetItem(JXID_UnitSeconds)));
    ImageIndex = ImageTimeOut1;
    ShortCut = ShortCutOf('1', 0);
}

// Infinite is passed as a negative value, -TimeOutSecond, and the check mark compares with exactly
// that number.
TActionTriggerTimeOutInf::TActionTriggerTimeOutInf(QObject *owner)
    : TCustomActionTriggerTimeOut(owner, -TimeOutSecond)
{
    SetCaption(*this, TimeOutCaption(UITexts.GetItem(JXID_Infinite)));
    ImageIndex = ImageTimeOutInfinite;
    ShortCut = ShortCutOf('W', 0);
}

TActionTriggerProperties::TActionTriggerProperties(QObject *owner)
    : TCustomActionTriggerNext(owner)
{
    SetCaption(*this, UITexts.GetItem(JXID_TriggerProperties));
    ImageIndex = ImageTriggerProperties;
    setCheckable(true);
    // The notification is not tied to one trigger, so AttachmentChanged has to filter it; the
    // destructor removes the same object and method pair.
    FormAttachementChanged().Add({this, &TActionTriggerProperties::AttachmentChanged});
}

TActionTriggerProperties::~TActionTriggerProperties()
{
    FormAttachementChanged().Remove({this, &TActionTriggerProperties::AttachmentChanged});
}

void TActionTriggerProperties::AttachmentChanged(TFormAttachement *sender)
{
    // Attachments of other subjects are ignored. The comparison is by object, since one object can
    // be reached through different interface pointers.
    if (sender && FTrigger && SameInterfaceObject(sender->Subject(), FTrigger.Get())) {
        // An attachment without a form means the window is gone, which clears the mark.
        SetChecked(sender->Form() != nullptr);
    }
}

void TActionTriggerProperties::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    if (FTriggerNext && ChangesHit(changes, WriteMaskBit)) {
        // One writable setting is enough to make the properties window available.
        SetEnabled(FTriggerNext->GetSupportsSet().Bits() != 0);
    }
}

bool TActionTriggerProperties::Execute()
{
    if (!FTrigger) {
        return false;
    }
    // The window decides, not the check mark: a button or menu entry has turned that over
    // before the command runs, and a window closed but not yet gone still shows as checked.
    const bool opened = ToggleTriggerPropertiesForm(FTrigger.Get());
    Trace(opened ? u"Trigger.Properties.Show" : u"Trigger.Properties.Hide");
    // Looked up again after the toggle, so the mark shows whether a window is found now, whatever
    // the click did to it.
    SetChecked(FindTriggerPropertiesForm(FTrigger.Get()) != nullptr);
    return true;
}

TActionTriggerLevelDown::TActionTriggerLevelDown(QObject *owner)
    : TCustomActionTriggerNextPercentageDown(owner)
{
    SetCaption(*this, UITexts.GetItem(0x100076));
    ImageIndex = ImageLevelDown;
    // vkF1 + 6 is F7, and the button for the opposite direction takes F8.
    ShortCut = ShortCutOf(vkF1 + 6, 0);
    FSetting = channel_trigger_index::Level;
    FTraceSetting = u"Trigger.Level1";
}

TActionTriggerLevelUp::TActionTriggerLevelUp(QObject *owner)
    : TCustomActionTriggerNextPercentageUp(owner)
{
    SetCaption(*this, UITexts.GetItem(0x100077));
    ImageIndex = ImageLevelUp;
    ShortCut = ShortCutOf(vkF1 + 7, 0);
    FSetting = channel_trigger_index::Level;
    FTraceSetting = u"Trigger.Level1";
}

TActionTriggerHysteresisDown::TActionTriggerHysteresisDown(QObject *owner)
    : TCustomActionTriggerNextPercentageDown(owner)
{
    SetCaption(*this, UITexts.GetItem(0x100079));
    ImageIndex = ImageHysteresisDown;
    // The left bracket key alone; the right bracket raises the value.
    ShortCut = ShortCutOf(vkBracketLeft, 0);
    FSetting = channel_trigger_index::Hysteresis;
    FTraceSetting = u"Trigger.Hysteresis1";
}

TActionTriggerHysteresisUp::TActionTriggerHysteresisUp(QObject *owner)
    : TCustomActionTriggerNextPercentageUp(owner)
{
    SetCaption(*this, UITexts.GetItem(0x10007A));
    ImageIndex = ImageHysteresisUp;
    ShortCut = ShortCutOf(vkBracketRight, 0);
    FSetting = channel_trigger_index::Hysteresis;
    FTraceSetting = u"Trigger.Hysteresis1";
}

TActionTriggerSource::TActionTriggerSource(QObject *owner)
    : TCustomActionTriggerNext(owner)
{
    SetCaption(*this, UITexts.GetItem(JXID_TriggerSource));
    ImageIndex = ImageTriggerSourceOn;
    setCheckable(true);
}

// Separates three cases: nothing bound shows an enabled button, a channel's trigger shows it if
// the used setting allows, and a trigger that is not a channel hides it.
void TActionTriggerSource::SetTrigger(ITrigger *value)
{
    if (!value) {
        setVisible(true);
        SetEnabled(true);
    } else if (const TComPtr<IChannel> channel = Query<IChannel>(value)) {
        // The key depends on the channel number, so it is worked out at each binding to a channel.
        ShortCut = TriggerSourceShortCut(ShortCut, channel->GetChannelNr());
        // Fetched from the new trigger directly, because FTriggerNext still belongs to the
        // previous one until the base call below.
        const TComPtr<ISettings> next = value->GetNext();
        setVisible(next && ItemVisible(next.Get(), SettingBit(trigger_input_index::Used), 0));
    } else {
        setVisible(false);
    }
    // Comes last, so for a newly bound group the announcement sets the final enabled and checked
    // state. With no trigger nothing is announced, and the enabled state set above remains.
    TCustomActionTriggerNext::SetTrigger(value);
}

void TActionTriggerSource::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    if (!FTriggerNext) {
        return;
    }
    const std::uint64_t bit = SettingBit(trigger_input_index::Used);
    if (ChangesHit(changes, ReadMaskBit)) {
        SetEnabled(ItemReadable(*FTriggerNext, bit) && ItemWritable(*FTriggerNext, bit));
    }
    if (ChangesHit(changes, bit)) {
        const std::optional<std::int64_t> used =
            ReadSetting(*FTriggerNext, trigger_input_index::Used);
        // Any value other than 0 counts as used; an unreadable one shows as unchecked.
        SetChecked(used.has_value() && *used != 0);
    }
}

bool TActionTriggerSource::Execute()
{
    if (!FTriggerNext) {
        return true;
    }
    const std::optional<std::int64_t> used = ReadSetting(*FTriggerNext, trigger_input_index::Used);
    if (!used) {
        return true;
    }
    // Toggles the value read from the settings, not the check mark, which a click may already have
    // turned over: 0 becomes 1, and any other value becomes 0.
    const bool nowUsed = *used == 0;
    (void)FTriggerNext->Put(trigger_input_index::Used, nowUsed ? 1 : 0);
    GlobalUsageStatistics().TraceValue(FTracePrefix + u"Trigger.Used", nowUsed);
    return true;
}

} // namespace kelvara
