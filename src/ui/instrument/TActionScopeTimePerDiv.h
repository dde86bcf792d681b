#pragma once

#include "ui/instrument/TCustomActionScope.h"

namespace kelvara {

// Moves the instrument's time per division one step down the 1-2-5 series (Ctrl+F11) while
// it lies above ten samples at the highest listed sample frequency. Enabled in block
// measuring only; always shown.
class TActionScopeTimePerDivDown : public TCustomActionScopeNext
{
public:
    explicit TActionScopeTimePerDivDown(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TActionScopeTimePerDivDown"; }

    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;
    bool Execute() override;

    // Seconds.
    double TimePerDivMin() const noexcept { return FTimePerDivMin; }

private:
    double FTimePerDivMin;
};

// Moves the time per division one step up (Ctrl+F12) while it lies below that of the
// longest record (at most 100 000 samples) at one sample a second.
class TActionScopeTimePerDivUp : public TCustomActionScopeNext
{
public:
    explicit TActionScopeTimePerDivUp(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TActionScopeTimePerDivUp"; }

    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;
    bool Execute() override;

    // Seconds.
    double TimePerDivMax() const noexcept { return FTimePerDivMax; }

private:
    double FTimePerDivMax;
};

} // namespace kelvara
