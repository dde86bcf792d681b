/*
 * Shows a range as a slider on a track and lets the user change it by buttons, dragging, the wheel
 * and a double click. The range itself is kept by the base class; FSlider is its pixel span,
 * derived in UpdateSlider or set directly during a drag. Mouse handlers find the element under the
 * pointer with ElementAt, free functions work out the new range, and SetMinMax or SetDraggedRange
 * stores it. MouseDown sets the press and drag state, MouseMove acts on it and MouseUp clears it.
 * A pre-trigger marker, present only after ConnectPreTrigger succeeds, adds its own dragging and
 * the context menus.
 */
#include "display/graph/TMinMaxScrollBar.h"

#include "common/FieldReplace.h"
#include "display/graph/TPreTrigger.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TMessageLoop.h"
#include "platform/messages/TMessageTarget.h"
#include "platform/rtl/CheckedMath.h"
#include "ui/base/TJxMenuView.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kelvara {

namespace {

// Setting kinds handed to the menu builders; they must agree with what the registered builders
// expect.
constexpr std::int32_t InstrumentSettingSampleFrequency = 3;
constexpr std::int32_t InstrumentSettingRecordLength = 4;
constexpr std::int32_t TriggerSettingPreTrigger = 1;
constexpr TColor CursorMarkColor = 0x0000FF; // red

// One set of builders shared by all bars, created on first use and therefore independent of the
// order in which static objects are initialized.
TScrollBarMenuBuilders &Builders()
{
    static TScrollBarMenuBuilders builders;
    return builders;
}

// A 3-D frame one pixel wide: `topLeft` on the left and top, `bottomRight` on the right and
// bottom, the corners as the system's frame routine leaves them.
void Frame3D(TCanvas &canvas, const TRect &r, TColor topLeft, TColor bottomRight)
{
    const std::int32_t right = r.Right - 1;
    const std::int32_t bottom = r.Bottom - 1;
    canvas.Pen = {topLeft, 1, TPenStyle::psSolid, TPenMode::pmCopy};
    const TPoint upper[] = {{r.Left, bottom}, {r.Left, r.Top}, {right, r.Top}};
    canvas.Polyline(upper);
    canvas.Pen.Color = bottomRight;
    // A polyline leaves out its last point. This one therefore runs to Left - 1 to cover the
    // bottom left corner, and it also colours the top right corner, where the upper line stopped.
    const TPoint lower[] = {{right, r.Top}, {right, bottom}, {r.Left - 1, bottom}};
    canvas.Polyline(lower);
}

// These elements step the range again while held; the slider parts and the marker are dragged
// instead.
bool RepeatingElement(TWhichButton element)
{
    switch (element) {
    case TWhichButton::wbLeftBtn:
    case TWhichButton::wbRightBtn:
    case TWhichButton::wbLeftBar:
    case TWhichButton::wbRightBar:
    case TWhichButton::wbLeftEndBtn:
    case TWhichButton::wbRightEndBtn:
        return true;
    default:
        return false;
    }
}

} // namespace

// The auto-repeat timer: 100 ms ticks on the current message loop while a button is held.
class TMinMaxScrollBar::TRepeatTimer final : public TMessageTarget
{
public:
    TRepeatTimer(TMessageLoop &loop, TMinMaxScrollBar &bar)
        : TMessageTarget(loop)
        , FBar(bar)
    {}

    void Start()
    {
        // Ends a timer still running, whose id would otherwise be overwritten and could no longer
        // be stopped.
        Stop();
        FId = MessageLoop().StartTimer(*this, ScrollRepeatIntervalMs, TTimerKind::Repeating);
    }
    void Stop()
    {
        // Makes repeated calls harmless; clearing the id is also what turns Running() false.
        if (FId) {
            MessageLoop().StopTimer(*FId);
            FId.reset();
        }
    }
    bool Running() const noexcept { return FId.has_value(); }

    void HandleMessage(TMessage &message) override
    {
        if (message.Msg == WM_TIMER) {
            FBar.RepeatTick();
        }
    }

private:
    TMinMaxScrollBar &FBar;
    std::optional<TTimerId> FId;
};

TMinMaxScrollBar::TMinMaxScrollBar(QWidget *parent)
    : TCustomMinMax(parent)
    , FPopupMenu(std::make_unique<QMenu>())
{
    SetBorderWidth(1);
    SetColor(clBtnShadow);
    resize(100, 16);
    // Recorded after the resize, so that a first resize event with this same size does not count
    // as a size change.
    FOldWidth = width();
    FOldHeight = height();
    UpdateSlider();
    // The bar's own menus answer the context-menu request, so that the graph's does not open
    // as well.
    OnPopupMenu = [this](TPoint pos) { return ShowContextMenu(pos); };
}

TMinMaxScrollBar::~TMinMaxScrollBar()
{
    // Set before the marker goes, so that a KillPreTrigger call during teardown does not ask for a
    // repaint. The marker and timer, which refer to this bar, end while its members still exist.
    FDestroying = true;
    FPreTrigger.reset();
    FScrollTimer.reset();
}

void TMinMaxScrollBar::SetMenuBuilders(TScrollBarMenuBuilders builders)
{
    // Replaces the builders for existing bars too; they are read each time a menu opens.
    Builders() = std::move(builders);
}

const TScrollBarMenuBuilders &TMinMaxScrollBar::MenuBuilders()
{
    return Builders();
}

void TMinMaxScrollBar::ConnectPreTrigger(IInterface *instrument)
{
    // The first marker stays: connecting another instrument has no effect until KillPreTrigger has
    // removed it.
    if (FPreTrigger) {
        return;
    }
    const TComPtr<ITrigger> trigger = Query<ITrigger>(instrument);
    // A missing trigger yields empty settings, so the test below covers both cases. The marker is
    // made only when those settings can set the pre-samples.
    const TComPtr<ISettings> next = trigger ? trigger->GetNext() : TComPtr<ISettings>();
    if (!next || !next->GetSupportsSet().Contains(instrument_trigger_index::PreSamples)) {
        return;
    }
    FPreTrigger = std::make_unique<TPreTrigger>(*this, instrument);
    Invalidate();
}

void TMinMaxScrollBar::KillPreTrigger()
{
    // Out of the field first, so that nothing reaches the marker while it ends.
    std::unique_ptr<TPreTrigger> marker = std::move(FPreTrigger);
    marker.reset();
    if (!FDestroying) {
        Invalidate();
    }
}

// Worked out anew from the client area on each call, so it needs no updating after a resize or a
// change of the end buttons. Its coordinates start inside the border.
TScrollBarGeometry TMinMaxScrollBar::Geometry() const noexcept
{
    const TRect client = ClientRect();
    return TScrollBarGeometry::Of(client.Width(), client.Height(), FEndButtons);
}

// Expects client coordinates, without the border. The marker takes part in the hit test only while
// it exists.
TWhichButton TMinMaxScrollBar::ElementAt(std::int32_t x, std::int32_t y) const
{
    std::optional<TRect> marker;
    if (FPreTrigger) {
        marker = FPreTrigger->MarkerBounds();
    }
    return ScrollBarElementAt(Geometry(), FSlider, marker, FExtendedSliderMidSection, x, y);
}

void TMinMaxScrollBar::SetSliderColor(TColor value)
{
    if (Replace(FSliderColor, value)) {
        Invalidate();
    }
}

void TMinMaxScrollBar::SetEndButtons(bool value)
{
    if (Replace(FEndButtons, value)) {
        // End buttons shift the track, so the slider's pixels must be derived again; UpdateSlider
        // repaints as well.
        UpdateSlider();
    }
}

bool TMinMaxScrollBar::IsUserManipulating() const noexcept
{
    // Dragging the marker counts as idle because it leaves the range alone; a held button or a
    // slider drag does not.
    const bool idle =
        FButtonPressed == TWhichButton::wbNone || FButtonPressed == TWhichButton::wbPreTrigger;
    return !(idle && !FPosChanging && !FSizeChanging);
}

double TMinMaxScrollBar::GetCursorPosition(std::int32_t n) const noexcept
{
    // An index other than 0 or 1 gives 0, not NaN.
    return n == 0 || n == 1 ? FCursorPositions[static_cast<std::size_t>(n)] : 0;
}

void TMinMaxScrollBar::SetCursorPosition(std::int32_t n, double r)
{
    if (n != 0 && n != 1) {
        return;
    }
    // NaN is kept as it is and stands for a cursor without a mark, which PrintTo skips. Other
    // values are clamped: 1.3 is stored as 1.
    r = std::isnan(r) ? r : std::clamp(r, 0.0, 1.0);
    double &stored = FCursorPositions[static_cast<std::size_t>(n)];
    // NaN never equals itself, so setting it twice needs its own test to be seen as no change.
    if (r == stored || (std::isnan(r) && std::isnan(stored))) {
        return;
    }
    stored = r;
    if (FShowVCursors) {
        Invalidate();
    }
}

void TMinMaxScrollBar::ShowCursorMarks(bool value)
{
    if (Replace(FShowVCursors, value)) {
        Invalidate();
    }
}

void TMinMaxScrollBar::Change()
{
    TCustomMinMax::Change();
    // The slider is derived from the range again once the base class has done its part.
    UpdateSlider();
}

void TMinMaxScrollBar::UpdateSlider()
{
    FSlider = SliderSpan(Geometry(), Bounds(), AbsBounds());
    // The slider may have moved under a resting mouse, so the pointer shape is worked out again
    // from the current mouse position. During a drag it must stay as it is, even when the mouse
    // leaves the edge.
    if (!FSizeChanging && !FPosChanging && !(FPreTrigger && FPreTrigger->Dragging())) {
        // Subtracting the border turns widget coordinates into the client coordinates that
        // ElementAt expects.
        const QPoint p = mapFromGlobal(QCursor::pos()) - QPoint(BorderWidth(), BorderWidth());
        UpdateCursorShape(p.x(), p.y());
    }
    Invalidate();
}

void TMinMaxScrollBar::UpdateCursorShape(std::int32_t x, std::int32_t y)
{
    const TWhichButton element = ElementAt(x, y);
    const bool edge =
        element == TWhichButton::wbSliderLeftEdge || element == TWhichButton::wbSliderRightEdge;
    SetCursorShape(edge ? TCursorShape::crSizeWE : TCursorShape::crDefault);
}

// Serves the first press as well as each repeat. The click event comes before the range changes,
// and an element for which ScrollBarPress gives no step leaves the range alone.
void TMinMaxScrollBar::DoButtonPressed(TWhichButton element, TShiftState shift)
{
    if (OnButtonClick) {
        OnButtonClick(this, element, shift);
    }
    const std::optional<TScrollStep> step =
        ScrollBarPress(element,
                       shift.Contains(TShiftStateItem::ssDouble),
                       shift.Contains(TShiftStateItem::ssCtrl),
                       Bounds(),
                       FSteps,
                       AbsBounds());
    if (!step) {
        return;
    }
    if (step->StopRepeat) {
        StopRepeat();
    }
    SetMinMax(step->Bounds);
}

void TMinMaxScrollBar::Move(double rStep)
{
    const TScrollStep step = ScrollMove(Bounds(), rStep, AbsBounds());
    if (step.StopRepeat) {
        StopRepeat();
    }
    SetMinMax(step.Bounds);
}

void TMinMaxScrollBar::MoveLeftEdge(double rStep)
{
    SetMinMax(ScrollMoveLeftEdge(Bounds(), rStep));
}

void TMinMaxScrollBar::MoveRightEdge(double rStep)
{
    SetMinMax(ScrollMoveRightEdge(Bounds(), rStep));
}

bool TMinMaxScrollBar::RepeatTimerRunning() const noexcept
{
    // The timer is created at the first press that repeats, so having none means not running.
    return FScrollTimer && FScrollTimer->Running();
}

void TMinMaxScrollBar::StopRepeat()
{
    // Stops the timer but keeps the object: a repeat step can arrive here from inside the timer's
    // own HandleMessage.
    if (FScrollTimer) {
        FScrollTimer->Stop();
    }
}

void TMinMaxScrollBar::RepeatTick()
{
    // Ticks are counted from the press, and ScrollRepeatsAt decides which of them act. The
    // keyboard state is read afresh, so pressing or releasing Ctrl while holding the button takes
    // effect on the next step.
    ++FTimerCount;
    if (ScrollRepeatsAt(FTimerCount)) {
        DoButtonPressed(FButtonPressed, TPaintedControl::KeyboardShift());
    }
}

void TMinMaxScrollBar::SetDraggedRange(const TBounds &bounds)
{
    // Callers have already moved FSlider to the dragged pixel, so the repaint shows range and
    // slider together before OnChanged handlers run.
    StoreBounds(bounds);
    Repaint();
    if (OnChanged) {
        OnChanged(this);
    }
}

void TMinMaxScrollBar::MouseDown(TMouseButton button,
                                 TShiftState shift,
                                 std::int32_t x,
                                 std::int32_t y)
{
    // A double click strictly inside the slider counts as one on its middle, even over an edge
    // zone and with any button. It starts no drag and does not fire OnStartChanged.
    if (shift.Contains(TShiftStateItem::ssDouble) && FSlider.Left < x && x < FSlider.Right) {
        DoButtonPressed(TWhichButton::wbSliderMidSection, shift);
        return;
    }
    if (button == TMouseButton::mbLeft) {
        FTimerCount = 0;
        // Keeps the slider from jumping to the pointer: pressed at 55 with the slider's left at
        // 40, the offset is 15, and a move to 60 passes 45 to DragSlider.
        FOffsetX = x - FSlider.Left;
        FButtonPressed = ElementAt(x, y);
        // A local copy, because a handler that ends the press would reset FButtonPressed.
        const TWhichButton element = FButtonPressed;
        const bool grabbed =
            element == TWhichButton::wbSliderLeftEdge || element == TWhichButton::wbSliderRightEdge
            || element == TWhichButton::wbSliderMidSection || element == TWhichButton::wbPreTrigger;
        if (OnButtonClick && grabbed) {
            OnButtonClick(this, element, shift);
        }
        switch (element) {
        case TWhichButton::wbSliderLeftEdge:
        case TWhichButton::wbSliderRightEdge:
            FSizeChanging = true;
            FLeftSizing = element == TWhichButton::wbSliderLeftEdge;
            break;
        case TWhichButton::wbSliderMidSection:
            FPosChanging = true;
            break;
        case TWhichButton::wbPreTrigger:
            FPreTrigger->StartDrag({x, y});
            break;
        default:
            // Without a message loop the press still makes its single step below; only the
            // repeating is missing.
            if (RepeatingElement(element) && HasCurrentMessageLoop()) {
                if (!FScrollTimer) {
                    FScrollTimer = std::make_unique<TRepeatTimer>(CurrentMessageLoop(), *this);
                }
                FScrollTimer->Start();
            }
            break;
        }
        Invalidate();
        if (OnStartChanged) {
            OnStartChanged(this);
        }
        // The first step comes after OnStartChanged, so that handlers still see the old range, and
        // after the timer has started, so that a step asking to stop the repeat really ends it.
        DoButtonPressed(element, TPaintedControl::KeyboardShift());
        return;
    }
}

bool TMinMaxScrollBar::ShowContextMenu(TPoint pos)
{
    // False leaves the request unanswered; without a marker the bar has no menu of its own.
    if (!FPreTrigger) {
        return false;
    }
    const QPoint screen = mapToGlobal(QPoint(pos.X + BorderWidth(), pos.Y + BorderWidth()));
    const TScrollBarGeometry g = Geometry();
    // Tested before the track, since the marker lies within the track's span and would otherwise
    // get the track menu.
    if (ElementAt(pos.X, pos.Y) == TWhichButton::wbPreTrigger) {
        return ShowMarkerMenu({screen.x(), screen.y()});
    }
    if (g.TrackLeft() < pos.X && pos.X < g.TrackRight()) {
        return ShowTrackMenu({screen.x(), screen.y()});
    }
    return false;
}

bool TMinMaxScrollBar::ShowMarkerMenu(TPoint screen)
{
    // The menu object is reused, so entries from the last time have to go first.
    ClearMenuAndViews(*FPopupMenu);
    const TComPtr<ITrigger> trigger = Query<ITrigger>(FPreTrigger->Instrument());
    if (trigger && Builders().BuildTriggerSettingMenu) {
        Builders().BuildTriggerSettingMenu(
            *FPopupMenu, trigger.Get(), TriggerSettingPreTrigger, /*makeSubItem=*/false);
    }
    // Fires after the builder and before PopupAt checks for entries, so an entry added by a
    // handler is enough to open the menu.
    if (OnPreTriggerPopup) {
        OnPreTriggerPopup(this);
    }
    return PopupAt(screen);
}

bool TMinMaxScrollBar::ShowTrackMenu(TPoint screen)
{
    ClearMenuAndViews(*FPopupMenu);
    IInterface *instrument = FPreTrigger->Instrument();
    const TComPtr<ITrigger> trigger = Query<ITrigger>(instrument);
    // Without a trigger there is no track menu at all, not even the instrument settings.
    if (!trigger) {
        return false;
    }
    const TScrollBarMenuBuilders &builders = Builders();
    if (builders.BuildInstrumentSettingMenu) {
        for (const std::int32_t kind :
             {InstrumentSettingSampleFrequency, InstrumentSettingRecordLength}) {
            builders.BuildInstrumentSettingMenu(
                *FPopupMenu, instrument, kind, /*makeSubItem=*/true);
        }
    }
    if (builders.BuildTriggerSettingMenu) {
        builders.BuildTriggerSettingMenu(
            *FPopupMenu, trigger.Get(), TriggerSettingPreTrigger, /*makeSubItem=*/true);
    }
    return PopupAt(screen);
}

bool TMinMaxScrollBar::PopupAt(TPoint screen)
{
    // An empty menu is not shown, and the request counts as unanswered.
    if (FPopupMenu->actions().isEmpty()) {
        return false;
    }
    // popup returns at once while the menu stays open, which is why the menu is a member and not a
    // local object.
    FPopupMenu->popup(QPoint(screen.X, screen.Y));
    return true;
}

void TMinMaxScrollBar::MouseMove(TShiftState, std::int32_t x, std::int32_t y)
{
    const TScrollBarGeometry g = Geometry();
    // At most one drag is handled, and each returns early, so the pointer shape and the marker
    // highlight do not change while dragging.
    if (FSizeChanging) {
        const TEdgeDrag drag = FLeftSizing ? DragLeftEdge(g, FSlider, x, AbsBounds())
                                           : DragRightEdge(g, FSlider, x, AbsBounds());
        (FLeftSizing ? FSlider.Left : FSlider.Right) = drag.Pixel;
        const double old = FLeftSizing ? Min() : Max();
        // The edge follows the mouse in pixels, but the range is stored and reported only when its
        // value differs.
        if (drag.Value != old) {
            SetDraggedRange(FLeftSizing ? TBounds{drag.Value, Max()} : TBounds{Min(), drag.Value});
        }
        return;
    }
    if (FPosChanging) {
        const TSliderDrag drag = DragSlider(
            g, FSlider, x - FOffsetX, Bounds(), FNoSizeChangingOnPosChanging, AbsBounds());
        FSlider = drag.Slider;
        if (!(drag.Bounds == Bounds())) {
            SetDraggedRange(drag.Bounds);
        }
        return;
    }
    if (FPreTrigger && FPreTrigger->Dragging()) {
        // Subtracting the press offset keeps the marker under the point where it was grabbed, and
        // the clamp keeps it on the track. On a track from 16 to 84 with offset 2, a mouse at 90
        // gives 88, which becomes 84.
        FPreTrigger->PlaceAt(
            std::clamp(x - FPreTrigger->PressOffset().X, g.TrackLeft(), g.TrackRight()));
        return;
    }
    if (FPreTrigger) {
        FPreTrigger->ShowHighlighted(ElementAt(x, y) == TWhichButton::wbPreTrigger);
    }
    UpdateCursorShape(x, y);
}

void TMinMaxScrollBar::MouseUp(TMouseButton, TShiftState, std::int32_t, std::int32_t)
{
    Invalidate();
    // Cleared before the repaint, so that the button is drawn released at once and does not wait
    // for the handlers. Releasing any mouse button ends the press.
    FButtonPressed = TWhichButton::wbNone;
    Repaint();
    StopRepeat();
    FSizeChanging = false;
    FLeftSizing = false;
    FPosChanging = false;
    // The drag flags are already clear, so IsUserManipulating is false inside the handler, while a
    // marker drag ends only afterwards.
    if (OnEndChanged) {
        OnEndChanged(this);
    }
    if (FPreTrigger && FPreTrigger->Dragging()) {
        FPreTrigger->StopDrag();
    }
    // Tested again, so that a marker removed during StopDrag is not touched.
    if (FPreTrigger) {
        FPreTrigger->ShowHighlighted(false);
    }
}

bool TMinMaxScrollBar::MouseWheel(TShiftState shift, std::int32_t delta, TPoint)
{
    // A track too short to measure the step on ignores the wheel.
    if (const auto step = ScrollWheelStep(delta, Geometry().TrackLength(), Bounds())) {
        // With Shift only the right edge moves, which changes the length of the range; otherwise
        // the whole range moves.
        if (shift.Contains(TShiftStateItem::ssShift)) {
            MoveRightEdge(*step);
        } else {
            Move(*step);
        }
    }
    // The wheel counts as handled even when nothing moved.
    return true;
}

void TMinMaxScrollBar::MouseEnter()
{
    // The bar takes the focus under the mouse, but not from an open popup nor in an inactive
    // window. MouseLeave hands it to the parent, and only if the bar still has it.
    if (QApplication::activePopupWidget() == nullptr && window()->isActiveWindow()) {
        setFocus();
    }
}

void TMinMaxScrollBar::MouseLeave()
{
    if (window()->isActiveWindow() && hasFocus() && parentWidget() != nullptr) {
        parentWidget()->setFocus();
    }
    // A marker being dragged keeps its highlight when the mouse leaves the bar.
    if (FPreTrigger && !FPreTrigger->Dragging()) {
        FPreTrigger->ShowHighlighted(false);
    }
}

void TMinMaxScrollBar::resizeEvent(QResizeEvent *event)
{
    TCustomMinMax::resizeEvent(event);
    const TScrollBarGeometry g = Geometry();
    // Leaves room for both arrow buttons, which PaintArrowButton draws g.B wide, two more pixels
    // and the border. With g.B = 16 and a border of 1 that is 32 + 2 + 2 = 36.
    setMinimumWidth(2 * g.B + 2 + 2 * BorderWidth());
    UpdateSlider();
    // Only a change of thickness is reported: the width of a vertical bar, the height of a
    // horizontal one. Growing longer does not fire OnSizeChanged.
    const bool widthCounts = FVertical;
    if ((widthCounts ? width() != FOldWidth : height() != FOldHeight) && OnSizeChanged) {
        OnSizeChanged(this);
    }
    FOldWidth = width();
    FOldHeight = height();
    // The marker's pixel depends on the track, so it is placed again for the new size.
    if (FPreTrigger) {
        FPreTrigger->PlaceAt(FPreTrigger->TargetCenterX());
    }
}

void TMinMaxScrollBar::PaintBorder(TCanvas &canvas)
{
    DrawEdge(canvas, {0, 0, width(), height()}, BDR_SUNKENOUTER, BF_RECT);
}

void TMinMaxScrollBar::PaintButtonFace(TCanvas &canvas, const TRect &r, bool pressed)
{
    Frame3D(canvas, r, pressed ? clBlack : clBtnHighlight, clBlack);
    const TRect inner{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    canvas.Brush = {clBtnFace, TBrushStyle::bsSolid};
    // FillRect leaves out its right column and bottom row, and the extra - 1 leaves one more of
    // each free for the lines drawn below.
    canvas.FillRect({inner.Left, inner.Top, inner.Right - 1, inner.Bottom - 1});
    // Only the colour is set; width, style and mode are those Frame3D has just given the pen.
    canvas.Pen.Color = clBtnShadow;
    if (!pressed) {
        const TPoint shade[] = {{inner.Right - 1, inner.Top},
                                {inner.Right - 1, inner.Bottom - 1},
                                {inner.Left - 1, inner.Bottom - 1}};
        canvas.Polyline(shade);
        return;
    }
    // Pressed, the shadow moves to the left and top and the face colour fills the right and
    // bottom, which makes the button look sunken.
    const TPoint shade[] = {
        {inner.Left, inner.Bottom - 1}, {inner.Left, inner.Top}, {inner.Right, inner.Top}};
    canvas.Polyline(shade);
    canvas.Pen.Color = clBtnFace;
    const TPoint face[] = {{inner.Right - 1, inner.Top + 1},
                           {inner.Right - 1, inner.Bottom - 1},
                           {inner.Left, inner.Bottom - 1}};
    canvas.Polyline(face);
}

void TMinMaxScrollBar::PaintArrowButton(TCanvas &canvas, bool left)
{
    const TScrollBarGeometry g = Geometry();
    const std::int32_t h = g.Height;
    const bool pressed =
        FButtonPressed == (left ? TWhichButton::wbLeftBtn : TWhichButton::wbRightBtn);
    const TRect r = left ? TRect{g.E, 0, g.E + g.B, h} : TRect{g.TrackRight(), 0, g.Width - g.E, h};
    PaintButtonFace(canvas, r, pressed);
    // A pressed button draws its arrow one pixel further right and down.
    const std::int32_t shiftBy = pressed ? 1 : 0;
    // The base and tip swap sides between the two buttons. With g.E = 0 and g.B = 15 the left
    // arrow has its base at 9 and its tip at 4; the right one has them at 5 and 10 past the
    // track's end.
    const std::int32_t base = left ? g.E + 2 * g.B / 3 - 1 : g.TrackRight() + g.B / 3;
    const std::int32_t tip = left ? g.E + g.B / 3 - 1 : g.TrackRight() + 2 * g.B / 3;
    const TPoint triangle[] = {{base + shiftBy, h / 3 - 1 + shiftBy},
                               {tip + shiftBy, h / 2 - 1 + shiftBy},
                               {base + shiftBy, 2 * h / 3 - 1 + shiftBy}};
    canvas.Pen = {clBlack, 1, TPenStyle::psSolid, TPenMode::pmCopy};
    canvas.Brush = {clBlack, TBrushStyle::bsSolid};
    canvas.Polygon(triangle);
}

void TMinMaxScrollBar::PaintEndButton(TCanvas &canvas, bool left)
{
    const TScrollBarGeometry g = Geometry();
    const bool pressed =
        FButtonPressed == (left ? TWhichButton::wbLeftEndBtn : TWhichButton::wbRightEndBtn);
    const std::int32_t offset = left ? 0 : g.Width - g.E;
    PaintButtonFace(canvas, {offset, 0, offset + g.E, g.Height}, pressed);
    const std::int32_t shiftBy = pressed ? 1 : 0;
    canvas.Brush = {clBlack, TBrushStyle::bsSolid};
    // The middle third of the button as a black bar: with g.E = 12 and a height of 16 it covers
    // columns 4 to 7 and rows 3 to 11 when not pressed.
    canvas.FillRect({offset + g.E / 3 + shiftBy,
                     3 + shiftBy,
                     offset + 2 * g.E / 3 + shiftBy,
                     g.Height - 4 + shiftBy});
}

void TMinMaxScrollBar::Paint(TCanvas &canvas, const TRect &)
{
    const TScrollBarGeometry g = Geometry();
    const std::int32_t h = g.Height;
    canvas.Brush = {Color(), TBrushStyle::bsSolid};
    // The track is filled only beside the slider, which covers the part between.
    canvas.FillRect({g.TrackLeft(), 0, FSlider.Left, h});
    canvas.FillRect({FSlider.Right, 0, g.TrackRight(), h});

    const TRect slider{FSlider.Left, 0, FSlider.Right, h};
    Frame3D(canvas, slider, clBtnHighlight, clBlack);
    // For a slider from 20 to 60 the frame takes columns 20 and 59, the face 21 to 57 and the
    // shadow 58. The pen still has the width and style set by Frame3D.
    const TRect face{slider.Left + 1, 1, slider.Right - 2, h - 2};
    canvas.Brush = {FSliderColor, TBrushStyle::bsSolid};
    canvas.FillRect(face);
    canvas.Pen.Color = clBtnShadow;
    const TPoint shade[] = {
        {face.Right, face.Top}, {face.Right, face.Bottom}, {face.Left - 1, face.Bottom}};
    canvas.Polyline(shade);

    PaintArrowButton(canvas, /*left=*/true);
    PaintArrowButton(canvas, /*left=*/false);
    if (FEndButtons) {
        PaintEndButton(canvas, /*left=*/true);
        PaintEndButton(canvas, /*left=*/false);
    }
    if (FShowVCursors) {
        canvas.Pen = {CursorMarkColor, 1, TPenStyle::psSolid, TPenMode::pmCopy};
        for (const double p : FCursorPositions) {
            if (const auto x = CursorMarkX(g, p)) {
                canvas.MoveTo(*x, 2);
                canvas.LineTo(*x, h - 3);
            }
        }
    }
    // Painted last, so that the marker lies on top of the track, slider and cursor marks.
    if (FPreTrigger) {
        FPreTrigger->Paint(canvas);
    }
}

std::int32_t TMinMaxScrollBar::RequiredSize(TCanvas &canvas) const
{
    // The text height plus a fifth: 15 pixels of text give 18.
    return static_cast<std::int32_t>(Round(canvas.TextExtent(u"A").Y * 1.2));
}

void TMinMaxScrollBar::PrintTo(TCanvas &canvas,
                               const TRect &rect,
                               TColor backgroundColor,
                               TColor borderColor,
                               TColor fillColor)
{
    const auto round = [](double v) { return static_cast<std::int32_t>(Round(v)); };
    canvas.Pen = {borderColor, 1, TPenStyle::psSolid, TPenMode::pmCopy};
    canvas.Brush = {backgroundColor, TBrushStyle::bsSolid};
    canvas.FillRect(rect);
    // The bar is inset by a tenth of the height above and below. A height of 20 gives a margin of
    // 2, a bar of 16 and end boxes s = 8 wide.
    TRect r = rect;
    const std::int32_t margin = round(0.1 * r.Height());
    r.Top += margin;
    r.Bottom -= margin;
    canvas.Brush.Color = fillColor;
    canvas.FillRect(r);
    const std::int32_t s = round(r.Height() / 2.0);
    canvas.Brush.Color = backgroundColor;
    canvas.Rectangle({r.Left, r.Top, r.Left + s, r.Bottom});
    canvas.Rectangle({r.Right - s, r.Top, r.Right, r.Bottom});
    const std::int32_t mid = round((r.Top + r.Bottom) / 2.0);
    canvas.MoveTo(r.Left + s, mid);
    canvas.LineTo(r.Right - s, mid);
    const std::int32_t l = r.Width() - 2 * s;
    // Maps 0..1 onto the stretch between the end boxes: 216 wide with s = 8 leaves l = 200, so
    // 0.25 lands at r.Left + 8 + 50.
    const auto at = [&](double p) { return r.Left + s + round(p * l); };
    // Without a fill, the range's outline leaves the middle line visible inside it.
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Rectangle({at(Min()), r.Top, at(Max()), r.Bottom});
    if (FShowVCursors) {
        for (const double p : FCursorPositions) {
            if (!std::isnan(p)) {
                canvas.MoveTo(at(p), r.Top);
                canvas.LineTo(at(p), r.Bottom);
            }
        }
    }
    // A ratio that is no number prints no marker.
    if (const double ratio = FPreTrigger ? FPreTrigger->InstrumentRatio() : std::nan("");
        !std::isnan(ratio)) {
        const std::int32_t x = at(ratio);
        // The clear brush from the range outline has to be replaced, or the triangle would not be
        // filled. Its tip touches the top of the bar at the ratio, and it spreads s to each side.
        canvas.Brush = {backgroundColor, TBrushStyle::bsSolid};
        const TPoint triangle[] = {{x, r.Top}, {x + s, r.Top + s}, {x - s, r.Top + s}};
        canvas.Polygon(triangle);
    }
}

} // namespace kelvara
