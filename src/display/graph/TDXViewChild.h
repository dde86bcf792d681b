#pragma once

#include "platform/gui/TPaintedControl.h"

#include <cstdint>

namespace kelvara {

// A child of a graph window. Its paint runs the content and then the overlays; overlays
// that a blit of the content asks for while the content paints wait for the end of the
// paint. A mouse press takes the focus first.
class TDXViewChild : public TPaintedControl
{
public:
    explicit TDXViewChild(QWidget *parent = nullptr);

protected:
    void Paint(TCanvas &canvas, const TRect &rect) override;
    // The client area's content, on `canvas` (the shadow while painting).
    virtual void PaintContent(TCanvas &canvas);
    virtual void PaintOverlays() {}
    void PaintOverlaysUnlessHeld();
    void MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override;

private:
    bool FHoldPaintOverlays = false;
};

} // namespace kelvara
