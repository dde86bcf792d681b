#pragma once

#include "platform/rtl/TShortCut.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// asNoShortCuts: the manager's short cuts are off while its action-list state stays what
// it was. The other three are the action-list states.
enum class TOwnActionListState : std::uint8_t {
    asNormal,
    asSuspended,
    asSuspendedEnabled,
    asNoShortCuts
};

class TCustomOwnActionManager;

// The managers whose short cuts are on, in registration order. A key is offered to them
// in that order; the first that executes an action for it ends the search. Main thread.
class TOwnActionManagers
{
public:
    TOwnActionManagers() = default;
    TOwnActionManagers(const TOwnActionManagers &) = delete;
    TOwnActionManagers &operator=(const TOwnActionManagers &) = delete;

    // At the end; nothing when registered already.
    void Register(TCustomOwnActionManager &manager);
    // Nothing when not registered.
    void Unregister(TCustomOwnActionManager &manager) noexcept;
    bool IsRegistered(const TCustomOwnActionManager &manager) const noexcept;
    const std::vector<TCustomOwnActionManager *> &Managers() const noexcept { return FManagers; }

    // Executes the short cut with the first registered manager that has an enabled action
    // for it; true when one ran.
    bool IsShortCut(TShortCut shortCut);
    // Whether a registered manager has an enabled action for `shortCut` (nothing runs).
    bool HasShortCut(TShortCut shortCut) const;

private:
    std::vector<TCustomOwnActionManager *> FManagers;
};

// The program's one list.
TOwnActionManagers &OwnActionManagers() noexcept;

// A set of actions whose short cuts can be switched on and off: it is registered in its
// list exactly while its State is not asNoShortCuts. Only a manager in asNormal executes
// short cuts; a suspended action list runs none. Descendants hold the actions.
class TCustomOwnActionManager
{
public:
    // Registered at once (its short cuts start on).
    explicit TCustomOwnActionManager(TOwnActionManagers &list = OwnActionManagers());
    virtual ~TCustomOwnActionManager();
    TCustomOwnActionManager(const TCustomOwnActionManager &) = delete;
    TCustomOwnActionManager &operator=(const TCustomOwnActionManager &) = delete;

    TOwnActionListState State() const noexcept { return FState; }
    // asNoShortCuts leaves the list and keeps the action-list state; any other state
    // becomes the action-list state and joins the list (at its end) when not in it.
    void SetState(TOwnActionListState value);
    bool ShortCutsEnabled() const noexcept { return FState != TOwnActionListState::asNoShortCuts; }
    // True restores the action-list state kept while the short cuts were off.
    void SetShortCutsEnabled(bool value);
    TOwnActionListState ActionListState() const noexcept { return FActionListState; }

    // Runs the first enabled action with `shortCut`; true when one ran.
    bool IsShortCut(TShortCut shortCut);
    bool HasShortCut(TShortCut shortCut) const;

protected:
    // The enabled action with `shortCut`: FindShortCut tells whether there is one,
    // ExecuteShortCut runs it and answers whether one ran.
    virtual bool FindShortCut(TShortCut shortCut) const = 0;
    virtual bool ExecuteShortCut(TShortCut shortCut) = 0;

private:
    TOwnActionManagers &FList;
    TOwnActionListState FState = TOwnActionListState::asNormal;
    TOwnActionListState FActionListState = TOwnActionListState::asNormal;
};

// Whether a focused text field edits with `shortCut`: plain characters, the editing and
// moving keys (also with Shift or Ctrl) and the clipboard and undo keys.
bool IsTextEditingKey(TShortCut shortCut) noexcept;
// Whether a focused list or tree moves its selection with `shortCut`: the arrows, Home, End,
// Page Up and Page Down, also with Shift (extend) or Ctrl (move the current item alone).
bool IsListMovingKey(TShortCut shortCut) noexcept;

} // namespace kelvara
