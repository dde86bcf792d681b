#pragma once

#include "ui/instrument/TCustomActionScopeStep.h"
#include "ui/instrument/core/ScopeStepRules.h"

namespace kelvara {

// The base of the buttons that step the instrument's record length (F11 and F12): powers of
// two through the powers of two, other lengths through the 1-2-5 series, within 1 and the
// maximum. A step cut short by an end is remembered in the instrument's record-length memory,
// shared by both buttons and looked up on every press, and the step back returns there.
// Shown for instruments that can write the record length and read it with its maximum.
class TCustomActionScopeDataSize : public TCustomActionScopeStep
{
public:
    TCustomActionScopeDataSize(QObject *owner, bool up);

protected:
    bool StepVisible(ISettings *next) const override { return DataSizeStepVisible(next); }
    std::uint64_t StepWatchMask() const override { return DataSizeWatchMask(); }
    bool StepEnabled(ISettings &next) const override { return DataSizeStepEnabled(next, FUp); }
    bool Step(IScopeHWSettings &next) override;
};

KELVARA_DOCK_BAR_ACTION(TActionScopeDataSizeDown, TCustomActionScopeDataSize);

KELVARA_DOCK_BAR_ACTION(TActionScopeDataSizeUp, TCustomActionScopeDataSize);

} // namespace kelvara
