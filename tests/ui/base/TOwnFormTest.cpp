/*
 * Checks the behaviour shared by the program's own windows: staying on top, the task-bar button,
 * help, coming to front, shortcuts, placement and keyboard focus. The window type and transient
 * parent are read from the real Qt window, because these decide what the window system does.
 * Several settings can be made before the native window exists and take effect when the form is
 * shown. Closing a form frees it through a deferred delete, so tests that close one create it with
 * new and then deliver that event by hand.
 */
#include "ui/base/TOwnForm.h"

#include "ItemFixtures.h"
#include "foundation/IJxAction.h"
#include "foundation/IJxProperty.h"
#include "signals/IHelpServices.h"
#include "support/MainWindowStandIn.h"
#include "ui/base/AppStatus.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TOwnDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

// Claims that a help file exists and records the requested topics instead of opening anything. A
// test must install it before it creates the form whose help action should be enabled.
class THelpLog final : public IHelpServices
{
public:
    bool HelpFileExists() override { return true; }
    void ShowHelp(std::int32_t helpContext) override { Topics.push_back(helpContext); }
    std::vector<std::int32_t> Topics;
};

// Records the names the form reports.
class TFormChangeLog : public TObject
{
public:
    void Changed(TObject *, std::string_view name) { Names.emplace_back(name); }
    std::vector<std::string> Names;
};

class TOwnFormTest : public test::TItemsTest
{
protected:
    ~TOwnFormTest() override
    {
        // The services are global and HelpLog is a member of this fixture, so they are taken back
        // before it is destroyed.
        SetHelpServices(nullptr);
        // No event loop runs here, so forms waiting for their deferred delete would otherwise
        // remain into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    THelpLog HelpLog;
    TFormChangeLog ChangeLog;
};

TEST_F(TOwnFormTest, AlwaysOnTopTogglesWithOneChangeEvent)
{
    TOwnForm form;
    form.OnPropertyChanged = TNotifyString(&ChangeLog, &TFormChangeLog::Changed);
    EXPECT_FALSE(form.AlwaysOnTop());
    EXPECT_EQ(form.AlwaysOnTopAction().objectName(), "TActionAlwaysOnTop");
    EXPECT_EQ(form.AlwaysOnTopAction().text(), "Always on top");
    form.show();
    form.AlwaysOnTopAction().trigger();
    EXPECT_TRUE(form.AlwaysOnTop());
    EXPECT_TRUE(form.AlwaysOnTopAction().isChecked());
    EXPECT_TRUE(form.isVisible()) << "shown again as an owned window";
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        << "on top of the main window, not of the desktop";
    // Already on top, so this must pass without an event: the log still has one entry.
    form.SetAlwaysOnTop(true);
    EXPECT_EQ(ChangeLog.Names, std::vector<std::string>{"AlwaysOnTop"}) << "no event for no change";
    form.SetAlwaysOnTop(false);
    EXPECT_EQ(ChangeLog.Names.size(), 2u);
    EXPECT_TRUE(form.isVisible());
}

// A window system keeps a window above its transient parent only for the window types that
// may have one (dialogs, utility windows), and never one of a plain window type.
bool KeptAbove(const QWidget &form, const QWidget &window)
{
    // Null until Qt has made the native window, so a form that was never shown counts as not kept
    // above.
    const QWindow *handle = form.windowHandle();
    return handle != nullptr && handle->transientParent() == window.windowHandle()
           && (form.windowType() == Qt::Dialog || form.windowType() == Qt::Tool);
}

// Not the plain opposite of KeptAbove: it also needs an existing native window, and it fails for a
// dialog type without a transient parent.
bool KeptAboveNothing(const QWidget &form)
{
    const QWindow *handle = form.windowHandle();
    return handle != nullptr && handle->transientParent() == nullptr
           && form.windowType() == Qt::Window;
}

TEST_F(TOwnFormTest, OnlyAFormOnTopStaysAboveItsOwnersWindow)
{
    QWidget mainWindow;
    // The form is owned by a panel inside the window, so the form has to be tied to the top-level
    // window around its owner, not to the owner itself.
    auto *panel = new QWidget(&mainWindow);
    mainWindow.show();
    auto *form = new TOwnForm(panel);
    form->show();
    EXPECT_TRUE(KeptAboveNothing(*form)) << "not on top";
    form->SetAlwaysOnTop(true);
    EXPECT_TRUE(KeptAbove(*form, mainWindow));
    EXPECT_TRUE(form->isVisible());
    form->SetAlwaysOnTop(false);
    EXPECT_TRUE(KeptAboveNothing(*form));
    form->SetShowOnTaskBar(false);
    EXPECT_TRUE(KeptAboveNothing(*form)) << "without a task-bar button too";
    form->hide();
    // Changed while hidden, so the new type and transient parent have to be in place at the next
    // show.
    form->SetAlwaysOnTop(true);
    form->show();
    EXPECT_TRUE(KeptAbove(*form, mainWindow)) << "the window made anew for its new type";
}

TEST_F(TOwnFormTest, FormOnTopWithoutOwnerStaysAboveTheMainWindow)
{
    TOwnForm form;
    form.SetAlwaysOnTop(true);
    form.show();
    EXPECT_EQ(form.windowHandle()->transientParent(), nullptr) << "no main window: nothing";
    form.hide();

    // The main window appears only after the form was shown once without a transient parent. The
    // next show has to pick it up.
    test::TMainWindowStandIn main;
    form.show();
    EXPECT_TRUE(KeptAbove(form, main.Window));
    main.Window.showMinimized();
    form.hide();
    form.show();
    EXPECT_TRUE(KeptAbove(form, main.Window)) << "also while the main window is minimised";
    form.SetAlwaysOnTop(false);
    EXPECT_TRUE(KeptAboveNothing(form));
}

// Being on top and having a task-bar button together select the window type. Not on top gives
// Window whatever the button setting; on top gives Dialog with a button and Tool without one.
TEST_F(TOwnFormTest, TaskBarButtonIsStoredUntilTheWindowIsMade)
{
    TOwnForm form;
    EXPECT_TRUE(form.ShowOnTaskBar());
    EXPECT_EQ(form.windowType(), Qt::Window);
    form.SetShowOnTaskBar(false);
    EXPECT_FALSE(form.ShowOnTaskBar());
    EXPECT_FALSE(form.testAttribute(Qt::WA_WState_Created)) << "before the window exists";
    // Not a utility window, which the window system would keep above the program's windows.
    EXPECT_EQ(form.windowType(), Qt::Window);
    form.show();
    EXPECT_TRUE(KeptAboveNothing(form)) << "the window is made with the stored value";

    TOwnForm onTop;
    onTop.SetAlwaysOnTop(true);
    EXPECT_EQ(onTop.windowType(), Qt::Dialog);
    onTop.SetShowOnTaskBar(false);
    EXPECT_FALSE(onTop.testAttribute(Qt::WA_WState_Created)) << "before the window exists";
    EXPECT_EQ(onTop.windowType(), Qt::Tool);
    onTop.show();
    EXPECT_EQ(onTop.windowType(), Qt::Tool) << "the window is made with the stored value";
    EXPECT_TRUE(onTop.windowFlags().testFlag(Qt::WindowMinimizeButtonHint))
        << "an owned window keeps its title-bar buttons";
}

TEST_F(TOwnFormTest, HelpActionIsDecidedAtCreation)
{
    {
        TOwnForm form;
        // Installed after the form was constructed but before its help action is first asked for.
        // The action stays disabled, so what counts is the moment of construction.
        SetHelpServices(&HelpLog);
        EXPECT_EQ(form.HelpAction().objectName(), "TActionHelp");
        EXPECT_FALSE(form.HelpAction().isEnabled()) << "no help services when it was made";
    }
    TOwnForm form;
    // Set after construction and still passed on, so the topic is read when the action runs.
    form.HelpContext = 45;
    ASSERT_TRUE(form.HelpAction().isEnabled());
    form.HelpAction().trigger();
    EXPECT_EQ(HelpLog.Topics, std::vector<std::int32_t>{45});
}

TEST_F(TOwnFormTest, FormToFrontRestoresOnlyAMinimisedOrShownWindow)
{
    // Created with new because closing it below deletes it; a form on the stack would be destroyed
    // twice.
    auto *form = new TOwnForm;
    form->FormToFront();
    EXPECT_FALSE(form->isVisible()) << "no window yet";
    form->show();
    form->hide();
    form->FormToFront();
    EXPECT_FALSE(form->isVisible()) << "hidden and not minimised";
    form->showMinimized();
    form->FormToFront();
    EXPECT_FALSE(form->isMinimized());
    EXPECT_TRUE(form->isVisible());
    // Maximised first and then minimised, so that restoring has two possible results: the
    // maximised state or the normal size.
    form->showMaximized();
    form->showMinimized();
    form->FormToFront();
    EXPECT_FALSE(form->isMinimized());
    EXPECT_TRUE(form->isMaximized()) << "restored as it was before it was minimised";

    // QPointer turns null when the object is destroyed, which makes the deletion visible without
    // touching freed memory.
    const QPointer<TOwnForm> watch(form);
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull()) << "closing frees the window";
}

TEST_F(TOwnFormTest, OwnersRegisterTheFormsMembersAsItems)
{
    TOwnForm form;
    form.OnPropertyChanged = TNotifyString(&ChangeLog, &TFormChangeLog::Changed);
    form.showMinimized();
    // Registering by member name turns a method into an action item and a property into a property
    // item, as the queries for IJxAction and IJxProperty below rely on.
    List->RegisterInterfaceItem(&form, "FormToFront", 0x1002C8, 10000);
    List->RegisterInterfaceItem(&form, "AlwaysOnTop", 0x1001B6, 5500);
    EXPECT_EQ(Item("FormToFront")->GetItemDisplayName(), u"Bring to front");
    Query<IJxAction>(Item("FormToFront").Get())->Execute();
    EXPECT_FALSE(form.isMinimized());
    Query<IJxProperty>(Item("AlwaysOnTop").Get())->SetValue(Variant(true));
    EXPECT_TRUE(form.AlwaysOnTop());
    // Setting the value through the item raises the same single event as calling the setter
    // directly.
    EXPECT_EQ(ChangeLog.Names, std::vector<std::string>{"AlwaysOnTop"});
    // The items refer to the form on the stack, so they are removed before it goes out of scope.
    List->UnRegisterInterfaceItem("FormToFront");
    List->UnRegisterInterfaceItem("AlwaysOnTop");
}

TEST_F(TOwnFormTest, FormClaimsEveryKeyAtTheShortCutStage)
{
    TOwnForm form;
    auto *field = new QLineEdit(&form);
    int runs = 0;
    auto *own = new QAction(&form);
    own->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    QObject::connect(own, &QAction::triggered, [&runs] { ++runs; });
    form.addAction(own);
    form.show();
    // Qt sends this event before it looks for a matching shortcut. If it is accepted, Qt delivers
    // the key as an ordinary key press and triggers no shortcut.
    QKeyEvent query(QEvent::ShortcutOverride, Qt::Key_K, Qt::ControlModifier, "k");
    // Starts out refused, so the acceptance checked below must come from handling the event.
    query.ignore();
    QApplication::sendEvent(field, &query);
    EXPECT_TRUE(query.isAccepted()) << "Qt's short-cut map leaves the key alone";
    EXPECT_EQ(runs, 0);
}

TEST_F(TOwnFormTest, DialogBarFollowsTheFormsActions)
{
    SetHelpServices(&HelpLog);
    auto *dialog = new TOwnDialog;
    EXPECT_TRUE(dialog->AlwaysOnTop()) << "a dialog starts on top";
    EXPECT_TRUE(dialog->chkAlwaysOnTop->isChecked());
    EXPECT_EQ(dialog->btClose->text(), "Close");
    EXPECT_EQ(dialog->btHelp->text(), "Help");
    EXPECT_TRUE(dialog->btHelp->isEnabled());
    dialog->show();
    // The click has to reach the form's own state, and the check box has to show that state
    // afterwards.
    dialog->chkAlwaysOnTop->click();
    EXPECT_FALSE(dialog->AlwaysOnTop());
    EXPECT_FALSE(dialog->chkAlwaysOnTop->isChecked());
    dialog->btHelp->click();
    EXPECT_EQ(HelpLog.Topics.size(), 1u);
    EXPECT_EQ(dialog->pnlBottom->height(), 38);

    const QPointer<TOwnDialog> watch(dialog);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog, &escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull()) << "Escape closes, closing frees";
}

// Adds a main window with a menu bar, against which the placement of new windows is measured.
class TToolWindowPlaceTest : public TOwnFormTest
{
protected:
    QRect Screen() const { return Main.Screen(); }
    QRect MenuBar() const { return Main.MenuBar(); }

    test::TMainWindowStandIn Main;
};

TEST_F(TToolWindowPlaceTest, NewWindowOpensClearOfTheMenusOnTheScreenAtLeastAtItsMinimum)
{
    ASSERT_GT(MenuBar().height(), 0);
    TOwnForm form;
    form.resize(300, 200);
    form.show();
    EXPECT_TRUE(Main.ClearOfTheMenusOnTheScreen(form));
    EXPECT_EQ(form.size(), QSize(300, 200));

    // A window of a layout's small size: the minimum counts, centred over the work area.
    TOwnForm small;
    small.setMinimumSize(240, 180);
    small.resize(88, 77);
    small.show();
    EXPECT_EQ(small.size(), QSize(240, 180));
    EXPECT_TRUE(Main.ClearOfTheMenusOnTheScreen(small));
    // The work area starts one row below the menu bar, because QRect::bottom is the last row that
    // still belongs to the rectangle.
    const QRect work(QPoint(0, MenuBar().bottom() + 1), Screen().bottomRight());
    // Allows for rounding when halving sizes: one pixel off in each direction adds up to 2.
    EXPECT_LE((small.frameGeometry().center() - work.center()).manhattanLength(), 2);

    // Too tall for the room below the menu bar: made smaller, on the screen.
    TOwnDialog dialog(&Main.Window);
    dialog.resize(400, 3000);
    dialog.show();
    EXPECT_TRUE(Main.ClearOfTheMenusOnTheScreen(dialog));
}

TEST_F(TToolWindowPlaceTest, StoredPlaceIsKeptAndShownAgainTheWindowStaysWhereItWas)
{
    TOwnForm form;
    // Setting a position before the first show marks the place as chosen, so the automatic
    // placement leaves it alone.
    form.setGeometry(20, 10, 200, 100);
    form.show();
    EXPECT_EQ(form.geometry(), QRect(20, 10, 200, 100)) << "a stored place over the menus too";

    TOwnForm moved;
    moved.show();
    moved.move(5, 5);
    moved.hide();
    moved.show();
    EXPECT_EQ(moved.pos(), QPoint(5, 5)) << "placed once";
}

TEST_F(TToolWindowPlaceTest, GrowingWindowStaysOnItsScreen)
{
    TOwnForm form;
    // The left edge lies 160 before the screen's right edge, so a width of 150 ends 11 pixels
    // short of it. At 400 wide the window would pass the edge by 239 pixels, leaving any frame
    // aside, and has to move left by that much.
    form.setGeometry(Screen().right() - 160, 100, 150, 100);
    form.show();
    form.SetMinimumSizeOnScreen(QSize(400, 120));
    EXPECT_EQ(form.size(), QSize(400, 120));
    EXPECT_EQ(form.frameGeometry().right(), Screen().right()) << "moved back by what passed";
    EXPECT_EQ(form.minimumSize(), QSize(400, 120));

    // Smaller minimum: neither shrunk nor moved.
    const QRect before = form.geometry();
    // A minimum below the present size asks for no change, so the window keeps its 400 by 120.
    form.SetMinimumSizeOnScreen(QSize(100, 50));
    EXPECT_EQ(form.geometry(), before);
}

// Whether the window system was told to leave the keyboard where it is when the window
// showed.
class TShownQuietly : public QObject
{
public:
    // Runs before the form handles its show event and reads the attribute at that moment, since
    // its value can differ from one show to the next. Returning false lets the event go on to the
    // form. The cast requires that the filter is installed on widgets only.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            Quiet.push_back(
                static_cast<QWidget *>(watched)->testAttribute(Qt::WA_ShowWithoutActivating));
        }
        return false;
    }
    std::vector<bool> Quiet;
};

TEST_F(TToolWindowPlaceTest, WindowTheUserOpensTakesTheKeyboard)
{
    // The main window must hold the keyboard first, or the change of active window below would
    // prove nothing.
    ASSERT_EQ(QApplication::activeWindow(), &Main.Window);
    auto *dialog = new TOwnDialog(&Main.Window);
    TShownQuietly shown;
    dialog->installEventFilter(&shown);
    dialog->show();
    QApplication::processEvents();
    EXPECT_EQ(shown.Quiet, std::vector<bool>{false});
    EXPECT_EQ(QApplication::activeWindow(), dialog);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->window(), dialog);

    // Escape reaches the window at once: it closes.
    const QPointer<TOwnDialog> watch(dialog);
    // Sent to the widget with the focus, as a real key press would be, so it has to find its way
    // up to the dialog.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
}

TEST_F(TToolWindowPlaceTest, WindowTheProgramOpensOnItsOwnLeavesTheKeyboard)
{
    TShownQuietly shown;
    TOwnForm atStart;
    atStart.installEventFilter(&shown);
    {
        // Quiet lasts as long as this object lives, so the form must be shown inside the block.
        const TQuietToolWindows quiet;
        atStart.show();
    }
    TOwnForm loaded;
    loaded.installEventFilter(&shown);
    {
        // Loading has the same effect on its own, without a TQuietToolWindows object.
        const TLoadingStatusScope loading;
        loaded.show();
    }
    EXPECT_EQ(shown.Quiet, (std::vector<bool>{true, true}));

    // Shown again later, they are windows like any other.
    atStart.hide();
    // The quiet object has gone by now, so this third show records false.
    atStart.show();
    EXPECT_EQ(shown.Quiet, (std::vector<bool>{true, true, false}));
}

} // namespace
} // namespace kelvara
