#pragma once

#include "instruments/trigger/TriggerInterfaces.h"
#include "ui/instrument/ScopeItemClasses.h"
#include "ui/instrument/TCustomItemScope.h"

#include <functional>

namespace kelvara {

class TSpinButton;
class TToolbarItemStore;

// The trigger items of an instrument's dock bar: the time-out and the sources in use, the
// pre-trigger part and a knob that sets it. Each is bound to one trigger (counted, may be
// nil: the toolbar customisation lists items bound to nothing), shows what the next
// measurement will use and follows the changes of its trigger's next settings group. They
// only show; the main window opens the trigger setting menus from their clicks and tells
// them apart by class. Main thread.

// Adds the bound trigger to an item family.
template <class Base>
class TTriggerItem : public Base
{
public:
    using Base::Base;

    ITrigger *Trigger() const noexcept { return FTrigger.Get(); }
    // Binds the item to `value` (nil: to nothing).
    virtual void SetTrigger(ITrigger *value) { FTrigger = value; }

protected:
    TComPtr<ITrigger> FTrigger;
};

// Adds the trigger's next settings group: binding announces all its settings at once; the
// change handler goes with the item.
template <class Base>
class TTriggerItemNext : public Base
{
public:
    using Base::Base;
    ~TTriggerItemNext() override;

    void SetTrigger(ITrigger *value) override;
    // Nothing when `settings` is bound already.
    virtual void SetTriggerNext(ITriggerSettings *settings);
    // Does nothing here.
    virtual void NextSettingsChanged(IInterface *sender, TSettingMask changes);

    ITriggerSettings *TriggerNext() const noexcept { return FTriggerNext.Get(); }

protected:
    TComPtr<ITriggerSettings> FTriggerNext;

private:
    TSettingsChangeHandler Handler() { return {this, &TTriggerItemNext::NextSettingsChanged}; }
};

using TCustomItemTrigger = TTriggerItem<TCustomItemScopeBase>;
using TCustomControlItemTrigger = TTriggerItem<TCustomControlItemScopeBase>;
using TCustomPanelItemTrigger = TTriggerItem<TCustomPanelItem>;

// A centred text-only trigger label.
class TCustomLabelItemTriggerBase : public TCustomLabelItemScopeBase
{
public:
    explicit TCustomLabelItemTriggerBase(QObject *owner = nullptr);
};
using TCustomLabelItemTrigger = TTriggerItem<TCustomLabelItemTriggerBase>;

class TCustomControlItemTriggerNext : public TTriggerItemNext<TCustomControlItemTrigger>
{
public:
    using TTriggerItemNext::TTriggerItemNext;
};
class TCustomPanelItemTriggerNext : public TTriggerItemNext<TCustomPanelItemTrigger>
{
public:
    using TTriggerItemNext::TTriggerItemNext;
};
class TCustomLabelItemTriggerNext : public TTriggerItemNext<TCustomLabelItemTrigger>
{
public:
    using TTriggerItemNext::TTriggerItemNext;
};

extern template class TTriggerItemNext<TCustomControlItemTrigger>;
extern template class TTriggerItemNext<TCustomPanelItemTrigger>;
extern template class TTriggerItemNext<TCustomLabelItemTrigger>;

// Time-out (label 0) and the trigger sources (label 1).
class TItemTriggerPanelTimeOutSrc : public TCustomPanelItemTriggerNext
{
public:
    explicit TItemTriggerPanelTimeOutSrc(QObject *owner = nullptr);
    void SetTriggerNext(ITriggerSettings *settings) override;
    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;
};

// A label of the trigger settings `bits`: shown when one of them is natively readable,
// enabled while one is writable; ShowSettings rebuilds its texts when one changes.
class TCustomItemTriggerSettingLabel : public TCustomLabelItemTriggerNext
{
public:
    TCustomItemTriggerSettingLabel(QObject *owner, std::uint64_t bits);
    void SetTriggerNext(ITriggerSettings *settings) override;
    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;

protected:
    virtual void ShowSettings(ITriggerSettings &next) = 0;

private:
    const std::uint64_t FBits;
};

// The pre-trigger part in percent.
class TItemTriggerLabelPresamplesValueOnly : public TCustomItemTriggerSettingLabel
{
public:
    explicit TItemTriggerLabelPresamplesValueOnly(QObject *owner = nullptr);
    // Makes `text` the caption.
    virtual void SetValueText(const WideString &text);

protected:
    void ShowSettings(ITriggerSettings &next) override;
};

// The same under a title line.
class TItemTriggerLabelPresamples : public TItemTriggerLabelPresamplesValueOnly
{
public:
    explicit TItemTriggerLabelPresamples(QObject *owner = nullptr);
    void SetValueText(const WideString &text) override;
};

// The time-out.
class TItemTriggerLabelTimeOut : public TCustomItemTriggerSettingLabel
{
public:
    explicit TItemTriggerLabelTimeOut(QObject *owner = nullptr);

protected:
    void ShowSettings(ITriggerSettings &next) override;
};

// The trigger sources in use, cut to 20 characters (the hint keeps them whole).
class TItemTriggerLabelSourceValueOnly : public TCustomItemTriggerSettingLabel
{
public:
    explicit TItemTriggerLabelSourceValueOnly(QObject *owner = nullptr);
    virtual void SetValueText(const WideString &text);

protected:
    void ShowSettings(ITriggerSettings &next) override;
};

// The same without brackets under a title line.
class TItemTriggerLabelSource : public TItemTriggerLabelSourceValueOnly
{
public:
    explicit TItemTriggerLabelSource(QObject *owner = nullptr);
    void SetValueText(const WideString &text) override;
};

// A knob that sets the pre-trigger part, following it when it changes elsewhere. A click
// on the knob tells OnPopup, where the main window opens the pre-trigger menu.
class TItemTriggerPreSamplesKnob : public TCustomControlItemTriggerNext
{
public:
    explicit TItemTriggerPreSamplesKnob(QObject *owner = nullptr);
    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;

    TSpinButton &Knob() const noexcept { return *FKnob; }
    std::function<void(TItemTriggerPreSamplesKnob &)> OnPopup;

private:
    TSpinButton *FKnob;
};

// The registered trigger item classes in the order of creation: the six items above for an
// instrument's trigger system, none so far for a channel's trigger.
TScopeItemClassList &TriggerItemClasses();
TScopeItemClassList &ChannelTriggerItemClasses();
void RegisterTriggerItemClasses();
void FreeTriggerItemClasses() noexcept;

// Binds `item` to `trigger` by its family; items of no family stay as they are.
void BindTriggerItem(QAction &item, ITrigger *trigger);

// Makes one item of every trigger item class into `holder`, which owns it, bound to
// `trigger` (nil: to nothing) and named by its class name. An item that fails while being
// made or bound ends the call: the caller catches it.
void CreateTriggerUIItems(TToolbarItemStore &holder, IInterface *trigger);
// The same over the channel trigger item classes, each named "Ch" + the channel's position
// + "_" + class name for a trigger that is a channel.
void CreateChannelTriggerUIItems(TToolbarItemStore &holder, IInterface *trigger);

} // namespace kelvara
