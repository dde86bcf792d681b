#pragma once

#include "ui/base/TSettingsFrame.h"

class QCheckBox;
class QLabel;

namespace kelvara {

// The two switches by which the program contacts the maker's server.
struct TAppUpdatesFrameSettings
{
    bool bCheckForUpdates = false;
    bool bUsageStatistics = false;
};

// The settings page of the update check at start-up and of the usage statistics, with a
// link to the maker's privacy statement (left out when the build has none). It shows the
// stored switches, whatever ini it is given; a switch never stored shows off, so nothing
// leaves the computer until the user ticks it. Applying starts or stops the usage
// statistics at once (stopping deletes the traces not sent yet); the update check follows
// at the next start. The page is never modified, invalid or able to apply. Main thread.
class TAppUpdatesFrame : public TSettingsFrame
{
public:
    explicit TAppUpdatesFrame(QWidget *owner = nullptr);

    void Apply() override;
    void Cancel() override;

    QCheckBox *chkCheckForUpdates = nullptr;
    QCheckBox *chkUsageStatistics = nullptr;
    QLabel *llPrivacyPolicy = nullptr;

protected:
    void DoLoad(TMemIniFile *ini) override;
    void DoSave(TMemIniFile *ini) override;

private:
    void Show(const TAppUpdatesFrameSettings &settings);

    TAppUpdatesFrameSettings FOriginalSettings;
};

// Registers the settings pages of this library and installs the generator window's
// settings command (start-up).
void RegisterSettingsPages();

} // namespace kelvara
