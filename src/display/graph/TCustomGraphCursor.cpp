#include "display/graph/TCustomGraphCursor.h"

#include "common/FieldReplace.h"

#include <algorithm>

namespace kelvara {

void TCustomGraphCursor::Reposition(double x)
{
    MoveTo(x);
}

void TCustomGraphCursor::MoveTo(double x)
{
    // A NaN on either side compares unequal, so it always counts as a move.
    if (!Replace(FPosition, x)) {
        return;
    }
    if (OnPositionChanged) {
        OnPositionChanged(this);
    }
}

template <class T>
void TCustomGraphCursor::ChangeStyle(T &field, T value)
{
    if (value == field) {
        return;
    }
    if (OnStyleChanging) {
        OnStyleChanging(this);
    }
    field = value;
    if (OnStyleChanged) {
        OnStyleChanged(this);
    }
}

void TCustomGraphCursor::SetStyle(TCursorStyle value)
{
    ChangeStyle(FStyle, value);
}

void TCustomGraphCursor::SetPenStyle(TPenStyle value)
{
    ChangeStyle(FPenStyle, value);
}

void TGraphCursor::Reposition(double x)
{
    // std::clamp keeps a NaN as it is: it stays a move to "no position".
    MoveTo(std::clamp(x, 0.0, 1.0));
}

} // namespace kelvara
