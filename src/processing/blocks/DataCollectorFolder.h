#pragma once

#include "platform/rtl/WideString.h"

namespace kelvara {

class TMemIniFile;

// The standard folder of the data collectors' series files: the user's documents folder
// (<home>/Documents) followed by "/Velmor/Kelvara"; empty without a home folder.
WideString GetDefaultDataCollectorSavePath(const WideString &home);
// The series folder that [DataCollector] says: "UserAutoSavePath" (default the standard
// folder) when "UseUserAutoSavePath" is true, else the standard folder.
WideString GetDataCollectorSavePath(const TMemIniFile &ini, const WideString &home);
// The same from the application settings and the system's home folder.
WideString GetDataCollectorSavePath();

} // namespace kelvara
