#pragma once

#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/rtl/TShortCut.h"
#include "platform/rtl/WideString.h"
#include "ui/base/TJXAction.h"
#include "ui/instrument/DockBarActionClass.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvara {

// The base of the dock-bar actions of one instrument or channel: an action bound to the
// object (counted, may be nil) that stays enabled without an execute event. Made by
// CreateScopeActions and CreateChannelActions into a dock bar's action manager, which owns
// it. Main thread.
class TCustomActionScope : public TJXAction
{
public:
    explicit TCustomActionScope(QObject *owner = nullptr);

    IScopeHW *ScopeHW() const noexcept { return FScopeHW.Get(); }
    // Binds the action to `value` (nil: to nothing).
    virtual void SetScopeHW(IScopeHW *value);

    // The short cut the action manager runs the action with (0: none) and further ones.
    TShortCut ShortCut = 0;
    std::vector<TShortCut> SecondaryShortCuts;

    bool Checked() const noexcept { return FChecked; }
    // The checked state as the action decides it; the views show it at once.
    void SetChecked(bool value);

protected:
    TComPtr<IScopeHW> FScopeHW;

private:
    bool FChecked = false;
};

// An action that follows the next settings group of its object: every change of that
// group reaches NextSettingsChanged, and binding a group announces all its settings at once.
// Keeps the usage-trace prefix of its object. The change handler goes with the action.
class TCustomActionScopeNext : public TCustomActionScope
{
public:
    using TCustomActionScope::TCustomActionScope;
    ~TCustomActionScopeNext() override;

    void SetScopeHW(IScopeHW *value) override;
    // Nothing when `settings` is bound already.
    virtual void SetScopeHWNext(IScopeHWSettings *settings);
    // Does nothing here; the actions take their state from `changes` (a bit per setting).
    virtual void NextSettingsChanged(IInterface *sender, TSettingMask changes);

    IScopeHWSettings *ScopeHWNext() const noexcept { return FScopeHWNext.Get(); }
    const WideString &TracePrefix() const noexcept { return FTracePrefix; }

protected:
    // Traces the prefix followed by `text`.
    void Trace(std::u16string_view text) const;

    TComPtr<IScopeHWSettings> FScopeHWNext;
    WideString FTracePrefix;
};

// An action that follows the current settings group of its object as well.
class TCustomActionScopeCurrentNext : public TCustomActionScopeNext
{
public:
    using TCustomActionScopeNext::TCustomActionScopeNext;
    ~TCustomActionScopeCurrentNext() override;

    void SetScopeHW(IScopeHW *value) override;
    // Nothing when `settings` is bound already; else announces all settings.
    virtual void SetScopeHWCurrent(IScopeHWSettings *settings);
    virtual void CurrentSettingsChanged(IInterface *sender, TSettingMask changes);

    IScopeHWSettings *ScopeHWCurrent() const noexcept { return FScopeHWCurrent.Get(); }

protected:
    // Binds `settings` and announces `announced` to CurrentSettingsChanged.
    void BindCurrent(IScopeHWSettings *settings, TSettingMask announced);

    TComPtr<IScopeHWSettings> FScopeHWCurrent;
};

} // namespace kelvara
