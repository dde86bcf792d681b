#pragma once

#include "instruments/devicelist/TDeviceList.h"
#include "support/LockedChunkFile.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

namespace kelvara::testing {

// The open oscilloscopes of the device list, combined or single.
inline std::vector<TComPtr<IInterface>> OpenScopes()
{
    return GetDeviceList().GetOpenDevices({TDeviceKind::dkScope});
}

// Presses `key` with `modifiers` on `target`. The application takes the modifiers of the last
// key pressed as those held down; a press without modifiers elsewhere lets them go again, or
// later tests would see Ctrl still held.
inline void PressKey(QWidget &target, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&target, &press);
    QWidget elsewhere;
    QKeyEvent letGo(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier);
    QApplication::sendEvent(&elsewhere, &letGo);
}

} // namespace kelvara::testing
