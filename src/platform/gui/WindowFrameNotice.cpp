/*
 * Narrows a native event down to a window id: only a property notification for the frame extents
 * atom gives a window, every other path gives 0. The tests on the event itself come first, so the
 * X server is asked for the atom only once a property change arrives.
 */
#include "platform/gui/WindowFrameNotice.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace kelvara {

namespace {

xcb_atom_t FrameExtentsAtom(xcb_connection_t *connection)
{
    // Asked once per connection.
    static xcb_connection_t *askedOf = nullptr;
    static xcb_atom_t atom = XCB_ATOM_NONE;
    if (askedOf != connection) {
        constexpr const char *Name = "_NET_FRAME_EXTENTS";
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection, /*only_if_exists=*/0, std::strlen(Name), Name);
        // Waits for the server's answer; the reply belongs to the caller, hence the free below.
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        atom = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        askedOf = connection;
    }
    return atom;
}

} // namespace

std::uint64_t FrameChangedWindow(const QByteArray &eventType, const void *message)
{
    if (message == nullptr || eventType != "xcb_generic_event_t") {
        return 0;
    }
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks an event that a client sent with SendEvent; masked off, such a
    // notification counts too.
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) {
        return 0;
    }
    auto *x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) {
        return 0;
    }
    const auto *notify = static_cast<const xcb_property_notify_event_t *>(message);
    const xcb_atom_t atom = FrameExtentsAtom(x11->connection());
    return atom != XCB_ATOM_NONE && notify->atom == atom ? notify->window : 0;
}

} // namespace kelvara
