#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kelvara {

enum class TMainMenuSlotKind : std::uint8_t {
    // The actions Name[First..Last] that exist (First = Last = -1: the single action Name),
    // each with its own sub-actions and, for an action slot with Children, those as its
    // sub-items.
    mkAction,
    mkSeparator,
    // A submenu Name with caption, picture and the entries Children.
    mkSubMenu,
    // The recent files: a submenu, or with Embedded its entries directly in the menu.
    mkRecentFiles,
    // A submenu that another part fills each time its menu opens.
    mkOpenSubMenu,
};

// Every index of a dynamic action array.
inline constexpr std::int32_t kAllIndices = 0x7FFFFFFF;

struct TMainMenuSlot
{
    TMainMenuSlotKind Kind = TMainMenuSlotKind::mkSeparator;
    std::string_view Name;
    std::int32_t First = -1;
    std::int32_t Last = -1;
    std::uint32_t CaptionID = 0;
    std::int32_t ImageIndex = -1;
    bool Embedded = false;
    std::vector<TMainMenuSlot> Children;
};

// A top-level menu: its item name ("tbiFile"), the text whose "&" + text is its caption, and
// its entries in order.
struct TMainMenu
{
    std::string_view Name;
    std::uint32_t CaptionID;
    std::vector<TMainMenuSlot> Slots;
};

// The menu bar of the main window, menu by menu; the recent files stand in the File menu
// itself when `recentFilesEmbedded`, else in a submenu after the close command.
std::vector<TMainMenu> MainMenuTree(bool recentFilesEmbedded);

enum class TMenuEntryLook : std::uint8_t { mlShown, mlHidden, mlSeparator };

// Which entries of a menu show: every entry as it is, a separator only between two shown
// entries and never right after another one, so separators never lead, trail or double.
std::vector<bool> ShownMenuEntries(std::span<const TMenuEntryLook> entries);

} // namespace kelvara
