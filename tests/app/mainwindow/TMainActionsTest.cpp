/*
 * Creates the main window's actions from their table and checks their properties, their menus and
 * their short cuts. A test picks the conditions, makes a TMainActions, creates some or all rows
 * and, where menus matter, lays a TMainMenuBar over them. The recording handler appends the object
 * name of each action that runs to Ran, so a test can compare what was executed and in which
 * order. Menus are flattened into one line of names, so a whole tree is compared as a string.
 */
#include "app/mainwindow/TMainActions.h"

#include "app/mainwindow/TMainMenuBar.h"
#include "common/ShortCutRoutines.h"
#include "common/TextTable.h"
#include "platform/rtl/Exception.h"
#include "support/CatalogueTexts.h"
#include "ui/base/ActionImages.h"
#include "ui/base/OwnActionManager.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TOwnActionManager.h"
#include "ui/base/TTBOwnMenuItem.h"

#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace kelvara {
namespace {

// The shown entries of a menu: names, "-" for separators, a submenu's entries in brackets.
std::string Shown(const QMenu *menu)
{
    std::string line;
    for (const QAction *action : menu->actions()) {
        // Hidden entries leave no trace, hidden separators included; the blank is put before an
        // entry rather than after it, so skipping one cannot double it.
        if (!action->isVisible()) {
            continue;
        }
        if (!line.empty()) {
            line += ' ';
        }
        line += action->isSeparator() ? std::string("-") : action->objectName().toStdString();
        if (action->menu() != nullptr && !action->isSeparator()) {
            line += "[" + Shown(action->menu()) + "]";
        }
    }
    return line;
}

// The visible top-level menus by object name, without going down into their entries.
std::string ShownMenus(const QMenuBar &bar)
{
    std::string line;
    for (const QAction *action : bar.actions()) {
        if (action->isVisible()) {
            line += (line.empty() ? "" : " ") + action->objectName().toStdString();
        }
    }
    return line;
}

class TMainActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::FillTextTablesFromCatalogue();
        // The captions expected below are worked out for language 1033, so the actions have to be
        // created under the same one.
        UILanguage = 1033;
    }
    void TearDown() override
    {
        // The actions go before the text tables are emptied.
        FActions.reset();
        UITexts = TJXIDWideStrings();
        EnglishTexts = TJXIDWideStrings();
    }

    // The new set is constructed before the assignment drops the old one, so a test that makes
    // several sets resets FActions in between.
    void MakeActions(const TMainActionConditions &conditions)
    {
        FActions = std::make_unique<TMainActions>(FOwner, *FHidden, conditions);
    }
    // The object name includes the index where the action has one, as in "FAcSelectInstrument9".
    // The handler keeps a pointer to the fixture, which outlives the actions.
    TMainActions::THandler Record()
    {
        return [this](TJXAction &sender) { Ran.push_back(sender.objectName().toStdString()); };
    }
    // Every action of the table, the demonstration parents with two models each.
    void CreateAll()
    {
        for (const TMainActionRow &row : MainActionTable()) {
            // These two rows need a list of models and are made after the loop by
            // CreateWithSubActions.
            if (row.Name == "FAcCreateDemoInstrument" || row.Name == "FAcCreateDemoGenerator") {
                continue;
            }
            // A row for any index is created once, with index 0 standing for the rest. The caption
            // "Given" and the picture 7 count just for rows whose caption is given by the caller.
            const std::int32_t index = row.Index == kAnyIndex ? 0 : row.Index;
            FActions->Create(row.Name, index, u"Given", 7, Record());
        }
        // In each model the second value picks the object picture and the third is the tag, which
        // also ends the object name: {B, 2, 12} becomes FAcCreateDemoInstrument12 with picture 2,
        // and 0x101 becomes FAcCreateDemoGenerator257.
        FActions->CreateWithSubActions(
            "FAcCreateDemoInstrument", {{u"A", 1, 1}, {u"B", 2, 12}}, Record());
        FActions->CreateWithSubActions(
            "FAcCreateDemoGenerator", {{u"A", 3, 0x101}, {u"B", 4, 0x106}}, Record());
    }

    QWidget FOwner;
    // Owned by FOwner through Qt's parent link. FActions is declared later and so destroyed
    // earlier, while both objects it was given still exist.
    TOwnActionManager *FHidden = new TOwnActionManager(&FOwner);
    std::unique_ptr<TMainActions> FActions;
    std::vector<std::string> Ran;
};

// A list of `count` plain 16-pixel pictures, picture i of colour `colour`(i).
template <class TColour>
void FillList(TJxImageList &list, std::int32_t count, TColour colour)
{
    for (std::int32_t i = 0; i < count; ++i) {
        QImage picture(16, 16, QImage::Format_ARGB32);
        picture.fill(colour(i));
        list.AddImage(picture);
    }
}

// One pixel from the middle is enough, as the test pictures are filled with a single colour.
QRgb IconColour(const QAction &action)
{
    return action.icon().pixmap(16, 16).toImage().pixel(8, 8);
}

TEST_F(TMainActionsTest, ActionsTakeTheMainPicturesAndSubActionsTheObjectPictures)
{
    MakeActions({true, true, true, true, true});
    TJxImageList main;
    // The colour encodes the picture's index, so a wrong picture shows as a wrong number. The
    // factors keep it within a byte: the last main picture has red 4 * 57 = 228, the last object
    // picture green 10 * 19 = 190.
    FillList(main, 58, [](std::int32_t i) { return qRgb(4 * i, 0, 0); });
    TJxImageList objects;
    FillList(objects, 20, [](std::int32_t i) { return qRgb(0, 10 * i, 0); });
    TActionImages mainImages({&main});
    TActionImages objectImages({&objects});

    // Made before and after the lists are set alike.
    TJXAction &load = FActions->Create("FAcLoad", -1, Record());
    FActions->SetImages(&mainImages, &objectImages);
    TJXAction &exit = FActions->Create("FAcExit", -1, Record());
    TJXAction &toolbars = FActions->Create("FAcViewToolbars", 1, Record());
    FActions->CreateWithSubActions(
        "FAcCreateDemoInstrument", {{u"A", 1, 1}, {u"B", 2, 12}}, Record());
    // Red 172 is picture 43, given to an action that existed before SetImages; red 112 is picture
    // 28, given to one created afterwards.
    EXPECT_EQ(IconColour(load), qRgb(4 * 43, 0, 0));
    EXPECT_EQ(IconColour(exit), qRgb(4 * 28, 0, 0));
    EXPECT_TRUE(toolbars.icon().isNull());
    const std::vector<TJXAction *> models =
        FActions->SubActions(*FActions->Find("FAcCreateDemoInstrument"));
    ASSERT_EQ(models.size(), 2u);
    // The models carry the picture numbers 1 and 2, hence green 10 and 20. They come from the
    // object list; the main list would have given red.
    EXPECT_EQ(IconColour(*models[0]), qRgb(0, 10, 0));
    EXPECT_EQ(IconColour(*models[1]), qRgb(0, 20, 0));
}

TEST_F(TMainActionsTest, EveryRowBecomesItsAction)
{
    const TMainActionConditions all{true, true, true, true, true};
    MakeActions(all);
    CreateAll();
    for (const TMainActionRow &row : MainActionTable()) {
        const std::int32_t index = row.Index == kAnyIndex ? 0 : row.Index;
        SCOPED_TRACE(std::string(row.Name) + "[" + std::to_string(index) + "]");
        TJXAction *action = FActions->Find(row.Name, index);
        ASSERT_NE(action, nullptr);
        // Compares addresses, so the action must refer to the table's own row and not to a copy of
        // it.
        EXPECT_EQ(FActions->RowOf(*action), &row);
        if (row.Name == "FAcCreateDemoInstrument" || row.Name == "FAcCreateDemoGenerator") {
            EXPECT_TRUE(action->isEnabled());
            continue;
        }
        // A row with a given caption shows what CreateAll passed in; the others build theirs from
        // the row, the index and the text tables.
        const WideString caption = row.Caption == TMainCaption::mcGiven
                                       ? WideString(u"Given")
                                       : MainActionCaption(row, index, 1033, UITexts, EnglishTexts);
        EXPECT_EQ(action->text(), ToQString(caption));
        EXPECT_EQ(action->ImageIndex, row.Caption == TMainCaption::mcGiven ? 7 : row.ImageIndex);
        // The row's text is turned into a key code and back, so that both sides use the same
        // spelling of the keys.
        EXPECT_EQ(action->shortcut().toString(),
                  ToQString(ShortCutToText(TextToShortCut(row.ShortCut))));
        EXPECT_EQ(action->Tag, MainActionTag(row, index));
        const TMainActionInitialState state = MainActionInitialState(row.State, index, all);
        EXPECT_EQ(action->isEnabled(), state.Enabled);
        EXPECT_EQ(action->isVisible(), state.Visible);
        EXPECT_EQ(action->isCheckable(), state.Checkable);
        EXPECT_EQ(action->Category.isEmpty(), row.HiddenCategory.empty());
        // Triggering a disabled QAction runs nothing, so those are left out. Ran is cleared first:
        // the action must record its own name exactly once.
        if (action->isEnabled()) {
            Ran.clear();
            action->trigger();
            EXPECT_EQ(Ran, std::vector<std::string>{action->objectName().toStdString()});
        }
    }
    // Examples with their words.
    EXPECT_EQ(FActions->Find("FAcLoad")->text(), ToQString(UITexts.GetItem(0x1000B6) + u"..."));
    EXPECT_EQ(FActions->Find("FAcLoad")->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_FALSE(FActions->Find("FAcReload")->isEnabled());
    // The index counts from 0 and the caption from 1, so index 9 reads "10".
    EXPECT_EQ(FActions->Find("FAcSelectInstrument", 9)->text(),
              ToQString(UITexts.GetItem(0x1000E4) + u" 10"));
    EXPECT_EQ(FActions->Find("FAcSelectInstrument", 9)->Category,
              QStringLiteral("InstrumentSelection"));
    EXPECT_EQ(FActions->Find("FAcSelectLanguage")->text(),
              ToQString(UITexts.GetItem(0x100175) + u"..."));
}

TEST_F(TMainActionsTest, FindAndCreateRefuseWhatTheTableDoesNotHave)
{
    MakeActions({});
    // Find returns null for a row that is in the table but has no action yet; it does not create
    // one.
    EXPECT_EQ(FActions->Find("FAcExit"), nullptr);
    FActions->Create("FAcExit", -1, Record());
    EXPECT_NE(FActions->Find("FAcExit"), nullptr);
    // Three refusals: a second action for the same row and index, a name the table lacks, and an
    // index outside the row's range.
    EXPECT_THROW(FActions->Create("FAcExit", -1, Record()), Exception);
    EXPECT_THROW(FActions->Create("FAcNoSuchAction", -1, Record()), Exception);
    EXPECT_THROW(FActions->Create("FAcViewToolbars", 6, Record()), Exception);
    // Made without a handler, an action stays disabled.
    EXPECT_FALSE(FActions->Create("FAcAbout", -1, nullptr).isEnabled());
    EXPECT_EQ(FActions->Indices("FAcViewToolbars"), std::vector<std::int32_t>{});
    // Created in the order 3, 1 and listed as 1, 3: the indices come back sorted, and those not
    // created are missing.
    FActions->Create("FAcViewToolbars", 3, Record());
    FActions->Create("FAcViewToolbars", 1, Record());
    EXPECT_EQ(FActions->Indices("FAcViewToolbars"), (std::vector<std::int32_t>{1, 3}));
}

TEST_F(TMainActionsTest, MenusShowTheTreeOverTheMadeActions)
{
    MakeActions({true, true, true, true, true});
    CreateAll();
    QMenuBar bar;
    TMainMenuBar menus(bar, *FActions, /*recentFilesEmbedded=*/true, /*recentFilesShown=*/true);
    // Reads the menu anew on each call, so later changes of visibility show up without rebuilding
    // the menu bar.
    const auto menu = [&](const char *name) { return Shown(menus.Item(name)->SubItems()); };
    EXPECT_EQ(ShownMenus(bar), "tbiFile tbiInstrument tbiView tbiQuick tbiTools tbiHelp");
    EXPECT_EQ(menus.Item("tbiFile")->text(), ToQString(u"&" + UITexts.GetItem(0x1000B5)));
    // The direct print stays on the toolbars: its menu item is hidden while it is visible.
    EXPECT_TRUE(FActions->Find("FAcPrintDirect")->isVisible());
    EXPECT_EQ(menu("tbiFile"),
              "FAcLoad FAcLoadMeasurementTemplate FAcLoadIndex FAcReload - FAcSaveDesktop "
              "FAcSaveDesktopAs FAcEmail FAcSaveGraphImage - FAcCloseFile - FAcPageSetup "
              "FAcPrintDialog FAcPrintPreview - FAcExit");
    EXPECT_EQ(menu("tbiInstrument"),
              "FAcCreateDemoInstrument[FAcCreateDemoInstrument1 FAcCreateDemoInstrument12] "
              "FAcCreateDemoGenerator[FAcCreateDemoGenerator257 FAcCreateDemoGenerator262] "
              "FAcCreateCombiDialog FAcInstrumentsInfo");
    EXPECT_EQ(menu("tbiView"),
              "tbiViewToolbars[FAcViewToolbars1 FAcViewToolbars2 FAcViewToolbars3 "
              "FAcViewToolbars4 FAcViewToolbars5] FAcViewObjectTree");
    EXPECT_EQ(menu("tbiQuick"),
              "FAcQuickFunctions0 FAcQuickFunctions1 FAcQuickFunctions2 FAcQuickFunctions3 "
              "FAcQuickFunctions4 - FAcQuickFunctions5 FAcQuickFunctions6 FAcQuickFunctions7 "
              "FAcQuickFunctions8");
    EXPECT_EQ(menu("tbiTools"),
              "FAcMathFunctionRoot[FAcQuickFunctions9 FAcQuickFunctions10 FAcQuickFunctions11 "
              "FAcQuickFunctions12 FAcQuickFunctions13 FAcQuickFunctions14] - "
              "tbiColorSchemes[FAcColorSchemes0 FAcColorSchemes1 FAcColorSchemes2 "
              "FAcColorSchemes3 FAcColorSchemes4 FAcColorSchemes5] "
              "tbiInstrumentToolbarSchemes[FAcInstrumentToolbarSchemes0] FAcSelectLanguage "
              "FAcSettings");
    EXPECT_EQ(menu("tbiHelp"),
              "FAcManual FAcQuickReference FAcHelp FAcHotkeys FAcCheckForUpdates FAcAbout");

    // A command that becomes visible later shows in its menu with its separators.
    FActions->Find("FAcCreateCombiDirect")->setVisible(true);
    // Searches for the two neighbours instead of the whole line: the direct command must stand
    // immediately before the dialog command.
    EXPECT_EQ(menu("tbiInstrument").find("FAcCreateCombiDirect FAcCreateCombiDialog")
                  == std::string::npos,
              false);
    // A menu item runs its action.
    Ran.clear();
    menus.Item("tbiFile")->SubItems()->actions().front()->trigger();
    EXPECT_EQ(Ran, std::vector<std::string>{"FAcLoad"});
}

TEST_F(TMainActionsTest, WithoutTheirFoldersAndDocumentsCommandsStayAwayOrDisabled)
{
    MakeActions({});
    CreateAll();
    QMenuBar bar;
    TMainMenuBar menus(bar, *FActions, true, true);
    // Searching backwards from position 0 can match at the start alone, so this is a test for a
    // prefix.
    EXPECT_EQ(Shown(menus.Item("tbiFile")->SubItems()).rfind("FAcLoad FAcReload - ", 0), 0u);
    EXPECT_EQ(Shown(menus.Item("tbiHelp")->SubItems()),
              "FAcManual FAcHelp FAcHotkeys FAcCheckForUpdates FAcAbout");
    // Without their documents these entries stay in the menu, disabled, whereas the quick
    // reference is missing from it altogether.
    EXPECT_FALSE(FActions->Find("FAcManual")->isEnabled());
    EXPECT_FALSE(FActions->Find("FAcHelp")->isEnabled());
    EXPECT_FALSE(FActions->Find("FAcHotkeys")->isEnabled());

    // A short cut acts only while its action is enabled.
    Ran.clear();
    // IsShortCut also runs the action it finds. The refused combination adds nothing to Ran, and
    // the digit 0 reaches the tenth instrument, index 9.
    EXPECT_FALSE(OwnActionManagers().IsShortCut(scCtrl | scShift | 'O'));
    EXPECT_TRUE(OwnActionManagers().IsShortCut(scCtrl | 'O'));
    EXPECT_TRUE(OwnActionManagers().IsShortCut(scCtrl | '0'));
    EXPECT_EQ(Ran, (std::vector<std::string>{"FAcLoad", "FAcSelectInstrument9"}));
}

TEST_F(TMainActionsTest, RecentFilesStandWhereTheSettingsSay)
{
    struct TCase
    {
        bool Embedded;
        bool Shown;
        const char *File;
        int PopupsOfFile;
        int PopupsOfGroup;
    };
    // The embedded flag decides where the files stand and which menu announces its popup; the
    // shown flag decides whether they are visible. The popup counts are therefore the same for
    // both values of shown.
    const TCase cases[] = {
        {true, true, "FAcCloseFile - a.jxs b.jxs - FAcExit", 1, 0},
        {false, true, "FAcCloseFile tbiRecentFiles[a.jxs b.jxs] - FAcExit", 0, 1},
        {true, false, "FAcCloseFile - FAcExit", 1, 0},
        {false, false, "FAcCloseFile - FAcExit", 0, 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.Embedded) + std::to_string(c.Shown));
        MakeActions({});
        FActions->Create("FAcCloseFile", -1, Record());
        FActions->Create("FAcExit", -1, Record());
        QMenuBar bar;
        TMainMenuBar menus(bar, *FActions, c.Embedded, c.Shown);
        int popups = 0;
        menus.OnFileMenuPopup = [&] { ++popups; };
        TTBOwnMenuItem *group = menus.Item("tbiRecentFiles");
        ASSERT_NE(group, nullptr);
        for (const char *name : {"a.jxs", "b.jxs"}) {
            auto *entry = new QAction(QString::fromUtf8(name), group);
            // The name is set on the item that AddSubAction returns, because Shown prints object
            // names and not texts.
            group->AddSubAction(entry)->setObjectName(QString::fromUtf8(name));
        }
        QMenu *file = menus.Item("tbiFile")->SubItems();
        // The signals are emitted by hand, so no menu has to open. The counter runs on: in the
        // second case it is 0 after the file menu and 1 after the group.
        emit file->aboutToShow();
        EXPECT_EQ(popups, c.PopupsOfFile);
        emit group->SubItems()->aboutToShow();
        EXPECT_EQ(popups, c.PopupsOfFile + c.PopupsOfGroup);
        EXPECT_EQ(Shown(file), c.File);
        // Drops this case's actions before the next turn makes its own on the same owner.
        FActions.reset();
    }
}

TEST_F(TMainActionsTest, DemonstrationParentsFollowTheirModels)
{
    MakeActions({});
    QMenuBar bar;
    // Without models the parent is hidden. With a single model it gets no sub actions and stands
    // for that model itself, taking over its tag 12.
    TJXAction &none = FActions->CreateWithSubActions("FAcCreateDemoGenerator", {}, Record());
    EXPECT_FALSE(none.isVisible());
    TJXAction &one =
        FActions->CreateWithSubActions("FAcCreateDemoInstrument", {{u"CS31", 5, 12}}, Record());
    EXPECT_TRUE(one.isVisible());
    EXPECT_TRUE(one.isEnabled());
    EXPECT_TRUE(FActions->SubActions(one).empty());
    TMainMenuBar menus(bar, *FActions, true, true);
    // The menus without a visible entry are hidden as well, which leaves one.
    EXPECT_EQ(ShownMenus(bar), "tbiInstrument");
    EXPECT_EQ(Shown(menus.Item("tbiInstrument")->SubItems()), "FAcCreateDemoInstrument");
    std::vector<std::int32_t> tags;
    one.SetOnExecute([&](TJXAction &sender) { tags.push_back(sender.Tag); });
    // The position counts hidden entries too: the action that Shown lists alone is the third in
    // the menu.
    menus.Item("tbiInstrument")->SubItems()->actions().at(2)->trigger();
    EXPECT_EQ(tags, std::vector<std::int32_t>{12});
}

} // namespace
} // namespace kelvara
