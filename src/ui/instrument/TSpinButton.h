#pragma once

#include "platform/messages/TJxTimerOneShot.h"
#include "ui/instrument/core/TValueControlModel.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QLabel;

namespace kelvara {

// The rotary knob of the dock bars: a 24 × 24 picture ("DIAL24") with a pointer that turns
// clockwise from the lower left (minimum) through straight up to the lower right (maximum),
// yellow when enabled and silver when disabled. Drag it up or down, or turn the wheel, to
// change the value; a plain left click asks for its context menu (OnContextPopup, at the
// click's point). While the user turns it, a small frameless hint above it shows the value
// in percent, hidden HintTime ms after the last change; pausing over it shows the same hint
// in place of the usual tool tip. The value logic is TSpinButtonModel. Main thread.
class TSpinButton : public QWidget
{
public:
    explicit TSpinButton(QWidget *parent = nullptr);
    ~TSpinButton() override;

    TSpinButtonModel &Model() noexcept { return FModel; }
    double Value() const noexcept { return FModel.Value(); }
    void SetValue(double value) { FModel.SetValue(value); }
    THintMode HintMode() const noexcept { return FModel.HintMode; }
    void SetHintMode(THintMode value) noexcept { FModel.HintMode = value; }
    std::int32_t HintTime() const noexcept
    {
        return static_cast<std::int32_t>(FHintTimer.Interval());
    }
    void SetHintTime(std::int32_t ms) { FHintTimer.SetInterval(ms); }

    // The value changed (by the user or by SetValue).
    std::function<void(TSpinButton &)> OnValueChanged;
    // May replace the hint text (short hint "|" long hint).
    std::function<void(TSpinButton &, WideString &hint)> OnFillHint;
    // A click asks for the context menu at `point` (client coordinates); set `handled` when
    // a menu was shown.
    std::function<void(TSpinButton &, QPoint point, bool &handled)> OnContextPopup;

    // The knob's centre and pointer length of its present size.
    const TKnobGeometry &Geometry() const noexcept { return FGeometry; }
    // The hint window while it shows; nil before the first display.
    QLabel *HintWindow() const noexcept { return FHintWindow; }
    // Shows the value hint above the knob and restarts its timer.
    void ShowValueHint();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    TSpinButtonModel FModel;
    TKnobGeometry FGeometry;
    QImage FPicture;
    QLabel *FHintWindow = nullptr;
    TJxTimerOneShot FHintTimer;
};

} // namespace kelvara
