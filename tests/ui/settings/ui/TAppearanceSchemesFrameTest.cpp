/*
 * Tests the shared base of the scheme pages through a small page defined here, which edits a look
 * of two colours and one boolean. The base keeps the list of schemes and picks the control for the
 * selected item; the derived page supplies the presets and reads or writes item values in the
 * current scheme. Edits go into a working copy named Unsaved, and the preview object follows the
 * selected scheme. Stored schemes have to be in the ini before the page is loaded, and dialogs are
 * answered by scripts.
 */
#include "ui/settings/ui/TAppearanceSchemesFrame.h"

#include "common/AppIni.h"
#include "common/ComponentRoutines.h"
#include "common/TextTable.h"
#include "platform/rtl/TMemIniFile.h"
#include "support/CatalogueTexts.h"
#include "support/ScriptedDialogs.h"
#include "support/TemporaryFolder.h"
#include "support/TestLookScheme.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/TEditForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace kelvara {
namespace {

using testing::TTestLook;

// The position in this table is the index passed to the item accessors below: 0 and 1 are the
// colours, 2 is the boolean. Reordering it means changing those accessors too.
constexpr std::array<TSchemeItem, 3> TestLookItems{{
    {0x1001E0, TItemType::itColor},
    {0x1001E1, TItemType::itColor},
    {0x1001E3, TItemType::itBoolean},
}};

// A look page over the test look, with a preview object and a count of previews.
class TTestLookFrame : public TAppearanceSchemesFrame
{
public:
    // The factory passed to the base supplies an empty look for each scheme the base needs. The
    // section names, default and presets must be set before Load, which builds the list from them.
    TTestLookFrame()
        : TAppearanceSchemesFrame(nullptr, QStringLiteral("TTestLookFrame"), 0, TestLookItems, [] {
            return std::unique_ptr<TAssignableComponent>(std::make_unique<TTestLook>());
        })
    {
        Schemes().IniSchemeSection = u"LookSchemes";
        Schemes().IniSchemeUseSection = u"Look";
        Schemes().IniUsesItem = u"Uses";
        Schemes().DefaultSchemeName = u"Night";
        Schemes().StandardSchemeNames = {u"Night", u"Paper", u"Fog"};
        FComponentSettings = &Preview;
    }

    TTestLook Preview;

protected:
    void LoadPreset(TAssignableComponent &scheme, std::u16string_view name) override
    {
        testing::LoadTestLookPreset(scheme, name);
    }
    // The cast holds because the factory above makes nothing but TTestLook objects.
    TTestLook &Look() { return static_cast<TTestLook &>(*CurrentScheme()); }
    TColor GetItemColor(std::int32_t index) override
    {
        // Any index other than 0 means the line colour, which is enough because colours are asked
        // for items 0 and 1.
        return static_cast<TColor>(index == 0 ? Look().BackColor : Look().LineColor);
    }
    void SetItemColor(std::int32_t index, TColor color) override
    {
        (index == 0 ? Look().BackColor : Look().LineColor) = static_cast<std::int32_t>(color);
    }
    // The index is ignored since item 2 is the sole boolean.
    bool GetItemBool(std::int32_t) override { return Look().ShowGrid; }
    void SetItemBool(std::int32_t, bool value) override { Look().ShowGrid = value; }
};

class TAppearanceSchemesFrameTest : public ::testing::Test
{
protected:
    TAppearanceSchemesFrameTest()
    {
        UITexts = TJXIDWideStrings();
        test::AddEnglishCatalogueTexts(UITexts);
        // Remembered answers are program-wide, and one left by another test could answer a
        // question in place of the script.
        ClearRememberedAnswers();
        FinalizeAppIni();
        SetAppIniFileName((FFolder.Path() / "Kelvara.ini").u16string());
    }
    ~TAppearanceSchemesFrameTest() override
    {
        ClearRememberedAnswers();
        FinalizeAppIni();
        UITexts = TJXIDWideStrings();
    }
    // Call this after filling FIni. Load gets null, so the page reads from its own IniFile.
    void LoadPage()
    {
        FPage.IniFile = &FIni;
        FPage.Load(nullptr);
        FPage.show();
    }
    // Gives the look held in the page's list, not a copy, so checks see edits at once. The name
    // must be in the list, as the index is used without a test for -1.
    TTestLook &Named(std::u16string_view name)
    {
        return static_cast<TTestLook &>(
            SchemeComponent(FPage.Schemes().Scheme(FPage.Schemes().IndexOf(name))));
    }

    testing::TTemporaryFolder FFolder;
    // Declared before the page, so it is destroyed after the page that points to it.
    TMemIniFile FIni;
    TTestLookFrame FPage;
};

TEST_F(TAppearanceSchemesFrameTest, LoadingShowsThePresetsAndTheItemsControl)
{
    LoadPage();
    // The list is sorted by name, not kept in the order in which the presets were given.
    EXPECT_EQ(FPage.Schemes().Names(), (std::vector<WideString>{u"Fog", u"Night", u"Paper"}));
    EXPECT_EQ(FPage.cbSchemes->currentText(), "Night");
    EXPECT_EQ(FPage.cbItems->count(), 3);
    EXPECT_EQ(FPage.cbItems->maxVisibleItems(), 15);
    EXPECT_EQ(FPage.VisibleModifyControl(), FPage.FColorBtn);
    EXPECT_FALSE(FPage.GetModified());
    // The preview shows the selected scheme.
    EXPECT_EQ(FPage.Preview.LineColor, 0x00FF00);

    FPage.cbItems->setCurrentIndex(2);
    EXPECT_EQ(FPage.VisibleModifyControl(), FPage.FCheckBox);
    EXPECT_TRUE(FPage.FCheckBox->isVisibleTo(&FPage));
    EXPECT_FALSE(FPage.FColorBtn->isVisibleTo(&FPage));
    EXPECT_TRUE(FPage.FCheckBox->isChecked());
    FPage.cbSchemes->setCurrentIndex(FPage.Schemes().IndexOf(u"Paper"));
    EXPECT_FALSE(FPage.FCheckBox->isChecked());
    EXPECT_EQ(FPage.Preview.BackColor, 0xFFFFFF);
}

TEST_F(TAppearanceSchemesFrameTest, EditsOfPresetsAndUserSchemesGoIntoTheWorkingCopy)
{
    // Builds a stored user scheme: a default look with only the background set to 7, written as
    // hex text.
    FIni.WriteString(u"LookSchemes", u"Mine", [] {
        TTestLook look;
        look.BackColor = 7;
        return ComponentToHex(look);
    }());
    LoadPage();
    testing::TScriptedDialogs dialogs;
    // Plays the colour dialog: it receives the current colour, changes it in place and returns
    // true for an accepted choice.
    dialogs.OnSelectColor = [](TColor &color) {
        EXPECT_EQ(color, 0x000000u); // Night's background
        color = 0x0000FF;
        return true;
    };
    FPage.FColorBtn->click();
    EXPECT_EQ(FPage.Schemes().Names(),
              (std::vector<WideString>{u"Fog", u"Mine", u"Night", u"Paper", u"Unsaved"}));
    EXPECT_EQ(FPage.cbSchemes->currentText(), "Unsaved");
    EXPECT_EQ(Named(u"Unsaved").BackColor, 0x0000FF);
    // The preset itself must stay as it was; the new colour lives in the working copy.
    EXPECT_EQ(Named(u"Night").BackColor, 0);
    EXPECT_EQ(FPage.Preview.BackColor, 0x0000FF);
    EXPECT_TRUE(FPage.GetModified());
    EXPECT_TRUE(FPage.btDelete->isEnabled());

    // A user scheme keeps its values; the edit replaces the working copy's.
    FPage.cbSchemes->setCurrentIndex(FPage.Schemes().IndexOf(u"Mine"));
    FPage.cbItems->setCurrentIndex(2);
    FPage.FCheckBox->click();
    EXPECT_EQ(FPage.cbSchemes->currentText(), "Unsaved");
    EXPECT_FALSE(Named(u"Mine").ShowGrid);
    EXPECT_TRUE(Named(u"Unsaved").ShowGrid);
    // The 7 comes from Mine. It shows that the earlier working copy with background 0x0000FF was
    // replaced as a whole, not just given the new grid value.
    EXPECT_EQ(Named(u"Unsaved").BackColor, 7);
}

TEST_F(TAppearanceSchemesFrameTest, SaveAsOfTheWorkingCopyStoresItUnderTheNameAtOnce)
{
    // The working copy is stored under its name with a leading \x7F character, which keeps it
    // apart from a user scheme's key; the list shows it as Unsaved.
    FIni.WriteString(u"LookSchemes", u"\x7FUnsaved", [] {
        TTestLook look;
        look.LineColor = 5;
        return ComponentToHex(look);
    }());
    FIni.WriteString(u"Look", u"Uses", u"\x7FUnsaved");
    LoadPage();
    testing::TScriptedDialogs dialogs;
    // Fog is a preset name, so the first OK is refused with one message and the form stays open;
    // Green is then accepted.
    dialogs.OnEditForm = [](TEditForm &form) {
        EXPECT_EQ(form.Caption, UITexts.GetItem(0x1001E3));
        EXPECT_EQ(form.EditText, u"");
        form.EditText = u"Fog";
        EXPECT_FALSE(form.OKClicked());
        form.EditText = u"Green";
        return form.OKClicked() ? mrOk : mrCancel;
    };
    FPage.btSaveAs->click();
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text, UITexts.GetItem(0x10028D));
    EXPECT_EQ(FPage.cbSchemes->currentText(), "Green");
    // Just one key is left: saving under a name also removes the stored working copy, without
    // waiting for OK of a window.
    EXPECT_EQ(FIni.ReadSection(u"LookSchemes"), std::vector<WideString>{u"Green"});
    EXPECT_FALSE(FPage.GetModified());
}

TEST_F(TAppearanceSchemesFrameTest, CancelPutsTheFirstLoadedSchemeBackAndApplies)
{
    LoadPage();
    int applied = 0;
    // TNotifyEvent binds an object and one of its methods, so the counter has to be a TObject and
    // not a lambda.
    struct TCounter : TObject
    {
        int *Count;
        void Applied(TObject *) { ++*Count; }
    } counter;
    counter.Count = &applied;
    FPage.OnApply = TNotifyEvent(&counter, &TCounter::Applied);
    // Hands over a picked colour directly, without a dialog. Item 0 is selected, so this changes
    // Night's background from 0 in a working copy.
    FPage.ItemColorPicked(0x123456);
    FPage.Cancel();
    EXPECT_EQ(static_cast<TTestLook &>(*FPage.CurrentScheme()).BackColor, 0);
    EXPECT_EQ(FPage.Preview.BackColor, 0);
    // Here Cancel applies even though Apply was never called.
    EXPECT_EQ(applied, 1);
}

} // namespace
} // namespace kelvara
