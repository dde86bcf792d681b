#pragma once

#include "ui/instrument/TCustomActionScope.h"

namespace kelvara {

// The base of the buttons that move the instrument's time per division one step through the
// 1-2-5 series, down to a lower or up to an upper limit (seconds) that follows the bound
// group. Enabled in block measuring only; always shown.
class TCustomActionScopeTimePerDiv : public TCustomActionScopeNext
{
public:
    TCustomActionScopeTimePerDiv(QObject *owner, bool up);

    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;
    bool Execute() override;

protected:
    // The lower limit going down, the upper one going up.
    double FLimit;

private:
    const bool FUp;
};

// Moves the time per division one step down (Ctrl+F11) while it lies above ten samples at
// the highest listed sample frequency.
class TActionScopeTimePerDivDown : public TCustomActionScopeTimePerDiv
{
public:
    explicit TActionScopeTimePerDivDown(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TActionScopeTimePerDivDown"; }

    // Seconds.
    double TimePerDivMin() const noexcept { return FLimit; }
};

// Moves the time per division one step up (Ctrl+F12) while it lies below that of the
// longest record (at most 100 000 samples) at one sample a second.
class TActionScopeTimePerDivUp : public TCustomActionScopeTimePerDiv
{
public:
    explicit TActionScopeTimePerDivUp(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TActionScopeTimePerDivUp"; }

    // Seconds.
    double TimePerDivMax() const noexcept { return FLimit; }
};

} // namespace kelvara
