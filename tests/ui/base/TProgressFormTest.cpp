/*
 * Checks the modal progress window together with the progress tree that feeds it. Progress objects
 * report their steps, the window turns the whole tree into a bar position, and now and then it
 * lets Qt process events so that the user can cancel. A cancel only marks the window; the next
 * progress call then raises EAbort, which unwinds the operation. The current message loop is
 * replaced by a manual one, so time moves only when a test advances it and the intervals can be
 * checked exactly.
 */
#include "ui/base/TProgressForm.h"

#include "UiBaseFixture.h"
#include "common/progress/ProgressRoutines.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/Exception.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

// Tells how often Qt processed its pending events: Arm posts one event, which the next
// processing delivers.
class TProcessingProbe : public QObject
{
public:
    // Keeps at most one event pending, so Runs counts the rounds of processing and not the calls
    // of Arm.
    void Arm()
    {
        if (!FArmed) {
            FArmed = true;
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        }
    }
    int Runs = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User) {
            return QObject::event(event);
        }
        // Cleared on delivery, so the next Arm posts a new event.
        FArmed = false;
        ++Runs;
        return true;
    }

private:
    bool FArmed = false;
};

class TProgressFormTest : public test::TUiBaseTest
{
protected:
    TProgressFormTest() { SetCurrentMessageLoop(&Loop); }
    ~TProgressFormTest() override
    {
        // A test that stopped early may leave stacks open; they would still be current in the next
        // test.
        while (GetProgressStack()) {
            EndProgressStack();
        }
        QCoreApplication::processEvents();
        // Comes last, as Loop is a member and is destroyed right after this body; the events above
        // are processed while it is still installed.
        SetCurrentMessageLoop(nullptr);
    }

    // The progress window's usage: a root of `steps` steps, each with a child of `parts`
    // parts; `onPart` runs after each part. Answers whether the operation was aborted.
    bool RunOperation(TProgressForm &form,
                      int steps,
                      int parts,
                      const std::function<void(int step, int part)> &onPart)
    {
        BeginProgressStack();
        TComPtr<IProgress> root;
        BeginChildProgress(root);
        root->SetCaption(u"Loading the series");
        root->SetMax(steps);
        form.SetProgress(root.Get());
        bool aborted = false;
        try {
            form.ShowModalBegin();
            for (int step = 0; step < steps; ++step) {
                {
                    // Lives for one step only. It is released before the root steps on, so its
                    // share is finished when the root counts the step.
                    TComPtr<IProgress> child;
                    BeginChildProgress(child);
                    SetProgressMax(child.Get(), parts);
                    for (int part = 0; part < parts; ++part) {
                        ProgressStepIt(child.Get());
                        // Runs after the part was reported, so a cancel made here shows at the
                        // next progress call and not in this one.
                        onPart(step, part);
                    }
                }
                root->StepIt();
            }
        } catch (const EAbort &) {
            // The child has already been released by the unwinding, so the cleanup below meets the
            // same state as after a normal end.
            aborted = true;
        }
        // Needed after an abort as well: the window ends first, then lets go of the root, and the
        // stack is closed last.
        form.ShowModalEnd();
        form.SetProgress(nullptr);
        EndProgressStack();
        return aborted;
    }

    TManualMessageLoop Loop;
};

TEST_F(TProgressFormTest, ButtonTypeShowsTheButtonAndLeavesTheBarTheRest)
{
    // One button type with what the form should then show. The bar keeps a margin of 12 on both
    // sides: 372 - 24 = 348 up to the button's left edge, or 464 - 24 = 440 over the whole form.
    struct TCase
    {
        TProgressDlgBtn Type;
        bool Visible;
        const char *Text;
        int BarWidth;
    };
    const TCase cases[] = {
        {TProgressDlgBtn::pbCancel, true, "Cancel", 372 - 24},
        {TProgressDlgBtn::pbStop, true, "Stop", 372 - 24},
        {TProgressDlgBtn::pbNone, false, "Stop", 464 - 24},
    };
    TProgressForm form;
    EXPECT_EQ(form.size(), QSize(464, 67));
    EXPECT_EQ(form.pbProgressBar->geometry(), QRect(12, 31, 464 - 24, 21));
    EXPECT_EQ(form.pbProgressBar->maximum(), 10000);
    EXPECT_EQ(form.btnCancel->geometry(), QRect(372, 28, 85, 25));
    EXPECT_EQ(form.ButtonType(), TProgressDlgBtn::pbNone);
    EXPECT_TRUE(form.btnCancel->isHidden());
    // The order of the cases matters. pbNone hides the button but keeps its text, so the last case
    // still finds the text of the one before.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        form.SetButtonType(c.Type);
        EXPECT_EQ(!form.btnCancel->isHidden(), c.Visible);
        EXPECT_EQ(form.btnCancel->text(), c.Text);
        EXPECT_EQ(form.pbProgressBar->width(), c.BarWidth);
    }
}

TEST_F(TProgressFormTest, TheWindowFollowsTheWholeTreeUntilItLetsGo)
{
    const TComPtr<IProgress> root = CreateChildProgress(nullptr);
    root->SetCaption(u"Building the index");
    root->SetMax(4);
    root->StepIt();
    {
        TProgressForm form;
        form.SetProgress(root.Get());
        EXPECT_EQ(form.lblStatus->text(), "Building the index");
        // The bar runs to 10000, so one of four steps is 2500.
        EXPECT_EQ(form.pbProgressBar->value(), 2500);
        root->StepIt();
        const TComPtr<IProgress> child = CreateChildProgress(root.Get());
        child->SetMax(10);
        child->SetPosition(5);
        // Two steps make 5000. The child stands for one further step of 2500 and is half done,
        // which adds 1250.
        EXPECT_EQ(form.pbProgressBar->value(), 6250);
        child->SetParentStepSize(2);
        // The child now covers two steps, 5000 in all, and half of that brings the bar from 5000
        // to 7500.
        EXPECT_EQ(form.pbProgressBar->value(), 7500);
        root->SetCaption(u"Reading");
        EXPECT_EQ(form.lblStatus->text(), "Reading");
    }
    // The window has gone: stepping must not reach it.
    root->StepIt();
    const TComPtr<IProgress> child = CreateChildProgress(root.Get());
    child->StepIt();
}

TEST_F(TProgressFormTest, EventsAreProcessedAtMostEvery40Milliseconds)
{
    QWidget mainWindow;
    mainWindow.show();
    TProgressForm form(&mainWindow);
    TProcessingProbe probe;
    RunOperation(form, 1, 20, [&](int, int part) {
        if (part == 0) {
            // The window's first processing ran at modal begin, at time 0.
            EXPECT_EQ(probe.Runs, 0);
            EXPECT_EQ(form.windowTitle(), "Progress");
            EXPECT_EQ(form.lblStatus->text(), "Loading the series");
        }
        EXPECT_EQ(QGuiApplication::modalWindow(), form.windowHandle());
        if (part == 10) {
            EXPECT_EQ(probe.Runs, 0);
            // Ten parts of 3 ms have brought the clock to 30, still under the limit. This jump
            // takes it to 70, so the report of part 11 is the first one to process events.
            Loop.AdvanceTime(40);
        }
        if (part == 11) {
            EXPECT_EQ(probe.Runs, 1);
        }
        probe.Arm();
        // After the processing at 72 ms the remaining parts add 2 ms each, 18 in all. That is
        // below 40, so the count stays at 1.
        Loop.AdvanceTime(part < 10 ? 3 : 2);
    });
    EXPECT_EQ(probe.Runs, 1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    EXPECT_EQ(GetProgressStack(), nullptr);
}

TEST_F(TProgressFormTest, TheBarNeverGoesBackAndEndsFull)
{
    TProgressForm form;
    std::vector<int> values;
    QObject::connect(form.pbProgressBar, &QProgressBar::valueChanged, [&values](int value) {
        values.push_back(value);
    });
    // Without a cancel the operation runs through all 24 parts, 15 ms apart.
    const bool aborted = RunOperation(form, 8, 3, [&](int, int) { Loop.AdvanceTime(15); });
    EXPECT_FALSE(aborted);
    // ShowModalEnd leaves the bar one below its maximum.
    ASSERT_GE(values.size(), 2u);
    EXPECT_EQ(values.back(), 9999);
    // Taken off before the order is checked, since this last step down from 10000 is intended.
    values.pop_back();
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(values.back(), 10000);
    // A third of the first of eight steps.
    EXPECT_EQ(values.front(), 417);
}

TEST_F(TProgressFormTest, EachWayOfCancellingEndsTheOperationAtTheNextProgress)
{
    // One way to cancel, and whether it should abort with the given button type.
    struct TCase
    {
        const char *Name;
        TProgressDlgBtn Type;
        std::function<void(TProgressForm &)> Cancel;
        bool Aborts;
    };
    const TCase cases[] = {
        {"click", TProgressDlgBtn::pbCancel, [](TProgressForm &f) { f.btnCancel->click(); }, true},
        {"press",
         TProgressDlgBtn::pbStop,
         [](TProgressForm &f) {
             // A press alone, without a release, must already cancel.
             QMouseEvent press(QEvent::MouseButtonPress,
                               QPointF(5, 5),
                               f.btnCancel->mapToGlobal(QPointF(5, 5)),
                               Qt::LeftButton,
                               Qt::LeftButton,
                               Qt::NoModifier);
             QCoreApplication::sendEvent(f.btnCancel, &press);
         },
         true},
        {"Escape",
         TProgressDlgBtn::pbCancel,
         [](TProgressForm &f) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(&f, &escape);
         },
         true},
        {"close", TProgressDlgBtn::pbCancel, [](TProgressForm &f) { f.close(); }, true},
        {"close without button",
         TProgressDlgBtn::pbNone,
         [](TProgressForm &f) { f.close(); },
         false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh form for each case, so that no earlier cancel is still marked.
        TProgressForm form;
        form.SetButtonType(c.Type);
        std::vector<int> reached;
        const bool aborted = RunOperation(form, 4, 2, [&](int step, int part) {
            reached.push_back(step * 2 + part);
            if (step == 1 && part == 0) {
                c.Cancel(form);
                // Even a close request leaves the window showing; it goes away when the operation
                // ends it.
                EXPECT_TRUE(form.isVisible());
                EXPECT_EQ(form.Aborting(), c.Aborts);
            }
        });
        EXPECT_EQ(aborted, c.Aborts);
        // The cancel comes at step 1, part 0, which is the third part reached, and the next report
        // aborts. Without a button the close is ignored and all 4 * 2 parts run.
        EXPECT_EQ(reached.size(), c.Aborts ? 3u : 8u);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
        EXPECT_EQ(GetProgressStack(), nullptr);
    }
}

TEST_F(TProgressFormTest, ClosingTheMainWindowAbortsAndClosesAfterwards)
{
    QWidget mainWindow;
    mainWindow.show();
    TProgressForm form(&mainWindow);
    const bool aborted = RunOperation(form, 4, 2, [&](int step, int part) {
        if (step == 2 && part == 0) {
            // The close is refused while the operation still runs inside this window's program
            // flow, but it is remembered as an abort.
            EXPECT_FALSE(mainWindow.close());
        }
    });
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(mainWindow.isVisible());
    // The window closes only now, when events are processed after the operation has ended.
    QCoreApplication::processEvents();
    EXPECT_FALSE(mainWindow.isVisible());
}

TEST_F(TProgressFormTest, ACancelComingWhileTheWindowEndsIsNotRaised)
{
    const TComPtr<IProgress> root = CreateChildProgress(nullptr);
    TProgressForm form;
    form.SetButtonType(TProgressDlgBtn::pbCancel);
    form.SetProgress(root.Get());
    form.ShowModalBegin();
    root->StepIt();
    // Queued, so the click is not carried out here but when Qt next processes events.
    QMetaObject::invokeMethod(form.btnCancel, &QPushButton::click, Qt::QueuedConnection);
    // Lets the 40 ms interval pass, so that processing is due again when the window ends.
    Loop.AdvanceTime(40);
    EXPECT_NO_THROW(form.ShowModalEnd());
    // The late cancel is still recorded, although ShowModalEnd does not raise it.
    EXPECT_TRUE(form.Aborting());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
}

TEST_F(TProgressFormTest, OnlyAHiddenEnabledWindowBecomesModal)
{
    TProgressForm form;
    form.ShowModalBegin();
    EXPECT_THROW(form.ShowModalBegin(), EInvalidOperation);
    form.ShowModalEnd();
    // A second end without a begin is allowed and does nothing harmful to the next show.
    form.ShowModalEnd();
    form.show();
    // Refused because the window is already visible, though not modal this time.
    EXPECT_THROW(form.ShowModalBegin(), EInvalidOperation);
    form.hide();
    form.setEnabled(false);
    // Hidden again but disabled, which is refused as well; none of the failed attempts leaves a
    // modal window behind.
    EXPECT_THROW(form.ShowModalBegin(), EInvalidOperation);
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
}

} // namespace
} // namespace kelvara
