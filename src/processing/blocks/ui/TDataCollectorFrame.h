#pragma once

#include "processing/blocks/DataCollectorFrameRules.h"
#include "ui/base/TSettingsFrame.h"

#include <functional>

class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace kelvara {

// The settings page of the data collectors' series folder: the standard folder (shown in
// its radio button's text) or a folder of the user's, typed or picked. Its states follow
// DataCollectorFrameStates; saving writes both keys of [DataCollector]; cancelling shows
// and applies the settings loaded last. Main thread.
class TDataCollectorFrame : public TSettingsFrame
{
public:
    static constexpr std::int32_t HelpContext = 1105;

    explicit TDataCollectorFrame(QWidget *owner = nullptr);

    // Asks for a folder (title, OK text, start folder); true with the chosen folder in
    // `folder`. The pages use the Qt folder dialog; tests install their own and restore it.
    using TFolderPicker = std::function<bool(const WideString &title,
                                             const WideString &okText,
                                             const WideString &startFolder,
                                             WideString &folder)>;
    static TFolderPicker SetFolderPicker(TFolderPicker picker);

    void Cancel() override;

    QLabel *lblAutoSavePath = nullptr;
    QRadioButton *rbAutoSavePathDefault = nullptr;
    QRadioButton *rbAutoSavePathUser = nullptr;
    QLineEdit *edtUserAutoSavePath = nullptr;
    QToolButton *btSelectUserAutoSavePath = nullptr;

protected:
    void DoLoad(TMemIniFile *ini) override;
    void DoSave(TMemIniFile *ini) override;

private:
    void Show(const TDataCollectorFrameSettings &settings);
    void UpdateStates();
    void RadioClicked();
    void SelectFolder();
    TDataCollectorFrameSettings Shown() const;

    TDataCollectorFrameSettings FOriginalSettings;
    TDataCollectorFrameSettings FCurrentSettings;
};

// Registers the page's frame class for the settings window.
void RegisterDataCollectorSettingsPage();

} // namespace kelvara
