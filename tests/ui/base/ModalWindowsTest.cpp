#include "ui/base/ModalWindows.h"

#include "UiBaseFixture.h"
#include "common/RunStatus.h"
#include "platform/rtl/CategoryLog.h"
#include "support/WhenModalOpens.h"
#include "ui/base/TProgressForm.h"
#include "ui/base/TQtDialogs.h"

#include <QApplication>
#include <QDialog>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace kelvara {
namespace {

class ModalWindowsTest : public test::TUiBaseTest
{
protected:
    ModalWindowsTest() { Pinned.show(); }
    ~ModalWindowsTest() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // What a window shows while `modal` is open: nothing of the program stays above it, and
    // the pinned window still wants to.
    void ExpectAboveThePinnedWindow(const QWidget &modal, const std::string &what)
    {
        EXPECT_EQ(QApplication::activeModalWidget(), &modal) << what;
        EXPECT_TRUE(testing::PinnedAbove(modal).empty()) << what;
        EXPECT_TRUE(Pinned.isVisible()) << what;
        EXPECT_TRUE(Pinned.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << what;
    }

    // A window that stays above every window of the desktop, as the disk writer's does.
    QDialog Pinned{nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint};
};

TEST_F(ModalWindowsTest, ModalWindowsStandAboveThePinnedWindowsWhileTheyAreOpen)
{
    struct TCase
    {
        std::string What;
        // Opens the modal window and runs `whileOpen` on it; that closes it.
        std::function<void(const std::function<void(QWidget &)> &whileOpen)> Open;
    };
    const TCase cases[] = {
        {"message box",
         [](const std::function<void(QWidget &)> &whileOpen) {
             TMessageBoxRequest request;
             request.Text = u"Is the bus measured differentially?";
             request.Buttons = {TMsgDlgBtn::mbOK};
             testing::TWhenModalOpens when(whileOpen);
             TQtDialogs().MessageBox(request);
             EXPECT_EQ(when.Opened, 1);
         }},
        {"file dialog",
         [this](const std::function<void(QWidget &)> &whileOpen) {
             TFileNameRequest request;
             request.InitialDir = Folder.Path().u16string();
             request.SaveDialog = true;
             testing::TWhenModalOpens when(whileOpen);
             EXPECT_FALSE(TQtDialogs().PromptForFileName(request));
             EXPECT_EQ(when.Opened, 1);
         }},
        {"own window",
         [this](const std::function<void(QWidget &)> &whileOpen) {
             QDialog dialog(&Pinned);
             testing::TWhenModalOpens when(whileOpen);
             EXPECT_EQ(ModalWindows().ShowModal(dialog), mrCancel);
             EXPECT_EQ(when.Opened, 1);
         }},
        {"progress window",
         [](const std::function<void(QWidget &)> &whileOpen) {
             TProgressForm progress;
             progress.ShowModalBegin();
             whileOpen(progress);
             progress.ShowModalEnd();
         }},
    };
    for (const TCase &c : cases) {
        ASSERT_TRUE(testing::PinnedOnScreen(Pinned)) << c.What;
        c.Open([&](QWidget &modal) {
            ExpectAboveThePinnedWindow(modal, c.What);
            if (auto *dialog = qobject_cast<QDialog *>(&modal)) {
                dialog->reject();
            }
        });
        EXPECT_TRUE(testing::PinnedOnScreen(Pinned)) << c.What << ": pinned again once it closed";
    }
}

TEST_F(ModalWindowsTest, EachWindowGetsBackWhatItAsksForWhenTheModalWindowCloses)
{
    // A pinned dialog that opens modally stays as it is; a box it opens lowers it in turn.
    auto dialog = std::make_unique<QDialog>(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
    dialog->show();
    auto *gone = new QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    gone->show();
    {
        const TPinnedWindowsLowered outer(dialog.get());
        EXPECT_FALSE(testing::PinnedOnScreen(Pinned));
        EXPECT_TRUE(testing::PinnedOnScreen(*dialog));
        {
            const TPinnedWindowsLowered inner;
            EXPECT_FALSE(testing::PinnedOnScreen(*dialog));
        }
        EXPECT_TRUE(testing::PinnedOnScreen(*dialog))
            << "the inner box gives back only what it lowered";
        EXPECT_FALSE(testing::PinnedOnScreen(Pinned));
        // While lowered, one window stops asking to stay on top and another goes.
        Pinned.setWindowFlag(Qt::WindowStaysOnTopHint, false);
        delete gone;
    }
    EXPECT_FALSE(testing::PinnedOnScreen(Pinned));
    EXPECT_TRUE(testing::PinnedOnScreen(*dialog));
}

std::vector<std::string> gModalLogLines;
void KeepModalLogLine(std::string_view line)
{
    gModalLogLines.emplace_back(line);
}

// When no window may wait for an answer (nobody at the screen, or the program is ending), a
// modal window is not shown: it answers as its Cancel does, and the log names it.
TEST_F(ModalWindowsTest, NoModalWindowOpensWhenNobodyCanAnswer)
{
    gModalLogLines.clear();
    SetLogCategories("prompts");
    SetLogSink(&KeepModalLogLine);
    for (const bool ending : {false, true}) {
        SCOPED_TRACE(ending ? "the program is ending" : "nobody at the screen");
        SetRunsUnattended(!ending);
        if (ending) {
            MarkEndRequested();
        }
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Probe"));
        // Were it shown, it would be accepted at once.
        const testing::TWhenModalOpens accept(
            [](QWidget &window) { static_cast<QDialog &>(window).accept(); });
        EXPECT_EQ(ExecModal(dialog), QDialog::Rejected);
        EXPECT_EQ(accept.Opened, 0);
        SetRunsUnattended(false);
        ResetRunFailed();
    }
    SetLogSink(nullptr);
    SetLogCategories("");
    EXPECT_EQ(gModalLogLines,
              std::vector<std::string>(2, "[prompts] window not shown, cancelled: Probe"));
}

} // namespace
} // namespace kelvara
