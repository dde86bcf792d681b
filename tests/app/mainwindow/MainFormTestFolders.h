#pragma once

// The program services and user folders that the main-window fixtures share.

#include "common/AppIni.h"
#include "common/TAppFolders.h"
#include "display/graph/TGraphSettings.h"
#include "instruments/InstrumentsRegistration.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/rtl/WideString.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"
#include "ui/base/TJxImageList.h"

#include <filesystem>
#include <optional>

namespace kelvara::testing {

// The settings file Kelvara.ini inside the test's folder, HOME its folder "home" (made) and
// XDG_DATA_HOME its folder "data", the variables held by `home` and `dataHome`; the
// program's folders are looked up afresh.
inline void UseTestFolders(const TTemporaryFolder &folder,
                           std::optional<TScopedEnvironment> &home,
                           std::optional<TScopedEnvironment> &dataHome)
{
    SetAppIniFileName(Utf8ToWide((folder / "Kelvara.ini").string()));
    std::filesystem::create_directories(folder / "home");
    home.emplace("HOME", (folder / "home").string());
    dataHome.emplace("XDG_DATA_HOME", (folder / "data").string());
    FreeAppFolders();
}

// Ends the services every fixture starts (settings file, graph window, images, instruments,
// message loop), then gives back the variables of UseTestFolders.
inline void EndProgramServices(std::optional<TScopedEnvironment> &home,
                               std::optional<TScopedEnvironment> &dataHome)
{
    FinalizeAppIni();
    FinalizeDisplayGraph();
    FinalizeGlobalImages();
    UnregisterInstruments();
    SetCurrentMessageLoop(nullptr);
    home.reset();
    dataHome.reset();
    FreeAppFolders();
}

} // namespace kelvara::testing
