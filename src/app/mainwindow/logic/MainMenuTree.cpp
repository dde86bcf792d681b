/*
 * Builds the main window's menu bar as plain data and decides which entries of a menu are drawn.
 * MainMenuTree puts each menu together from slots made by the small helpers before it; a slot
 * refers to its action, submenu or recent-files list by name and holds no action object.
 * ShownMenuEntries is a separate step that sees only the look of a menu's entries, in menu order,
 * and returns one flag per entry.
 */
#include "app/mainwindow/logic/MainMenuTree.h"

#include <utility>

namespace kelvara {

namespace {

// Fields that are not passed keep the defaults of TMainMenuSlot, so First and Last stay -1 and
// Embedded false. The slot stores a view of the name, not a copy; the names given here are string
// literals, which outlive the slots.
TMainMenuSlot Slot(TMainMenuSlotKind kind,
                   std::string_view name,
                   std::uint32_t captionID = 0,
                   std::int32_t imageIndex = -1)
{
    TMainMenuSlot slot;
    slot.Kind = kind;
    slot.Name = name;
    slot.CaptionID = captionID;
    slot.ImageIndex = imageIndex;
    return slot;
}

// Both bounds are inclusive: first 5 and last 8 stand for four actions, and without them the slot
// means one single action.
TMainMenuSlot Action(std::string_view name, std::int32_t first = -1, std::int32_t last = -1)
{
    using enum TMainMenuSlotKind;
    TMainMenuSlot slot = Slot(mkAction, name);
    slot.First = first;
    slot.Last = last;
    return slot;
}

TMainMenuSlot Separator()
{
    using enum TMainMenuSlotKind;
    return Slot(mkSeparator, {});
}

TMainMenuSlot SubMenu(std::string_view name,
                      std::uint32_t captionID,
                      std::int32_t imageIndex,
                      std::vector<TMainMenuSlot> children)
{
    using enum TMainMenuSlotKind;
    TMainMenuSlot slot = Slot(mkSubMenu, name, captionID, imageIndex);
    slot.Children = std::move(children);
    return slot;
}

// Both forms share name, caption and picture; Embedded alone tells a reader of the tree which of
// the two to build.
TMainMenuSlot RecentFiles(bool embedded)
{
    using enum TMainMenuSlotKind;
    TMainMenuSlot slot = Slot(mkRecentFiles, "tbiRecentFiles", 0x10023B, 44);
    slot.Embedded = embedded;
    return slot;
}

TMainMenuSlot OpenSubMenu(std::string_view name, std::uint32_t captionID)
{
    using enum TMainMenuSlotKind;
    return Slot(mkOpenSubMenu, name, captionID);
}

} // namespace

std::vector<TMainMenu> MainMenuTree(bool recentFilesEmbedded)
{
    std::vector<TMainMenuSlot> file{
        Action("FAcLoad"),
        Action("FAcLoadMeasurementTemplate"),
        Action("FAcLoadIndex"),
        Action("FAcReload"),
        Separator(),
        Action("FAcSaveDesktop"),
        Action("FAcSaveDesktopAs"),
        Action("FAcEmail"),
        Action("FAcSaveGraphImage"),
        Separator(),
        Action("FAcCloseFile"),
    };
    if (!recentFilesEmbedded) {
        file.push_back(RecentFiles(false));
    }
    // The temporary vector lives until the loop ends, so its slots may be moved out one by one.
    for (TMainMenuSlot &slot : std::vector<TMainMenuSlot>{Separator(),
                                                          Action("FAcPageSetup"),
                                                          Action("FAcPrintDialog"),
                                                          Action("FAcPrintDirect"),
                                                          Action("FAcPrintPreview"),
                                                          Separator()}) {
        file.push_back(std::move(slot));
    }
    if (recentFilesEmbedded) {
        file.push_back(Separator());
        file.push_back(RecentFiles(true));
    }
    // The printing group already ends in a separator, so without embedded files two stand side by
    // side here; ShownMenuEntries lets at most one of such a run show.
    file.push_back(Separator());
    file.push_back(Action("FAcExit"));

    // The root is an action with sub-items: quick functions 9 to 14, the channel arithmetic, hang
    // below it, while the Quick menu takes 0 to 8.
    TMainMenuSlot mathRoot = Action("FAcMathFunctionRoot");
    mathRoot.Children.push_back(Action("FAcQuickFunctions", 9, 14));

    std::vector<TMainMenu> menus;
    menus.push_back({"tbiFile", 0x1000B5, std::move(file)});
    menus.push_back({"tbiInstrument",
                     0x100039,
                     {OpenSubMenu("tbiOpenScope", 0x10032A),
                      OpenSubMenu("tbiOpenGenerator", 0x10032B),
                      Action("FAcCreateDemoInstrument"),
                      Action("FAcCreateDemoGenerator"),
                      Action("FAcCreateCombiDirect"),
                      Action("FAcCreateCombiDialog"),
                      Action("FAcInstrumentsInfo")}});
    // The menu bar itself (toolbar 0) cannot be hidden from here.
    menus.push_back({"tbiView",
                     0x100404,
                     {SubMenu("tbiViewToolbars", 0x100405, 12, {Action("FAcViewToolbars", 1, 5)}),
                      Action("FAcViewObjectTree")}});
    menus.push_back(
        {"tbiQuick",
         0x1000C0,
         {Action("FAcQuickFunctions", 0, 4), Separator(), Action("FAcQuickFunctions", 5, 8)}});
    // kAllIndices leaves the number of toolbar schemes open, whereas the colour schemes stop at
    // index 5. mathRoot is moved from here and must not be read afterwards.
    menus.push_back({"tbiTools",
                     0x10040D,
                     {std::move(mathRoot),
                      Separator(),
                      SubMenu("tbiColorSchemes", 0x100410, 3, {Action("FAcColorSchemes", 0, 5)}),
                      SubMenu("tbiInstrumentToolbarSchemes",
                              0x100411,
                              12,
                              {Action("FAcInstrumentToolbarSchemes", 0, kAllIndices)}),
                      Action("FAcSelectLanguage"),
                      Action("FAcSettings")}});
    menus.push_back({"tbiHelp",
                     0x1000BD,
                     {Action("FAcManual"),
                      Action("FAcQuickReference"),
                      Action("FAcHelp"),
                      Action("FAcHotkeys"),
                      Action("FAcCheckForUpdates"),
                      Action("FAcAbout")}});
    return menus;
}

std::vector<bool> ShownMenuEntries(std::span<const TMenuEntryLook> entries)
{
    // For separator, shown, separator, hidden, separator, shown, separator the flags 1, 2 and 5
    // are set: the first separator has nothing before it, the one at 4 finds 2 already waiting,
    // and the one at 6 meets no further shown entry.
    std::vector<bool> shown(entries.size(), false);
    // The separator waiting for the next shown entry; -1 when none.
    std::ptrdiff_t pending = -1;
    bool anyShown = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        switch (entries[i]) {
        case TMenuEntryLook::mlHidden:
            break;
        case TMenuEntryLook::mlSeparator:
            if (anyShown && pending < 0) {
                pending = static_cast<std::ptrdiff_t>(i);
            }
            break;
        case TMenuEntryLook::mlShown:
            if (pending >= 0) {
                shown[static_cast<std::size_t>(pending)] = true;
                pending = -1;
            }
            shown[i] = true;
            anyShown = true;
            break;
        }
    }
    return shown;
}

} // namespace kelvara
