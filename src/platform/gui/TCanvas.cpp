#include "platform/gui/TCanvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <algorithm>
#include <vector>

namespace kelvara {

namespace {

QRgb ToRgb(TColor color) noexcept
{
    return qRgb(ColorRed(color), ColorGreen(color), ColorBlue(color));
}

TColor FromRgb(QRgb rgb) noexcept
{
    return ColorFromRGB(static_cast<std::uint8_t>(qRed(rgb)),
                        static_cast<std::uint8_t>(qGreen(rgb)),
                        static_cast<std::uint8_t>(qBlue(rgb)));
}

QString ToQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QFont ToQFont(const TFont &font)
{
    QFont result(ToQString(font.Name));
    result.setPixelSize(std::max(font.Height, 1));
    result.setBold(font.Bold);
    result.setItalic(font.Italic);
    return result;
}

std::vector<QPoint> ToQPoints(std::span<const TPoint> points)
{
    std::vector<QPoint> result;
    result.reserve(points.size());
    for (const TPoint &p : points) {
        result.emplace_back(p.X, p.Y);
    }
    return result;
}

} // namespace

TCanvas::TCanvas(QImage &image) noexcept
    : FImage(image)
{}

void TCanvas::MoveTo(std::int32_t x, std::int32_t y) noexcept
{
    FPenPos = {x, y};
}

void TCanvas::LineTo(std::int32_t x, std::int32_t y)
{
    const TPoint from = FPenPos;
    FPenPos = {x, y};
    if (Pen.Style == TPenStyle::psClear) {
        return;
    }
    if (Pen.Width > 1) {
        QPainter painter(&FImage);
        SetUpPainter(painter);
        painter.drawLine(from.X, from.Y, x, y);
        return;
    }
    TSurface(FImage).Line(from, FPenPos, {Pen.Color, Pen.Style, Pen.Mode});
}

void TCanvas::Polyline(std::span<const TPoint> points)
{
    if (points.empty()) {
        return;
    }
    MoveTo(points.front().X, points.front().Y);
    for (const TPoint &p : points.subspan(1)) {
        LineTo(p.X, p.Y);
    }
}

void TCanvas::Polygon(std::span<const TPoint> points)
{
    if (points.empty()) {
        return;
    }
    const std::vector<QPoint> qPoints = ToQPoints(points);
    QPainter painter(&FImage);
    SetUpPainter(painter);
    painter.drawPolygon(qPoints.data(), static_cast<int>(qPoints.size()));
}

void TCanvas::Ellipse(const TRect &r)
{
    QPainter painter(&FImage);
    SetUpPainter(painter);
    painter.drawEllipse(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
}

void TCanvas::ClosedBezier(std::span<const TPoint> points)
{
    if (points.size() < 4) {
        return;
    }
    QPainterPath path(QPointF(points[0].X, points[0].Y));
    for (std::size_t i = 1; i + 2 < points.size(); i += 3) {
        path.cubicTo(QPointF(points[i].X, points[i].Y),
                     QPointF(points[i + 1].X, points[i + 1].Y),
                     QPointF(points[i + 2].X, points[i + 2].Y));
    }
    path.closeSubpath();
    QPainter painter(&FImage);
    SetUpPainter(painter);
    painter.drawPath(path);
}

void TCanvas::TextOut(std::int32_t x, std::int32_t y, std::u16string_view text)
{
    const QString string = ToQString(text);
    QPainter painter(&FImage);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(ToQFont(Font));
    const QFontMetrics metrics = painter.fontMetrics();
    const QRect box(x, y, metrics.horizontalAdvance(string), metrics.height());
    if (Brush.Style == TBrushStyle::bsSolid) {
        painter.fillRect(box, QColor(ToRgb(Brush.Color)));
    }
    painter.setPen(QColor(ToRgb(Font.Color)));
    painter.drawText(QPoint(x, y + metrics.ascent()), string);
}

TPoint TCanvas::TextExtent(std::u16string_view text) const
{
    const QFontMetrics metrics(ToQFont(Font), &FImage);
    return {text.empty() ? 0 : metrics.horizontalAdvance(ToQString(text)), metrics.height()};
}

TColor TCanvas::Pixel(std::int32_t x, std::int32_t y) const noexcept
{
    if (x < 0 || y < 0 || x >= FImage.width() || y >= FImage.height()) {
        return clBlack;
    }
    return FromRgb(FImage.pixel(x, y));
}

void TCanvas::SetPixel(std::int32_t x, std::int32_t y, TColor color) noexcept
{
    if (x >= 0 && y >= 0 && x < FImage.width() && y < FImage.height()) {
        FImage.setPixel(x, y, ToRgb(color));
    }
}

void TCanvas::SetUpPainter(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (Pen.Style == TPenStyle::psClear) {
        painter.setPen(Qt::NoPen);
    } else {
        QPen pen{QColor(ToRgb(Pen.Color))};
        pen.setWidth(std::max(Pen.Width, 1));
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
    }
    if (Brush.Style == TBrushStyle::bsClear) {
        painter.setBrush(Qt::NoBrush);
    } else {
        painter.setBrush(QColor(ToRgb(Brush.Color)));
    }
}

void MaskedCopy(QImage &dest,
                TPoint destPos,
                TPoint size,
                const QImage &source,
                TPoint sourcePos,
                const QImage &mask,
                TPoint maskPos)
{
    TSurface(dest).MaskedCopy({destPos.X, destPos.Y, destPos.X + size.X, destPos.Y + size.Y},
                              source,
                              sourcePos,
                              mask,
                              maskPos);
}

} // namespace kelvara
