/*
 * Checks the instrument loading page: how stored entries turn into control states, what OK writes
 * back, and how a file is chosen by browsing. Out-of-range or unknown entries are mapped to a
 * choice the page offers. Saving also reaches outside the ini, into the limits of a registered
 * device opener. The browse test scripts the file dialog, so the page's own code around the dialog
 * runs without a user.
 */
#include "ui/settings/ui/TInstrumentLoadingFrame.h"

#include "chunkfiles/ChunkTestSupport.h"
#include "chunkfiles/ui/IFFFileDialogs.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/devicelist/TDeviceOpeners.h"
#include "support/ScriptedDialogs.h"
#include "ui/settings/ui/SettingsPageFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace kelvara {
namespace {

constexpr const char *InstrumentLoadingPage = "TInstrumentLoadingFrame";

class TInstrumentLoadingFrameTest : public testing::TSettingsPageTest
{
protected:
    // The openers go before the device list because an opener is constructed on that list.
    ~TInstrumentLoadingFrameTest() override
    {
        GetDeviceOpenerList().Clear();
        FreeDeviceList();
    }
};

TEST_F(TInstrumentLoadingFrameTest, StoredValuesAndTheirEntries)
{
    struct TCase
    {
        const char16_t *Ini;
        QString AutoOpen;
        QString Channels;
        // Index into StartAfterLoadingButtons of the button expected to be checked.
        int LoadStart;
    };
    const QString all = ToQString(UITexts.GetItem(0x100286));
    // Channel counts are limited to 1 to 16, so 40 shows as 16 and -3 as 1. The start entry is
    // matched by case: "always" checks button 1, "Always" is unknown and falls to button 0, and a
    // missing entry gives button 3. An open count of 0 stays 0 and does not mean the entry for
    // all.
    const TCase cases[] = {
        {u"", all, "4", 3},
        {u"[Instrument]\nAuto open count=25\nChannels in graph=40\nStart after load=always\n",
         "25",
         "16",
         1},
        {u"[Instrument]\nAuto open count=0\nChannels in graph=-3\nStart after load=Always\n",
         "0",
         "1",
         0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Ini));
        TInstrumentLoadingFrame &page = Show<TInstrumentLoadingFrame>(InstrumentLoadingPage, c.Ini);
        EXPECT_EQ(page.GetHelpContext(), 798);
        EXPECT_EQ(page.cbAutoOpenMaxCount->currentText(), c.AutoOpen);
        EXPECT_EQ(page.cbChannelCount->currentText(), c.Channels);
        EXPECT_TRUE(
            page.StartAfterLoadingButtons[static_cast<std::size_t>(c.LoadStart)]->isChecked());
        EXPECT_TRUE(page.chkStartOpen->isChecked());
        EXPECT_EQ(page.cbInstrumentCount->currentText(), "2");
        EXPECT_TRUE(page.gbCombiInstrument->isHidden());
    }
}

TEST_F(TInstrumentLoadingFrameTest, SavingWritesTheKeysAndSetsTheOpenersLimitAtOnce)
{
    auto &opener =
        GetDeviceOpenerList().Add(std::make_unique<TDeviceOpenerLimited>(GetDeviceList()));
    opener.Limits = {3, 2, -1};
    TInstrumentLoadingFrame &page = Show<TInstrumentLoadingFrame>(
        InstrumentLoadingPage,
        u"[Instrument]\nAuto open count=3\nAuto create combi instruments=0\n");
    // Entry 0 stands for no limit and is stored as -1. Channel entries start at 1, so index 15 is
    // saved as 16.
    page.cbAutoOpenMaxCount->setCurrentIndex(0);
    page.cbChannelCount->setCurrentIndex(15);
    page.StartAfterLoadingButtons[2]->setChecked(true);
    EXPECT_FALSE(Window.btApply->isEnabled());
    Window.btOK->click();
    EXPECT_EQ(Ini.ReadInteger(u"Instrument", u"Auto open count", 0), -1);
    // The page owns just the first of the three limits; 2 and -1 must come through untouched.
    EXPECT_EQ(opener.Limits, (std::array<std::int32_t, 3>{-1, 2, -1}));
    EXPECT_EQ(Ini.ReadInteger(u"Instrument", u"Channels in graph", 0), 16);
    EXPECT_EQ(Ini.ReadString(u"Instrument", u"Start after load", u""), u"keepstate");
    EXPECT_FALSE(Ini.ReadBool(u"Instrument", u"Auto create combi instruments", true))
        << "hidden, kept";
}

TEST_F(TInstrumentLoadingFrameTest, BrowsingChoosesAnInstrumentFormInsideADesktop)
{
    using namespace chunk_test;
    // Builds a desktop with an AWG form and an INST form side by side, so the choice between them
    // is visible in the resulting text.
    const std::filesystem::path file = Folder.Path() / "setup.jxs";
    testing::TTemporaryFolder::WriteFile(
        file, Riff("DESK", Riff("AWG ", "") + Riff("INST", Chunk("NAME", ""))));
    TInstrumentLoadingFrame &page = Show<TInstrumentLoadingFrame>(InstrumentLoadingPage, u"");
    page.edtInitFile->setText(QString::fromStdString(file.string()) + QStringLiteral("?old"));
    testing::TScriptedDialogs dialogs;
    // The dialog must open on the file alone, without the "?old" part. Clearing the tree selection
    // before CanClose means no form is picked by hand, yet the text that comes back names INST.
    // The return value decides whether the page takes the choice.
    dialogs.OnIFFOpenDialog = [&](TIFFOpenDialogRequest &request) {
        EXPECT_EQ(request.Dialog.selectedFiles().value(0), QString::fromStdString(file.string()));
        request.Dialog.Preview(file.u16string());
        request.Dialog.IFFTree().SelectNode(nullptr);
        return request.Dialog.CanClose(file.u16string());
    };
    page.btSelectFolder->click();
    const QString text = page.edtInitFile->text();
    EXPECT_TRUE(text.startsWith(QString::fromStdString(file.string()) + QStringLiteral("?")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("INST"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("AWG"))) << text.toStdString();

    // Cancelled, the edit stays.
    dialogs.OnIFFOpenDialog = [](TIFFOpenDialogRequest &) { return false; };
    page.btSelectFolder->click();
    EXPECT_EQ(page.edtInitFile->text(), text);
}

} // namespace
} // namespace kelvara
