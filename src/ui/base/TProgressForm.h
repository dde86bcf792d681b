#pragma once

#include "common/progress/IProgress.h"
#include "ui/base/ModalWindows.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kelvara {

// The button of the progress window: none, Cancel or Stop. Both buttons abort.
enum class TProgressDlgBtn : std::uint8_t { pbNone, pbCancel, pbStop };

// The progress window of a long operation that runs in its caller's code on the main
// thread: a status line with the root progress's caption, a bar that follows the root's
// total over the whole tree of child progresses, and an optional Cancel or Stop button.
//
// Use: set Progress, ShowModalBegin, run the operation, and call ShowModalEnd in a catch
// or cleanup path that runs whatever the operation raised. Between the two the window is
// application-modal (no other window takes input, no command can start the operation
// again) and stands above the program's pinned windows, and every position change of the
// tree calls Progressing, which at most every 40 ms of the program clock repaints and lets
// Qt process the pending events. After the button, Escape or a close of the window, the
// next Progressing raises EAbort, which unwinds the operation silently. A close of the
// owner's window or a request to quit the application during the operation aborts it too
// and goes ahead after ShowModalEnd.
//
// The window is owned by its creator (a Qt parent may own it); the progress tree is
// referenced, not owned: the window holds the root. Main thread.
class TProgressForm : public QWidget
{
public:
    static constexpr std::int32_t BarMaximum = 10000;

    // The window centres on `owner`'s window, or on the window active at ShowModalBegin.
    explicit TProgressForm(QWidget *owner = nullptr);
    ~TProgressForm() override;

    bool Aborting() const noexcept { return FAborting; }
    virtual void SetProgress(IProgress *progress);
    virtual TComPtr<IProgress> GetProgress() const { return FProgress; }
    TProgressDlgBtn ButtonType() const noexcept { return FButtonType; }
    virtual void SetButtonType(TProgressDlgBtn value);

    // Shows the window application-modal without a loop of its own. Raises
    // EInvalidOperation when the window is visible, disabled or already modal.
    void ShowModalBegin();
    // Hides the window and gives the input back; does nothing outside the modal state.
    // Never raises: it belongs in the operation's cleanup path.
    void ShowModalEnd() noexcept;
    // See the class comment. Raises EAbort once after an abort request.
    void Progressing();

    QLabel *lblStatus;
    QProgressBar *pbProgressBar;
    QPushButton *btnCancel;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Abort() noexcept { FAborting = true; }
    void EndModal(bool processPending) noexcept;
    // Repaints and processes the pending events; true when that ran, false while less than
    // 40 ms have passed since the last run.
    bool ProcessMessages();
    void UpdateStatus();
    void UpdateBar();
    // Registers (or unregisters) the window's handlers on `progress` and its descendants.
    void Follow(IProgress *progress, bool follow);
    void CaptionChanged(IInterface *sender);
    void RangeChanged(IInterface *sender);
    void PositionChanged(IInterface *sender);
    void ChildAdded(IInterface *sender, IInterface *item);
    void ChildExtracted(IInterface *sender, IInterface *item);

    QPointer<QWidget> FOwner;
    bool FAborting = false;
    // The EAbort of the current abort request has been raised.
    bool FAbortRaised = false;
    bool FModal = false;
    TComPtr<IProgress> FProgress;
    TProgressDlgBtn FButtonType = TProgressDlgBtn::pbNone;
    // Program clock of the last message processing; none before the first of a modal run.
    std::optional<std::int64_t> FPreviousMsgProcessing;
    QPointer<QWidget> FActiveWindow;
    // The pinned windows, lowered while the window is modal.
    std::optional<TPinnedWindowsLowered> FPinnedLowered;
    // A close of the owner's window and a quit held back during the operation.
    QPointer<QWidget> FDeferredClose;
    bool FQuitDeferred = false;
};

} // namespace kelvara
