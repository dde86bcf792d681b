#pragma once

#include "platform/gui/TCanvas.h"
#include "ui/instrument/core/ShadowLineRules.h"

namespace kelvara {

// Draws connected axis-parallel segments as a raised three-pixel band: a centre line, a
// highlight edge above or left of it, a shadow edge on the other side and a dark corner pixel
// where two segments join. Each segment covers its end point. Lives for one paint; does not
// own the canvas. The canvas pen is drawn one pixel wide and solid, and put back afterwards.
class TShadowLines
{
public:
    explicit TShadowLines(TCanvas *canvas = nullptr) noexcept : FCanvas(canvas) {}

    TCanvas *Canvas() const noexcept { return FCanvas; }
    void SetCanvas(TCanvas *value) noexcept { FCanvas = value; }
    TColor Color(TShadowColor which) const noexcept;
    void SetColor(TShadowColor which, TColor value) noexcept;
    TPoint LastPoint() const noexcept { return FState.Last; }

    // Starts a new line at (X, Y) without drawing; bStartRounded gives its first segment a
    // shadow pixel behind the start.
    void MoveTo(std::int32_t X, std::int32_t Y, bool bStartRounded);
    // The segment from the current point to (X, Y); bEnd gives it a shadow pixel beyond it.
    void LineTo(std::int32_t X, std::int32_t Y, bool bEnd);

private:
    TCanvas *FCanvas = nullptr;
    TShadowColorsArray FColors = DefaultShadowColors;
    TShadowLineState FState;
};

} // namespace kelvara
