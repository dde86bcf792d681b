#pragma once

#include "platform/gui/DragAndDrop.h"
#include "platform/gui/InputMapping.h"
#include "platform/gui/ShiftState.h"
#include "platform/gui/SystemColors.h"
#include "platform/gui/TCanvas.h"
#include "platform/gui/TNoFlicker.h"
#include "platform/gui/TSurface.h"

#include <QRegion>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace kelvara {

enum class TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };

enum class TCursorShape : std::uint8_t {
    crDefault,
    crCross,
    crIBeam,
    crSizeNS,
    crSizeWE,
    crSizeAll,
    crHandPoint,
    crDrag,
    crNoDrop,
    crHourGlass,
    crSizeNWSE,
    crSizeNESW,
    crVSplit,
    crHSplit
};

// A control that draws itself with a canvas. A shadow surface of the control's size stands
// for the screen: Paint draws into it and Qt shows it, so drawing outside paint (ScreenCanvas)
// works as on a screen, and a control can ask whether a paint is pending.
//
// Invalidate adds to the control's own pending region and asks Qt for an update; Qt's paint
// event first runs Paint for the pending and newly exposed areas into the shadow, clears
// them, then shows the shadow. A frame of BorderWidth pixels in the control's colour
// surrounds the client area (PaintBorder may draw it otherwise); Paint, the mouse and the
// client rectangle use client coordinates. Input arrives as the virtual calls below, each
// in one guard that hands exceptions to the installable hook, never to Qt's loop.
//
// Drags between controls of the program run through one drag machine: BeginDrag on the
// source, and the painted control under the mouse in any window hears DragOver (firing
// OnDragOver, which sets whether it accepts) and DragDrop (firing OnDragDrop); Escape
// cancels; the cursor shows whether the control under the mouse accepts. The drag runs
// through WidgetDrag.h, as the drags of other widgets do.
//
// The shadow has device pixel ratio 1; on a high-DPI screen it is shown scaled.
class TPaintedControl : public TNoFlicker, public TDragClient
{
public:
    using TExceptionHook = std::function<void(std::exception_ptr)>;

    explicit TPaintedControl(QWidget *parent = nullptr);
    ~TPaintedControl() override;

    // Receives the exceptions of every painted control's handlers; without a hook they are
    // written to the standard error stream.
    static void SetExceptionHook(TExceptionHook hook);
    // Hands an exception of a control's handler to the hook (or the standard error stream).
    static void ReportException(std::exception_ptr error) noexcept;
    // The Shift, Ctrl and Alt keys held now.
    static TShiftState KeyboardShift();

    // Marks the whole control, or `rect` of the client area, for painting.
    void Invalidate();
    void Invalidate(const TRect &rect);
    // The bounding rectangle of what waits for painting (client coordinates); empty when
    // nothing does.
    TRect PendingUpdateRect() const;
    // Paints what is pending now and shows it; Repaint marks everything first.
    void Update();
    void Repaint();
    // The shadow with everything pending painted.
    QImage Snapshot();
    // A canvas on the shadow's client area for drawing outside paint; what is drawn is shown
    // with the next paint event without running Paint. Valid until the control is resized.
    TCanvas &ScreenCanvas();

    TRect ClientRect() const noexcept;
    // The client area in the control's own coordinates: inside the frame.
    QRect ClientArea() const noexcept;
    std::int32_t BorderWidth() const noexcept { return FBorderWidth; }
    void SetBorderWidth(std::int32_t width);
    TColor Color() const noexcept { return FColor; }
    // Stores the colour, repaints and tells ColorChanged.
    void SetColor(TColor color);

    // Arrow keys and Tab reach KeyDown instead of moving the focus.
    void SetWantArrows(bool want) noexcept { FWantArrows = want; }
    void SetWantTab(bool want) noexcept { FWantTab = want; }
    void SetCursorShape(TCursorShape shape);
    TCursorShape CursorShape() const noexcept { return FCursor; }
    // Called with the client position on a context-menu request; answers whether it showed
    // a menu.
    std::function<bool(TPoint)> OnPopupMenu;
    // Asked by the default MouseWheel: (shift, delta, client position); answers whether the
    // turn was handled.
    std::function<bool(TShiftState, std::int32_t, TPoint)> OnMouseWheel;
    // A wheel turn handed on from elsewhere, handled as one over this control; answers
    // whether it was handled.
    bool MouseWheelHandler(TShiftState shift, std::int32_t delta, TPoint pos)
    {
        return MouseWheel(shift, delta, pos);
    }

    // Starts dragging from this control (with the mouse button down), at once or after the
    // mouse has moved `threshold` pixels.
    void BeginDrag(bool immediate,
                   std::int32_t threshold = DefaultDragThreshold,
                   std::unique_ptr<TDragObject> object = nullptr);
    bool Dragging() const noexcept;
    static TDragMachine &DragMachine() noexcept;
    std::function<void(
        TDragClient &source, TDragObject *object, TPoint pos, TDragState state, bool &accept)>
        OnDragOver;
    std::function<void(TDragClient &source, TDragObject *object, TPoint pos)> OnDragDrop;
    std::function<void(TDragClient *target, TPoint pos)> OnEndDrag;

    TPoint ScreenToClient(TPoint screen) const override;
    bool DragOver(TDragClient &source, TDragObject *object, TPoint pos, TDragState state) override;
    void DragDrop(TDragClient &source, TDragObject *object, TPoint pos) override;
    void EndDrag(TDragClient *target, TPoint pos) override;

protected:
    // Draws `rect` (client coordinates) of the client area; the canvas is clipped to what
    // needs painting. The default fills it with the control's colour.
    virtual void Paint(TCanvas &canvas, const TRect &rect);
    // Draws the frame on a canvas of the whole control; the default fills it with the
    // control's colour.
    virtual void PaintBorder(TCanvas &canvas);
    // The control's colour was set; nothing here.
    virtual void ColorChanged() {}

    virtual void MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y);
    virtual void MouseMove(TShiftState shift, std::int32_t x, std::int32_t y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y);
    virtual void DblClick();
    // `key` is a virtual-key code; a handler may set it to 0 to mark it handled.
    virtual void KeyDown(std::uint16_t &key, TShiftState shift);
    virtual void KeyUp(std::uint16_t &key, TShiftState shift);
    virtual void MouseEnter();
    virtual void MouseLeave();
    // `delta` in 120ths of a notch, `pos` in client coordinates; answers whether it was
    // handled. The default asks OnMouseWheel; without it, not handled.
    virtual bool MouseWheel(TShiftState shift, std::int32_t delta, TPoint pos);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent *event) override;

private:
    void PaintRegion(QRegion region);
    template <class F>
    void Guarded(F f) noexcept;

    TSurface FShadow;
    std::unique_ptr<TCanvas> FScreenCanvas;
    QRegion FPending;
    QRegion FShown;
    std::int32_t FBorderWidth = 0;
    TColor FColor = clBtnFace;
    bool FWantArrows = false;
    bool FWantTab = false;
    TCursorShape FCursor = TCursorShape::crDefault;
    TWheelAccumulator FWheel;
};

// The client area of any control in its own coordinates: inside a painted control's frame,
// else inside the widget's contents margins.
QRect ClientAreaOf(const QWidget &control);

} // namespace kelvara
