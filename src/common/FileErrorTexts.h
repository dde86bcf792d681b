#pragma once

#include "platform/rtl/Exception.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <exception>

namespace kelvara {

// The messages about a file the user asked for that could not be created, from the text
// table: the text `textID` names the file's full path in quotes, and the system's reason
// follows as in every message about a file the system refused (FileErrorText):
//   The file "/data/new.jxs" could not be created. No such file or directory
// Main thread (the text table).
inline constexpr std::uint32_t FileNotCreatedTextID = 0x100119;

// `errorCode` is errno when the system refused the file, 0 when something else failed
// (the text alone).
WideString FileNotCreatedText(std::uint32_t textID, const WideString &fileName, int errorCode);
EFCreateError FileNotCreatedError(std::uint32_t textID, const WideString &fileName, int errorCode);

// The error of a save that failed with `cause`: a file the system would not create
// (EFCreateError with a reason) as above; any other failure's message follows on a line
// of its own; without a cause (nullptr) the text alone.
EFCreateError
FileNotSavedError(std::uint32_t textID, const WideString &fileName, const std::exception *cause);

} // namespace kelvara
