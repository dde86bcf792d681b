#include "platform/gui/TSurface.h"

#include "platform/gui/SystemColors.h"
#include "platform/rtl/Exception.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace kelvara {

namespace {

constexpr std::uint32_t ColorBits = 0x00FFFFFF;
constexpr std::uint32_t OpaqueBlack = 0xFF000000;
// Every dash pattern's length divides this, so a phase kept modulo it stays exact.
constexpr std::uint32_t DashCycle = 24;

constexpr std::array<std::uint8_t, 2> DashRuns{18, 6};
constexpr std::array<std::uint8_t, 2> DotRuns{3, 3};
constexpr std::array<std::uint8_t, 4> DashDotRuns{9, 6, 3, 6};
constexpr std::array<std::uint8_t, 6> DashDotDotRuns{9, 3, 3, 3, 3, 3};

// One bit per pixel of the pattern, repeated over the dash cycle; bit i set when pixel i
// of the cycle is drawn.
std::uint32_t DashMask(std::span<const std::uint8_t> runs) noexcept
{
    if (runs.empty()) {
        return (1u << DashCycle) - 1;
    }
    std::uint32_t mask = 0;
    std::uint32_t position = 0;
    while (position < DashCycle) {
        for (std::size_t i = 0; i < runs.size() && position < DashCycle; ++i) {
            for (std::uint32_t k = 0; k < runs[i] && position < DashCycle; ++k, ++position) {
                if (i % 2 == 0) {
                    mask |= 1u << position;
                }
            }
        }
    }
    return mask;
}

// A null image counts as an empty surface of any format.
bool IsSupportedFormat(const QImage &image) noexcept
{
    return image.isNull() || image.format() == QImage::Format_RGB32
           || image.format() == QImage::Format_ARGB32;
}

struct TBox
{
    std::int64_t Left;
    std::int64_t Top;
    std::int64_t Right;
    std::int64_t Bottom;

    bool Empty() const noexcept { return Left >= Right || Top >= Bottom; }
};

TBox Intersect(const TBox &a, const TBox &b) noexcept
{
    return {std::max(a.Left, b.Left),
            std::max(a.Top, b.Top),
            std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
}

TBox ToBox(const TRect &r) noexcept
{
    return {r.Left, r.Top, r.Right, r.Bottom};
}

// A logical rectangle in image pixels.
TBox Shifted(const TRect &r, TPoint origin) noexcept
{
    return {std::int64_t{r.Left} + origin.X,
            std::int64_t{r.Top} + origin.Y,
            std::int64_t{r.Right} + origin.X,
            std::int64_t{r.Bottom} + origin.Y};
}

// A box already cut to an image, whose coordinates fit 32 bits.
TRect ToRect(const TBox &b) noexcept
{
    return {static_cast<std::int32_t>(b.Left),
            static_cast<std::int32_t>(b.Top),
            static_cast<std::int32_t>(b.Right),
            static_cast<std::int32_t>(b.Bottom)};
}

// The parts of `a` outside `b` (at most four), appended to `out`.
void Subtract(const TRect &a, const TRect &b, std::vector<TRect> &out)
{
    const TBox cut = Intersect(ToBox(a), ToBox(b));
    if (cut.Empty()) {
        out.push_back(a);
        return;
    }
    const TRect c = ToRect(cut);
    if (a.Top < c.Top) {
        out.push_back({a.Left, a.Top, a.Right, c.Top});
    }
    if (c.Bottom < a.Bottom) {
        out.push_back({a.Left, c.Bottom, a.Right, a.Bottom});
    }
    if (a.Left < c.Left) {
        out.push_back({a.Left, c.Top, c.Left, c.Bottom});
    }
    if (c.Right < a.Right) {
        out.push_back({c.Right, c.Top, a.Right, c.Bottom});
    }
}

void FillRun(std::uint32_t *p, std::int64_t count, std::uint32_t pixel, TPenMode mode) noexcept
{
    if (mode == TPenMode::pmCopy) {
        std::fill(p, p + count, pixel);
    } else {
        const std::uint32_t flip = pixel & ColorBits;
        for (std::int64_t i = 0; i < count; ++i) {
            p[i] ^= flip;
        }
    }
}

__extension__ using TWideInt = __int128;

// Calls plot(x, y, k) for the pixels k = 0 .. |major| - 1 of the line from (x0, y0) to
// (x1, y1), its end point left out, whose major coordinate lies in [lowX, highX) or
// [lowY, highY), so a long line outside the image costs nothing. Along the major axis each
// step moves one pixel; the minor coordinate is the exact one rounded with halves toward
// the start point, so that a line drawn backwards covers the same pixels but its ends.
template <class Plot>
void RasterLine(std::int64_t x0,
                std::int64_t y0,
                std::int64_t x1,
                std::int64_t y1,
                const TBox &bounds,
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
    const std::int64_t low = xMajor ? bounds.Left : bounds.Top;
    const std::int64_t high = xMajor ? bounds.Right : bounds.Bottom;
    // The steps k whose major coordinate majorStart + direction * k lies in [low, high).
    std::int64_t first = 0;
    std::int64_t last = steps - 1;
    if (direction > 0) {
        first = std::max(first, low - majorStart);
        last = std::min(last, high - 1 - majorStart);
    } else {
        first = std::max(first, majorStart - (high - 1));
        last = std::min(last, majorStart - low);
    }
    if (first > last) {
        return;
    }
    // The minor offset of step k is minorStart + k * minor / steps rounded, halves toward the
    // start: (2k|minor| + steps - 1) div 2 steps. It is worked out once for the first step
    // (k, |minor| and steps may each reach 2^32, so that product needs more than 64 bits)
    // and then carried on with its remainder; as |minor| ≤ steps, it grows by 0 or 1 a step.
    const std::int64_t twoSteps = 2 * steps;
    const std::int64_t twoMinor = 2 * std::llabs(minor);
    std::int64_t offset = 0;
    std::int64_t remainder = 0;
    if (twoMinor == 0 || first <= (std::numeric_limits<std::int64_t>::max() - steps) / twoMinor) {
        const std::int64_t start = first * twoMinor + steps - 1;
        offset = start / twoSteps;
        remainder = start % twoSteps;
    } else {
        const TWideInt start = static_cast<TWideInt>(first) * twoMinor + steps - 1;
        offset = static_cast<std::int64_t>(start / twoSteps);
        remainder = static_cast<std::int64_t>(start % twoSteps);
    }
    for (std::int64_t k = first; k <= last; ++k) {
        const std::int64_t m = majorStart + direction * k;
        const std::int64_t n = minorStart + (minor < 0 ? -offset : offset);
        plot(xMajor ? m : n, xMajor ? n : m, k);
        remainder += twoMinor;
        if (remainder >= twoSteps) {
            remainder -= twoSteps;
            ++offset;
        }
    }
}

// The rows of a surface's image as pixels.
struct TBits
{
    std::uint32_t *Bits;
    std::int64_t Stride;

    std::uint32_t *Row(std::int64_t y) const noexcept { return Bits + y * Stride; }
};

TBits BitsOf(QImage &image)
{
    return {reinterpret_cast<std::uint32_t *>(image.bits()), image.bytesPerLine() / 4};
}

// What a pen in copy or XOR mode does to one pixel.
struct TCopyPixel
{
    std::uint32_t Pixel;

    void operator()(std::uint32_t &p) const noexcept { p = Pixel; }
};

struct TXorPixel
{
    std::uint32_t Flip;

    void operator()(std::uint32_t &p) const noexcept { p ^= Flip; }
};

// Vertical spans taller than this many rows are drawn in bands of as many rows.
constexpr std::int64_t BandRows = 32;

template <class Op, std::size_t... Row>
void FixedColumnRun(std::uint32_t *p,
                    std::int64_t stride,
                    [[maybe_unused]] Op op,
                    std::index_sequence<Row...>) noexcept
{
    (op(p[static_cast<std::int64_t>(Row) * stride]), ...);
}

template <class Op, std::size_t Count>
void ColumnRunOf(std::uint32_t *p, std::int64_t stride, Op op) noexcept
{
    FixedColumnRun(p, stride, op, std::make_index_sequence<Count>());
}

template <class Op, std::size_t... Count>
constexpr auto ColumnRunTable(std::index_sequence<Count...>) noexcept
{
    return std::array<void (*)(std::uint32_t *, std::int64_t, Op) noexcept, sizeof...(Count)>{
        &ColumnRunOf<Op, Count>...};
}

// The pixel runs of 0 to BandRows rows down a column, entry n drawing n rows without a loop:
// every pixel of a run lies in a cache line of its own, and with no loop counter between
// them the processor fetches the lines of many runs at once.
template <class Op>
constexpr auto ColumnRuns = ColumnRunTable<Op>(std::make_index_sequence<BandRows + 1>());

// The spans (logical) drawn inside one clip rectangle (image pixels). Tall spans go band by
// band, so the image is walked once instead of once per column; the others are drawn at once,
// in the order given: neighbouring columns of a line share their rows.
template <class Op>
void DrawClippedSpans(std::span<const TColumnSpan> spans,
                      const TBits &bits,
                      TPoint origin,
                      const TRect &clip,
                      Op op) noexcept
{
    // The span's pixels inside the clip rectangle; none when Top >= Bottom.
    const auto place = [&](const TColumnSpan &span) {
        const std::int64_t x = std::int64_t{span.X} + origin.X;
        if (x < clip.Left || x >= clip.Right) {
            return TBox{x, 0, x + 1, 0};
        }
        return TBox{x,
                    std::max<std::int64_t>(std::int64_t{span.Top} + origin.Y, clip.Top),
                    x + 1,
                    std::min<std::int64_t>(std::int64_t{span.Bottom} + origin.Y, clip.Bottom)};
    };
    const auto run = [&](std::int64_t x, std::int64_t top, std::int64_t bottom) {
        ColumnRuns<Op>[static_cast<std::size_t>(bottom - top)](bits.Row(top) + x, bits.Stride, op);
    };
    bool anyTall = false;
    for (const TColumnSpan &span : spans) {
        const TBox box = place(span);
        if (box.Bottom - box.Top > BandRows) {
            anyTall = true;
        } else if (box.Top < box.Bottom) {
            run(box.Left, box.Top, box.Bottom);
        }
    }
    if (!anyTall) {
        return;
    }
    for (std::int64_t bandTop = clip.Top; bandTop < clip.Bottom; bandTop += BandRows) {
        const std::int64_t bandBottom = std::min<std::int64_t>(bandTop + BandRows, clip.Bottom);
        for (const TColumnSpan &span : spans) {
            const TBox box = place(span);
            const std::int64_t top = std::max(box.Top, bandTop);
            const std::int64_t bottom = std::min(box.Bottom, bandBottom);
            if (box.Bottom - box.Top > BandRows && top < bottom) {
                run(box.Left, top, bottom);
            }
        }
    }
}

} // namespace

TSurface::TSurface(std::int32_t width, std::int32_t height)
    : FOwned(std::make_unique<QImage>())
    , FImage(FOwned.get())
{
    Resize(width, height);
}

TSurface::TSurface(QImage &image)
    : FImage(&image)
{
    if (!IsSupportedFormat(image)) {
        throw EArgumentException("A surface needs a 32-bit RGB image");
    }
    ResetClip();
}

TSurface::~TSurface() = default;

std::int32_t TSurface::Width() const noexcept
{
    return FImage->width();
}

std::int32_t TSurface::Height() const noexcept
{
    return FImage->height();
}

void TSurface::Resize(std::int32_t width, std::int32_t height)
{
    if (!FOwned) {
        throw EArgumentException("A wrapped image keeps its size");
    }
    if (width < 0 || height < 0) {
        throw EArgumentException("A surface's size cannot be negative");
    }
    *FOwned = QImage(width, height, QImage::Format_RGB32);
    if (width > 0 && height > 0 && FOwned->isNull()) {
        throw EOutOfMemory();
    }
    FOwned->fill(OpaqueBlack);
    FOrigin = {};
    ResetClip();
}

void TSurface::SetClip(std::span<const TRect> rects)
{
    const TBox image{0, 0, Width(), Height()};
    std::vector<TRect> disjoint;
    for (const TRect &r : rects) {
        const TBox inside = Intersect(ToBox(r), image);
        if (inside.Empty()) {
            continue;
        }
        // Keep only the parts no earlier rectangle covers.
        std::vector<TRect> pieces{ToRect(inside)};
        for (const TRect &earlier : disjoint) {
            std::vector<TRect> rest;
            for (const TRect &piece : pieces) {
                Subtract(piece, earlier, rest);
            }
            pieces = std::move(rest);
        }
        disjoint.insert(disjoint.end(), pieces.begin(), pieces.end());
    }
    FClip = std::move(disjoint);
    FClipBounds = {};
    if (!FClip.empty()) {
        FClipBounds = FClip.front();
        for (const TRect &r : FClip) {
            FClipBounds = {std::min(FClipBounds.Left, r.Left),
                           std::min(FClipBounds.Top, r.Top),
                           std::max(FClipBounds.Right, r.Right),
                           std::max(FClipBounds.Bottom, r.Bottom)};
        }
    }
}

void TSurface::IntersectClip(const TRect &rect)
{
    const TBox limit = Shifted(rect, FOrigin);
    std::vector<TRect> cut;
    for (const TRect &r : FClip) {
        const TBox inside = Intersect(ToBox(r), limit);
        if (!inside.Empty()) {
            cut.push_back(ToRect(inside));
        }
    }
    SetClip(cut);
}

void TSurface::ResetClip()
{
    const TRect whole{0, 0, Width(), Height()};
    SetClip(std::span<const TRect>(&whole, 1));
}

std::uint32_t *TSurface::Row(std::int64_t y) const noexcept
{
    return reinterpret_cast<std::uint32_t *>(FImage->scanLine(static_cast<int>(y)));
}

template <class Op>
void TSurface::ForEachClippedRect(
    std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, Op op) const
{
    const TBox box{left, top, right, bottom};
    if (box.Empty()) {
        return;
    }
    for (const TRect &clip : FClip) {
        const TBox inside = Intersect(box, ToBox(clip));
        if (!inside.Empty()) {
            op(inside);
        }
    }
}

bool TSurface::InsideClip(std::int64_t x, std::int64_t y) const noexcept
{
    return std::any_of(FClip.begin(), FClip.end(), [&](const TRect &r) {
        return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
    });
}

void TSurface::Plot(std::int64_t x, std::int64_t y, std::uint32_t value, TPenMode mode) noexcept
{
    if (InsideClip(x, y)) {
        FillRun(Row(y) + x, 1, value, mode);
    }
}

TColor TSurface::Pixel(std::int32_t x, std::int32_t y) const noexcept
{
    const std::int64_t px = std::int64_t{x} + FOrigin.X;
    const std::int64_t py = std::int64_t{y} + FOrigin.Y;
    if (px < 0 || py < 0 || px >= Width() || py >= Height()) {
        return clBlack;
    }
    const auto *row = reinterpret_cast<const std::uint32_t *>(
        std::as_const(*FImage).constScanLine(static_cast<int>(py)));
    return PixelToColor(row[px]);
}

void TSurface::SetPixel(std::int32_t x, std::int32_t y, TColor color, TPenMode mode) noexcept
{
    Plot(std::int64_t{x} + FOrigin.X, std::int64_t{y} + FOrigin.Y, ColorToPixel(color), mode);
}

void TSurface::HorizontalSpan(
    std::int32_t x0, std::int32_t x1, std::int32_t y, TColor color, TPenMode mode) noexcept
{
    const std::uint32_t pixel = ColorToPixel(color);
    const std::int64_t row = std::int64_t{y} + FOrigin.Y;
    ForEachClippedRect(
        std::int64_t{x0} + FOrigin.X,
        row,
        std::int64_t{x1} + FOrigin.X,
        row + 1,
        [&](const TBox &b) { FillRun(Row(b.Top) + b.Left, b.Right - b.Left, pixel, mode); });
}

void TSurface::VerticalSpan(
    std::int32_t x, std::int32_t y0, std::int32_t y1, TColor color, TPenMode mode) noexcept
{
    const TColumnSpan span{x, y0, y1};
    VerticalSpans(std::span<const TColumnSpan>(&span, 1), color, mode);
}

void TSurface::FillRect(const TRect &rect, TColor color, TPenMode mode) noexcept
{
    const std::uint32_t pixel = ColorToPixel(color);
    const TBits bits = BitsOf(*FImage);
    const TBox box = Shifted(rect, FOrigin);
    ForEachClippedRect(box.Left, box.Top, box.Right, box.Bottom, [&](const TBox &b) {
        for (std::int64_t y = b.Top; y < b.Bottom; ++y) {
            FillRun(bits.Row(y) + b.Left, b.Right - b.Left, pixel, mode);
        }
    });
}

void TSurface::VerticalSpans(std::span<const TColumnSpan> spans,
                             TColor color,
                             TPenMode mode) noexcept
{
    if (spans.empty()) {
        return;
    }
    const std::uint32_t pixel = ColorToPixel(color);
    const TBits bits = BitsOf(*FImage);
    for (const TRect &clip : FClip) {
        if (mode == TPenMode::pmCopy) {
            DrawClippedSpans(spans, bits, FOrigin, clip, TCopyPixel{pixel});
        } else {
            DrawClippedSpans(spans, bits, FOrigin, clip, TXorPixel{pixel & ColorBits});
        }
    }
}

std::span<const std::uint8_t> TSurface::DashPattern(TPenStyle style) noexcept
{
    switch (style) {
    case TPenStyle::psDash:
        return DashRuns;
    case TPenStyle::psDot:
        return DotRuns;
    case TPenStyle::psDashDot:
        return DashDotRuns;
    case TPenStyle::psDashDotDot:
        return DashDotDotRuns;
    case TPenStyle::psSolid:
    case TPenStyle::psClear:
        break;
    }
    return {};
}

void TSurface::Line(TPoint from,
                    TPoint to,
                    const TLineStyle &style,
                    std::uint32_t &dashPhase) noexcept
{
    const std::int64_t x0 = std::int64_t{from.X} + FOrigin.X;
    const std::int64_t y0 = std::int64_t{from.Y} + FOrigin.Y;
    const std::int64_t x1 = std::int64_t{to.X} + FOrigin.X;
    const std::int64_t y1 = std::int64_t{to.Y} + FOrigin.Y;
    const std::uint32_t phase = dashPhase % DashCycle;
    const std::int64_t length = std::max(std::llabs(x1 - x0), std::llabs(y1 - y0));
    dashPhase = static_cast<std::uint32_t>((phase + length) % DashCycle);
    if (style.Style == TPenStyle::psClear || FClip.empty()) {
        return;
    }
    const std::uint32_t mask = DashMask(DashPattern(style.Style));
    const std::uint32_t pixel = ColorToPixel(style.Color);
    const TBits bits = BitsOf(*FImage);
    RasterLine(
        x0, y0, x1, y1, ToBox(FClipBounds), [&](std::int64_t x, std::int64_t y, std::int64_t k) {
            if ((mask >> ((phase + k) % DashCycle) & 1u) != 0 && InsideClip(x, y)) {
                FillRun(bits.Row(y) + x, 1, pixel, style.Mode);
            }
        });
}

void TSurface::Line(TPoint from, TPoint to, const TLineStyle &style) noexcept
{
    std::uint32_t phase = 0;
    Line(from, to, style, phase);
}

void TSurface::Polyline(std::span<const TPoint> points, const TLineStyle &style) noexcept
{
    std::uint32_t phase = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        Line(points[i - 1], points[i], style, phase);
    }
}

void TSurface::PolygonOutline(std::span<const TPoint> points, const TLineStyle &style) noexcept
{
    if (points.size() < 2) {
        return;
    }
    std::uint32_t phase = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        Line(points[i - 1], points[i], style, phase);
    }
    Line(points.back(), points.front(), style, phase);
}

void TSurface::Frame(const TRect &rect, const TLineStyle &style) noexcept
{
    if (rect.Left >= rect.Right || rect.Top >= rect.Bottom) {
        return;
    }
    const std::int32_t right = rect.Right - 1;
    const std::int32_t bottom = rect.Bottom - 1;
    if (rect.Left == right || rect.Top == bottom) {
        // One row or column: a single line through all its pixels.
        Line({rect.Left, rect.Top},
             {rect.Left == right ? rect.Left : rect.Right,
              rect.Top == bottom ? rect.Top : rect.Bottom},
             style);
        return;
    }
    const TPoint corners[] = {
        {rect.Left, rect.Top}, {right, rect.Top}, {right, bottom}, {rect.Left, bottom}};
    PolygonOutline(corners, style);
}

namespace {

// One row of a transfer from a source, n pixels from s onto d. An RGB32 image keeps its
// alpha at 0xFF, so its rows copy as they are.
void SourceRow(
    TBlockOp op, bool opaque, std::uint32_t *d, const std::uint32_t *s, std::int64_t n) noexcept
{
    if (op == TBlockOp::boSourceInvert) {
        for (std::int64_t i = 0; i < n; ++i) {
            d[i] ^= s[i] & ColorBits;
        }
    } else if (opaque) {
        std::memcpy(d, s, static_cast<std::size_t>(n) * 4);
    } else {
        for (std::int64_t i = 0; i < n; ++i) {
            d[i] = s[i] | OpaqueBlack;
        }
    }
}

// Runs op(dest, source, count, column, row) over the rows of `dest` (image pixels of the
// destination, cut to its clip) that have source pixels, with column and row counted from
// the destination's top-left corner.
template <class ForEachClipped, class RowOp>
void SourceRows(const TBox &dest,
                QImage &destImage,
                const QImage &sourceImage,
                std::int64_t sourceX,
                std::int64_t sourceY,
                ForEachClipped forEachClipped,
                RowOp op)
{
    // The destination pixels whose source pixel lies inside the source image.
    const TBox fromSource{dest.Left - sourceX,
                          dest.Top - sourceY,
                          dest.Left - sourceX + sourceImage.width(),
                          dest.Top - sourceY + sourceImage.height()};
    if (!IsSupportedFormat(sourceImage)) {
        throw EArgumentException("A transfer needs a 32-bit RGB source image");
    }
    const TBox target = Intersect(dest, fromSource);
    if (target.Empty()) {
        return;
    }
    const bool sameImage = sourceImage.constBits() == std::as_const(destImage).constBits();
    // A transfer within one image reads a copy of the source block, so overlapping blocks
    // move as a whole.
    std::vector<std::uint32_t> copy;
    const std::int64_t width = target.Right - target.Left;
    if (sameImage) {
        copy.resize(static_cast<std::size_t>(width * (target.Bottom - target.Top)));
        for (std::int64_t y = target.Top; y < target.Bottom; ++y) {
            const auto *row = reinterpret_cast<const std::uint32_t *>(
                sourceImage.constScanLine(static_cast<int>(sourceY + y - dest.Top)));
            std::memcpy(copy.data() + (y - target.Top) * width,
                        row + sourceX + target.Left - dest.Left,
                        static_cast<std::size_t>(width) * 4);
        }
    }
    const TBits bits = BitsOf(destImage);
    forEachClipped(target, [&](const TBox &b) {
        for (std::int64_t y = b.Top; y < b.Bottom; ++y) {
            const std::uint32_t *source =
                sameImage ? copy.data() + (y - target.Top) * width + (b.Left - target.Left)
                          : reinterpret_cast<const std::uint32_t *>(
                                sourceImage.constScanLine(static_cast<int>(sourceY + y - dest.Top)))
                                + sourceX + b.Left - dest.Left;
            op(bits.Row(y) + b.Left, source, b.Right - b.Left, b.Left - dest.Left, y - dest.Top);
        }
    });
}

} // namespace

void TSurface::BlockTransfer(const TRect &dest, TBlockOp op, const QImage *source, TPoint sourcePos)
{
    const TBox box = Shifted(dest, FOrigin);
    const auto forEachClipped = [this](const TBox &b, auto &&f) {
        ForEachClippedRect(b.Left, b.Top, b.Right, b.Bottom, f);
    };
    switch (op) {
    case TBlockOp::boBlackness:
    case TBlockOp::boDestInvert: {
        const TBits bits = BitsOf(*FImage);
        const bool black = op == TBlockOp::boBlackness;
        forEachClipped(box, [&](const TBox &b) {
            for (std::int64_t y = b.Top; y < b.Bottom; ++y) {
                FillRun(bits.Row(y) + b.Left,
                        b.Right - b.Left,
                        black ? OpaqueBlack : ColorBits,
                        black ? TPenMode::pmCopy : TPenMode::pmXor);
            }
        });
        return;
    }
    case TBlockOp::boSourceCopy:
    case TBlockOp::boSourceInvert:
        break;
    }
    if (source == nullptr) {
        throw EArgumentException("A source transfer needs a source surface");
    }
    const bool opaque = source->format() == QImage::Format_RGB32;
    SourceRows(
        box,
        *FImage,
        *source,
        sourcePos.X,
        sourcePos.Y,
        forEachClipped,
        [op, opaque](
            std::uint32_t *d, const std::uint32_t *s, std::int64_t n, std::int64_t, std::int64_t) {
            SourceRow(op, opaque, d, s, n);
        });
}

void TSurface::BlockTransfers(std::span<const TRect> dests, TBlockOp op, const QImage *source)
{
    const bool fromSource = op == TBlockOp::boSourceCopy || op == TBlockOp::boSourceInvert;
    if (fromSource && source == nullptr) {
        throw EArgumentException("A source transfer needs a source surface");
    }
    // Fills, unsupported sources and transfers within this image go rectangle by rectangle.
    if (!fromSource || !IsSupportedFormat(*source)
        || source->constBits() == std::as_const(*FImage).constBits()) {
        for (const TRect &dest : dests) {
            BlockTransfer(dest, op, source, {dest.Left, dest.Top});
        }
        return;
    }
    const TBits bits = BitsOf(*FImage);
    const bool opaque = source->format() == QImage::Format_RGB32;
    // Source pixel (x, y) lies under logical (x, y), that is image pixel (x, y) + origin.
    const TBox fromBox{FOrigin.X,
                       FOrigin.Y,
                       std::int64_t{FOrigin.X} + source->width(),
                       std::int64_t{FOrigin.Y} + source->height()};
    const auto *sourceBits = reinterpret_cast<const std::uint32_t *>(source->constBits());
    const std::int64_t sourceStride = source->bytesPerLine() / 4;
    for (const TRect &dest : dests) {
        const TBox box = Intersect(Shifted(dest, FOrigin), fromBox);
        ForEachClippedRect(box.Left, box.Top, box.Right, box.Bottom, [&](const TBox &b) {
            for (std::int64_t y = b.Top; y < b.Bottom; ++y) {
                const std::uint32_t *s =
                    sourceBits + (y - FOrigin.Y) * sourceStride + (b.Left - FOrigin.X);
                SourceRow(op, opaque, bits.Row(y) + b.Left, s, b.Right - b.Left);
            }
        });
    }
}

void TSurface::MaskedCopy(
    const TRect &dest, const QImage &source, TPoint sourcePos, const QImage &mask, TPoint maskPos)
{
    // Only destination pixels with a mask pixel take part.
    const TBox box = Intersect(Shifted(dest, FOrigin),
                               {std::int64_t{dest.Left} + FOrigin.X - maskPos.X,
                                std::int64_t{dest.Top} + FOrigin.Y - maskPos.Y,
                                std::int64_t{dest.Left} + FOrigin.X - maskPos.X + mask.width(),
                                std::int64_t{dest.Top} + FOrigin.Y - maskPos.Y + mask.height()});
    if (box.Empty()) {
        return;
    }
    const std::int64_t shiftX = box.Left - (std::int64_t{dest.Left} + FOrigin.X);
    const std::int64_t shiftY = box.Top - (std::int64_t{dest.Top} + FOrigin.Y);
    const auto forEachClipped = [this](const TBox &b, auto &&f) {
        ForEachClippedRect(b.Left, b.Top, b.Right, b.Bottom, f);
    };
    SourceRows(box,
               *FImage,
               source,
               sourcePos.X + shiftX,
               sourcePos.Y + shiftY,
               forEachClipped,
               [&](std::uint32_t *d,
                   const std::uint32_t *s,
                   std::int64_t n,
                   std::int64_t column,
                   std::int64_t row) {
                   const int my = static_cast<int>(maskPos.Y + shiftY + row);
                   for (std::int64_t i = 0; i < n; ++i) {
                       const int mx = static_cast<int>(maskPos.X + shiftX + column + i);
                       if ((mask.pixel(mx, my) & ColorBits) == 0) {
                           d[i] = s[i] | OpaqueBlack;
                       }
                   }
               });
}

void TSurface::ColorKeyCopy(const TRect &dest,
                            const QImage &image,
                            TPoint sourcePos,
                            TCorner keyCorner)
{
    if (image.isNull() || image.width() == 0 || image.height() == 0) {
        return;
    }
    const bool right = keyCorner == TCorner::coTopRight || keyCorner == TCorner::coBottomRight;
    const bool bottom = keyCorner == TCorner::coBottomLeft || keyCorner == TCorner::coBottomRight;
    const std::uint32_t key =
        image.pixel(right ? image.width() - 1 : 0, bottom ? image.height() - 1 : 0) & ColorBits;
    const TBox box = Shifted(dest, FOrigin);
    const auto forEachClipped = [this](const TBox &b, auto &&f) {
        ForEachClippedRect(b.Left, b.Top, b.Right, b.Bottom, f);
    };
    SourceRows(
        box,
        *FImage,
        image,
        sourcePos.X,
        sourcePos.Y,
        forEachClipped,
        [key](
            std::uint32_t *d, const std::uint32_t *s, std::int64_t n, std::int64_t, std::int64_t) {
            for (std::int64_t i = 0; i < n; ++i) {
                if ((s[i] & ColorBits) != key) {
                    d[i] = s[i] | OpaqueBlack;
                }
            }
        });
}

} // namespace kelvara
