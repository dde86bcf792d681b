#pragma once

#include <cstdint>

namespace kelvara {

// How the window system is to stack a tool window and whether it gets a task-bar button.
enum class TToolWindowKind : std::uint8_t {
    // A window of its own: any other window, the main window too, may cover it.
    Free,
    // A window of its own, as Free, that the window system is asked to leave without a
    // task-bar button.
    FreeWithoutButton,
    // Kept above its owner's window and nothing else: a window transient for the owner, which
    // the window manager may give a task-bar button.
    OwnedWithButton,
    // Kept above its owner's window, as a utility window without a task-bar button.
    OwnedTool,
};

// The kind of a tool window. Only a window on top is owned, so one that is not on top goes
// behind the main window when the user clicks there, whether it has a task-bar button or not;
// a window without a task-bar button has none whether it is on top or not. Staying on top
// never reaches past the owner: other programs' windows cover it as they cover the main
// window.
TToolWindowKind ToolWindowKind(bool alwaysOnTop, bool showOnTaskBar) noexcept;

} // namespace kelvara
