#pragma once

#include "chunkfiles/TDataCipher.h"
#include "instruments/devicelist/TDeviceList.h"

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

// The chunk file `content` as an encrypted file that opens only with `password`.
inline std::string LockedChunkFile(std::string content, const AnsiString &password)
{
    TDataCipher(password, TDataCipher::TDirection::Encipher)
        .Process(content.data(), content.size());
    const auto chunk = [](const std::string &id, const std::string &data) {
        const auto size = static_cast<std::uint32_t>(data.size());
        const char length[] = {static_cast<char>(size),
                               static_cast<char>(size >> 8),
                               static_cast<char>(size >> 16),
                               static_cast<char>(size >> 24)};
        return id + std::string(length, 4) + data + (size % 2 ? std::string(1, '\0') : "");
    };
    return chunk("RIFF", "ENCR" + chunk("DATA", content));
}

} // namespace kelvara::testing
