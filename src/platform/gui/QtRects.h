#pragma once

#include "platform/rtl/TRect.h"

class QRect;

namespace kelvara {

// The pixel rectangle of a Qt rectangle: Right and Bottom lie one past its last pixel, where
// QRect's right() and bottom() name the last pixel itself.
TRect RectOfQRect(const QRect &r) noexcept;

} // namespace kelvara
