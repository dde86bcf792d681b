#pragma once

#include "platform/gui/SystemColors.h"

#include <QColor>

namespace kelvara {

// A colour of the program (system colours resolved) as Qt's.
inline QColor ToQColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return QColor(static_cast<int>(rgb & 0xFF),
                  static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>((rgb >> 16) & 0xFF));
}

} // namespace kelvara
