/*
 * Measures and draws the axis strip, on screen and on other canvases. CalcLabelPositions turns the
 * grid's positions into label positions, normally stored in FLabelPos, and the measuring methods
 * derive the strip's thickness and label spacing from the texts at those positions. Paint uses the
 * stored labels as they are, so they have to be calculated before it runs, while PrintTo
 * calculates its own set. Both end in DrawTo, which measures the texts, has the layout computed
 * from the sizes and then paints.
 */
#include "common/ColorRoutines.h"
#include "common/UnitRoutines.h"
#include "common/ui/CanvasDrawing.h"
#include "display/lines/ScaleLabels.h"
#include "display/lines/ScaleLayout.h"
#include "display/lines/TCustomScale.h"
#include "platform/gui/TCanvas.h"
#include "platform/rtl/CheckedMath.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

// Visible position of absolute relative position x.
double VisiblePosition(const TBounds &bounds, double x) noexcept
{
    return (x - bounds.rLow) / (bounds.rHigh - bounds.rLow);
}

// Limits the position to the visible part. With Bounds 0.25..0.75, x = 0 gives -0.5 and becomes 0;
// with Bounds -0.5..1.5 it gives 0.25 and stays.
double ClampedVisiblePosition(const TBounds &bounds, double x) noexcept
{
    const double v = VisiblePosition(bounds, x);
    // NaN, as from 0/0 on a zero-width range, needs its own test because std::clamp would pass it
    // through.
    return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
}

} // namespace

// Without a grid neither the caller's array nor FLabelPos is touched, so earlier labels remain.
void TCustomScale::CalcLabelPositions(TCanvas &canvas, std::int32_t length, TDoubleArray *labelPos)
{
    // On a horizontal scale this measures the labels held in FLabelPos so far, so it depends on
    // the previous result, even when the new one goes to labelPos.
    const double s = MinLabelSpacing(canvas, length);
    if (FGridPos == nullptr) {
        return;
    }
    // Where the ends of the value range fall within the visible part: 0 and 1 when zoomed in,
    // further inside when Bounds reach beyond the range.
    const double b = ClampedVisiblePosition(Bounds(), 0);
    const double c = ClampedVisiblePosition(Bounds(), 1);
    TDoubleArray labels =
        LabelPositions(*FGridPos, s, b, c, FAxisType, [this](double g) { return ValueAtPos(g); });
    (labelPos != nullptr ? *labelPos : FLabelPos) = std::move(labels);
}

WideString TCustomScale::LabelText(double dPosition) const
{
    const TLabelTextSettings settings{.Format = FTextFormat,
                                      .SigFigures = FSigFigures,
                                      .BeforeDot = FBeforeDot,
                                      .Unit = GetUnit(),
                                      .HasAngleSource = static_cast<bool>(FOnGetAngleAt),
                                      .DateTime = FDateTime,
                                      .Uncertainty = ScaleValueUncertainty(),
                                      .DivisionStep = GridValueStep(),
                                      .AxisType = FAxisType};
    // The angle source expects a position in the whole range, not in the visible part: with Bounds
    // 0.2..0.6, dPosition 0.5 is passed as 0.4. It is called only when the effective format is
    // degrees.
    const double value =
        EffectiveLabelFormat(settings) == TTextFormat::tfDegrees
            ? FOnGetAngleAt(const_cast<TCustomScale *>(this),
                            Bounds().rLow + dPosition * (Bounds().rHigh - Bounds().rLow))
            : ValueAtPos(dPosition);
    return FormatLabelText(settings, dPosition, value);
}

// Returns a fraction of the length, not pixels: a text height of 13 on a vertical length of 200
// gives 16 / 200 = 0.08. A length of zero or less yields 1, the whole length, and avoids the
// division.
double TCustomScale::MinLabelSpacing(TCanvas &canvas, std::int32_t length) const
{
    if (length <= 0) {
        return 1;
    }
    const std::int32_t extent = FOrientation == TObjectOrientation::ooVertical
                                    ? TextHeightW(canvas, u"W") + 3
                                    : MaxLabelWidth(canvas) + 4;
    return static_cast<double>(extent) / length;
}

std::int32_t TCustomScale::MaxLabelWidth(TCanvas &canvas) const
{
    std::int32_t widest = 0;
    for (const double x : FLabelPos) {
        widest = std::max(widest, TextWidthW(canvas, LabelText(x)));
    }
    return widest;
}

// The result is not clamped, so a range end that is zoomed out of view gives a pixel outside the
// usable length.
std::int32_t TCustomScale::BarPixel(double x) const
{
    const TRect client = ClientRect();
    const bool vertical = FOrientation == TObjectOrientation::ooVertical;
    // One less than the pixel count, so that position 1 lands on the last usable pixel. With a
    // client length of 101 and spaces of 10, this is 80.
    const std::int32_t length =
        (vertical ? client.Height() : client.Width()) - FBeginSpace - FEndSpace - 1;
    const auto n = RoundTo<std::int32_t>(VisiblePosition(Bounds(), x) * length);
    // Vertical pixels count from the top while values rise from the bottom. In that example,
    // position 0.25 gives n = 20, hence pixel 70 vertically and 30 horizontally.
    return vertical ? client.Height() - FBeginSpace - n - 1 : FBeginSpace + n;
}

std::int32_t TCustomScale::nMinBarPos() const
{
    return BarPixel(0);
}

std::int32_t TCustomScale::nMaxBarPos() const
{
    return BarPixel(1);
}

// Only a vertical strip depends on the label texts; a horizontal one needs a single text height
// whatever the labels say.
std::int32_t TCustomScale::CalcRequiredSize(TCanvas &canvas)
{
    if (FOrientation != TObjectOrientation::ooVertical) {
        return TextHeightW(canvas, u"W") + 5;
    }
    std::int32_t size = MaxLabelWidth(canvas) + 5;
    if (FShowUnit && HandleAllocated()) {
        size = std::max(size, TextWidthW(canvas, UnitToDisplayText(GetUnit())) + 5);
    }
    return size;
}

std::int32_t TCustomScale::RequiredBeginSpace(TCanvas &canvas)
{
    if (FOrientation == TObjectOrientation::ooVertical) {
        return TextHeightW(canvas, u"W") / 2 + 2;
    }
    // A fixed sample text is measured instead of the current labels, so the space does not shift
    // as the values change.
    return TextWidthW(canvas, u"200.000 Ma" + UnitToDisplayText(FUnit_)) / 2;
}

std::int32_t TCustomScale::RequiredEndSpace(TCanvas &canvas)
{
    return RequiredBeginSpace(canvas);
}

TColor TCustomScale::TextColor(const TScaleSettings &looks) const
{
    return FColors.size() == 1 && !looks.AlwaysUseDefaultColor() ? FColors.front()
                                                                 : looks.DefaultTextColor();
}

void TCustomScale::Paint(TCanvas &canvas, const TRect &)
{
    const TRect client = ClientRect();
    // The begin space comes off the left and bottom and the end space off the right and top, which
    // matches BarPixel for either orientation.
    const TRect grid{client.Left + FBeginSpace,
                     client.Top + FEndSpace,
                     client.Right - FEndSpace,
                     client.Bottom - FBeginSpace};
    canvas.Font = Font;
    DrawTo(canvas, client, grid, nullptr, nullptr);
}

void TCustomScale::PrintTo(TCanvas &canvas,
                           const TRect &bounds,
                           const TRect &grid,
                           const TScaleSettings *looks)
{
    const bool vertical = FOrientation == TObjectOrientation::ooVertical;
    // A local array keeps the on-screen labels in FLabelPos unchanged by printing.
    TDoubleArray labels;
    CalcLabelPositions(
        canvas, vertical ? grid.Bottom - grid.Top + 1 : grid.Right - grid.Left + 1, &labels);
    DrawTo(canvas, bounds, grid, looks, &labels);
}

void TCustomScale::DrawEmpty(TCanvas &canvas,
                             const TRect &bounds,
                             const TRect &grid,
                             const TDoubleArray &labels,
                             TColor color)
{
    canvas.Pen.Color = color;
    canvas.Pen.Mode = TPenMode::pmCopy;
    canvas.Pen.Style = TPenStyle::psSolid;
    canvas.Pen.Width = 1;
    for (const double x : labels) {
        // The grid rectangle fixes the place along the axis, while bounds gives the line its full
        // extent across the strip.
        const std::int32_t p = ScalePixel(FOrientation, grid, x);
        if (FOrientation == TObjectOrientation::ooVertical) {
            canvas.MoveTo(bounds.Left, p);
            canvas.LineTo(bounds.Right, p);
        } else {
            canvas.MoveTo(p, bounds.Top);
            canvas.LineTo(p, bounds.Bottom);
        }
    }
}

void TCustomScale::DrawTo(TCanvas &canvas,
                          const TRect &bounds,
                          const TRect &grid,
                          const TScaleSettings *looks,
                          const TDoubleArray *labelPositions)
{
    const TScaleSettings &settings = looks != nullptr ? *looks : *FSettings;
    const TDoubleArray &labels = labelPositions != nullptr ? *labelPositions : FLabelPos;
    canvas.Brush = {settings.BackGndColor(), TBrushStyle::bsSolid};
    canvas.FillRect(bounds);
    if (GetEmpty()) {
        DrawEmpty(canvas, bounds, grid, labels, settings.DefaultTextColor());
        return;
    }
    if (labels.empty()) {
        return;
    }
    const TColor textColor = TextColor(settings);
    // Texts and sizes run parallel to labels; the layout refers back to them by index.
    std::vector<WideString> texts;
    std::vector<TPoint> sizes;
    for (const double x : labels) {
        texts.push_back(LabelText(x));
        sizes.push_back({TextWidthW(canvas, texts.back()), TextHeightW(canvas, texts.back())});
    }
    std::int32_t widest = 0;
    for (const TPoint &size : sizes) {
        widest = std::max(widest, size.X);
    }
    const WideString unit = UnitToDisplayText(GetUnit());
    const bool showUnit = FShowUnit && !IsNoUnit(GetUnit());
    const TDoubleArray noGrid;
    const TScaleLayoutInput input{
        .Orientation = FOrientation,
        .BR = bounds,
        .GR = grid,
        .Labels = labels,
        .TextSizes = sizes,
        .MaxLabelWidth = widest,
        .ShowBars = FShowBars,
        .ShowUnit = showUnit,
        .UnitSize =
            showUnit ? TPoint{TextWidthW(canvas, unit), TextHeightW(canvas, unit)} : TPoint{},
        .GridPos = FGridPos != nullptr ? *FGridPos : noGrid};
    const TScaleLayout layout = ComputeScaleLayout(input);

    if (layout.HasBars) {
        FBarBegin = layout.BarBegin;
        FBarEnd = layout.BarEnd;
        canvas.Brush = {textColor, TBrushStyle::bsSolid};
        canvas.Pen = {ScaleColor(textColor, 0.5), 1, TPenStyle::psSolid, TPenMode::pmCopy};
        canvas.RoundRect(layout.BeginBar, 8, 8);
        // A single label is both first and last, so only the begin bar is drawn.
        if (labels.size() >= 2) {
            canvas.RoundRect(layout.EndBar, 8, 8);
        }
    }
    // The bars leave the brush solid in the text colour, so it is cleared before texts are written
    // over them.
    canvas.Brush.Style = TBrushStyle::bsClear;
    for (const TScaleLayout::TText &text : layout.Texts) {
        // The first and last labels sit on bars filled with the text colour and take the
        // background colour to stay readable; of five labels, these are indices 0 and 4.
        const bool onBar = FShowBars && (text.Index == 0 || text.Index + 1 == labels.size());
        canvas.Font.Color = onBar ? settings.BackGndColor() : textColor;
        canvas.TextOut(text.Pos.X, text.Pos.Y, texts[text.Index]);
    }
    if (layout.UnitPos) {
        canvas.Font.Color = textColor;
        canvas.TextOut(layout.UnitPos->X, layout.UnitPos->Y, unit);
    }
}

} // namespace kelvara
