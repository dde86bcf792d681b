/*
 * Keeps an off-screen picture of the control and turns Qt events into painting, input and drag
 * calls. Two regions in the control's own coordinates steer the painting: FPending is what the
 * shadow still lacks, FShown what it holds but Qt has yet to put on the screen. PaintRegion alone
 * runs Paint and PaintBorder; paintEvent, Update and Snapshot differ in the region they hand it
 * and in what they do with the shadow afterwards. Mouse positions lose the border width on their
 * way to the virtual handlers, which run inside Guarded.
 */
#include "platform/gui/TPaintedControl.h"

#include "platform/gui/QtRects.h"
#include "platform/gui/WidgetDrag.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TShortCut.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cstdio>
#include <utility>

namespace kelvara {

namespace {

// The hook lives in a function so that it is built at first use, even when that happens during the
// start-up of another source file.
TPaintedControl::TExceptionHook &ExceptionHook()
{
    static TPaintedControl::TExceptionHook hook;
    return hook;
}

void Report(std::exception_ptr error) noexcept
{
    try {
        // The call sits inside the try, so an exception thrown by the hook itself is printed below
        // instead of ending the program at the noexcept boundary.
        if (ExceptionHook()) {
            ExceptionHook()(error);
            return;
        }
        // Rethrowing is how the type behind an exception_ptr is found, so that what() can be
        // printed for a std::exception.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Exception in control handler: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Exception in control handler\n");
    }
}

template <class TFlag>
void IncludeWhen(TShiftState &shift, QFlags<TFlag> flags, TFlag flag, TShiftStateItem item) noexcept
{
    if (flags.testFlag(flag)) {
        shift.Include(item);
    }
}

TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) noexcept
{
    TShiftState shift;
    IncludeWhen(shift, modifiers, Qt::ShiftModifier, TShiftStateItem::ssShift);
    IncludeWhen(shift, modifiers, Qt::AltModifier, TShiftStateItem::ssAlt);
    IncludeWhen(shift, modifiers, Qt::ControlModifier, TShiftStateItem::ssCtrl);
    IncludeWhen(shift, buttons, Qt::LeftButton, TShiftStateItem::ssLeft);
    IncludeWhen(shift, buttons, Qt::RightButton, TShiftStateItem::ssRight);
    IncludeWhen(shift, buttons, Qt::MiddleButton, TShiftStateItem::ssMiddle);
    return shift;
}

// The button of a press or release; false for buttons the controls do not use.
bool ButtonOf(Qt::MouseButton button, TMouseButton &result) noexcept
{
    switch (button) {
    case Qt::LeftButton:
        result = TMouseButton::mbLeft;
        return true;
    case Qt::RightButton:
        result = TMouseButton::mbRight;
        return true;
    case Qt::MiddleButton:
        result = TMouseButton::mbMiddle;
        return true;
    default:
        return false;
    }
}

QRect ToQRect(const TRect &r) noexcept
{
    return {r.Left, r.Top, r.Width(), r.Height()};
}

// An empty area is no rectangle at all, wherever Qt puts it.
TRect ToTRect(const QRect &r) noexcept
{
    return r.isEmpty() ? TRect{} : RectOfQRect(r);
}

} // namespace

TPaintedControl::TPaintedControl(QWidget *parent)
    : TNoFlicker(parent)
    , FShadow(0, 0)
{
    // Without tracking, Qt sends move events only while a button is held, and MouseMove would miss
    // plain hovering.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

TPaintedControl::~TPaintedControl()
{
    // The drag machine is static and outlives the control, so it must let go of this one before
    // the control is gone.
    DragMachine().Forget(*this);
}

TShiftState TPaintedControl::KeyboardShift()
{
    // Asks the system for the keys held at this moment; the modifiers Qt remembers from its last
    // event may be older.
    return ShiftOf(QGuiApplication::queryKeyboardModifiers(), Qt::NoButton);
}

void TPaintedControl::SetExceptionHook(TExceptionHook hook)
{
    ExceptionHook() = std::move(hook);
}

void TPaintedControl::ReportException(std::exception_ptr error) noexcept
{
    Report(error);
}

// Results that `f` writes through references keep their earlier value when it throws, so callers
// set them to the failure answer first.
template <class F>
void TPaintedControl::Guarded(F f) noexcept
{
    try {
        f();
    } catch (...) {
        Report(std::current_exception());
    }
}

TRect TPaintedControl::ClientRect() const noexcept
{
    // Clamped at zero, because a frame can be thicker than the control: width 10 with border 6
    // gives 10 - 12 = -2, hence an empty client area.
    return {
        0, 0, std::max(width() - 2 * FBorderWidth, 0), std::max(height() - 2 * FBorderWidth, 0)};
}

QRect TPaintedControl::ClientArea() const noexcept
{
    return ToQRect(ClientRect()).translated(FBorderWidth, FBorderWidth);
}

void TPaintedControl::SetBorderWidth(std::int32_t width)
{
    // Checked before anything is stored, so a refused width leaves the control unchanged.
    if (width < 0) {
        throw EArgumentException(std::string_view("A border width cannot be negative"));
    }
    FBorderWidth = width;
    Invalidate();
}

void TPaintedControl::SetColor(TColor color)
{
    // The colour is stored and the whole control marked before ColorChanged runs, so an override
    // that calls Update already paints in the new colour.
    FColor = color;
    Invalidate();
    ColorChanged();
}

void TPaintedControl::Invalidate()
{
    // FPending is kept apart from Qt's own update region so that Update and Snapshot can paint
    // without waiting for a paint event.
    FPending += rect();
    update();
}

void TPaintedControl::Invalidate(const TRect &r)
{
    // Cut to the client area, so a rectangle reaching over the frame never marks the frame, and
    // one wholly outside marks nothing. With border 2, a 10 × 10 rectangle at 0, 0 becomes one at
    // 2, 2.
    const QRect area = ToQRect(r).translated(FBorderWidth, FBorderWidth) & ClientArea();
    if (!area.isEmpty()) {
        FPending += area;
        update(area);
    }
}

TRect TPaintedControl::PendingUpdateRect() const
{
    // After the whole control is marked this includes the frame, so with border 2 the rectangle
    // starts at -2, -2.
    return ToTRect(FPending.boundingRect().translated(-FBorderWidth, -FBorderWidth));
}

// Takes the region by value: callers pass the pending region itself.
void TPaintedControl::PaintRegion(QRegion region)
{
    // Taken off before painting, so that areas which Paint itself invalidates stay pending for the
    // next round. A Paint that throws is therefore not run again for this region by itself.
    FPending -= region;
    const QRegion inside = region & rect();
    if (inside.isEmpty()) {
        return;
    }
    const QRect clientArea = ClientArea();
    // Frame and client area are painted in separate passes because their origins differ. In both,
    // the clip rectangles stay in the control's own coordinates.
    if (!(inside - clientArea).isEmpty()) {
        std::vector<TRect> clip;
        for (const QRect &r : inside - clientArea) {
            clip.push_back(ToTRect(r));
        }
        FShadow.SetOrigin({});
        FShadow.SetClip(clip);
        TCanvas canvas(FShadow);
        Guarded([&] { PaintBorder(canvas); });
    }
    const QRegion client = inside & clientArea;
    if (!client.isEmpty()) {
        std::vector<TRect> clip;
        for (const QRect &r : client) {
            clip.push_back(ToTRect(r));
        }
        FShadow.SetOrigin({FBorderWidth, FBorderWidth});
        FShadow.SetClip(clip);
        TCanvas canvas(FShadow);
        Guarded([&] {
            // The rectangle is the bounds of the client part and may span gaps: 10 × 10 areas at
            // 0, 0 and at 90, 90 give one of 100 × 100. The clip keeps the drawing to the two
            // areas.
            Paint(canvas, ToTRect(client.boundingRect().translated(-FBorderWidth, -FBorderWidth)));
        });
    }
    // Reached even when a handler throws, since Guarded swallows the exception. ScreenCanvas sets
    // its own origin and clip at every call, so none of this pass leaks into it.
    FShadow.SetOrigin({});
    FShadow.ResetClip();
}

// Pending areas are painted even where FShown covers them. With columns 0 to 9 pending, 0 to 49
// exposed and 20 to 49 in FShown, Paint runs for columns 0 to 19, and the rest comes from the
// shadow as it is.
void TPaintedControl::paintEvent(QPaintEvent *event)
{
    // Areas shown after drawing outside paint are not painted again.
    PaintRegion(FPending | (event->region() - FShown));
    FShown = QRegion();
    QPainter painter(this);
    const QRect area = event->rect();
    painter.drawImage(area, FShadow.Image(), area);
}

void TPaintedControl::resizeEvent(QResizeEvent *event)
{
    FShadow.Resize(std::max(width(), 0), std::max(height(), 0));
    // The canvas was made for the shadow's former size; the next ScreenCanvas call makes a new
    // one.
    FScreenCanvas.reset();
    FShown = QRegion();
    FPending = rect();
    QWidget::resizeEvent(event);
}

void TPaintedControl::Update()
{
    // A copy, because PaintRegion removes the region from FPending and it is still needed for the
    // repaint.
    const QRegion pending = FPending;
    if (pending.isEmpty()) {
        return;
    }
    PaintRegion(pending);
    // Must come before repaint, which runs paintEvent at once; otherwise that event would run
    // Paint a second time for the same area.
    FShown += pending;
    repaint(pending);
}

void TPaintedControl::Repaint()
{
    Invalidate();
    Update();
}

QImage TPaintedControl::Snapshot()
{
    if (FShadow.Width() != width() || FShadow.Height() != height()) {
        FShadow.Resize(width(), height()); // not shown yet, so no resize event came
        FPending = rect();
    }
    // FShown is not extended here, so a later paint event runs Paint again for the areas it
    // exposes.
    PaintRegion(FPending);
    // A deep copy, so later painting into the shadow does not change the caller's picture.
    return FShadow.Image().copy();
}

TCanvas &TPaintedControl::ScreenCanvas()
{
    if (!FScreenCanvas) {
        FScreenCanvas = std::make_unique<TCanvas>(FShadow);
    }
    const QRect clientArea = ClientArea();
    FShadow.SetOrigin({FBorderWidth, FBorderWidth});
    const TRect clip = ToTRect(clientArea);
    FShadow.SetClip(std::span<const TRect>(&clip, 1));
    // The whole client area counts as shown, since nothing records where the caller draws. Areas
    // still pending are painted over the drawing at the next paint event; calling Update
    // beforehand avoids that.
    FShown += clientArea;
    // This only schedules the paint event, so what the caller draws before returning to the event
    // loop is shown too.
    update(clientArea);
    return *FScreenCanvas;
}

void TPaintedControl::Paint(TCanvas &canvas, const TRect &rect)
{
    canvas.Brush = {FColor, TBrushStyle::bsSolid};
    canvas.FillRect(rect);
}

void TPaintedControl::PaintBorder(TCanvas &canvas)
{
    canvas.Brush = {FColor, TBrushStyle::bsSolid};
    // Fills the full rectangle; the clip set in PaintRegion keeps the client area untouched.
    canvas.FillRect({0, 0, width(), height()});
}

void TPaintedControl::MouseDown(TMouseButton, TShiftState, std::int32_t, std::int32_t) {}
void TPaintedControl::MouseMove(TShiftState, std::int32_t, std::int32_t) {}
void TPaintedControl::MouseUp(TMouseButton, TShiftState, std::int32_t, std::int32_t) {}
void TPaintedControl::DblClick() {}
void TPaintedControl::KeyDown(std::uint16_t &, TShiftState) {}
void TPaintedControl::KeyUp(std::uint16_t &, TShiftState) {}
void TPaintedControl::MouseEnter() {}
void TPaintedControl::MouseLeave() {}

bool TPaintedControl::MouseWheel(TShiftState shift, std::int32_t delta, TPoint pos)
{
    return OnMouseWheel && OnMouseWheel(shift, delta, pos);
}

void TPaintedControl::mousePressEvent(QMouseEvent *event)
{
    TMouseButton button{};
    if (!ButtonOf(event->button(), button)) {
        return;
    }
    // The result is negative on the left or top frame: with border 2, a press at 0, 0 arrives as
    // -2, -2.
    const QPoint p = event->position().toPoint() - QPoint(FBorderWidth, FBorderWidth);
    Guarded(
        [&] { MouseDown(button, ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y()); });
}

void TPaintedControl::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint() - QPoint(FBorderWidth, FBorderWidth);
    Guarded([&] { MouseMove(ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y()); });
}

void TPaintedControl::mouseReleaseEvent(QMouseEvent *event)
{
    TMouseButton button{};
    if (!ButtonOf(event->button(), button)) {
        return;
    }
    const QPoint p = event->position().toPoint() - QPoint(FBorderWidth, FBorderWidth);
    // Qt leaves the released button out of buttons(), so the shift state names only those still
    // held, whereas a press includes its own button.
    Guarded([&] { MouseUp(button, ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y()); });
}

void TPaintedControl::mouseDoubleClickEvent(QMouseEvent *event)
{
    TMouseButton button{};
    if (!ButtonOf(event->button(), button)) {
        return;
    }
    const QPoint p = event->position().toPoint() - QPoint(FBorderWidth, FBorderWidth);
    // Qt sends a double-click event in place of the second press, so MouseDown is called here to
    // give the following MouseUp its partner. If DblClick throws, MouseDown is skipped.
    Guarded([&] {
        DblClick();
        MouseDown(button,
                  ShiftOf(event->modifiers(), event->buttons()).Include(TShiftStateItem::ssDouble),
                  p.x(),
                  p.y());
    });
}

void TPaintedControl::keyPressEvent(QKeyEvent *event)
{
    // The range test below relies on the four arrow codes lying side by side, from vkLeft to
    // vkDown.
    std::uint16_t key = VirtualKeyFromQtKey(event->key());
    // Tab and the arrow keys belong to the focus chain unless the control asked for them.
    const bool unwanted =
        (key == vkTab && !FWantTab) || (key >= vkLeft && key <= vkDown && !FWantArrows);
    // Key 0 has no virtual-key code. The base handler ignores keys it does not use, which lets the
    // parent have them.
    if (key == 0 || unwanted) {
        QWidget::keyPressEvent(event);
        return;
    }
    Guarded([&] { KeyDown(key, ShiftOf(event->modifiers(), {})); });
}

// There is no filter for Tab and arrows here, so their release can reach KeyUp although the press
// never reached KeyDown.
void TPaintedControl::keyReleaseEvent(QKeyEvent *event)
{
    std::uint16_t key = VirtualKeyFromQtKey(event->key());
    if (key == 0) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    Guarded([&] { KeyUp(key, ShiftOf(event->modifiers(), {})); });
}

void TPaintedControl::enterEvent(QEnterEvent *)
{
    Guarded([&] { MouseEnter(); });
}

void TPaintedControl::leaveEvent(QEvent *)
{
    Guarded([&] { MouseLeave(); });
}

void TPaintedControl::wheelEvent(QWheelEvent *event)
{
    const std::int32_t delta = FWheel.Add(event->angleDelta().y());
    // No turn to report yet; accepting the event keeps a parent from scrolling by it.
    if (delta == 0) {
        event->accept();
        return;
    }
    const QPoint p = event->position().toPoint() - QPoint(FBorderWidth, FBorderWidth);
    // Stays false when the handler throws, so the turn is then offered to the parent.
    bool handled = false;
    Guarded([&] {
        handled = MouseWheel(ShiftOf(event->modifiers(), event->buttons()), delta, {p.x(), p.y()});
    });
    event->setAccepted(handled);
}

void TPaintedControl::contextMenuEvent(QContextMenuEvent *event)
{
    const QPoint p = event->pos() - QPoint(FBorderWidth, FBorderWidth);
    bool shown = false;
    Guarded([&] { shown = OnPopupMenu && OnPopupMenu({p.x(), p.y()}); });
    event->setAccepted(shown);
}

bool TPaintedControl::focusNextPrevChild(bool next)
{
    // False tells the caller that the focus has not moved.
    return FWantTab ? false : QWidget::focusNextPrevChild(next);
}

bool TPaintedControl::event(QEvent *event)
{
    // Keep arrow keys and Tab from the focus chain when the control wants them.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool arrow = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right
                           || key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
        // Qt reports Shift+Tab as Key_Backtab, so both keys must be tested. Other modifiers are
        // not looked at, so Ctrl+Left counts as an arrow too.
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if ((arrow && FWantArrows) || (tab && FWantTab)) {
            // Accepting the override makes Qt deliver the key as an ordinary press instead of
            // triggering a shortcut bound to it.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            // Called directly, because QWidget::event would first try to move the focus with Tab.
            keyPressEvent(static_cast<QKeyEvent *>(event));
            return true;
        }
    }
    return QWidget::event(event);
}

TDragMachine &TPaintedControl::DragMachine() noexcept
{
    static TDragMachine machine;
    return machine;
}

void TPaintedControl::BeginDrag(bool immediate,
                                std::int32_t threshold,
                                std::unique_ptr<TDragObject> object)
{
    BeginWidgetDrag(*this, *this, immediate, threshold, std::move(object));
    setFocus();
}

bool TPaintedControl::Dragging() const noexcept
{
    // Both tests are needed: the machine is shared, so the source may be another control, and a
    // source whose drag has not reached the Dragging phase does not count.
    return DragMachine().Source() == this
           && DragMachine().Phase() == TDragMachine::TPhase::Dragging;
}

TPoint TPaintedControl::ScreenToClient(TPoint screen) const
{
    const QPoint p = mapFromGlobal(QPoint(screen.X, screen.Y)) - QPoint(FBorderWidth, FBorderWidth);
    return {p.x(), p.y()};
}

bool TPaintedControl::DragOver(TDragClient &source,
                               TDragObject *object,
                               TPoint pos,
                               TDragState state)
{
    // Refusal is the default, both without a handler and when the handler leaves the flag alone.
    bool accept = false;
    if (OnDragOver) {
        OnDragOver(source, object, pos, state, accept);
    }
    return accept;
}

void TPaintedControl::DragDrop(TDragClient &source, TDragObject *object, TPoint pos)
{
    if (OnDragDrop) {
        OnDragDrop(source, object, pos);
    }
}

void TPaintedControl::EndDrag(TDragClient *target, TPoint pos)
{
    if (OnEndDrag) {
        OnEndDrag(target, pos);
    }
}

void TPaintedControl::SetCursorShape(TCursorShape shape)
{
    // Indexed by the value of TCursorShape, so the order must match the enumeration: crSizeNS is 3
    // and finds SizeVerCursor. A new shape needs its entry at the same position, or the lookup
    // goes wrong or past the end.
    static constexpr Qt::CursorShape Shapes[] = {Qt::ArrowCursor,
                                                 Qt::CrossCursor,
                                                 Qt::IBeamCursor,
                                                 Qt::SizeVerCursor,
                                                 Qt::SizeHorCursor,
                                                 Qt::SizeAllCursor,
                                                 Qt::PointingHandCursor,
                                                 Qt::DragMoveCursor,
                                                 Qt::ForbiddenCursor,
                                                 Qt::WaitCursor,
                                                 Qt::SizeFDiagCursor,
                                                 Qt::SizeBDiagCursor,
                                                 Qt::SplitVCursor,
                                                 Qt::SplitHCursor};
    FCursor = shape;
    setCursor(Shapes[static_cast<int>(shape)]);
}

QRect ClientAreaOf(const QWidget &control)
{
    // Qt knows nothing of FBorderWidth, so contentsRect would include the frame: a 100 × 50
    // control with border 2 and no margins would give 100 × 50 instead of 96 × 46 at 2, 2.
    if (const auto *painted = dynamic_cast<const TPaintedControl *>(&control)) {
        return painted->ClientArea();
    }
    return control.contentsRect();
}

} // namespace kelvara
