#pragma once

#include <string>

namespace kelvara {

// The system's text for errno value `errorCode` ("No space left on device"), in English
// as the C library gives it; "Unknown error <n>" for a value it does not know. Safe on any
// thread: the disk writers' threads put reasons into their reports.
std::string SystemErrorText(int errorCode);

// Why a write to a file moved fewer bytes than asked: `error` is errno after a call that
// failed, 0 after one that took no byte without an error, which a file does only when its
// disk is full (ENOSPC). Every writer of files decides its reason here.
int ShortWriteReason(int error) noexcept;

} // namespace kelvara
