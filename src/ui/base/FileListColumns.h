#pragma once

#include <cstdint>
#include <vector>

namespace kelvara {

// How the detail list of a file dialog shares its width among its columns (name, size, type,
// date): every column gets the width its header and its rows need, and room left over goes to
// the first column (the names), so that the columns fill the list. Sizes in pixels; Qt-free.
struct TFileListFit
{
    // Per column, in the order of `needs`.
    std::vector<std::int32_t> Widths;
    // How much wider the list has to grow to show every column whole; 0 when it does.
    std::int32_t MissingWidth = 0;

    friend bool operator==(const TFileListFit &, const TFileListFit &) = default;
};

// `needs` per column (0 for a hidden one, which keeps 0); `listWidth` is the room the list
// shows its rows in.
TFileListFit FitFileListColumns(const std::vector<std::int32_t> &needs, std::int32_t listWidth);

// The width a dialog of `dialogWidth` takes so that its list gains `missingWidth`: at most
// `screenWidth` (when above 0), and never narrower than the dialog already is.
std::int32_t WidenedDialogWidth(std::int32_t dialogWidth,
                                std::int32_t missingWidth,
                                std::int32_t screenWidth) noexcept;

} // namespace kelvara
