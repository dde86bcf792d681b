#pragma once

// What several parts of the main window share.

#include "foundation/IJXObject.h"
#include "platform/rtl/CategoryLog.h"

#include <cstdint>
#include <string>

namespace kelvara::main_form {

// Names of instruments in logs and traces: short, without the instance number.
inline constexpr TNameFlags ShortNameNoNumber{TNameFlag::nfShort, TNameFlag::nfNoNumber};

// The text of the settings files' extension.
inline constexpr std::uint32_t SettingsExtensionTextID = 0x100009;

// A line of the start-up log category.
inline void StartupLog(const std::string &text)
{
    LogLine("startup", text);
}

} // namespace kelvara::main_form
