/*
 * Drives the toolbar layout pages of the settings window through their own widgets and checks what
 * reaches the sample toolbar, the scheme list and the ini. Two small pages with items of their own
 * serve the scheme and the size tests, while the last two tests register the real instrument and
 * generator commands. A test shows a page over an ini text, changes it by combo box, button or
 * drag, and then reads back the layout as a comma-separated list of item names. Page classes and
 * built-in layouts are registered outside the fixture object, so they are taken back when a test
 * is done.
 */
#include "ui/settings/ui/TToolbarFrame.h"

#include "generator/ui/GeneratorUIRegistration.h"
#include "platform/gui/TPaintedControl.h"
#include "support/ScriptedDialogs.h"
#include "support/TextFit.h"
#include "ui/base/InstrumentToolbars.h"
#include "ui/base/OwnToolbarItems.h"
#include "ui/base/TEditForm.h"
#include "ui/base/TOwnActionManager.h"
#include "ui/base/TToolbarItemStore.h"
#include "ui/instrument/InstrumentUIRegistration.h"
#include "ui/schemes/ToolbarLayouts.h"
#include "ui/schemes/ui/ToolbarCustomizer.h"
#include "ui/settings/ui/SettingsPageFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QWidgetAction>

#include <set>

namespace kelvara {
namespace {

// A layout page over three commands of its own, with the built-in schemes "Default" and
// "Compact".
class TFakeToolbarFrame : public TToolbarFrame
{
public:
    // "Fake" ties the page to the layouts registered under that name, to the value Fake in
    // [Toolbars] and to the section [Toolbar.Fake]. Populate goes in as a plain function pointer,
    // which is why it is static.
    explicit TFakeToolbarFrame(QWidget *owner)
        : TToolbarFrame(owner, {u"Fake", 803, nullptr, &Populate})
    {}

    static void Populate(TOwnActionManager &actions, TToolbarItemStore &store)
    {
        for (const char *name : {"Start", "Stop", "Single"}) {
            auto *action = new QAction(QString::fromLatin1(name), &actions);
            // The object name is what a layout text refers to: "Start,Stop" finds its items by it.
            action->setObjectName(QString::fromLatin1(name));
            // Each action gets a key on purpose, so that
            // LoadsTheRecordedSchemeOntoTheSampleToolbar can see that the page takes it away
            // again.
            action->setShortcut(QKeySequence(Qt::Key_F5));
            actions.AddAction(action, 0x74);
            store.AddItem(new TActionToolbarItem(*action, &store));
        }
    }
};

// A layout page whose built-in layouts hold labels of two lines, as the instrument toolbars
// do ("Pre-trigger:" above "20 %").
class TTallToolbarFrame : public TToolbarFrame
{
public:
    explicit TTallToolbarFrame(QWidget *owner)
        : TToolbarFrame(owner, {u"Tall", 803, nullptr, &Populate})
    {}

    static void Populate(TOwnActionManager &, TToolbarItemStore &store)
    {
        for (const char *name : {"PreTrigger", "Trigger", "Length"}) {
            // The label has no parent here; setDefaultWidget() hands it to the QWidgetAction,
            // which in turn belongs to the store.
            auto *label = new TJxSpTBXLabelItem;
            // "Length" becomes "Length:" above "20 %", so the toolbar has to be two text lines
            // high.
            label->setText(QStringLiteral("%1:\n20 %").arg(QString::fromLatin1(name)));
            auto *item = new QWidgetAction(&store);
            item->setDefaultWidget(label);
            item->setObjectName(QString::fromLatin1(name));
            store.AddItem(item);
        }
    }
};

class TToolbarFrameTest : public testing::TSettingsPageTest
{
protected:
    // The page class must be registered before ShowFake() asks for it by name. The two layouts
    // together use all three commands, and neither uses all of them.
    TToolbarFrameTest()
    {
        RegisterSettingsFrameClass("TFakeToolbarFrame", &NewSettingsFrame<TFakeToolbarFrame>);
        RegisterToolbarLayout(u"Fake", u"Default", u"Start,Stop");
        RegisterToolbarLayout(u"Fake", u"Compact", u"Single");
    }
    ~TToolbarFrameTest() override
    {
        // The drag machine is shared by the whole program, so a test that stopped in the middle of
        // a drag must not leave it running for the next one.
        TPaintedControl::DragMachine().Cancel();
        RegisterToolbarLayout(u"Fake", u"Default", u"");
        RegisterToolbarLayout(u"Fake", u"Compact", u"");
        RegisterSettingsFrameClass("TFakeToolbarFrame", nullptr);
    }

    TFakeToolbarFrame &ShowFake(std::u16string_view iniText)
    {
        return Show<TFakeToolbarFrame>("TFakeToolbarFrame", iniText);
    }
    // Keeps the order of the combo box, so comparing the result checks the sorting of the schemes
    // as well as their names.
    static QStringList Entries(const TToolbarFrame &page)
    {
        QStringList entries;
        for (int i = 0; i < page.cbSchemes->count(); ++i) {
            entries << page.cbSchemes->itemText(i);
        }
        return entries;
    }
    // Drags a command row (counted from the first command) to the end of the sample toolbar.
    static void DragCommand(TToolbarFrame &page, std::int32_t command)
    {
        TJxSpTBXCustomizeCommandsForm &form = *page.CustomizerForm();
        // FirstItemRow() steps over the separator rows at the top, so command 0 is the first real
        // command. A failing ASSERT leaves only this helper, not the test that called it; the
        // checks after the call then show the missing drop.
        ASSERT_TRUE(form.BeginRowDrag(form.FirstItemRow() + command, QPoint(), true));
        // Two pixels inside the right edge, hence behind the last item. MouseUp() gets the point
        // in screen coordinates.
        const QPoint end = page.Toolbar->mapToGlobal(QPoint(page.Toolbar->width() - 2, 5));
        TPaintedControl::DragMachine().MouseUp({end.x(), end.y()}, page.Toolbar);
    }
};

// [Toolbars] names the scheme in use and [Toolbar.Fake] holds one user layout a line. The
// separator carries a number, 7, to show that the number does not matter when layouts are
// compared.
constexpr std::u16string_view MineIni =
    u"[Toolbars]\nFake=Mine\n[Toolbar.Fake]\nMine=Single,CustomizerUniqueSeparator7,Start\n"
    u"Other=Stop\n";

TEST_F(TToolbarFrameTest, LoadsTheRecordedSchemeOntoTheSampleToolbar)
{
    TFakeToolbarFrame &page = ShowFake(MineIni);
    // Built-in and user schemes stand in one sorted list.
    EXPECT_EQ(Entries(page), QStringList({"Compact", "Default", "Mine", "Other"}));
    EXPECT_EQ(page.cbSchemes->currentText(), "Mine");
    EXPECT_TRUE(page.btDelete->isEnabled());
    // A plain comparison would not do: the stored separator is numbered and the expected one is
    // not.
    EXPECT_TRUE(
        SameToolbarLayout(page.CurrentSelection(), u"Single,CustomizerUniqueSeparator,Start"));
    // Single and Start are on the toolbar, so of the three commands only Stop is left in the list.
    EXPECT_EQ(page.CustomizerForm()->lbCommands->count(), 3) << "two separator rows and Stop";
    EXPECT_FALSE(page.GetModified());
    EXPECT_FALSE(page.GetCanApply());

    // The copies answer no key.
    for (QAction *item : page.Store().actions()) {
        // Items that are not bound to an action, if there are any, are passed over by the cast.
        if (auto *bound = dynamic_cast<TActionToolbarItem *>(item)) {
            EXPECT_TRUE(bound->Action()->shortcut().isEmpty());
        }
    }
    // Populate added its actions with 0x74, yet the program's action managers must not answer to
    // it, or a settings page would take the key from the real command.
    EXPECT_FALSE(OwnActionManagers().HasShortCut(0x74));

    // Choosing schemes: a built-in one disables Delete, a user one enables it.
    page.cbSchemes->setCurrentIndex(page.cbSchemes->findText("Compact"));
    EXPECT_FALSE(page.btDelete->isEnabled());
    EXPECT_EQ(page.CurrentSelection(), u"Single");
    EXPECT_TRUE(page.GetModified());
    page.cbSchemes->setCurrentIndex(page.cbSchemes->findText("Other"));
    EXPECT_TRUE(page.btDelete->isEnabled());
    EXPECT_EQ(page.CurrentSelection(), u"Stop");
    page.cbSchemes->setCurrentIndex(page.cbSchemes->findText("Mine"));
    // The modified state follows from comparing with the loaded scheme, not from remembering that
    // something was changed: Mine, Compact, Other and Mine again count as no change.
    EXPECT_FALSE(page.GetModified()) << "back to what was loaded";
}

TEST_F(TToolbarFrameTest, ADraggedCommandMakesTheLayoutTheUsersAndOKStoresIt)
{
    // With no scheme recorded the page starts on Default, that is Start,Stop.
    TFakeToolbarFrame &page = ShowFake(u"");
    EXPECT_EQ(Entries(page), QStringList({"Compact", "Default"}));
    EXPECT_EQ(page.CurrentSelection(), u"Start,Stop");
    std::vector<WideString> applied;
    // Notes the layout at each call, so the tests can check how often the page was applied as well
    // as with what.
    Window.OnFrameApply = [&](TSettingsWindow &, TSettingsFrame &frame) {
        applied.push_back(dynamic_cast<TToolbarFrame &>(frame).CurrentSelection());
    };

    // Start and Stop are already on the toolbar, so row 0 is Single.
    DragCommand(page, 0);
    EXPECT_EQ(page.CurrentSelection(), u"Start,Stop,Single");
    EXPECT_TRUE(page.GetModified());
    EXPECT_TRUE(page.GetCanApply());
    // The layout no longer matches the built-in scheme it came from, so it gets the entry User and
    // Default stays as it was.
    EXPECT_EQ(Entries(page), QStringList({"Compact", "Default", "User"}));
    EXPECT_EQ(page.cbSchemes->currentText(), "User");
    EXPECT_EQ(page.CurrentSelection(), u"Start,Stop,Single") << "selecting User keeps the layout";

    Window.btApply->click();
    ASSERT_EQ(applied.size(), 1U);
    EXPECT_EQ(applied.back(), u"Start,Stop,Single");
    EXPECT_FALSE(page.GetCanApply());

    Window.btOK->click();
    // OK writes two things: the name of the chosen scheme and, under that name, its layout.
    EXPECT_EQ(Ini.ReadString(u"Toolbars", u"Fake", u""), u"User");
    EXPECT_EQ(Ini.ReadString(u"Toolbar.Fake", u"User", u""), u"Start,Stop,Single");
}

TEST_F(TToolbarFrameTest, CancelAfterApplyPutsTheLoadedLayoutBack)
{
    TFakeToolbarFrame &page = ShowFake(MineIni);
    std::vector<WideString> applied;
    Window.OnFrameApply = [&](TSettingsWindow &, TSettingsFrame &frame) {
        applied.push_back(dynamic_cast<TToolbarFrame &>(frame).CurrentSelection());
    };
    // A Cancel without an Apply before it must not call the callback.
    page.Cancel();
    EXPECT_TRUE(applied.empty()) << "nothing applied, nothing to restore";

    // Mine leaves only Stop in the list, so the applied layout ends in Stop.
    DragCommand(page, 0);
    page.Apply();
    page.Cancel();
    // One call comes from Apply and one from Cancel, which applies the loaded layout again because
    // the changed one was already in use.
    ASSERT_EQ(applied.size(), 2U);
    EXPECT_TRUE(SameToolbarLayout(applied.back(), u"Single,CustomizerUniqueSeparator,Start"));
    EXPECT_TRUE(SameToolbarLayout(page.CurrentSelection(), applied.back()));
}

TEST_F(TToolbarFrameTest, SaveAsRefusesBuiltInNamesAndReplacesTheUserLayout)
{
    TFakeToolbarFrame &page =
        ShowFake(u"[Toolbars]\nFake=User\n[Toolbar.Fake]\nUser=Stop\nZed=Start\n");
    EXPECT_EQ(page.cbSchemes->currentText(), "User");
    testing::TScriptedDialogs dialogs;
    // Plays the user in one opened dialog: the names are tried in turn, and OKClicked() returns
    // false while a name is refused. "Default" is built in, the next is empty, and "Mine" is
    // accepted.
    dialogs.OnEditForm = [](TEditForm &form) {
        for (const char16_t *name : {u"Default", u"", u"Mine"}) {
            form.EditText = name;
            if (form.OKClicked()) {
                return mrOk;
            }
        }
        return mrCancel;
    };
    page.btSaveAs->click();
    ASSERT_EQ(dialogs.Messages.size(), 2U) << "the dialog stayed open after each refusal";
    for (const TMessageBoxRequest &message : dialogs.Messages) {
        EXPECT_EQ(message.Text, UITexts.GetItem(0x10028D));
    }
    // Saving under a new name moves the unnamed user layout: User is gone and Mine holds its Stop.
    EXPECT_EQ(Entries(page), QStringList({"Compact", "Default", "Mine", "Zed"}));
    EXPECT_EQ(page.cbSchemes->currentText(), "Mine");
    EXPECT_TRUE(page.btDelete->isEnabled());
    // Save As writes to the ini right away; nobody has pressed OK in the window yet.
    EXPECT_FALSE(Ini.ValueExists(u"Toolbar.Fake", u"User"));
    EXPECT_EQ(Ini.ReadString(u"Toolbar.Fake", u"Mine", u""), u"Stop");

    // Replacing an existing user scheme asks first.
    dialogs.Messages.clear();
    // The answers are used in order: No to the question about replacing Zed, then OK to the
    // message after it.
    dialogs.Answers = {{mrNo}, {mrOk}};
    dialogs.OnEditForm = [](TEditForm &form) {
        form.EditText = u"Zed";
        return form.OKClicked() ? mrOk : mrCancel;
    };
    page.btSaveAs->click();
    ASSERT_EQ(dialogs.Messages.size(), 2U);
    EXPECT_EQ(dialogs.Messages[0].DlgType, TMsgDlgType::mtConfirmation);
    // Zed keeps Start; had the No been ignored, it would now hold the shown layout, Stop.
    EXPECT_EQ(Ini.ReadString(u"Toolbar.Fake", u"Zed", u""), u"Start");

    // Delete removes the scheme at once and selects the first entry.
    page.btDelete->click();
    EXPECT_EQ(Entries(page), QStringList({"Compact", "Default", "Zed"}));
    // Compact is built in, so Delete is disabled again.
    EXPECT_EQ(page.cbSchemes->currentText(), "Compact");
    EXPECT_FALSE(page.btDelete->isEnabled());
    EXPECT_FALSE(Ini.ValueExists(u"Toolbar.Fake", u"Mine"));
    // Selecting Compact after a deletion does not load it, or the layout would be Single.
    EXPECT_EQ(page.CurrentSelection(), u"Stop") << "the deleted layout stays shown";
}

// The sample toolbar shows two-line labels whole, and the page asks for the width of its
// widest built-in layout, so that the settings window opens wide enough for it.
TEST_F(TToolbarFrameTest, TheSampleToolbarShowsTheBuiltInLayoutsWhole)
{
    // The fixture looks after the Fake page only, so this test registers the Tall page and takes
    // it back itself.
    RegisterSettingsFrameClass("TTallToolbarFrame", &NewSettingsFrame<TTallToolbarFrame>);
    RegisterToolbarLayout(u"Tall", u"Default", u"PreTrigger");
    RegisterToolbarLayout(u"Tall", u"Wide", u"PreTrigger,Trigger,Length");
    auto &page = Show<TToolbarFrame>("TTallToolbarFrame", u"[Toolbars]\nTall=Wide\n");
    EXPECT_EQ(page.CurrentSelection(), u"PreTrigger,Trigger,Length");
    // Delivers the pending layout requests now, as no event loop runs in the test; without it the
    // sizes below could be outdated.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const std::vector<std::string> cut = testing::TTextFit::CutTexts(*page.Toolbar);
    EXPECT_TRUE(cut.empty()) << testing::TTextFit::Report(cut);
    // With a minimum as wide as the preferred width, no surrounding layout may squeeze the
    // toolbar.
    EXPECT_GE(page.Toolbar->minimumSizeHint().width(), page.Toolbar->sizeHint().width());
    RegisterToolbarLayout(u"Tall", u"Default", u"");
    RegisterToolbarLayout(u"Tall", u"Wide", u"");
    RegisterSettingsFrameClass("TTallToolbarFrame", nullptr);
}

// In a window too narrow for the sample toolbar, even after a label's text grew, the page
// scrolls sideways and the toolbar keeps every item whole.
TEST_F(TToolbarFrameTest, ANarrowWindowScrollsThePageInsteadOfSqueezingTheSample)
{
    RegisterSettingsFrameClass("TTallToolbarFrame", &NewSettingsFrame<TTallToolbarFrame>);
    RegisterToolbarLayout(u"Tall", u"Default", u"PreTrigger,Trigger,Length");
    auto &page = Show<TToolbarFrame>("TTallToolbarFrame", u"");
    // Index 2 is Length, the third name in the layout.
    auto *grown = qobject_cast<QLabel *>(page.Toolbar->widgetForAction(page.Toolbar->actions()[2]));
    ASSERT_NE(grown, nullptr);
    // The text grows after the page was built, so a width worked out once at the start would be
    // too small.
    grown->setText(QStringLiteral("A much longer length:\n100000 points"));
    // Leaves the page about half of what the toolbar wants: with a hint of 600 and a tree of 200
    // the window is 500 wide, and at most 300 remain for the page.
    Window.resize(page.Toolbar->sizeHint().width() / 2 + Window.Tree->width(), Window.height());
    // Handling a layout request can post another one to the parent widget, so one round may not
    // reach the scroll area.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    EXPECT_GE(page.Toolbar->width(), page.Toolbar->sizeHint().width());
    for (QAction *item : page.Toolbar->actions()) {
        // A QToolBar that is too narrow hides the items that do not fit, so visibility shows that
        // none was dropped.
        EXPECT_TRUE(page.Toolbar->widgetForAction(item)->isVisible());
    }
    EXPECT_TRUE(page.horizontalScrollBar()->isVisible());
    EXPECT_GT(page.horizontalScrollBar()->maximum(), 0);
    RegisterToolbarLayout(u"Tall", u"Default", u"");
    RegisterSettingsFrameClass("TTallToolbarFrame", nullptr);
}

TEST_F(TToolbarFrameTest, TheChannelPageListsTheChannelCommandsByTheirLayoutNames)
{
    // The commands have to be registered before the page is constructed, since the page here is
    // built directly and not by Show().
    RegisterInstrumentUI();
    TToolbarFrameChannel page;
    EXPECT_EQ(page.GetHelpContext(), 804);
    EXPECT_EQ(page.IniIdentifier(), u"Channel");
    std::int32_t couplings = 0;
    for (QAction *item : page.Store().actions()) {
        const QString name = item->objectName();
        EXPECT_FALSE(name.startsWith("Ch") && name.contains('_')) << name.toStdString();
        EXPECT_NE(name, "TActionScopeCouplingDCACToggle");
        // Either name counts, so a total of 1 also rules out that both are listed side by side.
        couplings += name == "ScopeCoupling" || name == "TItemScopeCouplings" ? 1 : 0;
    }
    EXPECT_EQ(couplings, 1) << "one entry stands for the channel's coupling";
    UnregisterInstrumentUI();
}

TEST_F(TToolbarFrameTest, EveryFamilyPageListsItsCommandsWithoutShortCuts)
{
    RegisterInstrumentUI();
    RegisterGeneratorUI();
    // Each row holds the registered page class, the ini identifier and the help context.
    const std::vector<std::tuple<std::string, std::u16string_view, std::int32_t>> families{
        {"TToolbarFrameInstrument", u"Instrument", 803},
        {"TToolbarFrameChannel", u"Channel", 804},
        {"TToolbarFrameGeneratorTop", u"GeneratorTop", 1107},
        {"TToolbarFrameGeneratorBottom", u"GeneratorBottom", 1108},
    };
    for (const auto &[frameClass, toolbar, help] : families) {
        SCOPED_TRACE(frameClass);
        auto &page = Show<TToolbarFrame>(frameClass, u"");
        EXPECT_EQ(page.IniIdentifier(), toolbar);
        EXPECT_EQ(page.GetHelpContext(), help);
        // More rows than the separators take means that at least one command is listed.
        EXPECT_GT(page.CustomizerForm()->lbCommands->count(),
                  page.CustomizerForm()->FirstItemRow());
        // One row a command (a command with two short cuts too), each by its caption, never
        // by its internal name.
        std::set<const QObject *> commands;
        const TJxSpTBXCustomizeCommandsForm &form = *page.CustomizerForm();
        for (int row = form.FirstItemRow(); row < form.lbCommands->count(); ++row) {
            const QString caption = form.lbCommands->item(row)->text();
            const QAction *item = form.RowItem(row);
            ASSERT_NE(item, nullptr);
            const auto *bound = dynamic_cast<const TActionToolbarItem *>(item);
            // Two items bound to the same action count as one command, so the action is compared
            // where there is one and the item itself otherwise.
            EXPECT_TRUE(commands.insert(bound != nullptr ? bound->Action() : item).second)
                << "twice: " << caption.toStdString();
            EXPECT_FALSE(caption.isEmpty()) << item->objectName().toStdString();
            // Matches a single word with a capital after a small letter, such as "ScopeCoupling";
            // "Scope coupling" has a space and passes.
            EXPECT_FALSE(caption.contains(QRegularExpression("^[A-Za-z]+[a-z][A-Z][A-Za-z]*$")))
                << "an internal name: " << caption.toStdString();
        }
        // No two rows look alike: a list and the spin button of the same setting show
        // their own pictures beside their shared caption.
        const std::vector<std::string> alike = testing::TTextFit::LookAlikeRows(page);
        EXPECT_TRUE(alike.empty()) << testing::TTextFit::Report(alike);
        for (QAction *item : page.Store().actions()) {
            EXPECT_TRUE(item->shortcut().isEmpty()) << item->objectName().toStdString();
            if (auto *bound = dynamic_cast<TActionToolbarItem *>(item)) {
                EXPECT_TRUE(bound->Action()->shortcut().isEmpty());
            }
        }
    }
    UnregisterGeneratorUI();
    UnregisterInstrumentUI();
}

} // namespace
} // namespace kelvara
