/*
 * Provides the toolbar items that show an instrument's trigger settings, and a knob that also
 * changes one. CreateItems makes an item of each registered class, binds it, names it and hands it
 * to the store. Binding leads from SetTrigger to SetTriggerNext, which moves the change handler to
 * the trigger's next settings and then reports every setting as changed. The first display
 * therefore takes the same path as later updates, through NextSettingsChanged. Class registration
 * must come before items are created.
 */
#include "ui/instrument/TriggerToolbarItems.h"

#include "common/StringRoutines.h"
#include "common/TextTable.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "instruments/trigger/TriggerTexts.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TToolbarItemStore.h"
#include "ui/instrument/TSpinButton.h"
#include "ui/instrument/core/InstrumentResourceIDs.h"
#include "ui/instrument/core/ScopeActionRules.h"
#include "ui/instrument/core/ScopeItemRules.h"
#include "ui/instrument/core/TriggerToolbarRules.h"

#include <QLabel>

#include <cmath>
#include <memory>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_PreTriggerKnob = 0x100071;
constexpr int SourceTextLength = 20;

constexpr std::uint64_t PreSamplesBit = SettingBit(3);
constexpr std::uint64_t TimeOutBit = SettingBit(5);
// The two source masks always count together: a change to either one redraws the source text.
constexpr std::uint64_t TriggerSourceBits = SettingBit(6) | SettingBit(7);

std::unique_ptr<TScopeItemClassList> GTriggerItemClasses;
std::unique_ptr<TScopeItemClassList> GChannelTriggerItemClasses;

// Some setting of `bits` is natively readable (or, with `orWritable`, writable); nothing
// bound shows everything.
bool AnyNative(ISettings *settings, std::uint64_t bits, bool orWritable)
{
    if (!settings) {
        return true;
    }
    // Visibility asks for native support, while AnyWritable, which decides whether an item is
    // enabled, asks for general support. An item can thus be visible but disabled.
    return (settings->GetNativeSupportsGet().Bits() & bits) != 0
           || (orWritable && (settings->GetNativeSupportsSet().Bits() & bits) != 0);
}

bool AnyWritable(ISettings &settings, std::uint64_t bits)
{
    return (settings.GetSupportsSet().Bits() & bits) != 0;
}

WideString PanelTimeOutText(const WideString &value)
{
    return UITexts.GetItem(JXID_TimeOutLabel) + u": " + value;
}

void CreateItems(const TScopeItemClassList &classes,
                 TToolbarItemStore &holder,
                 IInterface *trigger,
                 std::int32_t channelNr)
{
    const TComPtr<ITrigger> bound = Query<ITrigger>(trigger);
    for (const TScopeItemClass &itemClass : classes) {
        // No trap here: the caller decides what a failing item means.
        std::unique_ptr<QAction> item(itemClass.Create(&holder));
        // Until release() below the unique_ptr owns the item, so an exception while binding or
        // naming frees it. Items added in earlier rounds stay in the store.
        BindTriggerItem(*item, bound.Get());
        WideString name = Utf8ToWide(itemClass.ClassName);
        // Position 0 is a real channel and gets the prefix; a negative number means plain class
        // names.
        if (channelNr >= 0) {
            name = ChannelPrefixedName(name, channelNr);
        }
        item->setObjectName(ToQString(name));
        holder.AddItem(item.release());
    }
}

} // namespace

template <class Base>
TTriggerItemNext<Base>::~TTriggerItemNext()
{
    // Without this the settings would keep a handler that leads to a destroyed item.
    DropChangeHandler(FTriggerNext, Handler());
}

template <class Base>
void TTriggerItemNext<Base>::SetTrigger(ITrigger *value)
{
    // The base goes first because SetTriggerNext can refresh the item at once, and the source
    // items read FTrigger while doing so.
    Base::SetTrigger(value);
    SetTriggerNext(value ? Query<ITriggerSettings>(value->GetNext()).Get() : nullptr);
}

template <class Base>
void TTriggerItemNext<Base>::SetTriggerNext(ITriggerSettings *settings)
{
    // Passing all bits makes a newly bound item refresh itself completely. With null settings
    // there is no refresh, so the item keeps the text it last showed.
    if (MoveChangeHandler(FTriggerNext, settings, Handler()) && settings) {
        NextSettingsChanged(settings, TSettingMask::All());
    }
}

template <class Base>
void TTriggerItemNext<Base>::NextSettingsChanged(IInterface *, TSettingMask)
{}

// The member definitions exist only in this source file, so using the template with another base
// needs a further line here, or linking fails.
template class TTriggerItemNext<TCustomControlItemTrigger>;
template class TTriggerItemNext<TCustomPanelItemTrigger>;
template class TTriggerItemNext<TCustomLabelItemTrigger>;

TCustomLabelItemTriggerBase::TCustomLabelItemTriggerBase(QObject *owner)
    : TCustomLabelItemScopeBase(owner)
{
    SetCentred(true);
}

TItemTriggerPanelTimeOutSrc::TItemTriggerPanelTimeOutSrc(QObject *owner)
    : TCustomPanelItemTriggerNext(owner)
{
    // The texts set here are samples, seen as long as no trigger is bound.
    setText(ToQString(UITexts.GetItem(JXID_TimeOutLabel) + u" + "
                      + UITexts.GetItem(JXID_TriggerSource)));
    BeginUpdate();
    SetLabelCount(2);
    SetLabelText(0,
                 ToQString(UITexts.GetItem(JXID_TimeOutLabel) + u": 100m"
                           + UITexts.GetItem(JXID_UnitSeconds)));
    SetLabelText(1, ToQString(TriggerSourcesText(1, 0)));
    EndUpdate();
}

void TItemTriggerPanelTimeOutSrc::SetTriggerNext(ITriggerSettings *settings)
{
    TCustomPanelItemTriggerNext::SetTriggerNext(settings);
    // Uses FTriggerNext, so it has to follow the base call that moves it. One supported setting is
    // enough to show the whole panel: with only the time-out available, the source label is still
    // there but disabled. Unbound, the panel stays visible.
    setVisible(AnyNative(FTriggerNext.Get(), TimeOutBit | TriggerSourceBits, true));
}

void TItemTriggerPanelTimeOutSrc::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    // Leaves before BeginUpdate when the change does not concern the panel, for example when only
    // the pre-samples changed.
    if (!FTriggerNext || !ChangesHit(changes, WriteMaskBit | TimeOutBit | TriggerSourceBits)) {
        return;
    }
    ISettings &next = *FTriggerNext;
    BeginUpdate();
    if (ChangesHit(changes, WriteMaskBit)) {
        Label(0).setEnabled(AnyWritable(next, TimeOutBit));
        Label(1).setEnabled(AnyWritable(next, TriggerSourceBits));
    }
    if (ChangesHit(changes, TimeOutBit)) {
        SetLabelText(0,
                     ToQString(PanelTimeOutText(
                         TimeOutItemText(ReadSetting(next, instrument_trigger_index::TimeOut)))));
    }
    if (ChangesHit(changes, TriggerSourceBits)) {
        // The label takes only a shortened list, to limit the width of the panel.
        SetLabelText(1,
                     ToQString(TruncateWithEllipsis(TriggerItemSourcesText(FTrigger.Get(), next),
                                                    SourceTextLength)));
    }
    EndUpdate();
}

TCustomItemTriggerSettingLabel::TCustomItemTriggerSettingLabel(QObject *owner, std::uint64_t bits)
    : TCustomLabelItemTriggerNext(owner)
    , FBits(bits)
{}

void TCustomItemTriggerSettingLabel::SetTriggerNext(ITriggerSettings *settings)
{
    TCustomLabelItemTriggerNext::SetTriggerNext(settings);
    // Unlike the panel, a label shows nothing but a value, so a setting that can only be written
    // does not make it visible.
    setVisible(AnyNative(FTriggerNext.Get(), FBits, false));
}

void TCustomItemTriggerSettingLabel::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    if (!FTriggerNext) {
        return;
    }
    // The write mask and the value are handled apart: a change of the mask alone enables or
    // disables the item without building its text again.
    if (ChangesHit(changes, WriteMaskBit)) {
        setEnabled(AnyWritable(*FTriggerNext, FBits));
    }
    if (ChangesHit(changes, FBits)) {
        ShowSettings(*FTriggerNext);
    }
}

TItemTriggerLabelPresamplesValueOnly::TItemTriggerLabelPresamplesValueOnly(QObject *owner)
    : TCustomItemTriggerSettingLabel(owner, PreSamplesBit)
{
    // The placeholder is set by the most derived item, whose SetValueText is not yet in
    // force here.
    SetCaption(u"50 " + UITexts.GetItem(JXID_Percent));
}

void TItemTriggerLabelPresamplesValueOnly::ShowSettings(ITriggerSettings &next)
{
    const WideString text =
        PreSamplesItemText(ReadSetting(next, instrument_trigger_index::PreSamples));
    // The caption goes through SetValueText so that a derived item can put a title before it; the
    // hint carries the title in either case.
    SetValueText(text);
    SetHint(UITexts.GetItem(JXID_PreTrigger) + u": " + text);
}

void TItemTriggerLabelPresamplesValueOnly::SetValueText(const WideString &text)
{
    SetCaption(text);
}

TItemTriggerLabelPresamples::TItemTriggerLabelPresamples(QObject *owner)
    : TItemTriggerLabelPresamplesValueOnly(owner)
{
    // While this constructor runs, the call reaches this class's own SetValueText, and the titled
    // sample replaces the plain one set by the base constructor. A derived class with its own
    // SetValueText has to repeat the call.
    SetValueText(u"50 " + UITexts.GetItem(JXID_Percent));
}

void TItemTriggerLabelPresamples::SetValueText(const WideString &text)
{
    SetCaption(TitledCaption(JXID_PreTrigger, text));
}

TItemTriggerLabelTimeOut::TItemTriggerLabelTimeOut(QObject *owner)
    : TCustomItemTriggerSettingLabel(owner, TimeOutBit)
{
    SetCaption(u"100 m" + UITexts.GetItem(JXID_UnitSeconds));
}

void TItemTriggerLabelTimeOut::ShowSettings(ITriggerSettings &next)
{
    const WideString text = TimeOutItemText(ReadSetting(next, instrument_trigger_index::TimeOut));
    SetCaption(text);
    SetHint(PanelTimeOutText(text));
}

TItemTriggerLabelSourceValueOnly::TItemTriggerLabelSourceValueOnly(QObject *owner)
    : TCustomItemTriggerSettingLabel(owner, TriggerSourceBits)
{
    SetCaption(u"(" + UITexts.GetItem(JXID_ChannelShort) + u"1)");
}

void TItemTriggerLabelSourceValueOnly::ShowSettings(ITriggerSettings &next)
{
    const WideString sources = TriggerItemSourcesText(FTrigger.Get(), next);
    // Only the caption is shortened; the hint keeps the full list of sources.
    SetValueText(TruncateWithEllipsis(sources, SourceTextLength));
    SetHint(UITexts.GetItem(JXID_TriggerSource) + u": " + sources);
}

void TItemTriggerLabelSourceValueOnly::SetValueText(const WideString &text)
{
    SetCaption(text);
}

TItemTriggerLabelSource::TItemTriggerLabelSource(QObject *owner)
    : TItemTriggerLabelSourceValueOnly(owner)
{
    // Repeated here for the same reason as in TItemTriggerLabelPresamples: the base constructor
    // could not reach the titled version.
    SetValueText(u"(" + UITexts.GetItem(JXID_ChannelShort) + u"1)");
}

void TItemTriggerLabelSource::SetValueText(const WideString &text)
{
    SetCaption(TitledCaption(JXID_Trigger, SourceLabelValue(text)));
}

TItemTriggerPreSamplesKnob::TItemTriggerPreSamplesKnob(QObject *owner)
    : TCustomControlItemTriggerNext(owner)
    , FKnob(new TSpinButton)
{
    setText(ToQString(UITexts.GetItem(JXID_PreTrigger)));
    ImageIndex = ImagePreSamplesKnob;
    SetControl(FKnob);
    FKnob->OnValueChanged = [this](TSpinButton &knob) {
        if (FTriggerNext) {
            // The knob works in fractions of the whole, the setting in integer units of FullRatio.
            // A scaled value of 12.5 is written as 12, one of 13.5 as 14. Turning the knob while
            // nothing is bound writes nothing.
            const double scaled = knob.Value() * static_cast<double>(FullRatio);
            // The nearest whole unit, halves to the even one.
            (void)FTriggerNext->Put(instrument_trigger_index::PreSamples,
                                    static_cast<std::int64_t>(std::nearbyint(scaled)));
        }
    };
    FKnob->OnFillHint = [](TSpinButton &, WideString &hint) {
        // Puts the knob's name before the hint text passed in.
        hint = UITexts.GetItem(JXID_PreTriggerKnob) + u" " + hint;
    };
    FKnob->OnContextPopup = [this](TSpinButton &, QPoint, bool &handled) {
        // Set before the handler runs, as neither this item nor the reference may be touched
        // afterwards. It is also set when OnPopup is empty.
        handled = true;
        if (OnPopup) {
            // The handler may rebuild the toolbars and with them this item.
            const std::function<void(TItemTriggerPreSamplesKnob &)> handler = OnPopup;
            handler(*this);
        }
    };
}

void TItemTriggerPreSamplesKnob::NextSettingsChanged(IInterface *sender, TSettingMask changes)
{
    if (!FTriggerNext) {
        return;
    }
    if (ChangesHit(changes, WriteMaskBit)) {
        FKnob->setEnabled(AnyWritable(*FTriggerNext, PreSamplesBit));
    }
    if (ChangesHit(changes, PreSamplesBit)) {
        // The value is read from the sender of the notice. If the sender has no such interface or
        // the read fails, the knob keeps its position.
        const TComPtr<IInstrumentTriggerSettings> settings =
            Query<IInstrumentTriggerSettings>(sender);
        std::int64_t value = 0;
        if (settings && Succeeded(settings->Get(instrument_trigger_index::PreSamples, value))) {
            // Reverses the scaling done on writing: half of FullRatio puts the knob at 0.5.
            FKnob->SetValue(static_cast<double>(value) / static_cast<double>(FullRatio));
        }
    }
}

TScopeItemClassList &TriggerItemClasses()
{
    return RegisteredClassListOf(GTriggerItemClasses);
}

TScopeItemClassList &ChannelTriggerItemClasses()
{
    return RegisteredClassListOf(GChannelTriggerItemClasses);
}

void RegisterTriggerItemClasses()
{
    // Items are later created in this order. The channel list is only made here, with no class
    // registered in it.
    TScopeItemClassList &system = TriggerItemClasses();
    Register<TItemTriggerPanelTimeOutSrc>(system, "TItemTriggerPanelTimeOutSrc");
    Register<TItemTriggerLabelPresamplesValueOnly>(system, "TItemTriggerLabelPresamplesValueOnly");
    Register<TItemTriggerLabelPresamples>(system, "TItemTriggerLabelPresamples");
    Register<TItemTriggerLabelTimeOut>(system, "TItemTriggerLabelTimeOut");
    Register<TItemTriggerLabelSource>(system, "TItemTriggerLabelSource");
    Register<TItemTriggerPreSamplesKnob>(system, "TItemTriggerPreSamplesKnob");
    (void)ChannelTriggerItemClasses();
}

void FreeTriggerItemClasses() noexcept
{
    GTriggerItemClasses.reset();
    GChannelTriggerItemClasses.reset();
}

void BindTriggerItem(QAction &item, ITrigger *trigger)
{
    // QAction has no SetTrigger, so the trigger item bases are tried in turn and the first match
    // is bound. An item of none of these bases is left as it is, without an error.
    if (auto *plain = dynamic_cast<TCustomItemTrigger *>(&item)) {
        plain->SetTrigger(trigger);
    } else if (auto *control = dynamic_cast<TCustomControlItemTrigger *>(&item)) {
        control->SetTrigger(trigger);
    } else if (auto *label = dynamic_cast<TCustomLabelItemTrigger *>(&item)) {
        label->SetTrigger(trigger);
    } else if (auto *panel = dynamic_cast<TCustomPanelItemTrigger *>(&item)) {
        panel->SetTrigger(trigger);
    }
}

void CreateTriggerUIItems(TToolbarItemStore &holder, IInterface *trigger)
{
    CreateItems(TriggerItemClasses(), holder, trigger, -1);
}

void CreateChannelTriggerUIItems(TToolbarItemStore &holder, IInterface *trigger)
{
    // A trigger that is no channel gives -1, and its items keep their plain class names.
    const TComPtr<IChannel> channel = Query<IChannel>(trigger);
    CreateItems(
        ChannelTriggerItemClasses(), holder, trigger, channel ? channel->GetChannelNr() : -1);
}

} // namespace kelvara
