/*
 * Sets up the four buttons for sample frequency and time resolution. The constructors fix only
 * direction, trace name, caption, picture and key; the stepping is done by the rule functions that
 * the class declarations call.
 */
#include "ui/instrument/TCustomActionScopeSampleFrequency.h"

#include "ui/instrument/ScopeStepActions_p.h"

namespace kelvara {

// The name is joined with the direction when traced, giving "SampleFrequencyDown" or
// "SampleFrequencyUp".
TCustomActionScopeSampleFrequency::TCustomActionScopeSampleFrequency(QObject *owner, bool up)
    : TCustomActionScopeStep(owner, up, u"SampleFrequency")
{}

TActionScopeSampleFrequencyDown::TActionScopeSampleFrequencyDown(QObject *owner)
    : TCustomActionScopeSampleFrequency(owner, /*up=*/false)
{
    using namespace scope_step_actions;
    SetCaption(*this, 0x10028E);
    ImageIndex = ImageSampleFrequencyDown;
    // vkF1 + 2 is F3, without modifier keys.
    ShortCut = ShortCutOf(vkF1 + 2, 0);
}

TActionScopeSampleFrequencyUp::TActionScopeSampleFrequencyUp(QObject *owner)
    : TCustomActionScopeSampleFrequency(owner, /*up=*/true)
{
    using namespace scope_step_actions;
    SetCaption(*this, 0x10028F);
    ImageIndex = ImageSampleFrequencyUp;
    ShortCut = ShortCutOf(vkF1 + 3, 0);
}

// Has its own trace name, so that these presses can be told from plain sample-frequency steps,
// although both change the frequency.
TCustomActionScopeTimeResolution::TCustomActionScopeTimeResolution(QObject *owner, bool up)
    : TCustomActionScopeStep(owner, up, u"TimeResolution")
{}

TActionScopeTimeResolutionDown::TActionScopeTimeResolutionDown(QObject *owner)
    : TCustomActionScopeTimeResolution(owner, /*up=*/false)
{
    using namespace scope_step_actions;
    SetCaption(*this, 0x1002B7);
    ImageIndex = ImageTimeResolutionDown;
}

TActionScopeTimeResolutionUp::TActionScopeTimeResolutionUp(QObject *owner)
    : TCustomActionScopeTimeResolution(owner, /*up=*/true)
{
    using namespace scope_step_actions;
    SetCaption(*this, 0x1002B8);
    ImageIndex = ImageTimeResolutionUp;
}

} // namespace kelvara
