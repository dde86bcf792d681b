/*
 * Checks when a graph cursor moves, when it announces a change and which changes stay silent. A
 * small log object hooks the cursor's three events and appends one character for each, so a test
 * compares the whole event sequence with a string. The log is attached before the calls under test
 * because it sees only what happens afterwards.
 */
#include "display/graph/TCustomGraphCursor.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace kelvara {
namespace {

// Records the cursor's events in order with the value seen at each.
struct TCursorLog
{
    // P stands for a move, and < and > for the start and end of a style change.
    std::string Events;
    void Position(TObject *) { Events += "P"; }
    void Changing(TObject *) { Events += "<"; }
    void Changed(TObject *) { Events += ">"; }
    void Attach(TCustomGraphCursor &cursor)
    {
        cursor.OnPositionChanged = TNotifyEvent(this, &TCursorLog::Position);
        cursor.OnStyleChanging = TNotifyEvent(this, &TCursorLog::Changing);
        cursor.OnStyleChanged = TNotifyEvent(this, &TCursorLog::Changed);
    }
};

TEST(TCustomGraphCursorTest, VerticalCursorIsClampedToTheRecordHorizontalIsFree)
{
    struct Case
    {
        bool vertical;
        double to, stands;
        const char *events;
    };
    const Case cases[] = {
        {true, 1.7, 1, "P"},
        {true, -0.5, 0, ""}, // already at 0
        {true, 0.25, 0.25, "P"},
        {false, -3.5, -3.5, "P"},
        {false, 0, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.to);
        TGraphCursor vertical;
        TGraphHorizontalCursor horizontal;
        // The cast gives both branches of the conditional the common base type, which a reference
        // to either cursor needs.
        TCustomGraphCursor &cursor =
            c.vertical ? static_cast<TCustomGraphCursor &>(vertical) : horizontal;
        TCursorLog log;
        log.Attach(cursor);
        cursor.Reposition(c.to);
        EXPECT_EQ(c.stands, cursor.Position());
        EXPECT_EQ(c.events, log.Events);
    }
    TGraphCursor cursor;
    TCursorLog log;
    log.Attach(cursor);
    // Both targets clamp to 1, so the second call finds the cursor already there and raises no
    // event.
    cursor.Reposition(1.7);
    cursor.Reposition(1.2);
    EXPECT_EQ("P", log.Events);
    EXPECT_EQ(TObjectOrientation::ooHorizontal, TGraphHorizontalCursor().Orientation());
}

TEST(TCustomGraphCursorTest, NaNAlwaysCountsAsAMove)
{
    TGraphHorizontalCursor cursor;
    TCursorLog log;
    log.Attach(cursor);
    cursor.Reposition(std::nan(""));
    // NaN compares unequal even to itself, so repeating it is a move again. The third P comes from
    // the move to 2.
    cursor.Reposition(std::nan(""));
    EXPECT_TRUE(std::isnan(cursor.Position()));
    cursor.Reposition(2);
    EXPECT_EQ("PPP", log.Events);
}

TEST(TCustomGraphCursorTest, StyleChangesAreBracketedColourAndOrientationAreSilent)
{
    TGraphCursor cursor;
    EXPECT_EQ(TCursorStyle::csInvisible, cursor.Style());
    EXPECT_EQ(TPenStyle::psSolid, cursor.PenStyle());
    EXPECT_EQ(0xFFFFFFu, cursor.Color());
    TCursorLog log;
    log.Attach(cursor);
    // In each pair only the first call changes the value and adds a bracket.
    cursor.SetStyle(TCursorStyle::csLong);
    cursor.SetStyle(TCursorStyle::csLong);
    cursor.SetPenStyle(TPenStyle::psDot);
    cursor.SetPenStyle(TPenStyle::psDot);
    cursor.SetColor(0xFF);
    cursor.SetOrientation(TObjectOrientation::ooHorizontal);
    EXPECT_EQ("<><>", log.Events);
    EXPECT_EQ(TCursorStyle::csLong, cursor.Style());
    EXPECT_EQ(TPenStyle::psDot, cursor.PenStyle());
}

} // namespace
} // namespace kelvara
