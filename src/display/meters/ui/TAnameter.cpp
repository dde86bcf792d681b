/*
 * Draws a meter with a needle from two images: FBackGround holds the face without the needle,
 * FView a copy with the needle on it. Changes to the face end in RenderFace, which redraws the
 * first and marks the second invalid; the next Paint rebuilds it through RenderView. A new value
 * takes a shorter path: SetValue restores the face under the old needle and draws the new one.
 * Angles give the layout, the layout and widget size give the geometry, and the drawing relies on
 * both being current.
 */
#include "display/meters/ui/TAnameter.h"

#include "common/FieldReplace.h"
#include "platform/rtl/PublishedMembers.h"

#include <QApplication>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvara {

constinit const TPublishedClass TAnameter::Published{&TObject::Published, {}, {}};

namespace {

constexpr double Pi = std::numbers::pi;

QColor ToQColor(TColor color)
{
    return QColor(ColorRed(color), ColorGreen(color), ColorBlue(color));
}

QPolygon ToQPolygon(std::span<const TPoint> points)
{
    QPolygon polygon;
    for (const TPoint p : points) {
        polygon << QPoint(p.X, p.Y);
    }
    return polygon;
}

QFont FaceFont(std::int32_t pointSize)
{
    QFont font = QApplication::font();
    // Qt accepts only point sizes above zero, and the computed size can fall below that on a small
    // face.
    font.setPointSize(std::max(pointSize, 1));
    return font;
}

} // namespace

TAnameter::TAnameter(QWidget *parent)
    : TPaintedControl(parent)
    , FPointerColors(LayerColors(0xFF0000))
    , FDotColors(LayerColors(0x808080))
{
    resize(AnameterReferenceSize, AnameterReferenceSize);
    setMinimumSize(AnameterReferenceSize, AnameterReferenceSize);
    // The angles first: the labels take theirs from them.
    SetStartMeterAngle(-Pi / 4, 3 * Pi / 2);
    SetLabels({u"-1", u"-0.5", u"0", u"0.5", u"1"});
    // Assigned directly, because SetLabels has just switched to atUser and SetAxisType would call
    // Rescale and replace these five labels. They stay until the first Rescale.
    FAxisType = TAnaAxisType::atAuto;
    FValueUnitPlace = FAngles.Start + FAngles.Sweep / 2;
    RenderFace();
}

TAnameter::~TAnameter() = default;

void TAnameter::SetStartMeterAngle(double start, double sweep)
{
    FAngles = LimitMeterAngles(start, sweep);
    FLayout = CalculateAnameterLayout(FAngles, FGeometry);
    setMinimumSize(FLayout.MinWidth, FLayout.MinHeight);
    RenderFace();
}

void TAnameter::SetMinMaxValue(double minValue, double maxValue)
{
    if ((minValue == FMinValue && maxValue == FMaxValue) || minValue == maxValue) {
        return;
    }
    FMinValue = minValue;
    FMaxValue = maxValue;
    Rescale();
}

void TAnameter::SetMinValue(double value)
{
    // An equal minimum and maximum would be ignored by SetMinMaxValue, so the other end gives way
    // a little: with a range of -1 to 0, a minimum of 0 gives 0 to 1e-12.
    SetMinMaxValue(value, value == FMaxValue ? FMaxValue + 1e-12 : FMaxValue);
}

void TAnameter::SetMaxValue(double value)
{
    SetMinMaxValue(value == FMinValue ? FMinValue - 1e-12 : FMinValue, value);
}

void TAnameter::SetLabels(const std::vector<WideString> &texts)
{
    FLabels = UserLabels(texts, FAngles);
    // Keeps Rescale from replacing these texts with computed ones.
    FAxisType = TAnaAxisType::atUser;
}

void TAnameter::SetValue(double value)
{
    // NaN differs from itself, so a repeated NaN needs its own test to count as unchanged.
    if ((std::isnan(value) && std::isnan(FValue)) || value == FValue) {
        return;
    }
    FValue = value;
    const double pos = NeedlePosition(value, FMinValue, FMaxValue);
    // FPos stays at the position last taken when the step is too small. Slow drifts therefore add
    // up against it until the needle moves, while FValue already holds the exact value for
    // Rescale.
    if (!NeedleMoves(FPos, pos)) {
        return;
    }
    FBeforePos = FPos;
    FPos = pos;
    if (FViewValid) {
        // Erasing comes first: the restored squares may overlap the new needle and would cut
        // pieces out of it. Without a valid view, the next Paint draws the needle at FPos anyway.
        EraseNeedle(FBeforePos);
        DrawNeedle();
    }
}

void TAnameter::SetAxisType(TAnaAxisType value)
{
    if (!Replace(FAxisType, value)) {
        return;
    }
    if (value == TAnaAxisType::atAuto) {
        Rescale();
    }
    Invalidate();
}

void TAnameter::SetAutoPrefix(bool value)
{
    if (Replace(FAutoPrefix, value)) {
        Rescale();
    }
}

void TAnameter::SetAutoPrefixUnit(bool value)
{
    if (Replace(FAutoPrefixUnit, value)) {
        Rescale();
    }
}

void TAnameter::SetPointerColor(TColor value)
{
    if (!Replace(FPointerColor, value)) {
        return;
    }
    FPointerColors = LayerColors(value);
    if (FViewValid) {
        // The needle keeps its place and shape, so painting over it is enough and the face need
        // not be redrawn.
        DrawNeedle();
    }
}

void TAnameter::SetBackgroundColor(TColor value)
{
    if (Replace(FBackgroundColor, value)) {
        RenderFace();
    }
}

void TAnameter::SetLineColor(TColor value)
{
    FLineColor = value;
    RenderFace();
}

void TAnameter::SetDotColor(TColor value)
{
    FDotColors = LayerColors(value);
    RenderFace();
}

void TAnameter::SetValueUnit(const WideString &value)
{
    if (Replace(FValueUnit, value)) {
        RenderFace();
    }
}

void TAnameter::SetValueUnitPlace(double value)
{
    // A place outside 0 to 2 Pi selects the middle of the sweep: a start of -Pi / 4 and a sweep of
    // 3 * Pi / 2 give Pi / 2.
    FValueUnitPlace = value < 0 || value >= 2 * Pi ? FAngles.Start + FAngles.Sweep / 2 : value;
    RenderFace();
}

double TAnameter::NeedleAngleNow() const noexcept
{
    return NeedleAngle(FPos, FAngles, FLabels.Angles.size());
}

void TAnameter::Rescale()
{
    const double pos = NeedlePosition(FValue, FMinValue, FMaxValue);
    // Set without the NeedleMoves test, since a new range can shift the needle for an unchanged
    // value. No erasing is needed, as RenderFace discards the whole view.
    FPos = pos;
    if (FAxisType == TAnaAxisType::atAuto) {
        FLabels = CalculateAutoLabels(FMinValue, FMaxValue, FAutoPrefix, FAutoPrefixUnit, FAngles);
    }
    RenderFace();
}

void TAnameter::ApplySize()
{
    FGeometry = GeometryForSize(FLayout, width(), height());
}

void TAnameter::RenderFace()
{
    const std::int32_t w = std::max(width(), 1);
    const std::int32_t h = std::max(height(), 1);
    // One pixel larger than the client: pies and discs may reach the last row and column.
    FBackGround = QImage(w + 1, h + 1, QImage::Format_RGB32);
    FBackGround.fill(ToQColor(FBackgroundColor));
    QPainter painter(&FBackGround);
    const double half = 0.5 * FGeometry.S;
    const QRectF circle(FGeometry.Hub.X - half, FGeometry.Hub.Y - half, 2 * half, 2 * half);
    // Painting order matters from here on: bands, hub, ticks and texts each cover what was drawn
    // before them.
    for (const TPie &pie : BandPies(BGColors, FAngles, width())) {
        const QColor color = ToQColor(pie.Color);
        painter.setPen(color);
        painter.setBrush(color);
        const TQtPieAngles angles = QtPieAngles(pie);
        painter.drawPie(circle, angles.Start, angles.Span);
    }
    painter.setPen(Qt::NoPen);
    const auto discs = HubDiscs(FGeometry);
    for (std::size_t i = 0; i < discs.size(); ++i) {
        painter.setBrush(ToQColor(FDotColors[i]));
        const TRect &r = discs[i];
        painter.drawEllipse(QRect(r.Left, r.Top, r.Width(), r.Height()));
    }
    for (const TTick &tick : FaceTicks(FGeometry, FLabels)) {
        // A flat cap ends the line at its end point; Qt's default square cap would lengthen each
        // tick by half its width.
        painter.setPen(QPen(ToQColor(FLineColor), tick.Width, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(tick.From.X, tick.From.Y, tick.To.X, tick.To.Y);
    }
    painter.setPen(ToQColor(FontColor));
    painter.setBrush(Qt::NoBrush);
    painter.setFont(FaceFont(LabelFontSize(FGeometry, FLabels.Texts, FAngles.Sweep)));
    const std::int32_t room = FGeometry.S;
    for (const std::size_t i : DrawnLabels(FLabels.Texts.size(), FAngles.Sweep)) {
        const TPoint c = PolarPoint(FGeometry, FLabels.Angles[i], 0.3);
        // The box is centred on the label's point, so the text is too: with room 200 and a point
        // at 150, 60 it starts at 50, -40.
        painter.drawText(QRect(c.X - room / 2, c.Y - room / 2, room, room),
                         Qt::AlignCenter,
                         QString::fromStdU16String(FLabels.Texts[i]));
    }
    const WideString unit = FLabels.UnitPrefix + FValueUnit;
    if (!unit.empty()) {
        painter.setFont(FaceFont(UnitFontSize(FGeometry, unit.size(), FValueUnitPlace)));
        const TPoint p = PolarPoint(FGeometry, FValueUnitPlace, 0.05);
        // This box ends at the point instead of surrounding it, so the unit stands above its
        // place.
        painter.drawText(QRect(p.X - room / 2, p.Y - room, room, room),
                         Qt::AlignHCenter | Qt::AlignBottom,
                         QString::fromStdU16String(unit));
    }
    painter.end();
    FViewValid = false;
    Invalidate();
}

void TAnameter::Paint(TCanvas &canvas, const TRect &rect)
{
    if (!FViewValid) {
        RenderView();
    }
    if (TSurface *surface = canvas.Surface()) {
        surface->BlockTransfer(rect, TBlockOp::boSourceCopy, &FView, rect.TopLeft());
    }
}

void TAnameter::resizeEvent(QResizeEvent *event)
{
    TPaintedControl::resizeEvent(event);
    // The geometry has to be fitted to the new size before RenderFace draws with it.
    ApplySize();
    RenderFace();
}

void TAnameter::RenderView()
{
    // Copying only the client size cuts off the extra row and column of the face image.
    FView = FBackGround.copy(0, 0, std::max(width(), 1), std::max(height(), 1));
    FViewValid = true;
    DrawNeedle();
}

// Must be given the position the needle was drawn at. Both images share one coordinate system, so
// each square is copied back to the same place.
void TAnameter::EraseNeedle(double pos)
{
    const double angle = NeedleAngle(pos, FAngles, FLabels.Angles.size());
    TSurface surface(FView);
    for (const TRect &square : NeedleEraseSquares(FGeometry, angle)) {
        surface.BlockTransfer(square, TBlockOp::boSourceCopy, &FBackGround, square.TopLeft());
        Invalidate(square);
    }
}

void TAnameter::DrawNeedle()
{
    const auto triangles = NeedleTriangles(FGeometry, NeedleAngleNow());
    QPainter painter(&FView);
    painter.setPen(Qt::NoPen);
    // Starts at a real corner, since starting from zeros would stretch the area to the widget's
    // origin. Right and bottom are exclusive, hence the + 1 below: corners from 10 to 14 give 10
    // to 15.
    TRect bounds{triangles[0][0].X, triangles[0][0].Y, triangles[0][0].X, triangles[0][0].Y};
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        painter.setBrush(ToQColor(FPointerColors[i]));
        painter.drawPolygon(ToQPolygon(triangles[i]));
        for (const TPoint p : triangles[i]) {
            bounds.Left = std::min(bounds.Left, p.X);
            bounds.Top = std::min(bounds.Top, p.Y);
            bounds.Right = std::max(bounds.Right, p.X + 1);
            bounds.Bottom = std::max(bounds.Bottom, p.Y + 1);
        }
    }
    Invalidate(bounds);
}

} // namespace kelvara
