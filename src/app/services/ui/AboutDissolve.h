#pragma once

#include <cstdint>
#include <vector>

namespace kelvara {

// The about box's picture show without the window: the pictures 1 to FrameCount follow each
// other, NextImageMs apart; each new one replaces the shown one in Passes passes, PassMs
// apart, pass p copying the columns p, p + Passes, p + 2 × Passes, ... The two timers of the
// box step it; nothing waits. Main thread.
class TAboutDissolve
{
public:
    static constexpr std::int32_t FrameCount = 6;
    static constexpr std::int32_t Passes = 10;
    static constexpr std::int32_t NextImageMs = 2000;
    static constexpr std::int32_t PassMs = 50;

    // The shown picture, 1 to FrameCount; 1 at first.
    std::int32_t ActiveImage() const noexcept { return FActiveImage; }
    bool DissolveComplete() const noexcept { return FDissolveComplete; }

    // The next picture's time has come: it becomes the active one (after the last, the
    // first) and its dissolve starts. Returns its number.
    std::int32_t BeginNextImage() noexcept;
    // One pass over a picture `width` columns wide: the columns to copy now. After the last
    // pass the dissolve is complete and further calls give nothing.
    std::vector<std::int32_t> NextPass(std::int32_t width);
    // Ends the running dissolve where it stands.
    void StopDissolve() noexcept { FDissolveComplete = true; }

private:
    std::int32_t FActiveImage = 1;
    std::int32_t FCurrentPixel = 0;
    bool FDissolveComplete = true;
};

// The about box's font size in points for the screen's pixels per inch: 9 at 96, smaller on
// denser screens, at least 1.
std::int32_t AboutFontSize(std::int32_t pixelsPerInch) noexcept;

} // namespace kelvara
