#pragma once

#include "ui/base/TSettingsFrame.h"
#include "ui/settings/AutoSetupSettings.h"
#include "ui/settings/ui/TPageValue.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace kelvara {

// The settings page of automatic set-up (section "AutoSetup"): which settings it may change
// (six boxes in the order of the set-up kinds) and how long it may measure once and
// continuously (seconds, typed with SI prefixes). It keeps the values loaded (for Cancel and
// the modified state) and applied last (for the Apply button); Apply makes them the
// program-wide defaults of automatic set-up. A time that does not parse makes the page
// invalid and unable to apply; applied all the same (by another page's Apply), such a time
// keeps its applied value. Main thread.
class TInstrumentAutoSetupFrame : public TSettingsFrame
{
public:
    // How far the time controls stand below the top, leaving room for the boxes.
    static constexpr std::int32_t CheckBoxesHeight = 136;

    explicit TInstrumentAutoSetupFrame(QWidget *owner = nullptr);

    void Apply() override;
    void Cancel() override;

    QLabel *lblLimitMeasureTimeTo = nullptr;
    QLabel *lblOnce = nullptr;
    QLineEdit *edtMeasureTimeMaxOnce = nullptr;
    QLabel *lblUnitOnce = nullptr;
    QLabel *lblContinuous = nullptr;
    QLineEdit *edtMeasureTimeMaxContinuous = nullptr;
    QLabel *lblUnitContinuous = nullptr;
    std::array<QCheckBox *, 6> FChkUseSetting{};

protected:
    void DoLoad(TMemIniFile *ini) override;
    void DoSave(TMemIniFile *ini) override;
    // The modified and can-apply states follow the controls.
    void DoReset() override;

private:
    void ShowSettings(const TAutoSetupSettings &settings);
    // The controls' values; a time that does not parse gives the one applied last.
    TAutoSetupSettings ReadSettings() const;
    bool TimesParse() const;
    void TimeChanged();

    TPageValue<TAutoSetupSettings> FSettings;
    bool FEventsEnabled = false;
};

} // namespace kelvara
