/*
 * Moves a setting to a neighbour in its list of allowed values, with one Step shared by input
 * range and resolution. The two middle classes choose the list and the trace name, and the four
 * final ones add direction, caption, picture and, for the range, a key.
 */
#include "ui/instrument/TCustomActionScopeRange.h"

#include "ui/instrument/ScopeStepActions_p.h"

namespace kelvara {

TCustomActionScopeListStep::TCustomActionScopeListStep(QObject *owner,
                                                       const TListStepSettings &list,
                                                       bool up,
                                                       std::u16string_view stepName)
    : TCustomActionScopeStep(owner, up, stepName)
    , FList(list)
{}

bool TCustomActionScopeListStep::Step(IScopeHWSettings &next)
{
    // An empty result means there is no neighbour in that direction; the false returned then keeps
    // Execute from tracing. The optional itself is tested, so a listed value of 0 is still
    // written.
    const std::optional<std::int64_t> value = ListStepValue(next, FList, FUp);
    if (value) {
        (void)next.Put(FList.Value, *value);
    }
    return value.has_value();
}

TCustomActionScopeRange::TCustomActionScopeRange(QObject *owner, bool up)
    : TCustomActionScopeListStep(owner, RangeStepSettings, up, u"Range")
{}

TActionScopeRangeDown::TActionScopeRangeDown(QObject *owner)
    : TCustomActionScopeRange(owner, /*up=*/false)
{
    using namespace scope_step_actions;
    SetCaption(*this, 0x1000E9);
    ImageIndex = ImageRangeDown;
    // Function keys have consecutive codes, so vkF1 + 4 is F5; the 0 means no modifier key.
    ShortCut = ShortCutOf(vkF1 + 4, 0);
}

TActionScopeRangeUp::TActionScopeRangeUp(QObject *owner)
    : TCustomActionScopeRange(owner, /*up=*/true)
{
    using namespace scope_step_actions;
    SetCaption(*this, 0x1000EA);
    ImageIndex = ImageRangeUp;
    ShortCut = ShortCutOf(vkF1 + 5, 0);
}

TCustomActionScopeResolution::TCustomActionScopeResolution(QObject *owner, bool up)
    : TCustomActionScopeListStep(owner, ResolutionStepSettings, up, u"Resolution")
{}

TActionScopeResolutionDown::TActionScopeResolutionDown(QObject *owner)
    : TCustomActionScopeResolution(owner, /*up=*/false)
{
    using namespace scope_step_actions;
    SetCaption(*this, 0x10029B);
    ImageIndex = ImageResolutionDown;
}

TActionScopeResolutionUp::TActionScopeResolutionUp(QObject *owner)
    : TCustomActionScopeResolution(owner, /*up=*/true)
{
    using namespace scope_step_actions;
    SetCaption(*this, 0x10029C);
    ImageIndex = ImageResolutionUp;
}

} // namespace kelvara
