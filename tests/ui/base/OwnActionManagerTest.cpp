/*
 * Tests the route of a short cut from a key press to an action. Managers register in a shared
 * list, which offers a short cut to them in order until one executes it. An application-wide key
 * filter feeds that list from the main and floating windows, but leaves editing keys to a focused
 * text field. The key classifiers and the handler rule of TJXAction are tested on their own.
 */
#include "ui/base/TJXAction.h"
#include "ui/base/TOwnActionManager.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace kelvara {
namespace {

// A short cut is a key code combined with modifier flags by a bitwise or.
constexpr TShortCut AltF = scAlt | 'F';

// A manager over one short cut whose executions are logged under its name.
class TLoggingManager : public TCustomOwnActionManager
{
public:
    TLoggingManager(TOwnActionManagers &list, std::string name, std::vector<std::string> &log)
        : TCustomOwnActionManager(list)
        , FName(std::move(name))
        , FLog(log)
    {}
    bool ActionEnabled = true;

protected:
    bool FindShortCut(TShortCut shortCut) const override
    {
        return shortCut == AltF && ActionEnabled;
    }
    bool ExecuteShortCut(TShortCut shortCut) override
    {
        // Returning false passes the short cut on to the next manager, so a disabled one neither
        // logs nor blocks.
        if (!FindShortCut(shortCut)) {
            return false;
        }
        FLog.push_back(FName);
        return true;
    }

private:
    std::string FName;
    // A reference to the fixture's log, which must outlive the manager.
    std::vector<std::string> &FLog;
};

class OwnActionManagerTest : public ::testing::Test
{
protected:
    std::unique_ptr<TLoggingManager> Make(std::string name)
    {
        return std::make_unique<TLoggingManager>(List, std::move(name), Log);
    }
    // Managers keep to this list, so it has to live longer than they do; those made in a test are
    // locals and go first.
    TOwnActionManagers List;
    std::vector<std::string> Log;
};

TEST_F(OwnActionManagerTest, EarliestRegisteredEnabledManagerExecutesOnce)
{
    auto first = Make("first");
    auto second = Make("second");
    EXPECT_TRUE(List.IsShortCut(AltF));
    EXPECT_FALSE(List.IsShortCut(scCtrl | 'F'));
    first->ActionEnabled = false;
    // The first manager is now disabled, so the second one answers.
    EXPECT_TRUE(List.IsShortCut(AltF));
    second->SetState(TOwnActionListState::asSuspended);
    EXPECT_FALSE(List.IsShortCut(AltF));
    // IsShortCut executes as well as asks: the two true results left one entry each, and the
    // refused calls none.
    EXPECT_EQ(Log, (std::vector<std::string>{"first", "second"}));

    // Off and on again: to the end of the order.
    first->ActionEnabled = true;
    second->SetState(TOwnActionListState::asNormal);
    first->SetShortCutsEnabled(false);
    first->SetShortCutsEnabled(true);
    // Switching off removed the first manager from the list and switching on appended it, so the
    // second now leads.
    EXPECT_EQ(List.Managers(), (std::vector<TCustomOwnActionManager *>{second.get(), first.get()}));
    // Destroying a manager takes it off the list, so no dangling pointer stays behind.
    second.reset();
    EXPECT_EQ(List.Managers(), std::vector<TCustomOwnActionManager *>{first.get()});
}

TEST_F(OwnActionManagerTest, StatesKeepTheActionListStateWhileShortCutsAreOff)
{
    using enum TOwnActionListState;
    auto manager = Make("m");
    manager->SetState(asNoShortCuts);
    EXPECT_FALSE(List.IsRegistered(*manager));
    // Turning short cuts off unregisters the manager but keeps the action list's own state
    // beneath.
    EXPECT_EQ(manager->ActionListState(), asNormal);
    manager->SetState(asSuspended);
    EXPECT_TRUE(List.IsRegistered(*manager));
    EXPECT_EQ(manager->ActionListState(), asSuspended);

    manager->SetShortCutsEnabled(false);
    EXPECT_EQ(manager->State(), asNoShortCuts);
    manager->SetShortCutsEnabled(true);
    // The suspended state set before the short cuts went off comes back with them, instead of a
    // reset to normal.
    EXPECT_EQ(manager->State(), asSuspended);
    EXPECT_TRUE(List.IsRegistered(*manager));
}

TEST(TextEditingKeyTest, FieldsKeepTheirEditingKeys)
{
    struct Case
    {
        TShortCut ShortCut;
        bool Editing;
    };
    // Ctrl alone does not decide: Ctrl+V belongs to the field, while Ctrl+F is free for a short
    // cut.
    for (const Case &c : {Case{'A', true},
                          Case{scShift | 'A', true},
                          Case{scCtrl | 'V', true},
                          Case{scCtrl | 0x25, true},
                          Case{0x08, true},
                          Case{scAlt | 'F', false},
                          Case{scCtrl | 'F', false},
                          Case{0x74, false}}) { // F5
        SCOPED_TRACE(c.ShortCut);
        EXPECT_EQ(IsTextEditingKey(c.ShortCut), c.Editing);
    }
}

TEST(ListMovingKeyTest, ListsKeepTheKeysThatMoveTheirSelection)
{
    struct Case
    {
        TShortCut ShortCut;
        bool Moving;
    };
    // Shift and Ctrl leave a moving key a moving key, but Alt does not.
    for (const Case &c : {Case{0x28, true}, // Down
                          Case{0x26, true}, // Up
                          Case{scShift | 0x28, true},
                          Case{scCtrl | 0x24, true}, // Ctrl+Home
                          Case{0x21, true},          // Page Up
                          Case{0x22, true},          // Page Down
                          Case{scAlt | 0x28, false},
                          Case{0x20, false}, // Space
                          Case{0x2E, false}, // Delete
                          Case{0x79, false}, // F10
                          Case{'A', false}}) {
        SCOPED_TRACE(c.ShortCut);
        EXPECT_EQ(IsListMovingKey(c.ShortCut), c.Moving);
    }
}

// A window that records the keys that reach it.
class TKeyRecorder : public QWidget
{
public:
    std::vector<int> Keys;

protected:
    // The base class is not called, so the event stays accepted and does not travel on to a
    // parent.
    void keyPressEvent(QKeyEvent *event) override { Keys.push_back(event->key()); }
};

class OwnActionManagerKeyRouteTest : public OwnActionManagerTest
{
protected:
    OwnActionManagerKeyRouteTest()
        : Filter(List)
    {
        qApp->installEventFilter(&Filter);
        Filter.AddFloatingWindow(&Floating);
        Manager.AddAction(Action, AltF);
        QObject::connect(Action, &QAction::triggered, [this] { ++Runs; });
    }
    // The filter is removed here because this body runs before the members, Filter among them, are
    // destroyed.
    ~OwnActionManagerKeyRouteTest() override { qApp->removeEventFilter(&Filter); }

    // Sends the key the way the window system does: the override question, then the press.
    static void Press(QWidget &target, int key, Qt::KeyboardModifiers modifiers)
    {
        // A text field inserts the event's text, not its key code, so a plain F must carry "f";
        // with modifiers no text is sent.
        const QString text =
            modifiers == Qt::NoModifier ? QString(QChar(key)).toLower() : QString();
        QKeyEvent query(QEvent::ShortcutOverride, key, modifiers, text);
        // Qt creates events accepted; ignoring this one first lets acceptance mean that someone
        // claimed the key.
        query.ignore();
        QApplication::sendEvent(&target, &query);
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&target, &press);
    }

    TOwnActionManagersKeyFilter Filter;
    TOwnActionManager Manager{nullptr, List};
    // Created after Manager, which is its parent and deletes it.
    QAction *Action = new QAction(&Manager);
    TKeyRecorder Floating;
    TKeyRecorder Dialog;
    int Runs = 0;
};

TEST_F(OwnActionManagerKeyRouteTest, FloatingWindowRunsTheShortCutOnceAndSwallowsIt)
{
    Floating.show();
    Press(Floating, Qt::Key_F, Qt::AltModifier);
    // Both the override question and the press were sent, yet the action ran once.
    EXPECT_EQ(Runs, 1);
    EXPECT_TRUE(Floating.Keys.empty());

    // Nothing is bound to Alt+G, so the filter lets it through.
    Press(Floating, Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(Floating.Keys, std::vector<int>{Qt::Key_G});
    // A window that is neither the main nor a floating window keeps its keys.
    Press(Dialog, Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(Dialog.Keys, std::vector<int>{Qt::Key_F});
    Action->setEnabled(false);
    Press(Floating, Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(Runs, 1);
}

TEST_F(OwnActionManagerKeyRouteTest, FocusedTextFieldKeepsItsEditingKeys)
{
    Filter.SetMainWindow(&Dialog);
    Manager.AddAction(Action, 'F');
    auto *field = new QLineEdit(&Dialog);
    // The action is bound to plain F as well, but the focused field types the letter and the
    // action stays idle.
    Press(*field, Qt::Key_F, Qt::NoModifier);
    EXPECT_EQ(field->text(), "f");
    EXPECT_EQ(Runs, 0);
    // Sent to the window itself, the same key runs the action.
    Press(Dialog, Qt::Key_F, Qt::NoModifier);
    EXPECT_EQ(Runs, 1);
}

TEST_F(OwnActionManagerKeyRouteTest, DestroyingTheManagerLeavesOthersActionsAlive)
{
    QObject owner;
    auto *foreign = new QAction(&owner);
    QPointer<QAction> own(Action);
    {
        TOwnActionManager manager(nullptr, List);
        manager.AddAction(foreign, AltF);
        // The action now belongs to the inner manager and dies with it, while the foreign one,
        // merely added, stays with its owner.
        Action->setParent(&manager);
    }
    EXPECT_TRUE(own.isNull());
    EXPECT_EQ(owner.children().size(), 1);
    // The one left is the fixture's own manager.
    EXPECT_TRUE(List.Managers().size() == 1);
}

} // namespace
} // namespace kelvara

namespace kelvara {
namespace {

TEST(TJXActionHandlerRule, WithoutHandlerStaysDisabledUntilOneIsBound)
{
    TJXAction action;
    // The request is remembered though it has no effect yet: binding a handler below enables the
    // action without asking again.
    action.SetEnabled(true);
    EXPECT_FALSE(action.isEnabled());
    EXPECT_FALSE(action.HandleShortCut());
    int runs = 0;
    action.SetOnExecute([&runs](TJXAction &) { ++runs; });
    EXPECT_TRUE(action.isEnabled());
    EXPECT_TRUE(action.HandleShortCut());
    EXPECT_EQ(runs, 1);
    // The asked state still counts once a handler exists.
    action.SetEnabled(false);
    EXPECT_FALSE(action.isEnabled());

    // With the rule off the asked state shows although nothing handles the action.
    TJXAction parent;
    // The rule is set per action, and with it off isEnabled follows SetEnabled directly.
    parent.SetDisableIfNoHandler(false);
    parent.SetEnabled(true);
    EXPECT_TRUE(parent.isEnabled());
    parent.SetEnabled(false);
    EXPECT_FALSE(parent.isEnabled());
}

} // namespace
} // namespace kelvara
