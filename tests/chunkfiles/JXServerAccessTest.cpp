/*
 * Checks how the interface language is chosen and how the text tables are filled for it. The
 * language comes from an installer preset or from the settings file; the loader then combines the
 * texts of that language, its fallbacks and English from a resource file. Each test writes these
 * files into its own temporary folder, but the settings, tables and registered dialogs are global,
 * so the fixture sets them up and clears them again. The dialog tests register a fake that records
 * what it is shown and returns a preset row. The last test loads the resource file made by the
 * build instead of one written here.
 */
#include "chunkfiles/JXServerAccess.h"

#include "chunkfiles/JXStrings.h"
#include "chunkfiles/ResourceFiles.h"
#include "chunkfiles/TLanguageChoiceDialogs.h"
#include "common/AppIni.h"
#include "common/TextCatalogue.h"
#include "common/TextTable.h"
#include "platform/rtl/Exception.h"
#include "support/CatalogueTexts.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using testing::TTemporaryFolder;
using Languages = std::vector<std::uint16_t>;

WideString Wide(const std::filesystem::path &path)
{
    return Utf8ToWide(path.string());
}

// Records what the language choice shows and answers with a fixed row.
class TFakeDialogs : public TLanguageChoiceDialogs
{
public:
    std::int32_t ShowWideStringSelect(const WideString &caption,
                                      const TWideStringRows &rows,
                                      const AnsiString &fontName,
                                      std::int32_t preselected,
                                      bool sorted,
                                      std::int32_t width,
                                      std::int32_t height) override
    {
        ++Selections;
        Caption = caption;
        Rows = rows;
        FontName = fontName;
        Preselected = preselected;
        Sorted = sorted;
        Width = width;
        Height = height;
        return Answer;
    }
    void ShowInformation(const WideString &message) override { Messages.push_back(message); }

    // Counts rows from 0, where row 0 is the header, so the languages start at 1. The default of
    // -1 stands for a cancelled dialog.
    std::int32_t Answer = -1;
    // Lets a test prove that no dialog was shown, which the other fields cannot tell.
    int Selections = 0;
    WideString Caption;
    TWideStringRows Rows;
    AnsiString FontName;
    std::int32_t Preselected = 0;
    bool Sorted = false;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<WideString> Messages;
};

// A resource folder and a settings file of the test's own; the tables are emptied after.
class LanguageTest : public ::testing::Test
{
protected:
    // Both settings are global. They must point into the test's folder before anything reads a
    // language, or the test would depend on files outside it.
    LanguageTest()
    {
        SetResourceFolder(Wide(FFolder.Path()));
        SetAppIniFileName(Wide(FFolder / "Kelvara.ini"));
    }
    // The dialogs and the check belong to a single test, so they are unregistered before the next
    // one starts. Members are destroyed after this body, so the settings are finalized while the
    // folder object still exists.
    ~LanguageTest() override
    {
        SetLanguageChoiceDialogs(nullptr);
        SetPresetWritableCheck(nullptr);
        FinalizeAppIni();
        DoneTexts();
    }

    // Turns readable catalogue text into the resource file under the name that the loader looks
    // for in the resource folder.
    void WriteCatalogue(std::string_view catalogue) const
    {
        WriteResourceFile(ReadTextCatalogue(catalogue), Wide(FFolder / "JXResources.JXR"));
    }
    void WritePreset(const std::string &text) const
    {
        TTemporaryFolder::WriteFile(FFolder / "JXServer.INI", text);
    }
    std::string Preset() const { return TTemporaryFolder::ReadFile(FFolder / "JXServer.INI"); }
    // Gives -1 when the settings hold no language, which tells "nothing stored" apart from a
    // stored English 1033.
    static std::int32_t StoredLanguage()
    {
        const TAppIniUse use;
        return use.Ini().ReadInteger(u"Language", u"UILanguage", -1);
    }

    TTemporaryFolder FFolder;
};

// 19 is the primary language of 2067 and 1043 (sublanguage bits 10 to 15 cleared).
const std::string kLanguages = "[19]\n"
                               "0x00000001 = een\n"
                               "[1043]\n"
                               "0x00000001 = one-nl\n"
                               "0x00000002 = twee\n"
                               "[1033]\n"
                               "0x00000001 = one\n"
                               "0x00000002 = two\n"
                               "0x00000003 = three\n";
// 2067 has no table of its own in kLanguages, so its list exercises the step to the primary
// language 19. Neither 3079 nor 1031 has a table there, and nor does their primary language 7, so
// that list yields nothing.
const std::string kFallbacks = "[fallbacks]\n"
                               "2067 = 2067, 1043\n"
                               "1043 = 1043, 1033\n"
                               "3079 = 3079, 1031\n";

TEST(PrimaryLanguageOf, ClearsTheSublanguageBitsOnly)
{
    EXPECT_EQ(PrimaryLanguageOf(2067), 19);
    EXPECT_EQ(PrimaryLanguageOf(1033), 9);
    // 0xFC13 has all of bits 10 to 15 set and leaves 0x13. The upper half, 0x1234, must come
    // through unchanged.
    EXPECT_EQ(PrimaryLanguageOf(0x1234FC13), 0x12340013);
}

TEST_F(LanguageTest, TextsComeFromTheFallbackLanguagesThenEnglish)
{
    struct TCase
    {
        const char *Name;
        bool WithFallbacks;
        std::uint16_t Chosen;
        Languages Expected;
        const char16_t *Texts; // of identifiers 1, 2 and 3, joined by "|"
    };
    // For 2067 the table of 19 gives text 1, 1043 gives text 2 and English gives text 3. English
    // is added at the end only when the list does not already contain it. A language without a
    // list still uses its own table, as 19 does, but with no fallback lists at all English alone
    // is loaded, even though 1043 has a table.
    const TCase cases[] = {
        {"absent language by its primary", true, 2067, {19, 1043, 1033}, u"een|twee|three"},
        {"list ending in English", true, 1043, {1043, 1033}, u"one-nl|twee|three"},
        {"no list for the language", true, 19, {19, 1033}, u"een|two|three"},
        {"nothing of the list present", true, 3079, {1033}, u"one|two|three"},
        {"no fallback lists", false, 1043, {1033}, u"one|two|three"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        WriteCatalogue(kLanguages + (c.WithFallbacks ? kFallbacks : ""));
        WriteUILanguage(c.Chosen);
        TJXIDWideStrings ui;
        TJXIDWideStrings english;
        Languages languages;
        EXPECT_TRUE(LoadTextTables(ui, english, languages));
        EXPECT_EQ(languages, c.Expected);
        // The global holds the language whose table was actually found first, so choosing 2067
        // leaves 19 here.
        EXPECT_EQ(UILanguage, c.Expected.front());
        EXPECT_EQ(ui.GetItem(1) + u"|" + ui.GetItem(2) + u"|" + ui.GetItem(3), c.Texts);
        EXPECT_EQ(english.GetItem(1), u"one");
        // The English table is filled separately and holds the three English texts whatever
        // language was chosen.
        EXPECT_EQ(english.Count(), 3u);
    }
}

TEST_F(LanguageTest, FailuresRaiseTheirMessagesAndLeaveTheTablesAlone)
{
    struct TCase
    {
        const char *Catalogue; // nullptr: no resource file
        const char *Message;
    };
    const TCase cases[] = {
        {nullptr, "Language not found in resource database."},
        // English alone is asked for, and it is missing.
        {"[1043]\n0x00000001 = een\n", "Could not get strings from Velmor resource server."},
        // Dutch texts combine, but there are no English ones.
        {"[1043]\n0x00000001 = een\n[fallbacks]\n2067 = 1043\n",
         "Could not get English strings from Velmor resource server."},
    };
    WriteUILanguage(1043);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Message);
        // Takes away the file of the previous case, so that the case without a catalogue finds
        // none. Removing a file that does not exist is not an error.
        std::filesystem::remove(FFolder / "JXResources.JXR");
        if (c.Catalogue) {
            WriteCatalogue(c.Catalogue);
        }
        TJXIDWideStrings ui;
        ui.AddItem(1, u"kept");
        TJXIDWideStrings english;
        Languages languages{1033};
        try {
            LoadTextTables(ui, english, languages);
            ADD_FAILURE() << "no failure";
        } catch (const Exception &error) {
            EXPECT_STREQ(error.what(), c.Message);
        }
        // A failed load may not leave half a result: the old text and language list stay, and the
        // chosen 1043 must not reach the global language.
        EXPECT_EQ(ui.GetItem(1), u"kept");
        EXPECT_EQ(languages, Languages{1033});
        EXPECT_EQ(UILanguage, 1033);
    }
}

TEST_F(LanguageTest, InstallerPresetServesOneStart)
{
    WriteCatalogue(kLanguages + kFallbacks);
    // The second key is there to show that only Default is taken out and the rest of the preset
    // file survives.
    WritePreset("[Languages]\r\nDefault=1043\r\nOther=1\r\n");
    TJXIDWideStrings ui;
    TJXIDWideStrings english;
    Languages languages;
    LoadTextTables(ui, english, languages);
    EXPECT_EQ(UILanguage, 1043);
    EXPECT_EQ(Preset().find("Default"), std::string::npos);
    EXPECT_NE(Preset().find("Other=1"), std::string::npos);
    EXPECT_EQ(StoredLanguage(), -1) << "the preset is not copied into the settings";
    // The preset was used up by the load above and nothing is stored, so the default, English, is
    // the answer.
    EXPECT_EQ(GetUILanguage(), 1033) << "the settings decide from the next start on";

    WriteUILanguage(1031);
    // A preset of -1 chooses no language, so the stored 1031 decides. The key is removed all the
    // same.
    WritePreset("[Languages]\r\nDefault=-1\r\n");
    EXPECT_EQ(GetUILanguage(), 1031);
    EXPECT_EQ(Preset().find("Default"), std::string::npos);
}

TEST_F(LanguageTest, PresetThatCannotBeRemovedYieldsToTheUsersChoice)
{
    // Makes the preset count as not writable, so it cannot be used up after one start. If it kept
    // its precedence, a language chosen by the user would never take effect.
    SetPresetWritableCheck([](const WideString &) { return false; });
    WritePreset("[Languages]\r\nDefault=1043\r\n");
    EXPECT_EQ(GetUILanguage(), 1043);
    EXPECT_EQ(GetUILanguage(), 1043) << "the preset stays while no choice is stored";
    EXPECT_NE(Preset().find("Default=1043"), std::string::npos);
    WriteUILanguage(1031);
    EXPECT_EQ(GetUILanguage(), 1031);
}

// The language dialog over a file whose root lists 1033, 1043 and 1031 in that order.
class LanguageDialogTest : public LanguageTest
{
protected:
    LanguageDialogTest()
    {
        // A language's name is stored under the language's own number: 0x407 is 1031, 0x409 is
        // 1033 and 0x413 is 1043. English names all three, while the other two tables name only
        // themselves, which is all the second column of the dialog needs.
        WriteCatalogue("[1033]\n"
                       "0x00000407 = German\n"
                       "0x00000409 = English\n"
                       "0x00000413 = Dutch\n"
                       "0x00100173 = Language\n"
                       "0x00100175 = Choose language\n"
                       "0x00100178 = Takes effect at the next start.\n"
                       "[1043]\n"
                       "0x00000413 = Nederlands\n"
                       "[1031]\n"
                       "0x00000407 = Deutsch\n");
        SetLanguageChoiceDialogs(&FDialogs);
        // The two global tables get different wordings of the same text, so a recorded message
        // shows which of them it came from.
        EnglishTexts.AddItem(0x100178, u"Takes effect at the next start.");
        UITexts.AddItem(0x100178, u"Geldt vanaf de volgende start.");
    }

    TFakeDialogs FDialogs;
};

TEST_F(LanguageDialogTest, ListsEveryLanguageInEnglishAndInItself)
{
    // The stored language decides the preselected row: Dutch is row 2, after the header and
    // English. Answer 3 then picks German, 1031.
    WriteUILanguage(1043);
    FDialogs.Answer = 3;
    EXPECT_EQ(ChooseUILanguage(/*store=*/true), 1031);
    EXPECT_EQ(FDialogs.Caption, u"Choose language");
    EXPECT_EQ(FDialogs.Rows,
              (TWideStringRows{{u"Language", u""},
                               {u"English", u"English"},
                               {u"Dutch", u"Nederlands"},
                               {u"German", u"Deutsch"}}));
    EXPECT_EQ(FDialogs.FontName, UIFontName);
    EXPECT_EQ(FDialogs.Preselected, 2);
    EXPECT_TRUE(FDialogs.Sorted);
    EXPECT_EQ(FDialogs.Width, 350);
    // Three languages at 14 each plus 85 make 127; the header row is not counted.
    EXPECT_EQ(FDialogs.Height, 14 * 3 + 85);
    EXPECT_EQ(StoredLanguage(), 1031);
    // With Dutch stored, the notice comes in English first and then in the interface language,
    // with a line break between them.
    EXPECT_EQ(FDialogs.Messages,
              std::vector<WideString>{u"Takes effect at the next start.\r\n"
                                      u"Geldt vanaf de volgende start."});
}

TEST_F(LanguageDialogTest, ChoosingFromEnglishTellsInTheInterfaceLanguageAlone)
{
    // No language is stored here, so English is current. Row 2 is Dutch, and the notice leaves out
    // the English half.
    FDialogs.Answer = 2;
    EXPECT_EQ(SelectUILanguage(/*store=*/true), 1043);
    EXPECT_EQ(FDialogs.Preselected, 1) << "English, the default choice";
    EXPECT_EQ(FDialogs.Messages, std::vector<WideString>{u"Geldt vanaf de volgende start."});
}

TEST_F(LanguageDialogTest, NothingChosenChangesNothing)
{
    WriteUILanguage(1043);
    struct TCase
    {
        const char *Name;
        std::int32_t Answer;
        bool Store;
        std::uint16_t Expected;
    };
    // Valid answers are 1 to 3, so 0 and 4 test both edges of the range. A result of 0 means that
    // no language was chosen. The last row does return its language, but without storing it there
    // is neither a new setting nor a notice.
    const TCase cases[] = {
        {"cancelled", -1, true, 0},
        {"header row", 0, true, 0},
        {"past the last row", 4, true, 0},
        {"chosen without storing", 3, false, 1031},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        FDialogs.Answer = c.Answer;
        EXPECT_EQ(SelectUILanguage(c.Store), c.Expected);
        EXPECT_EQ(StoredLanguage(), 1043);
        EXPECT_TRUE(FDialogs.Messages.empty());
    }
    // No dialog without the dialogs or without a resource file.
    const int shown = FDialogs.Selections;
    SetLanguageChoiceDialogs(nullptr);
    EXPECT_EQ(SelectUILanguage(true), 0);
    // The dialogs are back before the resource file goes, so the second refusal can only come from
    // the missing file.
    SetLanguageChoiceDialogs(&FDialogs);
    std::filesystem::remove(FFolder / "JXResources.JXR");
    EXPECT_EQ(SelectUILanguage(true), 0);
    EXPECT_EQ(FDialogs.Selections, shown);
}

// The resource file that the build makes from the catalogue, beside the program.
TEST_F(LanguageTest, BuiltResourceFileLoadsTheCataloguesWording)
{
    const std::filesystem::path built(KELVARA_RESOURCE_FILE);
    TJXIDWideStrings catalogueEnglish;
    // The expected wording is read straight from the catalogue, so the comparisons below find a
    // built file that no longer matches it.
    test::AddEnglishCatalogueTexts(catalogueEnglish);
    TJXIDWideStrings catalogueDutch;
    AddCatalogueTexts(test::CatalogueText(), 1043, catalogueDutch);

    InitTexts(Wide(built.parent_path()));
    EXPECT_EQ(UILanguages, Languages{1033});
    EXPECT_EQ(UITexts.GetItem(0x100379), catalogueEnglish.GetItem(0x100379));
    // Guards the comparison above, which would also hold if the text were empty on both sides.
    EXPECT_FALSE(UITexts.GetItem(0x100379).empty());
    EXPECT_EQ(UITexts.GetItem(0x180002), u"Demo mains source") << "new texts appended";
    EXPECT_EQ(EnglishTexts.GetItem(0x180002), u"Demo mains source");
    EXPECT_FALSE(FileFilterA.empty());

    // The new choice is stored, but the tables are already loaded. InitTexts does nothing more
    // until DoneTexts has emptied them.
    WriteUILanguage(2067);
    InitTexts(Wide(built.parent_path()));
    EXPECT_EQ(UILanguages, Languages{1033}) << "loaded once per start";

    DoneTexts();
    EXPECT_EQ(UITexts.Count(), 0u);
    InitTexts(Wide(built.parent_path()));
    // 2067 is not loaded itself; its fallback list leads to 1043, and English completes it.
    EXPECT_EQ(UILanguages, (Languages{1043, 1033}));
    EXPECT_EQ(UITexts.GetItem(0x10001D), catalogueDutch.GetItem(0x10001D));
    // Together with the line above this proves that the Dutch text differs from the English one
    // and was the one loaded. The next check takes a text that still reads as in English.
    EXPECT_NE(UITexts.GetItem(0x10001D), catalogueEnglish.GetItem(0x10001D));
    EXPECT_EQ(UITexts.GetItem(0x100379), catalogueEnglish.GetItem(0x100379));
}

} // namespace
} // namespace kelvara
