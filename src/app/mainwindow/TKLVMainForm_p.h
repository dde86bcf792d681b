#pragma once

// What several parts of the main window share.

#include "app/mainwindow/logic/MainActionTable.h"
#include "common/TUsageStatistics.h"
#include "foundation/IJXObject.h"
#include "platform/rtl/CategoryLog.h"

#include <cstdint>
#include <string>
#include <string_view>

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

// Traces the command of the main action `action` (an action of the main action table).
inline void TraceMainAction(std::string_view action)
{
    GlobalUsageStatistics().Trace(FindMainActionRow(action, -1)->Trace);
}

} // namespace kelvara::main_form
