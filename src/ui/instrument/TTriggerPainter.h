#pragma once

#include "platform/gui/TCanvas.h"

#include <cstdint>
#include <span>

namespace kelvara {

class TShadowLines;

// A thin layer between the code that draws a trigger-kind symbol and a canvas: it can
// exchange X and Y (a symbol turned by a quarter turn), draws triangles across its column
// band (AbsoluteLeft, Width, in its own unexchanged coordinates) and offers plain lines
// (MoveToEx/LineToEx) and symbol lines (MoveTo3d/LineTo3d). Lives for one paint; owns
// neither the canvas nor anything else.
class TCustomTriggerPainter
{
public:
    virtual ~TCustomTriggerPainter() = default;

    TCanvas *Canvas() const noexcept { return FCanvas; }
    void SetCanvas(TCanvas *value) noexcept { FCanvas = value; }
    bool SwitchXY() const noexcept { return FSwitchXY; }
    void SetSwitchXY(bool value) noexcept { FSwitchXY = value; }
    std::int32_t AbsoluteLeft() const noexcept { return FAbsoluteLeft; }
    void SetAbsoluteLeft(std::int32_t value) noexcept { FAbsoluteLeft = value; }
    std::int32_t Width() const noexcept { return FWidth; }
    void SetWidth(std::int32_t value) noexcept { FWidth = value; }

    // The width of a symbol line in pixels: the canvas pen's.
    virtual std::int32_t PenWidth() const;
    virtual void MoveToEx(std::int32_t X, std::int32_t Y);
    virtual void LineToEx(std::int32_t X, std::int32_t Y);
    // The filled triangle with its base corners (AbsoluteLeft + Width - 1, nYBase) and
    // (AbsoluteLeft, nYBase) and its tip (AbsoluteLeft + Width div 2, nYTip), drawn with a
    // one-pixel pen in the canvas colours.
    virtual void Triangle(std::int32_t nYBase, std::int32_t nYTip);
    // Symbol lines: plain lines here; the flags are for embossed lines.
    virtual void MoveTo3d(std::int32_t X, std::int32_t Y, bool bStartRounded);
    virtual void LineTo3d(std::int32_t X, std::int32_t Y, bool bEnd);
    // The filled polygon; with SwitchXY the caller's points are exchanged in place first.
    void PolygonEx(std::span<TPoint> points);

protected:
    // (X, Y) in canvas coordinates.
    TPoint Placed(std::int32_t X, std::int32_t Y) const noexcept;

private:
    TCanvas *FCanvas = nullptr;
    bool FSwitchXY = false;
    std::int32_t FAbsoluteLeft = 0;
    std::int32_t FWidth = 0;
};

// The painter on screen: embossed three-pixel symbol lines through its shadow lines (which
// the user makes on the same canvas and frees), and triangles in the shadow-line colours.
class TTriggerPainterScreen : public TCustomTriggerPainter
{
public:
    TShadowLines *ShadowLines() const noexcept { return FShadowLines; }
    void SetShadowLines(TShadowLines *value) noexcept { FShadowLines = value; }

    // Always 3.
    std::int32_t PenWidth() const override;
    // Filled in the centre colour; a triangle pointing down has a highlight outline and a
    // shadow right edge, one pointing up a shadow outline and a highlight left edge.
    void Triangle(std::int32_t nYBase, std::int32_t nYTip) override;
    void MoveTo3d(std::int32_t X, std::int32_t Y, bool bStartRounded) override;
    void LineTo3d(std::int32_t X, std::int32_t Y, bool bEnd) override;

private:
    TShadowLines *FShadowLines = nullptr;
};

// The painter for paper: plain lines, and dotted lines drawn as dots of the pen's width,
// two pen widths apart, on horizontal and vertical segments; a slanted dotted segment draws
// nothing but moves the current point.
class TTriggerPainterPrint : public TCustomTriggerPainter
{
public:
    void MoveToEx(std::int32_t X, std::int32_t Y) override;
    void LineToEx(std::int32_t X, std::int32_t Y) override;

private:
    std::int32_t FLastX = 0;
    std::int32_t FLastY = 0;
};

} // namespace kelvara
