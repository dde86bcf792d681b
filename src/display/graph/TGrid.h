#pragma once

#include "display/graph/TGridSettings.h"
#include "foundation/ArrayTypes.h"
#include "foundation/EventMethodTypes.h"
#include "foundation/TObject.h"
#include "platform/rtl/TRect.h"

#include <cstdint>
#include <memory>

namespace kelvara {

class TCanvas;
class TCustomScale;

// The relative positions (strictly between 0 and 1, ascending) of the values 1..9 × 10^d
// inside lo..hi on a logarithmic axis; with `fine` also of 1.2..1.9, 2.2..2.9 and so on
// (never 1.1 × a decade). Empty unless 0 < lo < hi, both finite.
TDoubleArray LogGridPositions(double lo, double hi, bool fine);

// The dotted division grid of a graph's drawing area. It keeps the major division lines
// (FrXLabel, FrYLabel, which the graph's scales follow with their labels) and five fine
// steps per division (FrX, FrY) as fractions 0..1 of the drawing area, and their pixel
// offsets; a logarithmic horizontal scale (ScaleX) makes the horizontal positions follow
// its decades. Draws single pixels on the screen and tick crosses on paper, and asks its
// owner for a redraw when it becomes invalid. Owned by the graph, which also owns the
// drawing rectangle; main thread.
class TGrid : public TObject
{
public:
    // 10 × 8 divisions, visible, invalid until generated.
    TGrid();
    ~TGrid() override;
    TGrid(const TGrid &) = delete;
    TGrid &operator=(const TGrid &) = delete;

    TGridSettings *Settings() const noexcept { return FSettings.get(); }
    // Copies `value` into the grid's own settings.
    void SetSettings(const TGridSettings &value);
    bool Enabled() const noexcept { return FEnabled; }
    bool Visible() const noexcept { return FVisible; }
    void SetVisible(bool value) noexcept { FVisible = value; }
    bool Valid() const noexcept { return FValid; }
    std::int32_t nHorDivs() const noexcept { return FHorDivs; }
    std::int32_t nVerDivs() const noexcept { return FVerDivs; }
    // A count <= 0 stands for 1; a change invalidates the grid.
    void SetHorDivs(std::int32_t value);
    void SetVerDivs(std::int32_t value);
    // The vertical division count serves horizontally too.
    bool Squared() const noexcept { return FSquared; }
    void SetSquared(bool value);
    TCustomScale *ScaleX() const noexcept { return FScaleX; }
    // Follows the scale until it is destroyed, which clears ScaleX and invalidates.
    void SetScaleX(TCustomScale *value);
    // A vertical scale is kept but not followed: the vertical positions are always linear.
    TCustomScale *ScaleY() const noexcept { return FScaleY; }
    void SetScaleY(TCustomScale *value) noexcept { FScaleY = value; }
    // The graph's drawing area (not owned); nothing is generated while it is nil.
    const TRect *Rect() const noexcept { return FRect; }
    void SetRect(const TRect *value) noexcept { FRect = value; }

    const TDoubleArray &FrX() const noexcept { return FrX_; }
    const TDoubleArray &FrY() const noexcept { return FrY_; }
    const TDoubleArray &FrXLabel() const noexcept { return FrXLabel_; }
    const TDoubleArray &FrYLabel() const noexcept { return FrYLabel_; }
    const TLongIntArray &FnX() const noexcept { return FnX_; }
    const TLongIntArray &FnY() const noexcept { return FnY_; }
    const TLongIntArray &FnXLabel() const noexcept { return FnXLabel_; }
    const TLongIntArray &FnYLabel() const noexcept { return FnYLabel_; }

    // Makes the grid invalid and asks for a redraw, when it was valid.
    void Invalidate();
    void Generate();
    void GenX();
    void GenY();
    // Recomputes the pixel offsets of a direction whose size changed.
    void Resize();
    // Dots in the settings' colour at `offset` plus each pixel offset, generating first
    // when invalid.
    void Draw(TCanvas &canvas, TPoint offset);
    // Tick crosses with the canvas's pen inside `rect`.
    void PrintTo(TCanvas &canvas, const TRect &rect);
    // Fires OnRedrawNeeded (the settings changed).
    void RedrawNeeded();

    TNotifyEvent OnRedrawNeeded;
    TNotifyEvent OnXChanged;
    TNotifyEvent OnYChanged;

private:
    void ScaleXDestroying(TObject *sender);
    void PixelsX();
    void PixelsY();
    std::int32_t DivisionsX() const noexcept { return FSquared ? FVerDivs : FHorDivs; }

    std::unique_ptr<TGridSettings> FSettings;
    bool FEnabled = true;
    bool FVisible = true;
    bool FValid = false;
    TLongIntArray FnX_, FnY_, FnXLabel_, FnYLabel_;
    TDoubleArray FrX_, FrY_, FrXLabel_, FrYLabel_;
    std::int32_t FHorDivs = 10;
    std::int32_t FVerDivs = 8;
    bool FSquared = false;
    const TRect *FRect = nullptr;
    TCustomScale *FScaleX = nullptr;
    TCustomScale *FScaleY = nullptr;
    std::int32_t nOldWidth = 0;
    std::int32_t nOldHeight = 0;
};

} // namespace kelvara
