#pragma once

#include "foundation/EventMethodTypes.h"
#include "platform/gui/TPaintedControl.h"

namespace kelvara {

class IChannelTrigger;
class TScaleSettings;

// The marker a coupled scale shows for a line whose source is a channel with a trigger: a
// child control of the scale, in the strip on the side that faces the graph. The scale
// makes it through the factory that the trigger symbols register (TCoupledScale::
// SetTriggerSymbolFactory), places it and frees it when the line goes. Main thread.
class TScaleTriggerSymbol : public TPaintedControl
{
public:
    using TPaintedControl::TPaintedControl;

    // Recomputes its place from the scale's range and the trigger's level.
    virtual void RePosition() = 0;
    // Shown only while allowed (a logarithmic scale hides its symbols).
    virtual void SetAllowShow(bool value) = 0;
    // Prints itself into `rect` of a printing canvas.
    virtual void
    PrintTo(TCanvas &canvas, const TRect &rect, const TRect &grid, const TScaleSettings *looks) = 0;
    // The trigger whose settings it shows and sets.
    virtual IChannelTrigger *Trigger() const = 0;

    // Fired when the symbol's visible size changed.
    TNotifyEvent OnSizeChange;
};

} // namespace kelvara
