/*
 * Builds the dotted grid of a graph's drawing area in two stages. GenX and GenY compute positions
 * as fractions of the area, linear or logarithmic, and PixelsX and PixelsY turn them into pixel
 * offsets. A change of divisions or the loss of the scale only marks the grid invalid and asks for
 * a redraw; the next Draw or PrintTo regenerates it. Draw uses the stored pixel offsets, while
 * PrintTo scales the fractions to the rectangle it is given.
 */
#include "display/graph/TGrid.h"

#include "common/FieldReplace.h"
#include "common/RectRoutines.h"
#include "display/lines/TCustomScale.h"
#include "platform/gui/TCanvas.h"
#include "platform/rtl/CheckedMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvara {

namespace {

// i / n for i = first .. last.
TDoubleArray Fractions(std::int32_t n, std::int32_t first, std::int32_t last)
{
    // The double conversion keeps i / n from being an integer division; an empty range (first >
    // last, as for the labels of a single division) gives an empty array.
    TDoubleArray result;
    for (std::int32_t i = first; i <= last; ++i) {
        result.push_back(static_cast<double>(i) / n);
    }
    return result;
}

// The positions of a linear axis of n divisions: a dot line every fifth of a division and
// a label at each inner division line.
void LinearGridPositions(std::int32_t n, TDoubleArray &dots, TDoubleArray &labels)
{
    // With n = 10 this gives 9 labels, 0.1 to 0.9, and 51 dots, 0 to 1 in steps of 0.02. The outer
    // edges get dots but no label.
    labels = Fractions(n, 1, n - 1);
    dots = Fractions(5 * n, 0, 5 * n);
}

// Scales fractions to 0..size - 2. With size 102, the fraction 0.1 becomes offset 10, or 90 when
// counted from the bottom, because pixel rows grow downwards.
TLongIntArray Pixels(const TDoubleArray &positions, std::int32_t size, bool fromBottom)
{
    TLongIntArray result;
    result.reserve(positions.size());
    for (const double r : positions) {
        result.push_back(RoundTo<std::int32_t>((fromBottom ? 1 - r : r) * (size - 2)));
    }
    return result;
}

// Infinity for fewer than two positions, so that taking the minimum with the other axis lets that
// axis decide.
double SmallestStep(const TDoubleArray &positions)
{
    double smallest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < positions.size(); ++i) {
        smallest = std::min(smallest, std::fabs(positions[i] - positions[i - 1]));
    }
    return smallest;
}

} // namespace

TDoubleArray LogGridPositions(double lo, double hi, bool fine)
{
    TDoubleArray result;
    // The negated comparisons also turn away NaN, which would pass a plain lo <= 0 test.
    if (!(lo > 0) || !(hi > lo) || !std::isfinite(hi)) {
        return result;
    }
    const double a = std::log10(lo);
    const double span = std::log10(hi) - a;
    const auto first = static_cast<std::int64_t>(std::floor(a));
    const auto last = static_cast<std::int64_t>(std::ceil(std::log10(hi)));
    const auto add = [&](double d, double factor) {
        // Position of factor × 10^d on the axis: for 1..100, the value 20 (d = 1, factor 2) lies
        // at (1 - 0 + 0.301) / 2 = 0.65. Values on or outside the ends are dropped, which is why
        // the loop may start below lo and run past hi.
        const double position = (d - a + std::log10(factor)) / span;
        if (position > 0 && position < 1) {
            result.push_back(position);
        }
    };
    for (std::int64_t d = first; d <= last; ++d) {
        for (int i = 1; i <= 9; ++i) {
            add(static_cast<double>(d), i);
            if (fine) {
                for (int j = 2; j <= 9; ++j) {
                    add(static_cast<double>(d), i + j / 10.0);
                }
            }
        }
    }
    return result;
}

TGrid::TGrid()
    : FSettings(std::make_unique<TGridSettings>(this))
{}

TGrid::~TGrid()
{
    // Unhooks the destroy handler, so that a scale outliving the grid does not call into it.
    SetScaleX(nullptr);
}

void TGrid::SetSettings(const TGridSettings &value)
{
    FSettings->Assign(value);
}

void TGrid::SetHorDivs(std::int32_t value)
{
    if (value == FHorDivs) {
        return;
    }
    FHorDivs = std::max(value, 1);
    Invalidate();
}

void TGrid::SetVerDivs(std::int32_t value)
{
    if (value == FVerDivs) {
        return;
    }
    FVerDivs = std::max(value, 1);
    Invalidate();
}

void TGrid::SetSquared(bool value)
{
    if (!Replace(FSquared, value)) {
        return;
    }
    // With equal counts the horizontal positions stay the same. Otherwise they are remade at once,
    // which also fires OnXChanged.
    if (FHorDivs != FVerDivs) {
        GenX();
    }
}

void TGrid::SetScaleX(TCustomScale *value)
{
    const TNotifyEvent handler(this, &TGrid::ScaleXDestroying);
    // Clears the event only while it still holds this grid's handler; one that somebody else has
    // set since then stays.
    if (FScaleX != nullptr && FScaleX->OnDestroy == handler) {
        FScaleX->OnDestroy = {};
    }
    FScaleX = value;
    if (FScaleX != nullptr) {
        FScaleX->OnDestroy = handler;
    }
}

void TGrid::ScaleXDestroying(TObject *)
{
    FScaleX = nullptr;
    // The next generation finds no scale and falls back to linear divisions.
    Invalidate();
}

void TGrid::Invalidate()
{
    // Only the step from valid to invalid asks for a redraw, so several changes in a row ask once
    // until the grid is drawn again.
    if (FValid) {
        FValid = false;
        RedrawNeeded();
    }
}

void TGrid::RedrawNeeded()
{
    if (OnRedrawNeeded) {
        OnRedrawNeeded(this);
    }
}

void TGrid::Generate()
{
    GenX();
    GenY();
}

void TGrid::GenX()
{
    if (FRect == nullptr) {
        return;
    }
    if (FScaleX != nullptr && FScaleX->AxisType() == TAxisType::atLog) {
        const double lo = FScaleX->MinVisible();
        const double hi = FScaleX->MaxVisible();
        FrX_ = LogGridPositions(lo, hi, /*fine=*/true);
        FrXLabel_ = LogGridPositions(lo, hi, /*fine=*/false);
    } else {
        LinearGridPositions(DivisionsX(), FrX_, FrXLabel_);
    }
    // Pixels are made before the event, so that a handler reads fractions and offsets that belong
    // together.
    PixelsX();
    if (OnXChanged) {
        OnXChanged(this);
    }
}

void TGrid::GenY()
{
    if (FRect == nullptr) {
        return;
    }
    LinearGridPositions(FVerDivs, FrY_, FrYLabel_);
    PixelsY();
    if (OnYChanged) {
        OnYChanged(this);
    }
}

void TGrid::PixelsX()
{
    // Remembered so that Resize can tell whether this direction needs new offsets.
    nOldWidth = RectWidthIncl(*FRect);
    FnX_ = Pixels(FrX_, nOldWidth, false);
    FnXLabel_ = Pixels(FrXLabel_, nOldWidth, false);
}

void TGrid::PixelsY()
{
    nOldHeight = RectHeightIncl(*FRect);
    FnY_ = Pixels(FrY_, nOldHeight, true);
    FnYLabel_ = Pixels(FrYLabel_, nOldHeight, true);
}

void TGrid::Resize()
{
    if (FRect == nullptr) {
        return;
    }
    // The fractions do not depend on the size, so only the offsets are remade and no change event
    // fires.
    if (RectWidthIncl(*FRect) != nOldWidth) {
        PixelsX();
    }
    if (RectHeightIncl(*FRect) != nOldHeight) {
        PixelsY();
    }
}

void TGrid::Draw(TCanvas &canvas, TPoint offset)
{
    if (FRect == nullptr || !FVisible) {
        return;
    }
    if (!FValid) {
        Generate();
        FValid = true;
    }
    const TColor color = FSettings->Color();
    const auto dots = [&](const TLongIntArray &xs, const TLongIntArray &ys) {
        for (const std::int32_t x : xs) {
            for (const std::int32_t y : ys) {
                canvas.SetPixel(offset.X + x, offset.Y + y, color);
            }
        }
    };
    // Division lines in one direction are dotted at the fine steps of the other: first the
    // vertical lines, then the horizontal ones.
    dots(FnXLabel_, FnY_);
    dots(FnX_, FnYLabel_);
    dots(FnXLabel_, FnYLabel_);
}

void TGrid::PrintTo(TCanvas &canvas, const TRect &rect)
{
    if (!FValid) {
        Generate();
        FValid = true;
    }
    if (FrX_.size() < 2 && FrY_.size() < 2) {
        return;
    }
    const std::int32_t w = RectWidthIncl(rect) - 2;
    const std::int32_t h = RectHeightIncl(rect) - 2;
    // Ticks reach a fifth of the closest spacing to each side, so neighbours do not touch. With 10
    // × 8 divisions the steps are 0.02 and 0.025; on a shorter side of 1000 pixels, t = 0.02 / 5 ×
    // 1000 = 4.
    const double d = std::min(SmallestStep(FrX_), SmallestStep(FrY_));
    const auto t = RoundTo<std::int32_t>(d / 5 * std::min(w, h));
    for (const double v : FrXLabel_) {
        const std::int32_t x = rect.Left + RoundTo<std::int32_t>(v * w);
        for (const double u : FrY_) {
            const std::int32_t y = rect.Bottom - RoundTo<std::int32_t>(u * h) - 1;
            canvas.MoveTo(x, std::max(y - t, rect.Top));
            // Ticks are clipped to the rectangle; the + 1 is there because a line leaves out its
            // end pixel.
            canvas.LineTo(x, std::min(y + t, rect.Bottom - 1) + 1);
        }
    }
    for (const double v : FrYLabel_) {
        const std::int32_t y = rect.Bottom - RoundTo<std::int32_t>(v * h) - 1;
        for (const double u : FrX_) {
            const std::int32_t x = rect.Left + RoundTo<std::int32_t>(u * w);
            canvas.MoveTo(std::max(x - t, rect.Left), y);
            canvas.LineTo(std::min(x + t, rect.Right - 1) + 1, y);
        }
    }
}

} // namespace kelvara
