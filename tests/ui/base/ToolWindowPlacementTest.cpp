/*
 * Checks the arithmetic that puts tool windows on the screen, as pure functions over rectangles,
 * so no window is opened. PlaceToolWindow picks the spot for a new window, GrownToolWindow keeps
 * one on its screen when its size changes, and FitWindowOnScreen, FitClientOnScreen and
 * FitClientSizeOnScreen bring a given place or size within the screen. Right and Bottom are
 * exclusive, so a width is Right - Left. Some functions take client sizes and add the frame's
 * margins, while others work on whole frames, and the expected numbers depend on which.
 */
#include "ui/base/ToolWindowPlacement.h"

#include "common/RectRoutines.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// A 1920 x 1050 screen under a 30-pixel panel; the main window fills it with its menu bar in
// the top 25 pixels below a 20-pixel title bar.
constexpr TRect Screen{0, 30, 1920, 1080};
constexpr TRect MainFrame{0, 30, 1920, 1080};
// Only 600 pixels wide, but new windows still centre on the main window's full width, at x = 960.
constexpr TRect MenuBar{0, 50, 600, 75};
// Left, top, right, bottom: a client of 500 x 400 becomes a frame of 502 x 421.
constexpr TFrameMargins Margins{1, 20, 1, 1};

// The sizes are client sizes; PlaceToolWindow adds the margins. Taken is left as it is by default,
// so no other window is in the way.
TToolWindowPlaceInput Input(TPoint wanted, TPoint minimum)
{
    TToolWindowPlaceInput input;
    input.Screen = Screen;
    input.MainFrame = MainFrame;
    input.MenuBar = MenuBar;
    input.WantedSize = wanted;
    input.MinimumSize = minimum;
    input.Margins = Margins;
    return input;
}

TEST(ToolWindowPlacementTest, NewWindowOpensOverTheWorkAreaClearOfTheMenusAndOnTheScreen)
{
    struct TCase
    {
        const char *name;
        TRect mainFrame;
        TRect menuBar;
        TPoint wanted;
        TPoint minimum;
        TRect frame;
    };
    // The order of choices, for a frame of height h: below the menu bar if h fits there, else
    // above it if h fits there, else cut to the taller room, but never below the minimum. Centring
    // halves the free space and drops the fraction: 75 + (1005 - 421) / 2 = 367, and on the bare
    // screen 30 + (1050 - 421) / 2 = 344. After that the frame is moved back inside the screen;
    // when it is too wide for that, the left edge wins.
    const TCase cases[] = {
        // Centred over (0, 75, 1920, 1080): 502 x 421 around (960, 577).
        {"centred below the menu bar",
         MainFrame,
         MenuBar,
         {500, 400},
         {0, 0},
         {709, 367, 1211, 788}},
        {"at least the minimum", MainFrame, MenuBar, {88, 77}, {300, 200}, {809, 467, 1111, 688}},
        // The graph's window of 88 x 77 at the top-left corner is what this prevents.
        {"small main window at the top-left corner",
         {0, 30, 400, 300},
         {0, 50, 400, 75},
         {500, 400},
         {0, 0},
         {0, 75, 502, 496}},
        {"main window past the right edge",
         {1700, 200, 2600, 900},
         {1700, 220, 2600, 245},
         {500, 400},
         {0, 0},
         {1418, 362, 1920, 783}},
        {"taller than the room below the menu bar: made smaller",
         MainFrame,
         MenuBar,
         {500, 2000},
         {100, 100},
         {709, 75, 1211, 1080}},
        {"a minimum taller than that room: on the screen, as low as it fits",
         {0, 600, 1920, 1080},
         {0, 620, 1920, 645},
         {500, 700},
         {500, 700},
         {709, 359, 1211, 1080}},
        // The main window's frame at 600 with its menu bar at 620 to 645: 435 pixels below
        // the menu bar, 590 above it.
        {"main window low on the screen: above the menu bar, not cut",
         {0, 600, 1920, 1080},
         {0, 620, 1920, 645},
         {500, 500},
         {100, 100},
         {709, 99, 1211, 620}},
        {"taller than either room: cut to the taller one above",
         {0, 600, 1920, 1080},
         {0, 620, 1920, 645},
         {500, 800},
         {100, 100},
         {709, 30, 1211, 620}},
        {"fits below the menu bar: below it, though more room lies above",
         {0, 600, 1920, 1080},
         {0, 620, 1920, 645},
         {500, 400},
         {100, 100},
         {709, 652, 1211, 1073}},
        {"above a main window that is narrower than the screen",
         {1000, 600, 1600, 1080},
         {1000, 620, 1600, 645},
         {500, 500},
         {100, 100},
         {1049, 99, 1551, 620}},
        {"wider than the screen: the left edge stays on it",
         MainFrame,
         MenuBar,
         {2500, 400},
         {2500, 400},
         {0, 367, 2502, 788}},
        {"no main window: centred on the screen",
         {},
         {},
         {500, 400},
         {0, 0},
         {709, 344, 1211, 765}},
        {"main window on another screen: centred on this one",
         {-1920, 30, 0, 1080},
         {-1920, 50, -1320, 75},
         {500, 400},
         {0, 0},
         {709, 344, 1211, 765}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TToolWindowPlaceInput input = Input(c.wanted, c.minimum);
        input.MainFrame = c.mainFrame;
        input.MenuBar = c.menuBar;
        const TRect frame = PlaceToolWindow(input);
        EXPECT_EQ(frame, c.frame) << frame.Left << ", " << frame.Top << ", " << frame.Right << ", "
                                  << frame.Bottom;
    }
}

TEST(ToolWindowPlacementTest, WindowOverAnotherOneMovesDownAndRightWhileThereIsRoom)
{
    TToolWindowPlaceInput input = Input({500, 400}, {0, 0});
    const TRect first = PlaceToolWindow(input);
    // The small window in the corner is far from the wanted spot and must not cause a step.
    input.Taken = {first, {0, 0, 100, 100}};
    const TRect second = PlaceToolWindow(input);
    EXPECT_EQ(second, OffsetRectBy(first, {24, 24}));
    input.Taken.push_back(second);
    // Both the first spot and the one 24 pixels further are taken, so the search goes on to the
    // second step.
    EXPECT_EQ(PlaceToolWindow(input), OffsetRectBy(first, {48, 48}));

    // No room further down: it stays where it would have opened.
    input = Input({500, 1005}, {0, 0});
    // 1005 plus 21 pixels of margins is 1026, cut to the 1005 between the menu bar and the
    // screen's bottom. The window then ends at 1080, and a step of 24 would push it off the
    // screen.
    const TRect full = PlaceToolWindow(input);
    ASSERT_EQ(full.Bottom, 1080);
    input.Taken = {full};
    EXPECT_EQ(PlaceToolWindow(input), full);
}

TEST(ToolWindowPlacementTest, GrowingWindowStaysOnItsScreen)
{
    struct TCase
    {
        const char *name;
        TRect oldFrame;
        TPoint newSize;
        TRect frame;
    };
    // These are frame sizes, without margins. A window is moved back by its overhang, but by no
    // more than it grew: from 1700 with width 400 it would end at 2100, so it moves 180 to the
    // left. The one already hanging out to 2000 grows by 50 and moves by 50, so its right edge
    // stays at 2000 instead of being pulled in to 1920.
    const TCase cases[] = {
        {"fits: the top-left corner stays", {100, 100, 300, 300}, {400, 350}, {100, 100, 500, 450}},
        {"past the right edge: moved back",
         {1700, 100, 1900, 300},
         {400, 200},
         {1520, 100, 1920, 300}},
        {"past the bottom edge: moved up",
         {100, 900, 300, 1000},
         {200, 300},
         {100, 780, 300, 1080}},
        {"user put it partly off: moved by no more than it grew",
         {1800, 100, 2000, 300},
         {250, 200},
         {1750, 100, 2000, 300}},
        {"shrinking: not moved", {1800, 100, 2000, 300}, {150, 200}, {1800, 100, 1950, 300}},
        {"wider than the screen: the left edge on the screen's",
         {300, 100, 500, 300},
         {2500, 200},
         {0, 100, 2500, 300}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TRect frame = GrownToolWindow(c.oldFrame, c.newSize, Screen);
        EXPECT_EQ(frame, c.frame) << frame.Left << ", " << frame.Top << ", " << frame.Right << ", "
                                  << frame.Bottom;
    }
}

TEST(ToolWindowPlacementTest, AWindowGivenAPlaceOpensInsideTheScreen)
{
    // An 800 x 600 screen under a 24-pixel panel.
    constexpr TRect Small{0, 24, 800, 600};
    struct TCase
    {
        const char *name;
        TRect frame;
        TPoint minimum;
        TRect fitted;
    };
    // Size is settled first, then position. A frame larger than the 800 x 576 of room shrinks to
    // it, though not below the minimum: 1000 x 1000 with a minimum of 900 x 700 becomes 900 x 700.
    // Then it is moved in, and if it still does not fit, the left and top edges take precedence,
    // which keeps the title bar in reach.
    const TCase cases[] = {
        {"inside stays", {100, 100, 500, 400}, {50, 50}, {100, 100, 500, 400}},
        {"on the edges stays", {0, 24, 800, 600}, {50, 50}, {0, 24, 800, 600}},
        {"past the right and bottom moves back whole",
         {213, 205, 965, 605},
         {300, 200},
         {48, 200, 800, 600}},
        {"past the left and top moves in", {-40, 0, 360, 300}, {50, 50}, {0, 24, 400, 324}},
        {"off the screen entirely comes onto it",
         {2000, 1500, 2300, 1700},
         {50, 50},
         {500, 400, 800, 600}},
        {"taller than the screen shrinks to it", {10, 10, 210, 1010}, {50, 50}, {10, 24, 210, 600}},
        {"wider than the screen shrinks to it",
         {-90, 100, 1110, 300},
         {50, 50},
         {0, 100, 800, 300}},
        {"not below its minimum, title bar on the screen",
         {300, 300, 1300, 1300},
         {900, 700},
         {0, 24, 900, 724}},
        {"a minimum larger than the window does not grow it",
         {100, 100, 300, 200},
         {900, 700},
         {100, 100, 300, 200}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TRect fitted = FitWindowOnScreen(c.frame, c.minimum, Small);
        EXPECT_EQ(fitted, c.fitted)
            << fitted.Left << ", " << fitted.Top << ", " << fitted.Right << ", " << fitted.Bottom;
    }
}

TEST(ToolWindowPlacementTest, ClientOfAWindowComesInsideTheScreenWithItsFrame)
{
    // An 800 x 600 screen; the frame adds 1 pixel at the left, right and bottom and 20 above.
    constexpr TRect Small{0, 0, 800, 600};
    struct TCase
    {
        const char *name;
        TRect client;
        TPoint minimum;
        TRect fitted;
    };
    // The rectangles are client areas, but it is the frame around them that must fit. A client
    // ending at 600 has its frame ending at 601 and moves up by 1. The largest client is 800 - 2
    // by 600 - 21, that is 798 x 579, starting at (1, 20).
    const TCase cases[] = {
        {"inside with its frame stays", {1, 20, 799, 599}, {50, 50}, {1, 20, 799, 599}},
        // The file dialog's 800 pixels of client at the screen's left edge.
        {"as wide as the screen: the frame's edges on the screen's",
         {0, 30, 800, 530},
         {50, 50},
         {1, 30, 799, 530}},
        // The print preview's 900 x 700 client: 902 x 721 with its frame.
        {"larger than the screen: shrunk to it, title bar on it",
         {0, 0, 900, 700},
         {50, 50},
         {1, 20, 799, 599}},
        {"past the bottom: moved up by the frame too",
         {100, 500, 300, 600},
         {50, 50},
         {100, 499, 300, 599}},
        {"a minimum wider than the screen: left edge of the frame on the screen's",
         {200, 100, 1100, 300},
         {900, 50},
         {1, 100, 901, 300}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TRect fitted = FitClientOnScreen(c.client, Margins, c.minimum, Small);
        EXPECT_EQ(fitted, c.fitted)
            << fitted.Left << ", " << fitted.Top << ", " << fitted.Right << ", " << fitted.Bottom;
    }
    // The size alone, wherever the window stands.
    EXPECT_EQ(FitClientSizeOnScreen({900, 700}, Margins, {50, 50}, Small), (TPoint{798, 579}));
    // A screen that does not start at the origin: its size of 800 x 600 counts, not its right and
    // bottom coordinates.
    EXPECT_EQ(FitClientSizeOnScreen({400, 300}, Margins, {50, 50}, {2000, 100, 2800, 700}),
              (TPoint{400, 300}));
    // The two directions are settled separately: the width stops at its minimum of 850, although
    // 798 would fit, while the height shrinks to 579.
    EXPECT_EQ(FitClientSizeOnScreen({900, 700}, Margins, {850, 50}, Small), (TPoint{850, 579}));
}

} // namespace
} // namespace kelvara
