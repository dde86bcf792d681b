/*
 * Exercises a colour list that hands out entries in turn or by position, tells listeners about
 * changes and converts itself to and from text. Get(-1) returns the entry whose turn it is and
 * advances, wrapping at the end, and Return can undo the latest step. That turn survives between
 * calls, so cases sharing a pool have to reset it. The later tests count notifications, including
 * those for held and rejected changes.
 */
#include "display/graph/core/TColorPool.h"

#include "platform/rtl/Exception.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

constexpr TColor A = 0x0000FF;
constexpr TColor B = 0x00FF00;
constexpr TColor C = 0xFF0000;

// A pool of a, b, c that counts its change notifications.
class ColorPoolTest : public ::testing::Test
{
protected:
    ColorPoolTest()
    {
        const TColor colors[] = {A, B, C};
        Pool.Add(colors);
        // Subscribed after the colours are added, so Fired starts at 0 in each test.
        Pool.OnChanged.Add({this, &ColorPoolTest::OnChanged});
    }
    void OnChanged(TColorPool *sender)
    {
        EXPECT_EQ(sender, &Pool);
        ++Fired;
    }

    TColorPool Pool;
    int Fired = 0;
};

TEST_F(ColorPoolTest, RoundRobinHandsOutInTurnAndTakesBackTheLastOne)
{
    struct TCase
    {
        const char *Name;
        std::function<void(TColorPool &)> Before;
        // The colours that successive Get(-1) calls must return once Before has run.
        std::vector<TColor> Next;
    };
    const TCase cases[] = {
        {"in turn", {}, {A, B, C, A}},
        {"b given back at once",
         [](TColorPool &p) {
             p.Get(-1);
             p.Return(p.Get(-1));
         },
         {B, C}},
        {"c given back after the wrap",
         [](TColorPool &p) {
             p.Get(-1);
             p.Get(-1);
             // The third Get has already wrapped the turn to the start, and Return does not step
             // back across the wrap: A follows, not C.
             p.Return(p.Get(-1));
         },
         {A}},
        {"a colour not handed out last",
         [](TColorPool &p) { p.Get(-1), p.Get(-1), p.Return(A); },
         {C}},
        {"a colour not in the pool", [](TColorPool &p) { p.Get(-1), p.Return(0x123456); }, {B}},
        {"an index past the end after a delete",
         [](TColorPool &p) {
             p.Get(-1), p.Get(-1), p.Get(-1), p.Get(-1), p.Get(-1); // index 2
             // Five calls on three colours leave the turn at 5 mod 3 = 2. Deleting entry 2 leaves
             // positions 0 and 1, so the turn has to start over at A.
             p.Delete(2);
         },
         {A}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one pool; without the reset each would begin at the turn the previous
        // one left.
        Pool.Reset();
        if (c.Before) {
            c.Before(Pool);
        }
        for (const TColor expected : c.Next) {
            EXPECT_EQ(Pool.Get(-1), expected);
        }
        // Puts back the entry removed by the delete case, so that the order checked after the loop
        // is the initial one.
        if (Pool.Count() < 3) {
            const TColor colors[] = {C};
            Pool.Add(colors);
        }
    }
    EXPECT_EQ(Pool.ColorsString(), u"$0000FF;$00FF00;$FF0000");
}

TEST_F(ColorPoolTest, ByPositionAndEmpty)
{
    // Positions outside the list are clamped to its ends; -1 is the exception and means the next
    // in turn.
    EXPECT_EQ(Pool.Get(5), C);
    EXPECT_EQ(Pool.Get(-7), A);
    EXPECT_EQ(Pool.Get(1), B);
    const TColor twice[] = {B};
    Pool.Add(twice);
    // The list is now A, B, C, B. Two calls leave the turn at 2, and Return finds B at 1, just
    // before it, so B is handed out again.
    Pool.Get(-1);
    Pool.Get(-1);
    Pool.Return(B); // its first position is 1
    EXPECT_EQ(Pool.Get(-1), B);

    TColorPool empty;
    // An empty pool answers with a fixed colour instead of failing, by position as well as in
    // turn.
    EXPECT_EQ(empty.Get(0), 0x00FF00u);
    EXPECT_EQ(empty.Get(-1), 0x00FF00u);
    EXPECT_EQ(empty.ColorsString(), u"");
}

TEST_F(ColorPoolTest, ChangesNotifyOnceOrOncePerHold)
{
    // Replacing past the end is ignored without a notification, whereas Delete and Move throw for
    // such a position.
    Pool.Replace(0x111111, 3);
    EXPECT_EQ(Fired, 0);
    Pool.HoldChanges();
    Pool.Replace(0x111111, 0);
    Pool.Replace(0x222222, 1);
    Pool.Replace(0x333333, 2);
    EXPECT_EQ(Fired, 0);
    Pool.ReleaseChanges();
    EXPECT_EQ(Fired, 1);
    // Adding an empty list still notifies.
    Pool.Add({});
    EXPECT_EQ(Fired, 2);
    // The entry is taken out and inserted at the target position, so the ones between shift by
    // one.
    Pool.Move(0, 2);
    EXPECT_EQ(Pool.ColorsString(), u"$222222;$333333;$111111");
    Pool.Move(2, 0);
    EXPECT_EQ(Pool.ColorsString(), u"$111111;$222222;$333333");
    EXPECT_EQ(Fired, 4);
    EXPECT_THROW(Pool.Delete(3), EListError);
    EXPECT_THROW(Pool.Move(0, 3), EListError);
    // The failed calls have not notified anybody.
    EXPECT_EQ(Fired, 4);
    Pool.Get(-1);
    Pool.Clear();
    EXPECT_EQ(Pool.Count(), 0);
    EXPECT_EQ(Fired, 5);
}

// A listener for other pools; the fixture's handler insists on its own Pool as the sender.
struct TCounter
{
    void Changed(TColorPool *) { ++Fired; }
    int Fired = 0;
};

TEST_F(ColorPoolTest, WritingColorsStringKeepsTheOldColoursOnABadText)
{
    struct TCase
    {
        const char16_t *Text;
        const char16_t *FromFull; // the colours of the default pool afterwards
        const char16_t *FromEmpty;
        bool Parses;
    };
    // Items may be decimal or $ hexadecimal, so 12 becomes $00000C, and values above 24 bits are
    // kept. A trailing semicolon counts as a bad item, and AddFromString keeps the colours before
    // it.
    const TCase cases[] = {
        {u"12;$10", u"$00000C;$000010", u"$00000C;$000010", true},
        {u"", nullptr, u"", false},
        {u"$10;x;3", nullptr, u"$000010", false},
        {u"5;", nullptr, u"$000005", false},
        {u"$1000000", u"$1000000", u"$1000000", true},
    };
    const WideString defaults = GraphColorPool().ColorsString();
    EXPECT_EQ(defaults, u"$FF00FF;$FF8000;$008000;$0080FF;$8080FF;$808000;$008080;$8000FF");
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Text));
        TColorPool full;
        full.SetColorsString(defaults);
        // Moves the turn off the start, so the comparison below proves that SetColorsString resets
        // it even when the text is rejected.
        full.Get(-1);
        TCounter counter;
        full.OnChanged.Add({&counter, &TCounter::Changed});
        full.SetColorsString(c.Text);
        EXPECT_EQ(full.ColorsString(), c.FromFull ? WideString(c.FromFull) : defaults);
        EXPECT_EQ(full.Get(-1), full.Get(0));
        // One notification per assignment, also for a text that leaves the colours as they were.
        EXPECT_EQ(counter.Fired, 1);

        TColorPool empty;
        EXPECT_EQ(empty.AddFromString(c.Text), c.Parses);
        EXPECT_EQ(empty.ColorsString(), c.FromEmpty);
    }
    FreeGraphColorPool();
}

} // namespace
} // namespace kelvara
