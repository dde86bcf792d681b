#pragma once

#include <cstdint>
#include <vector>

namespace kelvara {

// The line entries of a coupled scale's popup menu, without the menu: which entries the
// submenus for showing, extracting, deleting and copying lines as references hold. Entries
// carry the line index as tag, -1 for the entry standing for all lines and -2 for the one
// standing for all references.

// What the menu needs of one coupled line.
struct TPopupLine
{
    bool visible = true;
    bool reference = false;
};

// One entry of a submenu: a line (caption from the line, textId 0), a text entry, or a
// separator.
struct TPopupEntry
{
    std::int32_t tag = 0;
    std::int32_t textId = 0;
    bool checked = false;
    bool separator = false;
    friend bool operator==(const TPopupEntry &, const TPopupEntry &) = default;
};

// Texts of the entries that stand for several lines.
inline constexpr std::int32_t TextAllLines = 0x100286;
inline constexpr std::int32_t TextAllReferences = 0x1002FF;
inline constexpr std::int32_t TextReferenceSubmenu = 0x1000D1;
inline constexpr std::int32_t TextReferenceItem = 0x1002FD;

struct TPopupLineMenus
{
    // With several lines the visibility entry is a submenu; with one it is a check entry
    // of its own (checked while line 0 is visible).
    bool lineVisibleSubmenu = false;
    bool lineVisibleChecked = false;
    // Extracting and deleting single lines needs several lines.
    bool extractEnabled = false;
    bool deleteEnabled = false;
    std::vector<TPopupEntry> lineVisible;
    std::vector<TPopupEntry> extractLine;
    std::vector<TPopupEntry> deleteLine;
    // The reference entry: a submenu (text TextReferenceSubmenu) when several lines can be
    // copied, else a plain entry (text TextReferenceItem) for line `refTag`; disabled when
    // no line can be copied.
    bool refEnabled = false;
    bool refSubmenu = false;
    std::int32_t refTag = 0;
    std::vector<TPopupEntry> refLine;
};

// The entries for `lines` in coupling order.
TPopupLineMenus PopupLineMenus(const std::vector<TPopupLine> &lines);

} // namespace kelvara
