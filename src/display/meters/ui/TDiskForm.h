#pragma once

#include "platform/rtl/WideString.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kelvara {

class TAutoDisk;

// The progress window of automatic saving: the saver's caption, the last file written, the
// share of the file numbers used and a Stop button. Stop and closing the window by its
// frame both end the saving through `onStop`; the saving's owner then frees the window.
// What it shows is computed by AutoDiskFileText and AutoDiskProgress.
class TDiskForm : public QDialog
{
public:
    TDiskForm(const TAutoDisk &saver, std::function<void()> onStop);
    ~TDiskForm() override;

    void AutoDiskNewFile();
    void AutoDiskCaptionChanged();

    QLabel *Label1;
    QLabel *Label2;
    QPushButton *btStop;
    QProgressBar *ProgressBar1;

protected:
    void closeEvent(QCloseEvent *event) override;
    // Escape ends the saving as Stop does.
    void reject() override;

private:
    void Stop();
    // Shows the status text and `fileText` whole, the window as wide as they need
    // (LayOutDiskForm).
    void ShowTexts(const WideString &fileText);

    const TAutoDisk &FAutoDisk;
    std::function<void()> FOnStop;
    int FClientWidth = 0;
};

// Installs and removes the window factory of automatic saving.
void RegisterAutoDiskWindow();
void UnregisterAutoDiskWindow();

} // namespace kelvara
