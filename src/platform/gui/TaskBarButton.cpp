#include "platform/gui/TaskBarButton.h"

#include "platform/gui/WindowManagerStateRules.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>
#include <xcb/xcb.h>

namespace kelvara {

namespace {

xcb_atom_t InternedAtom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, /*only_if_exists=*/0, std::strlen(name), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) {
        return XCB_ATOM_NONE;
    }
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// The states of a window that is not mapped, as its client keeps them.
std::vector<xcb_atom_t>
WindowStates(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t stateAtom)
{
    std::vector<xcb_atom_t> states;
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, /*_delete=*/0, window, stateAtom, XCB_ATOM_ATOM, 0, 1024);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (reply == nullptr) {
        return states;
    }
    if (reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        states.assign(atoms, atoms + xcb_get_property_value_length(reply) / sizeof(xcb_atom_t));
    }
    std::free(reply);
    return states;
}

xcb_connection_t *X11Connection(const QWindow &window)
{
    auto *x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    if (x11 == nullptr || window.handle() == nullptr) {
        return nullptr;
    }
    return x11->connection();
}

// The state in the window's WM_STATE (0 withdrawn, also without the property, 1 normal,
// 3 iconic); -1 where it cannot be read.
std::int64_t WindowManagerState(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t atom)
{
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, /*_delete=*/0, window, atom, atom, 0, 2);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (reply == nullptr) {
        return -1;
    }
    // The connection hands over the header and the words the reply announces.
    const std::int64_t state = WindowManagerStateOfReply(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t *>(reply),
                                      sizeof *reply + std::size_t{reply->length} * 4),
        atom);
    std::free(reply);
    return state;
}

} // namespace

std::optional<TWindowStateNotice>
WindowStateNotice(const QWindow &window, const QByteArray &eventType, const void *message)
{
    if (message == nullptr || eventType != "xcb_generic_event_t") {
        return std::nullopt;
    }
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) {
        return std::nullopt;
    }
    xcb_connection_t *connection = X11Connection(window);
    if (connection == nullptr) {
        return std::nullopt;
    }
    const auto *notify = static_cast<const xcb_property_notify_event_t *>(message);
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (notify->window != id) {
        return std::nullopt;
    }
    // Asked once per connection: a window hears of every property that changes.
    static xcb_connection_t *askedOf = nullptr;
    static xcb_atom_t stateAtom = XCB_ATOM_NONE;
    if (askedOf != connection) {
        stateAtom = InternedAtom(connection, "WM_STATE");
        askedOf = connection;
    }
    if (stateAtom == XCB_ATOM_NONE || notify->atom != stateAtom) {
        return std::nullopt;
    }
    TWindowStateNotice notice;
    notice.Deleted = notify->state == XCB_PROPERTY_DELETE;
    // The connection widens the serial of every event it hands over to its own count.
    notice.Serial = event->full_sequence;
    // The notice may be old: the property as it is now decides.
    notice.State = WindowManagerState(connection, id, stateAtom);
    return notice;
}

std::uint32_t WindowSystemSerial(QWindow &window)
{
    xcb_connection_t *connection = X11Connection(window);
    if (connection == nullptr) {
        return 0;
    }
    const std::uint32_t serial = xcb_no_operation(connection).sequence;
    // Sent now, so that the server handles it with the requests before it.
    xcb_flush(connection);
    return serial;
}

void MapWindowAgain(QWindow &window)
{
    xcb_connection_t *connection = X11Connection(window);
    if (connection == nullptr) {
        return;
    }
    xcb_map_window(connection, static_cast<xcb_window_t>(window.winId()));
    xcb_flush(connection);
}

void SetTaskBarButton(QWindow &window, bool shown)
{
    xcb_connection_t *connection = X11Connection(window);
    if (connection == nullptr) {
        return;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t stateAtom = InternedAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipAtom = InternedAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (stateAtom == XCB_ATOM_NONE || skipAtom == XCB_ATOM_NONE) {
        return;
    }
    if (window.isVisible()) {
        // A mapped window's states belong to the window manager: the client asks it.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = stateAtom;
        message.data.data32[0] = shown ? 0 : 1; // remove, add
        message.data.data32[1] = skipAtom;
        message.data.data32[2] = 0;
        message.data.data32[3] = 1; // from an application
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_send_event(connection,
                       /*propagate=*/0,
                       root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
    } else {
        // Qt merges its own states into these when it maps the window.
        std::vector<xcb_atom_t> states = WindowStates(connection, id, stateAtom);
        std::erase(states, skipAtom);
        if (!shown) {
            states.push_back(skipAtom);
        }
        xcb_change_property(connection,
                            XCB_PROP_MODE_REPLACE,
                            id,
                            stateAtom,
                            XCB_ATOM_ATOM,
                            32,
                            static_cast<std::uint32_t>(states.size()),
                            states.data());
    }
    xcb_flush(connection);
}

} // namespace kelvara
