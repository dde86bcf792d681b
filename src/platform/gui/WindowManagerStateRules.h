#pragma once

#include <cstdint>
#include <span>

namespace kelvara {

// The state a window manager keeps in a window's WM_STATE property (0 withdrawn, 1 normal,
// 3 iconic), read from the reply to a property request as the X connection hands it over:
// a 32-byte header in the host's byte order (format at byte 1, the number of 4-byte words
// that follow at byte 4, the property's type at byte 8, the number of format-sized items at
// byte 16), then the value. 0 when the reply says the window has no such property (type and
// format 0): a window the manager does not hold is withdrawn. Else -1 unless the reply is of
// type aStateAtom and format 32 and holds at least one whole item within both the bytes given
// and the words it announces.
std::int64_t WindowManagerStateOfReply(std::span<const std::uint8_t> aReply,
                                       std::uint32_t aStateAtom) noexcept;

// A change of a window's WM_STATE as the program hears of it.
struct TWindowStateNotice
{
    // The manager removed the property.
    bool Deleted = false;
    // The serial of the program's last request that the window system had handled when the
    // change was made (it counts the program's requests, and wraps).
    std::uint32_t Serial = 0;
    // WM_STATE as read when the program handles the notice (WindowManagerStateOfReply): the
    // notice may come late, after other changes.
    std::int64_t State = -1;
};

// What a window does about a change of its WM_STATE.
enum class TWindowStateAnswer {
    Nothing,
    // The manager took the window, shown or minimised: the states the window asks of it are
    // asked again, since a manager that let the window go dropped those it held.
    Managed,
    // The window is mapped again.
    MapAgain,
};

// Decides for one top-level window of the program what it does when the window manager
// changes its WM_STATE. A window the manager withdrew is mapped again only where the
// withdrawal is the manager's late answer to a hide of the program's own: the program hid the
// window and showed it again before the manager answered the hide, and the manager withdrew
// the window after the show reached the window system, so that nothing would show it again.
// That happens at most once per show, and only while the program holds the window for shown
// and the window is withdrawn when the notice is handled. A window that the user minimised,
// sent to another desktop or closed, and one that another client withdrew, stays as it is.
// Owned by the window's widget; main thread.
class TLateWithdrawalRule
{
public:
    // The program hid the shown window `aWindow` (its id at the window system): it asked the
    // manager to withdraw it.
    void Hidden(std::uint64_t aWindow) noexcept;
    // The program showed the window `aWindow`; `aSerial` is the serial of a request sent right
    // after the show's requests.
    void Shown(std::uint64_t aWindow, std::uint32_t aSerial) noexcept;
    // A change of the window's WM_STATE; `aHeldShown` whether the program holds the window for
    // shown (visible and not minimised) when it handles the notice.
    TWindowStateAnswer Notice(const TWindowStateNotice &aNotice, bool aHeldShown) noexcept;

private:
    std::uint64_t FWindow = 0;
    // The serial after the last show, and whether a withdrawal made after it may be mapped
    // again.
    std::uint32_t FShownSerial = 0;
    bool FMayMapAgain = false;
    // Hides of the program's own that the manager has not answered with a withdrawal yet.
    std::uint32_t FUnansweredHides = 0;
    // The window was last seen withdrawn after the last show: a hide then asks the manager
    // nothing, and nothing answers it.
    bool FWithdrawn = false;
};

} // namespace kelvara
