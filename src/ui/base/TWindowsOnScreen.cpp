/*
 * Watches the application's events and corrects the size or place of top-level windows that do not
 * fit their screen. Each event of interest goes through the same round: read the window's stage
 * from its property, let TScreenFitSteps turn the event into a new stage and a TScreenFit, store
 * the stage, then apply the fit. Widget events, QWindow events and native frame notices all feed
 * that one stage. Program moves and frame notices are put off to the event loop, where the
 * window's frame and state are read afresh. ResizeWindowOnScreen works apart from the stages and
 * shares only the frame estimate with them.
 */
#include "ui/base/TWindowsOnScreen.h"

#include "platform/gui/QtRects.h"
#include "platform/gui/WindowFrameNotice.h"
#include "platform/rtl/CategoryLog.h"
#include "ui/base/ScreenFitSteps.h"
#include "ui/base/ToolWindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <memory>
#include <string>

namespace kelvara {

namespace {

// The window's dynamic property that keeps its TScreenFitSteps stage.
constexpr const char *StageProperty = "kelvaraScreenFitStage";

constexpr Qt::WindowStates LargeStates = Qt::WindowMaximized | Qt::WindowFullScreen;

bool IsNormal(const QWidget &widget)
{
    return (widget.windowState() & (LargeStates | Qt::WindowMinimized)) == 0;
}

TScreenFitSteps StepsOf(const QWidget &widget)
{
    // A window without the property yields an invalid variant, so `known` stays false and the
    // window starts with fresh steps.
    bool known = false;
    const int stage = widget.property(StageProperty).toInt(&known);
    return known ? TScreenFitSteps(static_cast<TScreenFitSteps::TStage>(stage)) : TScreenFitSteps();
}

void KeepSteps(QWidget &widget, const TScreenFitSteps &steps)
{
    // Setting a dynamic property sends the widget an event, so it is written only when the stage
    // differs.
    if (StepsOf(widget).Stage() != steps.Stage()) {
        widget.setProperty(StageProperty, static_cast<int>(steps.Stage()));
    }
}

TFrameMargins MarginsOf(const QWindow *window)
{
    const QMargins m = window != nullptr ? window->frameMargins() : QMargins();
    return {m.left(), m.top(), m.right(), m.bottom()};
}

bool IsFramed(const QWindow *window)
{
    // Null margins, all four zero, are taken to mean that the window manager has not framed the
    // window yet.
    return window != nullptr && !window->frameMargins().isNull();
}

// The widget whose top-level window `window` is; nil for a window of no widget or one not
// made yet.
QWidget *WidgetOf(const QWindow &window)
{
    // Tested before winId(), which would otherwise create the platform window as a side effect of
    // the question.
    if (window.handle() == nullptr) {
        return nullptr;
    }
    QWidget *widget = QWidget::find(window.winId());
    return widget != nullptr && widget->windowHandle() == &window ? widget : nullptr;
}

const QScreen *ScreenOf(const QWidget &widget, const QRect &frame)
{
    // The centre decides for a window that lies across two screens. When it lies on no screen at
    // all, the widget's own screen is used.
    if (const QScreen *screen = QGuiApplication::screenAt(frame.center())) {
        return screen;
    }
    return widget.screen();
}

std::string PlaceText(const QRect &r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width())
           + "x" + std::to_string(r.height());
}

void Fit(QWidget &widget, TScreenFit fit)
{
    if (fit == TScreenFit::None) {
        return;
    }
    const QRect client = widget.geometry();
    const TPoint minimum{widget.minimumWidth(), widget.minimumHeight()};
    // Changes the size alone and works with an estimated frame. With margins of 4 left, right and
    // bottom and 30 on top, a client of 1000x900 on an available area of 1280x800 has a frame of
    // 1008x934; that is cut to 1008x800, which leaves a client of 1000x766, provided the minimum
    // height is no larger.
    if (fit == TScreenFit::Size) {
        const QScreen *screen = widget.screen();
        if (screen == nullptr) {
            return;
        }
        const TPoint size = FitClientSizeOnScreen({client.width(), client.height()},
                                                  LikelyFrameMargins(widget),
                                                  minimum,
                                                  RectOfQRect(screen->availableGeometry()));
        if (size.X != client.width() || size.Y != client.height()) {
            LogLine("windows",
                    "sized to its screen: " + widget.windowTitle().toStdString() + " "
                        + PlaceText(client) + " to " + std::to_string(size.X) + "x"
                        + std::to_string(size.Y));
            widget.resize(size.X, size.Y);
        }
        return;
    }
    // From here on the position counts too, with the margins the window really has. With the
    // margins of the example above, a 600x400 client at 900,100 has a frame from 896 to 1504; on a
    // screen 1280 wide the frame moves to 672 and the client to 676,100.
    const TFrameMargins margins = MarginsOf(widget.windowHandle());
    const QRect frame =
        client.marginsAdded({margins.Left, margins.Top, margins.Right, margins.Bottom});
    const QScreen *screen = ScreenOf(widget, frame);
    if (screen == nullptr) {
        return;
    }
    const TRect fitted = FitClientOnScreen(
        RectOfQRect(client), margins, minimum, RectOfQRect(screen->availableGeometry()));
    // setGeometry raises move and resize events that come back to this filter, so a window that
    // already fits must be left untouched.
    if (fitted != RectOfQRect(client)) {
        const QRect inside(fitted.Left, fitted.Top, fitted.Width(), fitted.Height());
        LogLine("windows",
                "placed inside its screen: " + widget.windowTitle().toStdString() + " "
                    + PlaceText(client) + " to " + PlaceText(inside));
        widget.setGeometry(inside);
    }
}

// What the event to the top-level widget says for its steps.
TScreenFit WidgetNotice(QWidget &widget, const QEvent &event, TScreenFitSteps &steps)
{
    switch (event.type()) {
    case QEvent::Show:
        // A spontaneous one is the window manager's showing of a minimised window again.
        return event.spontaneous() ? TScreenFit::None : steps.Shown(IsNormal(widget));
    case QEvent::Hide:
        // A spontaneous hide comes from the window system, as when the window is minimised, and
        // leaves the stage as it is.
        if (!event.spontaneous()) {
            steps.Hidden();
        }
        return TScreenFit::None;
    case QEvent::WindowStateChange:
        if (widget.isVisible()) {
            const auto &change = static_cast<const QWindowStateChangeEvent &>(event);
            return steps.StateChanged((change.oldState() & LargeStates) != 0, IsNormal(widget));
        }
        return TScreenFit::None;
    default:
        return TScreenFit::None;
    }
}

void WidgetEvent(QWidget &widget, const QEvent &event)
{
    if (TWindowsOnScreen::KeepsOnScreen(widget)) {
        TScreenFitSteps steps = StepsOf(widget);
        const TScreenFit fit = WidgetNotice(widget, event, steps);
        // Stored before Fit, whose resize or setGeometry can send events that enter this filter
        // again at once. They must find the new stage, and storing it afterwards would overwrite
        // what they stored.
        KeepSteps(widget, steps);
        Fit(widget, fit);
    }
}

// What the event to the widget's top-level window says for its steps.
TScreenFit WindowNotice(const QWindow &window,
                        const QWidget &widget,
                        const QEvent &event,
                        TScreenFitSteps &steps)
{
    switch (event.type()) {
    case QEvent::Show:
        return steps.Mapping(IsNormal(widget));
    case QEvent::Expose:
        // An expose event also comes when a window stops being visible; isExposed() tells the two
        // apart.
        return window.isExposed() ? steps.Exposed(IsFramed(&window), IsNormal(widget))
                                  : TScreenFit::None;
    case QEvent::Resize:
        return steps.Resized(IsNormal(widget));
    default:
        return TScreenFit::None;
    }
}

void WindowEvent(const QWindow &window, const QEvent &event)
{
    QWidget *widget = WidgetOf(window);
    if (widget != nullptr && TWindowsOnScreen::KeepsOnScreen(*widget)) {
        TScreenFitSteps steps = StepsOf(*widget);
        const TScreenFit fit = WindowNotice(window, *widget, event, steps);
        KeepSteps(*widget, steps);
        Fit(*widget, fit);
    }
}

// Takes the step `step` of the widget's steps from the loop, once the program and Qt have done
// with the event that calls for it, with the frame and state the window has then.
void StepLater(QWidget &widget, TScreenFit (TScreenFitSteps::*step)(bool framed, bool normal))
{
    // The widget is the timer's context, so the call is dropped if the widget is destroyed first
    // and the captured pointer is not used after that. The stage is read inside the lambda because
    // events in between may have changed it.
    QTimer::singleShot(0, &widget, [window = &widget, step] {
        TScreenFitSteps steps = StepsOf(*window);
        const TScreenFit fit = (steps.*step)(IsFramed(window->windowHandle()), IsNormal(*window));
        KeepSteps(*window, steps);
        Fit(*window, fit);
    });
}

std::unique_ptr<TWindowsOnScreen> &InstalledWindowsOnScreen()
{
    static std::unique_ptr<TWindowsOnScreen> filter;
    return filter;
}

} // namespace

TFrameMargins LikelyFrameMargins(const QWidget &window)
{
    if (IsFramed(window.windowHandle())) {
        return MarginsOf(window.windowHandle());
    }
    // A maximised window's frame is trimmed; the main window's serves when it is the only one.
    const QWidget *fallback = nullptr;
    // Looks for another window whose frame can stand in. The first normal one ends the search;
    // otherwise a large or minimised one is remembered, and a main window replaces one remembered
    // earlier, whichever order the list has.
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other == &window || !other->isVisible() || !TWindowsOnScreen::KeepsOnScreen(*other)
            || !IsFramed(other->windowHandle())) {
            continue;
        }
        if (IsNormal(*other)) {
            return MarginsOf(other->windowHandle());
        }
        if (fallback == nullptr || qobject_cast<const QMainWindow *>(other) != nullptr) {
            fallback = other;
        }
    }
    return fallback != nullptr ? MarginsOf(fallback->windowHandle()) : TFrameMargins{};
}

bool TWindowsOnScreen::KeepsOnScreen(const QWidget &widget)
{
    if (!widget.isWindow() || widget.testAttribute(Qt::WA_DontShowOnScreen)) {
        return false;
    }
    // Compared as whole values, not as flags: Qt::Tool contains the bits of Qt::Popup, so a flag
    // test would leave out tool windows, which the default branch keeps.
    switch (widget.windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
    case Qt::SubWindow:
    case Qt::ForeignWindow:
        return false;
    default:
        break;
    }
    return !widget.windowFlags().testAnyFlags(Qt::FramelessWindowHint
                                              | Qt::X11BypassWindowManagerHint);
}

bool TWindowsOnScreen::eventFilter(QObject *watched, QEvent *event)
{
    // An application filter sees the events of every object in the main thread, so the type is
    // tested before any cast. The answer is false in each case: the filter observes and holds
    // nothing back.
    switch (event->type()) {
    case QEvent::Move:
        // A move that the program made (the window manager's moves come spontaneous): checked
        // once the program has done with the window for now.
        if (watched->isWidgetType() && !event->spontaneous()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && widget->isVisible() && KeepsOnScreen(*widget)) {
                StepLater(*widget, &TScreenFitSteps::MovedByProgram);
            }
        }
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
    case QEvent::Resize:
        // A widget's window hears of the widget's showing once the widget has handled it.
        if (auto *window = qobject_cast<QWindow *>(watched)) {
            WindowEvent(*window, *event);
        } else if (watched->isWidgetType()) {
            WidgetEvent(static_cast<QWidget &>(*watched), *event);
        }
        break;
    default:
        break;
    }
    return false;
}

bool TWindowsOnScreen::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    const std::uint64_t id = FrameChangedWindow(eventType, message);
    if (id == 0) {
        return false;
    }
    QWidget *widget = QWidget::find(static_cast<WId>(id));
    // The stage test keeps frame changes of windows that are not waiting for a frame from queuing
    // a step.
    if (widget != nullptr && widget->isWindow() && KeepsOnScreen(*widget)
        && StepsOf(*widget).Stage() == TScreenFitSteps::TStage::AwaitingFrame) {
        // Qt reads the new frame after the native filters: the step runs from the loop.
        StepLater(*widget, &TScreenFitSteps::FrameChanged);
    }
    return false;
}

void ResizeWindowOnScreen(QWidget &window, const QSize &size)
{
    // Margins and old frame are taken before the resize, since the growth is measured against
    // them.
    const TFrameMargins m = LikelyFrameMargins(window);
    const QRect oldFrame = window.geometry().marginsAdded({m.Left, m.Top, m.Right, m.Bottom});
    const QSize oldSize = window.size();
    window.resize(size);
    // Read back instead of using `size`, because resize() keeps to the window's minimum and
    // maximum. A hidden window, or one whose size did not change, is finished here and keeps its
    // place.
    const QSize grown = window.size();
    const QScreen *screen = window.screen();
    if (!window.isVisible() || grown == oldSize || screen == nullptr) {
        return;
    }
    const QSize frameSize = oldFrame.size() + (grown - oldSize);
    // Example: a frame at 1000, 250 wide, grows by 60 on a screen that ends at 1280. It would end
    // at 1310, 30 too far, so it moves back to 970; had it grown by only 20, it would end at 1270
    // and stay.
    const TRect frame = GrownToolWindow(RectOfQRect(oldFrame),
                                        {frameSize.width(), frameSize.height()},
                                        RectOfQRect(screen->availableGeometry()));
    if (frame.Left != oldFrame.left() || frame.Top != oldFrame.top()) {
        // Placed by its client area: Qt reads a frame's corner as the client's while the
        // window manager has not framed the window yet, and the window would land off by
        // its frame.
        const TRect client = ClientRectOfFrame(frame, m);
        window.setGeometry(client.Left, client.Top, client.Width(), client.Height());
    }
}

void InstallWindowsOnScreen(bool install)
{
    std::unique_ptr<TWindowsOnScreen> &filter = InstalledWindowsOnScreen();
    // Repeating a call with the same value does nothing, so the application holds the filter at
    // most once.
    if (install && !filter) {
        filter = std::make_unique<TWindowsOnScreen>();
        qApp->installEventFilter(filter.get());
        qApp->installNativeEventFilter(filter.get());
    } else if (!install && filter) {
        // Both registrations are taken back before reset() destroys the object they point to.
        qApp->removeNativeEventFilter(filter.get());
        qApp->removeEventFilter(filter.get());
        filter.reset();
    }
}

} // namespace kelvara
