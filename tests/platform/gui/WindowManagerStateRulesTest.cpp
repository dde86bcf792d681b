/*
 * Feeds hand-built property replies and scripted window histories to the rules that interpret a
 * window manager's WM_STATE. The first test turns reply fields into raw bytes and checks which
 * state number, or -1, is read from them. The second replays the hides, shows and notices of a
 * case, in order, into one TLateWithdrawalRule and compares the answer to every notice. Order
 * matters there, because an answer depends on the hides, shows and withdrawals that came before
 * it.
 */
#include "platform/gui/WindowManagerStateRules.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

// Any number will do as long as replies and reader share it; the "another type" case uses 302.
constexpr std::uint32_t StateAtom = 301;

// A property reply as the X connection hands it over: the header, then `value` words.
struct TReply
{
    std::uint8_t Format = 32;
    // The announced length in units of 4 bytes. It is kept apart from `Value` so that a case can
    // announce words that never came.
    std::uint32_t Words = 2;
    std::uint32_t Type = StateAtom;
    std::uint32_t Items = 2;
    std::vector<std::uint32_t> Value{1, 0};

    // Lays the fields out as an X GetProperty reply: reply marker at byte 0, format at 1, length
    // at 4, type at 8, item count at 16 and the value from 32. The defaults give 40 bytes.
    std::vector<std::uint8_t> Bytes() const
    {
        // Sized by the real value, not by `Words`, so a false announcement yields a reply that is
        // too short for it.
        std::vector<std::uint8_t> bytes(32 + Value.size() * 4, 0);
        bytes[0] = 1;
        bytes[1] = Format;
        std::memcpy(&bytes[4], &Words, 4);
        std::memcpy(&bytes[8], &Type, 4);
        std::memcpy(&bytes[16], &Items, 4);
        // Without a value the vector ends at byte 32, and indexing that position would be out of
        // range.
        if (!Value.empty()) {
            std::memcpy(&bytes[32], Value.data(), Value.size() * 4);
        }
        return bytes;
    }
};

TEST(WindowManagerStateRulesTest, OnlyAWholeStateItemOfTheRightKindIsRead)
{
    struct TCase
    {
        const char *Name;
        TReply Reply;
        // The state expected, with -1 for a reply that cannot be read; that differs from 0,
        // withdrawn.
        std::int64_t State;
    };
    const TCase cases[] = {
        {"normal", {}, 1},
        {"withdrawn", {.Value = {0, 0}}, 0},
        {"iconic, one item", {.Words = 1, .Items = 1, .Value = {3}}, 3},
        {"another type", {.Type = StateAtom + 1}, -1},
        {"format 8", {.Format = 8}, -1},
        {"no items", {.Items = 0}, -1},
        // A window without the property is withdrawn.
        {"no property", {.Format = 0, .Words = 0, .Type = 0, .Items = 0, .Value = {}}, 0},
        {"no type, format 32", {.Words = 0, .Type = 0, .Items = 0, .Value = {}}, -1},
        // Items announced beyond the words that came, or words beyond the bytes.
        {"items without words", {.Words = 0, .Items = 1, .Value = {}}, -1},
        {"words without bytes", {.Words = 2, .Items = 2, .Value = {}}, -1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<std::uint8_t> bytes = c.Reply.Bytes();
        EXPECT_EQ(WindowManagerStateOfReply(bytes, StateAtom), c.State);
    }
    // A header cut short.
    const std::vector<std::uint8_t> whole = TReply{}.Bytes();
    // One byte less than the 32-byte header; the next line has the full header but 3 of the 4
    // bytes of the state.
    EXPECT_EQ(WindowManagerStateOfReply(std::span(whole).first(31), StateAtom), -1);
    EXPECT_EQ(WindowManagerStateOfReply(std::span(whole).first(35), StateAtom), -1);
}

// One step of a window's life: the program hides or shows it, or hears of a change of its
// WM_STATE, read as `State` when heard, and answers `Answer`.
struct TStep
{
    enum { Hide, Show, Notice } Kind;
    std::uint64_t Window = 7;
    std::uint32_t Serial = 0;
    bool Deleted = true;
    std::int64_t State = 0;
    // Whether the program still holds the window as shown when the notice is heard; false must
    // keep it from being mapped again.
    bool HeldShown = true;
    TWindowStateAnswer Answer = TWindowStateAnswer::Nothing;
};

TStep Hide(std::uint64_t window = 7)
{
    return {.Kind = TStep::Hide, .Window = window};
}

TStep Show(std::uint32_t serial, std::uint64_t window = 7)
{
    return {.Kind = TStep::Show, .Window = window, .Serial = serial};
}

// The manager took the window; it reads as `state`.
TStep Took(std::uint32_t serial, std::int64_t state = 1)
{
    return {.Kind = TStep::Notice,
            .Serial = serial,
            .Deleted = false,
            .State = state,
            .Answer = TWindowStateAnswer::Managed};
}

// The manager removed WM_STATE; it reads as `state`.
TStep Removed(std::uint32_t serial,
              std::int64_t state,
              TWindowStateAnswer answer = TWindowStateAnswer::Nothing,
              bool heldShown = true)
{
    // `Deleted` stays at its default of true, which is what sets this notice apart from that of
    // Took().
    return {.Kind = TStep::Notice,
            .Serial = serial,
            .State = state,
            .HeldShown = heldShown,
            .Answer = answer};
}

// A window is mapped again when a hide is still unanswered, the notice is later than the latest
// show, the state reads 0 and the program holds the window as shown.
TEST(WindowManagerStateRulesTest, OnlyTheManagersLateAnswerToTheProgramsHideIsMappedAgainOnce)
{
    constexpr auto MapAgain = TWindowStateAnswer::MapAgain;
    constexpr auto Nothing = TWindowStateAnswer::Nothing;
    struct TCase
    {
        const char *Name;
        std::vector<TStep> Steps;
    };
    // In the first case the removal at 22 answers the hide before show 20, so the window is mapped
    // again. The removal at 24 has no hide left to answer. It leaves the window withdrawn, so the
    // next hide asks nothing and the removal at 31 is ignored too. With two hides outstanding, the
    // removal at 31 uses up one and the one at 32 the other.
    const TCase cases[] = {
        {"the late answer to a hide, once per show",
         {Show(10),
          Hide(),
          Show(20),
          Took(21),
          Removed(22, 0, MapAgain),
          Took(23),
          Removed(24, 0),
          Hide(),
          Show(30),
          Removed(31, 0)}},
        {"another client's withdrawal", {Show(10), Took(11), Removed(30, 0)}},
        {"a hide answered before the show reached the window system",
         {Show(10), Took(11), Hide(), Show(20), Removed(15, 0), Took(21), Removed(25, 0)}},
        {"the window minimised, or on another desktop, when the notice is heard",
         {Show(10), Hide(), Show(20), Removed(21, 3), Removed(22, 0)}},
        {"the window taken again when the notice is heard",
         {Show(10), Hide(), Show(20), Removed(21, 1), Removed(22, 0)}},
        {"a state that cannot be read", {Show(10), Hide(), Show(20), Removed(21, -1)}},
        {"the window hidden again, or minimised for the program",
         {Show(10), Hide(), Show(20), Removed(21, 0, Nothing, /*heldShown=*/false)}},
        {"a withdrawal heard as a new value",
         {Show(10),
          Hide(),
          Show(20),
          {.Kind = TStep::Notice, .Serial = 21, .Deleted = false, .State = 0, .Answer = MapAgain}}},
        {"the hide of a withdrawn window asks the manager nothing",
         {Show(10), Took(11), Removed(12, 0), Hide(), Show(20), Took(21), Removed(22, 0)}},
        {"a window made anew", {Show(10, 1), Hide(1), Show(20, 2), Removed(21, 0)}},
        {"two hides, one answered in time",
         {Show(10), Hide(), Show(20), Hide(), Show(30), Removed(31, 1), Removed(32, 0, MapAgain)}},
        {"serials that wrap",
         {Show(0xFFFFFFF0U),
          Hide(),
          Show(0xFFFFFFFAU),
          Removed(0xFFFFFFF5U, 1),
          Took(2),
          Removed(3, 0)}},
        {"serials that wrap, late",
         {Show(0xFFFFFFF0U), Hide(), Show(0xFFFFFFFAU), Took(2), Removed(3, 0, MapAgain)}},
    };
    // Serials are compared across the wrap: 3 comes 9 after 0xFFFFFFFA and counts as later than
    // that show, while 0xFFFFFFF5 comes 5 before it.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new rule per case, so that no hide or serial carries over.
        TLateWithdrawalRule rule;
        for (std::size_t i = 0; i < c.Steps.size(); ++i) {
            SCOPED_TRACE(i);
            const TStep &step = c.Steps[i];
            switch (step.Kind) {
            case TStep::Hide:
                rule.Hidden(step.Window);
                break;
            case TStep::Show:
                rule.Shown(step.Window, step.Serial);
                break;
            case TStep::Notice:
                // Steps that hide or show have no answer to compare; they only prepare what a
                // later notice meets.
                EXPECT_EQ(rule.Notice({step.Deleted, step.Serial, step.State}, step.HeldShown),
                          step.Answer);
                break;
            }
        }
    }
}

} // namespace
} // namespace kelvara
