#pragma once

#include "platform/rtl/WideString.h"

namespace kelvara {

class TMemIniFile;

// The standard folder of the data collectors' series files: the user's documents folder
// followed by "/Velmor/Kelvara"; empty without a documents folder.
WideString GetDefaultDataCollectorSavePath(const WideString &documents);
// The standard folder below the system's documents folder (XdgDocumentsFolderOfSystem).
WideString GetDefaultDataCollectorSavePath();
// The series folder that [DataCollector] says: "UserAutoSavePath" (default the standard
// folder) when "UseUserAutoSavePath" is true, else the standard folder.
WideString GetDataCollectorSavePath(const TMemIniFile &ini, const WideString &documents);
// The same from the application settings and the system's documents folder.
WideString GetDataCollectorSavePath();

} // namespace kelvara
