/*
 * Shows the progress of an operation that runs on the same thread, and lets the user abort it,
 * without a modal loop. Handlers registered on the whole progress tree update the label and the
 * bar, and a position change also calls Progressing, which processes events at intervals. User
 * actions only set FAborting during that processing; Progressing then turns the flag into one
 * EAbort inside the operation's own call. ShowModalBegin takes the cursor, an application-wide
 * event filter and modality, and EndModal gives them back, so the two must be paired. Closes and
 * quits caught by the filter are posted again at the end.
 */
#include "ui/base/TProgressForm.h"

#include "common/TextTable.h"
#include "common/progress/ProgressRoutines.h"
#include "platform/gui/TPaintedControl.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TMessageLoop.h"
#include "platform/rtl/Exception.h"
#include "ui/base/QtTexts.h"
#include "ui/base/QtUITexts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <chrono>
#include <string_view>
#include <utility>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_Stop = 0x1000E7;
constexpr std::uint32_t JXID_ProgressCaption = 0x100368;
// Events are processed at most this often while the operation runs.
constexpr std::int64_t MessageProcessingIntervalMs = 40;

// Only differences between two readings matter to the caller. Without a message loop the steady
// clock serves, which does not jump when the system time is set.
std::int64_t ProgramMilliseconds()
{
    if (HasCurrentMessageLoop()) {
        return CurrentMessageLoop().Milliseconds();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TProgressForm::TProgressForm(QWidget *owner)
    : QWidget(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , lblStatus(new QLabel(this))
    , pbProgressBar(new QProgressBar(this))
    , btnCancel(new QPushButton(this))
    , FOwner(owner)
{
    setFixedSize(464, 67);
    lblStatus->move(12, 10);
    lblStatus->resize(width() - 2 * 12, lblStatus->sizeHint().height());
    pbProgressBar->setGeometry(12, 31, 355, 21);
    pbProgressBar->setRange(0, BarMaximum);
    pbProgressBar->setValue(0);
    pbProgressBar->setTextVisible(false);
    btnCancel->setGeometry(372, 28, 85, 25);
    btnCancel->setAutoDefault(false);
    // A press aborts at once: the release may come only at the next event processing.
    connect(btnCancel, &QPushButton::pressed, this, [this] { Abort(); });
    // Abort only sets a flag, so a press followed by its click still counts as one request.
    connect(btnCancel, &QPushButton::clicked, this, [this] { Abort(); });
    // Comes last because it sizes the bar from the button's position and hidden state.
    SetButtonType(TProgressDlgBtn::pbNone);
}

TProgressForm::~TProgressForm()
{
    // A window freed while modal gives the input back without processing events.
    EndModal(/*processPending=*/false);
    // Takes the handlers off the tree, which may outlive the window and would otherwise call into
    // a freed object. In a destructor the call reaches this class's own SetProgress, not an
    // override.
    SetProgress(nullptr);
}

void TProgressForm::SetProgress(IProgress *progress)
{
    if (progress == FProgress.Get()) {
        return;
    }
    // The old root is left while FProgress still holds it, since the assignment below may release
    // the last reference. Follow accepts null, which covers the first root and the clearing.
    Follow(FProgress.Get(), /*follow=*/false);
    FProgress = progress;
    Follow(progress, /*follow=*/true);
    UpdateStatus();
    UpdateBar();
}

void TProgressForm::SetButtonType(TProgressDlgBtn value)
{
    FButtonType = value;
    switch (value) {
    case TProgressDlgBtn::pbNone:
        btnCancel->hide();
        break;
    case TProgressDlgBtn::pbCancel:
        btnCancel->setText(UIText(JXID_Cancel));
        btnCancel->show();
        break;
    case TProgressDlgBtn::pbStop:
        btnCancel->setText(UIText(JXID_Stop));
        btnCancel->show();
        break;
    }
    // isHidden tells the button's own state even while the window is not shown yet; isVisible
    // would be false then. Without a button the bar is 464 - 2 * 12 = 440 wide, with one 372 - 2 *
    // 12 = 348.
    const int right = btnCancel->isHidden() ? width() : btnCancel->x();
    pbProgressBar->resize(right - 2 * pbProgressBar->x(), pbProgressBar->height());
}

// The checks come before any state changes, so EInvalidOperation leaves nothing to undo. EAbort
// can also leave this method, from the first Progressing at its end, and then the window is
// already modal: the caller's cleanup with ShowModalEnd has to cover this call too.
void TProgressForm::ShowModalBegin()
{
    TPaintedControl::DragMachine().Cancel();
    if (isVisible() || !isEnabled() || FModal) {
        throw EInvalidOperation(std::string_view("Cannot make a visible window modal"));
    }
    if (QWidget *grabber = QWidget::mouseGrabber()) {
        grabber->releaseMouse();
    }
    FModal = true;
    // With no earlier time stored, the Progressing below processes events at once and the window
    // gets painted before the operation starts.
    FPreviousMsgProcessing.reset();
    // Read before show, which moves the activation to this window; EndModal activates the
    // remembered one again.
    FActiveWindow = QApplication::activeWindow();
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    QCoreApplication::instance()->installEventFilter(this);

    const QWidget *centreOn = FOwner ? FOwner->window() : FActiveWindow.data();
    const QRect area = centreOn   ? centreOn->frameGeometry()
                       : screen() ? screen()->availableGeometry()
                                  : QRect();
    if (area.isValid()) {
        // The centres are matched: a 1000 by 600 frame at (0, 0) has its centre at (499, 299),
        // this window's own is (231, 33), so it moves to (268, 266).
        move(area.center() - rect().center());
    }
    // Qt applies a changed modality only when a window is shown, so this has to precede show.
    setWindowModality(Qt::ApplicationModal);
    FPinnedLowered.emplace(this);
    show();
    activateWindow();
    Progressing();
}

void TProgressForm::ShowModalEnd() noexcept
{
    EndModal(/*processPending=*/true);
}

void TProgressForm::EndModal(bool processPending) noexcept
{
    if (!FModal) {
        return;
    }
    try {
        // Whatever is pending is shown; an abort asked for now no longer matters, as the
        // operation has ended.
        if (processPending) {
            // FModal and the event filter are still in force here, so a close or quit that arrives
            // now is held back and posted below.
            ProcessMessages();
        }
    } catch (...) {
        // Event handlers report their own errors; the window must still close.
    }
    if (!FAborting) {
        // The bar ends at 9999 of 10000. It is repainted directly, as the window is hidden next
        // without another round of events. After an abort it stays where the operation stopped.
        pbProgressBar->setValue(BarMaximum);
        pbProgressBar->setValue(BarMaximum - 1);
        pbProgressBar->repaint();
    }
    // Removed before the held close and quit are posted, or the filter could catch them again.
    QCoreApplication::instance()->removeEventFilter(this);
    hide();
    FPinnedLowered.reset();
    setWindowModality(Qt::NonModal);
    FModal = false;
    QGuiApplication::restoreOverrideCursor();
    if (FActiveWindow) {
        FActiveWindow->activateWindow();
    }
    if (FDeferredClose) {
        // Queued, so the close runs from the event loop after the caller's cleanup and not inside
        // it. The captured QPointer turns null if the window is freed first.
        QMetaObject::invokeMethod(
            FDeferredClose.data(),
            [window = FDeferredClose] {
                if (window) {
                    window->close();
                }
            },
            Qt::QueuedConnection);
        FDeferredClose = nullptr;
    }
    if (std::exchange(FQuitDeferred, false)) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    }
}

// The interval counts from the end of the last processing, so slow event handlers do not use up
// the operation's time. If that ended at 1000, a call at 1030 returns false and one at 1040 runs.
bool TProgressForm::ProcessMessages()
{
    const std::int64_t now = ProgramMilliseconds();
    if (FPreviousMsgProcessing && now - *FPreviousMsgProcessing < MessageProcessingIntervalMs) {
        return false;
    }
    repaint();
    QCoreApplication::processEvents();
    FPreviousMsgProcessing = ProgramMilliseconds();
    return true;
}

void TProgressForm::Progressing()
{
    // After EAbort has been raised, position changes made by cleanup code while the operation
    // unwinds must not raise again.
    if (!FModal || FAbortRaised) {
        return;
    }
    if (!FAborting) {
        ProcessMessages();
    }
    // The request may have come during the processing or before, from events processed
    // elsewhere; either way the operation ends here.
    if (FAborting) {
        FAbortRaised = true;
        throw EAbort();
    }
}

void TProgressForm::showEvent(QShowEvent *event)
{
    // A new showing starts without an abort request. EndModal leaves the flag alone, so Aborting
    // still tells after a run whether it was aborted.
    FAborting = false;
    FAbortRaised = false;
    setWindowTitle(UIText(JXID_ProgressCaption));
    QWidget::showEvent(event);
}

void TProgressForm::closeEvent(QCloseEvent *event)
{
    // Without a button a close of this window does not abort, and during a run it is refused as
    // well.
    if (FButtonType != TProgressDlgBtn::pbNone) {
        Abort();
    }
    // While the operation runs the window stays; the operation ends it.
    if (FModal) {
        event->ignore();
    } else {
        QWidget::closeEvent(event);
    }
}

void TProgressForm::keyPressEvent(QKeyEvent *event)
{
    // The button is the window's Cancel button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape goes through the button, so it aborts only where one is offered; without a button
        // the key is swallowed.
        if (!btnCancel->isHidden()) {
            btnCancel->click();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

// Installed on the application object, it sees events before their receivers do. Returning true
// keeps the event from its receiver, and ignoring a close tells Qt that the window stays open.
// Both cases abort even when the window has no button.
bool TProgressForm::eventFilter(QObject *watched, QEvent *event)
{
    if (FModal) {
        if (event->type() == QEvent::Close && FOwner && watched == FOwner->window()) {
            Abort();
            FDeferredClose = FOwner->window();
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
            Abort();
            FQuitDeferred = true;
            event->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TProgressForm::UpdateStatus()
{
    if (!FAborting && FProgress) {
        lblStatus->setText(ToQString(FProgress->GetCaption()));
    }
}

void TProgressForm::UpdateBar()
{
    if (FAborting) {
        return;
    }
    // Without a position to show, the bar keeps its last value.
    if (const std::optional<std::int32_t> position =
            ProgressBarPosition(FProgress.Get(), BarMaximum)) {
        pbProgressBar->setValue(*position);
    }
}

// Registering and unregistering walk the same tables and the same tree, so an event added to a
// table is handled both ways. The recursion reaches children that were present before the root was
// set; later ones come through ChildAdded.
void TProgressForm::Follow(IProgress *progress, bool follow)
{
    if (!progress) {
        return;
    }
    using TValueMember = void (IProgress::*)(const TINotifyEvent &);
    using TChildMember = void (IProgress::*)(const TINotifyInterfaceListEvent &);
    struct TValueEvent
    {
        TValueMember Register;
        TValueMember Unregister;
        void (TProgressForm::*Handler)(IInterface *);
    };
    struct TChildEvent
    {
        TChildMember Register;
        TChildMember Unregister;
        void (TProgressForm::*Handler)(IInterface *, IInterface *);
    };
    // Step-size changes do not move the bar until a position changes.
    static constexpr TValueEvent valueEvents[] = {
        {&IProgress::RegisterOnCaptionChanged,
         &IProgress::UnregisterOnCaptionChanged,
         &TProgressForm::CaptionChanged},
        {&IProgress::RegisterOnMinChanged,
         &IProgress::UnregisterOnMinChanged,
         &TProgressForm::RangeChanged},
        {&IProgress::RegisterOnMaxChanged,
         &IProgress::UnregisterOnMaxChanged,
         &TProgressForm::RangeChanged},
        {&IProgress::RegisterOnParentStepSizeChanged,
         &IProgress::UnregisterOnParentStepSizeChanged,
         &TProgressForm::RangeChanged},
        {&IProgress::RegisterOnPositionChanged,
         &IProgress::UnregisterOnPositionChanged,
         &TProgressForm::PositionChanged},
    };
    static constexpr TChildEvent childEvents[] = {
        {&IProgress::RegisterOnAddChildProgress,
         &IProgress::UnregisterOnAddChildProgress,
         &TProgressForm::ChildAdded},
        {&IProgress::RegisterOnExtractChildProgress,
         &IProgress::UnregisterOnExtractChildProgress,
         &TProgressForm::ChildExtracted},
    };
    for (const TValueEvent &e : valueEvents) {
        (progress->*(follow ? e.Register : e.Unregister))(TINotifyEvent(this, e.Handler));
    }
    for (const TChildEvent &e : childEvents) {
        (progress->*(follow ? e.Register : e.Unregister))(
            TINotifyInterfaceListEvent(this, e.Handler));
    }
    const std::int32_t count = progress->GetChildProgressCount();
    for (std::int32_t i = 0; i < count; ++i) {
        Follow(progress->GetChildProgressItems(i).Get(), follow);
    }
}

void TProgressForm::CaptionChanged(IInterface *)
{
    UpdateStatus();
}

void TProgressForm::RangeChanged(IInterface *)
{
    UpdateBar();
}

// The one handler that can raise EAbort, so an abort surfaces where the operation moves a
// position, not on caption or range changes. The bar is set first so that the repaint shows the
// new value.
void TProgressForm::PositionChanged(IInterface *)
{
    UpdateBar();
    Progressing();
}

void TProgressForm::ChildAdded(IInterface *, IInterface *item)
{
    // The added item may bring children of its own, which Follow covers. The queried reference
    // lives until the call ends.
    Follow(Query<IProgress>(item).Get(), /*follow=*/true);
    UpdateStatus();
    UpdateBar();
}

void TProgressForm::ChildExtracted(IInterface *, IInterface *item)
{
    // Without this the detached branch would keep calling the window, and the destructor, which
    // walks only the current tree, would miss it.
    Follow(Query<IProgress>(item).Get(), /*follow=*/false);
    UpdateStatus();
    UpdateBar();
}

} // namespace kelvara
