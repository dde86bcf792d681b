#pragma once

#include "display/graph/core/CommentLayout.h"
#include "platform/gui/TPaintedControl.h"

#include <functional>
#include <optional>

namespace kelvara {

// A panel that the user moves and sizes with the mouse like a window: a left press within
// 5 pixels of an edge or corner sizes it from there, elsewhere moves it, until the button is
// released; positions are its parent's coordinates and its place in the stacking order is
// kept. The cursor shows what a press would do. Children that pass the mouse on call the
// Child... functions. Owned by its Qt parent; main thread.
class TCustomSizeableControl : public TPaintedControl
{
public:
    // The smallest width and height sizing leaves.
    static constexpr std::int32_t MinTrackSize = 16;

    explicit TCustomSizeableControl(QWidget *parent = nullptr);

    // Fired after every move of the control in its parent.
    std::function<void(TCustomSizeableControl &sender)> OnMoved;
    // Fired after every change of the control's size.
    std::function<void(TCustomSizeableControl &sender)> OnResize;
    // Fired on a double click on the control or on a child that passes the mouse on.
    std::function<void(TCustomSizeableControl &sender)> OnDblClick;
    bool Tracking() const noexcept { return FZone.has_value(); }

    // Mouse input of a child, in this control's client coordinates.
    void ChildMouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y);
    void ChildMouseMove(TShiftState shift, std::int32_t x, std::int32_t y);
    void ChildMouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y);
    void ChildDblClick();

protected:
    virtual void Moved();
    void DblClick() override;
    void resizeEvent(QResizeEvent *event) override;
    // Shows the cursor of the zone under (x, y).
    virtual void UpdateSizeCursor(TShiftState shift, std::int32_t x, std::int32_t y);

    void MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override;
    void MouseMove(TShiftState shift, std::int32_t x, std::int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override;
    void moveEvent(QMoveEvent *event) override;

private:
    TPoint InParent(std::int32_t x, std::int32_t y) const;

    std::optional<TSizeZone> FZone;
    TPoint FPressInParent;
    TRect FStartBounds;
};

} // namespace kelvara
