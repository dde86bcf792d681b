#pragma once

#include "instruments/settings/TControlDefaultSettings.h"
#include "ui/base/TSettingsFrame.h"

class QComboBox;
class QLabel;

namespace kelvara {

// The settings page of the highest frame rate of oscilloscopes ([Instrument] "Control
// settings"), from which every instrument's repeat interval follows. Its reference is the
// program-wide default in force when the page was made: the entry is compared with it,
// stands in for an entry that is no rate, and Cancel puts it back into the program when
// Apply changed it (the main window then gives the open instruments its interval again).
// Apply sets the program-wide default; the main window passes it on to the open
// oscilloscopes. A text that is not a positive number makes the page invalid and unable to
// apply. Main thread.
class TScopeControlFrame : public TSettingsFrame
{
public:
    explicit TScopeControlFrame(QWidget *owner = nullptr);

    void Apply() override;
    void Cancel() override;
    // The combo box's text changed.
    void cbMaxFrameRateChange();

    QWidget *pnlBottom = nullptr;
    QLabel *lblMaxFrameCount = nullptr;
    QComboBox *cbMaxFrameRate = nullptr;

protected:
    void DoLoad(TMemIniFile *ini) override;
    void DoSave(TMemIniFile *ini) override;

private:
    void ShowSettings(const TControlDefaultSettings &settings);
    // The entry into `settings`; the reference rate when the entry is no rate.
    void ReadEntry(TControlDefaultSettings &settings) const;

    TControlDefaultSettings FBackupSettings;
};

} // namespace kelvara
