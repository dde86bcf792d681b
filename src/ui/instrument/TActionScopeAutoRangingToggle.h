#pragma once

#include "ui/instrument/TCustomActionScope.h"
#include "ui/instrument/core/ScopeToggleRules.h"

namespace kelvara {

// The base of a channel switch that turns one setting on or off; checked and pictured while
// the setting is on. Shown for channels that can read and write the setting at all; a press
// writes the other state and traces it as True or False.
class TCustomActionScopeOnOffToggle : public TCustomActionScopeNext
{
public:
    TCustomActionScopeOnOffToggle(QObject *owner,
                                  TSettingIndex setting,
                                  TOnOffPictures pictures,
                                  std::u16string_view traceName);

    void SetScopeHWNext(IScopeHWSettings *settings) override;
    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;
    bool Execute() override;

private:
    const TSettingIndex FSetting;
    const TOnOffPictures FPictures;
    const std::u16string_view FTraceName;
};

// Switches the channel's automatic ranging (R on the first channel).
KELVARA_DOCK_BAR_ACTION(TActionScopeAutoRangingToggle, TCustomActionScopeOnOffToggle);

// Switches the channel's safe ground.
class TActionScopeSafeGroundEnabledToggle : public TCustomActionScopeOnOffToggle
{
public:
    explicit TActionScopeSafeGroundEnabledToggle(QObject *owner = nullptr);
    const char *ClassName() const noexcept override
    {
        return "TActionScopeSafeGroundEnabledToggle";
    }
};

} // namespace kelvara
