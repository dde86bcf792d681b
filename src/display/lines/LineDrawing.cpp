#include "display/lines/LineDrawing.h"

#include "common/ui/CanvasDrawing.h"
#include "platform/gui/TCanvas.h"
#include "platform/gui/TSurface.h"

#include <cmath>
#include <vector>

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

namespace {

// The pixel rows Top to Bottom - 1 that column `column` covers; empty for an empty column.
TColumnSpan ColumnSpan(std::int32_t x, const TMinMax &column, bool smooth) noexcept
{
    if (column.Min > column.Max) {
        return {x, 0, 0};
    }
    const std::int32_t bottom = smooth && column.Min != column.Max ? column.Max : column.Max + 1;
    return {x, column.Min, bottom};
}

} // namespace

void DrawColumns(TCanvas &canvas, const TDrawList &list, bool erase, bool smooth)
{
    const TDrawArray &oldColumns = list[0];
    const TDrawArray &newColumns = list[1];
    std::vector<TColumnSpan> spans;
    spans.reserve(newColumns.size() * (erase ? 2 : 1));
    for (std::size_t i = 0; i < newColumns.size(); ++i) {
        const auto x = static_cast<std::int32_t>(i);
        if (erase && i < oldColumns.size()) {
            const TColumnSpan span = ColumnSpan(x, oldColumns[i], smooth);
            if (span.Top < span.Bottom) {
                spans.push_back(span);
            }
        }
        const TColumnSpan span = ColumnSpan(x, newColumns[i], smooth);
        if (span.Top < span.Bottom) {
            spans.push_back(span);
        }
    }
    if (canvas.Pen.Style == TPenStyle::psClear) {
        return;
    }
    if (TSurface *surface = canvas.Surface(); surface != nullptr && canvas.Pen.Width <= 1) {
        surface->VerticalSpans(spans, canvas.Pen.Color, canvas.Pen.Mode);
        return;
    }
    for (const TColumnSpan &span : spans) {
        canvas.MoveTo(span.X, span.Top);
        canvas.LineTo(span.X, span.Bottom);
    }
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
