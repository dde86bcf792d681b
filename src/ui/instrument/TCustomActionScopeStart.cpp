/*
 * Starts and stops measuring for both the continuous and the one-shot action, which differ in
 * kind, caption, key, count and trace texts. Setting changes pass through rule functions that edit
 * a TActionLook, and a press reads the look back to choose between start and stop. The picture is
 * therefore part of the state: changing it elsewhere would change what a press does.
 */
#include "ui/instrument/TCustomActionScopeStart.h"

#include "common/TextTable.h"
#include "ui/base/QtTexts.h"
#include "ui/instrument/ScopeStepActions_p.h"

namespace kelvara {

TCustomActionScopeStart::TCustomActionScopeStart(QObject *owner, TStartKind kind)
    : TCustomActionScopeCurrentNext(owner)
    , FKind(kind)
{
    using namespace scope_step_actions;
    // Gives the action its idle look before any group is bound.
    FollowLook<TActionLook>(*this, [kind](TActionLook &look) { look = StartIdleLook(kind); });
}

void TCustomActionScopeStart::SetScopeHWCurrent(IScopeHWSettings *settings)
{
    BindCurrent(settings, TSettingMask::All() - TSettingMask{MeasureEndSetting});
}

void TCustomActionScopeStart::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    using namespace scope_step_actions;
    if (FScopeHWNext) {
        FollowLook<TActionLook>(*this, [&](TActionLook &look) {
            StartNextSettingsChanged(FKind, *FScopeHWNext, changes.Bits(), look);
        });
    }
}

void TCustomActionScopeStart::CurrentSettingsChanged(IInterface *, TSettingMask changes)
{
    using namespace scope_step_actions;
    // With no group bound there is nothing to read, so the look stays as it was.
    if (FScopeHWCurrent) {
        FollowLook<TActionLook>(*this, [&](TActionLook &look) {
            StartCurrentSettingsChanged(FKind, *FScopeHWCurrent, changes.Bits(), look);
        });
    }
}

bool TCustomActionScopeStart::StartOrStop(std::int64_t count,
                                          std::u16string_view startText,
                                          std::u16string_view stopText)
{
    const TComPtr<IInstrument> instrument = Query<IInstrument>(FScopeHW);
    if (!instrument) {
        return true;
    }
    // Decided from the look, not from a fresh reading of the instrument, so a press does what the
    // user saw offered.
    if (StartActionStops({EnabledWanted(), ImageIndex})) {
        // Stopping clears the remaining count and leaves the measure count alone; starting writes
        // the measure count.
        instrument->SetRemainingMeasureCount(0);
        Trace(stopText);
    } else {
        instrument->SetMeasureCount(count);
        Trace(startText);
    }
    return true;
}

TActionScopeStart::TActionScopeStart(QObject *owner)
    : TCustomActionScopeStart(owner, TStartKind::skContinuous)
{
    setText(ToQString(UITexts.GetItem(0x1000E6)));
    ShortCut = 'S';
}

bool TActionScopeStart::Execute()
{
    return StartOrStop(-1, u"Start", u"Stop");
}

TActionScopeOneShot::TActionScopeOneShot(QObject *owner)
    : TCustomActionScopeStart(owner, TStartKind::skOneShot)
{
    setText(ToQString(UITexts.GetItem(0x1000E8)));
    ShortCut = 'O';
}

bool TActionScopeOneShot::Execute()
{
    return StartOrStop(1, u"OneShot.Start", u"OneShot.Stop");
}

} // namespace kelvara
