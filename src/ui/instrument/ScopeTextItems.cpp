/*
 * Implements the dock-bar items that show text: channel and instrument names, single values and
 * panels with two labels. Items start with placeholder texts, which real ones replace once an
 * object or settings group is bound. Name items read the object in SetScopeHW. Value items wait
 * for NextSettingsChanged and compare its change mask with the bits in their rule, so only
 * affected texts are computed again. The rule tables tie each item to its bits and text functions,
 * and the small classes at the end merely choose a rule. Two items also listen elsewhere: the
 * channel name to its source, the name panel to the current settings.
 */
#include "ui/instrument/ScopeTextItems.h"

#include "common/TextTable.h"
#include "foundation/IJXObject.h"
#include "foundation/TSourceEventsSingleSink.h"
#include "platform/rtl/NumberFormat.h"
#include "signals/SignalFlags.h"
#include "ui/base/QtTexts.h"
#include "ui/instrument/core/InstrumentResourceIDs.h"
#include "ui/instrument/core/ScopeActionRules.h"

#include <QPalette>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_NameItemHint = 0x100347;
constexpr std::uint32_t DemoScopeProductID = 1;
// These two have no alpha part, but QColor ignores alpha when made from a QRgb, so both colours
// come out opaque.
constexpr QRgb MeasuringBackground = 0xFF0000;
constexpr QRgb MeasuringText = 0xFFFF00;

constexpr std::uint64_t MeasureModeBit = SettingBit(TSettingIndex::si5);
constexpr std::uint64_t ChannelEnabledBit = SettingBit(TSettingIndex::si6);
constexpr std::uint64_t RangeBit = SettingBit(TSettingIndex::si8);
constexpr std::uint64_t FrequencyBit = SettingBit(TSettingIndex::si12);
constexpr std::uint64_t LengthBit = SettingBit(TSettingIndex::si15);
constexpr std::uint64_t ResolutionBit = SettingBit(TSettingIndex::si17);
constexpr std::uint64_t TimeBit = SettingBit(TSettingIndex::si25);
constexpr std::uint64_t BandwidthBit = SettingBit(TSettingIndex::si28);
constexpr std::uint64_t MeasuringStartedBit = SettingBit(TSettingIndex::si3);
constexpr std::uint64_t MeasuringStoppedBit = SettingBit(TSettingIndex::si4);

// Gives an empty text for an object without a name interface. The callers below add 2 to the
// options for a short name: 1 becomes 3 and 4 becomes 6.
WideString ObjectName(IInterface *object, int options)
{
    const TComPtr<IJXObject> named = Query<IJXObject>(object);
    return named ? named->GetName(0, TNameFlags::FromBits(static_cast<std::uint64_t>(options)))
                 : WideString();
}

void ShowTexts(TCustomLabelItemScopeBase &item, const TItemTexts &texts)
{
    item.SetCaption(texts.Caption);
    item.SetHint(texts.Hint);
}

void SetPanelText(TCustomPanelItem &panel, std::int32_t index, const WideString &text)
{
    panel.SetLabelText(index, ScopeItemLabelText(text));
}

// Turns the label kind into part of the function itself, because a rule calls its text function
// with the settings group alone.
template <TScopeValueLabel Label>
TItemTexts ValueLabelTexts(ISettings &next)
{
    return ScopeValueLabelTexts(Label, next);
}
template <TScopeValueLabel Label>
WideString ValueLabelPlaceholder()
{
    return ScopeValueLabelPlaceholder(Label);
}
template <TScopeValueLabel Label>
constexpr TScopeLabelRule ValueLabelRule(std::uint64_t bit)
{
    // One setting serves these labels throughout, so a single bit fills three of the masks; the
    // last value leaves the text uncentred.
    return {bit, 0, bit, bit, &ValueLabelTexts<Label>, &ValueLabelPlaceholder<Label>, false};
}

const TScopeLabelRule SampleFrequencyRule =
    ValueLabelRule<TScopeValueLabel::vlSampleFrequency>(FrequencyBit);
const TScopeLabelRule DataSizeRule = ValueLabelRule<TScopeValueLabel::vlDataSize>(LengthBit);
const TScopeLabelRule ResolutionRule =
    ValueLabelRule<TScopeValueLabel::vlResolution>(ResolutionBit);
const TScopeLabelRule BandwidthRule{BandwidthBit,
                                    BandwidthBit,
                                    BandwidthBit,
                                    BandwidthBit,
                                    &BandwidthLabelTexts,
                                    &BandwidthLabelPlaceholder,
                                    false};
// Range and unit per division depend on the same setting, so one range change renews both labels.
const TScopeLabelRule RangeRule{
    RangeBit, 0, RangeBit, RangeBit, &RangeLabelTexts, &RangeLabelPlaceholder, true};
const TScopeLabelRule UnitPerDivRule{
    RangeBit, 0, RangeBit, RangeBit, &UnitPerDivTexts, &UnitPerDivPlaceholder, true};

// Shared as the first label of the two size panels below, which keeps their record length texts
// alike.
const TScopePanelLabelRule RecordLengthPanelLabel{
    &RecordLengthPanelPlaceholder, LengthBit, LengthBit, &RecordLengthPanelText};
// The first label has no text function and therefore keeps its placeholder; only the second
// follows the settings.
const TScopePanelRule TimebasePanelRule{
    &TimebasePanelCaption,
    {{&TimebaseLabel0Text, FrequencyBit | LengthBit, 0, nullptr},
     {&TimebaseLabel1Placeholder,
      FrequencyBit | LengthBit,
      FrequencyBit | LengthBit,
      &TimebaseLabel1Text}}};
const TScopePanelRule SizeFreqResPanelRule{&SizeFreqResPanelCaption,
                                           {RecordLengthPanelLabel,
                                            {&FrequencyResolutionPanelPlaceholder,
                                             FrequencyBit,
                                             FrequencyBit | ResolutionBit,
                                             &FrequencyResolutionPanelText}}};
const TScopePanelRule SizeFreqPanelRule{
    &SizeFreqPanelCaption,
    {RecordLengthPanelLabel,
     {&FrequencyPanelPlaceholder, FrequencyBit, FrequencyBit, &FrequencyPanelText}}};

} // namespace

TItemScopeName::TItemScopeName(QObject *owner)
    : TCustomItemScopeNext(owner)
    , FEventSink(std::make_unique<TSourceEventsSingleSink>())
{
    ImageIndex = ImageChannelName;
    setText(ToQString(ChannelNamePlaceholder()));
    setToolTip(ToQString(UITexts.GetItem(JXID_NameItemHint)));
    // The handler holds a plain pointer to this item, so the destructor has to detach it.
    FEventSink->OnSourceChanged = TChangedEvent(this, &TItemScopeName::SourceChanged);
}

TItemScopeName::~TItemScopeName()
{
    // Cleared first so that no event can reach the item while it is being destroyed. Disconnect
    // may throw, and an exception leaving a destructor would end the program, hence the catch.
    FEventSink->OnSourceChanged = {};
    try {
        FEventSink->Disconnect();
    } catch (...) {
    }
}

void TItemScopeName::SetScopeHW(IScopeHW *value)
{
    TCustomItemScopeNext::SetScopeHW(value);
    // Unbinding restores the placeholder and stops listening; picture and visibility stay as they
    // are.
    if (!value) {
        setText(ToQString(ChannelNamePlaceholder()));
        FEventSink->Disconnect();
        return;
    }
    (void)FEventSink->TryConnect(value);
    // An object without a name interface leaves the present text in place.
    if (Supports<IJXObject>(value)) {
        setText(ToQString(ObjectName(value, 11)));
    }
    // The channel number doubles as the image index. An object that is no channel has no such
    // number, and the item is hidden.
    if (const TComPtr<IChannel> channel = Query<IChannel>(value)) {
        SetImageIndex(channel->GetChannelNr());
    } else {
        setVisible(false);
    }
}

void TItemScopeName::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    if (FScopeHWNext && ChangesHit(changes, WriteMaskBit | ChannelEnabledBit)) {
        SetEnabled(ChannelNameEnabled(*FScopeHWNext));
    }
}

void TItemScopeName::SourceChanged(TObject *, IInterface *source, std::uint32_t changes)
{
    // The source reports other changes too; the name is read again only when the name bit is set.
    if ((changes & ChangeName) != 0 && Supports<IJXObject>(source)) {
        setText(ToQString(ObjectName(source, 11)));
    }
}

TItemScopeLabelName::TItemScopeLabelName(QObject *owner)
    : TItemScopeLabelName(owner, false)
{}

TItemScopeLabelName::TItemScopeLabelName(QObject *owner, bool useShortName)
    : TCustomLabelItemScope(owner)
    , FUseShortName(useShortName)
{
    // The constructor shows the same placeholder that SetScopeHW returns to when the object has no
    // name.
    SetCaption(InstrumentNamePlaceholder(FUseShortName) + u"(" + SerialNumberPlaceholder + u")");
}

void TItemScopeLabelName::SetScopeHW(IScopeHW *value)
{
    TCustomLabelItemScope::SetScopeHW(value);
    if (Supports<IJXObject>(value)) {
        SetCaption(ObjectName(value, FUseShortName ? 3 : 1));
    } else {
        SetCaption(InstrumentNamePlaceholder(FUseShortName) + u"(" + SerialNumberPlaceholder
                   + u")");
    }
}

TItemScopeLabelNameShort::TItemScopeLabelNameShort(QObject *owner)
    : TItemScopeLabelName(owner, true)
{}

TItemScopePanelNameSerial::TItemScopePanelNameSerial(QObject *owner)
    : TItemScopePanelNameSerial(owner, false)
{}

TItemScopePanelNameSerial::TItemScopePanelNameSerial(QObject *owner, bool useShortName)
    : TCustomPanelItemScopeNext(owner)
    , FUseShortName(useShortName)
{
    setText(ToQString(NameSerialPanelCaption(FUseShortName)));
    // The labels must exist before SetPanelText can address them by index. The update bracket lets
    // both texts take effect together.
    SetLabelCount(2);
    BeginUpdate();
    SetPanelText(*this, 0, InstrumentNamePlaceholder(FUseShortName));
    SetPanelText(*this, 1, SerialNumberPlaceholder);
    EndUpdate();
}

TItemScopePanelNameSerial::~TItemScopePanelNameSerial()
{
    if (FCurrent) {
        // The handler points to this item and must not outlive it. It is built anew here, so
        // removal relies on handlers with the same object and method comparing equal.
        FCurrent->RemoveChangeHandler(
            TSettingsChangeHandler(this, &TItemScopePanelNameSerial::CurrentSettingsChanged));
    }
}

void TItemScopePanelNameSerial::SetScopeHW(IScopeHW *value)
{
    TCustomPanelItemScopeNext::SetScopeHW(value);
    const TComPtr<IJXObject> named = Query<IJXObject>(value);
    BeginUpdate();
    // Without a named object both labels keep their texts.
    if (named) {
        SetPanelText(*this, 0, ObjectName(value, FUseShortName ? 6 : 4));
        SetPanelText(*this, 1, IntToStr(named->GetNumber()));
    }
    EndUpdate();
    const TSettingsChangeHandler handler(this, &TItemScopePanelNameSerial::CurrentSettingsChanged);
    // The old group is let go before a new one is looked up, so at most one group is watched and a
    // rebound panel hears nothing from its former instrument.
    if (FCurrent) {
        FCurrent->RemoveChangeHandler(handler);
        FCurrent = nullptr;
    }
    const TComPtr<IInstrument> instrument = Query<IInstrument>(value);
    // Only the instrument with product ID 1 is watched for the start and end of a measurement; for
    // others FCurrent stays null and the measuring look is never triggered.
    if (instrument && instrument->GetProductID() == DemoScopeProductID) {
        FCurrent = instrument->GetCurrent();
        if (FCurrent) {
            FCurrent->AddChangeHandler(handler);
        }
    }
}

void TItemScopePanelNameSerial::CurrentSettingsChanged(IInterface *, TSettingMask changes)
{
    // Stopped is tested first: when one notification carries both bits, the panel ends in the
    // normal look.
    if (ChangesHit(changes, MeasuringStoppedBit)) {
        SetMeasuringLook(false);
    } else if (ChangesHit(changes, MeasuringStartedBit)) {
        SetMeasuringLook(true);
    }
}

void TItemScopePanelNameSerial::SetMeasuringLook(bool measuring)
{
    QLabel &name = Label(0);
    if (!measuring) {
        name.setAutoFillBackground(false);
        // A default palette sets no colours of its own, so the label takes those of its
        // surroundings again. No earlier palette needs to be saved.
        name.setPalette(QPalette());
        return;
    }
    // Starts from the label's own palette so that only background and text colour change.
    QPalette palette = name.palette();
    palette.setColor(QPalette::Window, QColor(MeasuringBackground));
    palette.setColor(QPalette::WindowText, QColor(MeasuringText));
    name.setPalette(palette);
    // Without this a label does not paint its window colour, and the background would not show.
    name.setAutoFillBackground(true);
}

TItemScopePanelNameShortSerial::TItemScopePanelNameShortSerial(QObject *owner)
    : TItemScopePanelNameSerial(owner, true)
{}

TCustomItemScopeSettingLabel::TCustomItemScopeSettingLabel(QObject *owner,
                                                           const TScopeLabelRule &rule)
    : TCustomLabelItemScopeNext(owner)
    , FRule(rule)
{
    // The rule is held by reference, so it has to live as long as the item; the constants above
    // do.
    SetCentred(FRule.Centred);
    SetCaption(FRule.Placeholder());
}

void TCustomItemScopeSettingLabel::SetScopeHWNext(IScopeHWSettings *settings)
{
    TCustomLabelItemScopeNext::SetScopeHWNext(settings);
    // The group may be null here, when the item is being unbound, so the visibility rule is given
    // the pointer and not a reference.
    setVisible(ItemVisible(settings, FRule.NativeGet, FRule.NativeSet));
}

void TCustomItemScopeSettingLabel::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    if (!FScopeHWNext) {
        return;
    }
    // The two tests are independent: one notification can change the enabled state, the text or
    // both.
    if (ChangesHit(changes, WriteMaskBit)) {
        setEnabled(ItemWritable(*FScopeHWNext, FRule.Writable));
    }
    if (ChangesHit(changes, FRule.TextBits)) {
        ShowTexts(*this, FRule.Texts(*FScopeHWNext));
    }
}

TItemScopeLabelSampleFrequency::TItemScopeLabelSampleFrequency(QObject *owner)
    : TCustomItemScopeSettingLabel(owner, SampleFrequencyRule)
{}

TItemScopeLabelDataSize::TItemScopeLabelDataSize(QObject *owner)
    : TCustomItemScopeSettingLabel(owner, DataSizeRule)
{}

TItemScopeLabelResolution::TItemScopeLabelResolution(QObject *owner)
    : TCustomItemScopeSettingLabel(owner, ResolutionRule)
{}

// Serves both the total time and the time per division; the division count and the unit text are
// all that differs, and both go unchanged into placeholder and texts.
TCustomItemScopeLabelMeasurementTime::TCustomItemScopeLabelMeasurementTime(
    QObject *owner, double divisionCountHorizontal, WideString unitString)
    : TCustomLabelItemScopeNext(owner)
    , FDivisionCountHorizontal(divisionCountHorizontal)
    , FUnitString(std::move(unitString))
{
    SetCentred(true);
    SetCaption(MeasurementTimePlaceholder(FDivisionCountHorizontal, FUnitString));
}

void TCustomItemScopeLabelMeasurementTime::SetScopeHWNext(IScopeHWSettings *settings)
{
    TCustomLabelItemScopeNext::SetScopeHWNext(settings);
    setVisible(MeasurementTimeVisible(settings));
}

void TCustomItemScopeLabelMeasurementTime::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    if (!FScopeHWNext) {
        return;
    }
    // The measure mode counts besides the write mask, so switching it can enable or disable the
    // label with no change in what is writable.
    if (ChangesHit(changes, WriteMaskBit | MeasureModeBit)) {
        setEnabled(MeasurementTimeEnabled(*FScopeHWNext));
    }
    // Sample frequency and record length together determine the measuring time, so a change of
    // either renews the text, as does the time setting itself.
    if (ChangesHit(changes, FrequencyBit | LengthBit | TimeBit)) {
        ShowTexts(*this,
                  MeasurementTimeTexts(*FScopeHWNext, FDivisionCountHorizontal, FUnitString));
    }
}

// One division stands for the whole record, so the unit is plain seconds.
TItemScopeLabelMeasurementTime::TItemScopeLabelMeasurementTime(QObject *owner)
    : TCustomItemScopeLabelMeasurementTime(owner, 1.0, UITexts.GetItem(JXID_UnitSeconds))
{}

// Ten divisions across the record, with a unit joined from two table texts, seconds and division.
TItemScopeLabelTimePerDiv::TItemScopeLabelTimePerDiv(QObject *owner)
    : TCustomItemScopeLabelMeasurementTime(
        owner, 10.0, UITexts.GetItem(JXID_UnitSeconds) + u"/" + UITexts.GetItem(JXID_UnitDivision))
{}

TCustomItemScopeValuePanel::TCustomItemScopeValuePanel(QObject *owner, const TScopePanelRule &rule)
    : TCustomPanelItemScopeNext(owner)
    , FRule(rule)
{
    setText(ToQString(FRule.Caption()));
    // Rules for these panels describe exactly two labels, and the loops here and in
    // NextSettingsChanged count on that.
    SetLabelCount(2);
    BeginUpdate();
    for (std::int32_t i = 0; i < 2; ++i) {
        SetPanelText(*this, i, FRule.Labels[i].Placeholder());
    }
    EndUpdate();
}

void TCustomItemScopeValuePanel::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    if (!FScopeHWNext) {
        return;
    }
    BeginUpdate();
    // Read once for both labels, which are thus judged by the same state.
    const std::uint64_t writable = FScopeHWNext->GetSupportsSet().Bits();
    for (std::int32_t i = 0; i < 2; ++i) {
        const TScopePanelLabelRule &label = FRule.Labels[i];
        if (ChangesHit(changes, WriteMaskBit)) {
            // One writable setting is enough: a label whose mask names frequency and length stays
            // enabled when only the length can be set.
            Label(i).setEnabled((writable & label.Writable) != 0);
        }
        // The function is tested before use because a label with a fixed text has none.
        if (label.Text && ChangesHit(changes, label.TextBits)) {
            SetPanelText(*this, i, label.Text(*FScopeHWNext));
        }
    }
    // Must be reached after every BeginUpdate, so the loop skips work by conditions and does not
    // return early.
    EndUpdate();
}

TItemScopePanelTimebase::TItemScopePanelTimebase(QObject *owner)
    : TCustomItemScopeValuePanel(owner, TimebasePanelRule)
{}

TItemScopePanelSizeFreqRes::TItemScopePanelSizeFreqRes(QObject *owner)
    : TCustomItemScopeValuePanel(owner, SizeFreqResPanelRule)
{}

TItemScopePanelSizeFreq::TItemScopePanelSizeFreq(QObject *owner)
    : TCustomItemScopeValuePanel(owner, SizeFreqPanelRule)
{}

TItemScopeLabelBandwidth::TItemScopeLabelBandwidth(QObject *owner)
    : TCustomItemScopeSettingLabel(owner, BandwidthRule)
{}

TItemScopeLabelRange::TItemScopeLabelRange(QObject *owner)
    : TCustomItemScopeSettingLabel(owner, RangeRule)
{}

TItemScopeLabelUnitPerDiv::TItemScopeLabelUnitPerDiv(QObject *owner)
    : TCustomItemScopeSettingLabel(owner, UnitPerDivRule)
{}

} // namespace kelvara
