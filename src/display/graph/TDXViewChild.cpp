/*
 * Paints in two layers, content first and overlays after it, and uses FHoldPaintOverlays to drop
 * overlay requests made while the content paints, since Paint draws the overlays once at its end.
 */
#include "display/graph/TDXViewChild.h"

namespace kelvara {

TDXViewChild::TDXViewChild(QWidget *parent)
    : TPaintedControl(parent)
{}

void TDXViewChild::Paint(TCanvas &canvas, const TRect &rect)
{
    TPaintedControl::Paint(canvas, rect);
    FHoldPaintOverlays = true;
    try {
        PaintContent(canvas);
    } catch (...) {
        // A throwing paint must not leave the overlays held.
        FHoldPaintOverlays = false;
        throw;
    }
    FHoldPaintOverlays = false;
    PaintOverlays();
}

void TDXViewChild::PaintContent(TCanvas &) {}

void TDXViewChild::PaintOverlaysUnlessHeld()
{
    if (!FHoldPaintOverlays) {
        PaintOverlays();
    }
}

void TDXViewChild::MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y)
{
    setFocus(Qt::MouseFocusReason);
    TPaintedControl::MouseDown(button, shift, x, y);
}

} // namespace kelvara
