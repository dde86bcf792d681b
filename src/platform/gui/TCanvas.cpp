#include "platform/gui/TCanvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <algorithm>
#include <cstdlib>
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

// Floor division of a by b > 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) noexcept
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Calls plot(x, y) for each pixel of the line from (x0, y0) to (x1, y1) without its end
// point whose major coordinate lies in [0, majorLimit), so a long line outside the image
// costs nothing. Along the major axis each step moves one pixel; the minor coordinate is
// the exact one rounded with halves toward the start point, so that a line drawn backwards
// covers the same pixels but its ends.
template <class Plot>
void RasterLine(std::int64_t x0,
                std::int64_t y0,
                std::int64_t x1,
                std::int64_t y1,
                std::int64_t width,
                std::int64_t height,
                Plot plot)
{
    const std::int64_t dx = x1 - x0;
    const std::int64_t dy = y1 - y0;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t major = xMajor ? dx : dy;
    const std::int64_t minor = xMajor ? dy : dx;
    const std::int64_t steps = std::llabs(major);
    if (steps == 0) {
        return;
    }
    const std::int64_t majorStart = xMajor ? x0 : y0;
    const std::int64_t minorStart = xMajor ? y0 : x0;
    const std::int64_t direction = major > 0 ? 1 : -1;
    const std::int64_t limit = xMajor ? width : height;
    // The steps k whose major coordinate majorStart + direction * k lies in [0, limit).
    std::int64_t first = 0;
    std::int64_t last = steps - 1;
    if (direction > 0) {
        first = std::max<std::int64_t>(first, -majorStart);
        last = std::min<std::int64_t>(last, limit - 1 - majorStart);
    } else {
        first = std::max<std::int64_t>(first, majorStart - (limit - 1));
        last = std::min<std::int64_t>(last, majorStart);
    }
    for (std::int64_t k = first; k <= last; ++k) {
        const std::int64_t m = majorStart + direction * k;
        // minorStart + k * minor / steps rounded, halves toward zero.
        const std::int64_t offset = FloorDiv(2 * k * std::llabs(minor) + steps - 1, 2 * steps);
        const std::int64_t n = minorStart + (minor < 0 ? -offset : offset);
        plot(xMajor ? m : n, xMajor ? n : m);
    }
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
    const QRgb rgb = ToRgb(Pen.Color);
    const std::int64_t width = FImage.width();
    const std::int64_t height = FImage.height();
    RasterLine(from.X, from.Y, x, y, width, height, [&](std::int64_t px, std::int64_t py) {
        if (py >= 0 && py < height && px >= 0 && px < width) {
            reinterpret_cast<QRgb *>(FImage.scanLine(static_cast<int>(py)))[px] = rgb;
        }
    });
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
    const auto inside = [](const QImage &image, std::int64_t x, std::int64_t y) {
        return x >= 0 && y >= 0 && x < image.width() && y < image.height();
    };
    for (std::int64_t row = 0; row < size.Y; ++row) {
        for (std::int64_t column = 0; column < size.X; ++column) {
            const std::int64_t dx = destPos.X + column;
            const std::int64_t dy = destPos.Y + row;
            const std::int64_t sx = sourcePos.X + column;
            const std::int64_t sy = sourcePos.Y + row;
            const std::int64_t mx = maskPos.X + column;
            const std::int64_t my = maskPos.Y + row;
            if (!inside(dest, dx, dy) || !inside(source, sx, sy) || !inside(mask, mx, my)) {
                continue;
            }
            if ((mask.pixel(static_cast<int>(mx), static_cast<int>(my)) & 0xFFFFFF) == 0) {
                dest.setPixel(static_cast<int>(dx),
                              static_cast<int>(dy),
                              source.pixel(static_cast<int>(sx), static_cast<int>(sy)));
            }
        }
    }
}

} // namespace kelvara
