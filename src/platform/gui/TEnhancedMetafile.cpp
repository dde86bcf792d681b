/*
 * Records QPainter drawing as an enhanced metafile: the paint device hands out one engine, which
 * turns drawing calls into GDI records. State changes from Qt are merely remembered; the next
 * drawing call brings the clip and the objects it needs in the recorded device context up to date
 * before its own record. Coordinates are mapped to device pixels before they are written. The clip
 * has to be applied before objects are selected, because a change of clip changes what the context
 * has selected. The engine belongs to the metafile, so successive painters add to the same
 * records.
 */
#include "platform/gui/TEnhancedMetafile.h"

#include "platform/gui/EmfRecords.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileReplace.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QRegion>
#include <QTransform>

#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvara {

namespace {

TColor ToColorRef(const QColor &color) noexcept
{
    // Red goes into the lowest byte, the reverse of QRgb: red 255, green 128, blue 0 gives
    // 0x000080FF. Alpha is dropped.
    const QRgb rgb = color.rgb();
    return static_cast<TColor>(qRed(rgb)) | (static_cast<TColor>(qGreen(rgb)) << 8)
           | (static_cast<TColor>(qBlue(rgb)) << 16);
}

// Rounds to the nearest pixel, halves away from zero: 2.5 gives 3 and -2.5 gives -3. NaN and
// infinities give 0.
std::int32_t Pixel(qreal v) noexcept
{
    if (!std::isfinite(v)) {
        return 0;
    }
    // Clamping keeps lround and the cast in range, and leaves callers room to add 1 without
    // overflow.
    constexpr qreal limit = 1 << 30;
    return static_cast<std::int32_t>(std::lround(std::clamp(v, -limit, limit)));
}

TPoint ToPoint(const QPointF &p) noexcept
{
    return {Pixel(p.x()), Pixel(p.y())};
}

TEmfPenStyle PenStyle(Qt::PenStyle style) noexcept
{
    switch (style) {
    case Qt::DashLine:
        return TEmfPenStyle::Dash;
    case Qt::DotLine:
        return TEmfPenStyle::Dot;
    case Qt::DashDotLine:
        return TEmfPenStyle::DashDot;
    case Qt::DashDotDotLine:
        return TEmfPenStyle::DashDotDot;
    // Custom dashes end up here too. Qt::NoPen would as well, but Prepare asks for the null pen
    // before it gets this far.
    default:
        return TEmfPenStyle::Solid;
    }
}

// GDI's names and values for the context settings that the engine's constructor writes.
constexpr std::uint32_t MM_TEXT = 1;
constexpr std::uint32_t TRANSPARENT = 1;
constexpr std::uint32_t TA_BASELINE = 24;

} // namespace

// Turns what a painter asks for into records. It keeps what the metafile's device context
// has selected, so a pen, brush, font or text colour is written only when it changes; the
// clip lives in a saved state that is restored before the next clip is set.
class TEmfPaintEngine final : public QPaintEngine
{
public:
    TEmfPaintEngine(std::int32_t width, std::int32_t height)
        : QPaintEngine(AllFeatures)
        , FRecords(width, height)
    {
        // Written once, ahead of any SaveDC, so these settings survive each RestoreDC. Baseline
        // alignment matches drawTextItem, whose point lies on the baseline.
        FRecords.SetMapMode(MM_TEXT);
        FRecords.SetBkMode(TRANSPARENT);
        FRecords.SetTextAlign(TA_BASELINE);
    }

    std::vector<std::uint8_t> Bytes() const
    {
        // Finish runs on a copy, so the engine's own records stay open and later drawing can still
        // be added.
        TEmfRecords copy = FRecords;
        return copy.Finish();
    }

    bool begin(QPaintDevice *) override
    {
        // Resets the painter's side only. FWrittenClip, FTextColor and the object slots describe
        // the recorded context, which carries on from the previous painter; clearing them here
        // would make them disagree with the records.
        FQtPen = QPen();
        FQtBrush = QBrush();
        FTransform = QTransform();
        FClip.reset();
        return true;
    }

    bool end() override { return true; }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState &state) override
    {
        // Takes over just the parts marked dirty and writes no records, so changes that no drawing
        // call follows cost nothing in the metafile.
        const DirtyFlags flags = state.state();
        if ((flags & DirtyPen) != 0) {
            FQtPen = state.pen();
        }
        if ((flags & DirtyBrush) != 0) {
            FQtBrush = state.brush();
        }
        if ((flags & DirtyFont) != 0) {
            FQtFont = state.font();
        }
        if ((flags & DirtyTransform) != 0) {
            FTransform = state.transform();
        }
        if ((flags & (DirtyClipRegion | DirtyClipPath | DirtyClipEnabled)) != 0) {
            UpdateClip(state, flags);
        }
    }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        // Points are transformed as floating-point values and rounded last, so a scaled shape
        // loses no precision on the way.
        std::vector<TPoint> mapped;
        mapped.reserve(static_cast<std::size_t>(std::max(count, 0)));
        for (int i = 0; i < count; ++i) {
            mapped.push_back(ToPoint(FTransform.map(points[i])));
        }
        // An open line must not be filled, so it is prepared without the brush.
        if (mode == PolylineMode) {
            if (!Prepare(/*fill=*/false)) {
                return;
            }
            FRecords.Polyline(mapped);
            return;
        }
        if (Prepare(/*fill=*/true)) {
            FRecords.Polygon(mapped);
        }
    }

    void drawPolygon(const QPoint *points, int count, PolygonDrawMode mode) override
    {
        QPolygonF polygon;
        for (int i = 0; i < count; ++i) {
            polygon << QPointF(points[i]);
        }
        drawPolygon(polygon.constData(), count, mode);
    }

    void drawRects(const QRectF *rects, int count) override
    {
        // A rotated or sheared rectangle can't be a Rectangle record. The base class breaks it
        // down into paths or polygons, which come back through this engine's other methods.
        if (!FTransform.isAffine() || FTransform.isRotating()) {
            QPaintEngine::drawRects(rects, count);
            return;
        }
        if (!Prepare(/*fill=*/true)) {
            return;
        }
        // A pen draws on the rectangle's edges (one more pixel each way), a fill alone covers
        // its inside; GDI leaves out Right and Bottom of its outline and one more pixel of a
        // fill without outline.
        const qreal grow = 1;
        // A rectangle at (10, 20) of 30 × 40 has its right edge at 40 and its bottom at 60, and is
        // written as 10, 20, 41, 61.
        for (int i = 0; i < count; ++i) {
            const QRectF r = FTransform.mapRect(rects[i]);
            FRecords.Rectangle({Pixel(r.left()),
                                Pixel(r.top()),
                                Pixel(r.right() + grow),
                                Pixel(r.bottom() + grow)});
        }
    }

    void drawRects(const QRect *rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            // QRectF's right edge is left plus width, while QRect::right() is one less. Converting
            // first lets both overloads share the same allowance of one pixel.
            const QRectF r(rects[i]);
            drawRects(&r, 1);
        }
    }

    void drawEllipse(const QRectF &rect) override
    {
        if (FTransform.isRotating()) {
            QPaintEngine::drawEllipse(rect);
            return;
        }
        if (!Prepare(/*fill=*/true)) {
            return;
        }
        // The extra pixel is for the excluded Right and Bottom, as in drawRects; here it is added
        // after rounding.
        const QRectF r = FTransform.mapRect(rect);
        FRecords.Ellipse(
            {Pixel(r.left()), Pixel(r.top()), Pixel(r.right()) + 1, Pixel(r.bottom()) + 1});
    }

    void drawPath(const QPainterPath &path) override
    {
        // Curves are flattened into polygons that are already in device pixels, so the transform
        // is set to identity while drawPolygon runs; otherwise it would be applied twice. It is
        // put back after the loop.
        const QList<QPolygonF> polygons = path.toSubpathPolygons(FTransform);
        const bool fill = FQtBrush.style() != Qt::NoBrush;
        const QTransform saved = FTransform;
        FTransform = QTransform();
        for (const QPolygonF &polygon : polygons) {
            // Closed means that the last point repeats the first. Open subpaths go out as
            // polylines, drawn with the pen alone, and so do closed ones when there is no brush.
            const bool closed = polygon.size() > 2 && polygon.isClosed();
            drawPolygon(polygon.constData(),
                        static_cast<int>(polygon.size()),
                        fill && closed ? OddEvenMode : PolylineMode);
        }
        FTransform = saved;
    }

    void drawTextItem(const QPointF &p, const QTextItem &textItem) override
    {
        const QString text = textItem.text();
        if (text.isEmpty()) {
            return;
        }
        // Has to precede the font and colour below: a new clip may restore an older context state
        // and forget both.
        ApplyClip();
        const QFont font = textItem.font();
        TEmfFont wanted;
        wanted.Face = font.family().toStdU16String();
        // pixelSize() is -1 for a font set in points. Its height is then worked out from the
        // points, 72 to the inch, and the vertical scale.
        wanted.Height = font.pixelSize() > 0
                            ? font.pixelSize()
                            : Pixel(font.pointSizeF() * EmfDpi / 72.0 * FTransform.m22());
        wanted.Bold = font.bold();
        wanted.Italic = font.italic();
        // Escapement counts tenths of a degree counterclockwise, while a positive QPainter
        // rotation turns clockwise on a y axis pointing down, hence the minus: rotate(90) gives
        // -900.
        const qreal angle = std::atan2(FTransform.m12(), FTransform.m11());
        wanted.Escapement = Pixel(-angle * 1800 / M_PI);
        Select(FFont, std::optional<TEmfFont>(wanted), EmfDefaultFont, [this](const TEmfFont &f) {
            return FRecords.CreateFont(f);
        });
        // QPainter draws text in the pen's colour. An empty FTextColor differs from every colour,
        // so the first text after a reset writes the record.
        const TColor color = ToColorRef(FQtPen.color());
        if (FTextColor != color) {
            FRecords.SetTextColor(color);
            FTextColor = color;
        }
        const QFontMetricsF metrics(font);
        std::vector<std::int32_t> advances;
        qreal x = 0;
        std::int32_t placed = 0;
        // Rounds the running position, not each width, so errors don't add up: three characters
        // 6.4 wide end at 6, 13 and 19, giving advances 6, 7, 6. Rounded singly they would total
        // 18. There is one advance per UTF-16 unit, matching the string passed on.
        for (const QChar c : text) {
            x += metrics.horizontalAdvance(c);
            advances.push_back(Pixel(x) - placed);
            placed = Pixel(x);
        }
        const TPoint origin = ToPoint(FTransform.map(p));
        // The text's box before mapping runs from the ascent above the baseline to the descent
        // below it; a rotated text gets the upright rectangle around it.
        const QRectF box = FTransform.mapRect(
            QRectF(p.x(), p.y() - textItem.ascent(), x, textItem.ascent() + textItem.descent()));
        FRecords.ExtTextOut(
            origin,
            std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                                static_cast<std::size_t>(text.size())),
            advances,
            {Pixel(box.left()), Pixel(box.top()), Pixel(box.right()), Pixel(box.bottom())});
    }

    void drawPixmap(const QRectF &r, const QPixmap &pixmap, const QRectF &source) override
    {
        drawImage(r, pixmap.toImage(), source, Qt::AutoColor);
    }

    void drawImage(const QRectF &r,
                   const QImage &image,
                   const QRectF &source,
                   Qt::ImageConversionFlags) override
    {
        // A fractional source rectangle grows outwards to whole pixels: 0.5 to 3.5 becomes 0 to 4.
        // RGB32 makes each pixel one 32-bit value, which the row copy below relies on.
        const QImage part =
            image.copy(source.toAlignedRect()).convertToFormat(QImage::Format_RGB32);
        if (part.isNull() || part.width() < 1 || part.height() < 1) {
            return;
        }
        ApplyClip();
        std::vector<std::uint32_t> pixels;
        pixels.reserve(static_cast<std::size_t>(part.width())
                       * static_cast<std::size_t>(part.height()));
        // Rows are appended top first and without gaps, so `pixels` holds exactly width × height
        // values.
        for (int y = 0; y < part.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(part.constScanLine(y));
            pixels.insert(pixels.end(), line, line + part.width());
        }
        const QRectF dest = FTransform.mapRect(r);
        FRecords.StretchDIBits(
            {Pixel(dest.left()), Pixel(dest.top()), Pixel(dest.right()), Pixel(dest.bottom())},
            part.width(),
            part.height(),
            pixels);
    }

private:
    // Works out the clip the painter wants, in device pixels, as the bounding rectangle of its
    // path or region, because the record made from it takes a rectangle. ApplyClip writes it
    // later.
    void UpdateClip(const QPaintEngineState &state, DirtyFlags flags)
    {
        if (!state.isClipEnabled() || state.clipOperation() == Qt::NoClip) {
            FClip.reset();
            return;
        }
        QRect bounds;
        if ((flags & DirtyClipPath) != 0) {
            bounds = state.transform().map(state.clipPath()).boundingRect().toAlignedRect();
        } else if ((flags & DirtyClipRegion) != 0) {
            bounds = state.transform().map(state.clipRegion()).boundingRect();
        } else {
            return;
        }
        // Intersecting needs an earlier clip; without one, or with a replacing operation, the new
        // bounds stand alone. 0 to 100 cut with 50 to 150 leaves 50 to 100.
        if (state.clipOperation() == Qt::IntersectClip && FClip) {
            bounds &= QRect(FClip->Left, FClip->Top, FClip->Width(), FClip->Height());
        }
        // Left plus width is used because QRect::right() is one pixel less than the excluded Right
        // of TRect. An empty intersection still yields a rectangle, of zero size, which is
        // different from having no clip.
        FClip = TRect{bounds.left(),
                      bounds.top(),
                      bounds.left() + bounds.width(),
                      bounds.top() + bounds.height()};
    }

    // The clip of the painter into the device context: the old clip's state restored, a new
    // one saved and cut. The saved states select only stock objects, so every object made
    // can be deleted when it is replaced, whatever states are saved.
    void ApplyClip()
    {
        // Compares values, so a painter that changes its clip and returns to the same one before
        // drawing writes nothing.
        if (FClip == FWrittenClip) {
            return;
        }
        // IntersectClipRect can only make a clip smaller, so the old one is removed by going back
        // to the state saved before it. At most one saved state is open at a time. The text colour
        // goes back too, to one not tracked here, and is therefore forgotten.
        if (FWrittenClip) {
            FRecords.RestoreDC();
            FTextColor.reset();
        }
        if (FClip) {
            // The saved state selects stock objects only.
            for (const auto &[selected, stock] :
                 {std::pair{FPen.Selected.has_value() && FPen.Selected->has_value(), EmfNullPen},
                  std::pair{FBrush.Selected.has_value() && FBrush.Selected->has_value(),
                            EmfNullBrush},
                  std::pair{FFont.Selected.has_value() && FFont.Selected->has_value(),
                            EmfDefaultFont}}) {
                if (selected) {
                    FRecords.SelectObject(stock);
                }
            }
            // Whatever is selected at this moment comes back with RestoreDC. Had a made pen stayed
            // selected, Select could later delete it while the saved state still referred to it.
            FRecords.SaveDC();
            FRecords.IntersectClipRect(*FClip);
        }
        // The context now counts as having stock objects selected, so the next Select with a value
        // writes its object again. The made objects stay in their slots for reuse.
        FPen.Selected = NullSelection<TEmfPen>();
        FBrush.Selected = NullSelection<TColor>();
        FFont.Selected = NullSelection<TEmfFont>();
        FWrittenClip = FClip;
    }

    template <typename T>
    static std::optional<std::optional<T>> NullSelection()
    {
        // The outer optional is filled and the inner one empty: the stock object is selected. A
        // plain std::nullopt would empty the outer one, which means not known.
        return std::optional<std::optional<T>>(std::optional<T>());
    }

    // Selects the painter's pen and, for a fill, its brush (else the null brush); false when
    // nothing would be drawn.
    bool Prepare(bool fill)
    {
        const bool pen = FQtPen.style() != Qt::NoPen;
        const bool brush = fill && FQtBrush.style() != Qt::NoBrush;
        if (!pen && !brush) {
            return false;
        }
        // Comes before both Select calls, as it resets what the slots record as selected. It comes
        // after the early return, so a call that draws nothing writes no clip either.
        ApplyClip();
        std::optional<TEmfPen> wantedPen;
        if (pen) {
            // A cosmetic pen up to one pixel wide is written with width 0, which GDI draws one
            // pixel wide whatever the scale; a width of 3 stays 3.
            wantedPen = TEmfPen{PenStyle(FQtPen.style()),
                                FQtPen.isCosmetic() && FQtPen.width() <= 1 ? 0 : FQtPen.width(),
                                ToColorRef(FQtPen.color())};
        }
        Select(FPen, wantedPen, EmfNullPen, [this](const TEmfPen &p) {
            return FRecords.CreatePen(p);
        });
        std::optional<TColor> wantedBrush;
        if (brush) {
            wantedBrush = ToColorRef(FQtBrush.color());
        }
        Select(FBrush, wantedBrush, EmfNullBrush, [this](TColor c) {
            return FRecords.CreateSolidBrush(c);
        });
        return true;
    }

    // An object made by the metafile, its value and what the context selects in its place
    // (none: not known; an empty value: the stock null object).
    template <typename T>
    struct TObjectSlot
    {
        // Stays set while a stock object is selected, so the made object can be selected again
        // without a new create record.
        std::optional<std::uint32_t> Made;
        // Has a meaning only while Made is set.
        T Value{};
        std::optional<std::optional<T>> Selected;
    };

    // Selects `wanted` (none: the stock object `null`), making a new object only when the
    // one made last has another value; that one is deleted then.
    template <typename T, typename TCreate>
    void Select(TObjectSlot<T> &slot,
                const std::optional<T> &wanted,
                std::uint32_t null,
                const TCreate &create)
    {
        if (slot.Selected == wanted) {
            return;
        }
        if (!wanted) {
            FRecords.SelectObject(null);
        } else if (slot.Made && slot.Value == *wanted) {
            // Red pen, no pen, red pen: the second red costs a SelectObject record and no new pen.
            FRecords.SelectObject(*slot.Made);
        } else {
            // The order matters: GDI does not delete an object that is still selected, so the new
            // one is created and selected before the old one is deleted. Each slot thus holds one
            // made object at most.
            const std::uint32_t made = create(*wanted);
            FRecords.SelectObject(made);
            if (slot.Made) {
                FRecords.DeleteObject(*slot.Made);
            }
            slot.Made = made;
            slot.Value = *wanted;
        }
        slot.Selected = wanted;
    }

    TEmfRecords FRecords;
    QPen FQtPen;
    QBrush FQtBrush;
    QFont FQtFont;
    QTransform FTransform;
    // The clip the painter wants now; FWrittenClip is the one the records have in force. They may
    // differ until the next ApplyClip.
    std::optional<TRect> FClip;
    std::optional<TRect> FWrittenClip;
    TObjectSlot<TEmfPen> FPen;
    TObjectSlot<TColor> FBrush;
    TObjectSlot<TEmfFont> FFont;
    // Empty while the context's text colour is not known: at the start and after a RestoreDC.
    std::optional<TColor> FTextColor;
};

TEnhancedMetafile::TEnhancedMetafile(std::int32_t width, std::int32_t height)
    : FWidth(width)
    , FHeight(height)
{
    // Checked before the engine exists, so a metafile that was constructed has an engine and a
    // size of at least 1 × 1.
    if (width < 1 || height < 1) {
        throw EArgumentException(std::string_view("A metafile needs at least one pixel"));
    }
    FEngine = std::make_unique<TEmfPaintEngine>(width, height);
}

// Defined here because deleting the engine needs the complete TEmfPaintEngine, which this file
// defines.
TEnhancedMetafile::~TEnhancedMetafile() = default;

std::vector<std::uint8_t> TEnhancedMetafile::Bytes() const
{
    return FEngine->Bytes();
}

void TEnhancedMetafile::SaveToFile(const WideString &fileName) const
{
    // The bytes are complete before the file is touched. The view passed on borrows them, so they
    // must live until the call returns.
    const std::vector<std::uint8_t> bytes = Bytes();
    ReplaceFileContents(
        fileName, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

QPaintEngine *TEnhancedMetafile::paintEngine() const
{
    // The same engine for each painter, still owned by the metafile; a painter must therefore end
    // before the metafile is destroyed.
    return FEngine.get();
}

int TEnhancedMetafile::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return FWidth;
    case PdmHeight:
        return FHeight;
    case PdmWidthMM:
        // 25.4 mm to the inch. The millimetre sizes must use the same EmfDpi as the resolution
        // reported below, or Qt would get two different scales for one device.
        return static_cast<int>(std::lround(FWidth * 25.4 / EmfDpi));
    case PdmHeightMM:
        return static_cast<int>(std::lround(FHeight * 25.4 / EmfDpi));
    case PdmNumColors:
        return 0x7FFFFFFF;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return EmfDpi;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // Qt reads this ratio as a fixed-point number, so a ratio of 1 is the scale factor itself.
        return static_cast<int>(devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(metric);
    }
}

} // namespace kelvara
