#pragma once

#include "platform/gui/TPaintedControl.h"

#include <functional>

namespace kelvara {

// The bar between the two parts of a split panel: 3 pixels wide (or high) in the button
// shadow colour. Dragged with the left mouse button it resizes the part it lies behind (the
// control of its own alignment that it touches), keeping DefaultSplitterMinSize pixels for
// that part and for the part that fills the rest, and tells OnMoved when the drag ends.
// Owned by its parent container; main thread.
class TSplitter : public TPaintedControl
{
public:
    static constexpr std::int32_t DefaultSize = 3;

    explicit TSplitter(QWidget *parent = nullptr);

    std::function<void(TSplitter &)> OnMoved;

protected:
    void MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override;
    void MouseMove(TShiftState shift, std::int32_t x, std::int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override;
    void enterEvent(QEnterEvent *event) override;

private:
    QWidget *FSibling = nullptr;
    QPoint FStart;
    std::int32_t FStartSize = 0;
    std::int32_t FClientSize = 0;
};

} // namespace kelvara
