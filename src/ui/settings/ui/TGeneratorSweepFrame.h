#pragma once

#include "ui/base/TSettingsFrame.h"
#include "ui/settings/SettingsReaders.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace kelvara {

// The settings page of the limits of the generators' sweep computation (section "Sweep"):
// the fewest and the most samples per period, and the longest sweep data when limited. A
// number is taken when it is a number expression of at least 1 ("5M" is 5000000); anything
// else is neither saved nor applied and the program-wide value stays. The page has no change
// handlers: it never reports itself modified or able to apply, and OK applies and saves it.
// Main thread.
class TGeneratorSweepFrame : public TSettingsFrame
{
public:
    explicit TGeneratorSweepFrame(QWidget *owner = nullptr);

    void Apply() override;
    void Cancel() override;

    QGroupBox *gbSamplesPerPeriod = nullptr;
    QLabel *lblSamplesPerPeriodMin = nullptr;
    QLineEdit *edtSamplesPerPeriodMin = nullptr;
    QLabel *lblSamplesPerPeriodMax = nullptr;
    QLineEdit *edtSamplesPerPeriodMax = nullptr;
    QCheckBox *chkLimitDataLength = nullptr;
    QLineEdit *edtDataLengthLimit = nullptr;
    QLabel *lblSamples = nullptr;

protected:
    void DoLoad(TMemIniFile *ini) override;
    void DoSave(TMemIniFile *ini) override;

private:
    void ShowSettings(const TGeneratorSweepSettings &settings);

    TGeneratorSweepSettings FOriginalSettings;
};

} // namespace kelvara
