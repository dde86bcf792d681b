/*
 * Drives the I2C analyser's window through its actions and compares what it shows with the
 * analyser behind it. Encoded bus traffic goes through two sample sources into the analyser's log,
 * and the memo has to show the same text as that log. The address names are edited, saved and
 * loaded through scripted dialogs, which answer while the triggered action is still running.
 * Connect has to come before Send, because Send addresses the two sources it creates.
 */
#include "platform/rtl/TMemIniFile.h"
#include "protocols/decoders/TSinkI2CAnalyzer.h"
#include "protocols/decoders/ui/AnalyzerWindowTestSupport.h"
#include "protocols/decoders/ui/TI2CAnalyzerWindow.h"
#include "signals/SignalFlags.h"
#include "support/I2cEncoder.h"
#include "support/ScriptedDialogs.h"
#include "support/TemporaryFolder.h"
#include "ui/base/TEditForm.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxInterfaceItemAction.h"

#include <QApplication>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using graph_test::TSampleSource;

class I2CAnalyzerWindowTest
    : public test::AnalyzerWindowFixture<TSinkI2CAnalyzer, TI2CAnalyzerWindow>
{
protected:
    void Connect()
    {
        // NewSource appends to Sources, so index 0 becomes the first input and index 1 the second.
        // A failed ASSERT here leaves only this helper, not the test.
        for (int i = 0; i < 2; ++i) {
            ASSERT_GE(Sink->ConnectSource(NewSource(10e6)), 0);
        }
    }
    // Both lines of the bus as blocks of one stream.
    void Send(const test::TI2cEncoder &bus, std::size_t block)
    {
        // The length of SCL governs both lines, so SDA needs at least as many samples.
        const std::size_t n = bus.Scl().size();
        for (std::size_t at = 0; at < n; at += block) {
            // The last block is cut to what is left: 7000 samples in blocks of 3000 go out as
            // 3000, 3000 and 1000.
            const std::size_t end = std::min(n, at + block);
            const std::vector<double> *lines[] = {&bus.Scl(), &bus.Sda()};
            for (int k = 0; k < 2; ++k) {
                Sources[static_cast<std::size_t>(k)]->SetBlock(
                    std::vector<double>(lines[k]->begin() + static_cast<std::ptrdiff_t>(at),
                                        lines[k]->begin() + static_cast<std::ptrdiff_t>(end)));
                // Held on both sources before either announces and released only after both have,
                // so that the analyser does not meet a new block of one line beside an old block
                // of the other.
                Sources[static_cast<std::size_t>(k)]->HoldChanges(true);
            }
            for (const auto &source : Sources) {
                // Only the first block lacks ChangeStreamContinues, so each call of Send begins a
                // new stream.
                source->Announce(ChangeNewData | (at > 0 ? ChangeStreamContinues : 0));
            }
            for (const auto &source : Sources) {
                source->ReleaseChanges();
            }
        }
    }
    QString LogText() const
    {
        QStringList lines;
        for (const WideString &line : Sink->Log().Lines()) {
            lines.append(ToQString(line));
        }
        return lines.join(QLatin1Char('\n'));
    }
    static std::vector<std::string> Column(const QTableWidget &list, int column)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < list.rowCount(); ++row) {
            // Each row needs an item in this column, since the pointer is used unchecked.
            texts.push_back(list.item(row, column)->text().toStdString());
        }
        return texts;
    }
};

TEST_F(I2CAnalyzerWindowTest, LogSheetFollowsTheDecoder)
{
    TI2CAnalyzerWindow *form = Form();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle().toStdU16String(), Sink->WindowCaption());
    EXPECT_EQ(form->minimumSize(), QSize(340, 240));
    EXPECT_EQ(form->HelpContext, 679);
    ASSERT_EQ(form->Pages().count(), 2);
    EXPECT_EQ(form->Pages().tabText(0), QStringLiteral("Log"));
    EXPECT_EQ(form->Pages().tabText(1), QStringLiteral("Address names"));
    // The log's columns line up.
    EXPECT_TRUE(form->Memo().fontInfo().fixedPitch())
        << form->Memo().fontInfo().family().toStdString();
    const QList<QAction *> actions = form->ToolBar().actions();
    ASSERT_EQ(actions.size(), 6);
    EXPECT_EQ(actions[0], &form->ClearAction());
    EXPECT_EQ(actions[1], &form->SwapInputsAction());
    EXPECT_EQ(actions[2], &form->AutoScrollAction());
    EXPECT_EQ(actions[3], &form->SaveAction());
    EXPECT_EQ(actions[4], &form->AlwaysOnTopAction());
    EXPECT_EQ(actions[5], &form->HelpAction());
    EXPECT_FALSE(form->SwapInputsAction().isEnabled());
    Connect();
    EXPECT_TRUE(form->SwapInputsAction().isEnabled());

    // Lines extended over the blocks of a stream and across a Clear are shown as the log has
    // them.
    test::TI2cEncoder bus;
    bus.Idle(100).Start().Address7(0x50, false);
    for (int i = 0; i < 20; ++i) {
        // The second argument is false for i = 3, 10 and 17, so both of its values occur in the
        // transfer.
        bus.Byte(static_cast<std::uint8_t>(i), i % 7 != 3);
    }
    bus.Stop().Idle(100);
    Send(bus, 3000);
    EXPECT_GT(Sink->Log().Count(), 10U);
    EXPECT_EQ(form->Memo().toPlainText(), LogText());
    Send(bus, 2000);
    form->ClearAction().trigger();
    EXPECT_EQ(Sink->CurrentLine(), 0U);
    EXPECT_TRUE(form->Memo().toPlainText().isEmpty());
    Send(bus, 5000);
    EXPECT_EQ(form->Memo().toPlainText(), LogText());
    // Lines dropped from the front at the log's limit and a line extended in one update.
    Sink->Log().BeginUpdate();
    // Adds MaxLines + 2 minus the present count: from 20 lines that is MaxLines - 18 additions,
    // two more than the log can hold.
    for (std::size_t i = Sink->Log().Count(); i < TSerialAnalyzerLog::MaxLines + 2; ++i) {
        Sink->Log().Add(u"line");
    }
    (void)Sink->Log().Extend(0, u" more");
    Sink->Log().EndUpdate();
    EXPECT_EQ(form->Memo().toPlainText(), LogText());

    // Swapping runs the action item: the lines swapped decode nothing.
    form->SwapInputsAction().trigger();
    EXPECT_EQ(Sink->GetSource(0).Get(), static_cast<ISource *>(Sources[1].Get()));
    EXPECT_EQ(form->Memo().toPlainText(), LogText());
}

TEST_F(I2CAnalyzerWindowTest, AddressNamesAreAddedEditedDeletedAndFiled)
{
    TI2CAnalyzerWindow *form = Form();
    ASSERT_NE(form, nullptr);
    testing::TScriptedDialogs dialogs;
    std::vector<WideString> captions;
    // Runs inside the triggered action in place of a user, so its effects are complete when
    // trigger returns.
    dialogs.OnEditForm = [&](TEditForm &edit) {
        captions.push_back(edit.Caption);
        EXPECT_EQ(edit.ValidateType, TValidateType::vtInteger);
        EXPECT_EQ(edit.Min, 8);
        EXPECT_EQ(edit.Max, 1023);
        // The dialog refuses what is out of range.
        edit.EditText = u"1024";
        // One above the maximum, so the dialog refuses it and shows a message; the message count
        // below relies on that.
        EXPECT_FALSE(edit.OKClicked());
        // Entered in decimal; 80 is 0x50 and is listed with three digits as 0x050.
        edit.EditText = u"80";
        return edit.OKClicked() ? mrOk : mrCancel;
    };
    form->AddAction().trigger();
    EXPECT_EQ(Column(form->AddressList(), 0), (std::vector<std::string>{"0x050"}));
    EXPECT_EQ(captions.back(), u"Add address");
    // Adding it again shows the message naming it.
    const std::size_t before = dialogs.Messages.size();
    form->AddAction().trigger();
    // (after the refusal of 1024 by the dialog)
    ASSERT_EQ(dialogs.Messages.size(), before + 2);
    EXPECT_NE(dialogs.Messages.back().Text.find(u"0x050"), WideString::npos);
    EXPECT_EQ(form->AddressList().rowCount(), 1);

    // Edit names the focused entry (also on a double click); the decoder uses the name.
    dialogs.OnEditForm = [&](TEditForm &edit) {
        captions.push_back(edit.Caption);
        EXPECT_EQ(edit.ValidateType, TValidateType::vtNone);
        edit.EditText = u"EEPROM";
        return mrOk;
    };
    // Editing acts on the focused entry, so a cell is focused before the double click.
    form->AddressList().setCurrentCell(0, 0);
    emit form->AddressList().cellDoubleClicked(0, 0);
    EXPECT_EQ(captions.back(), u"Edit name");
    EXPECT_EQ(Column(form->AddressList(), 1), (std::vector<std::string>{"EEPROM"}));
    EXPECT_EQ(*Sink->AddressNames().FindName(u"0x050"), u"EEPROM");

    // Saved through the save dialog and loaded back through the open dialog.
    testing::TTemporaryFolder folder;
    const WideString file = Utf8ToWide((folder / "names.ini").string());
    // Answers both prompts, so the names are loaded from the file just saved.
    dialogs.ChosenFileName = file;
    form->SaveNamesAction().trigger();
    ASSERT_EQ(dialogs.FilePrompts.size(), 1U);
    EXPECT_TRUE(dialogs.FilePrompts[0].SaveDialog);
    EXPECT_EQ(dialogs.FilePrompts[0].Filter, u"Address name files (*.ini)|*.ini");
    EXPECT_EQ(dialogs.FilePrompts[0].DefaultExt, u".ini");
    EXPECT_EQ(TMemIniFile(file).ReadString(u"I2C analyzer", u"0x050", {}), u"EEPROM");
    // Emptying the list first shows that the name seen after loading comes from the file.
    form->DeleteAction().trigger();
    EXPECT_EQ(form->AddressList().rowCount(), 0);
    form->LoadNamesAction().trigger();
    ASSERT_EQ(dialogs.FilePrompts.size(), 2U);
    EXPECT_FALSE(dialogs.FilePrompts[1].SaveDialog);
    EXPECT_EQ(Column(form->AddressList(), 1), (std::vector<std::string>{"EEPROM"}));

    // Dropped files: only an extension ".ini" in this case is loaded.
    testing::TTemporaryFolder::WriteFile(folder / "names.INI", "[I2C analyzer]\n0x10=upper\n");
    testing::TTemporaryFolder::WriteFile(folder / "other.ini", "[I2C analyzer]\n0x11=lower\n");
    form->FilesDropped({Utf8ToWide((folder / "names.INI").string())});
    EXPECT_EQ(Column(form->AddressList(), 1), (std::vector<std::string>{"EEPROM"}));
    form->FilesDropped({Utf8ToWide((folder / "names.INI").string()),
                        Utf8ToWide((folder / "other.ini").string())});
    // Of the two files only other.ini is taken. Its entry replaces the list, so EEPROM is gone,
    // and its key 0x11 appears in the three-digit form 0x011.
    EXPECT_EQ(Column(form->AddressList(), 0), (std::vector<std::string>{"0x011"}));
    EXPECT_EQ(Column(form->AddressList(), 1), (std::vector<std::string>{"lower"}));
}

TEST_F(I2CAnalyzerWindowTest, ClosingTheWindowEndsTheAnalyzer)
{
    TI2CAnalyzerWindow *form = Form();
    ASSERT_NE(form, nullptr);
    Connect();
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Form(), nullptr);
    // Ref still holds the analyser, so it can be asked after its window and its place in the setup
    // are gone.
    EXPECT_EQ(Sink->GetSourceCount(), 0);
    EXPECT_EQ(GetActiveSignals().GetCount(), 0);
    EXPECT_EQ(Sink->Window(), nullptr);
}

} // namespace
} // namespace kelvara
