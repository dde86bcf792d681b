/*
 * Checks the table of the main window's actions and the functions that read it. A row is found by
 * action name and index, and that row then gives the tag, the short cut and the caption, while the
 * initial state follows from a state value and a set of conditions. Short cuts are compared as key
 * codes, both within the table and against a help page. The rows for demonstration models are
 * built from bit masks, which have to be computed before they are read.
 */
#include "app/mainwindow/logic/MainActionTable.h"

#include "app/mainwindow/logic/MainWindowSettings.h"
#include "common/ShortCutRoutines.h"
#include "common/TJXIDWideStrings.h"
#include "instruments/devices/JxDevices.h"
#include "instruments/valid/InstrumentDescription.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>

namespace kelvara {
namespace {

using enum TMainActionState;

// Index -1 asks for an action that stands alone, other values for a member of an indexed action.
// The two forms don't mix: FAcLoad isn't found with 0, nor FAcInstrumentToolbarSchemes with -1.
// The indexed cases get their index as tag, so FAcViewToolbars gives 5 for 5 and has no row for 6.
// Those found with -1 have a tag of their own, such as 2 or -7.
TEST(MainActionTableTest, RowsAreFoundByNameAndIndex)
{
    struct TCase
    {
        const char *Name;
        std::int32_t Index;
        bool Found;
        std::int32_t Tag;
    };
    const TCase cases[] = {
        {"FAcLoad", -1, true, 0},
        {"FAcLoad", 0, false, 0},
        {"FAcEmail", -1, true, 2},
        {"FAcJXIDXNextBlock", -1, true, -7},
        {"FAcViewToolbars", 5, true, 5},
        {"FAcViewToolbars", 6, false, 0},
        {"FAcQuickFunctions", 14, true, 14},
        {"FAcSelectInstrument", 9, true, 9},
        {"FAcInstrumentToolbarSchemes", 0, true, 0},
        {"FAcInstrumentToolbarSchemes", 23, true, 23},
        {"FAcInstrumentToolbarSchemes", -1, false, 0},
        {"FAcNoSuchAction", -1, false, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Name) + "[" + std::to_string(c.Index) + "]");
        const TMainActionRow *row = FindMainActionRow(c.Name, c.Index);
        // A mismatch ends the whole test here, so a row that is null below is one the case expects
        // to be missing.
        ASSERT_EQ(row != nullptr, c.Found);
        if (row != nullptr) {
            EXPECT_EQ(MainActionTag(*row, c.Index), c.Tag);
        }
    }
}

// The set holds key codes rather than texts, so two rows that spell the same keys differently
// still count as a duplicate.
TEST(MainActionTableTest, ShortCutsAreReadableAndUnique)
{
    std::set<TShortCut> seen;
    for (const TMainActionRow &row : MainActionTable()) {
        // An action may have no short cut, and such rows take no part in either check.
        if (row.ShortCut.empty()) {
            continue;
        }
        SCOPED_TRACE(std::string(row.Name) + "[" + std::to_string(row.Index) + "]");
        const TShortCut shortCut = TextToShortCut(row.ShortCut);
        // 0 stands for a text that could not be read as a key.
        EXPECT_NE(shortCut, 0);
        EXPECT_TRUE(seen.insert(shortCut).second);
    }
    // Index 9 is the tenth instrument. The digits 1 to 9 are used up by then, so it gets Ctrl+0.
    EXPECT_EQ(TextToShortCut(FindMainActionRow("FAcSelectInstrument", 9)->ShortCut), scCtrl | '0');
    EXPECT_EQ(TextToShortCut(FindMainActionRow("FAcLoadMeasurementTemplate", -1)->ShortCut),
              scCtrl | scShift | 'O');
}

// The caption is the text of the row's ID plus what the row adds: "..." for FAcLoad, nothing for
// FAcSaveDesktop, index + 1 for an instrument, so that index 9 reads "Instrumento 10". The
// language action also shows its English name in brackets under 1034 (Spanish), but not under 1033
// (English), where it would only say the same again. A quick function gets an empty caption here.
TEST(MainActionTableTest, Captions)
{
    TJXIDWideStrings texts;
    texts.AddItem(0x1000B6, u"Abrir");
    texts.AddItem(0x1000B7, u"Guardar");
    texts.AddItem(0x100175, u"Idioma");
    texts.AddItem(0x1000E4, u"Instrumento");
    TJXIDWideStrings english;
    english.AddItem(0x100175, u"Language");
    struct TCase
    {
        const char *Name;
        std::int32_t Index;
        std::uint16_t Language;
        const char16_t *Caption;
    };
    const TCase cases[] = {
        {"FAcLoad", -1, 1034, u"Abrir..."},
        {"FAcSaveDesktop", -1, 1034, u"Guardar"},
        {"FAcSelectLanguage", -1, 1034, u"Idioma (Language)..."},
        {"FAcSelectLanguage", -1, 1033, u"Idioma..."},
        {"FAcSelectInstrument", 0, 1034, u"Instrumento 1"},
        {"FAcSelectInstrument", 9, 1034, u"Instrumento 10"},
        {"FAcQuickFunctions", 3, 1034, u""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Name) + "[" + std::to_string(c.Index) + "]");
        // The row is dereferenced at once, so a new case needs a name and index that the table
        // has.
        EXPECT_EQ(MainActionCaption(
                      *FindMainActionRow(c.Name, c.Index), c.Index, c.Language, texts, english),
                  c.Caption);
    }
}

// Shows what a missing condition does to each kind of action. Templates and auto save folder
// actions are disabled and hidden, manual and help file actions stay visible but disabled, and the
// quick reference action is hidden though enabled. Fixed states ignore the conditions: msDisabled
// stays disabled even when all of them hold.
TEST(MainActionTableTest, InitialStates)
{
    // Left at its defaults, which have to mean that no condition holds.
    TMainActionConditions none;
    TMainActionConditions all{true, true, true, true, true};
    struct TCase
    {
        TMainActionState State;
        std::int32_t Index;
        const TMainActionConditions *Conditions;
        TMainActionInitialState Expected;
    };
    const TCase cases[] = {
        {msEnabled, -1, &none, {true, true, false, false}},
        {msDisabled, -1, &all, {false, true, false, false}},
        {msDisabledInvisible, -1, &all, {false, false, false, false}},
        {msAutoCheck, 2, &none, {true, true, true, false}},
        {msMenuItemHidden, -1, &none, {true, true, false, true}},
        {msOnlyFirstEnabled, 0, &none, {true, true, false, false}},
        {msOnlyFirstEnabled, 1, &all, {false, true, false, false}},
        {msNeedsTemplatesFolder, -1, &none, {false, false, false, false}},
        {msNeedsTemplatesFolder, -1, &all, {true, true, false, false}},
        {msNeedsAutoSaveFolder, -1, &none, {false, false, false, false}},
        {msNeedsManual, -1, &none, {false, true, false, false}},
        {msNeedsQuickReference, -1, &none, {true, false, false, false}},
        {msNeedsHelpFile, -1, &none, {false, true, false, false}},
        {msNeedsHelpFile, -1, &all, {true, true, false, false}},
    };
    for (const TCase &c : cases) {
        // Packs state and index into one number for the failure message. A state with the value 3
        // traces as 299 for index -1 and as 301 for index 1.
        SCOPED_TRACE(static_cast<int>(c.State) * 100 + c.Index);
        const TMainActionInitialState state =
            MainActionInitialState(c.State, c.Index, *c.Conditions);
        EXPECT_EQ(state.Enabled, c.Expected.Enabled);
        EXPECT_EQ(state.Visible, c.Expected.Visible);
        EXPECT_EQ(state.Checkable, c.Expected.Checkable);
        EXPECT_EQ(state.MenuItemHidden, c.Expected.MenuItemHidden);
    }
}

// Each set bit of a mask gives one row, in ascending bit order. A scope's tag is its bit number, a
// generator's tag is 0x100 plus its bit number.
TEST(MainActionTableTest, DemonstrationModelRows)
{
    // Has to run before the masks are read, since the rows are built from what it finds.
    ComputeSupportedDemoTypes();
    const std::vector<TDemoModelActionRow> scopes = DemoModelActionRows(
        TDemoModelKind::dmOscilloscope, SupportedDemoScopeTypes(), SupportedDemoGeneratorTypes());
    std::vector<std::int32_t> tags;
    std::vector<WideString> captions;
    for (const TDemoModelActionRow &row : scopes) {
        // The cast works for scope rows only, as generator tags carry the extra 0x100.
        const auto model = static_cast<TScopeType>(row.Tag);
        tags.push_back(row.Tag);
        captions.push_back(row.Caption);
        EXPECT_EQ(row.ImageIndex, GetDeviceImageIndex(model, {TDeviceKind::dkScope}));
    }
    EXPECT_EQ(tags, (std::vector<std::int32_t>{1, 4, 6, 10, 11, 12, 15}));
    EXPECT_EQ(captions,
              (std::vector<WideString>{u"Corvascope CS11",
                                       u"Corvascope CS21",
                                       u"Corvascope CS21 DIFF",
                                       u"Corvaprobe CP11",
                                       u"Corvascope CS61",
                                       u"Corvascope CS31",
                                       u"Corvascope CS41 DIFF"}));

    const std::vector<TDemoModelActionRow> generators = DemoModelActionRows(
        TDemoModelKind::dmGenerator, SupportedDemoScopeTypes(), SupportedDemoGeneratorTypes());
    // Stops the test if the size is wrong, because the elements are indexed next.
    ASSERT_EQ(generators.size(), 2u);
    EXPECT_EQ(generators[0].Tag, 0x101);
    EXPECT_EQ(generators[0].Caption, u"Corvascope CS11");
    // The same model has different numbers in the two masks: CS31 is 12 as a scope but 6 as a
    // generator, which gives 0x106.
    EXPECT_EQ(generators[1].Tag, 0x106);
    EXPECT_EQ(generators[1].Caption, u"Corvascope CS31");
    EXPECT_EQ(generators[1].ImageIndex,
              GetDeviceImageIndex(TScopeType::stCS31, {TDeviceKind::dkGenerator}));

    // A set of one model gives one row with that model's Tag.
    const std::vector<TDemoModelActionRow> one =
        DemoModelActionRows(TDemoModelKind::dmOscilloscope, 1u << 12, 0);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].Tag, 12);
}

// The short-cut page of the help lists exactly the short cuts of the table.
TEST(MainActionTableTest, ShortCutHelpPageListsTheTable)
{
    std::ifstream in(std::string(KELVARA_HELP_FOLDER) + "/46.html");
    ASSERT_TRUE(in);
    // Braces are needed here: with parentheses the line could be parsed as the declaration of a
    // function.
    const std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::set<TShortCut> listed;
    for (std::size_t at = page.find("<kbd>"); at != std::string::npos;
         at = page.find("<kbd>", at + 1)) {
        // A tag that is not closed ends the test, since the length below is computed from this
        // position.
        const std::size_t end = page.find("</kbd>", at);
        ASSERT_NE(end, std::string::npos);
        // The opening tag is 5 characters long. For "<kbd>F1</kbd>" found at 0 the closing tag is
        // at 7, so 7 - 0 - 5 = 2 characters are taken.
        const std::string key = page.substr(at + 5, end - at - 5);
        SCOPED_TRACE(key);
        const TShortCut shortCut = TextToShortCut(Utf8ToWide(key));
        EXPECT_NE(shortCut, 0);
        // The result of the insertion is ignored, so the page may mention a short cut more than
        // once.
        listed.insert(shortCut);
    }
    std::set<TShortCut> table;
    for (const TMainActionRow &row : MainActionTable()) {
        if (!row.ShortCut.empty()) {
            table.insert(TextToShortCut(row.ShortCut));
        }
    }
    // Equality works both ways: it fails for a key missing on the page as well as for one the
    // table doesn't have.
    EXPECT_EQ(listed, table);
}

} // namespace
} // namespace kelvara
