#include "display/lines/LineDrawing.h"

#include "common/ui/CanvasDrawing.h"
#include "platform/gui/TCanvas.h"
#include "platform/gui/TSurface.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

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
    // A column's rows Top to Bottom - 1; none when Top >= Bottom.
    const auto rowsOf = [smooth](const TMinMax &column) {
        return std::pair<std::int32_t, std::int32_t>{
            column.Min, smooth && column.Min != column.Max ? column.Max : column.Max + 1};
    };
    const auto add = [&](std::int32_t x, std::int32_t top, std::int32_t bottom) {
        if (top >= bottom) {
            return;
        }
        // Written field by field: a span put together elsewhere and copied in as a whole
        // makes the processor wait for its parts.
        TColumnSpan &span = batch[count];
        span.X = x;
        span.Top = top;
        span.Bottom = bottom;
        if (++count == BatchSpans) {
            flush();
        }
    };
    // In XOR on the surface the rows an old column shares with its new one would flip twice:
    // only the rows above and below the shared ones are drawn.
    const bool skipShared = erase && surface != nullptr && canvas.Pen.Mode == TPenMode::pmXor;
    const TDrawArray &oldColumns = list[0];
    const TDrawArray &newColumns = list[1];
    for (std::size_t i = 0; i < newColumns.size(); ++i) {
        const auto x = static_cast<std::int32_t>(i);
        const auto [newTop, newBottom] = rowsOf(newColumns[i]);
        if (erase && i < oldColumns.size()) {
            const auto [oldTop, oldBottom] = rowsOf(oldColumns[i]);
            if (skipShared && std::max(oldTop, newTop) < std::min(oldBottom, newBottom)) {
                add(x, std::min(oldTop, newTop), std::max(oldTop, newTop));
                add(x, std::min(oldBottom, newBottom), std::max(oldBottom, newBottom));
                continue;
            }
            add(x, oldTop, oldBottom);
        }
        add(x, newTop, newBottom);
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
