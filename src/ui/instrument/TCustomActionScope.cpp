/*
 * Binds actions to an instrument or channel object and, in the derived classes, to its next and
 * current settings groups. Each SetScopeHW calls its base first, so the object is stored before
 * the next group is bound, and the next group before the current one. Moving a handler to a new
 * group is followed by an announcement, from which derived actions take their state; each
 * destructor drops the handler its own class added.
 */
#include "ui/instrument/TCustomActionScope.h"

#include "common/TUsageStatistics.h"
#include "ui/instrument/core/ScopeActionRules.h"

namespace kelvara {

namespace {

TComPtr<IScopeHWSettings> SettingsGroup(const TComPtr<ISettings> &settings)
{
    return Query<IScopeHWSettings>(settings);
}

} // namespace

TCustomActionScope::TCustomActionScope(QObject *owner)
    : TJXAction(owner)
{
    SetDisableIfNoHandler(false);
}

void TCustomActionScope::SetScopeHW(IScopeHW *value)
{
    FScopeHW = value;
}

void TCustomActionScope::SetChecked(bool value)
{
    // Kept apart from Qt's own flag, which a click flips by itself. The action is made checkable
    // first because a check mark cannot show on one that is not.
    FChecked = value;
    setCheckable(true);
    setChecked(value);
}

TCustomActionScopeNext::~TCustomActionScopeNext()
{
    DropChangeHandler(FScopeHWNext,
                      TSettingsChangeHandler(this, &TCustomActionScopeNext::NextSettingsChanged));
}

void TCustomActionScopeNext::SetScopeHW(IScopeHW *value)
{
    TCustomActionScope::SetScopeHW(value);
    // The temporary pointer keeps the group alive only during this call; FScopeHWNext holds it
    // from then on.
    SetScopeHWNext(value ? SettingsGroup(value->GetNext()).Get() : nullptr);
}

void TCustomActionScopeNext::SetScopeHWNext(IScopeHWSettings *settings)
{
    const TSettingsChangeHandler handler(this, &TCustomActionScopeNext::NextSettingsChanged);
    if (!MoveChangeHandler(FScopeHWNext, settings, handler)) {
        return;
    }
    if (!settings) {
        FTracePrefix.clear();
        return;
    }
    // Runs before the prefix is replaced, so an override called from here still sees the former
    // group's prefix.
    NextSettingsChanged(settings, TSettingMask::All());
    if (std::optional<WideString> prefix = ScopeTracePrefix(*settings)) {
        FTracePrefix = std::move(*prefix);
    }
}

void TCustomActionScopeNext::NextSettingsChanged(IInterface *, TSettingMask) {}

void TCustomActionScopeNext::Trace(std::u16string_view text) const
{
    GlobalUsageStatistics().Trace(FTracePrefix + WideString(text));
}

TCustomActionScopeCurrentNext::~TCustomActionScopeCurrentNext()
{
    DropChangeHandler(
        FScopeHWCurrent,
        TSettingsChangeHandler(this, &TCustomActionScopeCurrentNext::CurrentSettingsChanged));
}

void TCustomActionScopeCurrentNext::SetScopeHW(IScopeHW *value)
{
    TCustomActionScopeNext::SetScopeHW(value);
    SetScopeHWCurrent(value ? SettingsGroup(value->GetCurrent()).Get() : nullptr);
}

void TCustomActionScopeCurrentNext::SetScopeHWCurrent(IScopeHWSettings *settings)
{
    BindCurrent(settings, TSettingMask::All());
}

void TCustomActionScopeCurrentNext::CurrentSettingsChanged(IInterface *, TSettingMask) {}

void TCustomActionScopeCurrentNext::BindCurrent(IScopeHWSettings *settings, TSettingMask announced)
{
    const TSettingsChangeHandler handler(this,
                                         &TCustomActionScopeCurrentNext::CurrentSettingsChanged);
    // Binding nil only removes the handler from the old group; nothing is announced.
    if (MoveChangeHandler(FScopeHWCurrent, settings, handler) && settings) {
        CurrentSettingsChanged(settings, announced);
    }
}

} // namespace kelvara
