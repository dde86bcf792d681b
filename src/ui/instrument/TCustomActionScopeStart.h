#pragma once

#include "ui/instrument/TCustomActionScope.h"
#include "ui/instrument/core/ScopeActionRules.h"

namespace kelvara {

// The base of the two actions that start and stop measuring: both follow the measure count
// of the next and the current group (setting 3) and the end of measuring (setting 4, current
// group), and show what a press would do by their picture: the stop picture stops. Binding
// announces every current setting but the end of measuring, so an instrument that measures
// already shows as measuring.
class TCustomActionScopeStart : public TCustomActionScopeCurrentNext
{
public:
    TCustomActionScopeStart(QObject *owner, TStartKind kind);

    void SetScopeHWCurrent(IScopeHWSettings *settings) override;
    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;
    void CurrentSettingsChanged(IInterface *sender, TSettingMask changes) override;

protected:
    // Starts with `count` (-1 continuously, 1 once) or stops, by the picture shown, and
    // traces `startText` or `stopText`. Nothing unless bound to an instrument.
    bool
    StartOrStop(std::int64_t count, std::u16string_view startText, std::u16string_view stopText);

private:
    const TStartKind FKind;
};

// Starts continuous measuring (S); pressed while measuring, stops it.
class TActionScopeStart : public TCustomActionScopeStart
{
public:
    explicit TActionScopeStart(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TActionScopeStart"; }
    bool Execute() override;
};

// Takes one measurement (O); pressed while it runs, stops it.
class TActionScopeOneShot : public TCustomActionScopeStart
{
public:
    explicit TActionScopeOneShot(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TActionScopeOneShot"; }
    bool Execute() override;
};

} // namespace kelvara
