/*
 * Tests the pages that edit lists of colours as named schemes, mostly through the page for
 * channels, with the one for signal sources beside it where both must agree. A page loads its
 * schemes from an ini, shows the selected one as rows, and changes it through its actions.
 * Changing a preset creates a working copy, while a user scheme is changed in place. Save writes
 * to the ini, Apply copies the selected colours into the program's channel colour pool, and Cancel
 * puts the loaded scheme back there. That pool is shared by the process, so the fixture saves and
 * restores it.
 */
#include "ui/settings/ui/TColorListFrame.h"

#include "common/AppIni.h"
#include "common/TextTable.h"
#include "instruments/hw/ChannelColorPool.h"
#include "platform/rtl/TMemIniFile.h"
#include "support/CatalogueTexts.h"
#include "support/ScriptedDialogs.h"
#include "support/TemporaryFolder.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/TEditForm.h"
#include "ui/base/TJXAction.h"
#include "ui/settings/ui/TChannelColorListFrame.h"
#include "ui/settings/ui/TSettingsWindow.h"
#include "ui/settings/ui/TSourceColorListFrame.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace kelvara {
namespace {

// The twelve colours of the channel preset Dark, as the pool writes them. Values are in blue,
// green, red order, so $0000FF is red.
const char16_t *const DarkChannels = u"$00FF00;$FFFF00;$00FFFF;$0000FF;$4080FF;$FF8080;$C0C0C0;"
                                     u"$C080FF;$80FF00;$FFFF80;$80FFFF;$FF00FF";

class TColorListFrameTest : public ::testing::Test
{
protected:
    TColorListFrameTest()
    {
        UITexts = TJXIDWideStrings();
        test::AddEnglishCatalogueTexts(UITexts);
        ClearRememberedAnswers();
        FinalizeAppIni();
        SetAppIniFileName((FFolder.Path() / "Kelvara.ini").u16string());
        // Taken before a page can apply anything, and also the reference for tests that expect the
        // program's pool to be untouched.
        FSavedChannels = ChannelColorPool().ColorsString();
    }
    ~TColorListFrameTest() override
    {
        // Undoes what Apply did to the shared pool, so that the order of tests does not matter.
        ChannelColorPool().SetColorsString(FSavedChannels);
        FreeGraphColorPool();
        ClearRememberedAnswers();
        FinalizeAppIni();
        UITexts = TJXIDWideStrings();
    }

    // A channel page loaded from FIni, shown.
    std::unique_ptr<TChannelColorListFrame> ChannelPage()
    {
        auto page = std::make_unique<TChannelColorListFrame>();
        // IniFile has to be set before Load, which gets null here and reads from it. FIni must
        // already hold the schemes the test wants.
        page->IniFile = &FIni;
        page->Load(nullptr);
        page->show();
        return page;
    }
    static std::vector<WideString> Names(const TSchemesFrame &page)
    {
        return page.Schemes().Names();
    }
    static WideString Selected(const TSchemesFrame &page) { return page.Schemes().SelectedName(); }
    static WideString Colors(const TColorListFrame &page)
    {
        // The colours of the scheme selected on the page, not those of the program's pool, which
        // change only on Apply.
        return page.SelectedPool()->ColorsString();
    }
    WideString Stored(std::u16string_view key) const
    {
        // A missing key gives an empty text, so a comparison with real colours also proves that
        // the key exists.
        return FIni.ReadString(u"Schemes.ChannelColors", key, u"");
    }

    testing::TTemporaryFolder FFolder;
    TMemIniFile FIni;
    WideString FSavedChannels;
};

TEST_F(TColorListFrameTest, WithoutStoredSettingsThePresetsAreListedWithTheDefaultSelected)
{
    struct TCase
    {
        // A function rather than a page, because the two cases need different classes and a new
        // page must be made for each.
        std::function<std::unique_ptr<TColorListFrame>()> Make;
        std::vector<WideString> Names;
        int Rows;
        const char16_t *FirstCaption;
    };
    const TCase cases[] = {
        {[] { return std::make_unique<TChannelColorListFrame>(); },
         {u"Automotive", u"Dark", u"Light"},
         12,
         u"Ch1"},
        {[] { return std::make_unique<TSourceColorListFrame>(); },
         {u"Dark", u"Light"},
         8,
         u"Signal source 1"},
    };
    for (const TCase &c : cases) {
        auto page = c.Make();
        page->Load(&FIni);
        SCOPED_TRACE(page->objectName().toStdString());
        EXPECT_EQ(Names(*page), c.Names);
        EXPECT_EQ(Selected(*page), u"Dark");
        EXPECT_EQ(page->cbSchemes->currentText(), "Dark");
        ASSERT_EQ(page->lvColor->count(), c.Rows);
        EXPECT_EQ(page->lvColor->item(0)->text().toStdU16String(), c.FirstCaption);
        // Dark is a preset, and presets cannot be deleted.
        EXPECT_FALSE(page->btDelete->isEnabled());
        EXPECT_FALSE(page->GetModified());
        EXPECT_FALSE(page->GetCanApply());
    }
}

TEST_F(TColorListFrameTest, RowPicturesShowTheRowsColour)
{
    // Selects a stored scheme of one colour for each page, so row 0 must show exactly that colour.
    FIni.WriteString(u"Schemes", u"ChannelColors", u"Mine");
    FIni.WriteString(u"Schemes", u"SourceColors", u"Mine");
    FIni.WriteString(u"Schemes.ChannelColors", u"Mine", u"$3366CC");
    FIni.WriteString(u"Schemes.SourceColors", u"Mine", u"$3366CC");
    TChannelColorListFrame channels;
    channels.Load(&FIni);
    TSourceColorListFrame sources;
    sources.Load(&FIni);
    for (const TColorListFrame *page :
         {static_cast<TColorListFrame *>(&channels), static_cast<TColorListFrame *>(&sources)}) {
        SCOPED_TRACE(page->objectName().toStdString());
        const QImage picture = page->lvColor->item(0)->icon().pixmap(16, 16).toImage();
        // Inside the face, away from the channel picture's cross and outline.
        EXPECT_EQ(picture.pixelColor(4, 11), QColor(0xCC, 0x66, 0x33));
    }
    // The channel picture's cross is drawn nearly black.
    const QImage channel = channels.lvColor->item(0)->icon().pixmap(16, 16).toImage();
    EXPECT_LT(qGray(channel.pixel(8, 8)), 40);
}

TEST_F(TColorListFrameTest, MovingAPresetsColourGoesIntoTheWorkingCopy)
{
    auto page = ChannelPage();
    // Row 1 moves up and changes places with row 0: $00FF00;$FFFF00 becomes $FFFF00;$00FF00.
    page->lvColor->setCurrentRow(1);
    EXPECT_TRUE(page->actUp->isEnabled());
    page->actUp->trigger();
    EXPECT_EQ(Names(*page),
              (std::vector<WideString>{u"Automotive", u"Dark", u"Light", u"Unsaved"}));
    EXPECT_EQ(page->cbSchemes->currentText(), "Unsaved");
    // Fifteen characters are the first two colours, seven each, and the semicolon between them.
    EXPECT_EQ(Colors(*page).substr(0, 15), u"$FFFF00;$00FF00");
    EXPECT_EQ(page->SelectedRow(), 0);
    // The selection moved along with the colour to row 0, where there is no way further up.
    EXPECT_FALSE(page->actUp->isEnabled());
    // Index 1 is Dark in the sorted list; the preset must keep its order although its copy
    // changed.
    EXPECT_EQ(SchemePool(page->Schemes().Scheme(1)).ColorsString(), DarkChannels);
    EXPECT_TRUE(page->GetModified());
    EXPECT_TRUE(page->GetCanApply());

    // Null makes the page write to its IniFile. Both the selection and the colours are stored
    // under the marked name with the leading \x7F, while the list shows plain Unsaved.
    page->Save(nullptr);
    EXPECT_EQ(FIni.ReadString(u"Schemes", u"ChannelColors", u""), u"\x7FUnsaved");
    EXPECT_EQ(Stored(u"\x7FUnsaved").substr(0, 15), u"$FFFF00;$00FF00");
}

TEST_F(TColorListFrameTest, AUserSchemeChangesInPlace)
{
    FIni.WriteString(u"Schemes", u"ChannelColors", u"Mine");
    FIni.WriteString(u"Schemes.ChannelColors", u"Mine", u"$000001;$000002;$000003");
    auto page = ChannelPage();
    page->lvColor->setCurrentRow(0);
    // Row 0 moves down, so 1;2;3 becomes 2;1;3.
    page->actDown->trigger();
    EXPECT_EQ(Selected(*page), u"Mine");
    EXPECT_EQ(Colors(*page), u"$000002;$000001;$000003");
    // -1 means not found: no working copy was made, since the user scheme took the change itself.
    EXPECT_EQ(page->Schemes().IndexOf(u"Unsaved"), -1);
}

TEST_F(TColorListFrameTest, AddedColoursFollowTheSelectedRowOrGoLast)
{
    testing::TScriptedDialogs dialogs;
    dialogs.OnSelectColor = [](TColor &color) {
        color = 0x123456;
        return true;
    };
    FIni.WriteString(u"Schemes", u"ChannelColors", u"Mine");
    FIni.WriteString(u"Schemes.ChannelColors", u"Mine", u"$000001;$000002;$000003");
    auto page = ChannelPage();
    page->lvColor->setCurrentRow(1);
    page->actAdd->trigger();
    // With row 1 selected the new colour goes to index 2, in front of the former third colour, and
    // becomes the selected row.
    EXPECT_EQ(Colors(*page), u"$000001;$000002;$123456;$000003");
    EXPECT_EQ(page->SelectedRow(), 2);
    // Captions come from the position in the list, so the inserted colour is Ch3 and the one
    // behind it moves on.
    EXPECT_EQ(page->lvColor->item(2)->text(), "Ch3");

    // No row is selected now, so the colour is appended, and the selection must stay empty.
    page->lvColor->setCurrentRow(-1);
    page->actAdd->trigger();
    EXPECT_EQ(Colors(*page), u"$000001;$000002;$123456;$000003;$123456");
    EXPECT_EQ(page->SelectedRow(), -1);

    // Edit replaces the row's colour; a cancelled dialog changes nothing.
    dialogs.OnSelectColor = [](TColor &color) {
        // Edit opens the dialog with the colour of the row, so the script checks what it was given
        // before replacing it.
        EXPECT_EQ(color, 0x000001u);
        color = 0x00ABCD;
        return true;
    };
    page->lvColor->setCurrentRow(0);
    page->actEdit->trigger();
    // Without a handler the scripted dialog counts as cancelled, so the second edit must leave
    // $00ABCD in place.
    dialogs.OnSelectColor = nullptr;
    page->actEdit->trigger();
    EXPECT_EQ(Colors(*page).substr(0, 8), u"$00ABCD;");
}

TEST_F(TColorListFrameTest, RemovingTheLastColourDisablesOkOfTheSettingsWindow)
{
    FIni.WriteString(u"Schemes", u"ChannelColors", u"One");
    FIni.WriteString(u"Schemes.ChannelColors", u"One", u"$0000FF");
    // The window creates its page from the class name, so the name has to be registered before the
    // page is shown.
    RegisterSettingsFrameClass("TChannelColorListFrame", &NewSettingsFrame<TChannelColorListFrame>);
    {
        // The inner block destroys the window and its page before the registration is changed
        // below.
        TSettingsWindow window;
        window.IniFile = &FIni;
        window.SetRootPage(TSettingsPage::Create(u"Channel colours", "TChannelColorListFrame"));
        window.show();
        auto *page = dynamic_cast<TChannelColorListFrame *>(window.ActiveFrame());
        ASSERT_NE(page, nullptr);
        page->lvColor->setCurrentRow(0);
        page->actRemove->trigger();
        EXPECT_EQ(page->lvColor->count(), 0);
        // An empty list makes the page invalid, and the window answers by disabling OK, so a
        // scheme without colours cannot be saved that way.
        EXPECT_FALSE(page->GetValid());
        EXPECT_FALSE(window.btOK->isEnabled());
        EXPECT_FALSE(page->actRemove->isEnabled());
    }
    RegisterSettingsFrameClass("TChannelColorListFrame", nullptr);
}

TEST_F(TColorListFrameTest, ASchemeWithoutReadableColoursIsInvalidAndNeverApplied)
{
    FIni.WriteString(u"Schemes", u"ChannelColors", u"Broken");
    // The text holds no colour that can be read, so the scheme loads with an empty pool instead of
    // failing.
    FIni.WriteString(u"Schemes.ChannelColors", u"Broken", u"no colours");
    auto page = ChannelPage();
    EXPECT_EQ(page->lvColor->count(), 0);
    EXPECT_FALSE(page->GetValid());
    page->Apply();
    // Apply on an invalid page must leave the program's colours alone; otherwise the channels
    // would be left with an empty pool.
    EXPECT_EQ(ChannelColorPool().ColorsString(), FSavedChannels);
    page->cbSchemes->setCurrentIndex(page->Schemes().IndexOf(u"Light"));
    // Validity follows the selected scheme, so choosing a good one is enough to recover.
    EXPECT_TRUE(page->GetValid());
}

TEST_F(TColorListFrameTest, ApplyFeedsTheProgramPoolAndCancelRestoresIt)
{
    auto page = ChannelPage();
    page->cbSchemes->setCurrentIndex(0); // "Automotive"
    page->Apply();
    EXPECT_EQ(ChannelColorPool().ColorsString(),
              u"$0000FF;$00FFFF;$00FF00;$FFFF00;$FF8000;$0080FF");
    EXPECT_FALSE(page->GetCanApply());
    page->Cancel();
    // Cancel applies the scheme that was selected on loading, here the default Dark, so the
    // Automotive colours are gone from the program.
    EXPECT_EQ(ChannelColorPool().ColorsString(), DarkChannels);
}

TEST_F(TColorListFrameTest, SaveAsRefusesPresetsAndAsksBeforeReplacingAUserScheme)
{
    // Stores a user scheme without selecting it, so the page starts on Dark and Mine can be the
    // target of a replacement later.
    FIni.WriteString(u"Schemes.ChannelColors", u"Mine", u"$000001");
    auto page = ChannelPage();
    testing::TScriptedDialogs dialogs;
    std::vector<WideString> shownNames;
    // Sets up the form script: it notes the proposed name, then tries the given names in turn
    // until OK accepts one, and cancels if none is taken. The names are captured by copy because
    // the script runs after this call has returned.
    const auto typeNames = [&](std::vector<WideString> names) {
        dialogs.OnEditForm = [&shownNames, names](TEditForm &form) {
            shownNames.push_back(form.EditText);
            for (const WideString &name : names) {
                form.EditText = name;
                if (form.OKClicked()) {
                    return mrOk;
                }
            }
            return mrCancel;
        };
    };
    // The dialog stays open after each refusal.
    typeNames({u"Dark", u"", u"Unsaved", u"Ours"});
    page->btSaveAs->click();
    // One entry means the form was opened once, with the selected scheme's name proposed; the
    // refusals happened inside it.
    EXPECT_EQ(shownNames, std::vector<WideString>{u"Dark"});
    // One message each for the preset Dark, the empty name and the reserved name Unsaved; Ours is
    // accepted without one.
    ASSERT_EQ(dialogs.Messages.size(), 3u);
    for (const TMessageBoxRequest &message : dialogs.Messages) {
        EXPECT_EQ(message.Text, UITexts.GetItem(0x10028D));
    }
    EXPECT_EQ(Selected(*page), u"Ours");
    EXPECT_EQ(Stored(u"Ours"), DarkChannels);

    // Replacing "Mine": No refuses the name, Yes (kept in [Answers]) takes it.
    dialogs.Messages.clear();
    // The answers are used in order: No to replacing for "mine", OK on the refusal that follows,
    // then Yes for "Mine".
    dialogs.Answers = {{mrNo}, {mrOk}, {mrYes}};
    typeNames({u"mine", u"Mine"});
    page->btSaveAs->click();
    ASSERT_EQ(dialogs.Messages.size(), 3u);
    // Typing "mine" already raises the question about Mine, so names are compared without regard
    // to case.
    EXPECT_NE(dialogs.Messages[0].Text.find(u"\"mine\""), WideString::npos);
    EXPECT_EQ(dialogs.Messages[0].DlgType, TMsgDlgType::mtConfirmation);
    EXPECT_TRUE(dialogs.Messages[0].HasCheckBox);
    // The expected text is the catalogue entry with its two characters %s replaced by the typed
    // name.
    EXPECT_EQ(dialogs.Messages[1].Text,
              UITexts.GetItem(0x100162).replace(UITexts.GetItem(0x100162).find(u"%s"), 2, u"mine"));
    EXPECT_EQ(Selected(*page), u"Mine");
    EXPECT_EQ(Stored(u"Mine"), DarkChannels);
    const auto names = Names(*page);
    // The old scheme was replaced, not joined by a second one of the same name.
    EXPECT_EQ(std::count(names.begin(), names.end(), u"Mine"), 1);

    // Delete selects the default and removes the key at once; presets cannot be deleted.
    EXPECT_TRUE(page->btDelete->isEnabled());
    page->btDelete->click();
    EXPECT_EQ(Selected(*page), u"Dark");
    EXPECT_FALSE(FIni.ValueExists(u"Schemes.ChannelColors", u"Mine"));
    EXPECT_FALSE(page->btDelete->isEnabled());
}

} // namespace
} // namespace kelvara
