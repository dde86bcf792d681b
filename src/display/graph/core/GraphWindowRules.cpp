/*
 * Works out from plain rectangles and sizes which graph gives up room, where the new one goes and
 * how large the two parts become. A strip from EmptyGraphStrip or a rectangle from
 * NormalisedDragRect has the form that ChooseSplit takes. SplitRatio and SmartResizePartSize are a
 * pair: the first turns a part's size into a fraction, the second turns it back for a new panel
 * size. No state is kept between calls.
 */
#include "display/graph/core/GraphWindowRules.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kelvara {

std::optional<std::size_t> ChooseGraphToSplit(std::span<const TRect> graphs) noexcept
{
    std::optional<std::size_t> choice;
    double best = 0;
    for (std::size_t i = 0; i < graphs.size(); ++i) {
        const double area = double(graphs[i].Width()) * double(graphs[i].Height());
        // The margin lets the earlier graph win among nearly equal ones. With areas 100, 101 and
        // 103 the second fails against 102 and the third passes. An area of 0 cannot beat the
        // starting 0, so the choice then stays empty.
        if (area > 1.02 * best) {
            choice = i;
            best = area;
        }
    }
    return choice;
}

TRect EmptyGraphStrip(const TRect &client) noexcept
{
    const std::int64_t w = std::int64_t{client.Right} - client.Left + 1;
    const std::int64_t h = std::int64_t{client.Bottom} - client.Top + 1;
    TRect r = client;
    // A client of 0..199 by 0..99 counts 200 by 100 and gets an upright strip: Left 99, Right 109,
    // Top 5, Bottom 94. Its centre lies right of the client's, so ChooseSplit with the same client
    // as container leaves First false.
    if (w >= 2 * h) {
        r.Left = static_cast<std::int32_t>((std::int64_t{client.Left} + client.Right) / 2);
        r.Right = r.Left + 10;
        r.Top += 5;
        r.Bottom -= 5;
    } else {
        r.Top = static_cast<std::int32_t>((std::int64_t{client.Top} + client.Bottom) / 2);
        r.Bottom = r.Top + 10;
        r.Left += 5;
        r.Right -= 5;
    }
    return r;
}

std::optional<TRect> NormalisedDragRect(TRect rect, const TRect &client) noexcept
{
    if (rect.Left > rect.Right) {
        std::swap(rect.Left, rect.Right);
    }
    if (rect.Top > rect.Bottom) {
        std::swap(rect.Top, rect.Bottom);
    }
    rect.Left = std::max(rect.Left, client.Left);
    rect.Top = std::max(rect.Top, client.Top);
    rect.Right = std::min(rect.Right, client.Right);
    rect.Bottom = std::min(rect.Bottom, client.Bottom);
    // Cutting a rectangle that lies wholly outside the client turns its edges round, and the
    // negative difference is refused here too. The edges are subtracted without adding 1, so 0..9
    // fails and 0..10 passes.
    if (std::int64_t{rect.Right} - rect.Left < 10 || std::int64_t{rect.Bottom} - rect.Top < 10) {
        return std::nullopt;
    }
    return rect;
}

TSplitChoice ChooseSplit(const TRect &container, const TRect &rect) noexcept
{
    TSplitChoice choice;
    choice.SideBySide = rect.Height() > rect.Width();
    // Twice the centres, so that no halves are lost.
    if (choice.SideBySide) {
        // Equal centres give false, so the new graph then goes second.
        choice.First =
            std::int64_t{rect.Left} + rect.Right < std::int64_t{container.Left} + container.Right;
    } else {
        choice.First =
            std::int64_t{rect.Top} + rect.Bottom < std::int64_t{container.Top} + container.Bottom;
    }
    return choice;
}

double SplitRatio(std::int32_t partSize, std::int32_t panelSize) noexcept
{
    if (panelSize <= 0) {
        return 0;
    }
    return std::clamp(double(partSize) / panelSize, 0.0, 1.0);
}

std::int32_t SmartResizePartSize(double ratio, std::int32_t panelSize) noexcept
{
    // With the default rounding mode halves go to the even number: 0.5 of 5 pixels is 2.5 and
    // gives 2.
    const double size = std::nearbyint(std::clamp(ratio, 0.0, 1.0) * panelSize);
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(size));
}

TPoint GraphOwnWindowSize(TPoint sizeInWindow, TPoint graphMinimum) noexcept
{
    return {std::max(sizeInWindow.X, graphMinimum.X + GraphOwnWindowTraceRoom.X),
            std::max(sizeInWindow.Y, graphMinimum.Y + GraphOwnWindowTraceRoom.Y)};
}

} // namespace kelvara
