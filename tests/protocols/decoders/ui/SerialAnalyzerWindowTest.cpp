/*
 * Exercises the serial analyzer's window together with the sink behind it. Test sources announce
 * blocks of encoded characters, the sink decodes them into its log, and the window shows that log
 * in a memo. Edits on the settings sheet go the other way, to the defaults or to the line of the
 * chosen source. The remaining tests store the window's place in an IFF stream and load it again,
 * and close the window to see the sink leave the active signals.
 */
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "platform/rtl/TMemoryStream.h"
#include "protocols/decoders/TSinkSerialAnalyzer.h"
#include "protocols/decoders/ui/AnalyzerWindowTestSupport.h"
#include "protocols/decoders/ui/TSerialAnalyzerWindow.h"
#include "signals/SignalFlags.h"
#include "support/ScriptedDialogs.h"
#include "support/TemporaryFolder.h"
#include "support/UartEncoder.h"
#include "ui/base/TJXAction.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBar>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using graph_test::TSampleSource;

class SerialAnalyzerWindowTest
    : public test::AnalyzerWindowFixture<TSinkSerialAnalyzer, TSerialAnalyzerWindow>
{
protected:
    // Hides the base version, so that all sources of these tests get the same 1e6.
    TSampleSource *NewSource() { return AnalyzerWindowFixture::NewSource(1e6); }

    // The block has to be in place before the announcement, which is what makes the sink read it.
    // The text is encoded with default UART settings, so the receiving line must be configured to
    // match them.
    static void Send(TSampleSource *source, const std::vector<std::uint32_t> &values)
    {
        source->SetBlock(EncodeUart(test::TUartSettings{}, values));
        source->Announce(ChangeNewData);
    }

    // Chooses item `index` of a box as the user does.
    static void Choose(QComboBox &box, int index)
    {
        box.setCurrentIndex(index);
        emit box.activated(index);
    }

};

TEST_F(SerialAnalyzerWindowTest, ShowsTheLogUnderItsToolbar)
{
    TSerialAnalyzerWindow *form = Form();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle().toStdU16String(), Sink->WindowCaption());
    EXPECT_EQ(form->minimumSize(), QSize(340, 240));
    EXPECT_EQ(form->HelpContext, 680);
    ASSERT_EQ(form->Pages().count(), 2);
    EXPECT_EQ(form->Pages().tabText(0), QStringLiteral("Log"));
    EXPECT_EQ(form->Pages().tabText(1), QStringLiteral("Settings"));
    // Comparing addresses checks both which actions are on the bar and their order. The size is
    // asserted first because the list is indexed right after.
    const QList<QAction *> actions = form->ToolBar().actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0], &form->ClearAction());
    EXPECT_EQ(actions[1], &form->AutoScrollAction());
    EXPECT_EQ(actions[2], &form->SaveAction());
    EXPECT_EQ(actions[3], &form->AlwaysOnTopAction());
    EXPECT_EQ(actions[4], &form->HelpAction());
    // The first four only; the help action is left out of the check.
    for (QAction *action : actions.mid(0, 4)) {
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    }
    EXPECT_TRUE(form->Memo().isReadOnly());

    // Set before the source is connected, because a line takes its configuration from the defaults
    // when it is connected.
    Sink->Panel().BitRateChanged(u"10000");
    ASSERT_GE(Sink->ConnectSource(NewSource()), 0);
    Send(Sources[0].Get(), {'H', 'i'});
    const QStringList shown = form->Memo().toPlainText().split(QLatin1Char('\n'));
    // Two characters give three lines: a header, then one line for each character. The last is
    // 'i', 0x69.
    ASSERT_EQ(Sink->Log().Count(), 3U);
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown.last().endsWith(QStringLiteral("0x69 i")));

    // Auto-scroll starts off and toggles.
    EXPECT_FALSE(form->AutoScrollAction().isChecked());
    form->AutoScrollAction().trigger();
    EXPECT_TRUE(form->AutoScrollAction().isChecked());
    EXPECT_TRUE(Sink->AutoScroll());
    form->AutoScrollAction().trigger();
    EXPECT_FALSE(Sink->AutoScroll());

    // Save writes the log's lines with CR LF through the save dialog.
    testing::TTemporaryFolder folder;
    testing::TScriptedDialogs dialogs;
    // Must be set before the trigger, as the save prompt is answered inside it.
    dialogs.ChosenFileName = Utf8ToWide((folder / "log.txt").string());
    form->SaveAction().trigger();
    ASSERT_EQ(dialogs.FilePrompts.size(), 1U);
    EXPECT_TRUE(dialogs.FilePrompts[0].SaveDialog);
    EXPECT_EQ(dialogs.FilePrompts[0].Filter, u"Text files (*.txt)|*.txt");
    EXPECT_EQ(dialogs.FilePrompts[0].DefaultExt, u".txt");
    std::string expected;
    // Built from the sink's log before Clear empties it. The last line ends with CR LF too.
    for (const WideString &line : Sink->Log().Lines()) {
        expected += WideToUtf8(line) + "\r\n";
    }
    EXPECT_EQ(testing::TTemporaryFolder::ReadFile(folder / "log.txt"), expected);

    // Clear empties log and memo.
    form->ClearAction().trigger();
    EXPECT_EQ(Sink->Log().Count(), 0U);
    EXPECT_TRUE(form->Memo().toPlainText().isEmpty());

    // The window's switch is published on the sink.
    form->AlwaysOnTopAction().trigger();
    EXPECT_TRUE(form->AlwaysOnTop());
}

TEST_F(SerialAnalyzerWindowTest, SettingsSheetEditsTheSelectedConfiguration)
{
    TSerialAnalyzerWindow *form = Form();
    ASSERT_NE(form, nullptr);
    ASSERT_GE(Sink->ConnectSource(NewSource()), 0);
    QComboBox &source = form->Box(TSerialAnalyzerWindow::bxSource);
    // The defaults entry plus one connected source.
    ASSERT_EQ(source.count(), 2);
    EXPECT_EQ(source.itemText(0), QStringLiteral("Default"));
    EXPECT_EQ(form->Box(TSerialAnalyzerWindow::bxBitRate).count(), 18);
    EXPECT_EQ(form->Box(TSerialAnalyzerWindow::bxDataBits).currentText(), QStringLiteral("8"));

    // A change on the defaults entry reaches only sources connected afterwards.
    Choose(form->Box(TSerialAnalyzerWindow::bxBitRate), 7); // 9600
    EXPECT_EQ(Sink->DefaultConfig().BitRate, 9600);
    // The first line keeps the -1 it was connected with, although the defaults are now 9600.
    EXPECT_EQ(Sink->Line(0)->Config.BitRate, -1);
    ASSERT_GE(Sink->ConnectSource(NewSource()), 0);
    EXPECT_EQ(Sink->Line(1)->Config.BitRate, 9600);
    EXPECT_EQ(source.count(), 3);

    // Choosing a source shows its configuration; changing its data bits decodes the block
    // its source holds again.
    Send(Sources[0].Get(), std::vector<std::uint32_t>(4, 'U'));
    EXPECT_EQ(Sink->Line(0)->State, 2);
    Choose(source, 1);
    // Entry 0 of the bit rate box stands for the stored value -1.
    EXPECT_EQ(form->Box(TSerialAnalyzerWindow::bxBitRate).currentIndex(), 0);
    const auto linesBefore = Sink->Log().Count();
    // Entry 2 of this box is 7 data bits.
    Choose(form->Box(TSerialAnalyzerWindow::bxDataBits), 2);
    EXPECT_EQ(Sink->Line(0)->Config.DataBits, 7);
    // The new lines are added to the old ones instead of replacing them, so the count must grow.
    EXPECT_GT(Sink->Log().Count(), linesBefore);
    // Decoding again refreshes the boxes, which still show the value chosen.
    EXPECT_EQ(form->Box(TSerialAnalyzerWindow::bxDataBits).currentText(), QStringLiteral("7"));
    // Entry 0 is the defaults, so entry 2 belongs to Line(1). Its 8 data bits show that the change
    // to 7 stayed with the other source.
    Choose(source, 2);
    EXPECT_EQ(form->Box(TSerialAnalyzerWindow::bxBitRate).currentText(), QStringLiteral("9600"));
    EXPECT_EQ(form->Box(TSerialAnalyzerWindow::bxDataBits).currentText(), QStringLiteral("8"));

    // A typed mid level is taken; text that is no number means automatic.
    QComboBox &mid = form->Box(TSerialAnalyzerWindow::bxMidLevel);
    mid.setEditText(QStringLiteral("1.5"));
    // Setting the text from code does not emit this signal, so the end of typing is signalled by
    // hand.
    emit mid.lineEdit()->editingFinished();
    EXPECT_FALSE(Sink->Line(1)->Config.AutoMidLevel);
    EXPECT_EQ(Sink->Line(1)->Config.MidLevel, 1.5);
    mid.setEditText(QStringLiteral("high"));
    emit mid.lineEdit()->editingFinished();
    EXPECT_TRUE(Sink->Line(1)->Config.AutoMidLevel);
    // Entry 0 is the automatic level; the rejected text does not stay in the box.
    EXPECT_EQ(mid.currentIndex(), 0);
}

TEST_F(SerialAnalyzerWindowTest, PlaceAndStayOnTopAreSavedAndLoaded)
{
    TSerialAnalyzerWindow *form = Form();
    ASSERT_NE(form, nullptr);
    form->setGeometry(40, 50, 400, 300);
    form->SetAlwaysOnTop(true);
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem chunk = iff->Root();
    bool parent = true;
    (void)Sink->SaveToIFFStream(iff, chunk, parent, 0);
    TIFFHelper fields(iff, chunk);
    std::int32_t rect[4] = {};
    ASSERT_TRUE(fields.Read(TFourChars::FromText("RECT"), rect, sizeof rect));
    // Read back from the form instead of repeating the numbers set above, so the check compares
    // the file with the place the window really has.
    const QRect shown = form->geometry();
    EXPECT_EQ(rect[0], shown.x());
    EXPECT_EQ(rect[1], shown.y());
    // The rectangle is stored as left, top, right, bottom, so a window at x 40 with width 400 has
    // 440 in the third field.
    EXPECT_EQ(rect[2] - rect[0], shown.width());
    EXPECT_EQ(rect[3] - rect[1], shown.height());
    // The fallback -1 keeps a missing entry from passing as a stored 1.
    EXPECT_EQ(fields.ReadLongInt(TFourChars::FromText("ATOP"), -1), 1);

    // A missing "ATOP" puts the window on top; "RECT" gives its place.
    fields.Remove(TFourChars::FromText("ATOP"));
    // Right and bottom again: 460 - 60 and 370 - 70 give the 400 by 300 expected after loading.
    const std::int32_t moved[4] = {60, 70, 460, 370};
    (void)fields.Write(TFourChars::FromText("RECT"), moved, sizeof moved, true);
    // Switched off first; otherwise the check after loading would pass even if loading did
    // nothing.
    form->SetAlwaysOnTop(false);
    (void)Sink->LoadFromIFFStream(iff, chunk, 0);
    EXPECT_TRUE(form->AlwaysOnTop());
    EXPECT_EQ(form->geometry(), QRect(60, 70, 400, 300));
    // Freed after the last use of the helper and while the memory stream under it still exists.
    iff->Free();
}

TEST_F(SerialAnalyzerWindowTest, ClosingTheWindowEndsTheAnalyzer)
{
    TSerialAnalyzerWindow *form = Form();
    ASSERT_NE(form, nullptr);
    ASSERT_GE(Sink->ConnectSource(NewSource()), 0);
    // The sink alone counts as an active signal; its connected source does not.
    EXPECT_EQ(GetActiveSignals().GetCount(), 1);
    form->close();
    // Delivers the posted deletion by hand, since no event loop runs. Without it the window would
    // still be found below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Form(), nullptr);
    EXPECT_EQ(Sink->GetSourceCount(), 0);
    EXPECT_EQ(GetActiveSignals().GetCount(), 0);
    // The sink outlives its window and must not keep a pointer to it.
    EXPECT_EQ(Sink->Window(), nullptr);
}

} // namespace
} // namespace kelvara
