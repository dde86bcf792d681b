#pragma once

#include "foundation/ChunkIdentifiers.h"
#include "instruments/devices/JxDevices.h"
#include "platform/rtl/WideString.h"
#include "ui/base/TSettingsFrame.h"
#include "ui/settings/SettingsReaders.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace kelvara {

// What a device loading page edits: the device kind whose automatic-open limit it sets,
// its ini section, the form type of its setting files (for browsing) and the defaults of
// "Start after opening" and "Start after load".
struct TDeviceLoadingKind
{
    TDeviceKind DeviceKind = TDeviceKind::dkScope;
    std::u16string_view IniSection;
    TFourChars ChunkTypeID;
    bool DeviceStartOpenDefault = false;
    TDeviceLoadStart DeviceLoadStartDefault = TDeviceLoadStart::dlsNever;
    // The page's object name (its class name) and help context.
    const char *FrameName = "";
    std::int32_t HelpContext = 0;
};

// The settings page of how devices of one kind are opened and started: how many open
// automatically ("All" or 0 to 10 listed, a larger number typed), the setting file (and
// chunk) a fresh device is initialised from, and whether it starts after opening and after
// a setting or desktop file was loaded. Saving writes the keys and sets the kind's limit of
// the program's limited device opener at once; the page has no Apply or Cancel of its own
// and is never modified, invalid or able to apply. Variants give the kind in their
// constructor and add their controls below ContentLayout(). Main thread.
class TDeviceLoadingFrame : public TSettingsFrame
{
public:
    // Browses for the setting file: only forms of the page's chunk type can be chosen, and
    // the edit then holds file name, "?" and the chunk's path.
    void btSelectFolderClick();

    QGroupBox *gbAutoOpen = nullptr;
    QLabel *lblAutoOpenMaxCount = nullptr;
    QComboBox *cbAutoOpenMaxCount = nullptr;
    QCheckBox *chkInitWithFile = nullptr;
    QLineEdit *edtInitFile = nullptr;
    QToolButton *btSelectFolder = nullptr;
    QCheckBox *chkStartOpen = nullptr;
    QGroupBox *rgStartAfterLoading = nullptr;
    std::array<QRadioButton *, 4> StartAfterLoadingButtons{};

protected:
    TDeviceLoadingFrame(QWidget *owner, const TDeviceLoadingKind &kind);

    void DoLoad(TMemIniFile *ini) override;
    void DoSave(TMemIniFile *ini) override;
    QVBoxLayout &ContentLayout() const noexcept { return *FLayout; }
    const TDeviceLoadingKind &Kind() const noexcept { return FKind; }

private:
    TDeviceLoadStart CheckedLoadStart() const;

    TDeviceLoadingKind FKind;
    QVBoxLayout *FLayout = nullptr;
};

} // namespace kelvara
