#pragma once

#include "ui/base/TSettingsFrame.h"
#include "ui/settings/AppGeneralSettings.h"
#include "ui/settings/ui/TPageValue.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace kelvara {

// The first page of the settings window: several instances, the icon size of the window
// toolbars and menus, the default command line, when the object tree shows and the
// automatic desktop. It keeps the values loaded (for Cancel and the modified state) and the
// icon size and object-tree choice applied last (for the Apply button), which the main
// window reads when the page applies (CurrentIconSize, CurrentShowObjectTree). An icon-size
// text that is no usable size (8 to 256 pixels) is neither applied nor saved; the page is
// never invalid. Cancel shows the loaded values and applies them again when Apply had
// changed the running program. The automatic-desktop boxes are enabled only when the folder of
// automatic files exists, and are loaded and saved in any case. Main thread.
class TAppGeneralFrame : public TSettingsFrame
{
public:
    explicit TAppGeneralFrame(QWidget *owner = nullptr);

    void Apply() override;
    void Cancel() override;

    std::int32_t CurrentIconSize() const noexcept { return FSettings.Current.nIconSize; }
    TShowObjectTree CurrentShowObjectTree() const noexcept
    {
        return FSettings.Current.ShowObjectTree;
    }

    // A click of the multiple-instances box: only the modified state follows.
    void chkAllowMultipleInstancesClick();
    // A change of the icon size, the object-tree choice or an automatic-desktop box, and
    // Reset: the modified and can-apply states follow.
    void CheckModifiedAndCanApply();
    // Browses for a file that the default command line loads.
    void btSelectFolderClick();

    QCheckBox *chkAllowMultipleInstances = nullptr;
    QLabel *lblIconSize = nullptr;
    QComboBox *cbIconSize = nullptr;
    QCheckBox *chkAppendCommandLine = nullptr;
    QLineEdit *edtCommandLine = nullptr;
    QToolButton *btSelectFolder = nullptr;
    QLabel *lblShowObjectTree = nullptr;
    QComboBox *cbShowObjectTree = nullptr;
    QCheckBox *chkAutoSaveDesktop = nullptr;
    QCheckBox *chkAutoLoadLastAutoSavedDesktop = nullptr;

protected:
    void DoLoad(TMemIniFile *ini) override;
    void DoSave(TMemIniFile *ini) override;
    void DoReset() override { CheckModifiedAndCanApply(); }

private:
    void ShowSettings(const TAppGeneralSettings &settings);
    // The controls' values; the icon size is left as loaded (see ShownIconSize).
    TAppGeneralSettings ShownSettings() const;
    std::optional<std::int32_t> ShownIconSize() const;
    TShowObjectTree ShownChoice() const;

    TPageValue<TAppGeneralSettings> FSettings;
};

} // namespace kelvara
