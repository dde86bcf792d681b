/*
 * Follows debug log lines from PostDebugLog to the pane that shows them. Posts, from the test's
 * thread or another, wait until the message loop runs, and the first ones delivered to a host make
 * the pane in the main window's dock area. A test therefore has to call Drain between a post and a
 * look at the pane. The pane takes its height from the settings file when it is made and writes it
 * back when it goes, so that file must be open at both moments.
 */
#include "app/mainwindow/TDbgLogFrame.h"

#include "common/AppIni.h"
#include "common/tasks/TaskPool.h"
#include "platform/messages/TManualMessageLoop.h"
#include "support/TemporaryFolder.h"

#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

namespace kelvara {
namespace {

using testing::TTemporaryFolder;

class TDbgLogFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseIni("");
        StartTaskPool(FLoop, 2);
        FWindow = std::make_unique<QMainWindow>();
        FWindow->setCentralWidget(new QWidget);
        FWindow->resize(800, 600);
        FWindow->show();
        FHost = std::make_unique<TDbgLogHost>(*FWindow);
    }
    void TearDown() override
    {
        SetDebugLogHost(nullptr);
        // The window takes the pane along, and the pane saves its height then. The host is still
        // alive at that point, and the settings file is closed further down, after the last write.
        FWindow.reset();
        FHost.reset();
        StopTaskPool();
        FinalizeAppIni();
    }
    void UseIni(const std::string &text)
    {
        FinalizeAppIni();
        TTemporaryFolder::WriteFile(FFolder / "Kelvara.ini", text);
        SetAppIniFileName(Utf8ToWide((FFolder / "Kelvara.ini").string()));
    }
    // Posts are delivered first, then Qt lays out what they created; in the other order a new pane
    // would not have its size yet.
    void Drain()
    {
        FLoop.ProcessMessages();
        QApplication::processEvents();
    }
    // Empty lines are kept by split, so an empty post counts as a line. The pane must exist:
    // Frame() is null before the first delivery.
    QStringList MemoLines() const
    {
        return FHost->Frame()->Memo->toPlainText().split(QLatin1Char('\n'));
    }

    TTemporaryFolder FFolder;
    TManualMessageLoop FLoop;
    std::unique_ptr<QMainWindow> FWindow;
    std::unique_ptr<TDbgLogHost> FHost;
};

TEST_F(TDbgLogFrameTest, TheFirstLinesMakeThePaneAtTheBottomWithTheWaitingLinesFirst)
{
    PostDebugLog(u"early");
    PostDebugLog(u"");
    Drain();
    SetDebugLogHost(FHost.get());
    // Setting the host makes no pane by itself, even with two lines waiting; that takes the next
    // delivery.
    EXPECT_EQ(FHost->Frame(), nullptr);
    std::thread([] { PostDebugLog(u"from a thread"); }).join();
    Drain();

    TDbgLogFrame *frame = FHost->Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(MemoLines(), (QStringList{"early", "", "from a thread"}));
    EXPECT_EQ(frame->height(), 200);
    // The pane's lower edge in window coordinates: in a window 600 high, a pane 200 high starts at
    // 400 and ends at 600.
    EXPECT_EQ(frame->mapTo(FWindow.get(), QPoint(0, frame->height())).y(), FWindow->height());
    EXPECT_EQ(frame->pnlLeft->width(), TDbgLogFrame::LeftPanelWidth);
    EXPECT_EQ(frame->btClear->text(), "Clear");
    EXPECT_EQ(frame->btCopy->text(), "Copy");
    EXPECT_EQ(frame->btLine->text(), "Line");
    // The font the memo shows, not only the one it asked for, is fixed-pitch.
    EXPECT_TRUE(frame->Memo->fontInfo().fixedPitch())
        << frame->Memo->fontInfo().family().toStdString();
    EXPECT_EQ(frame->Memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // Later lines go to the same pane.
    PostDebugLog(u"later");
    Drain();
    EXPECT_EQ(FHost->Frame(), frame);
    EXPECT_EQ(MemoLines().back(), "later");
}

TEST_F(TDbgLogFrameTest, TheButtonsDrawALineCopyAndClear)
{
    SetDebugLogHost(FHost.get());
    PostDebugLog(u"text");
    Drain();
    TDbgLogFrame *frame = FHost->Frame();
    ASSERT_NE(frame, nullptr);

    frame->btLine->click();
    // The button adds 80 equals signs and a line break, so the split text ends with an empty item.
    EXPECT_EQ(MemoLines(), (QStringList{"text", QString(80, QLatin1Char('=')), ""}));
    frame->btCopy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), frame->Memo->toPlainText());
    frame->btClear->click();
    EXPECT_TRUE(frame->Memo->toPlainText().isEmpty());
}

TEST_F(TDbgLogFrameTest, ThePanesHeightComesFromTheSettingsAndIsSavedWhenItGoes)
{
    UseIni("[Debug]\nLogHeigth=120\n");
    SetDebugLogHost(FHost.get());
    PostDebugLog(u"text");
    Drain();
    ASSERT_NE(FHost->Frame(), nullptr);
    EXPECT_EQ(FHost->Frame()->height(), 120);
    FWindow->resizeDocks(
        {static_cast<QDockWidget *>(FHost->Frame()->parentWidget())}, {150}, Qt::Vertical);
    QApplication::processEvents();
    // The layout may give the dock something other than the 150 asked for, so the height it really
    // has is what the file must hold.
    const int height = FHost->Frame()->height();

    FWindow.reset();
    EXPECT_EQ(FHost->Frame(), nullptr);
    EXPECT_NE(TTemporaryFolder::ReadFile(FFolder / "Kelvara.ini")
                  .find("LogHeigth=" + std::to_string(height)),
              std::string::npos);
    // The log is closed: later posts, also from a thread, show nothing and do not fail.
    EXPECT_TRUE(DebugLogPoster()->Closed());
    std::thread([] { PostDebugLog(u"after"); }).join();
    Drain();
}

} // namespace
} // namespace kelvara
