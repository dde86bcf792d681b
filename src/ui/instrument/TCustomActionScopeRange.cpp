#include "ui/instrument/TCustomActionScopeRange.h"

#include "ui/instrument/ScopeStepActions_p.h"

namespace kelvara {

using namespace scope_step_actions;

TCustomActionScopeListStep::TCustomActionScopeListStep(QObject *owner,
                                                       const TListStepSettings &list,
                                                       bool up,
                                                       std::u16string_view traceText)
    : TCustomActionScopeNext(owner)
    , FList(list)
    , FUp(up)
    , FTraceText(traceText)
{}

void TCustomActionScopeListStep::SetScopeHWNext(IScopeHWSettings *settings)
{
    TCustomActionScopeNext::SetScopeHWNext(settings);
    setVisible(ListStepVisible(FScopeHWNext.Get(), FList));
}

void TCustomActionScopeListStep::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    FollowEnabled(*this, changes, ListStepWatchMask(FList), [this](ISettings &next) {
        return ListStepEnabled(next, FList, FUp);
    });
}

bool TCustomActionScopeListStep::Execute()
{
    if (!FScopeHWNext) {
        return true;
    }
    if (const std::optional<std::int64_t> value = ListStepValue(*FScopeHWNext, FList, FUp)) {
        (void)FScopeHWNext->Put(FList.Value, *value);
        Trace(FTraceText);
    }
    return true;
}

TCustomActionScopeRange::TCustomActionScopeRange(QObject *owner, bool up)
    : TCustomActionScopeListStep(owner, RangeStepSettings, up, up ? u"RangeUp" : u"RangeDown")
{}

TActionScopeRangeDown::TActionScopeRangeDown(QObject *owner)
    : TCustomActionScopeRange(owner, /*up=*/false)
{
    SetCaption(*this, 0x1000E9);
    ImageIndex = ImageRangeDown;
    ShortCut = ShortCutOf(vkF1 + 4, 0);
}

TActionScopeRangeUp::TActionScopeRangeUp(QObject *owner)
    : TCustomActionScopeRange(owner, /*up=*/true)
{
    SetCaption(*this, 0x1000EA);
    ImageIndex = ImageRangeUp;
    ShortCut = ShortCutOf(vkF1 + 5, 0);
}

TCustomActionScopeResolution::TCustomActionScopeResolution(QObject *owner, bool up)
    : TCustomActionScopeListStep(
        owner, ResolutionStepSettings, up, up ? u"ResolutionUp" : u"ResolutionDown")
{}

TActionScopeResolutionDown::TActionScopeResolutionDown(QObject *owner)
    : TCustomActionScopeResolution(owner, /*up=*/false)
{
    SetCaption(*this, 0x10029B);
    ImageIndex = ImageResolutionDown;
}

TActionScopeResolutionUp::TActionScopeResolutionUp(QObject *owner)
    : TCustomActionScopeResolution(owner, /*up=*/true)
{
    SetCaption(*this, 0x10029C);
    ImageIndex = ImageResolutionUp;
}

} // namespace kelvara
