/*
 * Renders a named SVG picture into an image of a given height, answering failures with a null
 * image.
 */
#include "app/services/ui/ServicePictures.h"

#include "platform/rtl/Exception.h"
#include "ui/base/VectorPictures.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace kelvara {

QImage ServicePicture(const std::string &name, std::int32_t height)
{
    if (height <= 0) {
        return {};
    }
    std::string svg;
    try {
        svg = LoadEMFResource(name);
    } catch (const Exception &) {
        return {};
    }
    QSvgRenderer renderer(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
    const QSizeF size = renderer.viewBoxF().size();
    // The sizes are checked because the width below divides by the height.
    if (!renderer.isValid() || size.height() <= 0 || size.width() <= 0) {
        return {};
    }
    // At least one column, so that a very narrow picture still gives a valid image.
    const auto width =
        static_cast<int>(std::max(1.0, std::round(height * size.width() / size.height())));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which would show through wherever the picture paints
    // nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return image;
}

} // namespace kelvara
