/*
 * Builds exclusive edges from sizes: left 2, width 3, Right 5.
 */
#include "platform/gui/QtRects.h"

#include <QRect>

namespace kelvara {

TRect RectOfQRect(const QRect &r) noexcept
{
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

} // namespace kelvara
