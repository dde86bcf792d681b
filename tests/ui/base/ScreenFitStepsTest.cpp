/*
 * Feeds sequences of window notices to TScreenFitSteps and checks after each one whether the
 * window is to be sized, placed or left alone. Each case is a list of notices that carry their own
 * expected answer, and Send() turns a notice into the matching call. The answers depend on what
 * came before, so a case uses one steps object from its first notice to its last, and the order
 * within a case matters.
 */
#include "ui/base/ScreenFitSteps.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

// One notice to the steps and the fit it must answer.
struct TNotice
{
    enum TKind {
        Shown,
        Mapping,
        Exposed,
        MovedByProgram,
        FrameChanged,
        StateChanged,
        Resized,
        Hidden
    } Kind;
    // The defaults describe a framed window in its normal state that expects no fit, so a notice
    // such as Hidden can be written with its kind alone.
    bool Framed = true;
    bool Normal = true;
    bool WasLarge = false;
    TScreenFit Fit = TScreenFit::None;
};

// Passes on only the flags that the notice's call takes: Framed is dropped for Shown, Mapping,
// StateChanged and Resized, and WasLarge counts for StateChanged alone. Hidden() gives no answer,
// so None stands in for it.
TScreenFit Send(TScreenFitSteps &steps, const TNotice &notice)
{
    switch (notice.Kind) {
    case TNotice::Shown:
        return steps.Shown(notice.Normal);
    case TNotice::Mapping:
        return steps.Mapping(notice.Normal);
    case TNotice::Exposed:
        return steps.Exposed(notice.Framed, notice.Normal);
    case TNotice::MovedByProgram:
        return steps.MovedByProgram(notice.Framed, notice.Normal);
    case TNotice::FrameChanged:
        return steps.FrameChanged(notice.Framed, notice.Normal);
    case TNotice::StateChanged:
        return steps.StateChanged(notice.WasLarge, notice.Normal);
    case TNotice::Resized:
        return steps.Resized(notice.Normal);
    case TNotice::Hidden:
        steps.Hidden();
        return TScreenFit::None;
    }
    return TScreenFit::None;
}

constexpr TScreenFit None = TScreenFit::None;
constexpr TScreenFit Size = TScreenFit::Size;
constexpr TScreenFit Place = TScreenFit::Place;

TEST(ScreenFitStepsTest, AWindowIsSizedBeforeMappingAndPlacedOnceWithItsFrame)
{
    using N = TNotice;
    struct TCase
    {
        const char *name;
        std::vector<TNotice> notices;
    };
    // The values in a notice are kind, framed, normal, was large and expected fit. The same notice
    // can get different answers: in the first case Mapping gives Size before the window is exposed
    // and None afterwards. A window exposed without its frame is placed at once and a second time
    // when the frame comes. After maximising, StateChanged with the was-large flag still gives
    // None; the next Resized gives Place, and the one after it None. Coming back from minimised
    // has that flag false, so the resize changes nothing.
    const TCase cases[] = {
        {"framed when exposed: sized until mapped, placed once, the user's afterwards",
         {{N::Shown, true, true, false, Size},
          {N::Mapping, true, true, false, Size},
          {N::Exposed, true, true, false, Place},
          {N::Mapping, true, true, false, None},
          {N::Exposed, true, true, false, None},
          {N::FrameChanged, true, true, false, None},
          {N::Resized, true, true, false, None}}},
        {"framed only after mapping: placed when the frame comes, once",
         {{N::Shown, true, true, false, Size},
          {N::Exposed, false, true, false, Place},
          {N::FrameChanged, false, true, false, None},
          {N::FrameChanged, true, true, false, Place},
          {N::FrameChanged, true, true, false, None}}},
        {"moved by the program once framed: placed again, each time",
         {{N::Shown, true, true, false, Size},
          {N::Exposed, true, true, false, Place},
          {N::MovedByProgram, true, true, false, Place},
          {N::MovedByProgram, true, true, false, Place}}},
        {"moved by the program before it was exposed or framed: placed when it is",
         {{N::Shown, true, true, false, Size},
          {N::MovedByProgram, false, true, false, None},
          {N::Exposed, false, true, false, Place},
          {N::MovedByProgram, false, true, false, None},
          {N::FrameChanged, true, true, false, Place}}},
        {"moved by the program while maximised: left alone",
         {{N::Shown, true, false, false, None}, {N::MovedByProgram, true, false, false, None}}},
        {"shown again: the steps start again",
         {{N::Shown, true, true, false, Size},
          {N::Exposed, true, true, false, Place},
          {N::Hidden},
          {N::Shown, true, true, false, Size},
          {N::Exposed, true, true, false, Place}}},
        {"hidden before it was exposed: nothing more",
         {{N::Shown, true, true, false, Size}, {N::Hidden}, {N::Exposed, true, true, false, None}}},
        {"shown maximised: the window manager's",
         {{N::Shown, true, false, false, None}, {N::Exposed, true, false, false, None}}},
        {"maximised before it was exposed: left alone",
         {{N::Shown, true, true, false, Size},
          {N::StateChanged, true, false, false, None},
          {N::Exposed, true, false, false, None}}},
        {"restored from maximised: placed with the size it comes back to",
         {{N::Shown, true, false, false, None},
          {N::Exposed, true, false, false, None},
          {N::StateChanged, true, true, true, None},
          {N::Resized, true, true, false, Place},
          {N::Resized, true, true, false, None}}},
        {"restored from minimised: left where it was",
         {{N::Shown, true, true, false, Size},
          {N::Exposed, true, true, false, Place},
          {N::StateChanged, true, false, false, None},
          {N::StateChanged, true, true, false, None},
          {N::Resized, true, true, false, None}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so that no state is left over from the case before.
        TScreenFitSteps steps;
        for (std::size_t i = 0; i < c.notices.size(); ++i) {
            SCOPED_TRACE("notice " + std::to_string(i));
            // A wrong answer doesn't stop the loop, so the later notices are still sent and
            // reported with their index.
            EXPECT_EQ(Send(steps, c.notices[i]), c.notices[i].Fit);
        }
    }
}

} // namespace
} // namespace kelvara
