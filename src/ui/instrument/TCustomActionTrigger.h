#pragma once

#include "foundation/CommonInterfaces.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "platform/rtl/TShortCut.h"
#include "platform/rtl/WideString.h"
#include "ui/base/TJXAction.h"
#include "ui/instrument/DockBarActionClass.h"

#include <cstdint>
#include <string_view>

namespace kelvara {

class TFormAttachement;

// The trigger commands of the dock bars: an action bound to one trigger (an instrument's
// trigger system or a channel's trigger; counted, may be nil) that stays enabled without
// an execute event. Made by CreateTriggerActions and CreateChannelTriggerActions into a
// dock bar's action manager, which owns it. Main thread.
class TCustomActionTrigger : public TJXAction
{
public:
    explicit TCustomActionTrigger(QObject *owner = nullptr);

    ITrigger *Trigger() const noexcept { return FTrigger.Get(); }
    // Binds the action to `value` (nil: to nothing).
    virtual void SetTrigger(ITrigger *value);

    // The short cut the action manager runs the action with (0: none).
    TShortCut ShortCut = 0;

    bool Checked() const noexcept { return isChecked(); }
    // The checked state as the action decides it; the views show it at once.
    void SetChecked(bool value);

protected:
    TComPtr<ITrigger> FTrigger;
};

// A trigger command that follows the next settings group of its trigger: every change of
// that group reaches NextSettingsChanged, and binding a group announces all its settings.
// Keeps the usage-trace prefix of the trigger's instrument or channel. The change handler
// goes with the action.
class TCustomActionTriggerNext : public TCustomActionTrigger
{
public:
    using TCustomActionTrigger::TCustomActionTrigger;
    ~TCustomActionTriggerNext() override;

    void SetTrigger(ITrigger *value) override;
    // Nothing when `settings` is bound already.
    virtual void SetTriggerNext(ITriggerSettings *settings);
    // Does nothing here.
    virtual void NextSettingsChanged(IInterface *sender, TSettingMask changes);

    ITriggerSettings *TriggerNext() const noexcept { return FTriggerNext.Get(); }
    const WideString &TracePrefix() const noexcept { return FTracePrefix; }

protected:
    // Traces the prefix followed by `text`, and with a value.
    void Trace(std::u16string_view text) const;
    void TraceValue(std::u16string_view text, std::u16string_view value) const;

    TComPtr<ITriggerSettings> FTriggerNext;
    WideString FTracePrefix;

private:
    TSettingsChangeHandler Handler()
    {
        return {this, &TCustomActionTriggerNext::NextSettingsChanged};
    }
};

// Steps a ratio setting (pre-trigger part, level, hysteresis) by whole multiples of a step
// within 0 and the full range. Shown for triggers that can read and write the setting.
class TCustomActionTriggerNextPercentage : public TCustomActionTriggerNext
{
public:
    TCustomActionTriggerNextPercentage(QObject *owner, bool up);

    void SetTriggerNext(ITriggerSettings *settings) override;
    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;
    bool Execute() override;

protected:
    TSettingIndex FSetting = TSettingIndex::si0;
    // Units of 2^-52 of the full range; 2.5 % unless a command says otherwise.
    std::int64_t FStep = 0x666666666666;
    // The trace text of the setting; "Down" or "Up" follows.
    WideString FTraceSetting;

private:
    const bool FUp;
};

class TCustomActionTriggerNextPercentageDown : public TCustomActionTriggerNextPercentage
{
public:
    explicit TCustomActionTriggerNextPercentageDown(QObject *owner)
        : TCustomActionTriggerNextPercentage(owner, false)
    {}
};

class TCustomActionTriggerNextPercentageUp : public TCustomActionTriggerNextPercentage
{
public:
    explicit TCustomActionTriggerNextPercentageUp(QObject *owner)
        : TCustomActionTriggerNextPercentage(owner, true)
    {}
};

// Sets the time-out to its own value, or, pressed while that is in force, returns to the
// time-out remembered for its trigger (shared by the three time-out buttons of the trigger
// and looked up on every press). Checked while its time-out is in force.
class TCustomActionTriggerTimeOut : public TCustomActionTriggerNext
{
public:
    TCustomActionTriggerTimeOut(QObject *owner, std::int64_t value);

    void SetTrigger(ITrigger *value) override;
    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;
    bool Execute() override;

private:
    // Seconds in units of 2^-32; negative: wait for ever.
    const std::int64_t FValue;
};

// Space: forces one trigger.
class TActionTriggerForce : public TCustomActionTriggerNext
{
public:
    explicit TActionTriggerForce(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TActionTriggerForce"; }
    void SetTriggerNext(ITriggerSettings *settings) override;
    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;
    bool Execute() override;
};

// Shift+Left and Shift+Right: the pre-trigger part 5 % down and up.
KELVARA_DOCK_BAR_ACTION(TActionTriggerPreSamplesDown, TCustomActionTriggerNextPercentageDown);
KELVARA_DOCK_BAR_ACTION(TActionTriggerPreSamplesUp, TCustomActionTriggerNextPercentageUp);

// Keys 0, 1 and W: time-out 0, 1 s and infinite.
KELVARA_DOCK_BAR_ACTION(TActionTriggerTimeOut0, TCustomActionTriggerTimeOut);
KELVARA_DOCK_BAR_ACTION(TActionTriggerTimeOut1, TCustomActionTriggerTimeOut);
KELVARA_DOCK_BAR_ACTION(TActionTriggerTimeOutInf, TCustomActionTriggerTimeOut);

// Opens the trigger's window, or closes it while it is open; checked exactly while the
// trigger's window is open, however it was opened or closed.
class TActionTriggerProperties : public TCustomActionTriggerNext
{
public:
    explicit TActionTriggerProperties(QObject *owner = nullptr);
    ~TActionTriggerProperties() override;
    const char *ClassName() const noexcept override { return "TActionTriggerProperties"; }
    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;
    bool Execute() override;

private:
    void AttachmentChanged(TFormAttachement *sender);
};

// F7 and F8: a channel's trigger level 2.5 % down and up.
KELVARA_DOCK_BAR_ACTION(TActionTriggerLevelDown, TCustomActionTriggerNextPercentageDown);
KELVARA_DOCK_BAR_ACTION(TActionTriggerLevelUp, TCustomActionTriggerNextPercentageUp);

// "[" and "]": a channel's hysteresis 2.5 % down and up.
KELVARA_DOCK_BAR_ACTION(TActionTriggerHysteresisDown, TCustomActionTriggerNextPercentageDown);
KELVARA_DOCK_BAR_ACTION(TActionTriggerHysteresisUp, TCustomActionTriggerNextPercentageUp);

// Alt + the channel's digit: the channel takes part in the trigger or not; checked while
// it does. Shown only for channels that can say so.
class TActionTriggerSource : public TCustomActionTriggerNext
{
public:
    explicit TActionTriggerSource(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TActionTriggerSource"; }
    void SetTrigger(ITrigger *value) override;
    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;
    bool Execute() override;
};

} // namespace kelvara
