/*
 * Shows the progress of automatic saving in a window and lets the user end it. A registered
 * factory creates a small holder for each saving, and the holder shows the dialog and passes on
 * news of files and captions. The dialog keeps a reference to the saver and reads its texts and
 * progress again at each notice. The button, Escape and the window frame all lead to Stop, which
 * runs the callback once. The dialog never closes itself; destroying the holder removes it.
 */
#include "display/meters/ui/TDiskForm.h"

#include "common/TextTable.h"
#include "display/meters/output/DiskFormLayout.h"
#include "display/meters/output/TSinkAutoDisk.h"
#include "ui/base/QtTexts.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <limits>

namespace kelvara {

namespace {

constexpr int DiskFormHelpContext = 1162;
// The status line: every completed measurement goes to a file of its own.
constexpr std::uint32_t StatusTextID = 0x1000B4;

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
        // Deferred deletion waits for the event loop, so the window is hidden first to disappear
        // at once.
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
    // Becomes null if the dialog is destroyed by other means, which turns the holder's calls into
    // no-ops.
    QPointer<TDiskForm> FForm;
};

} // namespace

TDiskForm::TDiskForm(const TAutoDisk &saver, std::function<void()> onStop)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , FAutoDisk(saver)
    , FOnStop(std::move(onStop))
{
    setObjectName(QStringLiteral("DiskForm"));
    setProperty("helpContext", DiskFormHelpContext);
    Label2 = new QLabel(this);
    Label2->setAlignment(Qt::AlignCenter);
    Label1 = new QLabel(this);
    Label1->setAlignment(Qt::AlignCenter);
    btStop = new QPushButton(ToQString(UITexts.GetItem(0x1000E7)), this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    connect(btStop, &QPushButton::clicked, this, [this] { Stop(); });
    setWindowTitle(ToQString(FAutoDisk.Caption()));
    // The controls must exist by now, because their fonts are measured and their places set. It
    // also has to come before the centring below, which uses the final size of the window.
    ShowTexts({});
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

TDiskForm::~TDiskForm() = default;

void TDiskForm::AutoDiskNewFile()
{
    // Neither value is passed in: both are computed from the saver's state at the moment of the
    // call.
    ShowTexts(AutoDiskFileText(FAutoDisk));
    ProgressBar1->setValue(AutoDiskProgress(FAutoDisk));
}

void TDiskForm::ShowTexts(const WideString &fileText)
{
    const QString status = ToQString(UITexts.GetItem(StatusTextID));
    const QString file = ToQString(fileText);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int maxWidth =
        screen ? screen->availableGeometry().width() : std::numeric_limits<int>::max();
    // Label2 carries the status and Label1 the file name, so the widths go in that order. The
    // previous client width goes in too, and without a screen the largest int stands for no limit.
    const TDiskFormLayout layout = LayOutDiskForm(Label2->fontMetrics().horizontalAdvance(status),
                                                  Label1->fontMetrics().horizontalAdvance(file),
                                                  FClientWidth,
                                                  maxWidth);
    // A window that grows for a longer text keeps about its centre.
    const int grown = FClientWidth == 0 ? 0 : layout.ClientWidth - FClientWidth;
    // Stored only after the growth has been taken from the old value; 0 marks the first layout,
    // which counts as no growth.
    FClientWidth = layout.ClientWidth;
    setFixedSize(layout.ClientWidth, layout.ClientHeight);
    // Resizing keeps the left edge in place, so half the growth is taken off it: from 300 to 340
    // pixels the window moves 20 to the left. Before it is shown there is no position to keep, as
    // the constructor centres it.
    if (grown != 0 && isVisible()) {
        move(x() - grown / 2, y());
    }
    const auto place = [](QWidget &widget, const TRect &r) {
        widget.setGeometry(r.Left, r.Top, r.Width(), r.Height());
    };
    // The labels get their geometry before their texts, because the shortening below measures
    // against the label's width.
    place(*Label2, layout.Label2);
    place(*Label1, layout.Label1);
    place(*btStop, layout.StopButton);
    place(*ProgressBar1, layout.ProgressBar);
    // Only a text wider than the screen is shortened, in the middle, and shown whole as the
    // tip.
    const auto show = [](QLabel &label, const QString &text) {
        const QString shown = label.fontMetrics().elidedText(text, Qt::ElideMiddle, label.width());
        label.setText(shown);
        // A text that fits gets an empty tip, which also removes the tip of an earlier, longer
        // one.
        label.setToolTip(shown == text ? QString() : text);
    };
    show(*Label2, status);
    show(*Label1, file);
}

void TDiskForm::AutoDiskCaptionChanged()
{
    setWindowTitle(ToQString(FAutoDisk.Caption()));
}

void TDiskForm::Stop()
{
    // The member is emptied before the call, so a second click or a close during the stopping does
    // nothing. The function runs from a local copy and doesn't depend on the member any more.
    if (std::function<void()> stop = std::exchange(FOnStop, nullptr)) {
        stop();
    }
}

void TDiskForm::closeEvent(QCloseEvent *event)
{
    // An accepted close would hide the window here. It stays until the saving has ended and its
    // holder is destroyed.
    event->ignore();
    Stop();
}

void TDiskForm::reject()
{
    // QDialog::reject is deliberately not called, since it would hide the dialog before the saving
    // has ended.
    Stop();
}

void RegisterAutoDiskWindow()
{
    // The function object captures nothing, and each call returns a holder whose dialog is already
    // visible. The dialog keeps the saver by reference, so the saver has to outlive its use.
    SetAutoDiskWindowFactory([](const TAutoDisk &saver, std::function<void()> onStop) {
        return std::make_unique<TDiskFormWindow>(saver, std::move(onStop));
    });
}

void UnregisterAutoDiskWindow()
{
    SetAutoDiskWindowFactory(nullptr);
}

} // namespace kelvara
