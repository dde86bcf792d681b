#pragma once

#include "ui/base/TSettingsFrame.h"
#include "ui/settings/GraphPageSettings.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace kelvara {

// The general graph page: the icon size of graph windows (an editable list; a text that is
// no icon size is neither applied nor saved) and whether axes leave reference signals out
// of their ranges ([GraphGeneral]). The page keeps the values of the last load and those
// applied last: Modified says the controls differ from the first, CanApply from the second.
// Apply puts the values into the program; the main window then gives its graphs the icon
// size and fits their axes again. Cancel shows the loaded values and applies them.
// Main thread.
class TSetGraphGeneral : public TSettingsFrame
{
public:
    explicit TSetGraphGeneral(QWidget *owner = nullptr);

    void Apply() override;
    void Cancel() override;
    // One of the three controls changed.
    void ItemChanged();

    QLabel *lblIconSize = nullptr;
    QComboBox *cbIconSize = nullptr;
    QLabel *lblAxisRange = nullptr;
    QCheckBox *chkIgnoreRefDataRange = nullptr;
    QCheckBox *chkIgnoreRefBaseRange = nullptr;

protected:
    void DoLoad(TMemIniFile *ini) override;
    void DoSave(TMemIniFile *ini) override;

private:
    void ShowSettings(const TGraphGeneralSettings &settings);
    TGraphGeneralSettings Shown() const;
    std::optional<std::int32_t> ShownIconSize() const;

    TGraphGeneralSettings FOriginal{16, false, false};
    TGraphGeneralSettings FCurrent{16, false, false};
};

} // namespace kelvara
