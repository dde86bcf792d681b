/*
 * Scales images with a filter applied along one axis at a time, draws SVG documents through that
 * scaler, and puts images or text on the clipboard. Scaling first works out the weights for
 * columns and rows, then filters across into a buffer of doubles and down into the output,
 * rounding at the very end. SVG drawing paints an enlarged picture and hands it to the same
 * scaler. Negative sizes are refused before any picture is allocated.
 */
#include "platform/gui/Pictures.h"

#include "platform/gui/SystemColors.h"
#include "platform/rtl/Exception.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace kelvara {

namespace {

// The cubic 2t³ - 3t² + 1 of the distance: 1 at 0, 0.5 at 0.5 and 0 from 1 on.
double Hermite(double t) noexcept
{
    t = std::fabs(t);
    return t < 1.0 ? (2.0 * t - 3.0) * t * t + 1.0 : 0.0;
}

// The source pixels and weights of each target pixel along one axis.
struct TContribution
{
    // Index of the source pixel that Weights[0] belongs to; the other weights follow pixel by
    // pixel.
    std::int32_t First;
    std::vector<double> Weights;
};

// Both sizes must be above zero, which ResampleHermite ensures by returning early.
std::vector<TContribution> Contributions(std::int32_t sourceSize, std::int32_t targetSize)
{
    const double scale = static_cast<double>(targetSize) / sourceSize;
    // Reducing 8 pixels to 4 gives scale 0.5, support 2 and step 0.5: the window reaches two
    // source pixels either way, and step shrinks the distances to the filter's range of 1.
    const double support = scale < 1.0 ? 1.0 / scale : 1.0;
    const double step = scale < 1.0 ? scale : 1.0;
    std::vector<TContribution> result(static_cast<std::size_t>(targetSize));
    for (std::int32_t i = 0; i < targetSize; ++i) {
        // Works from pixel centres. At scale 0.5, target pixel 0 has its centre at 0.5 / 0.5 - 0.5
        // = 0.5, so its window runs from ceil(-1.5) = -1 to floor(2.5) = 2.
        const double centre = (i + 0.5) / scale - 0.5;
        const auto first = static_cast<std::int32_t>(std::ceil(centre - support));
        const auto last = static_cast<std::int32_t>(std::floor(centre + support));
        TContribution &c = result[static_cast<std::size_t>(i)];
        // Pixels beyond the edges repeat the edge pixel: their weight goes to it.
        c.First = std::clamp(first, 0, sourceSize - 1);
        const std::int32_t end = std::clamp(last, 0, sourceSize - 1);
        c.Weights.assign(static_cast<std::size_t>(end - c.First + 1), 0.0);
        double sum = 0;
        for (std::int32_t j = first; j <= last; ++j) {
            const double w = Hermite((j - centre) * step);
            // In that example the weights for -1 to 2 are 0.15625, 0.84375, 0.84375 and 0.15625.
            // Pixel -1 is added to pixel 0, which then holds 1.0 of the sum of 2.
            c.Weights[static_cast<std::size_t>(std::clamp(j, c.First, end) - c.First)] += w;
            sum += w;
        }
        for (double &w : c.Weights) {
            // Dividing by the sum keeps the brightness; equal shares avoid a division by zero.
            w = sum > 0 ? w / sum : 1.0 / static_cast<double>(c.Weights.size());
        }
    }
    return result;
}

// Limits the value before shifting, so that a channel cannot spill into its neighbour.
std::uint32_t Channel(double value, int shift) noexcept
{
    return static_cast<std::uint32_t>(std::clamp(std::lround(value), 0L, 255L)) << shift;
}

} // namespace

QImage ResampleHermite(const QImage &source, std::int32_t width, std::int32_t height)
{
    if (width < 0 || height < 0) {
        throw EArgumentException(std::string_view("An image size cannot be negative"));
    }
    if (width == 0 || height == 0 || source.isNull() || source.width() == 0
        || source.height() == 0) {
        return {};
    }
    const bool alpha = source.hasAlphaChannel();
    // Premultiplied colours count by their opacity, so the colour stored under a transparent pixel
    // does not bleed into visible ones. Both formats use 32 bits per pixel, which the scan line
    // casts below rely on.
    const QImage input =
        source.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    QImage output(width, height, input.format());
    if (output.isNull()) {
        throw EOutOfMemory();
    }
    const std::vector<TContribution> columns = Contributions(input.width(), width);
    const std::vector<TContribution> rows = Contributions(input.height(), height);
    // Horizontal pass into four channels per pixel, then the vertical pass.
    std::vector<double> across(static_cast<std::size_t>(width) * input.height() * 4);
    for (std::int32_t y = 0; y < input.height(); ++y) {
        const auto *line = reinterpret_cast<const std::uint32_t *>(input.constScanLine(y));
        for (std::int32_t x = 0; x < width; ++x) {
            const TContribution &c = columns[static_cast<std::size_t>(x)];
            double *out = &across[(static_cast<std::size_t>(y) * width + x) * 4];
            for (std::size_t k = 0; k < c.Weights.size(); ++k) {
                const std::uint32_t p = line[c.First + static_cast<std::int32_t>(k)];
                for (int channel = 0; channel < 4; ++channel) {
                    out[channel] += c.Weights[k] * ((p >> (8 * channel)) & 0xFF);
                }
            }
        }
    }
    for (std::int32_t y = 0; y < height; ++y) {
        const TContribution &c = rows[static_cast<std::size_t>(y)];
        auto *line = reinterpret_cast<std::uint32_t *>(output.scanLine(y));
        for (std::int32_t x = 0; x < width; ++x) {
            double sum[4] = {};
            for (std::size_t k = 0; k < c.Weights.size(); ++k) {
                const double *in =
                    &across[(static_cast<std::size_t>(c.First + static_cast<std::int32_t>(k))
                                 * width
                             + x)
                            * 4];
                for (int channel = 0; channel < 4; ++channel) {
                    sum[channel] += c.Weights[k] * in[channel];
                }
            }
            // Format_RGB32 wants its top byte at 0xFF, so an opaque image gets it set instead of
            // filtered.
            line[x] = Channel(sum[0], 0) | Channel(sum[1], 8) | Channel(sum[2], 16)
                      | (alpha ? Channel(sum[3], 24) : 0xFF000000u);
        }
    }
    return alpha ? output.convertToFormat(QImage::Format_ARGB32) : output;
}

namespace {

// Draws the document at four times the size on `background` (transparent when none) and
// reduces it.
QImage RenderOversampled(std::string_view svg,
                         std::int32_t width,
                         std::int32_t height,
                         std::optional<TColor> background)
{
    if (width < 0 || height < 0) {
        throw EArgumentException(std::string_view("An image size cannot be negative"));
    }
    QSvgRenderer renderer(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
    if (!renderer.isValid()) {
        throw EConvertError(std::string_view("Not a readable SVG image"));
    }
    // Tested after parsing, so an unreadable document raises its error even for an empty size.
    if (width == 0 || height == 0) {
        return {};
    }
    constexpr std::int32_t Oversampling = 4;
    // Dividing the limit avoids the overflow that width * 4 could cause; 536870911 is the largest
    // side that passes.
    if (width > std::numeric_limits<std::int32_t>::max() / Oversampling
        || height > std::numeric_limits<std::int32_t>::max() / Oversampling) {
        throw EOutOfMemory();
    }
    QImage large(width * Oversampling,
                 height * Oversampling,
                 background ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (large.isNull()) {
        throw EOutOfMemory();
    }
    if (background) {
        large.fill(ColorToPixel(*background));
    } else {
        large.fill(Qt::transparent);
    }
    {
        // The inner scope ends the painter before the picture is read for scaling.
        QPainter painter(&large);
        renderer.render(&painter);
    }
    return ResampleHermite(large, width, height);
}

} // namespace

QImage
RenderVectorImage(std::string_view svg, std::int32_t width, std::int32_t height, TColor background)
{
    return RenderOversampled(svg, width, height, background);
}

QImage RenderVectorImage(std::string_view svg, std::int32_t width, std::int32_t height)
{
    return RenderOversampled(svg, width, height, std::nullopt);
}

QSize VectorImageSize(std::string_view svg)
{
    QSvgRenderer renderer(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
    if (!renderer.isValid()) {
        throw EConvertError(std::string_view("Not a readable SVG image"));
    }
    return renderer.defaultSize();
}

void SetClipboardImage(const QImage &image)
{
    QGuiApplication::clipboard()->setImage(image);
}

// The break goes between lines, so none follows the last one; an empty span sets an empty text.
void SetClipboardTextLines(std::span<const WideString> lines)
{
    QString text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            text += u'\n';
        }
        text += QString::fromUtf16(lines[i].data(), static_cast<qsizetype>(lines[i].size()));
    }
    QGuiApplication::clipboard()->setText(text);
}

} // namespace kelvara
