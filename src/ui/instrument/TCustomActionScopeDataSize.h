#pragma once

#include "ui/instrument/TCustomActionScope.h"

namespace kelvara {

// The base of the buttons that step the instrument's record length (F11 and F12): powers of
// two through the powers of two, other lengths through the 1-2-5 series, within 1 and the
// maximum. A step cut short by an end is remembered in the instrument's record-length memory,
// shared by both buttons and looked up on every press, and the step back returns there.
// Shown for instruments that can write the record length and read it with its maximum.
class TCustomActionScopeDataSize : public TCustomActionScopeNext
{
public:
    TCustomActionScopeDataSize(QObject *owner, bool up);

    void SetScopeHWNext(IScopeHWSettings *settings) override;
    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;
    bool Execute() override;

private:
    const bool FUp;
};

class TActionScopeDataSizeDown : public TCustomActionScopeDataSize
{
public:
    explicit TActionScopeDataSizeDown(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TActionScopeDataSizeDown"; }
};

class TActionScopeDataSizeUp : public TCustomActionScopeDataSize
{
public:
    explicit TActionScopeDataSizeUp(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TActionScopeDataSizeUp"; }
};

} // namespace kelvara
