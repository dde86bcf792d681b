#pragma once

#include "platform/rtl/TRect.h"

#include <cstdint>

namespace kelvara {

// Where the controls of the automatic saving's progress window stand, in client pixels.
struct TDiskFormLayout
{
    std::int32_t ClientWidth = 0;
    std::int32_t ClientHeight = 0;
    // The status line ("Every completed measurement ...") and the last file's line.
    TRect Label2;
    TRect Label1;
    TRect StopButton;
    TRect ProgressBar;

    friend constexpr bool operator==(const TDiskFormLayout &,
                                     const TDiskFormLayout &) noexcept = default;
};

// The progress window for texts of these widths on one line (pixels, as the window's font
// measures them): the design size 299 x 136 when they fit with a few pixels to spare, else
// as much wider as the longer one needs, the Stop button centred. Never narrower than
// `minClientWidth` (the window does not shrink while it shows), never wider than
// `maxClientWidth` (the screen; the window then shortens a longer text).
TDiskFormLayout LayOutDiskForm(std::int32_t statusTextWidth,
                               std::int32_t fileTextWidth,
                               std::int32_t minClientWidth,
                               std::int32_t maxClientWidth) noexcept;

} // namespace kelvara
