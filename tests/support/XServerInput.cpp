/*
 * Drives an X server through a connection of its own, faking pointer and keyboard input and
 * reading window state back. Requests to the window manager go out as events on the root window,
 * and its answers are read from window properties, attributes or map events. The waits come in two
 * kinds: some listen on the connection while the program's loop stands still, one runs the Qt
 * loop. Methods that use the connection need an input whose Unusable is empty. A second class
 * stops the window manager for its lifetime, under the guard of a forked process.
 */
#include "support/XServerInput.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QRect>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <poll.h>
#include <string_view>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kelvara::testing {

// Leaves the reason in FUnusable instead of throwing, so the caller must ask Unusable before
// driving anything. After the first two failures FDisplay is null; without the test extension the
// connection is open and the destructor closes it.
TXServerInput::TXServerInput()
{
    if (!OnXServer()) {
        FUnusable = "the program does not run on an X server";
        return;
    }
    // This connection is separate from Qt's, so the event selections and the queue used here do
    // not take events from the program.
    FDisplay = XOpenDisplay(nullptr);
    // A window asked of may be gone (closed by the program, say): the request answers nothing
    // instead of ending the process.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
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
    // The server fills these in; actualType stays None when the window has no such property or the
    // request fails.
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
    // For a property of another type the server reports that type and hands over no items, so type
    // and format are both checked before the data is read as longs. Xlib stores 32-bit items as
    // longs even where a long has 64 bits, hence the pointer type.
    if (status == Success && actualType == type && format == 32 && data != nullptr) {
        const auto *longs = reinterpret_cast<const unsigned long *>(data);
        items.assign(longs, longs + count);
    }
    // Xlib allocates the data even for an empty property, so it is freed whether or not the items
    // were taken.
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

// Goes from the root window to the manager's own window and reads the process number there.
// Answers 0 when either step gives nothing, which TWindowManagerPause takes as no process to stop.
std::int64_t TXServerInput::WindowManagerProcess() const
{
    const Atom check = XInternAtom(FDisplay, "_NET_SUPPORTING_WM_CHECK", False);
    const std::vector<unsigned long> windows =
        XWindowPropertyItems(FDisplay, DefaultRootWindow(FDisplay), check, XA_WINDOW, 1);
    if (windows.size() != 1) {
        return 0;
    }
    const Atom pid = XInternAtom(FDisplay, "_NET_WM_PID", False);
    std::vector<unsigned long> process =
        XWindowPropertyItems(FDisplay, static_cast<Window>(windows[0]), pid, XA_CARDINAL, 1);
    if (process.empty()) {
        // Openbox names its process on the root window.
        const Atom openbox = XInternAtom(FDisplay, "_OPENBOX_PID", False);
        process =
            XWindowPropertyItems(FDisplay, DefaultRootWindow(FDisplay), openbox, XA_CARDINAL, 1);
    }
    return process.size() == 1 ? static_cast<std::int64_t>(process[0]) : 0;
}

// Compares atoms, not text. XInternAtom with False creates a name the server does not know yet, so
// an unknown state is simply not found among those held.
bool TXServerInput::HasWindowState(std::uint64_t window, const char *state) const
{
    const Atom states = XInternAtom(FDisplay, "_NET_WM_STATE", False);
    const Atom wanted = XInternAtom(FDisplay, state, False);
    const std::vector<unsigned long> held =
        XWindowPropertyItems(FDisplay, static_cast<Window>(window), states, XA_ATOM, 1024);
    return std::find(held.begin(), held.end(), wanted) != held.end();
}

// A mapped window below an unmapped ancestor is IsUnviewable and answers false here, and so does a
// window that is gone.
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
    SendToWindowManager(event);
}

// The event goes to the clients that selected either substructure mask on the root window, as a
// window manager does. The sync returns once the server has processed the request, not once the
// manager has acted on it.
void TXServerInput::SendToWindowManager(_XEvent &event) const
{
    XSendEvent(FDisplay,
               DefaultRootWindow(FDisplay),
               False,
               SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XSync(FDisplay, False);
}

void TXServerInput::WithdrawAsAnotherClient(std::uint64_t window) const
{
    // The real unmapping comes first, then the synthetic event; the sync at the end of
    // SendToWindowManager covers both requests.
    XUnmapWindow(FDisplay, static_cast<Window>(window));
    SendWithdrawal(window);
}

std::int64_t TXServerInput::WindowManagerState(std::uint64_t window) const
{
    const Atom state = XInternAtom(FDisplay, "WM_STATE", False);
    // The property WM_STATE has the atom WM_STATE as its type too, so the same atom is passed
    // twice. Its first item is the state, the second an icon window.
    const std::vector<unsigned long> items =
        XWindowPropertyItems(FDisplay, static_cast<Window>(window), state, state, 2);
    return items.empty() ? -1 : static_cast<std::int64_t>(items[0]);
}

// Only one window is watched at a time. The counter restarts at zero, and the closing sync empties
// the whole queue, so unmappings from before the call are not counted.
void TXServerInput::Watch(std::uint64_t window)
{
    if (FWatched != 0) {
        XSelectInput(FDisplay, static_cast<Window>(FWatched), NoEventMask);
    }
    FWatched = window;
    FUnmappings = 0;
    XSelectInput(FDisplay, static_cast<Window>(window), StructureNotifyMask | PropertyChangeMask);
    // What came of the window watched before goes.
    XSync(FDisplay, True);
}

bool TXServerInput::WaitWithoutLoop(const std::function<bool()> &done,
                                    std::chrono::milliseconds timeout)
{
    // Drains the queue down to the last event, counting the unmappings of the watched window.
    // Property changes are read and dropped: they only serve to wake the poll, after which done is
    // asked again.
    const auto read = [this] {
        while (XPending(FDisplay) > 0) {
            XEvent event{};
            XNextEvent(FDisplay, &event);
            if (event.type == UnmapNotify && event.xunmap.window == FWatched) {
                ++FUnmappings;
            }
        }
    };
    // Events that already arrived are counted before done is asked for the first time.
    read();
    QDeadlineTimer deadline(timeout.count());
    // The condition is asked before the deadline, so the last read is still judged before the wait
    // gives up. With 5000 ms left the poll below sleeps at most 50 ms, with 20 ms left at most 20.
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // Not every change comes as an event of the window (its frame may be unmapped
        // instead): it is asked again now and then.
        pollfd connection{ConnectionNumber(FDisplay), POLLIN, 0};
        (void)poll(
            &connection, 1, static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, 50)));
        read();
    }
    return true;
}

// Climbs from the window to its frame, then searches down from the frame for small squares above
// the client area. The usual tree is root, frame, title bar, button, with the client window
// elsewhere in the frame.
std::optional<QPoint> TXServerInput::FrameButton(std::uint64_t window, int fromRight) const
{
    const Window root = DefaultRootWindow(FDisplay);
    // The children of `parent`, none where it cannot be asked.
    const auto children = [this](Window parent) {
        Window rootOut = 0;
        Window parentOut = 0;
        Window *list = nullptr;
        unsigned int count = 0;
        std::vector<Window> found;
        if (XQueryTree(FDisplay, parent, &rootOut, &parentOut, &list, &count) != 0) {
            found.assign(list, list + count);
        }
        if (list != nullptr) {
            XFree(list);
        }
        return std::pair{found, parentOut};
    };
    // The frame: the window's ancestor just below the root.
    Window frame = static_cast<Window>(window);
    // A parent of 0 means that the query failed or the root itself was asked; either way the climb
    // ends with the last window reached.
    for (;;) {
        const Window parent = children(frame).second;
        if (parent == 0 || parent == root) {
            break;
        }
        frame = parent;
    }
    // The window lies directly below the root, so no manager has framed it and there is no title
    // bar to search.
    if (frame == static_cast<Window>(window)) {
        return std::nullopt;
    }
    // Absolute rectangle of a viewable window; none for one not shown.
    const auto shown = [this, root](Window w) -> std::optional<QRect> {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(FDisplay, w, &attributes) == 0
            || attributes.map_state != IsViewable) {
            return std::nullopt;
        }
        int x = 0;
        int y = 0;
        Window child = 0;
        // Attributes give a position relative to the parent, so the window's own corner is
        // translated to root coordinates, which makes button and client comparable.
        XTranslateCoordinates(FDisplay, w, root, 0, 0, &x, &y, &child);
        return QRect(x, y, attributes.width, attributes.height);
    };
    const std::optional<QRect> client = shown(static_cast<Window>(window));
    if (!client) {
        return std::nullopt;
    }
    // The buttons: square windows two levels below the frame, above the window's own area.
    std::vector<QRect> buttons;
    for (const Window part : children(frame).first) {
        for (const Window candidate : children(part).first) {
            const std::optional<QRect> area = shown(candidate);
            // QRect's bottom is the last row inside: a button at y 100 and 20 high ends at 119 and
            // passes for a client that starts at 120.
            if (area && area->width() == area->height() && area->width() >= 6
                && area->bottom() < client->top()) {
                buttons.push_back(*area);
            }
        }
    }
    // Right-most first: with left edges at 700, 720 and 740, index 0 is the button at 740 and
    // index 3 gives none.
    std::sort(buttons.begin(), buttons.end(), [](const QRect &a, const QRect &b) {
        return a.left() > b.left();
    });
    if (fromRight < 0 || static_cast<std::size_t>(fromRight) >= buttons.size()) {
        return std::nullopt;
    }
    return buttons[static_cast<std::size_t>(fromRight)].center();
}

std::int64_t TXServerInput::WindowDesktop(std::uint64_t window) const
{
    const Atom desktop = XInternAtom(FDisplay, "_NET_WM_DESKTOP", False);
    const std::vector<unsigned long> items =
        XWindowPropertyItems(FDisplay, static_cast<Window>(window), desktop, XA_CARDINAL, 1);
    return items.empty() ? -1 : static_cast<std::int64_t>(items[0]);
}

std::int64_t TXServerInput::CurrentDesktop() const
{
    const Atom current = XInternAtom(FDisplay, "_NET_CURRENT_DESKTOP", False);
    const std::vector<unsigned long> items =
        XWindowPropertyItems(FDisplay, DefaultRootWindow(FDisplay), current, XA_CARDINAL, 1);
    return items.empty() ? -1 : static_cast<std::int64_t>(items[0]);
}

void TXServerInput::SendToDesktop(std::uint64_t window, std::uint32_t desktop) const
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(window);
    event.xclient.message_type = XInternAtom(FDisplay, "_NET_WM_DESKTOP", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(desktop);
    event.xclient.data.l[1] = 2; // from a pager
    SendToWindowManager(event);
}

bool TXServerInput::WaitUntilMapped(std::uint64_t window, std::chrono::milliseconds timeout) const
{
    return WaitForMapState(window, /*mapped=*/true, timeout);
}

bool TXServerInput::WaitUntilUnmapped(std::uint64_t window, std::chrono::milliseconds timeout) const
{
    return WaitForMapState(window, /*mapped=*/false, timeout);
}

// Reads the state once and after that goes by the map and unmap events. IsUnviewable counts as
// mapped here, unlike in Viewable, because the window's own mapping is what matters. A window that
// cannot be asked counts as neither, so the wait goes on.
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
    // This connection has a single event mask for each window, so this also ends a Watch of the
    // same window; call Watch after this wait, not before.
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
    // Screen -1 means the one the pointer is on, and CurrentTime is 0, which XTest takes as no
    // delay.
    XTestFakeMotionEvent(FDisplay, -1, screen.x(), screen.y(), CurrentTime);
    // MoveInSteps starts from this position. It follows only the moves made through this object,
    // not those of a real mouse.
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
    // Kept before the loop, since each MoveTo changes FAt.
    const QPoint from = FAt;
    for (int step = 1; step <= steps; ++step) {
        // Multiplying before dividing rounds only once for each step and makes the last step land
        // exactly on the target. From 0 to 10 in 4 steps gives 3, 5, 8 and 10. With zero steps the
        // pointer does not move.
        MoveTo(from + (to - from) * step / steps);
        if (between) {
            between();
        }
    }
}

void TXServerInput::KeyOf(const char *name, bool down)
{
    // A key code stands for the key, not for its shifted symbol, so Shift has to be pressed
    // separately. There is no sync here; Key syncs once after its whole sequence.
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
    // Each round pumps, asks done and only then looks at the time, so even a zero timeout gives
    // done one chance after one pump.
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

TWindowManagerPause::TWindowManagerPause(const TXServerInput &input)
{
    const std::int64_t manager = input.WindowManagerProcess();
    // The number is passed to kill, where 0 and negative values address groups of processes and 1
    // is the init process. Stopping the own process would hang the test, and a number beyond pid_t
    // would be cut to another one.
    if (manager <= 1 || manager == getpid() || manager > std::numeric_limits<pid_t>::max()) {
        FUnusable = "the window manager names no process of its own";
        return;
    }
    FManager = static_cast<int>(manager);
    // The watch goes on with the manager should this process end before the pause does.
    const pid_t watch = fork();
    if (watch == 0) {
        timespec wait{5, 0};
        // A signal can end the sleep early; nanosleep then writes the remaining time back and the
        // loop sleeps only the rest of the five seconds.
        while (nanosleep(&wait, &wait) != 0) {
        }
        kill(FManager, SIGCONT);
        // Leaves without running the exit handlers and destructors copied from the test process,
        // such as those of the X connection.
        _exit(0);
    }
    if (watch < 0) {
        FUnusable = "no process to watch the pause";
        // With FManager at 0 the destructor sends no signal to a manager that was never stopped.
        FManager = 0;
        return;
    }
    FWatch = watch;
    if (kill(FManager, SIGSTOP) != 0) {
        FUnusable = "the window manager could not be stopped";
    }
}

TWindowManagerPause::~TWindowManagerPause()
{
    if (FManager > 1) {
        // The manager is continued before the watcher is ended, so one of the two is there to wake
        // it throughout.
        kill(FManager, SIGCONT);
    }
    if (FWatch > 0) {
        kill(FWatch, SIGKILL);
        // Collects the ended child, which would otherwise remain as a zombie until the test
        // process exits.
        waitpid(FWatch, nullptr, 0);
    }
}

// The order matters: the window manager is asked only once the connection is known to work. When
// the connection or the manager is what fails, input still holds the object made here, so callers
// go by the returned text and not by whether input is set.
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
    // Only the exact text 1 counts; an unset variable or another value leaves the walk optional.
    return required != nullptr && std::string_view(required) == "1";
}

} // namespace kelvara::testing
