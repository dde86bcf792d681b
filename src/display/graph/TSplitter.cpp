/*
 * Turns a left-button drag on the bar into a new width or height for a neighbouring control in the
 * same TAlignContainer. MouseDown picks the neighbour and stores the start point and sizes,
 * MouseMove computes a size from them and has the container lay out again, and MouseUp ends the
 * drag and calls OnMoved. FSibling links the three: while it is null no drag is running, and moves
 * and releases do nothing.
 */
#include "display/graph/TSplitter.h"

#include "display/graph/TAlignContainer.h"

#include <vector>

namespace kelvara {

namespace {

bool Horizontal(TAlign align) noexcept
{
    return align == TAlign::alLeft || align == TAlign::alRight;
}

} // namespace

TSplitter::TSplitter(QWidget *parent)
    : TPaintedControl(parent)
{
    SetColor(clBtnShadow);
    resize(DefaultSize, DefaultSize);
}

void TSplitter::enterEvent(QEnterEvent *event)
{
    SetCursorShape(Horizontal(ControlAlign(*this)) ? TCursorShape::crSizeWE
                                                   : TCursorShape::crSizeNS);
    TPaintedControl::enterEvent(event);
}

void TSplitter::MouseDown(TMouseButton button, TShiftState, std::int32_t x, std::int32_t y)
{
    auto *container = dynamic_cast<TAlignContainer *>(parentWidget());
    if (button != TMouseButton::mbLeft || container == nullptr) {
        return;
    }
    const std::vector<QWidget *> controls = container->LayoutChildren();
    std::vector<TAlignItem> items;
    // Past the end until the loop finds this control among the layout children.
    std::size_t self = controls.size();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        items.push_back(LayoutItemOf(*controls[i]));
        if (controls[i] == this) {
            self = i;
        }
    }
    const std::size_t sibling = SplitterSibling(items, self);
    if (sibling >= items.size()) {
        return;
    }
    const bool horizontal = Horizontal(items[self].Align);
    FSibling = controls[sibling];
    // Kept in the parent's coordinates, because Realign can move the bar during the drag and would
    // shift a point measured in its own.
    FStart = mapToParent(QPoint(x, y));
    FStartSize = horizontal ? FSibling->width() : FSibling->height();
    // Stays 0 when there is no visible alClient item.
    FClientSize = 0;
    for (const TAlignItem &item : items) {
        if (item.Align == TAlign::alClient && item.Visible) {
            FClientSize = horizontal ? item.Bounds.Width() : item.Bounds.Height();
        }
    }
}

void TSplitter::MouseMove(TShiftState, std::int32_t x, std::int32_t y)
{
    auto *container = dynamic_cast<TAlignContainer *>(parentWidget());
    if (FSibling == nullptr || container == nullptr) {
        return;
    }
    const QPoint now = mapToParent(QPoint(x, y));
    const TAlign align = ControlAlign(*this);
    // The offset counts from the start of the drag, not from the last move, to match FStartSize: x
    // from 100 to 112 gives 12, however many moves came between.
    const std::int32_t size = SplitterNewSize(
        align, {now.x() - FStart.x(), now.y() - FStart.y()}, FStartSize, FClientSize);
    if (Horizontal(align)) {
        FSibling->resize(size, FSibling->height());
    } else {
        FSibling->resize(FSibling->width(), size);
    }
    container->Realign();
}

void TSplitter::MouseUp(TMouseButton button, TShiftState, std::int32_t, std::int32_t)
{
    if (button != TMouseButton::mbLeft || FSibling == nullptr) {
        return;
    }
    // Cleared first, so that the drag is already over when the handler runs.
    FSibling = nullptr;
    if (OnMoved) {
        OnMoved(*this);
    }
}

} // namespace kelvara
