#pragma once

#include "ui/instrument/TCustomActionScope.h"

namespace kelvara {

// Switches the instrument between stream and block measuring; its picture shows the mode
// it measures in. Shown only for instruments whose measure mode can be written at all.
class TActionScopeMeasureMode : public TCustomActionScopeNext
{
public:
    explicit TActionScopeMeasureMode(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TActionScopeMeasureMode"; }

    void SetScopeHWNext(IScopeHWSettings *settings) override;
    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;
    bool Execute() override;
};

} // namespace kelvara
