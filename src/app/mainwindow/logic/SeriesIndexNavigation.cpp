/*
 * Turns a navigation Tag and the current series view into a move that the caller carries out; the
 * view itself is never changed here. Targets are not clamped, so a step back of 10 from position 5
 * asks for -5.
 */
#include "app/mainwindow/logic/SeriesIndexNavigation.h"

#include "platform/rtl/CheckedMath.h"

#include <cmath>

namespace kelvara {

TSeriesMove SeriesIndexMove(std::int32_t tag, const TSeriesView &view)
{
    const auto goTo = [](double position) {
        return TSeriesMove{TSeriesMoveKind::smGoTo, position};
    };
    switch (tag) {
    case -1:
        return goTo(0);
    case -2:
        return goTo(view.Position - view.Step);
    case -3:
        return goTo(view.Position + view.Step);
    case -4:
        return goTo(view.Maximum);
    case -5:
        return {TSeriesMoveKind::smClose};
    case -6:
        return goTo(view.Position - view.ViewSize);
    case -7:
        return goTo(view.Position + view.ViewSize);
    case -8: {
        const double duration = view.FirstFileDuration;
        // A zero, negative or missing duration gives no file numbers to ask for.
        if (!(duration > 0) || !std::isfinite(duration)) {
            return {};
        }
        TSeriesMove move{TSeriesMoveKind::smAskFileNumber};
        move.Min = 1;
        // With Maximum 92, a first file of 10 and Position 37, the question allows 1 to 10 and
        // starts at file 4.
        move.Max = Round(view.Maximum / duration) + 1;
        move.Start = Trunc(std::floor(view.Position / duration)) + 1;
        return move;
    }
    default:
        return {};
    }
}

double SeriesFilePosition(std::int64_t number, double step) noexcept
{
    // Numbers count from 1, so file 4 with a step of 10 begins at 30.
    return static_cast<double>(number - 1) * step;
}

} // namespace kelvara
