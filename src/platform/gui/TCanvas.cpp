/*
 * Draws lines, shapes, fills and text on one of two targets: a TSurface, which handles thin lines,
 * plain fills and pixels itself, or a Qt paint device. Other drawing goes through Paint, which
 * opens a QPainter or borrows the active one, applies clip and origin and runs a callback. Origin
 * and clip live in the surface if there is one, otherwise in FOrigin and FClip. Pen, Brush and
 * Font are read at the time of the drawing call, so they must be set before it. The edge functions
 * further down build bevels from these calls.
 */
#include "platform/gui/TCanvas.h"

#include "platform/gui/SystemColors.h"
#include "platform/rtl/Exception.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRegion>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace kelvara {

namespace {

// Resolves system colours through their table and swaps the byte order from 0x00BBGGRR to
// 0xAARRGGBB, which is how QRgb is laid out.
QRgb ToRgb(TColor color) noexcept
{
    return ColorToPixel(color);
}

QString ToQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QFont ToQFont(const TFont &font)
{
    QFont result(ToQString(font.Name));
    // Qt does not accept a pixel size of 0 or less, so such heights become 1.
    result.setPixelSize(std::max(font.Height, 1));
    result.setBold(font.Bold);
    result.setItalic(font.Italic);
    return result;
}

// The size of text laid out without wrapping, the same as the text extent for one line:
// the widest line by its advance, the lines at the font's line height.
QSize UnwrappedSize(const QFontMetrics &metrics, const QString &text, int qtFlags)
{
    QString shown = text;
    if ((qtFlags & Qt::TextShowMnemonic) != 0) {
        shown.clear();
        for (qsizetype i = 0; i < text.size(); ++i) {
            // Drops the marker and keeps the character after it: "&File" is measured as "File" and
            // "a&&b" as "a&b". A lone "&" at the very end stays.
            if (text[i] == u'&' && i + 1 < text.size()) {
                ++i;
            }
            shown += text[i];
        }
    }
    // In single-line mode line breaks turn into blanks. Otherwise splitting yields at least one
    // entry, even for an empty text, so the height is at least one line.
    const QStringList lines = (qtFlags & Qt::TextSingleLine) != 0
                                  ? QStringList{QString(shown).replace(u'\n', u' ')}
                                  : shown.split(u'\n');
    int width = 0;
    for (const QString &line : lines) {
        // A plain advance does not lay out tab stops, so a line with a tab is measured by
        // QFontMetrics::size with the flags instead.
        width =
            std::max(width,
                     line.contains(u'\t') ? metrics.size(qtFlags | Qt::TextSingleLine, line).width()
                                          : metrics.horizontalAdvance(line));
    }
    return {width, static_cast<int>(lines.size()) * metrics.height()};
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

// Draws with `painter` set up without anti-aliasing, cut to `clip` (device pixels; within a
// clip the painter has already) and moved by `origin`.
void PaintOn(QPainter &painter,
             const std::vector<TRect> *clip,
             TPoint origin,
             const std::function<void(QPainter &)> &draw)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    if (clip != nullptr) {
        QRegion region;
        for (const TRect &r : *clip) {
            region += QRect(r.Left, r.Top, r.Width(), r.Height());
        }
        // The clip must be set before the translation: Qt reads a region in the painter's current
        // coordinates, and these rectangles already include the origin. An empty list makes an
        // empty region, which hides all drawing, while a null `clip` adds no limit.
        painter.setClipRegion(region,
                              painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    painter.translate(origin.X, origin.Y);
    draw(painter);
}

} // namespace

// The canvas owns the surface it puts around the image, and FSurface points to it, so the drawing
// code treats owned and borrowed surfaces alike.
TCanvas::TCanvas(QImage &image)
    : FOwnSurface(std::make_unique<TSurface>(image))
    , FSurface(FOwnSurface.get())
{}

// The surface is borrowed and must outlive the canvas. Its origin and clip are changed in place,
// so whoever else draws on it sees those changes.
TCanvas::TCanvas(TSurface &surface) noexcept
    : FSurface(&surface)
{}

// The device is borrowed too and must outlive the canvas. FSurface stays null, which is how the
// other methods tell the two kinds of target apart.
TCanvas::TCanvas(QPaintDevice &device) noexcept
    : FDevice(&device)
{}

TCanvas::~TCanvas() = default;

QImage &TCanvas::Image() const
{
    if (FSurface == nullptr) {
        throw EArgumentException(std::string_view("A paint-device canvas has no image"));
    }
    return FSurface->Image();
}

TPoint TCanvas::Origin() const noexcept
{
    return FSurface != nullptr ? FSurface->Origin() : FOrigin;
}

void TCanvas::SetOrigin(TPoint origin) noexcept
{
    if (FSurface != nullptr) {
        FSurface->SetOrigin(origin);
    } else {
        FOrigin = origin;
    }
}

void TCanvas::IntersectClipRect(const TRect &rect)
{
    if (FSurface != nullptr) {
        FSurface->IntersectClip(rect);
        return;
    }
    // The origin is applied now, and the stored clip stays in device pixels when the origin moves
    // later. With an origin of (10, 0), a rectangle from 0 to 20 across is kept as 10 to 30.
    const QRect limit =
        QRect(rect.Left, rect.Top, rect.Width(), rect.Height()).translated(FOrigin.X, FOrigin.Y);
    std::vector<TRect> clip;
    if (!FClip) {
        clip.push_back({limit.left(),
                        limit.top(),
                        limit.left() + limit.width(),
                        limit.top() + limit.height()});
    } else {
        for (const TRect &r : *FClip) {
            const QRect cut = QRect(r.Left, r.Top, r.Width(), r.Height()).intersected(limit);
            if (!cut.isEmpty()) {
                clip.push_back(
                    {cut.left(), cut.top(), cut.left() + cut.width(), cut.top() + cut.height()});
            }
        }
    }
    // If nothing overlaps, FClip holds an empty list, which blocks all drawing. An unset FClip
    // means the opposite, no limit, so the two must not be confused.
    FClip = std::move(clip);
}

// Takes origin and clip. A caller that changes pen, brush, font or pen position has to put those
// back itself, as DrawEdge does with the pen.
TCanvasState TCanvas::SaveState() const
{
    if (FSurface != nullptr) {
        return {FSurface->Origin(), FSurface->ClipRects()};
    }
    return {FOrigin, FClip};
}

void TCanvas::RestoreState(const TCanvasState &state)
{
    if (FSurface == nullptr) {
        FOrigin = state.Origin;
        FClip = state.Clip;
        return;
    }
    FSurface->SetOrigin(state.Origin);
    // SaveState on a surface fills in the clip, so the reset serves states without one, such as a
    // state saved from a paint-device canvas that was not clipped.
    if (state.Clip) {
        FSurface->SetClip(*state.Clip);
    } else {
        FSurface->ResetClip();
    }
}

// The callback runs before Paint returns, so the lambdas passed in may capture locals by
// reference. On a surface without pixels it does not run, and results it would set keep their
// initial values.
void TCanvas::Paint(const std::function<void(QPainter &)> &draw) const
{
    QPaintDevice *device = FSurface != nullptr ? &FSurface->Image() : FDevice;
    // A surface without pixels (a window not laid out yet) has nothing to draw on.
    if (FSurface != nullptr && FSurface->Image().isNull()) {
        return;
    }
    const std::vector<TRect> *clip =
        FSurface != nullptr ? &FSurface->ClipRects() : (FClip ? &*FClip : nullptr);
    // A device with an active painter (a printer or PDF writer, which end their document
    // with their painter) is drawn on through that painter, in a saved state. A QPicture
    // needs one too: every painter that begins on a picture starts it afresh, so a canvas
    // drawing on its own painters would leave only its last drawing on it.
    QPainter *active = FSurface == nullptr && device->paintingActive()
                           ? device->paintEngine()->painter()
                           : nullptr;
    if (active != nullptr) {
        // The caller's transform and clip stay below the canvas's own.
        active->save();
        PaintOn(*active, clip, Origin(), draw);
        // Takes back the hints, clip, translation, pen and brush set for this drawing, so that
        // they do not leak into what the caller draws next.
        active->restore();
        return;
    }
    QPainter painter(device);
    PaintOn(painter, clip, Origin(), draw);
}

// True when the surface draws the line itself, which covers pen widths of 1 and below. Wider pens
// and paint devices go through QPainter.
bool TCanvas::KernelPen() const noexcept
{
    return FSurface != nullptr && Pen.Width <= 1;
}

TLineStyle TCanvas::LineStyle() const noexcept
{
    return {Pen.Color, Pen.Style, Pen.Mode};
}

void TCanvas::MoveTo(std::int32_t x, std::int32_t y) noexcept
{
    FPenPos = {x, y};
}

void TCanvas::LineTo(std::int32_t x, std::int32_t y)
{
    const TPoint from = FPenPos;
    // Moves before the test for a clear pen, so that an invisible line still sets where the next
    // one starts.
    FPenPos = {x, y};
    if (Pen.Style == TPenStyle::psClear) {
        return;
    }
    if (KernelPen()) {
        FSurface->Line(from, FPenPos, LineStyle());
        return;
    }
    Paint([&](QPainter &painter) {
        SetUpPainter(painter);
        painter.drawLine(from.X, from.Y, x, y);
    });
}

void TCanvas::Polyline(std::span<const TPoint> points)
{
    if (points.empty()) {
        return;
    }
    if (KernelPen()) {
        FSurface->Polyline(points, LineStyle());
        FPenPos = points.back();
        return;
    }
    if (FSurface == nullptr) {
        // One polyline, so that vector devices keep the line in one piece.
        FPenPos = points.back();
        // A single point moves the pen position but draws nothing.
        if (Pen.Style == TPenStyle::psClear || points.size() < 2) {
            return;
        }
        const std::vector<QPoint> qPoints = ToQPoints(points);
        Paint([&](QPainter &painter) {
            SetUpPainter(painter);
            painter.drawPolyline(qPoints.data(), static_cast<int>(qPoints.size()));
        });
        return;
    }
    // What remains is a wide pen on a surface: the line is drawn segment by segment, and LineTo
    // leaves the pen position at the last point.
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
    const bool kernelOutline = KernelPen();
    Paint([&](QPainter &painter) {
        SetUpPainter(painter);
        // With a thin pen on a surface the painter does the filling alone, and the surface adds
        // the outline afterwards. The order matters, because a later fill would cover the inner
        // part of the outline.
        if (kernelOutline) {
            painter.setPen(Qt::NoPen);
        }
        painter.drawPolygon(qPoints.data(), static_cast<int>(qPoints.size()));
    });
    if (kernelOutline) {
        FSurface->PolygonOutline(points, LineStyle());
    }
}

void TCanvas::Rectangle(const TRect &r)
{
    // Right and Bottom lie outside, so equal edges already mean that no pixel is covered.
    if (r.Left >= r.Right || r.Top >= r.Bottom) {
        return;
    }
    if (!KernelPen()) {
        Paint([&](QPainter &painter) {
            SetUpPainter(painter);
            // With a one-pixel pen, drawRect covers one pixel more than the size it is given. Left
            // 0 and Right 10 therefore need a width of 9 to put lines on columns 0 and 9.
            painter.drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
        });
        return;
    }
    const bool outline = Pen.Style != TPenStyle::psClear;
    if (Brush.Style == TBrushStyle::bsSolid) {
        // The fill stops one pixel short of the frame on all sides, so 10 pixels across leave 8 to
        // fill. An XOR frame thus combines with the earlier picture, not with the fresh brush
        // colour.
        const TRect inside = outline ? TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1} : r;
        FSurface->FillRect(inside, Brush.Color, TPenMode::pmCopy);
    }
    if (outline) {
        FSurface->Frame(r, LineStyle());
    }
}

void TCanvas::RoundRect(const TRect &r, std::int32_t width, std::int32_t height)
{
    if (r.Left >= r.Right || r.Top >= r.Bottom) {
        return;
    }
    Paint([&](QPainter &painter) {
        SetUpPainter(painter);
        // `width` and `height` are the diameters of the corner ellipse, while Qt takes radii: 10
        // becomes 5.
        painter.drawRoundedRect(
            QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1), width / 2.0, height / 2.0);
    });
}

void TCanvas::Ellipse(const TRect &r)
{
    Paint([&](QPainter &painter) {
        SetUpPainter(painter);
        painter.drawEllipse(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
    });
}

void TCanvas::ClosedBezier(std::span<const TPoint> points)
{
    if (points.size() < 4) {
        return;
    }
    QPainterPath path(QPointF(points[0].X, points[0].Y));
    // After the start point a curve takes three points, two controls and an end. Seven points give
    // two curves, at i = 1 and i = 4; an incomplete group at the end is ignored. Closing the path
    // then joins the last end to the start with a straight line if they differ.
    for (std::size_t i = 1; i + 2 < points.size(); i += 3) {
        path.cubicTo(QPointF(points[i].X, points[i].Y),
                     QPointF(points[i + 1].X, points[i + 1].Y),
                     QPointF(points[i + 2].X, points[i + 2].Y));
    }
    path.closeSubpath();
    Paint([&](QPainter &painter) {
        SetUpPainter(painter);
        painter.drawPath(path);
    });
}

void TCanvas::FillRect(const TRect &r)
{
    if (Brush.Style == TBrushStyle::bsClear) {
        return;
    }
    if (FSurface != nullptr) {
        // The pen plays no part: the brush colour is copied even when the pen is set to XOR.
        FSurface->FillRect(r, Brush.Color, TPenMode::pmCopy);
        return;
    }
    Paint([&](QPainter &painter) {
        painter.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), QColor(ToRgb(Brush.Color)));
    });
}

void TCanvas::FrameRect(const TRect &r)
{
    if (FSurface != nullptr) {
        // The frame takes its colour from the brush, whatever the brush style, and does not look
        // at Pen.
        FSurface->Frame(r, {Brush.Color});
        return;
    }
    if (r.Left >= r.Right || r.Top >= r.Bottom) {
        return;
    }
    Paint([&](QPainter &painter) {
        // Width 0 is a cosmetic pen in Qt, one device pixel wide under any transform.
        painter.setPen(QPen(QColor(ToRgb(Brush.Color)), 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
    });
}

void TCanvas::TextOut(std::int32_t x, std::int32_t y, std::u16string_view text)
{
    const QString string = ToQString(text);
    Paint([&](QPainter &painter) {
        painter.setFont(ToQFont(Font));
        // Metrics come from the painter after its font is set, so the background box fits the text
        // on this very device.
        const QFontMetrics metrics = painter.fontMetrics();
        if (Brush.Style == TBrushStyle::bsSolid) {
            painter.fillRect(QRect(x, y, metrics.horizontalAdvance(string), metrics.height()),
                             QColor(ToRgb(Brush.Color)));
        }
        painter.setPen(QColor(ToRgb(Font.Color)));
        // Qt places text by its baseline, but `y` is the top of the line. With y at 10 and an
        // ascent of 12, the baseline is at 22.
        painter.drawText(QPoint(x, y + metrics.ascent()), string);
    });
}

TPoint TCanvas::TextExtent(std::u16string_view text) const
{
    const QFontMetrics metrics(ToQFont(Font), FSurface != nullptr ? &FSurface->Image() : FDevice);
    // An empty text has no width but still the height of a line.
    return {text.empty() ? 0 : metrics.horizontalAdvance(ToQString(text)), metrics.height()};
}

std::int32_t TCanvas::DrawText(std::u16string_view text, TRect &r, std::uint32_t flags)
{
    int qtFlags = 0;
    // Where flags compete, centre wins over right and single line wins over word break. Vertical
    // centring counts for a single line alone.
    qtFlags |= (flags & DT_CENTER) != 0  ? Qt::AlignHCenter
               : (flags & DT_RIGHT) != 0 ? Qt::AlignRight
                                         : Qt::AlignLeft;
    const bool singleLine = (flags & DT_SINGLELINE) != 0;
    qtFlags |= singleLine && (flags & DT_VCENTER) != 0 ? Qt::AlignVCenter : Qt::AlignTop;
    if (singleLine) {
        qtFlags |= Qt::TextSingleLine;
    } else if ((flags & DT_WORDBREAK) != 0) {
        qtFlags |= Qt::TextWordWrap;
    }
    if ((flags & DT_EXPANDTABS) != 0) {
        qtFlags |= Qt::TextExpandTabs;
    }
    // The meaning is reversed here: Qt handles "&" as a marker on request, whereas these flags do
    // so unless DT_NOPREFIX is given.
    qtFlags |= (flags & DT_NOPREFIX) != 0 ? 0 : Qt::TextShowMnemonic;
    qtFlags |= (flags & DT_NOCLIP) != 0 ? Qt::TextDontClip : 0;
    const QString string = ToQString(text);
    const QFont font = ToQFont(Font);
    const QFontMetrics metrics(font, FSurface != nullptr ? &FSurface->Image() : FDevice);
    // Measures without painting. Left and Top of `r` stay, Right and Bottom are set from the text,
    // and the brush is not used.
    if ((flags & DT_CALCRECT) != 0) {
        const bool wraps = !singleLine && (flags & DT_WORDBREAK) != 0;
        // Wrapped text is laid out in the width of `r`, taken as at least 1, with a height of
        // 16777216 so that the height sets no limit. Without wrapping, the width of `r` is
        // ignored.
        const QSize size =
            text.empty() ? QSize(0, 0)
            : wraps      ? metrics
                          .boundingRect(QRect(r.Left, r.Top, std::max(r.Width(), 1), 1 << 24),
                                        qtFlags & ~Qt::AlignVCenter,
                                        string)
                          .size()
                    : UnwrappedSize(metrics, string, qtFlags);
        r.Right = r.Left + size.width();
        r.Bottom = r.Top + size.height();
        return size.height();
    }
    // Stays 0 when Paint skips the callback for a surface without pixels.
    std::int32_t height = 0;
    Paint([&](QPainter &painter) {
        painter.setFont(font);
        painter.setLayoutDirection((flags & DT_RTLREADING) != 0 ? Qt::RightToLeft
                                                                : Qt::LeftToRight);
        const QRect area(r.Left, r.Top, r.Width(), r.Height());
        const QRect box = painter.boundingRect(area, qtFlags, string);
        // `area` is the room given and `box` the room the text takes. With DT_NOCLIP the
        // background follows the text beyond `r`; otherwise it is cut to `r`, like the text.
        if (Brush.Style == TBrushStyle::bsSolid && !text.empty()) {
            painter.fillRect((flags & DT_NOCLIP) != 0 ? box : box.intersected(area),
                             QColor(ToRgb(Brush.Color)));
        }
        painter.setPen(QColor(ToRgb(Font.Color)));
        painter.drawText(area, qtFlags, string);
        height = box.height();
    });
    return height;
}

TColor TCanvas::Pixel(std::int32_t x, std::int32_t y) const noexcept
{
    // A paint device offers no reading back of pixels, so black is the answer there.
    return FSurface != nullptr ? FSurface->Pixel(x, y) : clBlack;
}

void TCanvas::SetPixel(std::int32_t x, std::int32_t y, TColor color)
{
    if (FSurface != nullptr) {
        FSurface->SetPixel(x, y, color);
        return;
    }
    Paint([&](QPainter &painter) {
        painter.setPen(QPen(QColor(ToRgb(color)), 0));
        painter.drawPoint(x, y);
    });
}

void TCanvas::SetUpPainter(QPainter &painter) const
{
    if (Pen.Style == TPenStyle::psClear) {
        painter.setPen(Qt::NoPen);
    } else {
        // Indexed by the numeric value of Pen.Style, so the entries must keep the order of
        // TPenStyle, and a style added there needs an entry here.
        static constexpr Qt::PenStyle Styles[] = {Qt::SolidLine,
                                                  Qt::DashLine,
                                                  Qt::DotLine,
                                                  Qt::DashDotLine,
                                                  Qt::DashDotDotLine,
                                                  Qt::NoPen};
        QPen pen{QColor(ToRgb(Pen.Color))};
        // Width 0 would make a cosmetic pen, so thin pens are raised to 1 and scale with the
        // painter's transform.
        pen.setWidth(std::max(Pen.Width, 1));
        pen.setStyle(Styles[static_cast<int>(Pen.Style)]);
        // Qt would bevel the joins by default; mitred ones keep the corners of wide outlines
        // sharp.
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        // A wide XOR pen on a surface flips the bits through the painter; a paint device
        // draws it in copy mode.
        if (Pen.Mode == TPenMode::pmXor && FSurface != nullptr) {
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        }
    }
    if (Brush.Style == TBrushStyle::bsClear) {
        painter.setBrush(Qt::NoBrush);
    } else {
        painter.setBrush(QColor(ToRgb(Brush.Color)));
    }
}

namespace {

// One line of a bevel: the edge bit that asks for it, the colour of its top and left sides, and
// that of its bottom and right sides.
struct TRing
{
    std::uint32_t Flag;
    TColor TopLeft;
    TColor BottomRight;
};

// Raised rings are lighter at the top left, sunken ones at the bottom right. DrawEdge stops at the
// first row that matches, so raised wins if both bits are set.
constexpr TRing OuterRings[] = {{BDR_RAISEDOUTER, cl3DLight, cl3DDkShadow},
                                {BDR_SUNKENOUTER, clBtnShadow, clBtnHighlight}};
constexpr TRing InnerRings[] = {{BDR_RAISEDINNER, clBtnHighlight, clBtnShadow},
                                {BDR_SUNKENINNER, cl3DDkShadow, cl3DLight}};

// The line from `from` to `to`, both ends included, in copy mode.
void EdgeLine(TCanvas &canvas, TPoint from, TPoint to, TColor color)
{
    canvas.Pen = {color, 1, TPenStyle::psSolid, TPenMode::pmCopy};
    canvas.MoveTo(from.X, from.Y);
    canvas.LineTo(to.X, to.Y);
    // Sets the end pixel explicitly, so the line includes it whatever LineTo does with its last
    // point.
    canvas.SetPixel(to.X, to.Y, color);
}

void DrawRing(
    TCanvas &canvas, const TRect &r, const TRing &ring, std::uint32_t flags, std::int32_t inset)
{
    const std::int32_t left = r.Left + inset;
    const std::int32_t top = r.Top + inset;
    // The last pixel lies one before Right. With Left 0 and Right 10, an inset of 1 leaves columns
    // 1 to 8.
    const std::int32_t right = r.Right - 1 - inset;
    const std::int32_t bottom = r.Bottom - 1 - inset;
    if (left > right || top > bottom) {
        return;
    }
    if ((flags & BF_DIAGONAL) != 0) {
        // Across the whole rectangle, from the opposite corner to the one named; the inner
        // ring one pixel further inside.
        const bool endsTop = (flags & BF_TOP) != 0;
        // A missing BF_TOP or BF_LEFT counts as bottom or right, so BF_BOTTOM and BF_RIGHT are not
        // consulted for a diagonal.
        const bool endsLeft = (flags & BF_LEFT) != 0;
        const std::int32_t shift = endsTop ? inset : -inset;
        const TPoint end{(endsLeft ? r.Left : r.Right - 1) + shift, endsTop ? r.Top : r.Bottom - 1};
        const TPoint start{(endsLeft ? r.Right - 1 : r.Left) + shift,
                           endsTop ? r.Bottom - 1 : r.Top};
        EdgeLine(canvas, start, end, endsTop ? ring.TopLeft : ring.BottomRight);
        return;
    }
    // Bottom and right come last and own the corners they share with top and left.
    if ((flags & BF_TOP) != 0) {
        EdgeLine(canvas, {left, top}, {right, top}, ring.TopLeft);
    }
    if ((flags & BF_LEFT) != 0) {
        EdgeLine(canvas, {left, top}, {left, bottom}, ring.TopLeft);
    }
    if ((flags & BF_BOTTOM) != 0) {
        EdgeLine(canvas, {left, bottom}, {right, bottom}, ring.BottomRight);
    }
    if ((flags & BF_RIGHT) != 0) {
        EdgeLine(canvas, {right, top}, {right, bottom}, ring.BottomRight);
    }
}

} // namespace

void DrawEdge(TCanvas &canvas, const TRect &r, std::uint32_t edge, std::uint32_t flags)
{
    // EdgeLine replaces the pen and moves the pen position, so both are noted here and put back at
    // the end.
    const TPen pen = canvas.Pen;
    const TPoint penPos = canvas.PenPos();
    std::int32_t inset = 0;
    for (const TRing &ring : OuterRings) {
        if ((edge & ring.Flag) != 0) {
            DrawRing(canvas, r, ring, flags, 0);
            // The inner ring moves in by a pixel when an outer ring was drawn; on its own it sits
            // on the rectangle's border.
            inset = 1;
            break;
        }
    }
    for (const TRing &ring : InnerRings) {
        if ((edge & ring.Flag) != 0) {
            DrawRing(canvas, r, ring, flags, inset);
            break;
        }
    }
    canvas.Pen = pen;
    canvas.MoveTo(penPos.X, penPos.Y);
}

QRegion RoundRectRegion(const TRect &r, std::int32_t width, std::int32_t height)
{
    if (r.Left >= r.Right || r.Top >= r.Bottom) {
        return {};
    }
    QPainterPath path;
    // Unlike RoundRect, this passes the full width and height, because a region is an area without
    // an outline. Negative corner sizes count as 0 and give square corners.
    path.addRoundedRect(QRectF(r.Left, r.Top, r.Width(), r.Height()),
                        std::max(width, 0) / 2.0,
                        std::max(height, 0) / 2.0);
    // The curves are flattened to a polygon with whole-number points, so the corners follow the
    // arc to the nearest pixel.
    return QRegion(path.toFillPolygon().toPolygon());
}

void MaskedCopy(QImage &dest,
                TPoint destPos,
                TPoint size,
                const QImage &source,
                TPoint sourcePos,
                const QImage &mask,
                TPoint maskPos)
{
    // A temporary surface around `dest` does the copying, so no canvas's origin or clip takes
    // part. Position and size become exclusive edges: position 5 and size 10 give 5 to 15.
    TSurface(dest).MaskedCopy({destPos.X, destPos.Y, destPos.X + size.X, destPos.Y + size.Y},
                              source,
                              sourcePos,
                              mask,
                              maskPos);
}

} // namespace kelvara
