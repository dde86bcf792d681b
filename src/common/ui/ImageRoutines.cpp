/*
 * Builds a mask from an image and swaps one colour for another, comparing pixels by their red,
 * green and blue bits only, so alpha never affects a match.
 */
#include "common/ui/ImageRoutines.h"

#include <QImage>

namespace kelvara {

namespace {

QRgb ColorBits(TColor color) noexcept
{
    return qRgb(ColorRed(color), ColorGreen(color), ColorBlue(color)) & RGB_MASK;
}

} // namespace

QImage CreateMaskBitmap(const QImage &image)
{
    if (image.isNull()) {
        return {};
    }
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    // The bottom-left pixel names the background colour, which becomes white in the mask;
    // everything else becomes black.
    const QRgb key = source.pixel(0, source.height() - 1) & RGB_MASK;
    QImage mask(source.size(), QImage::Format_Mono);
    mask.setColor(0, qRgb(0, 0, 0));
    mask.setColor(1, qRgb(255, 255, 255));
    for (int y = 0; y < source.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            mask.setPixel(x, y, (line[x] & RGB_MASK) == key ? 1 : 0);
        }
    }
    return mask;
}

void ReplaceColorInBitmap(QImage &image, TColor oldColor, TColor newColor)
{
    if (oldColor == newColor || image.isNull()) {
        return;
    }
    // The loop below needs one QRgb per pixel. A converted image stays in the new format, even
    // when no pixel matches.
    if (image.depth() != 32) {
        image.convertTo(QImage::Format_ARGB32);
    }
    const QRgb from = ColorBits(oldColor);
    const QRgb to = ColorBits(newColor);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & RGB_MASK) == from) {
                // The pixel keeps its own alpha: replacing red with blue turns 0x80FF0000 into
                // 0x800000FF.
                line[x] = (line[x] & ~RGB_MASK) | to;
            }
        }
    }
}

} // namespace kelvara
