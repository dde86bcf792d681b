#include "display/meters/ui/TDiskForm.h"

#include "common/TextTable.h"
#include "display/meters/output/TSinkAutoDisk.h"
#include "ui/base/QtTexts.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace kelvara {

namespace {

constexpr int DiskFormHelpContext = 1162;

// Owned by the saving sink; the dialog goes with the next turn of the loop, so a Stop
// that ends the saving from inside the dialog's own click is safe.
class TDiskFormWindow final : public IAutoDiskWindow
{
public:
    TDiskFormWindow(const TAutoDisk &saver, std::function<void()> onStop)
        : FForm(new TDiskForm(saver, std::move(onStop)))
    {
        FForm->show();
    }
    ~TDiskFormWindow() override
    {
        if (FForm) {
            FForm->hide();
            FForm->deleteLater();
        }
    }
    void NewFile() override
    {
        if (FForm) {
            FForm->AutoDiskNewFile();
        }
    }
    void CaptionChanged() override
    {
        if (FForm) {
            FForm->AutoDiskCaptionChanged();
        }
    }

private:
    QPointer<TDiskForm> FForm;
};

} // namespace

TDiskForm::TDiskForm(const TAutoDisk &saver, std::function<void()> onStop)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , FAutoDisk(saver)
    , FOnStop(std::move(onStop))
{
    setObjectName(QStringLiteral("DiskForm"));
    setFixedSize(299, 136);
    setProperty("helpContext", DiskFormHelpContext);
    Label2 = new QLabel(ToQString(UITexts.GetItem(0x1000B4)), this);
    Label2->setGeometry(8, 16, 281, 25);
    Label2->setAlignment(Qt::AlignCenter);
    Label1 = new QLabel(this);
    Label1->setGeometry(16, 40, 265, 25);
    Label1->setAlignment(Qt::AlignCenter);
    btStop = new QPushButton(ToQString(UITexts.GetItem(0x1000E7)), this);
    btStop->setGeometry(112, 80, 75, 25);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(0, 111, 299, 25);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    connect(btStop, &QPushButton::clicked, this, [this] { Stop(); });
    setWindowTitle(ToQString(FAutoDisk.Caption()));
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

TDiskForm::~TDiskForm() = default;

void TDiskForm::AutoDiskNewFile()
{
    Label1->setText(ToQString(AutoDiskFileText(FAutoDisk)));
    ProgressBar1->setValue(AutoDiskProgress(FAutoDisk));
}

void TDiskForm::AutoDiskCaptionChanged()
{
    setWindowTitle(ToQString(FAutoDisk.Caption()));
}

void TDiskForm::Stop()
{
    if (std::function<void()> stop = std::exchange(FOnStop, nullptr)) {
        stop();
    }
}

void TDiskForm::closeEvent(QCloseEvent *event)
{
    event->ignore();
    Stop();
}

void TDiskForm::reject()
{
    Stop();
}

void RegisterAutoDiskWindow()
{
    SetAutoDiskWindowFactory([](const TAutoDisk &saver, std::function<void()> onStop) {
        return std::make_unique<TDiskFormWindow>(saver, std::move(onStop));
    });
}

void UnregisterAutoDiskWindow()
{
    SetAutoDiskWindowFactory(nullptr);
}

} // namespace kelvara
