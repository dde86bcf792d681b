#pragma once

#include "ui/instrument/TCustomActionScope.h"

#include <cstdint>
#include <string_view>

namespace kelvara {

// The base of the buttons that step one value of the instrument or channel down or up: shown
// as StepVisible decides for a freshly bound group, enabled as StepEnabled decides whenever
// a setting of StepWatchMask changes, and a press that Step carries out traces the step's
// name followed by "Down" or "Up". Nothing is written or traced without a bound group.
class TCustomActionScopeStep : public TCustomActionScopeNext
{
public:
    // `stepName` must outlive the action (a literal).
    TCustomActionScopeStep(QObject *owner, bool up, std::u16string_view stepName);

    void SetScopeHWNext(IScopeHWSettings *settings) override;
    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;
    bool Execute() override;

protected:
    // Whether the button shows for `next` (nil: no group bound).
    virtual bool StepVisible(ISettings *next) const = 0;
    // The settings whose changes may change StepEnabled.
    virtual std::uint64_t StepWatchMask() const = 0;
    virtual bool StepEnabled(ISettings &next) const = 0;
    // Writes the step to `next`; false when there was no value to go to.
    virtual bool Step(IScopeHWSettings &next) = 0;

    const bool FUp;

private:
    const std::u16string_view FStepName;
};

} // namespace kelvara
