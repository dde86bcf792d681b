#pragma once

#include "display/graph/core/ScrollBarRules.h"
#include "display/lines/TCustomMinMax.h"
#include "foundation/TDelegate.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QMenu;

namespace kelvara {

class IInterface;
class ITrigger;
class TPreTrigger;

// A press on an element of the bar, with the shift state.
using TMinMaxScrollBarButtonClick =
    TDelegate<void(TObject *sender, TWhichButton button, TShiftState shift)>;

// The menus of an instrument's settings that the bar's right-click menus show; the
// instrument menus install them. A builder fills `menu` with the choices of setting `kind`
// (acquisition 3: sample frequency, 4: record length; trigger 1: pre-trigger), or with
// `makeSubItem` adds a captioned sub menu named after the setting.
struct TScrollBarMenuBuilders
{
    std::function<void(QMenu &menu, IInterface *instrument, std::int32_t kind, bool makeSubItem)>
        BuildInstrumentSettingMenu;
    std::function<void(QMenu &menu, ITrigger *trigger, std::int32_t kind, bool makeSubItem)>
        BuildTriggerSettingMenu;
};

// The horizontal bar under a graph that shows which part of the record is visible and lets
// the user change it: its relative range Min..Max (of the absolute range 0..1, which never
// changes) is the visible part. The slider's edges zoom and its middle scrolls when dragged
// (only OnChanged fires during a drag); arrow buttons, optional end buttons and the track
// areas step, repeating every 100 ms from the sixth tick while held; the wheel scrolls (with
// Shift it moves the right edge). Two red marks mirror the graph's vertical cursors, and
// the trigger-position marker (TPreTrigger) shows and sets the instrument's pre-samples.
// A context-menu request (a right click) over the marker or the track opens the bar's menu of
// the marker's or the acquisition's settings and is taken; elsewhere, or with nothing to
// offer, it goes on to the bar's parent (the graph's menu).
// The rules are in display/graph/core/ScrollBarRules.h.
//
// Owned by its Qt parent (the graph); owns its marker, its repeat timer (on the current
// message loop) and its popup menu. Main thread.
class TMinMaxScrollBar : public TCustomMinMax
{
public:
    explicit TMinMaxScrollBar(QWidget *parent = nullptr);
    ~TMinMaxScrollBar() override;

    // Installs the menu builders for all bars; without them the menus get nothing filled in.
    static void SetMenuBuilders(TScrollBarMenuBuilders builders);
    static const TScrollBarMenuBuilders &MenuBuilders();

    TPreTrigger *PreTrigger() const noexcept { return FPreTrigger.get(); }
    // Makes a marker for `instrument` when there is none yet and the next settings of its
    // trigger can write pre-samples.
    void ConnectPreTrigger(IInterface *instrument);
    void KillPreTrigger();

    TScrollBarGeometry Geometry() const noexcept;
    TSliderSpan Slider() const noexcept { return FSlider; }
    TWhichButton ElementAt(std::int32_t x, std::int32_t y) const;
    TWhichButton ButtonPressed() const noexcept { return FButtonPressed; }

    TColor SliderColor() const noexcept { return FSliderColor; }
    void SetSliderColor(TColor value);
    bool Vertical() const noexcept { return FVertical; }
    void SetVertical(bool value) noexcept { FVertical = value; }
    const TScrollBarSteps &Steps() const noexcept { return FSteps; }
    void SetFineStep(double value) noexcept { FSteps.FineStep = value; }
    void SetCourseStep(double value) noexcept { FSteps.CourseStep = value; }
    void SetEndButtonZoomFactor(double value) noexcept { FSteps.EndButtonZoomFactor = value; }
    bool NoSizeChangingOnPosChanging() const noexcept { return FNoSizeChangingOnPosChanging; }
    void SetNoSizeChangingOnPosChanging(bool value) noexcept
    {
        FNoSizeChangingOnPosChanging = value;
    }
    bool ExtendedSliderMidSection() const noexcept { return FExtendedSliderMidSection; }
    void SetExtendedSliderMidSection(bool value) noexcept { FExtendedSliderMidSection = value; }
    bool EndButtons() const noexcept { return FEndButtons; }
    void SetEndButtons(bool value);
    // False while nothing but the marker is held and nothing is dragged.
    bool IsUserManipulating() const noexcept;

    // Positions 0..1 of cursor marks 0 and 1 (clamped; a position that is no number draws
    // no mark).
    double GetCursorPosition(std::int32_t n) const noexcept;
    void SetCursorPosition(std::int32_t n, double r);
    bool CursorMarksShown() const noexcept { return FShowVCursors; }
    void ShowCursorMarks(bool value);

    // The press on `element`: OnButtonClick, then its step.
    void DoButtonPressed(TWhichButton element, TShiftState shift);
    void Move(double rStep);
    void MoveLeftEdge(double rStep);
    void MoveRightEdge(double rStep);

    // The printed height: 1.2 times the height of "A".
    std::int32_t RequiredSize(TCanvas &canvas) const;
    void PrintTo(TCanvas &canvas,
                 const TRect &rect,
                 TColor backgroundColor,
                 TColor borderColor,
                 TColor fillColor);

    QMenu *PopupMenu() const noexcept { return FPopupMenu.get(); }
    bool RepeatTimerRunning() const noexcept;

    TNotifyEvent OnSizeChanged;
    TNotifyEvent OnPreTriggerPopup;
    TMinMaxScrollBarButtonClick OnButtonClick;

    void Change() override;

protected:
    void Paint(TCanvas &canvas, const TRect &rect) override;
    void PaintBorder(TCanvas &canvas) override;
    void MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override;
    void MouseMove(TShiftState shift, std::int32_t x, std::int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override;
    bool MouseWheel(TShiftState shift, std::int32_t delta, TPoint pos) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class TRepeatTimer;
    friend class TPreTrigger;
    friend class TRepeatTimer;

    void UpdateSlider();
    void UpdateCursorShape(std::int32_t x, std::int32_t y);
    void RepeatTick();
    void StopRepeat();
    // The menu of the marker or of the track under client position `pos`; answers whether a
    // menu opened. Elsewhere the bar has none.
    bool ShowContextMenu(TPoint pos);
    bool ShowMarkerMenu(TPoint screen);
    bool ShowTrackMenu(TPoint screen);
    // Opens the popup menu unless it is empty; answers whether it opened.
    bool PopupAt(TPoint screen);
    void PaintArrowButton(TCanvas &canvas, bool left);
    void PaintEndButton(TCanvas &canvas, bool left);
    // The button face of `r`, raised or pressed (PaintArrowButton, PaintEndButton).
    void PaintButtonFace(TCanvas &canvas, const TRect &r, bool pressed);
    // Sets the range the user dragged without running Change.
    void SetDraggedRange(const TBounds &bounds);

    std::unique_ptr<TPreTrigger> FPreTrigger;
    bool FVertical = false;
    std::int32_t FOldWidth = 0;
    std::int32_t FOldHeight = 0;
    bool FNoSizeChangingOnPosChanging = false;
    TSliderSpan FSlider;
    TColor FSliderColor = clBtnFace;
    std::int32_t FOffsetX = 0;
    bool FLeftSizing = false;
    bool FSizeChanging = false;
    bool FPosChanging = false;
    TScrollBarSteps FSteps;
    std::int32_t FTimerCount = 0;
    std::unique_ptr<TRepeatTimer> FScrollTimer;
    TWhichButton FButtonPressed = TWhichButton::wbNone;
    std::array<double, 2> FCursorPositions{0, 1};
    bool FShowVCursors = false;
    bool FEndButtons = false;
    bool FExtendedSliderMidSection = false;
    bool FDestroying = false;
    std::unique_ptr<QMenu> FPopupMenu;
};

} // namespace kelvara
