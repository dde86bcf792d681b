/*
 * Checks the layout of the main menu and the rule that decides which of its entries are shown. The
 * tree is built for one of two settings, which differ in where the recent files stand in the File
 * menu. Its action slots refer to the action table by name and index, so they are looked up there.
 * The tree may contain separators side by side; leaving out the superfluous ones is the work of a
 * separate function, tested on plain lists of entry looks.
 */
#include "app/mainwindow/logic/MainMenuTree.h"

#include "app/mainwindow/logic/MainActionTable.h"

#include <gtest/gtest.h>
#include <string>

namespace kelvara {
namespace {

// The File menu as a line of names: action names, "-" for separators, "recent" for the
// recent files.
std::string FileMenuLine(bool embedded)
{
    std::string line;
    const std::vector<TMainMenu> tree = MainMenuTree(embedded);
    // The File menu has to be the first menu of the tree.
    for (const TMainMenuSlot &slot : tree.front().Slots) {
        line += slot.Kind == TMainMenuSlotKind::mkSeparator     ? "-"
                : slot.Kind == TMainMenuSlotKind::mkRecentFiles ? "recent"
                                                                : std::string(slot.Name);
        // A space follows each entry, the last one too, so the expected lines end with a space.
        line += ' ';
    }
    return line;
}

// Without embedding, the recent files directly follow FAcCloseFile. With it they move down between
// the separators before FAcExit.
TEST(MainMenuTreeTest, RecentFilesStandWhereTheSettingSays)
{
    EXPECT_EQ(FileMenuLine(false),
              "FAcLoad FAcLoadMeasurementTemplate FAcLoadIndex FAcReload - FAcSaveDesktop "
              "FAcSaveDesktopAs FAcEmail FAcSaveGraphImage - FAcCloseFile recent - FAcPageSetup "
              "FAcPrintDialog FAcPrintDirect FAcPrintPreview - - FAcExit ");
    EXPECT_EQ(FileMenuLine(true),
              "FAcLoad FAcLoadMeasurementTemplate FAcLoadIndex FAcReload - FAcSaveDesktop "
              "FAcSaveDesktopAs FAcEmail FAcSaveGraphImage - FAcCloseFile - FAcPageSetup "
              "FAcPrintDialog FAcPrintDirect FAcPrintPreview - - recent - FAcExit ");
}

TEST(MainMenuTreeTest, EveryActionSlotNamesATableAction)
{
    // A lambda can't name itself, so it is passed to itself to walk the children. The return type
    // is written out because the recursive call needs it before it could be deduced.
    const auto check = [](const auto &self, const std::vector<TMainMenuSlot> &slots) -> void {
        for (const TMainMenuSlot &slot : slots) {
            if (slot.Kind == TMainMenuSlotKind::mkAction) {
                SCOPED_TRACE(std::string(slot.Name));
                EXPECT_NE(FindMainActionRow(slot.Name, slot.First), nullptr);
                // kAllIndices isn't an index, so there is no last row to look up. For a real range
                // only its two ends are checked.
                if (slot.Last != kAllIndices) {
                    EXPECT_NE(FindMainActionRow(slot.Name, slot.Last), nullptr);
                }
            }
            self(self, slot.Children);
        }
    };
    for (const TMainMenu &menu : MainMenuTree(true)) {
        check(check, menu.Slots);
    }
}

// A separator is shown only between two shown entries, and only the first of several in the same
// gap. Hidden entries don't close a gap: in Y S N S Y the first separator stays and the second
// goes, while in Y S N N nothing shown follows, so it goes too.
TEST(MainMenuTreeTest, SeparatorsNeverLeadTrailOrDouble)
{
    using enum TMenuEntryLook;
    constexpr TMenuEntryLook S = mlSeparator;
    constexpr TMenuEntryLook Y = mlShown;
    constexpr TMenuEntryLook N = mlHidden;
    struct TCase
    {
        std::vector<TMenuEntryLook> Entries;
        std::vector<bool> Shown;
    };
    const TCase cases[] = {
        {{}, {}},
        {{S, Y, S}, {false, true, false}},
        {{Y, S, S, Y}, {true, true, false, true}},
        {{Y, S, N, S, Y}, {true, true, false, false, true}},
        {{N, S, N, S, Y}, {false, false, false, false, true}},
        {{Y, S, N, N}, {true, false, false, false}},
        {{S, S}, {false, false}},
        {{Y, N, Y}, {true, false, true}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ShownMenuEntries(cases[i].Entries), cases[i].Shown);
    }
}

} // namespace
} // namespace kelvara
