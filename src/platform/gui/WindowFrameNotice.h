#pragma once

#include <cstdint>

class QByteArray;

namespace kelvara {

// The native window whose frame the window manager has changed, as a native event of the
// application says (`eventType` and `message` as a QAbstractNativeEventFilter gets them): on
// an X server a change of the window's _NET_FRAME_EXTENTS, which the manager writes once it
// has put its frame around the window, possibly only after mapping it. Qt reads the new frame
// after the filters have seen the event. 0 for every other event and on other platforms. Main
// thread.
std::uint64_t FrameChangedWindow(const QByteArray &eventType, const void *message);

} // namespace kelvara
