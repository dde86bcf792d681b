#include "display/lines/LineDrawing.h"

#include "common/ui/CanvasDrawing.h"
#include "platform/gui/TCanvas.h"
#include "platform/gui/TSurface.h"

#include <cmath>
#include <span>

namespace kelvara {

const std::array<TLineMarker, 16> LineMarkers{{{1, false},
                                               {2, false},
                                               {3, false},
                                               {4, false},
                                               {5, false},
                                               {6, false},
                                               {7, false},
                                               {8, false},
                                               {9, false},
                                               {1, true},
                                               {2, true},
                                               {3, true},
                                               {4, true},
                                               {5, true},
                                               {6, true},
                                               {7, true}}};

void DrawColumns(TCanvas &canvas, const TDrawList &list, bool erase, bool smooth)
{
    if (canvas.Pen.Style == TPenStyle::psClear) {
        return;
    }
    TSurface *surface = canvas.Pen.Width <= 1 ? canvas.Surface() : nullptr;
    // The spans go to the surface in batches small enough to stay in the cache beside the
    // image; a batch draws as its spans one after the other, so batches may follow each
    // other.
    constexpr std::size_t BatchSpans = 4096;
    std::array<TColumnSpan, BatchSpans> batch;
    std::size_t count = 0;
    const auto flush = [&] {
        if (surface != nullptr) {
            surface->VerticalSpans(std::span<const TColumnSpan>(batch.data(), count),
                                   canvas.Pen.Color,
                                   canvas.Pen.Mode);
        } else {
            for (std::size_t k = 0; k < count; ++k) {
                canvas.MoveTo(batch[k].X, batch[k].Top);
                canvas.LineTo(batch[k].X, batch[k].Bottom);
            }
        }
        count = 0;
    };
    const auto add = [&](std::int32_t x, const TMinMax &column) {
        if (column.Min > column.Max) {
            return;
        }
        // Written field by field: a span put together elsewhere and copied in as a whole
        // makes the processor wait for its parts.
        TColumnSpan &span = batch[count];
        span.X = x;
        span.Top = column.Min;
        span.Bottom = smooth && column.Min != column.Max ? column.Max : column.Max + 1;
        if (span.Top < span.Bottom && ++count == BatchSpans) {
            flush();
        }
    };
    const TDrawArray &oldColumns = list[0];
    const TDrawArray &newColumns = list[1];
    for (std::size_t i = 0; i < newColumns.size(); ++i) {
        const auto x = static_cast<std::int32_t>(i);
        if (erase && i < oldColumns.size()) {
            add(x, oldColumns[i]);
        }
        add(x, newColumns[i]);
    }
    flush();
}

void DrawMarkers(TCanvas &canvas,
                 const TDrawList &list,
                 bool erase,
                 std::uint32_t number,
                 std::int32_t lineCount)
{
    const auto size = static_cast<std::int32_t>(std::nearbyint(TextHeightW(canvas, u"a") * 0.75));
    if (size <= 0 || number == 0 || lineCount <= 0) {
        return;
    }
    const double span = static_cast<double>(list[1].size()) - size;
    const auto count = static_cast<std::int32_t>(std::floor(span / (10.0 * size)));
    if (count <= 0) {
        return;
    }
    const double step = span / count;
    const auto offset =
        static_cast<std::int32_t>(std::nearbyint((number - 1) * step / lineCount)) + size / 2;
    const TLineMarker &marker = LineMarkers[(number - 1) % LineMarkers.size()];
    const auto drawOn = [&](const TDrawArray &columns, std::int32_t x) {
        if (x < 0 || static_cast<std::size_t>(x) >= columns.size()) {
            return;
        }
        const TMinMax &column = columns[static_cast<std::size_t>(x)];
        const std::int32_t row = (column.Min + column.Max) / 2;
        if (row >= 0) {
            DrawMarker(marker, canvas, {x, row}, size);
        }
    };
    for (std::int32_t k = 0; k < count; ++k) {
        const auto x = static_cast<std::int32_t>(std::nearbyint(k * step)) + offset;
        if (erase) {
            drawOn(list[0], x);
        }
        drawOn(list[1], x);
    }
}

} // namespace kelvara
