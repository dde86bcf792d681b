/*
 * Offers a short cut to the managers of a list until one of them runs an action for it, and sorts
 * keys for focused text fields and lists. A manager joins its list when constructed and leaves it
 * when destroyed; in between, SetState takes it out and puts it back, so membership follows the
 * state. A key thus passes two gates: membership in the list, then the manager's own test for
 * asNormal.
 */
#include "ui/base/OwnActionManager.h"

#include "common/FieldReplace.h"

#include <algorithm>

namespace kelvara {

void TOwnActionManagers::Register(TCustomOwnActionManager &manager)
{
    if (!IsRegistered(manager)) {
        FManagers.push_back(&manager);
    }
}

void TOwnActionManagers::Unregister(TCustomOwnActionManager &manager) noexcept
{
    std::erase(FManagers, &manager);
}

bool TOwnActionManagers::IsRegistered(const TCustomOwnActionManager &manager) const noexcept
{
    return std::ranges::find(FManagers, &manager) != FManagers.end();
}

bool TOwnActionManagers::IsShortCut(TShortCut shortCut)
{
    // A copy: an action may switch managers on or off while it runs.
    const std::vector<TCustomOwnActionManager *> managers = FManagers;
    for (TCustomOwnActionManager *manager : managers) {
        // An action run since the copy was made may have destroyed this manager, which then left
        // FManagers but not the copy. The test compares addresses only, so it has to come before
        // the call.
        if (IsRegistered(*manager) && manager->IsShortCut(shortCut)) {
            return true;
        }
    }
    return false;
}

bool TOwnActionManagers::HasShortCut(TShortCut shortCut) const
{
    return std::ranges::any_of(FManagers, [shortCut](const TCustomOwnActionManager *manager) {
        return manager->HasShortCut(shortCut);
    });
}

TOwnActionManagers &OwnActionManagers() noexcept
{
    static TOwnActionManagers list;
    return list;
}

TCustomOwnActionManager::TCustomOwnActionManager(TOwnActionManagers &list)
    : FList(list)
{
    FList.Register(*this);
}

TCustomOwnActionManager::~TCustomOwnActionManager()
{
    FList.Unregister(*this);
}

void TCustomOwnActionManager::SetState(TOwnActionListState value)
{
    if (!Replace(FState, value)) {
        return;
    }
    if (value == TOwnActionListState::asNoShortCuts) {
        FList.Unregister(*this);
    } else {
        // Not touched in the other branch, so that SetShortCutsEnabled(true) finds it again:
        // asSuspended, off, on ends in asSuspended, not in asNormal.
        FActionListState = value;
        FList.Register(*this);
    }
}

void TCustomOwnActionManager::SetShortCutsEnabled(bool value)
{
    if (value == ShortCutsEnabled()) {
        return;
    }
    SetState(value ? FActionListState : TOwnActionListState::asNoShortCuts);
}

bool TCustomOwnActionManager::IsShortCut(TShortCut shortCut)
{
    return shortCut != 0 && FState == TOwnActionListState::asNormal && ExecuteShortCut(shortCut);
}

bool TCustomOwnActionManager::HasShortCut(TShortCut shortCut) const
{
    return shortCut != 0 && FState == TOwnActionListState::asNormal && FindShortCut(shortCut);
}

bool IsTextEditingKey(TShortCut shortCut) noexcept
{
    const TShortCut key = shortCut & ~scModifiers;
    const TShortCut modifiers = shortCut & scModifiers;
    if ((modifiers & scAlt) != 0) {
        return false;
    }
    // Backspace, Space, End, Home, the arrows, Insert and Delete move and edit, also with
    // Shift (select) or Ctrl (by words).
    const bool editing =
        key == 0x08 || key == 0x20 || (key >= 0x23 && key <= 0x28) || key == 0x2D || key == 0x2E;
    if (editing) {
        return true;
    }
    // Ctrl has to stand alone here: Ctrl+C edits, Ctrl+Shift+C and Ctrl+B do not.
    if ((modifiers & scCtrl) != 0) {
        // Select all, copy, paste, cut, redo, undo.
        return modifiers == scCtrl
               && (key == 'A' || key == 'C' || key == 'V' || key == 'X' || key == 'Y'
                   || key == 'Z');
    }
    // Digits, letters, the number block and the punctuation keys.
    return (key >= 0x30 && key <= 0x39) || (key >= 0x41 && key <= 0x5A)
           || (key >= 0x60 && key <= 0x6F) || (key >= 0xBA && key <= 0xE2);
}

bool IsListMovingKey(TShortCut shortCut) noexcept
{
    const TShortCut key = shortCut & ~scModifiers;
    const TShortCut modifiers = shortCut & scModifiers;
    // The range runs from Page Up to Down. Page Up and Page Down (0x21, 0x22) count here but not
    // in IsTextEditingKey, whose moving keys begin at 0x23.
    return (modifiers & scAlt) == 0 && key >= 0x21 && key <= 0x28;
}

} // namespace kelvara
