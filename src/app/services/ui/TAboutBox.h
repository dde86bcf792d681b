#pragma once

#include "app/services/ui/AboutDissolve.h"
#include "common/MakerValues.h"

#include <QDialog>
#include <QImage>

#include <cstdint>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kelvara {

class TJxTimerOneShot;

// The about box: the program's name and version, the maker's addresses and a picture show
// in which the next of six pictures dissolves over the shown one every two seconds. Its
// timers run on the installed message loop; nothing waits inside them. Shown modally by its
// opener, which owns it; main thread.
class TAboutBox : public QDialog
{
public:
    static constexpr std::int32_t PictureWidth = 500;
    static constexpr std::int32_t PictureHeight = 312;

    explicit TAboutBox(QWidget *parent = nullptr, TMakerValues maker = MakerValues());
    ~TAboutBox() override;

    // The picture of number 1 to 6, PictureWidth × PictureHeight; white where none exists.
    static QImage AboutPicture(std::int32_t number);

    // The shown picture as it stands in the show.
    const QImage &ShownImage() const noexcept { return FShown; }
    const TAboutDissolve &Dissolve() const noexcept { return FDissolve; }

    QLabel *ProductName = nullptr;
    QLineEdit *editVersion = nullptr;
    QLabel *NoticeLabel = nullptr;
    QLabel *CompanyName = nullptr;
    QLabel *Comments = nullptr;
    QLabel *WebSite = nullptr;
    QLabel *Email = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *OKButton = nullptr;
    QFrame *Bevel1 = nullptr;
    QLabel *ProgramIcon = nullptr;

    // The web-site label opens its address, the e-mail label writes to its address; each
    // does nothing when its text is empty. A failure of the desktop program is reported in
    // a message box.
    void WebSiteClick();
    void EmailClick();
    void OKButtonClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose() noexcept;
    void NextImageTimerTimer();
    void DissolveTimerTimer();
    void ShowPicture();

    TMakerValues FMaker;
    TAboutDissolve FDissolve;
    std::unique_ptr<TJxTimerOneShot> FNextImageTimer;
    std::unique_ptr<TJxTimerOneShot> FDissolveTimer;
    QImage FShown;
    // The picture being dissolved in.
    QImage FLogoImage;
    bool FShownOnce = false;
};

} // namespace kelvara
