#include "support/XServerInput.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <cstdlib>
#include <poll.h>
#include <string_view>
#include <vector>

namespace kelvara::testing {

TXServerInput::TXServerInput()
{
    if (!OnXServer()) {
        FUnusable = "the program does not run on an X server";
        return;
    }
    FDisplay = XOpenDisplay(nullptr);
    if (FDisplay == nullptr) {
        FUnusable = "no connection to the X server";
        return;
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (XTestQueryExtension(FDisplay, &eventBase, &errorBase, &major, &minor) == 0) {
        FUnusable = "the X server has no test extension";
    }
}

TXServerInput::~TXServerInput()
{
    if (FDisplay != nullptr) {
        XCloseDisplay(FDisplay);
    }
}

bool TXServerInput::OnXServer()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

namespace {

// The 32-bit items of a window's property of the type `type`, as Xlib hands them (as longs);
// none when the window has no such property.
std::vector<unsigned long>
XWindowPropertyItems(Display *display, Window window, Atom property, Atom type, long most)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    const int status = XGetWindowProperty(display,
                                          window,
                                          property,
                                          0,
                                          most,
                                          False,
                                          type,
                                          &actualType,
                                          &format,
                                          &count,
                                          &after,
                                          &data);
    std::vector<unsigned long> items;
    if (status == Success && actualType == type && format == 32 && data != nullptr) {
        const auto *longs = reinterpret_cast<const unsigned long *>(data);
        items.assign(longs, longs + count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return items;
}

} // namespace

bool TXServerInput::WindowManagerRuns() const
{
    const Atom check = XInternAtom(FDisplay, "_NET_SUPPORTING_WM_CHECK", False);
    return XWindowPropertyItems(FDisplay, DefaultRootWindow(FDisplay), check, XA_WINDOW, 1).size()
           == 1;
}

bool TXServerInput::HasWindowState(std::uint64_t window, const char *state) const
{
    const Atom states = XInternAtom(FDisplay, "_NET_WM_STATE", False);
    const Atom wanted = XInternAtom(FDisplay, state, False);
    const std::vector<unsigned long> held =
        XWindowPropertyItems(FDisplay, static_cast<Window>(window), states, XA_ATOM, 1024);
    return std::find(held.begin(), held.end(), wanted) != held.end();
}

bool TXServerInput::Viewable(std::uint64_t window) const
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(FDisplay, static_cast<Window>(window), &attributes) != 0
           && attributes.map_state == IsViewable;
}

void TXServerInput::SendWithdrawal(std::uint64_t window) const
{
    XEvent event{};
    event.xunmap.type = UnmapNotify;
    event.xunmap.event = DefaultRootWindow(FDisplay);
    event.xunmap.window = static_cast<Window>(window);
    event.xunmap.from_configure = False;
    XSendEvent(FDisplay,
               DefaultRootWindow(FDisplay),
               False,
               SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XSync(FDisplay, False);
}

bool TXServerInput::WaitUntilMapped(std::uint64_t window, std::chrono::milliseconds timeout) const
{
    return WaitForMapState(window, /*mapped=*/true, timeout);
}

bool TXServerInput::WaitUntilUnmapped(std::uint64_t window, std::chrono::milliseconds timeout) const
{
    return WaitForMapState(window, /*mapped=*/false, timeout);
}

bool TXServerInput::WaitForMapState(std::uint64_t window,
                                    bool mapped,
                                    std::chrono::milliseconds timeout) const
{
    const auto id = static_cast<Window>(window);
    // Selected before the state is read, so that no change between goes unseen.
    XSelectInput(FDisplay, id, StructureNotifyMask);
    XWindowAttributes attributes{};
    bool done = XGetWindowAttributes(FDisplay, id, &attributes) != 0
                && (attributes.map_state != IsUnmapped) == mapped;
    QDeadlineTimer deadline(timeout.count());
    while (!done && !deadline.hasExpired()) {
        pollfd connection{ConnectionNumber(FDisplay), POLLIN, 0};
        (void)poll(&connection, 1, static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)));
        while (!done && XPending(FDisplay) > 0) {
            XEvent event{};
            XNextEvent(FDisplay, &event);
            done = mapped ? event.type == MapNotify && event.xmap.window == id
                          : event.type == UnmapNotify && event.xunmap.window == id;
        }
    }
    XSelectInput(FDisplay, id, NoEventMask);
    // The events of the window still queued go with the selection.
    XSync(FDisplay, True);
    return done;
}

void TXServerInput::Sync()
{
    XSync(FDisplay, False);
}

void TXServerInput::MoveTo(QPoint screen)
{
    XTestFakeMotionEvent(FDisplay, -1, screen.x(), screen.y(), CurrentTime);
    FAt = screen;
    Sync();
}

void TXServerInput::Press(std::uint32_t button)
{
    XTestFakeButtonEvent(FDisplay, button, True, CurrentTime);
    Sync();
}

void TXServerInput::Release(std::uint32_t button)
{
    XTestFakeButtonEvent(FDisplay, button, False, CurrentTime);
    Sync();
}

void TXServerInput::Click(QPoint screen, std::uint32_t button)
{
    MoveTo(screen);
    Press(button);
    Release(button);
}

void TXServerInput::MoveInSteps(QPoint to, int steps, const std::function<void()> &between)
{
    const QPoint from = FAt;
    for (int step = 1; step <= steps; ++step) {
        MoveTo(from + (to - from) * step / steps);
        if (between) {
            between();
        }
    }
}

void TXServerInput::KeyOf(const char *name, bool down)
{
    const KeyCode code = XKeysymToKeycode(FDisplay, XStringToKeysym(name));
    XTestFakeKeyEvent(FDisplay, code, down ? True : False, CurrentTime);
}

void TXServerInput::Key(const char *name, bool shift)
{
    if (shift) {
        KeyOf("Shift_L", /*down=*/true);
    }
    KeyOf(name, /*down=*/true);
    KeyOf(name, /*down=*/false);
    if (shift) {
        KeyOf("Shift_L", /*down=*/false);
    }
    Sync();
}

bool TXServerInput::WaitUntil(const std::function<bool()> &done,
                              const std::function<void()> &pump,
                              std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout.count());
    for (;;) {
        if (pump) {
            pump();
        }
        if (done()) {
            return true;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
}

std::string XWalkUnusable(std::optional<TXServerInput> &input)
{
    if (!TXServerInput::OnXServer()) {
        return "not on an X server";
    }
    input.emplace();
    if (!input->Unusable().empty()) {
        return input->Unusable();
    }
    if (!input->WindowManagerRuns()) {
        return "no window manager runs on the X server";
    }
    return {};
}

bool XWalkRequired()
{
    const char *required = std::getenv("KELVARA_REQUIRE_X_WALK");
    return required != nullptr && std::string_view(required) == "1";
}

} // namespace kelvara::testing
