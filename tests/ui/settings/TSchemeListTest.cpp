/*
 * Exercises a list of named schemes that mixes built-in presets, user schemes from an ini and one
 * working copy called "Unsaved". The tests load the list from an in-memory ini, select, edit,
 * rename or delete entries, and then compare the names, the selection and the ini keys. Editing a
 * protected scheme goes to the working copy, which is stored under a key with a leading control
 * character. Some operations change the ini at once when they are given one, and others wait for
 * Save.
 */
#include "ui/settings/TSchemeList.h"

#include "common/ComponentRoutines.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemIniFile.h"
#include "support/TestLookScheme.h"
#include "ui/settings/SchemeStorage.h"
#include "ui/settings/TComponentSchemeKind.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace kelvara {
namespace {

using testing::LoadTestLookPreset;
using testing::TTestLook;

// The ini key of the working copy, listed as plain "Unsaved". The hex escape ends at U because U
// is no hex digit; a name starting with A to F would be swallowed by the escape.
const WideString UnsavedKey = u"\x7FUnsaved";

// Sets up a list with three presets and "Night" as the default, but does not load it. A test fills
// FIni first and then calls Load itself.
class TSchemeListTest : public ::testing::Test
{
protected:
    TSchemeListTest()
        : FKind([] { return std::make_unique<TTestLook>(); }, &LoadTestLookPreset)
        , FList(FKind)
    {
        FList.IniSchemeSection = u"LookSchemes";
        FList.IniSchemeUseSection = u"Look";
        FList.IniUsesItem = u"Uses";
        FList.DefaultSchemeName = u"Night";
        FList.StandardSchemeNames = {u"Night", u"Paper", u"Fog"};
    }

    // The cast holds because the factory given to FKind creates TTestLook objects and nothing
    // else.
    TTestLook &Look(std::int32_t index)
    {
        return static_cast<TTestLook &>(SchemeComponent(FList.Scheme(index)));
    }
    // The name must be in the list, since IndexOf gives -1 for an unknown one and that would be
    // passed on as an index.
    TTestLook &Named(std::u16string_view name) { return Look(FList.IndexOf(name)); }
    // Builds the stored form of a look with the same conversion the expected ini values are
    // compared with, so tests need no literal hex text.
    static WideString Hex(std::int32_t back, std::int32_t line, bool grid)
    {
        TTestLook look;
        look.BackColor = back;
        look.LineColor = line;
        look.ShowGrid = grid;
        return ComponentToHex(look);
    }

    // Has to stay declared before FList, because members are constructed in declaration order and
    // FList is constructed from it.
    TComponentSchemeKind FKind;
    TSchemeList FList;
    TMemIniFile FIni;
};

TEST_F(TSchemeListTest, WithoutStoredSchemesThePresetsAreListedSortedWithTheDefaultSelected)
{
    FList.Load(FIni);
    EXPECT_EQ(FList.Names(), (std::vector<WideString>{u"Fog", u"Night", u"Paper"}));
    EXPECT_EQ(FList.SelectedName(), u"Night");
    EXPECT_EQ(Named(u"Paper").BackColor, 0xFFFFFF);
    // The selected entry is the preset "Night", and presets cannot be deleted.
    EXPECT_FALSE(FList.CanDelete());
}

TEST_F(TSchemeListTest, LoadingKeepsTheWorkingCopyDropsOtherHiddenKeysAndSelectsTheChoice)
{
    // The keys are written out of order and with mixed case to show that the list sorts them
    // itself. The key with the control character that is not the working copy's must not appear.
    FIni.WriteString(u"LookSchemes", u"zebra", Hex(1, 2, false));
    FIni.WriteString(u"LookSchemes", UnsavedKey, Hex(3, 4, true));
    FIni.WriteString(u"LookSchemes", u"\x7FOther", Hex(5, 6, true));
    // A value under a preset's own name overrides the preset.
    FIni.WriteString(u"LookSchemes", u"Paper", Hex(7, 8, true));
    FIni.WriteString(u"LookSchemes", u"Alpha", u"");

    struct TCase
    {
        const char16_t *Stored;
        const char16_t *Selected;
    };
    // The stored choice is the raw key for the working copy, and its case does not matter: "ZEBRA"
    // selects "zebra".
    const TCase cases[] = {
        {u"\x7FUnsaved", u"Unsaved"},
        {u"ZEBRA", u"zebra"},
        // A name that is not listed selects the first entry, not the default.
        {u"Gone", u"Alpha"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Stored));
        FIni.WriteString(u"Look", u"Uses", c.Stored);
        // The same list is loaded again for each case and must show the same six names, so loading
        // replaces the entries and does not add to them.
        FList.Load(FIni);
        EXPECT_EQ(
            FList.Names(),
            (std::vector<WideString>{u"Alpha", u"Fog", u"Night", u"Paper", u"Unsaved", u"zebra"}));
        EXPECT_EQ(FList.SelectedName(), c.Selected);
    }
    EXPECT_EQ(Named(u"Unsaved").LineColor, 4);
    EXPECT_EQ(Named(u"zebra").BackColor, 1);
    EXPECT_EQ(Named(u"Paper").BackColor, 7);
    // An empty stored value falls back to the preset of that name; there is none here.
    EXPECT_EQ(Named(u"Alpha").LineColor, 0);
}

TEST_F(TSchemeListTest, ADamagedStoredValueKeepsThePropertiesReadBeforeTheDamage)
{
    const WideString good = Hex(0x123456, 0x654321, true);
    // The hex digits spell "Line", the start of the LineColor property name. BackColor stands
    // before the cut and is still read as 0x123456, while LineColor keeps its initial 0.
    const WideString cut = good.substr(0, good.find(u"4C696E65")); // before "Line"
    FIni.WriteString(u"LookSchemes", u"Cut", cut + u"ZZ");
    FIni.WriteString(u"LookSchemes", u"Garbage", u"not hexadecimal at all");
    FList.Load(FIni);
    EXPECT_EQ(Named(u"Cut").BackColor, 0x123456);
    EXPECT_EQ(Named(u"Cut").LineColor, 0);
    EXPECT_EQ(Named(u"Garbage").BackColor, 0);
}

TEST_F(TSchemeListTest, EditingAPresetGoesIntoTheWorkingCopyAtItsSortedPlace)
{
    FList.Load(FIni);
    // The selected preset is copied into a new working copy, which becomes the selection. The copy
    // keeps Night's back colour of 0, and Night itself keeps its line colour.
    auto &edited = static_cast<TTestLook &>(SchemeComponent(FList.GetEditableScheme()));
    edited.LineColor = 0x0000FF;
    EXPECT_EQ(FList.Names(), (std::vector<WideString>{u"Fog", u"Night", u"Paper", u"Unsaved"}));
    EXPECT_EQ(FList.SelectedName(), u"Unsaved");
    EXPECT_EQ(Named(u"Unsaved").BackColor, 0);
    EXPECT_EQ(Named(u"Night").LineColor, 0x00FF00);
    // A further edit changes the working copy itself.
    EXPECT_EQ(&FList.GetEditableScheme(), &FList.Scheme(3));

    FList.Save(FIni, /*allEntries=*/true);
    // Only the working copy is written. Presets are built in and get no key unless a user scheme
    // overrides them.
    EXPECT_EQ(FIni.ReadSection(u"LookSchemes"), std::vector<WideString>{UnsavedKey});
    EXPECT_EQ(FIni.ReadString(u"Look", u"Uses", u""), UnsavedKey);
    // A second list has to find the working copy from the ini alone. It needs no default name
    // because the ini already holds a choice.
    TSchemeList reread(FKind);
    reread.IniSchemeSection = FList.IniSchemeSection;
    reread.IniSchemeUseSection = FList.IniSchemeUseSection;
    reread.IniUsesItem = FList.IniUsesItem;
    reread.StandardSchemeNames = FList.StandardSchemeNames;
    reread.Load(FIni);
    EXPECT_EQ(reread.SelectedName(), u"Unsaved");
    EXPECT_EQ(static_cast<TTestLook &>(SchemeComponent(*reread.CurrentScheme())).LineColor,
              0x0000FF);
}

TEST_F(TSchemeListTest, UserSchemesAreProtectedOnlyWhenAsked)
{
    FIni.WriteString(u"LookSchemes", u"Mine", Hex(1, 2, false));
    FIni.WriteString(u"Look", u"Uses", u"Mine");
    FList.Load(FIni);
    // By default user schemes are protected like presets, so the edit lands in "Unsaved" with
    // Mine's line colour of 2, and Mine keeps its back colour of 1.
    static_cast<TTestLook &>(SchemeComponent(FList.GetEditableScheme())).BackColor = 9;
    EXPECT_EQ(FList.SelectedName(), u"Unsaved");
    EXPECT_EQ(Named(u"Mine").BackColor, 1);
    EXPECT_EQ(Named(u"Unsaved").LineColor, 2);

    // The edit above moved the selection to the working copy, so "Mine" has to be selected again
    // before it can be edited in place.
    FList.SetItemIndex(FList.IndexOf(u"Mine"));
    static_cast<TTestLook &>(SchemeComponent(FList.GetEditableScheme(/*protectUserSchemes=*/false)))
        .BackColor = 11;
    EXPECT_EQ(FList.SelectedName(), u"Mine");
    EXPECT_EQ(Named(u"Mine").BackColor, 11);
    EXPECT_EQ(Named(u"Unsaved").BackColor, 9);
}

TEST_F(TSchemeListTest, SchemeNamesForSaveAs)
{
    FIni.WriteString(u"LookSchemes", u"Mine", Hex(1, 2, false));
    FList.Load(FIni);
    (void)FList.GetEditableScheme();
    using C = TSchemeList::TNameCheck;
    // A preset's exact name and the working copy's name are refused. Spelled in another case,
    // "night" counts as an existing scheme instead, as does "mine" for a user scheme.
    const std::pair<const char16_t *, C> cases[] = {
        {u"", C::ncRefused},
        {u"Night", C::ncRefused},
        {u"Unsaved", C::ncRefused},
        {u"night", C::ncExistingScheme},
        {u"mine", C::ncExistingScheme},
        {u"Yours", C::ncAccepted},
    };
    for (const auto &[name, expected] : cases) {
        SCOPED_TRACE(WideToUtf8(name));
        EXPECT_EQ(FList.CheckSchemeName(name), expected);
    }
    // SaveAs enforces the rule too: a refused name throws and is not silently ignored.
    EXPECT_THROW(FList.SaveAs(u"Fog", &FIni), EArgumentException);
}

TEST_F(TSchemeListTest, SaveAsOfTheWorkingCopyRenamesItAndUpdatesTheIniAtOnce)
{
    FIni.WriteString(u"LookSchemes", UnsavedKey, Hex(3, 4, true));
    FIni.WriteString(u"Look", u"Uses", UnsavedKey);
    FList.Load(FIni);
    const TSchemeObject *workingCopy = FList.CurrentScheme();
    EXPECT_TRUE(FList.SaveAs(u"Blue", &FIni));
    EXPECT_EQ(FList.Names(), (std::vector<WideString>{u"Blue", u"Fog", u"Night", u"Paper"}));
    EXPECT_EQ(FList.SelectedName(), u"Blue");
    // The same object stays selected, so the working copy is renamed and moved, not copied. Its
    // old key therefore disappears from the ini below.
    EXPECT_EQ(FList.CurrentScheme(), workingCopy);
    EXPECT_EQ(FIni.ReadSection(u"LookSchemes"), std::vector<WideString>{u"Blue"});
    EXPECT_EQ(FIni.ReadString(u"LookSchemes", u"Blue", u""), Hex(3, 4, true));
}

TEST_F(TSchemeListTest, SaveAsOverAnExistingUserSchemeKeepsTheNameOnce)
{
    FIni.WriteString(u"LookSchemes", u"Mine", Hex(1, 2, false));
    FIni.WriteString(u"LookSchemes", UnsavedKey, Hex(3, 4, true));
    // Two sources are saved over "Mine": the working copy, which is renamed, and a preset, which
    // is copied. Neither may leave "Mine" listed twice.
    for (const char16_t *selected : {u"Unsaved", u"Fog"}) {
        SCOPED_TRACE(WideToUtf8(selected));
        // The previous round saved without an ini, so loading again brings back the original
        // entries.
        FList.Load(FIni);
        FList.SetItemIndex(FList.IndexOf(selected));
        // Noted before SaveAs so that the result can be compared with the source look, which is 3
        // for the working copy.
        const std::int32_t back =
            static_cast<TTestLook &>(SchemeComponent(*FList.CurrentScheme())).BackColor;
        // Without an ini the caller marks the page modified.
        EXPECT_FALSE(FList.SaveAs(u"Mine", nullptr));
        const auto names = FList.Names();
        EXPECT_EQ(std::count(names.begin(), names.end(), u"Mine"), 1);
        EXPECT_EQ(FList.SelectedName(), u"Mine");
        EXPECT_EQ(Named(u"Mine").BackColor, back);
    }
}

TEST_F(TSchemeListTest, SaveAsOfAPresetAddsACopyAtItsSortedPlace)
{
    FList.Load(FIni);
    FList.SetItemIndex(FList.IndexOf(u"Paper"));
    EXPECT_TRUE(FList.SaveAs(u"Grey", &FIni));
    EXPECT_EQ(FList.Names(), (std::vector<WideString>{u"Fog", u"Grey", u"Night", u"Paper"}));
    EXPECT_EQ(FList.ItemIndex(), 1);
    EXPECT_EQ(Named(u"Grey").BackColor, 0xFFFFFF);
    // "Paper" has moved from index 2 to 3 to make room for "Grey". Different addresses mean that
    // editing the copy cannot change the preset.
    EXPECT_NE(&FList.Scheme(1), &FList.Scheme(3));
    EXPECT_EQ(FIni.ReadString(u"LookSchemes", u"Grey", u""), Hex(0xFFFFFF, 0, false));
}

TEST_F(TSchemeListTest, DeleteSelectsTheDefaultAndRemovesTheKeyAtOnce)
{
    FIni.WriteString(u"LookSchemes", u"Mine", Hex(1, 2, false));
    FIni.WriteString(u"LookSchemes", UnsavedKey, Hex(3, 4, true));
    const std::pair<const char16_t *, const char16_t *> cases[] = {{u"Mine", u"Mine"},
                                                                   {u"Unsaved", u"\x7FUnsaved"}};
    for (const auto &[name, key] : cases) {
        SCOPED_TRACE(WideToUtf8(name));
        // The choice must be stored as the ini key, so the working copy needs its prefixed key
        // while "Mine" is stored as it is.
        FIni.WriteString(u"Look", u"Uses", name == WideString(u"Unsaved") ? UnsavedKey : name);
        FList.Load(FIni);
        ASSERT_EQ(FList.SelectedName(), name);
        EXPECT_TRUE(FList.DeleteSelected(&FIni));
        EXPECT_EQ(FList.SelectedName(), u"Night");
        EXPECT_EQ(FList.IndexOf(name), -1);
        EXPECT_FALSE(FIni.ValueExists(u"LookSchemes", key));
    }
    // Presets cannot be deleted.
    EXPECT_FALSE(FList.DeleteSelected(&FIni));
    // Both user entries are gone after the two rounds, which leaves the three presets.
    EXPECT_EQ(FList.Count(), 3);
}

TEST_F(TSchemeListTest, SavingWritesOnlyUserSchemesAndForgetsARemovedWorkingCopy)
{
    FIni.WriteString(u"LookSchemes", u"Mine", Hex(1, 2, false));
    FIni.WriteString(u"LookSchemes", u"Other", Hex(5, 6, false));
    FIni.WriteString(u"LookSchemes", UnsavedKey, Hex(3, 4, true));
    FIni.WriteString(u"Look", u"Uses", u"Other");
    FList.Load(FIni);
    FList.SetItemIndex(FList.IndexOf(u"Unsaved"));
    // Without an ini the removal stays in memory, and the key remains until a full save.
    ASSERT_TRUE(FList.DeleteSelected(nullptr));
    // Changes "Mine" directly, without selecting it or going through the working copy, so that an
    // entry other than the selected one has unsaved changes.
    static_cast<TTestLook &>(SchemeComponent(FList.Scheme(FList.IndexOf(u"Mine")))).BackColor = 10;
    FList.SetItemIndex(FList.IndexOf(u"Other"));

    TMemIniFile selectedOnly;
    // Gives the partial save its own copy of the ini, so the full save below still starts from the
    // original text.
    selectedOnly.SetText(FIni.GetText());
    // Only the selected "Other" is written. The changed "Mine" keeps its old value in the ini, and
    // the key of the removed working copy stays.
    FList.Save(selectedOnly, /*allEntries=*/false);
    EXPECT_EQ(selectedOnly.ReadString(u"LookSchemes", u"Mine", u""), Hex(1, 2, false));
    EXPECT_TRUE(selectedOnly.ValueExists(u"LookSchemes", UnsavedKey));

    FList.Save(FIni, /*allEntries=*/true);
    EXPECT_EQ(FIni.ReadSection(u"LookSchemes"), (std::vector<WideString>{u"Mine", u"Other"}));
    EXPECT_EQ(FIni.ReadString(u"LookSchemes", u"Mine", u""), Hex(10, 2, false));
    EXPECT_EQ(FIni.ReadString(u"Look", u"Uses", u""), u"Other");
}

TEST_F(TSchemeListTest, AResetListShowsThePresetsAndSavingKeepsTheUserSchemes)
{
    FIni.WriteString(u"LookSchemes", u"Mine", Hex(1, 2, false));
    // Loading from an empty ini drops the user schemes from the list but leaves FIni alone. A full
    // save must therefore not take a scheme missing from the list as deleted; only the choice
    // changes, to "Night".
    FList.Load(TMemIniFile());
    EXPECT_EQ(FList.Names(), (std::vector<WideString>{u"Fog", u"Night", u"Paper"}));
    FList.Save(FIni, /*allEntries=*/true);
    EXPECT_EQ(FIni.ReadString(u"LookSchemes", u"Mine", u""), Hex(1, 2, false));
    EXPECT_EQ(FIni.ReadString(u"Look", u"Uses", u""), u"Night");
}

} // namespace
} // namespace kelvara
