/*
 * Shares a list's width among its columns and limits how far a dialog grows for it, by arithmetic
 * alone.
 */
#include "ui/base/FileListColumns.h"

#include <algorithm>
#include <numeric>

namespace kelvara {

TFileListFit FitFileListColumns(const std::vector<std::int32_t> &needs, std::int32_t listWidth)
{
    TFileListFit fit;
    fit.Widths.reserve(needs.size());
    for (const std::int32_t need : needs) {
        fit.Widths.push_back(std::max(need, 0));
    }
    const std::int32_t total = std::accumulate(fit.Widths.begin(), fit.Widths.end(), 0);
    // Needs of 100, 50 and 50 miss 20 in a list of 180; in one of 250 the first column grows to
    // 150.
    if (total > listWidth) {
        fit.MissingWidth = total - listWidth;
    } else if (!fit.Widths.empty() && fit.Widths.front() > 0) {
        fit.Widths.front() += listWidth - total;
    }
    return fit;
}

std::int32_t WidenedDialogWidth(std::int32_t dialogWidth,
                                std::int32_t missingWidth,
                                std::int32_t screenWidth) noexcept
{
    std::int32_t width = dialogWidth + std::max(missingWidth, 0);
    if (screenWidth > 0) {
        width = std::min(width, screenWidth);
    }
    // Taken last, so a dialog already wider than the screen keeps its width.
    return std::max(width, dialogWidth);
}

} // namespace kelvara
