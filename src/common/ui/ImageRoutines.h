#pragma once

#include "platform/rtl/TColor.h"

class QImage;

namespace kelvara {

// A monochrome image of the same size: 1 (white) where the pixel has the colour of the
// bottom-left pixel, 0 (black) elsewhere. A null image gives a null image.
QImage CreateMaskBitmap(const QImage &image);
// Sets every pixel of OldColor to NewColor (alpha kept); nothing when the colours are equal.
void ReplaceColorInBitmap(QImage &image, TColor oldColor, TColor newColor);

} // namespace kelvara
