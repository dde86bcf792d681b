#pragma once

#include "ui/base/TSettingsFrame.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace kelvara {

// The settings page of the channels the quick functions use (section "Quick functions"):
// only enabled channels, and at most how many. Saving writes both and makes them the
// program-wide values at once; the page has no Apply of its own. Only the box marks the
// page modified, against the program-wide value. Main thread.
class TQuickFunctionsFrame : public TSettingsFrame
{
public:
    explicit TQuickFunctionsFrame(QWidget *owner = nullptr);

    void chkOnlyEnabledClick();

    QCheckBox *chkOnlyEnabled = nullptr;
    QLabel *lblChannelCount = nullptr;
    QComboBox *cbChannelCount = nullptr;

protected:
    void DoLoad(TMemIniFile *ini) override;
    void DoSave(TMemIniFile *ini) override;
};

} // namespace kelvara
