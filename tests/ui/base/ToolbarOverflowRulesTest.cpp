/*
 * Checks which toolbar items OverflowItems lists, by index, when the toolbar runs out of room.
 * Four fixed item states are combined into short toolbars, and one loop compares each result with
 * the expected indices in ascending order.
 */
#include "ui/base/ToolbarOverflowRules.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

constexpr TToolbarItemState Room{false, true, true};
constexpr TToolbarItemState NoRoom{false, true, false};
constexpr TToolbarItemState Invisible{false, false, false};
// The last flag is false as in NoRoom, yet a separator is not listed for that alone: {Room, Line,
// Room} gives an empty list.
constexpr TToolbarItemState Line{true, true, false};

TEST(ToolbarOverflowRulesTest, TheListHoldsTheShownItemsWithoutRoomAndSeparatorsOnlyBetweenThem)
{
    struct TCase
    {
        const char *name;
        std::vector<TToolbarItemState> items;
        std::vector<std::size_t> list;
    };
    // Of two adjacent separators the later is kept: {NoRoom, Line, Line, NoRoom} gives {0, 2, 3}.
    const TCase cases[] = {
        {"all on the toolbar", {Room, Line, Room}, {}},
        {"the last ones", {Room, Room, NoRoom, NoRoom}, {2, 3}},
        {"a separator between two listed items", {NoRoom, Line, NoRoom}, {0, 1, 2}},
        {"no separator first", {Room, Line, NoRoom, NoRoom}, {2, 3}},
        {"no separator last", {NoRoom, Line}, {0}},
        {"one separator for two", {NoRoom, Line, Line, NoRoom}, {0, 2, 3}},
        {"across an item on the toolbar", {NoRoom, Line, Room, NoRoom}, {0, 1, 3}},
        {"an invisible item is left out", {Room, Invisible, NoRoom}, {2}},
        {"only invisible ones", {Room, Invisible, Line, Invisible}, {}},
        {"none", {}, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OverflowItems(c.items), c.list);
    }
}

} // namespace
} // namespace kelvara
