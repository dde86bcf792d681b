#pragma once

#include "platform/rtl/TColor.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <span>
#include <string_view>

class QImage;
class QSize;

namespace kelvara {

// The image scaled to `width` × `height` with the Hermite filter: support 1 pixel when
// enlarging, widened by the factor when reducing so that every source pixel counts; the
// weights of each target pixel add up to 1, so a uniform image stays uniform. Images with
// an alpha channel are filtered premultiplied and come back as Format_ARGB32, others as
// Format_RGB32. An empty size or image gives a null image; a negative size raises
// EArgumentException.
QImage ResampleHermite(const QImage &source, std::int32_t width, std::int32_t height);

// An SVG document drawn at `width` × `height`: rendered at four times the size on
// `background`, then reduced with ResampleHermite, which smooths its edges. Raises
// EConvertError when the document cannot be read.
QImage
RenderVectorImage(std::string_view svg, std::int32_t width, std::int32_t height, TColor background);
// The same with real transparency where the document draws nothing (Format_ARGB32).
QImage RenderVectorImage(std::string_view svg, std::int32_t width, std::int32_t height);
// The size the document asks to be drawn at: its width and height, else its view box. Raises
// EConvertError when the document cannot be read.
QSize VectorImageSize(std::string_view svg);

// Puts an image, or text lines joined with "\n", on the clipboard.
void SetClipboardImage(const QImage &image);
void SetClipboardTextLines(std::span<const WideString> lines);

} // namespace kelvara
