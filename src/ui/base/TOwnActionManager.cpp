/*
 * Routes key presses to actions without Qt's own short-cut handling. A manager keeps pairs of
 * action and short cut, and its FindShortCut and ExecuteShortCut both rest on EnabledAction. The
 * key filter sees a key twice: on ShortcutOverride it asks the manager list whether the short cut
 * is known and claims it, and on the KeyPress that follows it has the list run it. ShortCutFromKey
 * gives both steps the same value to look up.
 */
#include "ui/base/TOwnActionManager.h"

#include "common/ShortCutRoutines.h"
#include "platform/gui/InputMapping.h"
#include "ui/base/QtTexts.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

namespace kelvara {

TOwnActionManager::TOwnActionManager(QObject *owner, TOwnActionManagers &list)
    : QObject(owner)
    , TCustomOwnActionManager(list)
{}

TOwnActionManager::~TOwnActionManager()
{
    // Unregistered first, so no key reaches a half-destroyed manager; the children (the
    // actions it owns) go with the QObject, the others are only dropped.
    SetShortCutsEnabled(false);
    FActions.clear();
}

void TOwnActionManager::AddAction(QAction *action, TShortCut shortCut)
{
    // Listing an action again replaces its earlier entries, secondary short cuts included, and
    // moves it to the end. AddSecondaryShortCut therefore has to come after AddAction.
    RemoveAction(action);
    // Stored even with short cut 0, so that Actions() reports the action.
    FActions.push_back({action, shortCut});
    if (shortCut != 0) {
        // For display: the widget context keeps the application's short-cut map out of it,
        // and the key filter claims the key before any focused menu could fire it.
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setShortcut(QKeySequence(ToQString(ShortCutToText(shortCut))));
    }
}

void TOwnActionManager::AddSecondaryShortCut(QAction *action, TShortCut shortCut)
{
    if (shortCut != 0) {
        FActions.push_back({action, shortCut});
    }
}

void TOwnActionManager::RemoveAction(QAction *action)
{
    // Also clears out entries whose action has been deleted meanwhile; QPointer has set those to
    // null.
    std::erase_if(FActions, [action](const TEntry &entry) {
        return entry.Action == action || entry.Action.isNull();
    });
}

QAction *TOwnActionManager::EnabledAction(TShortCut shortCut) const
{
    // The first enabled match in list order wins. If two actions share a short cut and the first
    // is disabled, the second one answers.
    for (const TEntry &entry : FActions) {
        if (entry.ShortCut == shortCut && entry.Action && entry.Action->isEnabled()) {
            return entry.Action.data();
        }
    }
    return nullptr;
}

bool TOwnActionManager::FindShortCut(TShortCut shortCut) const
{
    return EnabledAction(shortCut) != nullptr;
}

bool TOwnActionManager::ExecuteShortCut(TShortCut shortCut)
{
    QAction *action = EnabledAction(shortCut);
    if (!action) {
        return false;
    }
    action->trigger();
    return true;
}

TOwnActionManagersKeyFilter::TOwnActionManagersKeyFilter(TOwnActionManagers &list, QObject *parent)
    : QObject(parent)
    , FList(list)
{}

void TOwnActionManagersKeyFilter::AddFloatingWindow(QWidget *window)
{
    // Windows destroyed since the last call are dropped here, so the list does not grow with dead
    // entries.
    std::erase_if(FFloatingWindows, [](const QPointer<QWidget> &w) { return w.isNull(); });
    FFloatingWindows.emplace_back(window);
}

bool TOwnActionManagersKeyFilter::Routed(QWidget *window) const
{
    // Without this test a null window would equal an unset or destroyed FMainWindow and count as
    // routed.
    if (!window) {
        return false;
    }
    if (window == FMainWindow) {
        return true;
    }
    return std::ranges::any_of(FFloatingWindows,
                               [window](const QPointer<QWidget> &w) { return w == window; });
}

namespace {

// A list or tree view, or the viewport inside one.
bool IsItemView(const QWidget &widget)
{
    // Events may be delivered to the viewport, whose parent is the view, so both are looked at.
    return qobject_cast<const QAbstractItemView *>(&widget) != nullptr
           || qobject_cast<const QAbstractItemView *>(widget.parentWidget()) != nullptr;
}

bool IsTextField(QObject *object)
{
    // A combo box that is not editable has no text to edit, so it gives up its keys to the short
    // cuts.
    if (auto *combo = qobject_cast<QComboBox *>(object)) {
        return combo->isEditable();
    }
    return qobject_cast<QLineEdit *>(object) || qobject_cast<QAbstractSpinBox *>(object)
           || qobject_cast<QTextEdit *>(object) || qobject_cast<QPlainTextEdit *>(object);
}

} // namespace

std::vector<QAction *> TOwnActionManager::Actions() const
{
    std::vector<QAction *> actions;
    for (const TEntry &entry : FActions) {
        // An action with secondary short cuts has several entries; only its first one counts here.
        if (entry.Action
            && std::find(actions.begin(), actions.end(), entry.Action.data()) == actions.end()) {
            actions.push_back(entry.Action.data());
        }
    }
    return actions;
}

bool TOwnActionManagersKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) {
        return false;
    }
    // A filter on the application also sees keys sent to objects that are not widgets, such as a
    // QWindow; those pass untouched.
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !Routed(widget->window())) {
        return false;
    }
    const auto *key = static_cast<QKeyEvent *>(event);
    const TShortCut shortCut = ShortCutFromKey(key->key(), key->modifiers());
    if (shortCut == 0 || (IsTextField(widget) && IsTextEditingKey(shortCut))
        || (IsItemView(*widget) && IsListMovingKey(shortCut))) {
        return false;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // Claims the key, so Qt's short-cut map leaves it to the key press below.
        if (!FList.HasShortCut(shortCut)) {
            return false;
        }
        // Both are needed: accept() tells Qt that the key is claimed, while returning true only
        // ends the delivery of this event.
        event->accept();
        return true;
    }
    // True when an action ran, which keeps the key from the focused widget; otherwise the widget
    // receives it as usual.
    return FList.IsShortCut(shortCut);
}

TShortCut ShortCutFromKey(int qtKey, Qt::KeyboardModifiers modifiers) noexcept
{
    const std::uint8_t key = VirtualKeyFromQtKey(qtKey);
    // The range 0x10 to 0x12 covers Shift, Ctrl and Alt themselves, so holding one down yields no
    // short cut yet.
    if (key == 0 || (key >= 0x10 && key <= 0x12)) {
        return 0;
    }
    // The key fills the low byte and the flags are added to it: Ctrl+Shift+F5 gives the code of F5
    // with scShift and scCtrl. Other modifiers, such as the keypad's, are ignored.
    TShortCut shortCut = key;
    if (modifiers & Qt::ShiftModifier) {
        shortCut |= scShift;
    }
    if (modifiers & Qt::ControlModifier) {
        shortCut |= scCtrl;
    }
    if (modifiers & Qt::AltModifier) {
        shortCut |= scAlt;
    }
    return shortCut;
}

} // namespace kelvara
