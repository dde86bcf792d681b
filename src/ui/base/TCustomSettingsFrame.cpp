/*
 * Moves a settings page between an ini object and its fields and tracks its three states. Load and
 * Save pick the ini and leave the work to DoLoad and DoSave, while the state setters share
 * SetState, which fires events.
 */
#include "ui/base/TCustomSettingsFrame.h"

#include "common/FieldReplace.h"
#include "platform/rtl/TMemIniFile.h"

namespace kelvara {

void TCustomSettingsFrame::Load(TMemIniFile *ini)
{
    DoLoad(ini ? ini : IniFile);
}

void TCustomSettingsFrame::Save(TMemIniFile *ini)
{
    DoSave(ini ? ini : IniFile);
    if (OnSave) {
        OnSave(this);
    }
}

void TCustomSettingsFrame::Apply()
{
    if (OnApply) {
        OnApply(this);
    }
    // Comes after OnApply, so CanApply ends false even if the handler set it; a handler that
    // throws leaves it as it was.
    SetCanApply(false);
}

void TCustomSettingsFrame::Reset()
{
    {
        TMemIniFile defaults;
        FIsResetting = true;
        try {
            Load(&defaults);
        } catch (...) {
            FIsResetting = false;
            throw;
        }
        FIsResetting = false;
    }
    DoReset();
}

void TCustomSettingsFrame::SetModified(bool value)
{
    SetState(FModified, value, OnModifiedChanged);
    // Runs also when Modified was already true: Apply clears CanApply but not Modified, so the
    // next edit must be able to set it again.
    if (value && FCanApplyWhenModified) {
        SetCanApply(true);
    }
}

void TCustomSettingsFrame::SetValid(bool value)
{
    SetState(FValid, value, OnValidChanged);
}

void TCustomSettingsFrame::SetCanApply(bool value)
{
    SetState(FCanApply, value, OnCanApplyChanged);
}

void TCustomSettingsFrame::SetState(bool &state, bool value, const TNotifyEvent &event)
{
    if (!Replace(state, value)) {
        return;
    }
    if (event) {
        event(this);
    }
}

TPageWheelScroll PageWheelScroll(bool shift,
                                 std::int32_t wheelDelta,
                                 bool horizontalBarVisible,
                                 bool verticalBarVisible,
                                 std::int32_t wheelScrollLines) noexcept
{
    TPageWheelScroll result;
    result.Horizontal = shift;
    if (!(shift ? horizontalBarVisible : verticalBarVisible)) {
        return result;
    }
    result.Handled = true;
    // Only the sign of the delta counts: with 3 lines, 120 and 240 both give -3.
    result.Lines = wheelDelta > 0 ? -wheelScrollLines : wheelScrollLines;
    return result;
}

} // namespace kelvara
