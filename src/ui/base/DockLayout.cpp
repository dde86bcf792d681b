/*
 * Works out where a dock's toolbars stand from plain numbers, without touching a widget.
 * Arranging, measuring and dropping all start from the same grouping by row, which leaves out bars
 * that take no room. Arranging then sorts each group, narrows it, places it from left to right and
 * moves down by its tallest bar. Nothing is kept between calls.
 */
#include "ui/base/DockLayout.h"

#include <algorithm>
#include <map>

namespace kelvara {

namespace {

struct TRowBand
{
    std::int32_t Top = 0;
    std::int32_t Height = 0;
};

// The bars of each row that takes room, by row.
std::map<std::int32_t, std::vector<std::size_t>> RowsWithRoom(const std::vector<TDockBarSlot> &bars,
                                                              std::size_t skipped)
{
    // The map keeps the rows ascending, which stacking and drop measuring rely on. Passing
    // bars.size() as `skipped` leaves no bar out.
    std::map<std::int32_t, std::vector<std::size_t>> rows;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        if (i != skipped && bars[i].TakesRoom) {
            rows[bars[i].Row].push_back(i);
        }
    }
    return rows;
}

std::int32_t RowHeight(const std::vector<TDockBarSlot> &bars, const std::vector<std::size_t> &row)
{
    std::int32_t height = 0;
    for (const std::size_t i : row) {
        height = std::max(height, bars[i].Height);
    }
    return height;
}

// The widths of a row's bars (in row order) narrowed from the last one leftwards until their
// sum fits `dockWidth`, each no narrower than its least width.
void NarrowRow(const std::vector<TDockBarSlot> &bars,
               const std::vector<std::size_t> &row,
               std::int32_t dockWidth,
               std::vector<std::int32_t> &widths)
{
    // Widths of 100, 80 and 60 in a dock of 200 give an excess of 40: a last bar that may shrink
    // to 30 gives 30, the one before it the other 10 if its least width allows.
    std::int32_t excess = -dockWidth;
    for (const std::size_t i : row) {
        excess += widths[i];
    }
    for (auto i = row.rbegin(); i != row.rend() && excess > 0; ++i) {
        const TDockBarSlot &bar = bars[*i];
        // Capping the least width at Width keeps `given` from going negative, which would widen
        // the bar.
        const std::int32_t least = bar.MinWidth < 0 ? bar.Width : std::min(bar.MinWidth, bar.Width);
        const std::int32_t given = std::min(excess, widths[*i] - least);
        widths[*i] -= given;
        excess -= given;
    }
}

} // namespace

TDockArrangement ArrangeDockBars(const std::vector<TDockBarSlot> &bars, std::int32_t dockWidth)
{
    TDockArrangement result;
    result.Places.resize(bars.size());
    result.Widths.reserve(bars.size());
    for (const TDockBarSlot &bar : bars) {
        result.Widths.push_back(bar.Width);
    }
    std::map<std::int32_t, std::int32_t> rowTops;
    for (auto &[row, members] : RowsWithRoom(bars, bars.size())) {
        std::stable_sort(members.begin(), members.end(), [&bars](std::size_t a, std::size_t b) {
            return bars[a].Position < bars[b].Position;
        });
        NarrowRow(bars, members, dockWidth, result.Widths);
        rowTops[row] = result.Height;
        std::int32_t right = 0;
        for (const std::size_t i : members) {
            const TDockBarSlot &bar = bars[i];
            const std::int32_t width = result.Widths[i];
            std::int32_t left = std::max(bar.Position, 0);
            if (left + width > dockWidth) {
                left = dockWidth - width;
            }
            // Comes last so that the previous bar wins over the right end: in a dock of 200, a bar
            // 80 wide at position 150 moves back to 120, but stands at 130 if the previous one
            // ends there. It also lifts a negative left to 0.
            left = std::max(left, right);
            result.Places[i] = {left, result.Height};
            right = left + width;
        }
        result.Height += RowHeight(bars, members);
    }
    for (std::size_t i = 0; i < bars.size(); ++i) {
        if (!bars[i].TakesRoom) {
            // With rows 1 and 3 in use, a hidden bar of row 2 gets row 3's top.
            const auto top = rowTops.lower_bound(bars[i].Row);
            result.Places[i] = {0, top != rowTops.end() ? top->second : result.Height};
        }
    }
    return result;
}

std::int32_t DockBarsWidth(const std::vector<TDockBarSlot> &bars)
{
    std::int32_t widest = 0;
    for (const auto &[row, members] : RowsWithRoom(bars, bars.size())) {
        std::int32_t width = 0;
        for (const std::size_t i : members) {
            width += bars[i].Width;
        }
        widest = std::max(widest, width);
    }
    return widest;
}

TDockDropTarget DockDropTarget(const std::vector<TDockBarSlot> &bars,
                               std::size_t moved,
                               std::int32_t x,
                               std::int32_t y)
{
    const std::int32_t position = std::max(x, 0);
    const auto rows = RowsWithRoom(bars, moved);
    if (rows.empty()) {
        return {moved < bars.size() ? bars[moved].Row : 0, position};
    }
    std::int32_t top = 0;
    for (const auto &[row, members] : rows) {
        // The lower edge belongs to the next row: with heights 24 and 26, y 24 hits the second row
        // and y 50 opens a new one.
        top += RowHeight(bars, members);
        if (y < top) {
            return {row, position};
        }
    }
    return {rows.rbegin()->first + 1, position};
}

} // namespace kelvara
